#include "archive/commandline.h"

#include "archive/xmlheader.h"

namespace {

commandplan refuse(status reason, const std::string& word) {
  commandplan plan;
  plan.kind = commandkind::refused;
  plan.refusal = reason;
  plan.refusedword = word;
  return plan;
}

}  // namespace

commandplan plancommand(std::span<const std::string> arguments, archivesettings& options, vocabulary words) {
  commandplan plan;
  if (arguments.empty()) {
    plan.kind = commandkind::usage;
    return plan;
  }
  options.typefilter.create = std::string(createfilterall);
  std::size_t optioncount = 0;
  bool longpassphrase = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    std::optional<optionmatch> match = matchoptionword(argument);
    if (!match) continue;
    if (match->word == optionword::ownprogress || match->word == optionword::prompt) {
      if (words == vocabulary::console) return refuse(status::unknownword, argument);
      if (match->word == optionword::ownprogress) plan.ownprogresswindow = true;
    }
    if (match->word == optionword::extract || match->word == optionword::extractxml) {
      if (i + 1 >= arguments.size()) return refuse(status::noarchivename, argument);
      const std::string& archive = arguments[i + 1];
      if (match->word == optionword::extract) {
        plan.kind = commandkind::extract;
        plan.paths = {archive};
        return plan;
      }
      plan.kind = commandkind::extractxml;
      if (i + 2 < arguments.size()) {
        plan.paths = {archive, arguments[i + 2]};
      } else {
        // x.ba.xml keeps its data in x.ba.
        if (archive.size() <= xmlheadersuffix.size()) return refuse(status::badheadername, archive);
        plan.paths = {archive, archive.substr(0, archive.size() - xmlheadersuffix.size())};
      }
      return plan;
    }
    if (!applyoptionword(*match, options) && match->word == optionword::passphrase &&
        match->value.empty())
      return refuse(status::emptypassphrase, argument);
    if (match->word == optionword::passphrase) longpassphrase = match->value.size() > passphraselimit;
    ++optioncount;
  }
  if (optioncount >= arguments.size()) return plan;
  // A passphrase is cut to 12 characters where an archive is read, so that
  // every archive opens; an archive is never made under a cut one.
  if (longpassphrase) return refuse(status::longpassphrase, "-p:");
  // An option word mistyped ("-m:1" for "-m1") must not become the archive's
  // name. "-ls", which the usage text lists, is an ordinary word.
  const std::string& archive = arguments[optioncount];
  if (archive.starts_with('-') && archive != "-ls" && !matchoptionword(archive))
    return refuse(status::unknownword, archive);
  plan.kind = commandkind::create;
  plan.paths.assign(arguments.begin() + static_cast<std::ptrdiff_t>(optioncount), arguments.end());
  return plan;
}

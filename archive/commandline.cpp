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

// kavrelc's archive argument stands where the words end: an option word
// after any other argument is out of place. The dialog program builds its
// vectors by the counting rule alone.
commandplan plancommand(std::span<const std::string> arguments, archivesettings& options, vocabulary words) {
  commandplan plan;
  if (arguments.empty()) {
    plan.kind = commandkind::usage;
    return plan;
  }
  const bool console = words == vocabulary::console;
  options.typefilter.create = std::string(createfilterall);
  std::size_t optioncount = 0;
  bool longpassphrase = false;
  bool namemet = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    std::optional<optionmatch> match = matchoptionword(argument);
    if (!match) {
      namemet = true;
      continue;
    }
    if (match->word == optionword::ownprogress || match->word == optionword::prompt) {
      if (console) return refuse(status::unknownword, argument);
      if (match->word == optionword::ownprogress) plan.ownprogresswindow = true;
    }
    if (console && namemet) return refuse(status::misplacedword, argument);
    if (match->word == optionword::extract || match->word == optionword::extractxml) {
      if (i + 1 >= arguments.size()) return refuse(status::noarchivename, argument);
      const std::string& archive = arguments[i + 1];
      const std::size_t names = match->word == optionword::extract ? 1 : 2;
      if (console) {
        for (std::size_t k = i + 1; k < arguments.size(); ++k)
          if (matchoptionword(arguments[k])) return refuse(status::misplacedword, arguments[k]);
        if (arguments.size() > i + 1 + names) return refuse(status::extraargument, arguments[i + 1 + names]);
      }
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
  if (console && options.viewonly) return refuse(status::viewwithoutextract, "-v");
  if (optioncount >= arguments.size()) return plan;
  // A passphrase is cut to 12 characters where an archive is read, so that
  // every archive opens; an archive is never made under a cut one.
  if (longpassphrase) return refuse(status::longpassphrase, "-p:");
  // An option word mistyped ("-m:1" for "-m1") must not become the archive's
  // name. For the dialog program "-ls", which the usage text lists, is an
  // ordinary word.
  const std::string& archive = arguments[optioncount];
  if (archive.starts_with('-') && (console || (archive != "-ls" && !matchoptionword(archive))))
    return refuse(status::unknownword, archive);
  // Known now rather than after the inputs are searched.
  if (console && windowrefused(options)) return refuse(status::smallwindow, std::to_string(options.window));
  plan.kind = commandkind::create;
  plan.paths.assign(arguments.begin() + static_cast<std::ptrdiff_t>(optioncount), arguments.end());
  return plan;
}

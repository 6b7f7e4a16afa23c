/*
 * Keeps the named roots and, for each file, its root number, path below it and the identity taken
 * at indexing; opening reaches the file again from its root and compares that identity with what
 * stands there now.
 */
#include "archive/inputfiles.h"

std::uint32_t inputfiles::addroot(std::string path) {
  roots_.push_back(std::move(path));
  return static_cast<std::uint32_t>(roots_.size() - 1);
}

bool inputfiles::reachedtwice(const filestatus& found, std::string_view storedname) {
  // A file of one name keys with an empty name, so any second sighting matches; a hard-linked file
  // keys with its stored name.
  std::string name = found.links > 1 ? std::string(storedname) : std::string();
  return !seen_.emplace(found.device, found.inode, std::move(name)).second;
}

void inputfiles::add(std::uint32_t root, std::string below, std::string shown, const filestatus& found) {
  files_.push_back({root, std::move(below), std::move(shown), identityof(found), std::nullopt, nullptr});
}

status inputfiles::open(std::uint32_t index, filehandle& file, inputfolder& held) const {
  const inputfile& input = files_[index];
  openedinput opened = openbelow(roots_[input.root], input.below, held);
  // A link met on the way counts as inputchanged, not readfailed.
  if (opened.throughlink) return status::inputchanged;
  if (!opened.file) return status::readfailed;
  file = std::move(opened.file);
  return unchanged(index, file);
}

status inputfiles::unchanged(std::uint32_t index, const filehandle& file) const {
  std::optional<filestatus> now = statusat(fileno(file.get()), "");
  return now && identityof(*now) == files_[index].identity ? status::ok : status::inputchanged;
}

status inputfiles::readwhole(std::uint32_t index, std::vector<std::uint8_t>& bytes, inputfolder& held) const {
  const inputfile& input = files_[index];
  wholefile whole = readbelow(roots_[input.root], input.below, input.identity.size, held);
  if (whole.throughlink) return status::inputchanged;
  if (!whole.opened) return status::readfailed;
  // What cannot be opened as an input is refused as open refuses it.
  if (!whole.status || !whole.status->isregular) return status::readfailed;
  // Identity is checked before completeness, so a changed file is inputchanged even if its read
  // came up short.
  if (identityof(*whole.status) != input.identity) return status::inputchanged;
  if (!whole.complete || whole.bytes.size() != input.identity.size) return status::readfailed;
  bytes = std::move(whole.bytes);
  return status::ok;
}

std::unique_ptr<std::vector<std::uint8_t>> inputfiles::takekept(std::uint32_t index) {
  // Leaves null behind, so kept(index) then returns null.
  return std::move(files_[index].kept);
}

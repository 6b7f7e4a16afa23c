/*
 * Splits a stored folder path and an entry name at either separator. It accepts them only when
 * every part is an ordinary name, so the target stays below the extraction folder. The name's
 * leading parts become further folders.
 */
#include "archive/entrypath.h"

namespace {

bool isseparator(char c) { return c == '\\' || c == '/'; }

std::vector<std::string_view> splitparts(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Runs one past the end so the last part is emitted: "a//b" gives a, an empty part and b.
  for (std::size_t k = 0; k <= text.size(); ++k) {
    if (k == text.size() || isseparator(text[k])) {
      parts.push_back(text.substr(start, k - start));
      start = k + 1;
    }
  }
  return parts;
}

}  // namespace

bool isplainpart(std::string_view part) {
  if (part.empty() || part == "." || part == "..") return false;
  for (char c : part) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || isseparator(c)) return false;
  }
  return true;
}

std::optional<entrytarget> entrytargetof(std::string_view path, std::string_view name) {
  if (path.empty() || !isseparator(path.front()) || !isseparator(path.back())) return std::nullopt;
  entrytarget target;
  // A lone separator adds no folder; otherwise the outer separators are dropped, so "\sub\x\"
  // yields sub, then x.
  if (path.size() > 1) {
    for (std::string_view part : splitparts(path.substr(1, path.size() - 2))) {
      if (!isplainpart(part)) return std::nullopt;
      target.folders.emplace_back(part);
    }
  }
  std::vector<std::string_view> nameparts = splitparts(name);
  for (std::string_view part : nameparts)
    if (!isplainpart(part)) return std::nullopt;
  for (std::size_t k = 0; k + 1 < nameparts.size(); ++k) target.folders.emplace_back(nameparts[k]);
  target.name = std::string(nameparts.back());
  return target;
}

// The registry store file. One line per key, then one per value of the key:
//   key "HKEY_CLASSES_ROOT" "CLSID"
//   value "" "Kavrel Class"
// Each name is quoted; '"' and '\' are escaped with '\', control bytes as \xHH.
#include "shellext/registrystore.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Folds only ASCII letters; every other byte, UTF-8 included, compares as it stands.
char asciilower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Empty parts are skipped, so "\CLSID\\x\" gives CLSID and x, and an empty path or one of
// separators only gives no names.
std::vector<std::string_view> keynames(std::string_view path) {
  std::vector<std::string_view> names;
  while (!path.empty()) {
    std::size_t separator = path.find('\\');
    std::string_view name = path.substr(0, separator);
    if (!name.empty()) names.push_back(name);
    if (separator == std::string_view::npos) break;
    path.remove_prefix(separator + 1);
  }
  return names;
}

// Control bytes and DEL become \x with two uppercase hex digits: a newline is written as \x0A, so
// each key or value stays on one line.
void writequoted(std::ostream& out, const std::string& text) {
  static const char digits[] = "0123456789ABCDEF";
  out << '"';
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') out << '\\' << c;
    else if (byte < 0x20 || byte == 0x7F) out << "\\x" << digits[byte >> 4] << digits[byte & 15];
    else out << c;
  }
  out << '"';
}

// -1 marks a character that is not a hex digit, which makes readquoted reject the line.
int hexdigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads the quoted texts of `line` after its first word into `texts`.
bool readquoted(std::string_view line, std::vector<std::string>& texts) {
  // Texts must be quoted and separated by spaces only; any other character between them, an
  // unclosed quote or a cut-off escape fails the line.
  texts.clear();
  std::size_t at = 0;
  while (at < line.size()) {
    if (line[at] == ' ') {
      ++at;
      continue;
    }
    if (line[at] != '"') return false;
    std::string text;
    for (++at;; ++at) {
      if (at >= line.size()) return false;
      char c = line[at];
      if (c == '"') break;
      if (c != '\\') {
        text.push_back(c);
        continue;
      }
      if (++at >= line.size()) return false;
      if (line[at] == 'x') {
        // Both hex digits must lie inside the line: a line ending in \x4 fails.
        if (at + 2 >= line.size()) return false;
        int high = hexdigit(line[at + 1]), low = hexdigit(line[at + 2]);
        if (high < 0 || low < 0) return false;
        text.push_back(static_cast<char>(high << 4 | low));
        at += 2;
      } else {
        text.push_back(line[at]);
      }
    }
    // Steps past the closing quote.
    ++at;
    texts.push_back(std::move(text));
  }
  return true;
}

// Depth-first: each key writes one line naming its whole path from the root, then one line per
// value; the root, with an empty path, writes no line of its own. `path` points at the map's own
// key strings, which stay put while the tree is not changed.
void writekey(std::ostream& out, std::vector<const std::string*>& path, const registrykey& key) {
  if (!path.empty()) {
    out << "key";
    for (const std::string* name : path) out << ' ', writequoted(out, *name);
    out << '\n';
    // A key with no values still gets its key line, so empty keys survive a save and a load.
    for (const auto& [name, value] : key.values) {
      out << "value ";
      writequoted(out, name);
      out << ' ';
      writequoted(out, value);
      out << '\n';
    }
  }
  for (const auto& [name, subkey] : key.subkeys) {
    path.push_back(&name);
    writekey(out, path, subkey);
    path.pop_back();
  }
}

constexpr std::string_view firstline = "# Kavrel registry store";

}  // namespace

// Compares lowercased bytes as unsigned, then the shorter name first: "Clsid" and "CLSID" are
// neither less than the other, so a map takes them as one name, and "abc" sorts before "ABD".
bool nocaseless::operator()(std::string_view a, std::string_view b) const {
  std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    char x = asciilower(a[i]), y = asciilower(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  return a.size() < b.size();
}

// An empty path finds `from` itself.
registrykey* findkey(registrykey& from, std::string_view path) {
  registrykey* key = &from;
  for (std::string_view name : keynames(path)) {
    auto found = key->subkeys.find(name);
    if (found == key->subkeys.end()) return nullptr;
    key = &found->second;
  }
  return key;
}

// An existing key is reused whatever case the path gives it, keeping the case it was made with;
// "clsid" reaches "CLSID".
registrykey& createkey(registrykey& from, std::string_view path) {
  registrykey* key = &from;
  for (std::string_view name : keynames(path)) {
    auto found = key->subkeys.find(name);
    if (found == key->subkeys.end()) found = key->subkeys.emplace(std::string(name), registrykey{}).first;
    key = &found->second;
  }
  return *key;
}

// An empty path returns false rather than deleting `from`.
bool deletekey(registrykey& from, std::string_view path) {
  std::vector<std::string_view> names = keynames(path);
  if (names.empty()) return false;
  std::string_view last = names.back();
  names.pop_back();
  registrykey* parent = &from;
  for (std::string_view name : names) {
    auto found = parent->subkeys.find(name);
    if (found == parent->subkeys.end()) return false;
    parent = &found->second;
  }
  auto found = parent->subkeys.find(last);
  if (found == parent->subkeys.end()) return false;
  parent->subkeys.erase(found);
  return true;
}

// A relative $XDG_CONFIG_HOME is ignored and $HOME is used; a relative or missing $HOME gives an
// empty path.
std::string registrystorepath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string folder;
  if (config != nullptr && config[0] == '/') {
    folder = config;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return {};
    folder = std::string(home) + "/.config";
  }
  return folder + "/kavrel/registry";
}

bool loadregistry(const std::string& path, registrykey& root) {
  // Emptied first, so every return, failing or not, starts from a fresh tree.
  root = registrykey{};
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::error_code error;
    // A file that cannot be opened counts as an empty store only when it surely does not exist; an
    // error while checking gives false.
    return !std::filesystem::exists(path, error) && !error;
  }
  std::string line;
  bool good = std::getline(in, line) && line == firstline;
  registrykey* current = nullptr;
  std::vector<std::string> texts;
  while (good && std::getline(in, line)) {
    std::string_view rest = line;
    if (rest.starts_with("key ")) {
      // Each key line names its whole path from the root, so `current` restarts at the root.
      good = readquoted(rest.substr(4), texts) && !texts.empty();
      current = &root;
      for (const std::string& name : texts) {
        // A name with '\' is rejected, as keynames would split it into two keys.
        good = good && !name.empty() && name.find('\\') == std::string::npos;
        // operator[] makes any parent the file did not list on a line of its own.
        current = &current->subkeys[name];
      }
    } else if (rest.starts_with("value ")) {
      // A value line before any key line has nowhere to go and fails the load.
      good = current != nullptr && readquoted(rest.substr(6), texts) && texts.size() == 2;
      if (good) current->values[texts[0]] = texts[1];
    } else {
      good = false;
    }
  }
  // End of file ends the loop normally; only a read error or a bad line fails it.
  if (!good || in.bad()) {
    root = registrykey{};
    return false;
  }
  return true;
}

bool saveregistry(const std::string& path, const registrykey& root) {
  std::filesystem::path file(path);
  std::error_code error;
  // Makes the store's folder and its parents; an existing folder is no error.
  std::filesystem::create_directories(file.parent_path(), error);
  if (error) return false;
  std::ostringstream text;
  text << firstline << '\n';
  std::vector<const std::string*> keypath;
  writekey(text, keypath, root);
  // The process id in the temporary name keeps two processes saving at once from writing the same
  // temporary file.
  std::string temporary = path + ".new-" + std::to_string(getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text.str();
    out.flush();
    if (!out) {
      out.close();
      std::remove(temporary.c_str());
      return false;
    }
  }
  // rename replaces the old store in one step, so readers see either the old file or the new one
  // whole.
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

// The registry: a tree of keys holding named string values, kept in one file
// of Kavrel's own in the user's configuration folder. Key and value names
// compare without regard to ASCII case and keep the case they were made with.
#pragma once

#include <map>
#include <string>
#include <string_view>

struct nocaseless {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

struct registrykey {
  std::map<std::string, registrykey, nocaseless> subkeys;
  std::map<std::string, std::string, nocaseless> values;  // "" names the default value
};

// `path` splits at '\' into key names, relative to `from`.
registrykey* findkey(registrykey& from, std::string_view path);
registrykey& createkey(registrykey& from, std::string_view path);
// Deletes the key at `path` with everything below it; false when there is none.
bool deletekey(registrykey& from, std::string_view path);

// The store's file: "kavrel/registry" in $XDG_CONFIG_HOME when that is an
// absolute path, else in ~/.config; empty when neither can be told.
std::string registrystorepath();

// Reads the store at `path` into `root`; a missing file is an empty store.
// False, leaving `root` empty, when the file cannot be read or is not a store.
bool loadregistry(const std::string& path, registrykey& root);
// Writes the store whole, through a temporary file renamed into place, so a
// failure leaves the previous store as it was.
bool saveregistry(const std::string& path, const registrykey& root);

// The files and folders below a folder, for comparing a restored tree with
// the one that was archived.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "support/tempfolder.h"

// Relative path -> content for files, "<folder>" for folders.
inline std::map<std::string, std::string> treeof(const std::filesystem::path& root) {
  std::map<std::string, std::string> tree;
  for (auto it = std::filesystem::recursive_directory_iterator(root); it != std::filesystem::recursive_directory_iterator(); ++it) {
    std::string relative = std::filesystem::relative(it->path(), root).string();
    if (it->is_directory())
      tree[relative] = "<folder>";
    else
      tree[relative] = tempfolder::readfile(it->path());
  }
  return tree;
}

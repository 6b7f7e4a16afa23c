// Walks, compares and touches the trees of the whole-program runs.
#include "bench/trees.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "bench/workfolder.h"

namespace fs = std::filesystem;

treemap treeof(const fs::path& root) {
  treemap tree;
  // The keys are paths relative to `root`, so two trees in different places compare equal. The
  // root itself is not listed, and an empty folder gives an empty map.
  for (const auto& item : fs::recursive_directory_iterator(root))
    tree[fs::relative(item.path(), root).string()] =
        item.is_directory() ? -1 : static_cast<std::intmax_t>(item.file_size());
  return tree;
}

treetotals totalsof(const treemap& tree) {
  treetotals totals;
  for (const auto& [name, size] : tree) {
    // Folders carry -1 and are skipped, so only files are counted and summed.
    if (size < 0) continue;
    ++totals.files;
    totals.bytes += static_cast<std::uintmax_t>(size);
  }
  return totals;
}

bool samecontent(const fs::path& a, const fs::path& b) {
  std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
  // A file that cannot be opened counts as different.
  if (!first || !second) return false;
  std::vector<char> one(65536), two(65536);
  for (;;) {
    first.read(one.data(), static_cast<std::streamsize>(one.size()));
    second.read(two.data(), static_cast<std::streamsize>(two.size()));
    // Unequal read counts mean the lengths differ. Two 100,000-byte files read 65536 bytes each,
    // then 34464 each, then 0 each, and the zero read returns true.
    if (first.gcount() != second.gcount() || !std::equal(one.begin(), one.begin() + first.gcount(), two.begin()))
      return false;
    if (first.gcount() == 0) return true;
  }
}

bool sametree(const fs::path& restored, const fs::path& original, const treemap& originaltree) {
  // Map equality first checks names, kinds and sizes, so a missing, extra or resized entry fails
  // before any byte is read.
  if (treeof(restored) != originaltree) return false;
  for (const auto& [name, size] : originaltree) {
    // Checking between files lets an ending signal stop a long comparison of large trees.
    stopifinterrupted();
    if (size >= 0 && !samecontent(restored / name, original / name)) return false;
  }
  return true;
}

fs::path copyfolder(const fs::path& given, const fs::path& into) {
  if (!fs::is_directory(given)) throw std::runtime_error(given.string() + " is not a folder");
  // canonical turns "." or a trailing '/' into the folder's real name. The root folder has an
  // empty file name.
  const fs::path name = fs::canonical(given).filename();
  if (name.empty()) throw std::runtime_error("cannot copy the root folder");
  const fs::path copy = into / name;
  fs::create_directories(into);
  fs::copy(given, copy, fs::copy_options::recursive);
  return copy;
}

void settimes(const fs::path& folder) {
  // utimensat takes the access time first, then the modification time. The flag 0 follows symbolic
  // links. `folder` itself is not visited, so only its contents get the fixed times.
  const timespec times[2] = {{1700000000, 0}, {1600000000, 0}};  // accessed, modified
  for (const auto& item : fs::recursive_directory_iterator(folder))
    if (utimensat(AT_FDCWD, item.path().c_str(), times, 0) != 0)
      throw std::runtime_error("cannot set the times of " + item.path().string());
}

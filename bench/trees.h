// The folder trees of the whole-program runs: what they hold, whether a
// restored tree is the original, and the times every run starts from. All
// read the disk a block at a time, so the process keeps its memory small.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

// Every file and folder below a root by relative path: its size, or -1 for a folder.
using treemap = std::map<std::string, std::intmax_t>;

treemap treeof(const std::filesystem::path& root);

// How many files a tree holds and their bytes.
struct treetotals {
  std::uintmax_t files = 0, bytes = 0;
};
treetotals totalsof(const treemap& tree);

// Whether two files hold the same bytes.
bool samecontent(const std::filesystem::path& a, const std::filesystem::path& b);

// Whether `restored` holds the tree `originaltree` of `original`, byte for byte.
bool sametree(const std::filesystem::path& restored, const std::filesystem::path& original,
              const treemap& originaltree);

// Copies the folder `given` into `into` under its own name (that of the
// folder it names, for "." or a path ending in '/') and returns the copy's
// path. Throws when `given` is not a folder.
std::filesystem::path copyfolder(const std::filesystem::path& given, const std::filesystem::path& into);

// Sets the access and modification times of everything below `folder` to
// fixed values. Throws when one cannot be set.
void settimes(const std::filesystem::path& folder);

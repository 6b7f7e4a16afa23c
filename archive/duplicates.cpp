// Duplicate detection of the create road: files of equal size compared
// byte for byte, so that identical files are stored once.
#include <cstring>
#include <vector>

#include "archive/createroad.h"
#include "platform/files.h"

namespace {

bool samecontent(const std::string& first, const std::string& second, std::uint32_t size) {
  filehandle a = openinput(first);
  filehandle b = openinput(second);
  bool same = a && b;
  std::vector<char> blocka(65536), blockb(65536);
  std::uint64_t compared = 0;
  while (same) {
    std::size_t gota = std::fread(blocka.data(), 1, blocka.size(), a.get());
    std::size_t gotb = std::fread(blockb.data(), 1, blockb.size(), b.get());
    if (gota != gotb || std::memcmp(blocka.data(), blockb.data(), gota) != 0) same = false;
    compared += gota;
    if (gota < blocka.size()) break;
  }
  return same && !std::ferror(a.get()) && !std::ferror(b.get()) && compared == size;
}

}  // namespace

void findduplicates(fileslots& filetable, std::span<const std::string> sources) {
  const std::uint32_t files = filetable.size();
  const std::uint32_t stored = files + 2;
  for (std::uint32_t i = 0; i < files; ++i) {
    host().showstatus(hostpoint::indexcount, {i, files});
    fileentry& first = filetable[i];
    if (first.identity != noidentity) continue;  // already a copy of an earlier file
    first.identity = stored;
    for (std::uint32_t j = i + 1; j < files; ++j) {
      fileentry& later = filetable[j];
      if (later.identity != noidentity || later.filesize != first.filesize) continue;
      if (samecontent(sources[i], sources[j], first.filesize)) later.identity = i;
    }
  }
}

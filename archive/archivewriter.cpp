// Writes the binary archive: the header and records, then the data section
// copied from the data file. Every open, write and read is checked.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "archive/archiveformat.h"
#include "archive/enginehost.h"
#include "archive/passphrase.h"
#include "platform/files.h"

namespace {

// Copies `count` bytes, a buffer at a time; reports each large block.
bool copyblocks(std::FILE* from, bytesink& to, std::uint64_t count, std::vector<std::uint8_t>& buffer,
                bool reportblocks, enginehost& host) {
  // Each block is the buffer size or the bytes left: 150000 bytes with a 65536-byte buffer go as
  // 65536, 65536 and 18928. Each report carries the bytes copied before that block and the total,
  // so the first shows 0.
  std::uint64_t copied = 0;
  while (copied < count) {
    std::size_t block = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), count - copied));
    // A short read, from an early end of file or a read error, stops the copy with false, as does
    // a failed write.
    if (std::fread(buffer.data(), 1, block, from) != block) return false;
    if (!to.write(buffer.data(), block)) return false;
    if (reportblocks) host.showstatus(hostpoint::mergeblock, {copied, count});
    copied += block;
  }
  return true;
}

}  // namespace

status writearchiveheader(archiveheader& header, std::span<fileentry> entries, const std::string& datapath,
                          bytesink& archive, std::string_view archivename, std::uint8_t namekey,
                          enginehost& host, const storedpathfn& storedpath) {
  // Every entry is checked before anything is written or any path replaced, so a refused name
  // leaves both the archive and the entries untouched.
  std::optional<std::vector<std::string>> paths = storedpaths(entries, storedpath, host);
  if (!paths) return status::nametoolong;
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i].path = std::move((*paths)[i]);

  // The header and the records, scrambled under protectnames, with the
  // header's own size in bytes 4 to 7.
  std::vector<std::uint8_t> buffer;
  // Summed in 64 bits so that records past the 32-bit size field are caught and refused rather
  // than wrapped.
  std::uint64_t headersize = archiveheadersize;
  for (const fileentry& entry : entries) headersize += entryrecordlength(entry);
  if (headersize > 0xFFFFFFFFu) {
    host.showmessage(hostpoint::outputopenerror, {std::string(archivename)});
    return status::writefailed;
  }
  header.headersize = static_cast<std::uint32_t>(headersize);
  buffer = headerbytes(header, header.headersize);
  for (const fileentry& entry : entries) {
    std::vector<std::uint8_t> record = entryrecord(entry);
    // Only the records pass through scramblebyte; the header bytes do not, as readheader reads
    // them with protectnone.
    for (std::uint8_t& byte : record) byte = scramblebyte(byte, header.protection, namekey);
    buffer.insert(buffer.end(), record.begin(), record.end());
  }

  // The data file is opened and sized before the first write, so a missing one leaves nothing
  // written to the archive.
  filehandle data = openinput(datapath);
  std::optional<std::uint64_t> datasize = data ? sizeofopen(data.get()) : std::nullopt;
  if (!datasize) {
    host.showmessage(hostpoint::mergeerror);
    return status::writefailed;
  }
  if (!archive.write(buffer.data(), buffer.size())) {
    host.showmessage(hostpoint::outputopenerror, {std::string(archivename)});
    return status::writefailed;
  }
  host.showstatus(hostpoint::merge, {});
  const std::uint64_t size = *datasize;
  // Exactly 52428800 bytes already counts as large, giving 1 MiB blocks with a report for each.
  const bool large = size >= largemergesize;
  buffer.assign(large ? mergeblocklarge : mergeblocksmall, 0);
  bool ok = copyblocks(data.get(), archive, size, buffer, large, host);
  if (!ok || std::ferror(data.get()) != 0) {
    host.showmessage(hostpoint::outputopenerror, {std::string(archivename)});
    return status::writefailed;
  }
  return status::ok;
}

// Reads a binary archive's header and entry records. Every read is checked
// against the end of the archive and the end of the header, and every length
// against its field, before anything is stored.
#include <algorithm>

#include "archive/archiveformat.h"
#include "archive/enginehost.h"
#include "archive/passphrase.h"

namespace {
// The reader's own test for a names passphrase that does not match: a name
// length that no writer produces.
constexpr std::uint32_t wrongpassphraselength = 259;
}  // namespace

readfromfile::readfromfile(bytesource& archive, std::uint64_t archiveend)
    : archive_(archive), archiveend_(archiveend) {}

status readfromfile::invalid(enginehost& host) {
  host.showmessage(hostpoint::badarchive);
  return status::badarchive;
}

bool readfromfile::readplain(std::uint8_t& byte) {
  int c = archive_.get();
  if (c == sourcereader::endofinput) return false;
  byte = static_cast<std::uint8_t>(c);
  return true;
}

bool readfromfile::readbyte(std::uint8_t& byte) {
  if (headerleft_ == 0 || !readplain(byte)) return false;
  --headerleft_;
  byte = scramblebyte(byte, protection_, activekey_);
  return true;
}

bool readfromfile::readu16(std::uint32_t& value) {
  std::uint8_t high = 0, low = 0;
  if (!readbyte(high) || !readbyte(low)) return false;
  value = static_cast<std::uint32_t>(high) << 8 | low;
  return true;
}

bool readfromfile::readu32(std::uint32_t& value) {
  value = 0;
  for (int k = 0; k < 4; ++k) {
    std::uint8_t byte = 0;
    if (!readbyte(byte)) return false;
    value = value << 8 | byte;
  }
  return true;
}

bool readfromfile::readu64(std::uint64_t& value) {
  std::uint32_t high = 0, low = 0;
  if (!readu32(high) || !readu32(low)) return false;
  value = static_cast<std::uint64_t>(high) << 32 | low;
  return true;
}

bool readfromfile::readchars(std::span<char> chars) {
  for (char& c : chars) {
    std::uint8_t byte = 0;
    if (!readbyte(byte)) return false;
    c = static_cast<char>(byte);
  }
  return true;
}

bool readfromfile::readtext(std::size_t length, std::string& text) {
  text.assign(length, '\0');
  return readchars(text);
}

status readfromfile::readheader(archiveheader& openheader, enginehost& host) {
  // The header is never scrambled; it is read through the same checked
  // readers with no key and a bound of its own size.
  archivestart_ = archive_.position();
  if (archiveend_ < archivestart_) return invalid(host);
  protection_ = protectnone;
  headerleft_ = archiveheadersize;

  archiveheader header;
  header.targetfilename = openheader.targetfilename;
  std::uint32_t magic = 0;
  if (!readu32(magic) || magic != archivemagic) return invalid(host);
  bool ok = readu32(header.headersize) && readchars(header.author) && readbyte(header.mode) &&
            readbyte(header.protection) && readu32(header.files) && readu32(header.folders) &&
            readbyte(header.extradds) && readu64(header.originalsize) && readu64(header.compressedsize) &&
            readu64(header.eoapointer);
  if (!ok) return invalid(host);

  // Every record takes at least its fixed bytes, and the records end where the
  // data section begins.
  std::uint64_t recordbytes = header.headersize >= archiveheadersize ? header.headersize - archiveheadersize : 0;
  if (header.headersize < archiveheadersize || archivestart_ + header.headersize > archiveend_ ||
      static_cast<std::uint64_t>(header.files) * entryrecordfixed > recordbytes ||
      (header.files == 0 && recordbytes != 0))
    return invalid(host);

  openheader = std::move(header);
  protection_ = openheader.protection;
  headersize_ = openheader.headersize;
  files_ = openheader.files;
  entriesread_ = 0;
  return status::ok;
}

status readfromfile::readentry(fileentry& currententry, enginehost& host) {
  if (entriesread_ >= files_) return invalid(host);
  const std::uint64_t position = archive_.position();
  if (position < archivestart_ + archiveheadersize || position >= archivestart_ + headersize_) return invalid(host);
  headerleft_ = archivestart_ + headersize_ - position;
  activekey_ = namekey_;

  currententry = fileentry{};
  fileentry& entry = currententry;
  entry.identity = 0;
  entry.attributes.fill('\0');

  bool ok = readbyte(entry.protection);
  if (ok && entry.protection == protectfiles)
    for (std::uint8_t& byte : entry.passrecord) ok = ok && readbyte(byte);
  std::uint32_t length = 0;
  if (!ok || !readu16(length)) return invalid(host);
  if (length > wrongpassphraselength) {
    host.showmessage(hostpoint::badname);
    return status::wrongnamespassphrase;
  }
  if (length > namelimit || !readtext(length, entry.filename)) return invalid(host);

  std::string type;
  if (!readtext(typefieldsize, type)) return invalid(host);
  type.resize(std::min(type.find('\0'), typelimit));
  entry.filetype = std::move(type);

  ok = readu32(entry.filesize) && readu16(length) && length <= pathlimit && readtext(length, entry.path) &&
       readchars(entry.attributes);
  std::uint64_t created = 0, modified = 0, accessed = 0, filepointer = 0;
  ok = ok && readu64(created) && readu64(modified) && readu64(accessed) && readbyte(entry.mode) &&
       readu32(entry.identity) && readu64(filepointer);
  if (ok && entry.mode == 1) {
    ok = readbyte(entry.flags);
    std::uint32_t window = 0;
    if (ok && (entry.flags & windowfollows) != 0) {
      ok = readu16(window);
      // The 16-bit field holds 65536 as 0.
      entry.window = window == 0 ? windowlimit : window;
    }
  }
  ok = ok && readu32(entry.compressedsize);
  if (!ok) return invalid(host);
  if (entry.filename.find('\0') != std::string::npos || entry.path.find('\0') != std::string::npos)
    return invalid(host);
  entry.created = static_cast<std::int64_t>(created);
  entry.modified = static_cast<std::int64_t>(modified);
  entry.accessed = static_cast<std::int64_t>(accessed);

  // The data must lie inside the file: a stored entry's bytes; a compressed
  // one's passrecord and, when the data is its own, its packed stream.
  std::uint64_t datastart = archivestart_ + headersize_;
  if (filepointer > archiveend_ - datastart) return invalid(host);
  entry.filepointer = headersize_ + filepointer;
  std::uint64_t datalength = entrydatalength(entry, files_);
  if (datalength > archiveend_ - datastart - filepointer) return invalid(host);

  ++entriesread_;
  if (entriesread_ == files_ && headerleft_ != 0) return invalid(host);
  return status::ok;
}

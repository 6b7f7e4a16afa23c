// The binary archive: a 59-byte header, one entry record per file, then the
// data section. Integers are big-endian, written and read a byte at a time.
// The writer puts the header and records in front of the data section that
// the create road wrote into a data file; readfromfile reads the header and
// the records back. Extraction of the data is the road's.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archiveoptions.h"
#include "archive/enginehost.h"
#include "archive/filetable.h"
#include "engine/bytestreams.h"
#include "engine/status.h"

inline constexpr std::uint32_t archivemagic = 0xACEAFACE;
inline constexpr std::uint32_t archiveheadersize = 59;
// Bytes of a record beyond its name and path, without passrecord, flags and window.
inline constexpr std::uint32_t entryrecordfixed = 78;
// The merge copies in blocks of 64 KiB, and of 1 MiB with a report per block
// from this much data on.
inline constexpr std::uint64_t largemergesize = 52428800;
inline constexpr std::size_t mergeblocksmall = 65536;
inline constexpr std::size_t mergeblocklarge = 1048576;

struct archiveheader {
  std::uint32_t magic = archivemagic;
  std::uint32_t headersize = 0;  // header plus all records: the offset of the data section
  authorbytes author{};
  std::uint8_t mode = 0;        // compress setting at creation
  std::uint8_t protection = 0;  // protectnone, protectfiles, protectnames
  std::uint32_t files = 0;
  std::uint32_t folders = 0;
  std::uint8_t extradds = 0;
  std::uint64_t originalsize = 0;    // sum of the sizes of all entries
  std::uint64_t compressedsize = 0;  // length of the data section
  std::uint64_t eoapointer = 0;      // length of the data section
  // Only as read: the archive path as given ("-d") or the XML header's TF.
  std::string targetfilename;
};

// Gives the stored form of an entry's folder ("\" or "\sub\"; '/' is turned
// into '\' by the writers). Without one, `fileentry::path` is taken as stored.
using storedpathfn = std::function<std::string(const fileentry& entry)>;

// Whether an entry can be written with `storedpath` as its stored path: a
// name of 1 to 255 bytes, a type of at most 23, a stored path of at most 259,
// none holding a zero byte. The create road skips (nametoolong) a file that
// cannot fit; the writers refuse the whole header rather than write a record
// their readers refuse.
bool entryfits(const fileentry& entry, std::string_view storedpath);

// The stored paths of all entries ('/' turned into '\'), or nothing after
// showing `host` `nametoolong` with the name of the first entry that does
// not fit.
std::optional<std::vector<std::string>> storedpaths(std::span<const fileentry> entries,
                                                    const storedpathfn& storedpath, enginehost& host);

// Appends `value` to `out` as `bytes` bytes, most significant first: the one
// writer of the binary format's integers.
void putbigendian(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes);

// The stored form of one entry, plain (scrambling is the writer's). The
// entry's path must already be its stored form. The flags byte is flags & 7,
// with windowfollows when the window is at most 65536; a window of 65536 is
// stored as 0, which the reader takes back as 65536.
std::vector<std::uint8_t> entryrecord(const fileentry& entry);
std::uint32_t entryrecordlength(const fileentry& entry);

// Writes the archive into `archive`: `header` with its headersize, a record
// per entry (scrambled with `namekey` under protectnames), then the whole
// data file at `datapath` (64 KiB blocks, 1 MiB blocks with a `mergeblock`
// report from 50 MiB on). Each entry's path is replaced by its stored form
// (`storedpath`), and header.headersize is set. Reports to `host` and
// returns: the data file cannot be opened `mergeerror` and writefailed; a
// failed write or read `outputopenerror` (`archivename`) and writefailed; an
// entry whose name or stored path does not fit a record nametoolong (name)
// before anything is written.
status writearchiveheader(archiveheader& header, std::span<fileentry> entries, const std::string& datapath,
                          bytesink& archive, std::string_view archivename, std::uint8_t namekey,
                          enginehost& host, const storedpathfn& storedpath = {});

// The 59 bytes of a header, with `headersize` in its size field.
std::vector<std::uint8_t> headerbytes(const archiveheader& header, std::uint32_t headersize);

// Bytes of the data section an entry needs at its filepointer: a stored
// entry's bytes; a compressed one's passrecord (protection 1 or 2) and, when
// the data is its own (identity files + 2), its packed stream. The readers
// refuse an entry whose data does not lie inside the data file.
std::uint64_t entrydatalength(const fileentry& entry, std::uint32_t files);

// Reads a binary archive's header and records from `archive`, a source of
// its own that stands at the start of the archive and ends at position
// `archiveend` (a whole file's source: the file's size). Every read is
// checked: a truncated or corrupt header or record, or an entry whose data
// lies outside the archive, shows "Invalid Archive Format" (`badarchive`) and
// gives status::badarchive; nothing is read from past `archiveend` or stored
// past a field's bound. Each read shows its messages to the `host` it is
// given.
class readfromfile {
 public:
  readfromfile(bytesource& archive, std::uint64_t archiveend);
  virtual ~readfromfile() = default;
  readfromfile(const readfromfile&) = delete;
  readfromfile& operator=(const readfromfile&) = delete;

  // Reads the header into `header` (its targetfilename left as it was),
  // which is unchanged unless the result is ok.
  status readheader(archiveheader& header, enginehost& host);

  // Reads the next record into `entry`, with filepointer made absolute and a
  // stored window of 0 (window following) taken as 65536. Under protectnames
  // every byte is unscrambled with the key given to usenamekey. Each call
  // goes on where the previous one stopped. A name length over 259 (names
  // read with another key) shows "Invalid Passphrase" (`badname`) and gives
  // wrongnamespassphrase.
  status readentry(fileentry& entry, enginehost& host);

  void usenamekey(std::uint8_t key) { namekey_ = key; }

 private:
  bool readbyte(std::uint8_t& byte);
  bool readplain(std::uint8_t& byte);
  bool readu16(std::uint32_t& value);
  bool readu32(std::uint32_t& value);
  bool readu64(std::uint64_t& value);
  bool readchars(std::span<char> chars);
  bool readtext(std::size_t length, std::string& text);
  status invalid(enginehost& host);

  sourcereader archive_;
  std::uint64_t archivestart_ = 0;  // source position of the header
  std::uint64_t archiveend_ = 0;    // source position of the end of the archive
  std::uint64_t headerleft_ = 0;    // bytes of the header not yet read
  std::uint32_t entriesread_ = 0;
  std::uint8_t protection_ = 0;
  std::uint8_t activekey_ = 0;
  std::uint32_t headersize_ = 0;
  std::uint32_t files_ = 0;
  std::uint8_t namekey_ = 0;
};

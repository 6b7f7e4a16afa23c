// One file of an archive (fileentry) and the table of the entries of a
// create run (fileslots). The runs that fill them are in createroad.h and
// extraction.h, the option settings in archiveoptions.h, the headers in
// archiveformat.h.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct archivesettings;

// Bounds of the fixed-size fields of an entry record, so that every name and
// path a writer stores can be read back into an entry.
inline constexpr std::size_t namelimit = 255;  // bytes of a file name
inline constexpr std::size_t pathlimit = 259;  // bytes of a stored path ("\" or "\sub\")
inline constexpr std::size_t typelimit = 23;   // bytes of a type; the record's field is 24, zero-padded
inline constexpr std::size_t typefieldsize = 24;
inline constexpr std::size_t passrecordsize = 12;
inline constexpr std::uint32_t noidentity = 0xFFFFFFFF;  // identity while indexing, and with "-xmlon"
// A time an XML header does not hold as a valid calendar text.
inline constexpr std::int64_t notime = std::numeric_limits<std::int64_t>::min();

// Method flags of an entry.
inline constexpr std::uint8_t noprobabilityflag = 0x01;  // "-c1"
inline constexpr std::uint8_t streammodeflag = 0x02;     // "-m1"
inline constexpr std::uint8_t textmodeflag = 0x04;       // "-d1"
inline constexpr std::uint8_t compressflag = 0x08;       // in an entry record: windowfollows
inline constexpr std::uint8_t windowfollows = compressflag;

// The 12 bytes that check a file's passphrase (passphrase.h).
using passrecordbytes = std::array<std::uint8_t, passrecordsize>;

// One file of an archive. A create run fills the entries of its `filetable`;
// the readers fill an extraction's `currententry` from a stored record.
struct fileentry {
  // Without folders: the bare name, or for a file named on the command line
  // its name relative to the archive's folder. At most `namelimit` bytes in
  // any entry that is written or read.
  std::string filename;
  std::uint32_t filesize = 0;
  // Text after the last '.' of the name (a leading '.' does not count); " "
  // when there is none; empty when the name ends in '.'. At most `typelimit`
  // bytes, no NUL inside.
  std::string filetype;
  // The folder that holds the file: the absolute folder while indexing; the
  // header writers replace it by the stored form ("\" for the archive's own
  // folder, "\sub\" below it, at most `pathlimit` bytes). As read back it is
  // the stored text, unchecked for safety: '\' or '/' may separate its parts.
  std::string path;
  std::array<char, 4> attributes{'-', '-', '-', '-'};  // "RHSA", '-' where not set
  std::int64_t created = 0;   // seconds since 1970-01-01 UTC; notime where none was read
  std::int64_t modified = 0;
  std::int64_t accessed = 0;
  // Offset of the data in the data section while creating; in `currententry`
  // the absolute offset in the file that holds the data.
  std::uint64_t filepointer = 0;
  // noidentity while indexing; files + 2 when the data is stored for this
  // entry; else the table index of the earlier identical entry.
  std::uint32_t identity = noidentity;
  std::uint8_t mode = 0;   // 0 store, 1 compress
  std::uint8_t flags = 0;  // method flags above; bits 4-7 zero
  std::uint32_t window = 0;           // 1..65536 for a compressed entry
  std::uint32_t compressedsize = 0;   // packed stream bytes; 0 when stored or shared
  std::uint8_t protection = 0;        // protectnone or protectfiles (passphrase.h)
  passrecordbytes passrecord{};       // zero unless made for this entry

  std::size_t namelength() const { return filename.size(); }
  std::size_t pathlength() const { return path.size(); }
};

// A new entry as the options make it: mode = compress, flags = compress << 3 |
// datatype << 2 | modetype << 1 | compressiontype (lowest bit of each),
// window = options.window, identity = noidentity, the rest zero or empty.
fileentry newfileentry(const archivesettings& options);

// The type of a file name as described at `fileentry::filetype`, cut to
// `typelimit` bytes.
std::string filetypeof(std::string_view filename);

// The entries of one create run, in the order the road meets the files. Holds
// at most `capacity` entries and reserves room only as they come.
class fileslots {
 public:
  static constexpr std::uint32_t capacity = 131072;

  // Appends the entry. Returns nullptr, changing nothing, when the table
  // already holds `capacity` entries.
  fileentry* add(fileentry entry);

  std::uint32_t size() const { return static_cast<std::uint32_t>(slots_.size()); }
  bool full() const { return slots_.size() >= capacity; }
  fileentry& operator[](std::uint32_t index) { return slots_.at(index); }
  const fileentry& operator[](std::uint32_t index) const { return slots_.at(index); }
  std::span<fileentry> entries() { return slots_; }
  std::span<const fileentry> entries() const { return slots_; }

 private:
  std::vector<fileentry> slots_;
};

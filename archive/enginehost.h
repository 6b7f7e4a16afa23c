// The engine's only way to the user. The engine never prints, reads the
// keyboard or opens a window: every progress line, status line, message,
// key wait and question is a call on the one installed host, which decides
// what to show. The console program installs a console host; the dialog
// program its own.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

struct archiveheader;
struct fileentry;

// Every place where the engine calls its host.
enum class hostpoint {
  // create road
  argumentcount,    // files so far
  foldercount,      // files so far
  indexerror,       // argument
  indexcount,       // i, files
  totalsize,        // archive name, sum of file sizes
  tempopenerror,
  outputopenerror,  // data file name
  entrystart,       // folder, name, size, i, files
  inputopenerror,   // input path
  storeblock,       // progress: bytes copied before this block, file size
  entrydone,        // progress: i, files
  compressstart,    // progress: 0, 0
  compressbyte,     // progress: bytesin, packsize, extra = bytesout
  rawrunbyte,       // progress: bytesout, packsize
  textoutput,       // progress: input position, input size, extra = output count
  blockcheck,       // Normal mode: 7 numbers then the 64 block bytes; Stream mode: 5 numbers
  merge,
  mergeblock,       // bytes merged before this block, data size
  mergeerror,
  xmlentry,         // folder, name, i, files
  xmlopenerror,     // bracket text, archive name
  cwderror,
  summary,          // waitkey after the summary
  usage,
  // extract and view road
  archiveopenerror,   // archive path
  headeropenerror,    // header or data path
  badarchive,
  badxmlheader,
  badname,
  archiveinfo,        // waitkey after the information block
  nopassphrase,
  entryread,          // name
  entrytarget,        // "-d": name, size, i, files
  xmlentrytarget,     // "-de": name, size, i, files
  writeerror,         // target path
  extractstart,       // progress: 0, 0
  decodeallocouter,
  decodeallocwindow,
  decodebyte,         // progress: bytesout (raw runs: before the byte; Stream raw blocks: before the block), unpacksize, extra = decodername
  textrestore,        // progress: restored count, original size
  // conditions the engine reports beyond the classic texts
  corruptstream,      // the compressed data of an entry is damaged; name
  // create and extract roads: refusals that keep archives and folders sound
  unsafeentry,        // a stored path or name would leave the extraction folder; path, name
  filetoolarge,       // a file of 4 GiB or more is skipped; path
  datatoolarge,       // the data section would pass 4 GiB; the run ends
  wrongpassphrase,    // a protected entry's passphrase check failed; the entry is skipped; target path
  noarchivename,      // "-d" or "-de" with no archive after it; the option word
  badheadername,      // "-de" header name too short to derive the data file; header name
  compressalloc,      // kavrel::init could not allocate; the run ends
  smallwindow,        // the window is below the 64 bytes the compressor needs; the run ends; window
  emptypassphrase,    // "-p:" with no text after it; the run does not start
  tablefull,          // more files than the file table holds; the file skipped; path
  truncatedarchive,   // the archive ends inside its entry records or an entry's data; archive path
  nametoolong,        // a name or path does not fit an entry record; the file skipped; path
};

// Which decoder wrote a byte at `decodebyte`: the console shows only some.
enum class decodername : std::uint32_t {
  tail,
  streamraw,
  rawrun,
  runsmodel,
  matchesmodel,
  alphabetmodel,
  fivebitradix,
  tenbitradix,
  gridprobe,
};

enum class overwriteanswer { Yes, YestoAll, No, NotoAll, noanswer };
enum class passphrasekind { filepassphrase, namespassphrase };
// The overwrite question is worded differently on the two extraction roads.
enum class extractroad { archive, xmlheader };

// One value of a status line or message: a text or a signed 64-bit number.
class hostvalue {
 public:
  hostvalue(std::string_view value) : text_(value), istext_(true) {}
  hostvalue(const char* value) : text_(value), istext_(true) {}
  hostvalue(const std::string& value) : text_(value), istext_(true) {}
  template <std::integral T>
  hostvalue(T value) : number_(static_cast<std::int64_t>(value)) {}

  bool istext() const { return istext_; }
  std::string_view text() const { return text_; }
  std::int64_t number() const { return number_; }

 private:
  std::string_view text_;
  std::int64_t number_ = 0;
  bool istext_ = false;
};

using hostvalues = std::span<const hostvalue>;

class enginehost {
 public:
  virtual ~enginehost() = default;

  virtual void showprogress(hostpoint point, std::uint64_t done, std::uint64_t total,
                            std::uint32_t extra = 0) = 0;
  virtual void showstatus(hostpoint point, hostvalues values) = 0;
  virtual void pausepoint() = 0;
  virtual void showmessage(hostpoint point, hostvalues values) = 0;
  virtual overwriteanswer askoverwrite(std::string_view target, extractroad road) = 0;
  // At most 12 characters; may be empty.
  virtual std::string askpassphrase(passphrasekind kind, std::string_view entryname) = 0;
  virtual void waitkey(hostpoint point) = 0;
  virtual void showarchiveinfo(const archiveheader& header) = 0;
  virtual void showentry(const fileentry& entry) = 0;

  // Brace-list forms: host().showstatus(hostpoint::indexcount, {i, files}).
  void showstatus(hostpoint point, std::initializer_list<hostvalue> values) {
    showstatus(point, hostvalues(values.begin(), values.size()));
  }
  void showmessage(hostpoint point, std::initializer_list<hostvalue> values = {}) {
    showmessage(point, hostvalues(values.begin(), values.size()));
  }
};

// The current host. Installed once at start-up; calling host() before that is
// a programming error.
void installhost(enginehost& host);
enginehost& host();

// Whole-number percentage of done over total, truncated; 0 when total is 0.
int hostpercent(std::uint64_t done, std::uint64_t total);

// The container's way to the user: the engine's host interface
// (engine/codinghost.h) extended with the create and extract roads' own call
// points, their two questions and the listing of an archive. The roads never
// print, read the keyboard or open a window: every progress line, status
// line, message, key wait and question is a call on the host a road is
// given when it is made, which decides what to show, and each coding it
// runs reports through that host too. The console program gives its roads
// a console host; the dialog program its own.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/codinghost.h"
#include "engine/status.h"

struct archiveheader;
struct fileentry;
class pausegate;

// Every place where a road calls its host; the codings' own points are
// `codingpoint`s.
enum class hostpoint {
  // create road
  archivenamed,     // archive name, once the run has settled it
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
  merge,
  mergeblock,       // bytes merged before this block, data size
  mergeerror,
  xmlentry,         // folder, name, i, files
  xmlopenerror,     // bracket text, archive name
  cwderror,
  runfile,          // path of a run's own file, not archived
  notregular,       // path of a FIFO, device or socket, not archived
  symlink,          // path of a link inside a folder, not followed
  reachedtwice,     // path of a file or folder met before, archived once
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
  entrytarget,        // "-d": name, size, i, files (before it is restored)
  xmlentrytarget,     // "-de": name, size, i, files (before it is restored)
  entryextracted,     // "-d": name, size (the file is in place)
  xmlentryextracted,  // "-de": name, size (the file is in place)
  entrykept,          // name: an existing file kept by the overwrite answer
  writeerror,         // target path
  extractstart,       // progress: 0, 0
};

// Why the input of a runfile, notregular, symlink or reachedtwice call is
// skipped: the same words for every host.
constexpr const char* skippedreason(hostpoint point) {
  switch (point) {
    case hostpoint::runfile: return "a work file of an archiver run";
    case hostpoint::notregular: return "not a regular file";
    case hostpoint::symlink: return "a symbolic link, not followed";
    case hostpoint::reachedtwice: return "met again, archived once";
    default: return "";
  }
}

// The answer to the overwrite question, and a road's answer state: its last
// answer, Yes before the first. A host always gives one of the four: a
// prompt closed without an answer is No (that file kept, the next one
// asked), input that has ended is NotoAll (nothing more is replaced).
enum class overwriteanswer { Yes, YestoAll, No, NotoAll };
enum class passphrasekind { filepassphrase, namespassphrase };
// The overwrite question is worded differently on the two extraction roads.
enum class extractroad { archive, xmlheader };

class enginehost : public codinghost {
 public:
  using codinghost::showmessage;
  using codinghost::showprogress;
  using codinghost::waitkey;

  virtual void showprogress(hostpoint point, std::uint64_t done, std::uint64_t total,
                            std::uint32_t extra = 0) = 0;
  virtual void showstatus(hostpoint point, hostvalues values) = 0;
  virtual void showmessage(hostpoint point, hostvalues values) = 0;
  virtual overwriteanswer askoverwrite(std::string_view target, extractroad road) = 0;
  // At most 12 characters; may be empty.
  virtual std::string askpassphrase(passphrasekind kind, std::string_view entryname) = 0;
  virtual void waitkey(hostpoint point) = 0;
  virtual void showarchiveinfo(const archiveheader& header) = 0;
  virtual void showentry(const fileentry& entry) = 0;
  // A failure of our own making beyond the call points above, about
  // `subject`: its text is statustext's, the same for every host.
  virtual void showfailure(status result, std::string_view subject) = 0;
  // The pause of this host's runs, at which the roads' workers wait too;
  // null for a host that never pauses.
  virtual pausegate* pausing() { return nullptr; }

  // Brace-list forms: host.showstatus(hostpoint::indexcount, {i, files}).
  void showstatus(hostpoint point, std::initializer_list<hostvalue> values) {
    showstatus(point, hostvalues(values.begin(), values.size()));
  }
  void showmessage(hostpoint point, std::initializer_list<hostvalue> values = {}) {
    showmessage(point, hostvalues(values.begin(), values.size()));
  }
};

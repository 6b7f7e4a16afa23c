// The console texts of the call points, printed exactly as kavrelc shows them
// and on the stream each belongs to.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "archive/archiveformat.h"
#include "archive/filetable.h"
#include "archive/progressfilter.h"
#include "console/consolehost.h"
#include "platform/keyboard.h"
#include "support/codingprogress.h"

namespace {

std::deque<int> queuedkeys;
std::deque<std::string> queuedwords;
int nextkey() {
  if (queuedkeys.empty()) return nokey;
  int key = queuedkeys.front();
  queuedkeys.pop_front();
  return key;
}
std::string nextword(std::size_t maxkeep) {
  if (queuedwords.empty()) return {};
  std::string word = queuedwords.front().substr(0, maxkeep);
  queuedwords.pop_front();
  return word;
}

// A memory stream, read back piece by piece.
class capturedstream {
 public:
  capturedstream() : file_(open_memstream(&buffer_, &size_)) {}
  ~capturedstream() {
    std::fclose(file_);
    free(buffer_);
  }
  capturedstream(const capturedstream&) = delete;
  capturedstream& operator=(const capturedstream&) = delete;
  std::FILE* file() const { return file_; }
  // Everything written since the last call.
  std::string take() {
    std::fflush(file_);
    std::string fresh(buffer_ + taken_, size_ - taken_);
    taken_ = size_;
    return fresh;
  }

 private:
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::size_t taken_ = 0;
  std::FILE* file_;
};

// A console host writing into memory: results and diagnostics into one
// stream, or each into its own; with progress lines shown, as on a terminal,
// unless asked otherwise.
class capturedhost {
 public:
  explicit capturedhost(bool separate = false, bool progress = true, bool keywaits = false)
      : host_(consolehost::setup{results_.file(), separate ? diagnostics_.file() : results_.file(), progress,
                                 keywaits, &nextkey, &nextword}) {
    queuedkeys.clear();
    queuedwords.clear();
  }
  consolehost& host() { return host_; }
  std::string take() { return results_.take(); }
  std::string takediagnostics() { return diagnostics_.take(); }

 private:
  capturedstream results_;
  capturedstream diagnostics_;
  consolehost host_;
};

// One call point with its values, the text it prints and where.
enum class stream { results, diagnostics };
struct textcase {
  hostpoint point;
  std::vector<hostvalue> values;
  const char* text;
  stream to;
};

// Each case on a host of its own with results and diagnostics apart.
template <typename show>
void expecttexts(std::span<const textcase> cases, show call) {
  for (const textcase& c : cases) {
    capturedhost console(true);
    call(console.host(), c);
    const std::string results = console.take(), diagnostics = console.takediagnostics();
    EXPECT_EQ(c.to == stream::results ? results : diagnostics, c.text) << static_cast<int>(c.point);
    EXPECT_EQ(c.to == stream::results ? diagnostics : results, "") << static_cast<int>(c.point);
  }
}

}  // namespace

// What was done goes to the results; what was left out is a warning, and
// progress goes where the questions and warnings go.
TEST(ConsoleHost, StatusLines) {
  const textcase cases[] = {
      {hostpoint::argumentcount, {3}, "Searching... 3 files \r", stream::diagnostics},
      {hostpoint::foldercount, {4}, "Searching... 4 files\r", stream::diagnostics},
      {hostpoint::indexcount, {0, 7}, "Indexing 0 of 7 \r", stream::diagnostics},
      {hostpoint::totalsize, {"arc.kvz", std::int64_t{5000000000}}, "arc.kvz  totalsize 5000000000 \n",
       stream::results},
      {hostpoint::entrystart, {"/tmp/x", "a.txt", 10, 0, 2}, "/tmp/x\\a.txt\n", stream::results},
      {hostpoint::xmlentry, {"/tmp/x", "b", 1, 2}, "/tmp/x\\b\n", stream::results},
      {hostpoint::merge, {}, "Merging Archive...                      \r", stream::diagnostics},
      {hostpoint::mergeblock, {1048576, 60000000}, "Merging   1048576  of  60000000 bytes\r", stream::diagnostics},
      {hostpoint::entryread, {"a&amp;b"}, "Processsing a&amp;b \n", stream::results},
      {hostpoint::entrytarget, {"a.txt", 10, 0, 1}, "", stream::results},
      {hostpoint::xmlentrytarget, {"a.txt", 10, 0, 1}, "", stream::results},
      {hostpoint::entryextracted, {"a.txt", 10}, "Extracted\t: a.txt\n", stream::results},
      {hostpoint::xmlentryextracted, {"a.txt", 10}, "a.txt   10 bytes\n", stream::results},
      {hostpoint::entrykept, {"a.txt"}, "Skipped\t: a.txt (the file there is kept)\n", stream::diagnostics},
      {hostpoint::runfile, {"/t/$atom-abcdef.tmp"}, "Skipped [ /t/$atom-abcdef.tmp ]: a work file of an archiver run\n",
       stream::diagnostics},
      {hostpoint::notregular, {"fifo"}, "Skipped [ fifo ]: not a regular file\n", stream::diagnostics},
      {hostpoint::symlink, {"/t/link"}, "Skipped [ /t/link ]: a symbolic link, not followed\n", stream::diagnostics},
      {hostpoint::reachedtwice, {"/t/a.txt"}, "Skipped [ /t/a.txt ]: met again, archived once\n", stream::diagnostics},
      // A 32-bit size prints as the original program's 32-bit long.
      {hostpoint::xmlentryextracted, {"big", std::uint32_t{0xFFFFFFFF}}, "big   -1 bytes\n", stream::results},
  };
  expecttexts(cases, [](consolehost& host, const textcase& c) { host.showstatus(c.point, hostvalues(c.values)); });
}

// Every message is an error or a notice; the usage text alone is a result.
TEST(ConsoleHost, Messages) {
  const textcase cases[] = {
      {hostpoint::indexerror, {"f"}, "File [ f ] error while indexing \n", stream::diagnostics},
      {hostpoint::tempopenerror, {}, "Unable to open output temp file ($atom.tmp)\n", stream::diagnostics},
      {hostpoint::outputopenerror, {"x.ba"}, "Error writing output file x.ba \n", stream::diagnostics},
      {hostpoint::inputopenerror, {"a"}, "Error reading input file a \n", stream::diagnostics},
      {hostpoint::mergeerror, {}, "Output File not opened\n", stream::diagnostics},
      {hostpoint::xmlopenerror, {"a.xml", "a"}, "Unable to create header file - [a.xml] a \n", stream::diagnostics},
      {hostpoint::cwderror, {}, "_getcwd error", stream::diagnostics},
      {hostpoint::archiveopenerror, {"a.kvz"}, "Error reading from a.kvz \n", stream::diagnostics},
      {hostpoint::headeropenerror, {"a.xml"}, "Unable to open a.xml\r\n", stream::diagnostics},
      {hostpoint::badarchive, {}, "Invalid Archive Format", stream::diagnostics},
      {hostpoint::badxmlheader, {}, "Invalid Archive XML Header Format \n", stream::diagnostics},
      {hostpoint::badname, {}, "Invalid Passphrase\n", stream::diagnostics},
      {hostpoint::nopassphrase, {}, "Invalid Passphrase\n", stream::diagnostics},
      {hostpoint::writeerror, {"t"}, "Unable to write t\n", stream::diagnostics},
  };
  expecttexts(cases, [](consolehost& host, const textcase& c) { host.showmessage(c.point, hostvalues(c.values)); });
  struct codingcase {
    codingpoint point;
    std::vector<hostvalue> values;
    const char* text;
  };
  const codingcase codingcases[] = {
      {codingpoint::blockcheck, {1, 2, 3, 4, 5}, "error at 1 2 3 4 5\n"},
      {codingpoint::decodeallocouter, {}, "Memory Allocation Error [x_outer]\n"},
      {codingpoint::decodeallocwindow, {}, "Memory Allocation Error [x_main]\n"},
  };
  for (const codingcase& c : codingcases) {
    capturedhost console(true);
    console.host().showmessage(c.point, hostvalues(c.values));
    EXPECT_EQ(console.takediagnostics(), c.text) << static_cast<int>(c.point);
    EXPECT_EQ(console.take(), "");
  }
  capturedhost failure(true);
  failure.host().showfailure(status::inputmissing, "x");
  EXPECT_EQ(failure.takediagnostics(), "Input [ x ] does not exist; skipped\n");
  EXPECT_EQ(failure.take(), "");
}

TEST(ConsoleHost, BlockCheckInNormalModePrintsTheBlockBytes) {
  capturedhost console;
  std::vector<hostvalue> values{1, 2, 3, 4, 5, 6, 7};
  std::string expected = "error at 1  2  3  4  5  6  7\n";
  for (int k = 0; k < 64; ++k) {
    values.emplace_back(k);
    expected += std::to_string(k) + "\t";
  }
  console.host().showmessage(codingpoint::blockcheck, hostvalues(values));
  EXPECT_EQ(console.take(), expected);
}

TEST(ConsoleHost, UsageTextHasItsTwentyTwoLines) {
  capturedhost console;
  console.host().showmessage(hostpoint::usage);
  std::string text = console.take();
  EXPECT_EQ(text.rfind("Creating Archive\nusage : kavrel [flags] <archive> <file1/folder>", 0), 0u);
  EXPECT_NE(text.find("\t-w:  \twindow size in bytes maximum 65536(default 32768) (if type = 0)\n"),
            std::string::npos);
  EXPECT_TRUE(text.ends_with(
      "\t-es\t\tExtract files sequentially without folder structure into kavrel folder\n"));
}

TEST(ConsoleHost, StoreAndTextProgress) {
  capturedhost console;
  consolehost& host = console.host();
  host.showprogress(hostpoint::storeblock, 0, 200000);
  EXPECT_EQ(console.take(), "0 % complete\r");
  host.showprogress(hostpoint::storeblock, 131072, 200000);
  EXPECT_EQ(console.take(), "65 % complete\r");
  host.showprogress(hostpoint::storeblock, 0, 0);  // an empty file shows no percentage
  host.showprogress(codingpoint::textoutput, 100, 1000, 1024);
  EXPECT_EQ(console.take(), "");
  host.showprogress(codingpoint::textoutput, 500, 1000, 4096);
  EXPECT_EQ(console.take(), "50 % complete\r");
  host.showprogress(codingpoint::textrestore, 4096, 8192);
  EXPECT_EQ(console.take(), "50 % complete \r");
  host.showprogress(hostpoint::entrydone, 1, 2);
  host.showprogress(codingpoint::rawrunbyte, 1, 2);
  EXPECT_EQ(console.take(), "");
}

TEST(ConsoleHost, CompressProgressPrintsOncePerTwoPercentAndRestartsPerFile) {
  capturedhost console;
  consolehost& host = console.host();
  host.showprogress(codingpoint::compressstart, 0, 0);
  std::string printed;
  for (std::uint64_t in = 1; in <= 100; ++in) {
    host.showprogress(codingpoint::compressbyte, in, 100, 0);
    printed += console.take();
  }
  EXPECT_EQ(printed.rfind("2 % complete\r4 % complete\r", 0), 0u);
  // Percentages are truncated from double precision (57/100 shows as 56),
  // and 100 is not more than 1 above 99.
  EXPECT_NE(printed.find("54 % complete\r56 % complete\r59 % complete\r"), std::string::npos);
  EXPECT_TRUE(printed.ends_with("97 % complete\r99 % complete\r"));
  // A shorter line is padded over the one it overwrites.
  host.showprogress(codingpoint::compressstart, 0, 0);
  host.showprogress(codingpoint::compressbyte, 3, 100, 0);
  EXPECT_EQ(console.take(), "3 % complete \r");

  // Unknown size: a count line every 8192 input bytes.
  host.showprogress(codingpoint::compressbyte, 8191, 0, 10);
  EXPECT_EQ(console.take(), "");
  host.showprogress(codingpoint::compressbyte, 8192, 0, 4000);
  EXPECT_EQ(console.take(), "      8192 to       4000 \r");
}

TEST(ConsoleHost, DecodeProgressOnlyForSomeDecodersAndOncePerSixPercent) {
  capturedhost console;
  consolehost& host = console.host();
  auto decode = [&](std::uint64_t out, std::uint64_t total, decodername who) {
    host.showprogress(codingpoint::decodebyte, out, total, static_cast<std::uint32_t>(who));
    return console.take();
  };
  host.showprogress(hostpoint::extractstart, 0, 0);
  EXPECT_EQ(decode(5, 100, decodername::runsmodel), "");
  EXPECT_EQ(decode(6, 100, decodername::runsmodel), "6 % complete\r");
  EXPECT_EQ(decode(11, 100, decodername::tail), "");
  EXPECT_EQ(decode(12, 100, decodername::streamraw), "12 % complete\r");
  EXPECT_EQ(decode(50, 100, decodername::matchesmodel), "");
  EXPECT_EQ(decode(60, 100, decodername::alphabetmodel), "");
  EXPECT_EQ(decode(1000, 1024 * 100, decodername::rawrun), "");
  EXPECT_EQ(decode(20480, 1024 * 100, decodername::rawrun), "20 % complete\r");
  EXPECT_EQ(decode(3, 0, decodername::tail), "");  // Stream entries have no total
  host.showprogress(hostpoint::extractstart, 0, 0);
  EXPECT_EQ(decode(6, 100, decodername::tail), "6 % complete \r");
}

TEST(ConsoleHost, OverwriteQuestionTakesOnlyTheFourAnswersAndEndOfInputRefuses) {
  capturedhost console;
  consolehost& host = console.host();
  const std::string question =
      "File a already exists.\nDo you want to overwrite file ? [ 1.yes  2.yes-to-all 3.no 4.no-to-all ]\n";
  queuedkeys = {'1', '2', '3', '4'};
  EXPECT_EQ(host.askoverwrite("/t/a", extractroad::archive), overwriteanswer::Yes);
  EXPECT_EQ(console.take(),
            "File /t/a already exists.\nDo you want to overwrite file ? [ 1.yes  2.yes-to-all 3.no "
            "4.no-to-all ]\n");
  EXPECT_EQ(host.askoverwrite("/t/a", extractroad::xmlheader), overwriteanswer::YestoAll);
  EXPECT_EQ(console.take(),
            "File /t/a already exists.\nDo you want to overwrite file ? [ 1.Yes,2.YestoAll,3.No,4.NotoAll]\n");
  EXPECT_EQ(host.askoverwrite("a", extractroad::archive), overwriteanswer::No);
  EXPECT_EQ(host.askoverwrite("a", extractroad::archive), overwriteanswer::NotoAll);
  console.take();
  // Any other key asks again; blanks and line ends are passed over quietly.
  queuedkeys = {'\n', 'y', 'n', ' ', '\r', '\n', '3'};
  EXPECT_EQ(host.askoverwrite("a", extractroad::archive), overwriteanswer::No);
  EXPECT_EQ(console.take(), question + question + question);
  queuedkeys = {'n'};
  EXPECT_EQ(host.askoverwrite("a", extractroad::archive), overwriteanswer::NotoAll);
  EXPECT_EQ(console.take(), question + question);
}

// The answer is not echoed: the host ends the prompt's line itself.
TEST(ConsoleHost, PassphrasePromptsKeepTwelveCharacters) {
  capturedhost console(true);
  consolehost& host = console.host();
  queuedwords = {"abcdefghijklmnop", "my names"};
  EXPECT_EQ(host.askpassphrase(passphrasekind::filepassphrase, "a.txt"), "abcdefghijkl");
  EXPECT_EQ(console.takediagnostics(), "File a.txt is passphrase protected.\nEnter Passphrase (max 12 chars) :\n");
  EXPECT_EQ(host.askpassphrase(passphrasekind::namespassphrase, ""), "my names");
  EXPECT_EQ(console.takediagnostics(), "Filenames Encrypted:\nEnter Passphrase(max 12 chars)\t:\n");
  EXPECT_EQ(console.take(), "");
}

TEST(ConsoleHost, KeyWaitsReadOneKeyOnlyWhenTheyMayAndShowDotsAsProgress) {
  {
    capturedhost console(false, true, true);
    queuedkeys = {'a', 'b', 'c', 'd'};
    console.host().waitkey(hostpoint::archiveinfo);
    EXPECT_EQ(console.take(), "...\r");
    console.host().waitkey(hostpoint::summary);
    console.host().waitkey(codingpoint::blockcheck);
    EXPECT_EQ(queuedkeys, std::deque<int>{'d'});
  }
  {
    // Off a terminal session: no wait, no dots, no key taken.
    capturedhost console(false, true, false);
    queuedkeys = {'a'};
    console.host().waitkey(hostpoint::archiveinfo);
    console.host().waitkey(hostpoint::summary);
    EXPECT_EQ(console.take(), "");
    EXPECT_EQ(queuedkeys.size(), 1u);
  }
  {
    // A wait with no terminal for progress shows no dots.
    capturedhost console(false, false, true);
    queuedkeys = {'a'};
    console.host().waitkey(hostpoint::archiveinfo);
    EXPECT_EQ(console.take(), "");
    EXPECT_TRUE(queuedkeys.empty());
  }
}

// In a pipe or a file there are whole lines only: no progress, and a line
// a call left open is ended before the next call writes or the program
// ends. On a terminal a progress line is cleared before another line takes
// its place.
TEST(ConsoleHost, StreamsHoldWholeLines) {
  {
    capturedhost console(true, false);
    consolehost& host = console.host();
    host.showstatus(hostpoint::argumentcount, {1});
    host.showprogress(hostpoint::storeblock, 0, 10);
    host.showmessage(hostpoint::badarchive);
    host.showstatus(hostpoint::entryextracted, {"a", 1});
    host.showmessage(hostpoint::cwderror);
    host.showfailure(status::readfailed, "b");
    host.showmessage(hostpoint::badarchive);
    host.finish();
    host.finish();
    EXPECT_EQ(console.take(), "Extracted\t: a\n");
    EXPECT_EQ(console.takediagnostics(), "Invalid Archive Format\n_getcwd error\nError reading b\nInvalid Archive Format\n");
  }
  {
    // One terminal for both: the progress line is blanked before the
    // result and the question that follow it.
    capturedhost console(false, true);
    consolehost& host = console.host();
    host.showprogress(hostpoint::storeblock, 50, 100);
    host.showstatus(hostpoint::entryextracted, {"a", 1});
    host.showprogress(hostpoint::storeblock, 5, 100);
    queuedkeys = {'1'};
    EXPECT_EQ(host.askoverwrite("t", extractroad::archive), overwriteanswer::Yes);
    host.showprogress(hostpoint::storeblock, 0, 100);
    host.finish();
    EXPECT_EQ(console.take(),
              "50 % complete\r             \rExtracted\t: a\n5 % complete\r            \r"
              "File t already exists.\nDo you want to overwrite file ? [ 1.yes  2.yes-to-all 3.no 4.no-to-all ]\n"
              "0 % complete\r            \r");
  }
  {
    // Results in a file, progress on the terminal: it is blanked all the
    // same before the next line, wherever that goes.
    capturedhost console(true, true);
    consolehost& host = console.host();
    host.showstatus(hostpoint::indexcount, {1, 2});
    host.showresult("\n\nArchive: a.kvz\n");
    EXPECT_EQ(console.takediagnostics(), "Indexing 1 of 2 \r                \r");
    EXPECT_EQ(console.take(), "\n\nArchive: a.kvz\n");
  }
}

TEST(ConsoleHost, InformationAndEntryBlocks) {
  capturedhost console;
  archiveheader header;
  setauthor(header.author, "Kavrel BETA");
  header.targetfilename = "arc.kvz";
  header.files = 2;
  header.folders = 1;
  header.protection = 1;
  header.mode = 1;
  header.originalsize = 15;
  header.compressedsize = 12;
  header.headersize = 230;
  header.eoapointer = 12;
  console.host().showarchiveinfo(header);
  EXPECT_EQ(console.take(),
            "Kavrel Archive Information\n\n"
            "Author                  :\tKavrel BETA\n"
            "Target File Name        :\tarc.kvz\n"
            "Files                   :\t2\n"
            "Folders                 :\t1\n"
            "Is Archive Protected    :\t1\n"
            "Mode Store|Compress     :\t1\n"
            "Original Filesize       :\t15\n"
            "Compressed Filesize     :\t12\n"
            "Header Size             :\t230\n"
            "Extradds                :\t0\n"
            "EOA pointer             :\t12\n\n");

  fileentry entry;
  entry.filename = "a.txt";
  entry.path = "\\sub\\";
  entry.filetype = "txt";
  entry.filesize = 10;
  entry.identity = 0xFFFFFFFF;
  entry.filepointer = 59;
  console.host().showentry(entry);
  EXPECT_EQ(console.take(),
            "Filename        : a.txt\n"
            "Path            : \\sub\\\n"
            "Type            : txt\n"
            "Size            : 10\n"
            "Protected       : 0\n"
            "Compressed size : 0\n"
            "Mode            : 0\n"
            "Identity        : -1\n"
            "File Pointer    : 59\n\n");
}

namespace {

// The progress lines a run of calls shows, each once where it repeats the
// one before (on a terminal each overwrites the last).
std::vector<std::string> shownlines(const std::string& printed) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < printed.size();) {
    const std::size_t end = std::min(printed.find('\r', start), printed.size());
    std::string line = printed.substr(start, end - start);
    if (lines.empty() || lines.back() != line) lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

void replay(const recordedcall& call, consolehost& host) {
  if (call.point.coding)
    host.showprogress(static_cast<codingpoint>(call.point.value), call.done, call.total, call.extra);
  else
    host.showprogress(static_cast<hostpoint>(call.point.value), call.done, call.total, call.extra);
}

bool passes(progressfilter& filter, const recordedcall& call) {
  return call.point.coding
             ? filter.passes(static_cast<codingpoint>(call.point.value), call.done, call.total, call.extra)
             : filter.passes(static_cast<hostpoint>(call.point.value), call.done, call.total, call.extra);
}

}  // namespace

// The calls a coding's progress filter lets through show the console the
// same lines, in the same order, as all of them do; a few hundred at most
// for a file of any size.
TEST(ConsoleHost, FilteredProgressShowsTheSameLines) {
  for (const codingprogress& coding : codingprogresses()) {
    SCOPED_TRACE(coding.name);
    capturedhost every, filtered;
    progressfilter filter;
    std::size_t passed = 0;
    for (const recordedcall& call : coding.calls) {
      replay(call, every.host());
      if (passes(filter, call)) {
        replay(call, filtered.host());
        ++passed;
      }
    }
    const std::vector<std::string> shown = shownlines(every.take());
    // A Stream entry is restored with no size to show a percentage of.
    if (coding.name != "Stream mode, restored") {
      EXPECT_GT(shown.size(), 3u);
    }
    EXPECT_EQ(shownlines(filtered.take()), shown);
    EXPECT_LE(passed, 310u) << "of " << coding.calls.size();
  }
}

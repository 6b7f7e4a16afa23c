// Console texts of every call point, and the stream each goes to. Numbers
// the original program printed with "%d" or "%ld" are 32-bit there, so they
// are printed as 32-bit signed values (an identity with all bits set prints
// -1); "%I64d" values as 64-bit.
#include "console/consolehost.h"

#include <cinttypes>

#include "archive/archiveformat.h"
#include "archive/archiveoptions.h"
#include "archive/filetable.h"
#include "archive/formattext.h"
#include "platform/keyboard.h"

namespace {

// The lines are joined in this order into one text; each carries its own line ends, so the joined
// text needs none added.
constexpr const char* usagelines[] = {
    "Creating Archive\n",
    "usage : kavrel [flags] <archive> <file1/folder> <file2/folder> <...>\n\n",
    "Flags\n",
    "\t-c:  \tCompression type :\t0 Normal(default) | :1 Without Probability\n",
    "\t-m:  \tMode type             :\t0 File(default)  \t     | :1 Stream\n",
    "\t-d:  \tData type               :\t0 Normal(default) | :1 Text\n",
    "\t-h1 \tExternal Header File as XML\n",
    "\t-xmlon File structure only as xml(no file processing)\n",
    "\t-w:  \twindow size in bytes maximum 65536(default 32768) (if type = 0)\n",
    "\t-SEL\t selective filetype to compression type processing\n",
    "\t-nc \t no compression(store only)\n",
    "\t-ft:xxx \tfile specific processing\n",
    "\t-A: \tAuthor (16 bytes)\n",
    "\n\nExtract from Archive :\n",
    "usage : kavrel [flags] <XML header if specified> <.ba(optional if different path)>\n",
    "Flags\n",
    "\t-de \t(decompression mode)if header in external XML\n",
    "\t-d  \t(decompress)\n",
    "\t-v  \tView Files only\n",
    "\t-ls \tSaves to logfile (Archive.log) after viewing only option\n",
    "\t-ft:xxx\t'type'- (max 10 chars)type refers to filetype of files to view or extract\n",
    "\t-es\t\tExtract files sequentially without folder structure into kavrel folder\n",
};

}  // namespace

// `keys` and `lines` stay null here, and the constructor puts the platform's reads in their place.
consolehost::setup consolehost::standardsetup() {
  setup streams;
  streams.progress = isterminal(stderr);
  streams.keywaits = terminalsession();
  return streams;
}

consolehost::consolehost(const setup& streams) : streams_(streams) {
  if (streams_.keys == nullptr) streams_.keys = &readkey;
  if (streams_.lines == nullptr) streams_.lines = &readline;
}

void consolehost::write(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  // Each text is flushed at once, so progress on standard error and results on standard output
  // appear in the order written when both reach one terminal.
  std::fflush(stream);
}

void consolehost::clearprogress() {
  if (progresswidth_ == 0) return;
  // The progress line is blanked with as many spaces as it had columns, then "\r" returns to its
  // start: a width of 14 writes 14 spaces.
  write(streams_.diagnostics, std::string(progresswidth_, ' ') + "\r");
  progresswidth_ = 0;
}

void consolehost::endopenlines() {
  // Only a stream whose last text lacked "\n" gets one; both flags are cleared, so a second call
  // writes nothing.
  if (resultsopen_) write(streams_.results, "\n");
  if (diagnosticsopen_) write(streams_.diagnostics, "\n");
  resultsopen_ = diagnosticsopen_ = false;
}

void consolehost::show(linekind kind, std::string_view text) {
  // An empty text is dropped first, which also keeps text.back() below from reading an empty view;
  // progress is dropped when the setup does not show it.
  if (text.empty() || (kind == linekind::progress && !streams_.progress)) return;
  endopenlines();
  if (kind == linekind::progress) {
    // The line goes back to its start at its end: pad it over a longer one
    // before it, so that no tail of that one is left showing.
    std::string_view line = text.substr(0, text.find_last_not_of('\r') + 1);
    std::string padded(line);
    // A shorter line is padded to the width before it, so the width never shrinks between progress
    // lines: "100 % complete" (14) then "5 % complete" (12) gets two spaces and stays 14.
    if (padded.size() < progresswidth_) padded.append(progresswidth_ - padded.size(), ' ');
    progresswidth_ = padded.size();
    write(streams_.diagnostics, padded + "\r");
    return;
  }
  // A result or diagnostic clears the progress line first, so it is not written behind that line's
  // remains.
  clearprogress();
  const bool result = kind == linekind::result;
  write(result ? streams_.results : streams_.diagnostics, text);
  (result ? resultsopen_ : diagnosticsopen_) = text.back() != '\n';
}

void consolehost::showresult(std::string_view text) { show(linekind::result, text); }

void consolehost::finish() {
  clearprogress();
  endopenlines();
}

void consolehost::showprogress(codingpoint point, std::uint64_t done, std::uint64_t total,
                               std::uint32_t extra) {
  switch (point) {
    case codingpoint::compressstart:
      // The threshold is reset for each compression, so a second one in the same run prints from
      // the start again.
      lastcompresspercent_ = 0;
      return;
    case codingpoint::compressbyte:
      if (total > 0) {
        int percent = hostpercent(done, total);
        // A line is printed only when the percent is at least 2 above the last shown: after 10 %,
        // 11 % is passed over and 12 % printed.
        if (percent <= lastcompresspercent_ + 1) return;
        lastcompresspercent_ = percent;
        show(linekind::progress, formattext("%d %% complete\r", percent));
      } else if (done % 8192 == 0) {
        show(linekind::progress, formattext("%10d to %10d \r", static_cast<std::int32_t>(done),
                                            static_cast<std::int32_t>(extra)));
      }
      return;
    case codingpoint::textoutput:
      // Only every 4096th value of `extra` prints, and a zero total is passed over before any
      // percent is taken.
      if (extra % 4096 != 0 || total == 0) return;
      show(linekind::progress, formattext("%d %% complete\r", hostpercent(done, total)));
      return;
    case codingpoint::decodebyte: {
      // Here `extra` names the decoder, and consoleshowsdecode decides whether that decoder's byte
      // is shown.
      if (total == 0 || !consoleshowsdecode(static_cast<decodername>(extra), done)) return;
      int percent = hostpercent(done, total);
      // A line needs at least 6 above the last shown: after 0 %, 5 % is passed over and 6 %
      // printed, then the next from 12 %.
      if (percent <= lastdecodepercent_ + 5) return;
      lastdecodepercent_ = percent;
      show(linekind::progress, formattext("%d %% complete\r", percent));
      return;
    }
    case codingpoint::textrestore:
      if (total == 0) return;
      // Text restoring has no threshold: every call with a total prints a line.
      show(linekind::progress,
           formattext("%" PRId32 " %% complete \r", static_cast<std::int32_t>(hostpercent(done, total))));
      return;
    default:
      return;  // rawrunbyte prints nothing on the console
  }
}

void consolehost::showprogress(hostpoint point, std::uint64_t done, std::uint64_t total, std::uint32_t) {
  switch (point) {
    case hostpoint::storeblock:
      if (total > 0) show(linekind::progress, formattext("%d %% complete\r", hostpercent(done, total)));
      return;
    case hostpoint::extractstart:
      // The decode threshold is reset here, at the start of each extraction, not at a coding
      // point; the decode lines above depend on this call coming first.
      lastdecodepercent_ = 0;
      return;
    default:
      return;  // entrydone prints nothing on the console
  }
}

void consolehost::showstatus(hostpoint point, hostvalues values) {
  // The first text is kept in a named string so that `text`, its c_str, stays valid through every
  // format below.
  std::string first = textat(values, 0);
  const char* text = first.c_str();
  std::string line;
  switch (point) {
    case hostpoint::argumentcount:
      line = formattext("Searching... %" PRId32 " files \r", number32at(values, 0));
      break;
    case hostpoint::foldercount:
      line = formattext("Searching... %" PRId32 " files\r", number32at(values, 0));
      break;
    case hostpoint::indexcount:
      line = formattext("Indexing %" PRId32 " of %" PRId32 " \r", number32at(values, 0), number32at(values, 1));
      break;
    case hostpoint::totalsize:
      line = formattext("%s  totalsize %" PRId64 " \n", text, numberat(values, 1));
      break;
    case hostpoint::runfile:
    case hostpoint::notregular:
    case hostpoint::symlink:
    case hostpoint::reachedtwice:
      // The four skip reasons share one format; skippedreason supplies the words for the point.
      line = formattext("Skipped [ %s ]: %s\n", text, skippedreason(point));
      break;
    case hostpoint::entrystart:
    case hostpoint::xmlentry:
      line = formattext("%s\\%s\n", text, textat(values, 1).c_str());
      break;
    case hostpoint::merge:
      line = "Merging Archive...                      \r";
      break;
    case hostpoint::mergeblock:
      line = formattext("Merging   %" PRId32 "  of  %" PRId32 " bytes\r", number32at(values, 0),
                        number32at(values, 1));
      break;
    case hostpoint::entryread:
      line = formattext("Processsing %s \n", text);
      break;
    // An entry is named once its file is in place, or once it is kept.
    case hostpoint::entryextracted:
      line = formattext("Extracted\t: %s\n", text);
      break;
    case hostpoint::xmlentryextracted:
      line = formattext("%s   %" PRId32 " bytes\n", text, number32at(values, 1));
      break;
    case hostpoint::entrykept:
      line = formattext("Skipped\t: %s (the file there is kept)\n", text);
      break;
    default:
      return;
  }
  // A status line that tells of something left out is a warning.
  show(line.ends_with('\r')          ? linekind::progress
       : line.starts_with("Skipped") ? linekind::diagnostic
                                     : linekind::result,
       line);
}

void consolehost::showmessage(codingpoint point, hostvalues values) {
  switch (point) {
    case codingpoint::blockcheck: {
      std::string lines;
      // At least 71 values choose the long form, seven numbers and then 64 more; fewer give the
      // five-number form.
      if (values.size() >= 7 + 64) {
        lines = formattext("error at %d  %d  %d  %d  %d  %d  %d\n", number32at(values, 0), number32at(values, 1),
                           number32at(values, 2), number32at(values, 3), number32at(values, 4),
                           number32at(values, 5), number32at(values, 6));
        // The 64 values end with a tab, not "\n", so diagnostics stay open and the next text or
        // finish ends the line.
        for (std::size_t k = 7; k < 7 + 64; ++k) lines += formattext("%d\t", number32at(values, k));
      } else {
        lines = formattext("error at %d %d %d %d %d\n", number32at(values, 0), number32at(values, 1),
                           number32at(values, 2), number32at(values, 3), number32at(values, 4));
      }
      show(linekind::diagnostic, lines);
      return;
    }
    case codingpoint::decodeallocouter: show(linekind::diagnostic, "Memory Allocation Error [x_outer]\n"); return;
    case codingpoint::decodeallocwindow: show(linekind::diagnostic, "Memory Allocation Error [x_main]\n"); return;
    default:
      return;
  }
}

// Every message is an error or a notice, except the usage text, which is
// what the program was asked for.
void consolehost::showmessage(hostpoint point, hostvalues values) {
  std::string first = textat(values, 0);
  const char* text = first.c_str();
  std::string line;
  switch (point) {
    case hostpoint::indexerror: line = formattext("File [ %s ] error while indexing \n", text); break;
    case hostpoint::tempopenerror: line = "Unable to open output temp file ($atom.tmp)\n"; break;
    case hostpoint::outputopenerror: line = formattext("Error writing output file %s \n", text); break;
    case hostpoint::inputopenerror: line = formattext("Error reading input file %s \n", text); break;
    case hostpoint::mergeerror: line = "Output File not opened\n"; break;
    case hostpoint::xmlopenerror:
      line = formattext("Unable to create header file - [%s] %s \n", text, textat(values, 1).c_str());
      break;
    // This text and the badarchive one have no line end; show leaves the line open until the next
    // text or finish ends it.
    case hostpoint::cwderror: line = "_getcwd error"; break;
    case hostpoint::usage:
      // The usage text is the one message sent to results, and it returns before the diagnostic
      // show below.
      for (const char* usageline : usagelines) line += usageline;
      show(linekind::result, line);
      return;
    case hostpoint::archiveopenerror: line = formattext("Error reading from %s \n", text); break;
    case hostpoint::headeropenerror: line = formattext("Unable to open %s\r\n", text); break;
    case hostpoint::badarchive: line = "Invalid Archive Format"; break;
    case hostpoint::badxmlheader: line = "Invalid Archive XML Header Format \n"; break;
    case hostpoint::badname:
    case hostpoint::nopassphrase: line = "Invalid Passphrase\n"; break;
    case hostpoint::writeerror: line = formattext("Unable to write %s\n", text); break;
    default:
      return;
  }
  show(linekind::diagnostic, line);
}

overwriteanswer consolehost::askoverwrite(std::string_view target, extractroad road) {
  // The two roads ask the same question in two wordings; the answers are read the same way for
  // both.
  const char* format = road == extractroad::archive
                           ? "File %s already exists.\nDo you want to overwrite file ? [ 1.yes  2.yes-to-all 3.no "
                             "4.no-to-all ]\n"
                           : "File %s already exists.\nDo you want to overwrite file ? [ 1.Yes,2.YestoAll,3.No,4.NotoAll]\n";
  const std::string question = formattext(format, std::string(target).c_str());
  show(linekind::diagnostic, question);
  // Only the four answers count: a blank or line end is passed over, any
  // other key asks again, and input that has ended can give no consent, so
  // nothing more is overwritten.
  for (;;) {
    switch (int key = streams_.keys()) {
      case '1': return overwriteanswer::Yes;
      case '2': return overwriteanswer::YestoAll;
      case '3': return overwriteanswer::No;
      case '4': return overwriteanswer::NotoAll;
      case nokey: return overwriteanswer::NotoAll;
      default:
        if (key != ' ' && key != '\t' && key != '\r' && key != '\n') show(linekind::diagnostic, question);
    }
  }
}

std::string consolehost::askpassphrase(passphrasekind kind, std::string_view entryname) {
  if (kind == passphrasekind::filepassphrase)
    show(linekind::diagnostic, formattext("File %s is passphrase protected.\nEnter Passphrase (max 12 chars) :",
                                          std::string(entryname).c_str()));
  else
    show(linekind::diagnostic, "Filenames Encrypted:\nEnter Passphrase(max 12 chars)\t:");
  // At most passphraselimit characters of the line are kept; the prompt has no line end, so
  // diagnostics stay open until the next line.
  std::string answer = streams_.lines(passphraselimit);
  // The answer is not echoed, so neither is the line end after it.
  endopenlines();
  return answer;
}

void consolehost::wait() {
  // Without key waits nothing is read, so a run with piped input never blocks here; the key read
  // is discarded.
  if (streams_.keywaits) (void)streams_.keys();
}

void consolehost::waitkey(codingpoint) { wait(); }

void consolehost::waitkey(hostpoint point) {
  if (!streams_.keywaits) return;
  // The "..." hint is a progress line, so it shows only when progress is on, and the next text
  // clears it.
  if (point == hostpoint::archiveinfo) show(linekind::progress, "...\r");
  wait();
}

void consolehost::showarchiveinfo(const archiveheader& header) {
  std::string author(authortext(header.author));
  std::string block = "Kavrel Archive Information\n\n";
  block += formattext("Author                  :\t%s\n", author.c_str());
  block += formattext("Target File Name        :\t%s\n", header.targetfilename.c_str());
  block += formattext("Files                   :\t%" PRId32 "\n", static_cast<std::int32_t>(header.files));
  block += formattext("Folders                 :\t%" PRId32 "\n", static_cast<std::int32_t>(header.folders));
  block += formattext("Is Archive Protected    :\t%d\n", header.protection);
  block += formattext("Mode Store|Compress     :\t%d\n", header.mode);
  block += formattext("Original Filesize       :\t%" PRId64 "\n", static_cast<std::int64_t>(header.originalsize));
  block += formattext("Compressed Filesize     :\t%" PRId64 "\n", static_cast<std::int64_t>(header.compressedsize));
  block += formattext("Header Size             :\t%" PRId32 "\n", static_cast<std::int32_t>(header.headersize));
  block += formattext("Extradds                :\t%d\n", header.extradds);
  block += formattext("EOA pointer             :\t%" PRId64 "\n\n", static_cast<std::int64_t>(header.eoapointer));
  show(linekind::result, block);
}

void consolehost::showfailure(status result, std::string_view subject) {
  // A line end is added to the status text, so a failure never leaves its line open.
  show(linekind::diagnostic, statustext(result, subject) + "\n");
}

void consolehost::showentry(const fileentry& entry) {
  std::string block = formattext("Filename        : %s\n", entry.filename.c_str());
  block += formattext("Path            : %s\n", entry.path.c_str());
  block += formattext("Type            : %s\n", entry.filetype.c_str());
  block += formattext("Size            : %" PRId32 "\n", static_cast<std::int32_t>(entry.filesize));
  block += formattext("Protected       : %d\n", entry.protection);
  block += formattext("Compressed size : %" PRId32 "\n", static_cast<std::int32_t>(entry.compressedsize));
  block += formattext("Mode            : %d\n", entry.mode);
  block += formattext("Identity        : %" PRId32 "\n", static_cast<std::int32_t>(entry.identity));
  block += formattext("File Pointer    : %" PRId64 "\n\n", static_cast<std::int64_t>(entry.filepointer));
  show(linekind::result, block);
}

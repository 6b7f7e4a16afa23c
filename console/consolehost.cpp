// Console texts of every call point. Numbers the original program printed
// with "%d" or "%ld" are 32-bit there, so they are printed as 32-bit signed
// values (an identity with all bits set prints -1); "%I64d" values as 64-bit.
#include "console/consolehost.h"

#include <cinttypes>
#include <cstdarg>

#include "archive/archiveformat.h"
#include "archive/archiveoptions.h"
#include "archive/filetable.h"
#include "platform/keyboard.h"

namespace {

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

bool printsdecodeprogress(decodername decoder, std::uint64_t bytesout) {
  switch (decoder) {
    case decodername::tail:
    case decodername::streamraw:
    case decodername::runsmodel:
      return true;
    case decodername::rawrun:
      return bytesout % 1024 == 0;
    default:
      return false;
  }
}

}  // namespace

consolehost::consolehost(std::FILE* out, keysource keys, wordsource words)
    : out_(out),
      keys_(keys != nullptr ? keys : &readkey),
      words_(words != nullptr ? words : &readword),
      wait_(keys != nullptr ? +[] {} : &waitforkey),
      interactive_(keys == nullptr && stdinisterminal()) {}

void consolehost::print(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(out_, format, arguments);
  va_end(arguments);
}

void consolehost::flush() { std::fflush(out_); }

void consolehost::showprogress(codingpoint point, std::uint64_t done, std::uint64_t total,
                               std::uint32_t extra) {
  switch (point) {
    case codingpoint::compressstart:
      lastcompresspercent_ = 0;
      return;
    case codingpoint::compressbyte:
      if (total > 0) {
        int percent = hostpercent(done, total);
        if (percent <= lastcompresspercent_ + 1) return;
        lastcompresspercent_ = percent;
        print("%d %% complete\r", percent);
      } else {
        if (done % 8192 != 0) return;
        print("%10d to %10d \r", static_cast<std::int32_t>(done), static_cast<std::int32_t>(extra));
      }
      break;
    case codingpoint::textoutput:
      if (extra % 4096 != 0 || total == 0) return;
      print("%d %% complete\r", hostpercent(done, total));
      break;
    case codingpoint::decodebyte: {
      if (total == 0 || !printsdecodeprogress(static_cast<decodername>(extra), done)) return;
      int percent = hostpercent(done, total);
      if (percent <= lastdecodepercent_ + 5) return;
      lastdecodepercent_ = percent;
      print("%d %% complete\r", percent);
      break;
    }
    case codingpoint::textrestore:
      if (total == 0) return;
      print("%" PRId32 " %% complete \r", static_cast<std::int32_t>(hostpercent(done, total)));
      break;
    default:
      return;  // rawrunbyte prints nothing on the console
  }
  flush();
}

void consolehost::showprogress(hostpoint point, std::uint64_t done, std::uint64_t total, std::uint32_t) {
  switch (point) {
    case hostpoint::storeblock:
      if (total == 0) return;
      print("%d %% complete\r", hostpercent(done, total));
      break;
    case hostpoint::extractstart:
      lastdecodepercent_ = 0;
      return;
    default:
      return;  // entrydone prints nothing on the console
  }
  flush();
}

void consolehost::showstatus(hostpoint point, hostvalues values) {
  switch (point) {
    case hostpoint::argumentcount:
      print("Searching... %" PRId32 " files \r", number32at(values, 0));
      break;
    case hostpoint::foldercount:
      print("Searching... %" PRId32 " files\r", number32at(values, 0));
      break;
    case hostpoint::indexcount:
      print("Indexing %" PRId32 " of %" PRId32 " \r", number32at(values, 0), number32at(values, 1));
      break;
    case hostpoint::totalsize:
      print("%s  totalsize %" PRId64 " \n", textat(values, 0).c_str(), numberat(values, 1));
      break;
    case hostpoint::runfile:
      print("Skipped [ %s ]: a work file of an archiver run\n", textat(values, 0).c_str());
      break;
    case hostpoint::notregular:
      print("Skipped [ %s ]: not a regular file\n", textat(values, 0).c_str());
      break;
    case hostpoint::entrystart:
    case hostpoint::xmlentry:
      print("%s\\%s\n", textat(values, 0).c_str(), textat(values, 1).c_str());
      break;
    case hostpoint::merge:
      print("Merging Archive...                      \r");
      break;
    case hostpoint::mergeblock:
      print("Merging   %" PRId32 "  of  %" PRId32 " bytes\r", number32at(values, 0),
            number32at(values, 1));
      break;
    case hostpoint::entryread:
      print("Processsing %s \n", textat(values, 0).c_str());
      break;
    // An entry is named once its file is in place, or once it is kept.
    case hostpoint::entryextracted:
      print("Extracted\t: %s\n", textat(values, 0).c_str());
      break;
    case hostpoint::xmlentryextracted:
      print("%s   %" PRId32 " bytes\n", textat(values, 0).c_str(), number32at(values, 1));
      break;
    case hostpoint::entrykept:
      print("Skipped\t: %s (the file there is kept)\n", textat(values, 0).c_str());
      break;
    default:
      return;
  }
  flush();
}

void consolehost::showmessage(codingpoint point, hostvalues values) {
  switch (point) {
    case codingpoint::blockcheck:
      if (values.size() >= 7 + 64) {
        print("error at %d  %d  %d  %d  %d  %d  %d\n", number32at(values, 0), number32at(values, 1),
              number32at(values, 2), number32at(values, 3), number32at(values, 4),
              number32at(values, 5), number32at(values, 6));
        for (std::size_t k = 7; k < 7 + 64; ++k) print("%d\t", number32at(values, k));
      } else {
        print("error at %d %d %d %d %d\n", number32at(values, 0), number32at(values, 1),
              number32at(values, 2), number32at(values, 3), number32at(values, 4));
      }
      break;
    case codingpoint::decodeallocouter: print("Memory Allocation Error [x_outer]\n"); break;
    case codingpoint::decodeallocwindow: print("Memory Allocation Error [x_main]\n"); break;
    default:
      return;
  }
  flush();
}

void consolehost::showmessage(hostpoint point, hostvalues values) {
  std::string first = textat(values, 0);
  const char* text = first.c_str();
  switch (point) {
    case hostpoint::indexerror: print("File [ %s ] error while indexing \n", text); break;
    case hostpoint::tempopenerror: print("Unable to open output temp file ($atom.tmp)\n"); break;
    case hostpoint::outputopenerror: print("Error writing output file %s \n", text); break;
    case hostpoint::inputopenerror: print("Error reading input file %s \n", text); break;
    case hostpoint::mergeerror: print("Output File not opened\n"); break;
    case hostpoint::xmlopenerror:
      print("Unable to create header file - [%s] %s \n", text, textat(values, 1).c_str());
      break;
    case hostpoint::cwderror: print("_getcwd error"); break;
    case hostpoint::usage:
      for (const char* line : usagelines) print("%s", line);
      break;
    case hostpoint::archiveopenerror: print("Error reading from %s \n", text); break;
    case hostpoint::headeropenerror: print("Unable to open %s\r\n", text); break;
    case hostpoint::badarchive: print("Invalid Archive Format"); break;
    case hostpoint::badxmlheader: print("Invalid Archive XML Header Format \n"); break;
    case hostpoint::badname:
    case hostpoint::nopassphrase: print("Invalid Passphrase\n"); break;
    case hostpoint::writeerror: print("Unable to write %s\n", text); break;
    default:
      return;
  }
  flush();
}

overwriteanswer consolehost::askoverwrite(std::string_view target, extractroad road) {
  std::string path(target);
  const char* format = road == extractroad::archive
                           ? "File %s already exists.\nDo you want to overwrite file ? [ 1.yes  2.yes-to-all 3.no "
                             "4.no-to-all ]\n"
                           : "File %s already exists.\nDo you want to overwrite file ? [ 1.Yes,2.YestoAll,3.No,4.NotoAll]\n";
  auto ask = [&] {
    print(format, path.c_str());
    flush();
  };
  ask();
  // Only the four answers count: a blank or line end is passed over, any
  // other key asks again, and input that has ended can give no consent, so
  // nothing more is overwritten.
  for (;;) {
    switch (int key = keys_()) {
      case '1': return overwriteanswer::Yes;
      case '2': return overwriteanswer::YestoAll;
      case '3': return overwriteanswer::No;
      case '4': return overwriteanswer::NotoAll;
      case nokey: return overwriteanswer::NotoAll;
      default:
        if (key != ' ' && key != '\t' && key != '\r' && key != '\n') ask();
    }
  }
}

std::string consolehost::askpassphrase(passphrasekind kind, std::string_view entryname) {
  if (kind == passphrasekind::filepassphrase)
    print("File %s is passphrase protected.\nEnter Passphrase (max 12 chars) :",
          std::string(entryname).c_str());
  else
    print("Filenames Encrypted:\nEnter Passphrase(max 12 chars)\t:");
  flush();
  std::string answer = words_(passphraselimit);
  // The typed word is not echoed, so the line end after it is not either.
  if (interactive_) print("\n");
  flush();
  return answer;
}

void consolehost::waitkey(codingpoint) {
  flush();
  wait_();
}

void consolehost::waitkey(hostpoint point) {
  if (point == hostpoint::archiveinfo) print("...\r");
  flush();
  wait_();
}

void consolehost::showarchiveinfo(const archiveheader& header) {
  std::string author(authortext(header.author));
  print("Kavrel Archive Information\n\n");
  print("Author                  :\t%s\n", author.c_str());
  print("Target File Name        :\t%s\n", header.targetfilename.c_str());
  print("Files                   :\t%" PRId32 "\n", static_cast<std::int32_t>(header.files));
  print("Folders                 :\t%" PRId32 "\n", static_cast<std::int32_t>(header.folders));
  print("Is Archive Protected    :\t%d\n", header.protection);
  print("Mode Store|Compress     :\t%d\n", header.mode);
  print("Original Filesize       :\t%" PRId64 "\n", static_cast<std::int64_t>(header.originalsize));
  print("Compressed Filesize     :\t%" PRId64 "\n", static_cast<std::int64_t>(header.compressedsize));
  print("Header Size             :\t%" PRId32 "\n", static_cast<std::int32_t>(header.headersize));
  print("Extradds                :\t%d\n", header.extradds);
  print("EOA pointer             :\t%" PRId64 "\n\n", static_cast<std::int64_t>(header.eoapointer));
  flush();
}

void consolehost::showfailure(status result, std::string_view subject) {
  print("%s\n", statustext(result, subject).c_str());
  flush();
}

void consolehost::showentry(const fileentry& entry) {
  print("Filename        : %s\n", entry.filename.c_str());
  print("Path            : %s\n", entry.path.c_str());
  print("Type            : %s\n", entry.filetype.c_str());
  print("Size            : %" PRId32 "\n", static_cast<std::int32_t>(entry.filesize));
  print("Protected       : %d\n", entry.protection);
  print("Compressed size : %" PRId32 "\n", static_cast<std::int32_t>(entry.compressedsize));
  print("Mode            : %d\n", entry.mode);
  print("Identity        : %" PRId32 "\n", static_cast<std::int32_t>(entry.identity));
  print("File Pointer    : %" PRId64 "\n\n", static_cast<std::int64_t>(entry.filepointer));
  flush();
}

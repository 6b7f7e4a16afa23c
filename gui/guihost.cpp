// GUI renderings of every call point. Numbers shown with "%ld" are 32-bit
// signed, as the console shows them.
#include "gui/guihost.h"

#include <cinttypes>
#include <cstdio>
#include <utility>

#include "archive/formattext.h"
#include "gui/infodialog.h"
#include "gui/progressdialog.h"
#include "gui/session.h"
#include "gui/shellservices.h"

namespace {
// The caption of most error boxes; a few points below use captions of their own.
constexpr const char* errorcaption = "Error message";
}  // namespace

// Shows the text as the file status and appends it, with CR LF, to the notes that takenotes hands
// out.
void guihost::note(const std::string& text) {
  session_.SetFileStatus(text);
  notes_ += text + "\r\n";
}

// Only the two allocation failures and the block check have texts; any other coding point gives an
// empty message, which show neither records nor displays.
guimessage guimessagefor(codingpoint point, hostvalues values) {
  switch (point) {
    case codingpoint::decodeallocouter: return {"Memory Allocation Error [xouter]", errorcaption};
    case codingpoint::decodeallocwindow: return {"Memory Allocation Error [xmain]", errorcaption};
    case codingpoint::blockcheck: {
      // Shown on standard output only.
      std::string lines;
      // With at least 71 values, the first seven go on one line and the next 64 follow, separated
      // by tabs; with fewer values, only the first five are printed.
      if (values.size() >= 7 + 64) {
        lines = formattext("error at %d  %d  %d  %d  %d  %d  %d\n", number32at(values, 0), number32at(values, 1),
                       number32at(values, 2), number32at(values, 3), number32at(values, 4),
                       number32at(values, 5), number32at(values, 6));
        for (std::size_t k = 7; k < 7 + 64; ++k) lines += formattext("%d\t", number32at(values, k));
      } else {
        lines = formattext("error at %d %d %d %d %d\n", number32at(values, 0), number32at(values, 1),
                       number32at(values, 2), number32at(values, 3), number32at(values, 4));
      }
      // The true third field sends the lines to standard output instead of a box.
      return {lines, "", true};
    }
    default:
      return {};
  }
}

guimessage guimessagefor(hostpoint point, hostvalues values) {
  // The first value is copied into a string that lives through the whole switch, so the pointer
  // stays valid for every formattext call.
  std::string first = textat(values, 0);
  const char* text = first.c_str();
  switch (point) {
    case hostpoint::indexerror:
      return {formattext("File [ %s ] error while indexing\r\nPress OK to skip and continue", text), "Error Message"};
    case hostpoint::tempopenerror:
      return {"Unable to open output temp file ($atom.tmp)", errorcaption};
    case hostpoint::outputopenerror: return {formattext("Error writing output file %s \r\n", text), errorcaption};
    case hostpoint::inputopenerror: return {formattext("Error reading input file %s \r\n", text), errorcaption};
    case hostpoint::archiveopenerror: return {formattext("Error reading from %s \r\n", text), errorcaption};
    case hostpoint::headeropenerror: return {formattext("Unable to open %s\r\n", text), errorcaption};
    case hostpoint::badarchive: return {"Invalid Archive Format", "Kavrel Message Centre"};
    case hostpoint::badxmlheader: return {"Invalid Archive XML Header Format", "Kavrel Message Centre"};
    case hostpoint::badname:
    // badname falls through, so both points show the passphrase text.
    case hostpoint::nopassphrase: return {"Invalid Passphrase", "Message Central"};
    case hostpoint::writeerror: return {formattext("Unable to write %s\r\n", text), errorcaption};
    // Shown on standard output only.
    case hostpoint::mergeerror: return {"Output File not opened\n", "", true};
    case hostpoint::xmlopenerror:
      // The only host point here that reads a second value.
      return {formattext("Unable to create header file - [%s] %s \n", text, textat(values, 1).c_str()), "", true};
    case hostpoint::cwderror: return {"_getcwd error", "", true};
    case hostpoint::usage: return {};
    default:
      return {};
  }
}

// The failures beyond the classic texts: their one text, without line end.
guimessage guimessagefor(status result, std::string_view subject) { return {statustext(result, subject), errorcaption}; }

// Maps coding progress onto the session's bars: the file bar from done over total, the step bar
// from extra over total.
void guihost::showprogress(codingpoint point, std::uint64_t done, std::uint64_t total, std::uint32_t extra) {
  switch (point) {
    case codingpoint::compressstart:
      session_.SetFileProgress(0);
      break;
    case codingpoint::compressbyte:
      if (total > 0) {
        int percent = hostpercent(done, total);
        // The file bar moves only in steps of at least 5: at 12 percent, nothing changes until 17,
        // and the step bar is not updated either.
        if (percent < session_.FileProgressPosition() + 5) return;
        session_.SetFileProgress(percent);
        session_.SetStepProgress(hostpercent(extra, total));
      } else if (done > 0 && done % 8192 == 0) {
        // Of unknown length: the bar cycles 0, 10, ... 90, 0 to show life.
        session_.SetFileProgress(static_cast<int>((done / 8192 - 1) % 10) * 10);
      }
      break;
    case codingpoint::rawrunbyte:
      // The step bar follows only on multiples of 8192 bytes.
      if (done % 8192 == 0 && total > 0) session_.SetStepProgress(hostpercent(done, total));
      break;
    case codingpoint::textoutput:
      if (total == 0) return;
      session_.SetFileProgress(hostpercent(done, total));
      session_.SetStepProgress(hostpercent(extra, total));
      break;
    case codingpoint::decodebyte: {
      // Unknown totals and the streamraw decoder leave the bar alone; otherwise it takes the same
      // 5-percent steps as compression.
      if (total == 0 || static_cast<decodername>(extra) == decodername::streamraw) return;
      int percent = hostpercent(done, total);
      if (percent >= session_.FileProgressPosition() + 5) session_.SetFileProgress(percent);
      break;
    }
    case codingpoint::textrestore:
      if (total > 0) session_.SetFileProgress(hostpercent(done, total));
      break;
    default:
      break;
  }
}

void guihost::showprogress(hostpoint point, std::uint64_t done, std::uint64_t total, std::uint32_t) {
  switch (point) {
    case hostpoint::storeblock:
      if (total > 0) session_.SetFileProgress(hostpercent(done, total));
      break;
    case hostpoint::entrydone:
      // After each entry, the total bar shows the finished count over the entry count.
      session_.SetTotalProgress(hostpercent(done, total));
      break;
    case hostpoint::extractstart:
      session_.SetFileProgress(0);
      break;
    default:
      break;
  }
}

void guihost::showstatus(hostpoint point, hostvalues values) {
  switch (point) {
    case hostpoint::argumentcount:
    case hostpoint::foldercount:
      // Both counting points show the same search text from their first value.
      session_.SetCountStatus(formattext("Searching... %" PRId32 " files", number32at(values, 0)));
      break;
    case hostpoint::indexcount:
      session_.SetCountStatus(
          formattext("Indexing %" PRId32 " of %" PRId32, number32at(values, 0), number32at(values, 1)));
      break;
    case hostpoint::archivenamed:
      session_.SetCaption(textat(values, 0));
      break;
    case hostpoint::totalsize:
      session_.SetCaption(formattext("%s  totalsize %" PRId64, textat(values, 0).c_str(), numberat(values, 1)));
      break;
    case hostpoint::entrystart:
      // Value 1 is the name, 2 the size, 3 a zero-based index and 4 the count: index 0 of 5 shows
      // "1 / 5 files". The file and step bars start again at 0.
      session_.SetFileStatus(formattext("%s  %" PRId32 " bytes", textat(values, 1).c_str(), number32at(values, 2)));
      session_.SetCountStatus(
          formattext("%" PRId32 " / %" PRId32 " files", number32at(values, 3) + 1, number32at(values, 4)));
      session_.SetFileProgress(0);
      session_.SetStepProgress(0);
      break;
    case hostpoint::merge:
      session_.SetTotalProgress(100);
      session_.SetCountStatus("Merging Archive...");
      break;
    case hostpoint::mergeblock:
      session_.SetCountStatus(formattext("Merging   %" PRId32 "  of  %" PRId32 " bytes", number32at(values, 0),
                                         number32at(values, 1)));
      break;
    case hostpoint::xmlentry:
      // The folder and name are joined with a backslash; values 2 and 3 give the total bar.
      session_.SetFileStatus(formattext("%s\\%s", textat(values, 0).c_str(), textat(values, 1).c_str()));
      session_.SetTotalProgress(hostpercent(static_cast<std::uint64_t>(numberat(values, 2)),
                                            static_cast<std::uint64_t>(numberat(values, 3))));
      break;
    case hostpoint::entrytarget:
    case hostpoint::xmlentrytarget:
      // Values 2 and 3 are the index and count: the total bar shows their ratio, and the count
      // text shows index + 1 of count.
      session_.SetTotalProgress(hostpercent(static_cast<std::uint64_t>(numberat(values, 2)),
                                            static_cast<std::uint64_t>(numberat(values, 3))));
      session_.SetFileStatus(formattext("%s   %" PRId32 " bytes", textat(values, 0).c_str(), number32at(values, 1)));
      session_.SetCountStatus(formattext("%" PRId32 " of %" PRId32, number32at(values, 2) + 1, number32at(values, 3)));
      break;
    case hostpoint::entryextracted:
    case hostpoint::xmlentryextracted:
      session_.SetFileProgress(100);  // the file is in place
      break;
    case hostpoint::runfile:
    case hostpoint::notregular:
    case hostpoint::symlink:
    case hostpoint::reachedtwice:
      // The four skip points share one note, with the reason taken from skippedreason.
      note(formattext("Skipped [ %s ]: %s", textat(values, 0).c_str(), skippedreason(point)));
      break;
    case hostpoint::entrykept:
      note(formattext("Skipped [ %s ]: the file there is kept", textat(values, 0).c_str()));
      break;
    default:
      break;
  }
}

// While the progress window is paused, this blocks in WaitWhilePaused; otherwise every eighth call
// (8, 16, ...) lets the window pump. Without a progress window, it does nothing.
void guihost::pausepoint() {
  ProgressDialog* window = session_.g_progressDialog;
  if (window == nullptr) return;
  if (window->m_paused.paused()) {
    session_.WaitWhilePaused();
    return;
  }
  // A long coding between two renderings would leave the window dead: look
  // at the clock every few pause points (they come at least every 64 KiB
  // of input) and pump when 50 ms have passed.
  if ((++pausecalls_ & 7) == 0) window->PumpWhenDue();
}

// The progress window's pause gate, or null when there is no progress window.
pausegate* guihost::pausing() {
  return session_.g_progressDialog != nullptr ? &session_.g_progressDialog->m_paused : nullptr;
}

// Records every message with text, together with its host point, including those that only go to
// standard output.
void guihost::show(const guimessage& message, std::optional<hostpoint> point) {
  if (!message.text.empty()) lastmessage_ = {message.text, point};
  if (message.standardoutput) {
    std::fputs(message.text.c_str(), stdout);
    std::fflush(stdout);
    return;
  }
  // An empty caption means no box: this covers the empty messages and any other message without a
  // caption.
  if (message.caption.empty()) return;
  // Without a progress window the box still appears, owned by nobody.
  MessageBox(session_.g_progressDialog, message.text, message.caption);
}

// Returns the notes gathered so far and leaves the store empty.
std::string guihost::takenotes() { return std::exchange(notes_, {}); }

void guihost::showmessage(codingpoint point, hostvalues values) { show(guimessagefor(point, values)); }

void guihost::showmessage(hostpoint point, hostvalues values) { show(guimessagefor(point, values), point); }

void guihost::showfailure(status result, std::string_view subject) { show(guimessagefor(result, subject)); }

// The overwrite question goes to the session's prompt; the extraction road is not looked at.
overwriteanswer guihost::askoverwrite(std::string_view target, extractroad) {
  return session_.g_overwritePrompt.Ask(std::string(target));
}

// DoModal's result is not looked at: the member's passphrase is returned however the prompt was
// ended.
std::string guihost::askpassphrase(passphrasekind, std::string_view) {
  PassphrasePromptDialog prompt;
  prompt.DoModal();
  return prompt.m_passphrase;
}

// The GUI has no key wait at coding points or host points.
void guihost::waitkey(codingpoint) {}
void guihost::waitkey(hostpoint) {}

// Archive information and entries reach the information window only while the session has one;
// otherwise they are dropped.
void guihost::showarchiveinfo(const archiveheader& header) {
  if (session_.g_infoDialog != nullptr) session_.g_infoDialog->ShowArchiveInfo(header);
}

void guihost::showentry(const fileentry& entry) {
  if (session_.g_infoDialog != nullptr) session_.g_infoDialog->AddEntry(entry);
}

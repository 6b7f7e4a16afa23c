// The dialog program's engine main: one run of the roads per call, on the
// session's settings and windows, its outcome a text for the log.
#include <chrono>
#include <memory>
#include <span>

#include "archive/archiveformat.h"
#include "archive/archiveoptions.h"
#include "archive/commandline.h"
#include "archive/createroad.h"
#include "archive/enginehost.h"
#include "archive/extraction.h"
#include "archive/summary.h"
#include "gui/infodialog.h"
#include "gui/listview.h"
#include "gui/progressdialog.h"
#include "gui/session.h"

namespace {

constexpr std::size_t echolimit = 255;
constexpr int commandlinefield = 917;

// The run's arguments as they are shown: a passphrase as one '*' per
// character, each argument followed by a blank, cut to 255 characters.
std::string echoof(std::span<const std::string> arguments) {
  std::string echo;
  for (const std::string& argument : arguments) {
    if (argument.starts_with("-p:"))
      echo += "-p:" + std::string(argument.size() - 3, '*');
    else
      echo += argument;
    echo += ' ';
  }
  if (echo.size() > echolimit) echo.resize(echolimit);
  return echo;
}

// Back to the defaults after a run (the author is set afresh at each
// start). The passphrase and the extract-time filter go too: a later run
// that names none has none, so what a window shows is what a run uses.
void restoreoptiondefaults(archivesettings& options) {
  options.compress = 1;
  options.compressiontype = options.modetype = options.datatype = 0;
  options.window = defaultwindow;
  options.protect = options.externalheader = options.selective = options.xmlonly = 0;
  options.viewonly = options.sequential = 0;
  options.passphrase = {};
  options.typefilter.extract = std::string(extractfilterall);
}

// The archive's names cannot be read without the passphrase.
bool namesunreadable(status result) {
  return result == status::nopassphrase || result == status::wrongnamespassphrase;
}

}  // namespace

void ArchiverSession::OpenOwnWindow(Dialog* starter) {
  ownwindow_ = std::make_unique<ProgressDialog>(*this);
  ownwindow_->Create(starter);
  ownwindow_->ShowWindow(true);
  g_progressDialog = ownwindow_.get();
  g_ownProgressDialog = 1;
}

// Ends every run that got past its first steps, whichever way it returns:
// the run's own progress window goes, and the option defaults come back,
// the extraction base folder with them.
class ArchiverSession::RunEnding {
 public:
  explicit RunEnding(ArchiverSession& session) : session_(session), caller_(session.g_progressDialog) {}
  ~RunEnding() {
    if (session_.g_ownProgressDialog == 1) {
      session_.ownwindow_.reset();
      session_.g_ownProgressDialog = 0;
      session_.g_progressDialog = caller_;
    }
    restoreoptiondefaults(session_.archiveoptions);
    session_.g_extractBaseFolder.clear();
  }
  RunEnding(const RunEnding&) = delete;
  RunEnding& operator=(const RunEnding&) = delete;

 private:
  ArchiverSession& session_;
  ProgressDialog* caller_;
};

std::string ArchiverSession::ExtractionBase() const {
  if (g_progressDialog != nullptr && !g_progressDialog->m_extractFolder.empty())
    return g_progressDialog->m_extractFolder;
  return g_extractBaseFolder;
}

std::string ArchiverSession::ExtractionEnding(status result, const char* completion) {
  SetTotalProgress(0);
  SetFileProgress(0);
  // The passphrase a listing was given serves the entry commands of its
  // window, unless the names showed it wrong.
  if (archiveoptions.viewonly && g_infoDialog != nullptr && !namesunreadable(result))
    g_infoDialog->m_passphrase = passphrasetext(archiveoptions.passphrase);
  g_overwritePrompt.m_answer = overwriteanswer::Yes;
  // Where the roads would end the program: a run from the command line ends
  // it; in a window the message was shown and the program goes on, its log
  // kept.
  if (namesunreadable(result) && StartedWithArguments()) EndProgram();
  return completion;
}

std::string ArchiverSession::RunCommand(std::span<const std::string> arguments, Dialog* starter) {
  auto start = std::chrono::steady_clock::now();
  commandplan plan = plancommand(arguments, archiveoptions, vocabulary::dialog);
  if (plan.ownprogresswindow) OpenOwnWindow(starter);
  if (archiveoptions.viewonly && g_infoDialog != nullptr && g_infoDialog->m_fileList != nullptr)
    g_infoDialog->m_fileList->SetFullRowSelect(true);
  switch (plan.kind) {
    case commandkind::usage:  // not met: there are arguments
    case commandkind::nothing:
      return "No file for Processing";
    case commandkind::refused:
      host_.showfailure(plan.refusal, plan.refusedword);
      return statustext(plan.refusal, plan.refusedword);
    case commandkind::extract: {
      if (archiveoptions.viewonly && g_infoDialog != nullptr)
        g_infoDialog->m_archivePath = g_infoDialog->m_dataPath = plan.paths[0];
      extractrun extract(host_, archiveoptions);
      RoadInHand inhand(*this, extract);
      extract.basefolder = ExtractionBase();
      return ExtractionEnding(extract.extractarchive(plan.paths[0]), "Decompress Completed\r\n");
    }
    case commandkind::extractxml: {
      if (archiveoptions.viewonly && g_infoDialog != nullptr) {
        g_infoDialog->m_archivePath = plan.paths[0];
        g_infoDialog->m_dataPath = plan.paths[1];
      }
      extractrun extract(host_, archiveoptions);
      RoadInHand inhand(*this, extract);
      extract.basefolder = ExtractionBase();
      return ExtractionEnding(extract.extractxmlarchive(plan.paths[0], plan.paths[1]), "Decompressed Completed\r\n");
    }
    case commandkind::create:
      break;
  }
  createrun create(host_, archiveoptions);
  RoadInHand inhand(*this, create);
  // Stored data is never scrambled, so a protected run that stores scrambles
  // the entry records; the window's "Encrypt Filenames" asks for it too.
  create.scramblenames =
      archiveoptions.compress == 0 || (g_progressDialog != nullptr && g_progressDialog->m_encryptNames == 1);
  status result = create.run(plan.paths);
  if (result != status::ok && result != status::entriesskipped) {
    // The log names the error that ended the run, as its box did.
    const guihost::shownmessage& ended = host_.lastmessage();
    return ended.point == hostpoint::tempopenerror ? "Error writing output temp file" : ended.text;
  }
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  const archiveheader& header = create.createheader;
  summaryvalues summary{create.archivename,
                        header.files,
                        header.folders,
                        create.totalsize,
                        static_cast<std::uint32_t>(header.eoapointer),
                        elapsed.count()};
  return summarytext(summary, summarylayout::window);
}

void ArchiverSession::SetExtractBaseFolder(const std::string& folder) { g_extractBaseFolder = folder; }

std::string ArchiverSession::RunArchiver(const std::vector<std::string>& argv, Dialog* starter) {
  RunGuard run(*this);
  if (!run.started()) return {};
  archiveoptions.viewonly = 0;
  g_ownProgressDialog = 0;
  std::span<const std::string> arguments(argv);
  if (!arguments.empty()) arguments = arguments.subspan(1);
  if (g_progressDialog != nullptr) {
    g_progressDialog->SetDlgItemText(commandlinefield, echoof(arguments));
    g_progressDialog->PumpMessages();
  }
  setauthor(archiveoptions, authortext(defaultauthor));
  if (arguments.empty()) return "no args";

  RunEnding ending(*this);
  host_.clearlastmessage();
  host_.takenotes();  // left by commands that keep no log
  std::string outcome = RunCommand(arguments, starter);
  // What the run left out stands in the log before its outcome.
  return host_.takenotes() + outcome;
}

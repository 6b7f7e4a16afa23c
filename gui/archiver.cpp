#include "gui/archiver.h"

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
#include "gui/guihost.h"
#include "gui/infodialog.h"
#include "gui/listview.h"
#include "gui/programrun.h"
#include "gui/progressdialog.h"
#include "gui/promptdialogs.h"

int g_ownProgressDialog = 0;
std::string g_extractBaseFolder;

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
// start). The passphrase, the extract-time filter and the extraction base
// folder go too: a later run that names none has none, so what a window
// shows is what a run uses.
void restoreoptiondefaults(archivesettings& options) {
  options.compress = 1;
  options.compressiontype = options.modetype = options.datatype = 0;
  options.window = defaultwindow;
  options.protect = options.externalheader = options.selective = options.xmlonly = 0;
  options.viewonly = options.sequential = 0;
  options.passphrase = {};
  options.typefilter.extract = std::string(extractfilterall);
  g_extractBaseFolder.clear();
}

// The settings of the runs.
archivesettings options;

// The progress window a "-dcm" run makes for itself.
std::unique_ptr<ProgressDialog> ownwindow;

void openownwindow(Dialog* starter) {
  ownwindow = std::make_unique<ProgressDialog>();
  ownwindow->Create(starter);
  ownwindow->ShowWindow(true);
  g_progressDialog = ownwindow.get();
  g_ownProgressDialog = 1;
}

// Ends every run that got past its first steps, whichever way it returns:
// the run's own progress window goes, and the option defaults come back.
class runending {
 public:
  explicit runending(archivesettings& options) : options_(options), caller_(g_progressDialog) {}
  ~runending() {
    if (g_ownProgressDialog == 1) {
      ownwindow.reset();
      g_ownProgressDialog = 0;
      g_progressDialog = caller_;
    }
    restoreoptiondefaults(options_);
  }

 private:
  archivesettings& options_;
  ProgressDialog* caller_;
};

// The folder an extraction writes below: the progress window's, else the
// one the information window set, else (empty) the archive's own.
std::string extractionbase() {
  if (g_progressDialog != nullptr && !g_progressDialog->m_extractFolder.empty())
    return g_progressDialog->m_extractFolder;
  return g_extractBaseFolder;
}

// Where the roads would end the program (the archive's names cannot be read
// without the passphrase): a run from the command line ends it; in a window
// the message was shown and the program goes on, its log kept.
void endprogramafter(status result) {
  if ((result == status::nopassphrase || result == status::wrongnamespassphrase) && StartedWithArguments())
    EndProgram();
}

std::string extractionending(status result, const char* completion) {
  SetTotalProgress(0);
  SetFileProgress(0);
  // The passphrase a listing was given serves the entry commands of its
  // window, unless the names showed it wrong.
  if (options.viewonly && g_infoDialog != nullptr && result != status::nopassphrase &&
      result != status::wrongnamespassphrase)
    g_infoDialog->m_passphrase = passphrasetext(options.passphrase);
  if (g_overwritePrompt != nullptr) g_overwritePrompt->m_answer = 0;
  endprogramafter(result);
  return completion;
}

// The error that ended a create run, as the log shows it.
std::string failuretext() {
  std::string last = lastguimessage();
  if (last == guimessagefor(hostpoint::tempopenerror, {}).text) return "Error writing output temp file";
  return last;
}

// One run past its first steps: the road the arguments name, and the text
// its log shows.
std::string runcommand(std::span<const std::string> arguments, Dialog* starter) {
  auto start = std::chrono::steady_clock::now();
  commandplan plan = plancommand(arguments, options, vocabulary::dialog);
  if (plan.ownprogresswindow) openownwindow(starter);
  if (options.viewonly && g_infoDialog != nullptr && g_infoDialog->m_fileList != nullptr)
    g_infoDialog->m_fileList->SetFullRowSelect(true);
  switch (plan.kind) {
    case commandkind::usage:  // not met: there are arguments
    case commandkind::nothing:
      return "No file for Processing";
    case commandkind::refused:
      host().showfailure(plan.refusal, plan.refusedword);
      return statustext(plan.refusal, plan.refusedword);
    case commandkind::extract: {
      if (options.viewonly && g_infoDialog != nullptr)
        g_infoDialog->m_archivePath = g_infoDialog->m_dataPath = plan.paths[0];
      extractrun extract(options);
      extract.basefolder = extractionbase();
      return extractionending(extract.extractarchive(plan.paths[0]), "Decompress Completed\r\n");
    }
    case commandkind::extractxml: {
      if (options.viewonly && g_infoDialog != nullptr) {
        g_infoDialog->m_archivePath = plan.paths[0];
        g_infoDialog->m_dataPath = plan.paths[1];
      }
      extractrun extract(options);
      extract.basefolder = extractionbase();
      return extractionending(extract.extractxmlarchive(plan.paths[0], plan.paths[1]), "Decompressed Completed\r\n");
    }
    case commandkind::create:
      break;
  }
  createrun create(options);
  // Stored data is never scrambled, so a protected run that stores scrambles
  // the entry records; the window's "Encrypt Filenames" asks for it too.
  create.scramblenames =
      options.compress == 0 || (g_progressDialog != nullptr && g_progressDialog->m_encryptNames == 1);
  status result = create.run(plan.paths);
  if (result != status::ok && result != status::entriesskipped) return failuretext();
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

}  // namespace

void SetExtractBaseFolder(const std::string& folder) { g_extractBaseFolder = folder; }

archivesettings& ArchiverOptions() { return options; }

std::string RunArchiver(const std::vector<std::string>& argv, Dialog* starter) {
  RunGuard run;
  if (!run.started()) return {};
  options.viewonly = 0;
  g_ownProgressDialog = 0;
  std::span<const std::string> arguments(argv);
  if (!arguments.empty()) arguments = arguments.subspan(1);
  if (g_progressDialog != nullptr) {
    g_progressDialog->SetDlgItemText(commandlinefield, echoof(arguments));
    g_progressDialog->PumpMessages();
  }
  setauthor(options, authortext(defaultauthor));
  if (arguments.empty()) return "no args";

  runending ending(options);
  clearlastguimessage();
  takeguinotes();  // left by commands that keep no log
  std::string outcome = runcommand(arguments, starter);
  // What the run left out stands in the log before its outcome.
  return takeguinotes() + outcome;
}

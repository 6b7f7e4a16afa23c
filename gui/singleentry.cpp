#include "gui/singleentry.h"

#include <cinttypes>

#include "archive/extraction.h"
#include "archive/formattext.h"
#include "gui/infodialog.h"
#include "gui/progressdialog.h"
#include "gui/session.h"

namespace {

constexpr int extractpathfield = 905;

// The folder an entry goes into, as the count line shows it.
std::string shownfolder(std::string base, std::string_view storedpath) {
  if (base.ends_with('/')) base.pop_back();
  for (char c : storedpath) base += c == '\\' ? '/' : c;
  return base;
}

}  // namespace

std::string RunName(const fileentry& entry) {
  std::string_view name = entry.filename;
  if (std::size_t separator = name.find_last_of("\\/"); separator != std::string_view::npos)
    name.remove_prefix(separator + 1);
  if (std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
  return "$$$$temp." + std::string(name);
}

std::string RunPath(ArchiverSession& session, const fileentry& entry) {
  return session.PrivateTempFolder() + "/" + RunName(entry);
}

bool ExtractListedEntry(ArchiveInfoDialog& window, const std::string& archivePath, const EntryRow& row,
                        ListedKind kind) {
  if (kind == ListedKind::Closing) {
    window.m_commandProgress.reset();
    return false;
  }
  ArchiverSession& session = window.session();
  if (window.m_batchOpen == 0 || window.m_commandProgress == nullptr) {
    // Over the window it works for, where its Pause and Cancel are seen.
    window.m_commandProgress = std::make_unique<ProgressDialog>(session);
    window.m_commandProgress->Create(&window);
    window.m_commandProgress->ShowWindow(true);
  }
  ProgressDialog& progress = *window.m_commandProgress;
  session.g_progressDialog = &progress;
  session.SetTotalProgress(window.m_batchPercent);

  const fileentry& entry = row.entry;
  const std::string field = window.GetDlgItemText(extractpathfield);
  archivesettings& options = session.archiveoptions;
  extractrun extract(session.host(), options);
  ArchiverSession::RoadInHand inhand(session, extract);
  extract.basefolder = kind == ListedKind::Run ? session.PrivateTempFolder() : field;
  if (kind == ListedKind::Run) {
    if (extract.basefolder.empty()) {
      session.host().showmessage(hostpoint::writeerror, {RunName(entry)});
      return false;
    }
    session.SetCountStatus(extract.basefolder);
  } else {
    session.SetCountStatus(shownfolder(field.empty() ? extractionfolder(archivePath) : field, entry.path));
  }
  progress.m_extractFolder = field;
  session.SetFileStatus(
      formattext("%s   %" PRId32 " bytes", entry.filename.c_str(), static_cast<std::int32_t>(entry.filesize)));

  // The overwrite answers of the information window's commands carry from
  // one command to the next in the one overwrite prompt, until an
  // extraction of the engine's main starts them again.
  OverwritePromptDialog& prompt = session.g_overwritePrompt;
  extract.overwritestate = prompt.m_answer;
  // The window's passphrase, and the one a question asks for now, serve
  // this window alone.
  setpassphrase(options, window.m_passphrase);
  status result = extract.extractlisted(entry, archivePath, kind == ListedKind::Run ? RunName(entry) : "");
  window.m_passphrase = passphrasetext(options.passphrase);
  options.passphrase = {};
  prompt.m_answer = extract.overwritestate;
  return result == status::ok;
}

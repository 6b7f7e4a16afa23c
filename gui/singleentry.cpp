#include "gui/singleentry.h"

#include <cinttypes>

#include "archive/extraction.h"
#include "gui/archiver.h"
#include "archive/formattext.h"
#include "gui/infodialog.h"
#include "gui/programfiles.h"
#include "gui/progressdialog.h"
#include "gui/promptdialogs.h"

namespace {

constexpr int extractpathfield = 905;

// The folder an entry goes into, as the count line shows it.
std::string shownfolder(std::string base, std::string_view storedpath) {
  if (base.ends_with('/')) base.pop_back();
  for (char c : storedpath) base += c == '\\' ? '/' : c;
  return base;
}

// The overwrite answers of the information window's commands carry from one
// command to the next in the one overwrite prompt, until an extraction of
// the engine's main starts them again.
overwritechoice answerstate() {
  constexpr overwritechoice states[] = {overwritechoice::yes, overwritechoice::yestoall, overwritechoice::no,
                                        overwritechoice::notoall};
  int answer = g_overwritePrompt != nullptr ? g_overwritePrompt->m_answer : 0;
  return answer >= 0 && answer < 4 ? states[answer] : overwritechoice::yes;
}

void keepanswerstate(overwritechoice state) {
  if (g_overwritePrompt != nullptr) g_overwritePrompt->m_answer = static_cast<int>(state);
}

}  // namespace

std::string RunName(const fileentry& entry) {
  std::string_view name = entry.filename;
  if (std::size_t separator = name.find_last_of("\\/"); separator != std::string_view::npos)
    name.remove_prefix(separator + 1);
  if (std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
  return "$$$$temp." + std::string(name);
}

std::string RunPath(const fileentry& entry) { return PrivateTempFolder() + "/" + RunName(entry); }

bool ExtractListedEntry(ArchiveInfoDialog& window, const std::string& archivePath, const EntryRow& row,
                        ListedKind kind) {
  if (kind == ListedKind::Closing) {
    window.m_commandProgress.reset();
    return false;
  }
  if (window.m_batchOpen == 0 || window.m_commandProgress == nullptr) {
    // Over the window it works for, where its Pause and Cancel are seen.
    window.m_commandProgress = std::make_unique<ProgressDialog>();
    window.m_commandProgress->Create(&window);
    window.m_commandProgress->ShowWindow(true);
  }
  ProgressDialog& progress = *window.m_commandProgress;
  g_progressDialog = &progress;
  SetTotalProgress(window.m_batchPercent);

  const fileentry& entry = row.entry;
  const std::string field = window.GetDlgItemText(extractpathfield);
  extractrun extract(ArchiverOptions());
  extract.basefolder = kind == ListedKind::Run ? PrivateTempFolder() : field;
  if (kind == ListedKind::Run) {
    if (extract.basefolder.empty()) {
      host().showmessage(hostpoint::writeerror, {RunName(entry)});
      return false;
    }
    SetCountStatus(extract.basefolder);
  } else {
    SetCountStatus(shownfolder(field.empty() ? extractionfolder(archivePath) : field, entry.path));
  }
  progress.m_extractFolder = field;
  SetFileStatus(
      formattext("%s   %" PRId32 " bytes", entry.filename.c_str(), static_cast<std::int32_t>(entry.filesize)));

  extract.overwritestate = answerstate();
  // The window's passphrase, and the one a question asks for now, serve
  // this window alone.
  archivesettings& options = ArchiverOptions();
  setpassphrase(options, window.m_passphrase);
  status result = extract.extractlisted(entry, archivePath, kind == ListedKind::Run ? RunName(entry) : "");
  window.m_passphrase = passphrasetext(options.passphrase);
  options.passphrase = {};
  keepanswerstate(extract.overwritestate);
  return result == status::ok;
}

/*
 * Modal question dialogs: each of the overwrite prompt's four buttons stores its answer and closes
 * the dialog, and Ask returns that answer. The passphrase and About dialogs only bind their
 * templates.
 */
#include "gui/promptdialogs.h"

#include <QWidget>

#include "gui/dataexchange.h"
#include "gui/resources.h"

namespace {

// pathfield and passphrasefield share 905, each in its own template.
constexpr int pathfield = 905;
constexpr int yestoallbutton = 923;
constexpr int yesbutton = 922;
constexpr int nobutton = 920;
constexpr int notoallbutton = 900;
constexpr int pathlimit = 275;
constexpr int passphrasefield = 905;
constexpr int passphraselimit = 12;

}  // namespace

OverwritePromptDialog::OverwritePromptDialog() : Dialog(resource::overwriteprompt) {
  OnCommand(yesbutton, [this] { Answer(overwriteanswer::Yes); });
  OnCommand(yestoallbutton, [this] { Answer(overwriteanswer::YestoAll); });
  OnCommand(nobutton, [this] { Answer(overwriteanswer::No); });
  OnCommand(notoallbutton, [this] { Answer(overwriteanswer::NotoAll); });
}

bool OverwritePromptDialog::OnInitDialog() {
  Dialog::OnInitDialog();
  if (QWidget* no = GetDlgItem(nobutton)) no->setFocus();
  return false;
}

bool OverwritePromptDialog::OnEnterKey() {
  // Enter answers No, so a stray Enter never replaces a file.
  Answer(overwriteanswer::No);
  return true;
}

void OverwritePromptDialog::DoDataExchange(DataExchange& exchange) {
  exchange.text(pathfield, m_fileName, pathlimit);
}

void OverwritePromptDialog::Answer(overwriteanswer answer) {
  // Stored before closing, since Ask reads m_answer once DoModal returns.
  m_answer = answer;
  // The framework's cancel: the path is shown only, never read back.
  OnCancel();
}

overwriteanswer OverwritePromptDialog::Ask(const std::string& path) {
  m_fileName = path;
  // Closed without a button, the file is kept as No keeps it, and the next
  // one is asked about.
  m_answer = overwriteanswer::No;
  // DoModal returns when Answer or the close box ends the dialog; its result is not used, the
  // answer being m_answer.
  DoModal();
  return m_answer;
}

PassphrasePromptDialog::PassphrasePromptDialog() : Dialog(resource::passphraseprompt) {}

void PassphrasePromptDialog::DoDataExchange(DataExchange& exchange) {
  exchange.text(passphrasefield, m_passphrase, passphraselimit);
}

AboutDialog::AboutDialog() : Dialog(resource::aboutbox) {}

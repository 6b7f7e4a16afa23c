#include "gui/promptdialogs.h"

#include <QWidget>

#include "gui/dataexchange.h"
#include "gui/resources.h"

namespace {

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
  OnCommand(yesbutton, [this] { Answer(0); });
  OnCommand(yestoallbutton, [this] { Answer(1); });
  OnCommand(nobutton, [this] { Answer(2); });
  OnCommand(notoallbutton, [this] { Answer(3); });
}

bool OverwritePromptDialog::OnInitDialog() {
  Dialog::OnInitDialog();
  if (QWidget* no = GetDlgItem(nobutton)) no->setFocus();
  return false;
}

bool OverwritePromptDialog::OnEnterKey() {
  Answer(2);
  return true;
}

void OverwritePromptDialog::DoDataExchange(DataExchange& exchange) {
  exchange.text(pathfield, m_fileName, pathlimit);
}

void OverwritePromptDialog::Answer(int answer) {
  m_answer = answer;
  answered_ = true;
  // The framework's cancel: the path is shown only, never read back.
  OnCancel();
}

overwriteanswer OverwritePromptDialog::Ask(const std::string& path) {
  m_fileName = path;
  answered_ = false;
  DoModal();
  if (!answered_) return overwriteanswer::noanswer;
  constexpr overwriteanswer answers[] = {overwriteanswer::Yes, overwriteanswer::YestoAll,
                                         overwriteanswer::No, overwriteanswer::NotoAll};
  return answers[m_answer];
}

PassphrasePromptDialog::PassphrasePromptDialog() : Dialog(resource::passphraseprompt) {}

void PassphrasePromptDialog::DoDataExchange(DataExchange& exchange) {
  exchange.text(passphrasefield, m_passphrase, passphraselimit);
}

AboutDialog::AboutDialog() : Dialog(resource::aboutbox) {}

// The engine's two questions as modal dialogs: whether to replace a file
// that exists, and a passphrase; and the About box.
#pragma once

#include <string>

#include "archive/enginehost.h"
#include "gui/dialog.h"

// No key replaces a file by itself: "No" has the focus and Enter answers
// No; none of the buttons is a default one.
class OverwritePromptDialog : public Dialog {
 public:
  OverwritePromptDialog();

  std::string m_fileName;                            // shown cut to 275 characters
  overwriteanswer m_answer = overwriteanswer::Yes;  // the last answer

  // Shows `path` and waits for one of the four buttons; No when the window
  // was closed (close box, Escape) without one. The answer is m_answer.
  overwriteanswer Ask(const std::string& path);

 protected:
  void DoDataExchange(DataExchange& exchange) override;
  bool OnInitDialog() override;
  bool OnEnterKey() override;

 private:
  void Answer(overwriteanswer answer);
};

class PassphrasePromptDialog : public Dialog {
 public:
  PassphrasePromptDialog();

  std::string m_passphrase;  // at most 12 characters; stays empty on Cancel

 protected:
  void DoDataExchange(DataExchange& exchange) override;
};

class AboutDialog : public Dialog {
 public:
  AboutDialog();
};

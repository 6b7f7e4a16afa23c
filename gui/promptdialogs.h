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

  std::string m_fileName;  // shown cut to 275 characters
  int m_answer = 0;        // the last answer: 0 Yes, 1 Yes to All, 2 No, 3 No to All

  // Shows `path` and waits for one of the four buttons; noanswer when the
  // window was closed (close box, Escape) without one.
  overwriteanswer Ask(const std::string& path);

 protected:
  void DoDataExchange(DataExchange& exchange) override;
  bool OnInitDialog() override;
  bool OnEnterKey() override;

 private:
  void Answer(int answer);
  bool answered_ = false;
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

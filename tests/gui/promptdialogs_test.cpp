// The overwrite and passphrase prompts and the About box on their real
// controls.
#include <QLineEdit>
#include <QPushButton>

#include "gui/promptdialogs.h"
#include "guitesting.h"

namespace {

using PromptTest = GuiTest;

// Each scripted click on a button id must come back from Ask as the matching answer and also stay
// in m_answer. The hook keeps a record of every modal it shows, so the four asks leave four
// records.
TEST_F(PromptTest, OverwritePromptGivesEachButtonsAnswer) {
  struct Case {
    int button;
    overwriteanswer answer;
  };
  const Case cases[] = {
      {922, overwriteanswer::Yes},
      {923, overwriteanswer::YestoAll},
      {920, overwriteanswer::No},
      {900, overwriteanswer::NotoAll},
  };
  // One prompt object serves every case, so each Ask has to take a fresh answer by itself and
  // leave the prompt closed before the next case.
  OverwritePromptDialog prompt;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // Assigning the script replaces the hook's queue, so each Ask consumes exactly the one click
    // scripted for it.
    hook.script = {answer::click(c.button)};
    EXPECT_EQ(prompt.Ask("/data/a.txt"), c.answer);
    EXPECT_EQ(prompt.m_answer, c.answer) << "the answer state";
    EXPECT_FALSE(prompt.IsOpen());
  }
  // Four records, one per Ask; only the first is checked, and its text is the path exactly as
  // passed in.
  ASSERT_EQ(hook.shown.size(), 4u);
  EXPECT_EQ(hook.shown[0].caption, "Kavrel Alert !");
  EXPECT_EQ(hook.shown[0].text, "/data/a.txt");
}

// Closed without a button after any answer, the prompt answers No: that
// file is kept and the next one is asked about.
TEST_F(PromptTest, OverwritePromptClosedWithoutAButtonAnswersNo) {
  OverwritePromptDialog prompt;
  for (ModalAnswer close : {answer::escape(), answer::closebox()}) {
    for (int before : {922, 923}) {
      // The first Ask consumes the click, 922 giving Yes or 923 giving Yes to All as in the test
      // above, so it must not answer No. The second Ask consumes only the close, and that must
      // still fall back to No even after an all-files answer.
      hook.script = {answer::click(before), close};
      ASSERT_NE(prompt.Ask("/a"), overwriteanswer::No);
      EXPECT_EQ(prompt.Ask("/a"), overwriteanswer::No);
      EXPECT_EQ(prompt.m_answer, overwriteanswer::No);
    }
  }
}

// No key replaces a file by itself: "No" has the focus, no button is a
// default one, and Enter answers No wherever the focus stands.
TEST_F(PromptTest, OverwritePromptAnswersNoToEnterAndHasNoDefaultButton) {
  OverwritePromptDialog prompt;
  // The inspector runs while the modal is open and before Enter is sent; 920 is the id the first
  // test maps to No.
  auto look = answer::inspect([](QWidget* modal) {
    ASSERT_NE(modal->focusWidget(), nullptr);
    EXPECT_EQ(modal->focusWidget()->property("controlid").toInt(), 920);
    // Any button that is default or auto-default would take Enter for itself, so every push button
    // must have neither flag.
    for (QPushButton* button : modal->findChildren<QPushButton*>()) {
      EXPECT_FALSE(button->isDefault()) << button->text().toStdString();
      EXPECT_FALSE(button->autoDefault()) << button->text().toStdString();
    }
  });
  hook.script = {look, answer::enter()};
  EXPECT_EQ(prompt.Ask("/a"), overwriteanswer::No);
  EXPECT_EQ(prompt.m_answer, overwriteanswer::No);
  // With the focus moved to "Yes to All", Enter still answers No.
  auto focusyestoall = answer::inspect([](QWidget* modal) {
    for (QPushButton* button : modal->findChildren<QPushButton*>())
      if (button->property("controlid").toInt() == 923) button->setFocus();
  });
  hook.script = {focusyestoall, answer::enter()};
  EXPECT_EQ(prompt.Ask("/a"), overwriteanswer::No);
}

TEST_F(PromptTest, PassphrasePromptTakesEnterAsOK) {
  PassphrasePromptDialog prompt;
  // Control 905 is the passphrase edit; Enter must close the prompt with idok and keep the typed
  // text.
  hook.script = {answer::type(905, "word"), answer::enter()};
  EXPECT_EQ(prompt.DoModal(), idok);
  EXPECT_EQ(prompt.m_passphrase, "word");
}

TEST_F(PromptTest, OverwritePromptShowsALongPathCutTo275Characters) {
  OverwritePromptDialog prompt;
  // The path is a slash plus 400 'p' characters, 401 in all. The shown text must be its first 275
  // characters (the slash and 274 'p's), while m_fileName keeps all 401.
  std::string path = "/" + std::string(400, 'p');
  hook.script = {answer::inspect([](QWidget* modal) { savescreenshot(modal, "overwrite-prompt"); }),
                 answer::click(923)};
  EXPECT_EQ(prompt.Ask(path), overwriteanswer::YestoAll);
  EXPECT_EQ(hook.shown[0].text, path.substr(0, 275));
  EXPECT_EQ(prompt.m_fileName, path) << "the question itself is not cut";
}

TEST_F(PromptTest, PassphrasePromptTakesTwelveHiddenCharacters) {
  PassphrasePromptDialog prompt;
  // Sixteen characters are typed, but the edit must hold only "abcdefghijkl", the first twelve,
  // and must echo them hidden.
  hook.script = {answer::type(905, "abcdefghijklmnop"),
                 answer::inspect([](QWidget* modal) {
                   auto* edit = modal->findChild<QLineEdit*>();
                   ASSERT_NE(edit, nullptr);
                   EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
                   EXPECT_EQ(edit->text(), "abcdefghijkl") << "a thirteenth character is refused";
                   savescreenshot(modal, "passphrase-prompt");
                 }),
                 answer::click(idok)};
  EXPECT_EQ(prompt.DoModal(), idok);
  EXPECT_EQ(prompt.m_passphrase, "abcdefghijkl");
  EXPECT_EQ(hook.shown[0].caption, "File is passphrase protected");
}

TEST_F(PromptTest, PassphrasePromptCancelledGivesAnEmptyPassphrase) {
  // Every way out (Cancel, Escape, the close box) must return idcancel and drop the typed text. A
  // fresh prompt each round means nothing is left over from the round before.
  for (ModalAnswer close : {answer::click(idcancel), answer::escape(), answer::closebox()}) {
    PassphrasePromptDialog prompt;
    hook.script = {answer::type(905, "secret"), close};
    EXPECT_EQ(prompt.DoModal(), idcancel);
    EXPECT_EQ(prompt.m_passphrase, "");
  }
}

TEST_F(PromptTest, AboutBoxClosesOnEitherButton) {
  // Either button closes the box, and DoModal returns the id that was clicked.
  for (int button : {idok, idcancel}) {
    AboutDialog about;
    hook.script = {answer::inspect([](QWidget* modal) { savescreenshot(modal, "about-box"); }),
                   answer::click(button)};
    EXPECT_EQ(about.DoModal(), button);
  }
  EXPECT_EQ(hook.shown[0].caption, "About");
}

}  // namespace

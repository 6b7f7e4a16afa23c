/*
 * Lets a test answer the program's modal windows without a person. A TestHook pointer is kept as a
 * property of the application object. modalopening records each modal as it is shown and queues
 * answernext for the next turn of the event loop, which by then is running inside the modal's
 * exec. answernext takes the script's front step, applies it, and queues itself again while the
 * window stays visible. When no step is left, it counts the window as unanswered and closes it.
 */
#include "gui/testhook.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QVariant>

namespace {

// The hook hangs on the application object, which lives as long as the
// windows it would answer for.
constexpr const char* hookproperty = "kavreltesthook";

TestHook* installedhook() {
  QCoreApplication* application = QCoreApplication::instance();
  return application != nullptr ? static_cast<TestHook*>(application->property(hookproperty).value<void*>()) : nullptr;
}

// Finds a control by its "controlid" property, as MessageBox sets on its OK button; the first
// match in findChildren's order wins.
QWidget* controlof(QWidget* modal, int id) {
  for (QWidget* child : modal->findChildren<QWidget*>())
    if (child->property("controlid").isValid() && child->property("controlid").toInt() == id) return child;
  return nullptr;
}

void presskey(QWidget* target, int key, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(target, &release);
}

// Closes a modal that no step answered, without running its handlers.
void forceclose(QWidget* modal) {
  if (auto* dialog = qobject_cast<QDialog*>(modal))
    dialog->done(QDialog::Rejected);
  else
    modal->hide();
}

void answernext(QPointer<QWidget> modal, ShownModal shown) {
  TestHook* installed = installedhook();
  // Before this queued call runs, the window may have closed or been destroyed, in which case the
  // QPointer reads null.
  if (modal == nullptr || !modal->isVisible() || installed == nullptr) return;
  if (installed->script.empty()) {
    ++installed->unanswered;
    if (installed->onunanswered) installed->onunanswered(shown);
    // The onunanswered callback may close or destroy the window, so the pointer is checked again.
    if (modal != nullptr) forceclose(modal);
    return;
  }
  ModalAnswer step = std::move(installed->script.front());
  installed->script.pop_front();
  step(modal);
  // A step that leaves the window open (typing, inspecting) hands over to
  // the next one.
  if (modal != nullptr && modal->isVisible())
    QTimer::singleShot(0, modal, [modal, shown] { answernext(modal, shown); });
}

}  // namespace

void installtesthook(TestHook* hook) {
  if (QCoreApplication* application = QCoreApplication::instance())
    application->setProperty(hookproperty, QVariant::fromValue(static_cast<void*>(hook)));
}

TestHook* testhook() { return installedhook(); }

void modalopening(QWidget* modal, const ShownModal& shown) {
  TestHook* installed = installedhook();
  if (installed == nullptr) return;
  installed->shown.push_back(shown);
  QPointer<QWidget> guard(modal);
  // With the window as context, the queued call is dropped if the window is destroyed first.
  QTimer::singleShot(0, modal, [guard, shown] { answernext(guard, shown); });
}

namespace answer {

ModalAnswer click(int controlid) {
  return [controlid](QWidget* modal) {
    if (auto* button = qobject_cast<QAbstractButton*>(controlof(modal, controlid))) button->click();
  };
}

ModalAnswer type(int controlid, const std::string& keys) {
  return [controlid, keys](QWidget* modal) {
    QWidget* edit = controlof(modal, controlid);
    if (edit == nullptr) return;
    // An ASCII character is sent as Qt's upper-case key code with the typed character as text: "a"
    // sends key 65 with text "a". A character past ASCII sends key 0 and relies on its text alone.
    for (QChar c : QString::fromStdString(keys)) presskey(edit, c.unicode() < 128 ? c.toUpper().unicode() : 0, c);
  };
}

ModalAnswer escape() {
  return [](QWidget* modal) { presskey(modal, Qt::Key_Escape); };
}

ModalAnswer enter() {
  return [](QWidget* modal) {
    QWidget* focus = modal->focusWidget();
    presskey(focus != nullptr ? focus : modal, Qt::Key_Return);
  };
}

ModalAnswer closebox() {
  return [](QWidget* modal) { modal->close(); };
}

ModalAnswer choose(const std::string& path) {
  return [path](QWidget* modal) {
    auto* chooser = qobject_cast<QFileDialog*>(modal);
    if (chooser == nullptr) return;
    chooser->selectFile(QString::fromStdString(path));
    auto* buttons = chooser->findChild<QDialogButtonBox*>();
    if (buttons == nullptr) return;
    for (QAbstractButton* button : buttons->buttons())
      if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) button->click();
  };
}

ModalAnswer command(int commandid) {
  return [commandid](QWidget* modal) {
    auto* menu = qobject_cast<QMenu*>(modal);
    if (menu == nullptr) return;
    for (QAction* action : menu->actions()) {
      if (action->data().toInt() != commandid) continue;
      menu->setActiveAction(action);
      // Return on the active action triggers it. If no item matches the number, nothing happens,
      // and the next step then acts on the menu that is still open.
      presskey(menu, Qt::Key_Return);
      return;
    }
  };
}

ModalAnswer inspect(std::function<void(QWidget* modal)> look) { return look; }

}  // namespace answer

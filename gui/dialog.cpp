/*
 * Builds a dialog's Qt window from a DialogTemplate and routes its events back to the Dialog's
 * handlers. build creates one widget per template control and records them by id in controls_.
 * Create shows a modeless window; DoModal runs a modal one and deletes it when exec returns.
 * DialogWindow holds a pointer back to its Dialog, and release clears it before any deletion the
 * Dialog makes itself. When Qt deletes the window on its own, its destructor calls windowgone
 * instead, so each path clears window_ and controls_ and runs OnDestroy.
 */
#include "gui/dialog.h"

#include <cassert>
#include <stdexcept>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include "gui/artwork.h"
#include "gui/dataexchange.h"
#include "gui/dialogunits.h"
#include "gui/listview.h"
#include "gui/testhook.h"

// The window of a Dialog: routes Escape, the close box, the dialog
// framework's accept and reject and its buttons' clicks to the Dialog's
// handlers. A released window (destroyed later, or its Dialog gone) routes
// nothing: it may outlive its Dialog object.
class DialogWindow : public QDialog {
 public:
  // owner_ may be null from the start, and it becomes null after release. Every router below
  // checks it before calling.
  DialogWindow(Dialog* owner, QWidget* parent, Qt::WindowFlags flags)
      : QDialog(parent, flags), owner_(owner) {}
  // Reached when something other than the Dialog deletes the window, such as its parent widget
  // deleting its children. The Dialog's own paths call release first, so this does not fire for
  // them.
  ~DialogWindow() override {
    if (owner_ != nullptr) owner_->windowgone();
  }
  void release() { owner_ = nullptr; }

  void accept() override {
    if (owner_ != nullptr) owner_->OnOK();
  }
  void reject() override {
    if (owner_ != nullptr) owner_->OnCancel();
  }
  void command(int id) {
    if (owner_ != nullptr) owner_->command(id);
  }

 protected:
  // A plain Enter goes to OnEnterKey first; if that returns true the key is consumed. Otherwise
  // QDialog handles it, pressing the default button or rejecting on Escape.
  void keyPressEvent(QKeyEvent* event) override {
    bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::NoModifier && owner_ != nullptr && owner_->OnEnterKey()) return;
    QDialog::keyPressEvent(event);
  }

 private:
  Dialog* owner_;
};

namespace {

// An unknown id throws, so Dialog(int) never builds on a missing template.
const DialogTemplate& templatefor(int id) {
  const DialogTemplate* found = finddialogtemplate(id);
  if (found == nullptr) throw std::invalid_argument("no dialog template " + std::to_string(id));
  return *found;
}

// CustomizeWindowHint shows only the buttons added here, so a template without the system-menu
// style gets no close button.
Qt::WindowFlags windowflags(unsigned style) {
  Qt::WindowFlags flags = (style & windowstyle::appwindow) ? Qt::Window : Qt::Dialog;
  flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (style & windowstyle::systemmenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (style & windowstyle::minimizebox) flags |= Qt::WindowMinimizeButtonHint;
  return flags;
}

// Turns each \n into \r\n, undoing the conversion SetDlgItemText makes for multi-line edits;
// "a\nb" becomes "a\r\nb".
std::string crlf(const QString& text) {
  std::string plain = text.toStdString(), out;
  out.reserve(plain.size());
  for (char c : plain) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

Dialog::Dialog(int templateid) : template_(templatefor(templateid)) {}
Dialog::Dialog(const DialogTemplate& layout) : template_(layout) {}

// release comes before delete, so the window's destructor does not call windowgone and OnDestroy
// on a Dialog already being destroyed. window_ is null if Qt deleted the window first.
Dialog::~Dialog() {
  if (window_ != nullptr) {
    auto* window = static_cast<DialogWindow*>(window_.data());
    window->release();
    delete window;
  }
}

QDialog* Dialog::window() const { return window_.data(); }

// Sizes and positions come from the template's dialog units, converted by the template's font. The
// window has a fixed size, so the layout never reflows.
void Dialog::build(Dialog* parent, bool modal) {
  modal_ = modal;
  QWidget* owner = parent != nullptr ? parent->window() : nullptr;
  auto* window = new DialogWindow(this, owner, windowflags(template_.style));
  window_ = window;
  QFont font = templatefont(template_.fontface, template_.pointsize);
  window->setFont(font);
  window->setWindowTitle(QString::fromStdString(template_.caption));
  window->setProperty("templateid", template_.id);
  const DialogUnits units = templateunits(template_);
  window->setFixedSize(units.x(template_.width), units.y(template_.height));

  // Consecutive radio buttons share one exclusive group. A new group starts at the first radio
  // after any other control (see the reset after the switch) or at a radio with the group style.
  QButtonGroup* radios = nullptr;
  // Buddies are connected after the loop because a label may name a control that comes later in
  // the template.
  std::vector<std::pair<QLabel*, int>> buddies;
  for (const ControlTemplate& control : template_.controls) {
    QString text = QString::fromStdString(control.text);
    QWidget* widget = nullptr;
    switch (control.kind) {
      case ControlKind::Label: {
        // A label that names a button keeps its mark: the letter shows
        // underlined and Alt with it presses the button.
        auto* label = new QLabel(control.buddy != noid ? text : shownlabel(control.text), window);
        if (control.buddy != noid) buddies.emplace_back(label, control.buddy);
        label->setWordWrap(true);  // a label breaks its lines where its rectangle ends
        label->setAlignment((control.style & controlstyle::centred) ? Qt::AlignHCenter | Qt::AlignTop
                                                                      : Qt::AlignLeft | Qt::AlignTop);
        widget = label;
        break;
      }
      case ControlKind::Edit:
        if (control.style & controlstyle::multiline) {
          auto* edit = new QPlainTextEdit(text, window);
          edit->setReadOnly(control.style & controlstyle::readonly);
          edit->setVerticalScrollBarPolicy((control.style & controlstyle::vscroll) ? Qt::ScrollBarAsNeeded
                                                                                   : Qt::ScrollBarAlwaysOff);
          widget = edit;
        } else {
          auto* edit = new QLineEdit(text, window);
          edit->setReadOnly(control.style & controlstyle::readonly);
          if (control.style & controlstyle::password) edit->setEchoMode(QLineEdit::Password);
          if (control.style & controlstyle::centred) edit->setAlignment(Qt::AlignCenter);
          if (control.style & controlstyle::staticedge) edit->setFrame(true);
          widget = edit;
        }
        break;
      case ControlKind::Button:
      case ControlKind::IconButton: {
        auto* button = new QPushButton(text, window);
        // Enter presses only a template's default button, never whichever
        // button a dialog would make default on its own.
        button->setAutoDefault(false);
        if (control.style & controlstyle::defaultbutton) button->setDefault(true);
        // The icon is the rectangle's smaller side less 6, but at least 8; a 100 x 30 pixel button
        // gets a 24-pixel icon.
        if (control.kind == ControlKind::IconButton) {
          button->setIcon(loadicon(control.resource));
          QRect area = units.rect(control.x, control.y, control.width, control.height);
          int side = std::max(8, std::min(area.width(), area.height()) - 6);
          button->setIconSize(QSize(side, side));
        }
        widget = button;
        break;
      }
      case ControlKind::RadioButton: {
        auto* radio = new QRadioButton(text, window);
        if (radios == nullptr || (control.style & controlstyle::group)) {
          radios = new QButtonGroup(window);
          radios->setExclusive(true);
        }
        radios->addButton(radio);
        widget = radio;
        break;
      }
      case ControlKind::CheckBox:
        widget = new QCheckBox(text, window);
        break;
      case ControlKind::GroupBox:
        widget = new QGroupBox(text, window);
        break;
      case ControlKind::ProgressBar: {
        auto* bar = new QProgressBar(window);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        widget = bar;
        break;
      }
      case ControlKind::ListView: {
        auto* list = new ListView(window);
        list->SetSingleSelection(control.style & controlstyle::singleselection);
        widget = list;
        break;
      }
      // The bitmap is drawn at its rectangle's pixel size, so it is never scaled.
      case ControlKind::Bitmap: {
        auto* picture = new QLabel(window);
        QRect area = units.rect(control.x, control.y, control.width, control.height);
        picture->setPixmap(drawbitmap(control.resource, area.size()));
        widget = picture;
        break;
      }
    }
    if (control.kind != ControlKind::RadioButton) radios = nullptr;
    widget->setGeometry(units.rect(control.x, control.y, control.width, control.height));
    widget->setProperty("controlid", control.id);
    // A control without an id cannot be looked up and sends no commands.
    if (control.id != noid) controls_.emplace(control.id, widget);
    // The click goes through the window, whose command checks owner_, so clicks after release
    // reach nothing.
    if (auto* button = qobject_cast<QAbstractButton*>(widget); button != nullptr && control.id != noid)
      QObject::connect(button, &QAbstractButton::clicked, window, [window, id = control.id] { window->command(id); });
  }
  for (auto [label, buddy] : buddies)
    if (QWidget* named = GetDlgItem(buddy)) label->setBuddy(named);
}

// Refuses while a window exists. OnInitDialog may destroy the window, so it is checked again
// before centring and showing; it is shown only when the template has the visible style.
bool Dialog::Create(Dialog* parent) {
  if (window_ != nullptr) return false;
  build(parent, false);
  OnInitDialog();
  if (window_ != nullptr && (template_.style & windowstyle::centred)) CenterWindow();
  if (window_ != nullptr && (template_.style & windowstyle::visible)) window_->show();
  return true;
}

// Returns -1 when a window already exists or OnInitDialog destroyed it. The window is always
// centred, whatever the template's style.
int Dialog::DoModal(Dialog* parent) {
  if (window_ != nullptr) return -1;
  build(parent, true);
  OnInitDialog();
  if (window_ == nullptr) return -1;
  CenterWindow();
  ShownModal shown{ModalKind::Dialog, template_.id, GetWindowText(), GetDlgItemText(905)};
  QPointer<QDialog> window = window_;
  window->setModal(true);
  // The hook receives the window and its description before exec begins its wait.
  modalopening(window, shown);
  int result = window->exec();
  // The wait is over, so no handler of the window is running: it can go now.
  if (window != nullptr && window_ == window) teardown(false);
  return result;
}

// A modeless window is only hidden, so it remains, and Create keeps refusing until it is
// destroyed.
void Dialog::EndDialog(int result) {
  if (window_ == nullptr) return;
  if (modal_)
    window_->done(result);
  else
    window_->hide();
}

void Dialog::DestroyWindow() {
  // The window may be inside one of its own handlers right now.
  teardown(true);
}

// OnDestroy runs first, while the controls are still reachable. Then the pointers are cleared and
// the window released, so its destructor does not call windowgone a second time.
void Dialog::teardown(bool later) {
  if (window_ == nullptr) return;
  OnDestroy();
  auto* window = static_cast<DialogWindow*>(window_.data());
  window_ = nullptr;
  controls_.clear();
  window->release();
  window->hide();
  if (later)
    window->deleteLater();
  else
    delete window;
}

// The window is already being deleted, and the controls are its children, so only the pointers are
// cleared.
void Dialog::windowgone() {
  OnDestroy();
  window_ = nullptr;
  controls_.clear();
}

void Dialog::ShowWindow(bool show) {
  if (window_ != nullptr) window_->setVisible(show);
}

// Centres on the owner's top-level frame when that is visible, otherwise on the primary screen's
// available area. When neither is available, the window is not moved.
void Dialog::CenterWindow() {
  if (window_ == nullptr) return;
  QWidget* owner = window_->parentWidget();
  QRect around;
  if (owner != nullptr && owner->isVisible())
    around = owner->window()->frameGeometry();
  else if (QScreen* screen = QApplication::primaryScreen(); screen != nullptr)
    around = screen->availableGeometry();
  if (around.isEmpty()) return;
  QRect frame = window_->frameGeometry();
  frame.moveCenter(around.center());
  window_->move(frame.topLeft());
}

// repaint paints at once instead of queuing, so the window shows new text even while the caller
// keeps the event loop busy.
void Dialog::UpdateWindow() {
  if (window_ != nullptr && window_->isVisible()) window_->repaint();
}

void Dialog::SetWindowText(const std::string& text) {
  if (window_ != nullptr) window_->setWindowTitle(QString::fromStdString(text));
}

std::string Dialog::GetWindowText() const {
  return window_ != nullptr ? window_->windowTitle().toStdString() : std::string();
}

void Dialog::SetIcon(int iconid) {
  if (window_ != nullptr) window_->setWindowIcon(loadicon(iconid));
}

QWidget* Dialog::GetDlgItem(int id) const {
  auto found = controls_.find(id);
  return found != controls_.end() ? found->second : nullptr;
}

// An unknown id does nothing, because every cast of the null widget fails. The cursor goes to 0 so
// a long text shows its start.
void Dialog::SetDlgItemText(int id, const std::string& text) {
  QWidget* widget = GetDlgItem(id);
  QString wide = QString::fromStdString(text);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->setText(wide);
    edit->setCursorPosition(0);
  } else if (auto* lines = qobject_cast<QPlainTextEdit*>(widget)) {
    lines->setPlainText(wide.replace("\r\n", "\n"));
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(shownlabel(text));
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(wide);
  } else if (auto* frame = qobject_cast<QGroupBox*>(widget)) {
    frame->setTitle(wide);
  }
}

std::string Dialog::GetDlgItemText(int id) const {
  QWidget* widget = GetDlgItem(id);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text().toStdString();
  if (auto* lines = qobject_cast<QPlainTextEdit*>(widget)) return crlf(lines->toPlainText());
  // Returns the label's text as shownlabel changed it, which can differ from what SetDlgItemText
  // was given.
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text().toStdString();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text().toStdString();
  if (auto* frame = qobject_cast<QGroupBox*>(widget)) return frame->title().toStdString();
  return {};
}

// firstid may be any button of the group; the whole group comes back. The result is empty when it
// is no button or has no group.
std::vector<QAbstractButton*> Dialog::RadioGroup(int firstid) const {
  auto* first = qobject_cast<QAbstractButton*>(GetDlgItem(firstid));
  if (first == nullptr || first->group() == nullptr) return {};
  QList<QAbstractButton*> buttons = first->group()->buttons();
  return std::vector<QAbstractButton*>(buttons.begin(), buttons.end());
}

void Dialog::AddToolTip(int id, const std::string& text) {
  if (QWidget* widget = GetDlgItem(id)) widget->setToolTip(QString::fromStdString(text));
}

// Returns false and exchanges nothing while there is no window.
bool Dialog::UpdateData(bool save) {
  if (window_ == nullptr) return false;
  DataExchange exchange(*this, save);
  DoDataExchange(exchange);
  return true;
}

// By default the controls are filled from the members before the window is first shown.
bool Dialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

// Members are read back before the dialog ends with idok; OnCancel reads nothing.
void Dialog::OnOK() {
  UpdateData(true);
  EndDialog(idok);
}

void Dialog::OnCancel() { EndDialog(idcancel); }

// One handler per id; registering again replaces the earlier one.
void Dialog::OnCommand(int id, std::function<void()> handler) { handlers_[id] = std::move(handler); }

// A registered handler comes first, so one registered for idok or idcancel replaces OnOK or
// OnCancel, including the data save.
void Dialog::command(int id) {
  if (auto handler = handlers_.find(id); handler != handlers_.end())
    handler->second();
  else if (id == idok)
    OnOK();
  else if (id == idcancel)
    OnCancel();
}

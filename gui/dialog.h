// A dialog window built from its template: the controls at their places,
// addressed by number; commands of buttons bound to handlers (the message
// map); data exchange between members and controls; modal runs that return
// the code they were ended with, and modeless windows that live until they
// are destroyed. Program dialogs derive from Dialog and override the
// handlers they need.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QDialog>
#include <QPointer>

#include "gui/dialogtemplate.h"

class DataExchange;
class QAbstractButton;

class QWidget;
class DialogWindow;

class Dialog {
 public:
  explicit Dialog(int templateid);
  // A window on a template of the caller's own, which must outlive it.
  explicit Dialog(const DialogTemplate& layout);
  virtual ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Builds the window as a modeless one, owned by `parent`'s window (none
  // when null), runs OnInitDialog and shows it when the template says so.
  // False when it is already open.
  bool Create(Dialog* parent = nullptr);
  // Builds the window as a modal one, runs OnInitDialog, waits until
  // EndDialog, then destroys the window. Returns EndDialog's code.
  int DoModal(Dialog* parent = nullptr);
  // Ends a modal run with `result`; hides a modeless window.
  void EndDialog(int result);
  // Destroys the window (the object lives on); OnDestroy runs first.
  void DestroyWindow();

  bool IsOpen() const { return window_ != nullptr; }
  QDialog* window() const;
  const DialogTemplate& dialogtemplate() const { return template_; }

  void ShowWindow(bool show);
  void CenterWindow();
  // Repaints the window now.
  void UpdateWindow();
  void SetWindowText(const std::string& text);
  std::string GetWindowText() const;
  void SetIcon(int iconid);  // the window's big and small icon

  // Controls by number; null when the window has none with that number.
  QWidget* GetDlgItem(int id) const;
  // Texts of edits, labels, buttons and frames. A multi-line edit shows
  // line ends as LF and gives them back as CR LF.
  void SetDlgItemText(int id, const std::string& text);
  std::string GetDlgItemText(int id) const;
  // The buttons of the radio group that starts at `firstid`.
  std::vector<QAbstractButton*> RadioGroup(int firstid) const;
  void AddToolTip(int id, const std::string& text);

  // Moves data between members and controls: true fills the members from
  // the controls, false shows the members.
  bool UpdateData(bool save = true);

 protected:
  virtual void DoDataExchange(DataExchange&) {}
  // After the controls are made; the base shows the members. True lets the
  // framework give the focus to the first control.
  virtual bool OnInitDialog();
  // Button 1 and Enter on it: UpdateData, then EndDialog(1).
  virtual void OnOK();
  // Button 2, Escape and the close box: EndDialog(2).
  virtual void OnCancel();
  // Enter or Return that no control took. True when handled; the base
  // leaves it to the default button, when the template has one.
  virtual bool OnEnterKey() { return false; }
  // The window is about to go away (DestroyWindow, or its owner went).
  virtual void OnDestroy() {}

  // The message map: a click on control `id` (button, radio, check box)
  // runs `handler` instead of the default.
  void OnCommand(int id, std::function<void()> handler);

 private:
  friend class DialogWindow;
  void build(Dialog* parent, bool modal);
  void command(int id);
  void windowgone();
  // Destroys the window now, or once the events of the moment are handled.
  void teardown(bool later);

  const DialogTemplate& template_;
  QPointer<QDialog> window_;  // a DialogWindow
  std::map<int, QWidget*> controls_;
  std::map<int, std::function<void()>> handlers_;
  bool modal_ = false;
};

// Data exchange between a dialog's members and its controls, in both
// directions: texts (with a length limit the edit enforces as the user
// types), radio groups by the number of their first button, check boxes,
// and binding a control to a member pointer.
#pragma once

#include <string>

#include <QWidget>

#include "gui/dialog.h"

class DataExchange {
 public:
  DataExchange(Dialog& dialog, bool save) : dialog_(dialog), save_(save) {}

  // True when members are filled from the controls.
  bool saving() const { return save_; }

  // An edit's text; `limit` > 0 is the most characters it takes.
  void text(int id, std::string& value, int limit = 0);
  // The index of the checked button of the group starting at `firstid`
  // (-1 when none); showing -1 clears the group.
  void radio(int firstid, int& index);
  void check(int id, int& value);

  template <class Widget>
  void control(int id, Widget*& widget) {
    widget = dynamic_cast<Widget*>(dialog_.GetDlgItem(id));
  }

 private:
  Dialog& dialog_;
  bool save_;
};

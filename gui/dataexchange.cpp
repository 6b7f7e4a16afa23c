/*
 * Copies values between a Dialog's member variables and its controls, looked up by id through the
 * Dialog. The save_ flag fixed at construction picks the direction for every call, and
 * Dialog::UpdateData makes one DataExchange per pass through DoDataExchange.
 */
#include "gui/dataexchange.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>

namespace {

// At most `limit` characters of `text`; a character is never cut in two.
std::string cuttext(const std::string& text, int limit) {
  // A limit of 0 or less means no limit. The count is in QString units, the same units
  // QLineEdit::setMaxLength counts, so a saved text never exceeds what the edit allows.
  if (limit <= 0) return text;
  QString wide = QString::fromStdString(text);
  if (wide.size() <= limit) return text;
  return wide.left(limit).toStdString();
}

}  // namespace

// Only a single-line edit gets the limit enforced while typing; for any other control the text is
// cut only when it is copied.
void DataExchange::text(int id, std::string& value, int limit) {
  if (auto* edit = qobject_cast<QLineEdit*>(dialog_.GetDlgItem(id)); edit != nullptr && limit > 0)
    edit->setMaxLength(limit);
  if (save_)
    value = cuttext(dialog_.GetDlgItemText(id), limit);
  else
    dialog_.SetDlgItemText(id, cuttext(value, limit));
}

void DataExchange::radio(int firstid, int& index) {
  std::vector<QAbstractButton*> group = dialog_.RadioGroup(firstid);
  if (save_) {
    // When more than one button is checked, the last one's index wins; -1 remains when none is.
    index = -1;
    for (std::size_t k = 0; k < group.size(); ++k)
      if (group[k]->isChecked()) index = static_cast<int>(k);
    return;
  }
  // An exclusive group refuses to uncheck its checked button, which
  // showing -1 needs.
  QButtonGroup* buttons = group.empty() ? nullptr : group.front()->group();
  bool exclusive = buttons != nullptr && buttons->exclusive();
  if (buttons != nullptr) buttons->setExclusive(false);
  for (std::size_t k = 0; k < group.size(); ++k) group[k]->setChecked(static_cast<int>(k) == index);
  if (buttons != nullptr) buttons->setExclusive(exclusive);
}

void DataExchange::check(int id, int& value) {
  auto* box = qobject_cast<QCheckBox*>(dialog_.GetDlgItem(id));
  // A missing control or one that is no check box leaves the value untouched in both directions.
  if (box == nullptr) return;
  if (save_)
    value = box->isChecked() ? 1 : 0;
  else
    box->setChecked(value != 0);
}

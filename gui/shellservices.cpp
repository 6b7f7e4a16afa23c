#include "gui/shellservices.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSpacerItem>

#include "gui/dialog.h"
#include "gui/testhook.h"

namespace {

QWidget* ownerwindow(Dialog* owner) { return owner != nullptr ? owner->window() : nullptr; }

// Room in a title bar beside its caption, in lines of the caption's font:
// the window manager's close, maximise and minimise buttons and its margins.
constexpr int titlebuttons = 6;

// Runs a chooser built for `mode`; its widgets are Qt's own, so the test
// hook can act on them on any platform.
bool runchooser(Dialog* owner, const std::string& title, QFileDialog::FileMode mode, std::string& path) {
  QFileDialog chooser(ownerwindow(owner), QString::fromStdString(title));
  chooser.setOption(QFileDialog::DontUseNativeDialog);
  chooser.setFileMode(mode);
  if (mode == QFileDialog::Directory) chooser.setOption(QFileDialog::ShowDirsOnly);
  ShownModal shown{mode == QFileDialog::Directory ? ModalKind::FolderChooser : ModalKind::FileChooser, 0,
                   title, ""};
  modalopening(&chooser, shown);
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return false;
  path = chooser.selectedFiles().front().toStdString();
  return true;
}

}  // namespace

void MessageBox(Dialog* owner, const std::string& text, const std::string& caption) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), QString::fromStdString(text),
                  QMessageBox::Ok, ownerwindow(owner));
  box.button(QMessageBox::Ok)->setProperty("controlid", idok);
  // A box as narrow as a short text would cut its caption in the title bar.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(MessageBoxCaptionWidth(caption), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
  modalopening(&box, {ModalKind::MessageBox, 0, caption, text});
  box.exec();
}

int MessageBoxCaptionWidth(const std::string& caption) {
  QFontMetrics metrics(QApplication::font());
  return metrics.horizontalAdvance(QString::fromStdString(caption)) + titlebuttons * metrics.height();
}

bool ChooseFile(Dialog* owner, std::string& path) {
  return runchooser(owner, "Open", QFileDialog::ExistingFile, path);
}

bool BrowseForFolder(Dialog* owner, const std::string& title, std::string& path) {
  std::string chosen;
  bool picked = runchooser(owner, title, QFileDialog::Directory, chosen);
  path = picked ? chosen : std::string();
  return picked;
}

void BrowseForFolderInto(Dialog& owner, int id) {
  std::string folder;
  BrowseForFolder(&owner, "Choose a folder", folder);
  owner.SetDlgItemText(id, folder);
  owner.UpdateWindow();
}

int TrackPopupMenu(const PopupTemplate& popup, QPoint where, Dialog* owner) {
  QMenu menu(QString::fromStdString(popup.text), ownerwindow(owner));
  for (const MenuItemTemplate& item : popup.items)
    menu.addAction(QString::fromStdString(item.text))->setData(item.id);
  modalopening(&menu, {ModalKind::Menu, 0, popup.text, ""});
  QAction* chosen = menu.exec(where);
  return chosen != nullptr ? chosen->data().toInt() : 0;
}

void ShellOpen(Dialog* owner, const std::string& path) {
  if (TestHook* hook = testhook()) {
    hook->opened.push_back(path);
    if (!hook->launchopens) return;
  }
  // A process of its own that reports how it ended: xdg-open returns once
  // it has handed the file to a viewer, or says it found none.
  auto* opener = new QProcess(QCoreApplication::instance());
  QPointer<QDialog> ownerwindow = owner != nullptr ? owner->window() : nullptr;
  auto report = [path, owner, ownerwindow](const std::string& why) {
    // The owner may be gone by now (its window goes with it): the box then
    // stands alone.
    MessageBox(ownerwindow != nullptr ? owner : nullptr, "Unable to open " + path + ": " + why, "Error message");
  };
  QObject::connect(opener, &QProcess::finished, opener, [opener, report](int code, QProcess::ExitStatus status) {
    opener->deleteLater();
    if (status != QProcess::NormalExit || code != 0) report("no program to view it started");
  });
  QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, report](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    opener->deleteLater();
    report("xdg-open, which starts the desktop's viewer, could not be started");
  });
  opener->start("xdg-open", {QString::fromStdString(path)});
}

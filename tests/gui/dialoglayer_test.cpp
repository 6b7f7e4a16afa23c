// The window layer: templates become windows whose controls stand where
// the dialog units put them; data exchange; commands; the services that
// block (message boxes, choosers, menus) answered through the test hook.
#include <thread>

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>

#include "gui/artwork.h"
#include "gui/dataexchange.h"
#include "gui/dialogunits.h"
#include "gui/listview.h"
#include "gui/messagepump.h"
#include "gui/shellservices.h"
#include "guitesting.h"
#include "support/tempfolder.h"

namespace {

using LayerTest = GuiTest;

// Every template from alldialogtemplates is built in turn. The window's size and caption, and then
// each control's geometry, are compared with what the template's own units convert from dialog
// units. Controls whose id is noid have no id to look them up by, so they are skipped.
TEST_F(LayerTest, EveryTemplateControlStandsWhereItsDialogUnitsPutIt) {
  for (const DialogTemplate* layout : alldialogtemplates()) {
    SCOPED_TRACE("template " + std::to_string(layout->id));
    Dialog dialog(layout->id);
    ASSERT_TRUE(dialog.Create());
    // The units come from the template's font, so the same object converts the window's width and
    // height and every control rectangle.
    const DialogUnits units = templateunits(*layout);
    EXPECT_EQ(dialog.window()->size(), QSize(units.x(layout->width), units.y(layout->height)));
    EXPECT_EQ(dialog.GetWindowText(), layout->caption);
    for (const ControlTemplate& control : layout->controls) {
      if (control.id == noid) continue;
      QWidget* widget = dialog.GetDlgItem(control.id);
      ASSERT_NE(widget, nullptr) << "control " << control.id;
      EXPECT_EQ(widget->geometry(), units.rect(control.x, control.y, control.width, control.height))
          << "control " << control.id;
    }
    QWidget* shown = dialog.window();
    // Pending events are handled before the capture, so the screenshot shows the window as the
    // checks above measured it.
    QCoreApplication::processEvents();
    savescreenshot(shown, "template-" + std::to_string(layout->id));
    // Each template's window is destroyed before the next is built, so only one of them exists at
    // any time.
    dialog.DestroyWindow();
  }
}

// Every bitmap control must draw at 100 by 20, and every icon button's resource must load. A
// failure names the resource and the template it came from.
TEST_F(LayerTest, EveryBitmapAndIconATemplateNamesIsDrawn) {
  for (const DialogTemplate* layout : alldialogtemplates()) {
    for (const ControlTemplate& control : layout->controls) {
      if (control.kind == ControlKind::Bitmap) {
        EXPECT_FALSE(drawbitmap(control.resource, QSize(100, 20)).isNull())
            << "bitmap " << control.resource << " of template " << layout->id;
      }
      if (control.kind == ControlKind::IconButton) {
        EXPECT_FALSE(loadicon(control.resource).isNull())
            << "icon " << control.resource << " of template " << layout->id;
      }
    }
  }
  // These icons are loaded by number outside any template and must load as well. Id 999 is
  // expected to name nothing, and both loaders report that case with a null result.
  for (int icon : {130, 163, 164, 165, 166, 167, 168}) EXPECT_FALSE(loadicon(icon).isNull()) << icon;
  EXPECT_TRUE(loadicon(999).isNull());
  EXPECT_TRUE(drawbitmap(999, QSize(10, 10)).isNull());
}

TEST(DialogUnitsTest, FacesTheSystemLacksFallBackAndTheVerticalMarkIsDropped) {
  // The first installed family stands for a face that surely exists. The assertion stops the test
  // on a system with no fonts, where value(0) gives an empty string.
  QString present = QFontDatabase::families().value(0);
  ASSERT_FALSE(present.isEmpty()) << "no font at all";
  std::string vertical = "@";
  vertical.append(present.toStdString());
  // A leading "@" on a present face must be dropped, so the result is that face itself.
  EXPECT_EQ(templatefont(vertical, 10).family(), present);
  QFont missing = templatefont("No Such Face For Kavrel", 9);
  // A face the system lacks falls back to the application's font family rather than to any face Qt
  // might substitute.
  EXPECT_EQ(missing.family(), QApplication::font().family());
}

// The templates were laid out for a 9-point desktop font: with a larger
// one their faces grow by the same share.
TEST(DialogUnitsTest, TemplateSizesFollowTheDesktopsFont) {
  const QFont desktop = QApplication::font();
  // Each desktop size is tried in turn. A 9-point template gets exactly the desktop size, and a
  // 10-point template gets the same share more: a 13.5-point desktop gives 13.5 * 10 / 9 = 15
  // points.
  for (double size : {9.0, 13.5, 6.0}) {
    QFont font = desktop;
    font.setPointSizeF(size);
    QApplication::setFont(font);
    EXPECT_DOUBLE_EQ(templatefont("", 9).pointSizeF(), size);
    EXPECT_DOUBLE_EQ(templatefont("", 10).pointSizeF(), size * 10 / 9);
  }
  // The desktop font is put back so that later tests measure against it.
  QApplication::setFont(desktop);
}

TEST(DialogUnitsTest, UnitsAreQuartersOfTheAverageWidthAndEighthsOfTheHeight) {
  // With a 9-point face, x(4) equals one base width and y(8) equals one base height. x(400) being
  // 100 base widths shows the horizontal scale is linear in whole multiples of four. Base height
  // exceeding base width matches a character cell that is taller than it is wide.
  DialogUnits units(templatefont("", 9));
  EXPECT_GT(units.basewidth(), 2);
  EXPECT_GT(units.baseheight(), units.basewidth());
  EXPECT_EQ(units.x(4), units.basewidth());
  EXPECT_EQ(units.y(8), units.baseheight());
  EXPECT_EQ(units.x(400), 100 * units.basewidth());
  // A bigger face makes a bigger window with the same proportions.
  DialogUnits big(templatefont("", 18));
  // A 200 by 142 unit window, measured with an 18-point face, must come out larger in both
  // directions.
  EXPECT_GT(big.x(203), units.x(203));
  EXPECT_GT(big.y(142), units.y(142));
}

// A template of the test's own with every kind the exchange handles.
const DialogTemplate exchangelayout{
    9001,
    "Exchange",
    "",
    9,
    200,
    120,
    windowstyle::systemmenu | windowstyle::modalframe,
    {
        {10, ControlKind::Edit, 5, 5, 100, 12, ""},
        {11, ControlKind::Edit, 5, 20, 100, 40, "", controlstyle::multiline},
        {20, ControlKind::RadioButton, 110, 5, 60, 10, "a", controlstyle::group},
        {21, ControlKind::RadioButton, 110, 16, 60, 10, "b"},
        {22, ControlKind::RadioButton, 110, 27, 60, 10, "c"},
        {30, ControlKind::RadioButton, 110, 45, 60, 10, "x", controlstyle::group},
        {31, ControlKind::RadioButton, 110, 56, 60, 10, "y"},
        {40, ControlKind::CheckBox, 5, 65, 60, 10, "check"},
        {idok, ControlKind::Button, 100, 100, 40, 12, "OK", controlstyle::defaultbutton},
        {idcancel, ControlKind::Button, 150, 100, 40, 12, "Cancel"},
    },
};

// The dialog is built from exchangelayout itself rather than from an id. Its public members are
// the values DoDataExchange binds to controls. oks and cancels count how often each handler ran.
class ExchangeDialog : public Dialog {
 public:
  ExchangeDialog() : Dialog(exchangelayout) {}
  // name is ten characters long, so the six-character limit on control 10 visibly cuts it.
  std::string name = "abcdefghij", lines;
  // Radio values are indexes within a group. first = 1 picks button 21, the second of 20 to 22,
  // and second = 0 picks button 30.
  int first = 1, second = 0, checked = 1;
  int oks = 0, cancels = 0;

 protected:
  void DoDataExchange(DataExchange& exchange) override {
    // The limit 6 cuts the text both as shown and as read back; the test expects "abcdef" both
    // times.
    exchange.text(10, name, 6);
    exchange.text(11, lines);
    // The id given is the group's first button, and the value is the position of the checked
    // button counted from it.
    exchange.radio(20, first);
    exchange.radio(30, second);
    exchange.check(40, checked);
  }
  void OnOK() override {
    ++oks;
    // The base handler still runs after the count, so OK goes on to end the dialog as usual.
    Dialog::OnOK();
  }
  void OnCancel() override {
    ++cancels;
    // As with OK, the base handler runs after the count, so Cancel still closes the dialog.
    Dialog::OnCancel();
  }
};

TEST_F(LayerTest, DataExchangeShowsMembersAndReadsThemBack) {
  ExchangeDialog dialog;
  ASSERT_TRUE(dialog.Create());
  // Shown: the text cut to its limit, the group's checked button, the box.
  EXPECT_EQ(dialog.GetDlgItemText(10), "abcdef");
  EXPECT_TRUE(qobject_cast<QRadioButton*>(dialog.GetDlgItem(21))->isChecked());
  EXPECT_TRUE(qobject_cast<QRadioButton*>(dialog.GetDlgItem(30))->isChecked());
  EXPECT_TRUE(qobject_cast<QCheckBox*>(dialog.GetDlgItem(40))->isChecked());

  // The two groups are apart: a click in one leaves the other.
  qobject_cast<QRadioButton*>(dialog.GetDlgItem(22))->click();
  qobject_cast<QRadioButton*>(dialog.GetDlgItem(31))->click();
  // This click clears the box, which starts checked, so checked reads back as 0.
  qobject_cast<QCheckBox*>(dialog.GetDlgItem(40))->click();
  dialog.SetDlgItemText(11, "one\r\ntwo\r\n");
  // UpdateData(true) reads the controls into the members; false at 358 writes the members into the
  // controls.
  ASSERT_TRUE(dialog.UpdateData(true));
  EXPECT_EQ(dialog.first, 2);
  EXPECT_EQ(dialog.second, 1);
  EXPECT_EQ(dialog.checked, 0);
  EXPECT_EQ(dialog.name, "abcdef");
  // The edit keeps LF alone; read back, the lines end in CR LF again.
  EXPECT_EQ(qobject_cast<QPlainTextEdit*>(dialog.GetDlgItem(11))->toPlainText(), "one\ntwo\n");
  EXPECT_EQ(dialog.lines, "one\r\ntwo\r\n");

  // -1 clears a group.
  dialog.first = -1;
  // With first set to -1, no button of group 20 to 22 may stay checked after the write.
  dialog.UpdateData(false);
  for (int id : {20, 21, 22}) EXPECT_FALSE(qobject_cast<QRadioButton*>(dialog.GetDlgItem(id))->isChecked());
}

TEST_F(LayerTest, ModalRunsEndOnTheirButtonsEscapeAndCloseBox) {
  struct Case {
    const char* how;
    ModalAnswer step;
    int result, oks, cancels;
  };
  const Case cases[] = {
      {"OK", answer::click(idok), idok, 1, 0},
      {"Cancel", answer::click(idcancel), idcancel, 0, 1},
      {"Escape", answer::escape(), idcancel, 0, 1},
      {"close box", answer::closebox(), idcancel, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    ExchangeDialog dialog;
    // The script types "xy" into control 10 and then ends the run in the case's way. name is
    // cleared, so only a read-back can make it "xy".
    hook.script = {answer::type(10, "xy"), c.step};
    dialog.name.clear();
    // Escape and the close box give idcancel and run OnCancel exactly as the Cancel button does.
    EXPECT_EQ(dialog.DoModal(), c.result);
    EXPECT_EQ(dialog.oks, c.oks);
    EXPECT_EQ(dialog.cancels, c.cancels);
    // Only OK reads the controls back.
    EXPECT_EQ(dialog.name, c.oks ? "xy" : "");
    EXPECT_FALSE(dialog.IsOpen());
  }
}

// A destroyed window goes only once the events of the moment are handled,
// and its object may go first: what reaches the window then must not reach
// the object (the sanitizer build sees it if it does).
TEST_F(LayerTest, AWindowOutlivingItsObjectPassesNothingOn) {
  // The dialog is created on the heap so that it can be deleted while its Qt window still exists.
  // QPointers tell whether the window and its OK button are still alive.
  auto* dialog = new ExchangeDialog;
  ASSERT_TRUE(dialog->Create());
  QPointer<QDialog> window = dialog->window();
  QPointer<QAbstractButton> button = qobject_cast<QAbstractButton*>(dialog->GetDlgItem(idok));
  dialog->DestroyWindow();
  delete dialog;
  ASSERT_NE(window, nullptr);
  ASSERT_NE(button, nullptr);
  // Clicking, rejecting and accepting the orphaned window must reach nothing of the deleted
  // dialog.
  button->click();
  window->reject();
  window->accept();
  // Delivering the pending deferred deletions removes the window, which turns the QPointer null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(window, nullptr);
}

// There is no fixture here. A hook of the test's own is installed by hand with an empty script, so
// every modal it sees is unanswered.
TEST(TestHookTest, AModalWithNoAnswerIsReportedAndClosedInsteadOfWaiting) {
  TestHook hook;
  std::vector<std::string> reported;
  hook.onunanswered = [&](const ShownModal& modal) { reported.push_back(modal.caption); };
  installtesthook(&hook);
  ExchangeDialog dialog;
  // A dialog closed for lack of an answer returns 0, a result none of its buttons give.
  EXPECT_EQ(dialog.DoModal(), 0);
  MessageBox(nullptr, "text", "Error message");
  // The hook is taken out before the checks, so nothing after them is routed to this local object.
  installtesthook(nullptr);
  EXPECT_EQ(hook.unanswered, 2);
  EXPECT_EQ(reported, (std::vector<std::string>{"Exchange", "Error message"}));
  // Forced closing runs none of the dialog's handlers.
  EXPECT_EQ(dialog.cancels, 0);
}

TEST_F(LayerTest, MessageBoxesAreRecordedWithCaptionAndText) {
  // Answers are used in the order the modals appear: OK for the first box and Escape for the
  // second.
  hook.script = {answer::click(idok), answer::escape()};
  MessageBox(nullptr, "Invalid Archive Format", "Kavrel Message Centre");
  ExchangeDialog owner;
  owner.Create();
  // A box with an owner is recorded the same way, and its text keeps the CR LF exactly as given.
  MessageBox(&owner, "Unable to write /x\r\n", "Error message");
  ASSERT_EQ(hook.shown.size(), 2u);
  EXPECT_EQ(hook.shown[0].kind, ModalKind::MessageBox);
  EXPECT_EQ(hook.shown[0].caption, "Kavrel Message Centre");
  EXPECT_EQ(hook.shown[0].text, "Invalid Archive Format");
  EXPECT_EQ(hook.shown[1].text, "Unable to write /x\r\n");
}

// ChooseFile returns true with the chosen path. On Escape it returns false and leaves the string
// as it was, which here is the earlier pick.
TEST_F(LayerTest, ChoosersGiveThePickedPathOrNothing) {
  tempfolder folder;
  folder.write("sub/file.txt", "x");
  std::string file = folder / "sub/file.txt", sub = folder / "sub";

  std::string picked = "unchanged";
  hook.script = {answer::choose(file)};
  EXPECT_TRUE(ChooseFile(nullptr, picked));
  EXPECT_EQ(picked, file);

  hook.script = {answer::escape()};
  EXPECT_FALSE(ChooseFile(nullptr, picked));
  EXPECT_EQ(picked, file);

  hook.script = {answer::choose(sub)};
  EXPECT_TRUE(BrowseForFolder(nullptr, "Choose a folder", picked));
  EXPECT_EQ(picked, sub);
  // A cancelled folder chooser empties the path.
  hook.script = {answer::escape()};
  // Unlike ChooseFile, a cancelled folder chooser clears the string. Four choosers were shown, so
  // index 2 is the first folder chooser, and its title is recorded as the caption.
  EXPECT_FALSE(BrowseForFolder(nullptr, "Choose a folder", picked));
  EXPECT_EQ(picked, "");
  ASSERT_EQ(hook.shown.size(), 4u);
  EXPECT_EQ(hook.shown[2].kind, ModalKind::FolderChooser);
  EXPECT_EQ(hook.shown[2].caption, "Choose a folder");
}

TEST_F(LayerTest, PopupMenusGiveTheChosenCommandOrZero) {
  const PopupTemplate popup{"Commands", {{501, "First"}, {502, "Second"}, {503, "Third"}}};
  // The first popup takes command 502 and returns it. The second is dismissed with Escape and
  // returns 0.
  hook.script = {answer::command(502), answer::escape()};
  EXPECT_EQ(TrackPopupMenu(popup, QPoint(10, 10), nullptr), 502);
  EXPECT_EQ(TrackPopupMenu(popup, QPoint(10, 10), nullptr), 0);
  EXPECT_EQ(hook.shown.size(), 2u);
}

TEST_F(LayerTest, ShellOpenIsRecordedNotLaunched) {
  // Under the test hook the path is only recorded in hook.opened, and nothing is started.
  ShellOpen(nullptr, "/tmp/manual.pdf");
  EXPECT_EQ(hook.opened, std::vector<std::string>{"/tmp/manual.pdf"});
}

TEST(MessagePumpTest, ThrottleLetsOnePumpThroughPerInterval) {
  // due() is true at once, then false within the 40 ms interval. It is true again after a 50 ms
  // sleep, and reset() makes the next call true at once.
  PumpThrottle throttle(std::chrono::milliseconds(40));
  EXPECT_TRUE(throttle.due());
  EXPECT_FALSE(throttle.due());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(throttle.due());
  EXPECT_FALSE(throttle.due());
  throttle.reset();
  EXPECT_TRUE(throttle.due());
}

TEST(MessagePumpTest, PumpHandlesWaitingEventsAndWaitUntilWaitsForThem) {
  bool fired = false;
  // A zero-delay timer is a waiting event; PumpWaitingMessages must handle it before returning.
  QTimer::singleShot(0, [&] { fired = true; });
  PumpWaitingMessages();
  EXPECT_TRUE(fired);
  bool closed = false;
  QTimer::singleShot(30, [&] { closed = true; });
  // The 30 ms timer can fire only if WaitUntil keeps handling events while it waits, so a return
  // shows that it pumps.
  WaitUntil([&] { return closed; });
  EXPECT_TRUE(closed);
}

TEST_F(LayerTest, ListViewColumnsInsertedAtZeroStandInReverse) {
  ListView list;
  // Each column inserted at 0 pushes the earlier ones right, so Pointer, then Size, then Filename
  // end up in the order Filename, Size, Pointer.
  for (const char* title : {"Pointer", "Size", "Filename"}) list.InsertColumn(0, title, 50);
  ASSERT_EQ(list.GetColumnCount(), 3);
  EXPECT_EQ(list.GetColumnTitle(0), "Filename");
  EXPECT_EQ(list.GetColumnTitle(2), "Pointer");
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(list.InsertItem(row, std::to_string(row) + " name"), row);
    EXPECT_TRUE(list.SetItemText(row, 2, std::to_string(row * 100)));
  }
  // Only rows 0 to 2 exist, so setting text in row 3 fails and returns false.
  EXPECT_FALSE(list.SetItemText(3, 0, "beyond"));
  EXPECT_EQ(list.GetItemText(1, 0), "1 name");
  EXPECT_EQ(list.GetItemText(2, 2), "200");
  // With no row selected, GetFirstSelectedItem returns -1.
  EXPECT_EQ(list.GetFirstSelectedItem(), -1);

  list.SetFullRowSelect(true);
  list.SelectItem(1);
  EXPECT_EQ(list.GetFirstSelectedItem(), 1);
  // With full-row select on, selecting row 1 selects one index for each of the three columns.
  EXPECT_EQ(list.selectionModel()->selectedIndexes().size(), 3) << "the whole row is selected";
  list.DeleteAllItems();
  EXPECT_EQ(list.GetItemCount(), 0);
}

TEST_F(LayerTest, ListViewReportsRightClicksAndDoubleClicksByCell) {
  ListView list;
  // The view is sized and shown so that visualRect gives real cell geometry. The mouse events go
  // to the viewport, where the view receives them.
  list.resize(400, 200);
  for (const char* title : {"C", "B", "A"}) list.InsertColumn(0, title, 100);
  for (int row = 0; row < 4; ++row) list.InsertItem(row, std::to_string(row));
  list.show();
  QCoreApplication::processEvents();
  std::vector<std::pair<int, int>> right, twice;
  list.onrightclick = [&](int row, int column) { right.emplace_back(row, column); };
  list.ondoubleclick = [&](int row, int column) { twice.emplace_back(row, column); };

  QPoint cell = list.visualRect(list.model()->index(2, 1)).center();
  QMouseEvent press(QEvent::MouseButtonPress, cell, list.viewport()->mapToGlobal(cell), Qt::RightButton,
                    Qt::RightButton, Qt::NoModifier);
  QCoreApplication::sendEvent(list.viewport(), &press);
  EXPECT_EQ(right, (std::vector<std::pair<int, int>>{{2, 1}}));
  EXPECT_EQ(list.GetFirstSelectedItem(), 2) << "a right click selects the row it hit";
  // CellLabelRect is in global coordinates: the cell's top-left point mapped out of the viewport.
  EXPECT_EQ(list.CellLabelRect(3, 1).topLeft(),
            list.viewport()->mapToGlobal(list.visualRect(list.model()->index(3, 1)).topLeft()));

  QMouseEvent doubled(QEvent::MouseButtonDblClick, cell, list.viewport()->mapToGlobal(cell), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(list.viewport(), &doubled);
  EXPECT_EQ(twice, (std::vector<std::pair<int, int>>{{2, 1}}));
}

}  // namespace

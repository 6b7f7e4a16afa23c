// Readable at any font: at the desktop's font and at one and a half times
// it, every label, button, radio button, check box, frame title and column
// heading of every window fits its place, and a message box is wide enough
// for its caption. Each window is saved as a screenshot at both sizes.
#include <climits>
#include <cmath>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>

#include "gui/dialogunits.h"
#include "gui/infodialog.h"
#include "gui/listview.h"
#include "gui/shellservices.h"
#include "guitesting.h"

namespace {

// This gives the widget's class name and its "controlid" property for failure messages. A widget
// without the property shows 0.
std::string nameof(QWidget* widget) {
  return widget->metaObject()->className() + std::string(" ") + std::to_string(widget->property("controlid").toInt());
}

// Whether the text of each control fits the room the style leaves it.
void expecteverytextfits(QWidget* window) {
  QStyle* style = window->style();
  for (QLabel* label : window->findChildren<QLabel*>()) {
    // A label is measured by the text shownlabel makes of it. Wrapping is done at the label's
    // content width with a practically unlimited height, so both the wrapped width and the wrapped
    // height must fit the content rectangle.
    QString text = shownlabel(label->text().toStdString());
    if (text.isEmpty()) continue;
    QRect room = label->contentsRect();
    QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, room.width(), INT_MAX / 2), Qt::TextWordWrap, text);
    EXPECT_LE(needed.width(), room.width()) << text.toStdString();
    EXPECT_LE(needed.height(), room.height()) << text.toStdString();
  }
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    QString text = shownlabel(button->text().toStdString());
    if (text.isEmpty()) continue;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    // Radio buttons and check boxes use their own content sub-elements, and anything else is
    // measured as a push button. The style's content rectangle must be at least as wide as the
    // shown text's advance.
    QStyle::SubElement contents = qobject_cast<QRadioButton*>(button) ? QStyle::SE_RadioButtonContents
                                  : qobject_cast<QCheckBox*>(button)  ? QStyle::SE_CheckBoxContents
                                                                       : QStyle::SE_PushButtonContents;
    EXPECT_GE(style->subElementRect(contents, &option, button).width(), button->fontMetrics().horizontalAdvance(text))
        << nameof(button) << " " << text.toStdString();
  }
  // A group box narrower than its minimum size hint does not give its title the room the style
  // asks for.
  for (QGroupBox* frame : window->findChildren<QGroupBox*>())
    EXPECT_GE(frame->width(), frame->minimumSizeHint().width()) << frame->title().toStdString();
}

// Each heading's section must be at least as wide as the header's size hint for that column.
void expecteveryheadingfits(ListView& list) {
  QHeaderView* header = list.header();
  for (int column = 0; column < list.GetColumnCount(); ++column)
    EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << list.GetColumnTitle(column);
}

// The parameter scales the desktop font for the whole test. SetUp applies it, and TearDown
// restores the saved font so later tests see the real desktop.
class FontTest : public GuiTest, public testing::WithParamInterface<double> {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    desktop_ = QApplication::font();
    QFont font = desktop_;
    // A factor of 1.5 turns a 9-point desktop font into 13.5 points.
    font.setPointSizeF(desktop_.pointSizeF() * GetParam());
    QApplication::setFont(font);
  }
  void TearDown() override {
    QApplication::setFont(desktop_);
    GuiTest::TearDown();
  }
  // Screenshots at the scaled size get a "-large" suffix, so they do not overwrite the
  // desktop-size files.
  std::string suffix() const { return GetParam() == 1.0 ? "" : "-large"; }

 private:
  QFont desktop_;
};

TEST_P(FontTest, EveryTextOfEveryWindowFits) {
  for (const DialogTemplate* layout : alldialogtemplates()) {
    SCOPED_TRACE("template " + std::to_string(layout->id));
    Dialog dialog(layout->id);
    ASSERT_TRUE(dialog.Create());
    // The window is shown, and its events are handled, before it is measured, so the style has
    // laid it out.
    dialog.ShowWindow(true);
    QCoreApplication::processEvents();
    expecteverytextfits(dialog.window());
    savescreenshot(dialog.window(), "font-" + std::to_string(layout->id) + suffix());
    dialog.DestroyWindow();
  }
}

TEST_P(FontTest, EveryColumnHeadingOfTheInformationWindowFits) {
  // The information window opens with no owner and is deleted at the end, so each parameter starts
  // afresh.
  ArchiveInfoDialog* info = OpenInfoDialog(session, nullptr);
  QCoreApplication::processEvents();
  expecteveryheadingfits(*info->m_headerList);
  expecteveryheadingfits(*info->m_fileList);
  savescreenshot(info->window(), "font-information-window" + suffix());
  delete info;
}

TEST_P(FontTest, MessageBoxesAreWideEnoughForTheirCaptions) {
  QFontMetrics metrics(QApplication::font());
  for (const char* caption : {"Kavrel Message Centre", "Message Central", "Error message", "Error Message"}) {
    SCOPED_TRACE(caption);
    // The inspect answer sees the box before the OK click closes it. The box must be at least as
    // wide as the caption's advance plus three line heights.
    hook.script = {answer::inspect([&](QWidget* box) {
                     // The caption, and three buttons a line's height square beside it.
                     EXPECT_GE(box->width(), metrics.horizontalAdvance(caption) + 3 * metrics.height());
                     savescreenshot(box, std::string("font-message-box-") + caption + suffix());
                   }),
                   answer::click(idok)};
    MessageBox(nullptr, "Invalid Passphrase", caption);
  }
}

// Test names show the size instead of a bare index: DesktopFont for 1.0 and OneAndAHalfTimesIt for
// 1.5.
INSTANTIATE_TEST_SUITE_P(Sizes, FontTest, testing::Values(1.0, 1.5),
                         [](const testing::TestParamInfo<double>& info) {
                           return info.param == 1.0 ? std::string("DesktopFont") : std::string("OneAndAHalfTimesIt");
                         });

}  // namespace

#include "gui/dialogunits.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>
#include <QStyle>

#include "gui/dialogtemplate.h"

namespace {

// The point size the templates were laid out for, and the average
// character width in pixels of the font list columns were measured in.
constexpr double templatepointsize = 9.0;
constexpr int columnreferencewidth = 6;

// The narrowest width at which `text` wraps between words into `height`
// pixels; never less than its longest word.
int wrappedwidth(const QString& text, const QFontMetrics& metrics, int height) {
  int low = 0, high = metrics.horizontalAdvance(text);
  for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) low = std::max(low, metrics.horizontalAdvance(word));
  auto fits = [&](int width) {
    return metrics.boundingRect(QRect(0, 0, width, INT_MAX / 2), Qt::TextWordWrap, text).height() <= height;
  };
  if (fits(low)) return low;
  while (low + 1 < high) {
    int middle = (low + high) / 2;
    (fits(middle) ? high : low) = middle;
  }
  return high;
}

// The width in pixels a control's text needs in `metrics`, the style's
// margins and indicators included; 0 for controls without text.
int neededwidth(const ControlTemplate& control, const QFontMetrics& metrics, int height) {
  const QString text = shownlabel(control.text);
  if (text.isEmpty()) return 0;
  const QStyle* style = QApplication::style();
  const int textwidth = metrics.horizontalAdvance(text);
  switch (control.kind) {
    case ControlKind::Label:
      return height >= 2 * metrics.height() ? wrappedwidth(text, metrics, height) : textwidth;
    case ControlKind::Button:  // inside the frame, a blank's width either side
      return textwidth + 2 * (style->pixelMetric(QStyle::PM_DefaultFrameWidth) + metrics.horizontalAdvance(' '));
    case ControlKind::RadioButton:
      return textwidth + style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
             style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
    case ControlKind::CheckBox:
      return textwidth + style->pixelMetric(QStyle::PM_IndicatorWidth) +
             style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    case ControlKind::GroupBox:
      return textwidth + 2 * metrics.height();
    default:
      return 0;
  }
}

}  // namespace

QFont templatefont(const std::string& face, int pointsize) {
  QString family = QString::fromStdString(face);
  if (family.startsWith('@')) family.remove(0, 1);
  QFont font = QApplication::font();
  const double desktopsize = font.pointSizeF() > 0 ? font.pointSizeF() : templatepointsize;
  if (QFontDatabase::hasFamily(family)) font.setFamily(family);
  font.setPointSizeF(pointsize * desktopsize / templatepointsize);
  return font;
}

QString shownlabel(const std::string& text) {
  std::string shown;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '&' && k + 1 < text.size()) ++k;
    shown += text[k];
  }
  return QString::fromStdString(shown);
}

DialogUnits::DialogUnits(const QFont& font, double widening) : widening_(std::max(widening, 1.0)) {
  QFontMetrics metrics(font);
  // The average width is taken over the 52 letters, rounded, as the
  // templates' own measure was.
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  basewidth_ = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
  baseheight_ = metrics.height();
  if (basewidth_ < 1) basewidth_ = 1;
  if (baseheight_ < 1) baseheight_ = 1;
}

int DialogUnits::x(int units) const {
  return static_cast<int>(std::lround(units * basewidth_ * widening_ / 4.0));
}
int DialogUnits::y(int units) const { return (units * baseheight_ + 4) / 8; }

QRect DialogUnits::rect(int left, int top, int width, int height) const {
  return QRect(x(left), y(top), x(width), y(height));
}

DialogUnits templateunits(const DialogTemplate& layout) {
  const QFont font = templatefont(layout.fontface, layout.pointsize);
  const QFontMetrics metrics(font);
  const DialogUnits plain(font);
  double widening = 1.0;
  for (const ControlTemplate& control : layout.controls) {
    const int available = plain.x(control.width);
    const int needed = neededwidth(control, metrics, plain.y(control.height));
    // One pixel more, for the rounding of the wider units and of the text.
    if (available > 0 && needed > available) widening = std::max(widening, (needed + 1.0) / available);
  }
  return DialogUnits(font, widening);
}

int scaledcolumnwidth(int width, const QFont& font) {
  return width * DialogUnits(font).basewidth() / columnreferencewidth;
}

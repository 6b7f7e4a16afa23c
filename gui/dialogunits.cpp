#include "gui/dialogunits.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>

QFont templatefont(const std::string& face, int pointsize) {
  QString family = QString::fromStdString(face);
  if (family.startsWith('@')) family.remove(0, 1);
  QFont font = QApplication::font();
  if (QFontDatabase::hasFamily(family)) font.setFamily(family);
  font.setPointSize(pointsize);
  return font;
}

DialogUnits::DialogUnits(const QFont& font) {
  QFontMetrics metrics(font);
  // The average width is taken over the 52 letters, rounded, as the
  // templates' own measure was.
  static const QString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  basewidth_ = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
  baseheight_ = metrics.height();
  if (basewidth_ < 1) basewidth_ = 1;
  if (baseheight_ < 1) baseheight_ = 1;
}

int DialogUnits::x(int units) const { return (units * basewidth_ + 2) / 4; }
int DialogUnits::y(int units) const { return (units * baseheight_ + 4) / 8; }

QRect DialogUnits::rect(int left, int top, int width, int height) const {
  return QRect(x(left), y(top), x(width), y(height));
}

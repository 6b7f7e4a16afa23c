// Dialog units: a template's layout measured in fractions of its font's
// average character (a quarter of its width across, an eighth of its height
// down), so a window keeps its proportions whatever face and size it ends
// up with. Where a face sets a template's texts wider than their places,
// the units across grow until every text fits.
#pragma once

#include <string>

#include <QFont>
#include <QRect>
#include <QString>

struct DialogTemplate;

// The template's face at its point size, scaled as the desktop's font is
// scaled from 9 points (the size the templates were laid out for), so a
// user's larger font makes larger windows. A leading '@' is dropped; a face
// the platform does not have falls back to the application's default face.
QFont templatefont(const std::string& face, int pointsize);

// A control's text as it is shown: "&&" is one '&', a single '&' only
// marks the letter after it.
QString shownlabel(const std::string& text);

class DialogUnits {
 public:
  // `widening` stretches the units across (1: as the font measures them).
  explicit DialogUnits(const QFont& font, double widening = 1.0);

  int x(int units) const;  // horizontal units to pixels
  int y(int units) const;  // vertical units to pixels
  QRect rect(int x, int y, int width, int height) const;

  int basewidth() const { return basewidth_; }
  int baseheight() const { return baseheight_; }

 private:
  int basewidth_;   // average character width in pixels
  int baseheight_;  // character height in pixels
  double widening_;
};

// The units `layout` is built with: its font's, widened so that every
// label, button, radio button, check box and frame title fits its place.
DialogUnits templateunits(const DialogTemplate& layout);

// A list column's width for `font`: `width` pixels of the classic 8-point
// dialog font (6 pixels to an average character), scaled to the font.
int scaledcolumnwidth(int width, const QFont& font);

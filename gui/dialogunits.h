// Dialog units: a template's layout measured in fractions of its font's
// average character (a quarter of its width across, an eighth of its height
// down), so a window keeps its proportions whatever face it ends up with.
#pragma once

#include <string>

#include <QFont>
#include <QRect>

// The template's face at its point size. A leading '@' is dropped; a face
// the platform does not have falls back to the application's default face.
QFont templatefont(const std::string& face, int pointsize);

class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);

  int x(int units) const;  // horizontal units to pixels
  int y(int units) const;  // vertical units to pixels
  QRect rect(int x, int y, int width, int height) const;

  int basewidth() const { return basewidth_; }
  int baseheight() const { return baseheight_; }

 private:
  int basewidth_;   // average character width in pixels
  int baseheight_;  // character height in pixels
};

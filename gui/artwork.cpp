/*
 * Draws the program's icons and banners with QPainter instead of loading image files. Every icon
 * is drawn in a 32 x 32 unit space that drawicon scales to the requested side, so one drawing
 * serves every size. drawiconbody picks the drawing by id and builds it from three shared pieces:
 * the box, an arrow and a lettered disc. isicon lists the same ids and turns away any other.
 * loadicon gathers several drawn sizes into one QIcon, and drawbitmap paints the two banners,
 * whose lettering is sized to fit the band.
 */
#include "gui/artwork.h"

#include <algorithm>
#include <cmath>

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "gui/resources.h"

namespace {

// The three shared colours: ink outlines and fills, accent marks the band and the banner's right
// end, and paper is the light fill and the lettering.
const QColor ink(0x1f, 0x3b, 0x5c);
const QColor accent(0xe0, 0x8a, 0x1e);
const QColor paper(0xf4, 0xf1, 0xe8);

// The archive box every icon is built on: a crate seen from the front, with
// a band across its lid. The painter's window is 32 x 32.
void drawbox(QPainter& p, QColor body) {
  // The lid is one unit wider on each side than the body, so it overhangs. The band is painted
  // last and without a pen, so it lies over both, from x 14 to 18 around the centre line at 16.
  p.setPen(QPen(ink, 1.5));
  p.setBrush(body);
  p.drawRoundedRect(QRectF(5, 11, 22, 17), 2, 2);
  p.setBrush(body.darker(115));
  p.drawRect(QRectF(4, 8, 24, 5));
  p.setPen(Qt::NoPen);
  p.setBrush(accent);
  p.drawRect(QRectF(14, 8, 4, 20));
}

void drawarrow(QPainter& p, QPointF from, QPointF to, QColor colour) {
  p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(from, to);
  // The unit vector along the shaft and its perpendicular place the head. For (16,0) to (16,15)
  // the tip is (16,17) and the base corners are (12,10) and (20,10). The tip stands 2 beyond the
  // end, which covers the shaft's round cap of 1.5.
  QPointF along = to - from;
  double length = std::hypot(along.x(), along.y());
  QPointF unit = along / length, side(-unit.y(), unit.x());
  QPolygonF head{to + unit * 2, to - unit * 5 + side * 4, to - unit * 5 - side * 4};
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPolygon(head);
}

// The disc spans 4 to 28 on both axes, and the glyph is centred in the same rectangle, so both
// share the centre (16,16).
void drawglyph(QPainter& p, const QString& glyph, QColor fill) {
  p.setPen(QPen(ink, 1.5));
  p.setBrush(fill);
  p.drawEllipse(QRectF(4, 4, 24, 24));
  QFont font = p.font();
  font.setBold(true);
  font.setPixelSize(17);
  p.setFont(font);
  p.setPen(paper);
  p.drawText(QRectF(4, 4, 24, 24), Qt::AlignCenter, glyph);
}

void drawiconbody(QPainter& p, int id) {
  switch (id) {
    case resource::programicon:
      drawbox(p, QColor(0xc8, 0x9b, 0x5a));
      break;
    // The outline runs from (21,1) straight to (28,8), which cuts off the corner; the polyline
    // then draws the fold behind it.
    case resource::archivefileicon: {  // a sheet with a folded corner, the box on it
      QPainterPath sheet;
      sheet.moveTo(5, 1);
      sheet.lineTo(21, 1);
      sheet.lineTo(28, 8);
      sheet.lineTo(28, 31);
      sheet.lineTo(5, 31);
      sheet.closeSubpath();
      p.setPen(QPen(ink, 1.5));
      p.setBrush(paper);
      p.drawPath(sheet);
      p.drawPolyline(QPolygonF{QPointF(21, 1), QPointF(21, 8), QPointF(28, 8)});
      // save and restore keep the shrink and shift to the small box, so nothing drawn later
      // inherits them. At 0.6 the box's x 4..28 lands at 9.9..24.3, inside the sheet.
      p.save();
      p.translate(7.5, 10);
      p.scale(0.6, 0.6);
      drawbox(p, QColor(0xc8, 0x9b, 0x5a));
      p.restore();
      break;
    }
    case resource::createicon:  // into the box
      drawbox(p, QColor(0xc8, 0x9b, 0x5a));
      // The shaft ends at 15 and the tip at 17, inside the body below the lid, so the arrow reads
      // as going in.
      drawarrow(p, QPointF(16, 0), QPointF(16, 15), QColor(0x2e, 0x8b, 0x3e));
      break;
    case resource::extracticon:  // out of the box
      drawbox(p, QColor(0xc8, 0x9b, 0x5a));
      drawarrow(p, QPointF(16, 20), QPointF(27, 3), QColor(0x2a, 0x6f, 0xb5));
      break;
    case resource::viewicon: {  // a lens over the box
      drawbox(p, QColor(0xc8, 0x9b, 0x5a));
      // The handle is drawn before the lens so the lens covers its start. The lens brush has alpha
      // 220, so the box stays faintly visible through it.
      p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(20, 20), QPointF(29, 29));
      p.setPen(QPen(ink, 2));
      p.setBrush(QColor(0xd8, 0xec, 0xf8, 220));
      p.drawEllipse(QPointF(14, 14), 8, 8);
      break;
    }
    case resource::helpicon:
      drawglyph(p, "?", QColor(0x2a, 0x6f, 0xb5));
      break;
    case resource::abouticon:
      drawglyph(p, "i", QColor(0x2e, 0x8b, 0x3e));
      break;
    case resource::saveexiticon: {  // a sheet of log lines and a door arrow
      p.setPen(QPen(ink, 1.5));
      p.setBrush(paper);
      p.drawRect(QRectF(3, 3, 17, 24));
      p.setPen(QPen(ink.lighter(160), 1.5));
      // Four log lines, at y 9, 13, 17 and 21.
      for (int line = 0; line < 4; ++line) p.drawLine(QPointF(6, 9 + 4 * line), QPointF(17, 9 + 4 * line));
      drawarrow(p, QPointF(14, 22), QPointF(30, 22), QColor(0xb5, 0x3a, 0x2a));
      break;
    }
    default:
      break;
  }
}

// The gate for drawicon and loadicon. An id handled in drawiconbody but missing here is never
// drawn.
bool isicon(int id) {
  switch (id) {
    case resource::programicon:
    case resource::archivefileicon:
    case resource::createicon:
    case resource::extracticon:
    case resource::viewicon:
    case resource::helpicon:
    case resource::abouticon:
    case resource::saveexiticon:
      return true;
    default:
      return false;
  }
}

// The product banner: the name on a band that fades from ink to accent.
void drawbanner(QPainter& p, QSize size, const QString& words, bool withbox) {
  // The gradient runs left to right, holding lightened ink up to 75% of the width and reaching
  // accent only at the right edge.
  QRectF area(0, 0, size.width(), size.height());
  QLinearGradient band(area.topLeft(), area.topRight());
  band.setColorAt(0, ink);
  band.setColorAt(0.75, ink.lighter(140));
  band.setColorAt(1, accent);
  p.setPen(Qt::NoPen);
  p.setBrush(band);
  p.drawRoundedRect(area, 3, 3);
  double left = 4;
  // The box fills a square of height - 2 pixels, one pixel in from the top. For a height of 34 the
  // scale is 1 and the text starts at 38.
  if (withbox) {
    double side = size.height() - 2.0;
    p.save();
    p.translate(2, 1);
    p.scale(side / 32.0, side / 32.0);
    drawbox(p, QColor(0xc8, 0x9b, 0x5a));
    p.restore();
    left = side + 6;
  }
  // The largest letters that fit the band's height and what is left of its width.
  QRectF room(left, 0, size.width() - left - 4, size.height());
  QFont font = p.font();
  font.setBold(true);
  // Tries sizes downward from 70% of the height until the words fit. The smallest size tried is 7,
  // which is used even when it does not fit. When 70% of the height is 6 or less, no size is set
  // and the painter's font size stays.
  for (int pixels = std::max(6, size.height() * 7 / 10); pixels > 6; --pixels) {
    font.setPixelSize(pixels);
    if (QFontMetricsF(font).horizontalAdvance(words) <= room.width()) break;
  }
  p.setFont(font);
  p.setPen(paper);
  p.drawText(room, Qt::AlignVCenter | Qt::AlignLeft, words);
}

}  // namespace

// Only the two banner ids are drawn, and an empty size gives a null pixmap. The transparent fill
// lets the rounded corners show what lies behind.
QPixmap drawbitmap(int id, QSize size) {
  if ((id != resource::banner && id != resource::aboutbanner) || size.isEmpty()) return {};
  QPixmap pixmap(size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  if (id == resource::banner)
    drawbanner(p, size, "KAVREL  archiver", true);
  else
    drawbanner(p, size, "BETA edition", false);
  return pixmap;
}

// Scaling by side / 32 makes the 32-unit drawing fill the image; a side of 16 halves every
// coordinate.
QImage drawicon(int id, int side) {
  if (!isicon(id) || side <= 0) return {};
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(side / 32.0, side / 32.0);
  drawiconbody(p, id);
  return image;
}

// Each of the five sizes is drawn separately rather than scaled from one, so small icons stay
// sharp; QIcon picks among them when shown.
QIcon loadicon(int id) {
  if (!isicon(id)) return {};
  QIcon icon;
  for (int side : {16, 24, 32, 48, 64}) icon.addPixmap(QPixmap::fromImage(drawicon(id, side)));
  return icon;
}

// The program's bitmaps and icons, drawn by the program itself at the size
// they are shown, so they stay sharp at any scale and need no image files.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>

// Bitmap `id` (169 banner, 172 About banner) at `size` pixels; an empty
// pixmap for a number that is no bitmap.
QPixmap drawbitmap(int id, QSize size);
// Icon `id` (130 program, 131 archive file, 163 create, 164 extract, 165
// view, 166 help, 167 about, 168 save log and exit) in the usual sizes; a
// null icon for a number that is no icon.
QIcon loadicon(int id);
// Icon `id` drawn `side` pixels square (the desktop's icon theme takes
// them at 16 to 256); a null image for a number that is no icon.
QImage drawicon(int id, int side);

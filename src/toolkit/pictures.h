#pragma once

// The class library's pictures: a bitmap read from its BMP file, a picture
// with a see-through colour, and pictures at the screen's density without
// new colours.

#include <QImage>
#include <QPixmap>
#include <QString>

// One of the window's pictures, from its BMP file. 24-bit uncompressed
// files are read directly into the screen's pixel format; anything else
// goes to Qt's general image reader.
QImage LoadPicture(const QString &path);

// A picture with a see-through colour: drawn without the pixels of the
// exact colour of its lower-left pixel. Nearly equal colours stay opaque.
// At a device pixel ratio other than 1 its pixels are repeated, never
// blended, so that no new colour appears.
QPixmap KeyedPixmap(const QImage &picture, qreal devicePixelRatio = 1.0);

// A picture at the screen's density, its pixels repeated, never blended.
QPixmap CrispPixmap(const QImage &picture, qreal devicePixelRatio);

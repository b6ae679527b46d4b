#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtGui/QImage>

// Pictures the library keeps as its own files and refers to by local file
// URLs in its records: the areas highlighted on PDF pages and the covers the
// user chose for books.
namespace KeptPictures {

// Keeps a highlighted area as "<local data>/books/highlights/<uuid>.png";
// answers its file URL as text, or an empty string when it could not be kept.
QString keepHighlightImage(const QImage &image);

// Keeps the picture at path, bounded to 540 x 776, as
// "<local data>/books/covers/<sha1 of the JPEG>.jpg"; answers the cover
// object {"url", "width", "height"}, or an empty object on failure.
QJsonObject keptCover(const QString &path);

} // namespace KeptPictures

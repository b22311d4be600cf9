#include "ui/PointerFile.h"

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QtEndian>

namespace terravol {

namespace {

// A cursor file opens with a directory (reserved 0, type 2, count) whose first entry holds the hot spot
// where an icon file holds planes and bits per pixel.
constexpr int kDirectorySize = 6;
constexpr int kHotSpotOffset = kDirectorySize + 4;
constexpr quint16 kCursorType = 2;

} // namespace

std::optional<QCursor> pointerFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < kHotSpotOffset + 4 || qFromLittleEndian<quint16>(bytes.constData() + 2) != kCursorType)
        return std::nullopt;
    const QImage picture = QImage::fromData(bytes, "CUR");
    if (picture.isNull())
        return std::nullopt;
    return QCursor(QPixmap::fromImage(picture), qFromLittleEndian<quint16>(bytes.constData() + kHotSpotOffset),
                   qFromLittleEndian<quint16>(bytes.constData() + kHotSpotOffset + 2));
}

} // namespace terravol

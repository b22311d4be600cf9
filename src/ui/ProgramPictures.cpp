/*
 * Paints the pictures at run time with QPainter. Toolbar icons and the program's own tile go
 * through the same tile routine and differ only in glyph, colour and size. The splash is built in
 * layers instead, gradient first, then the cross-section, then the title, so a later layer covers
 * an earlier one.
 */
#include "ui/ProgramPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "platform/messages/MessageService.h"

namespace terravol {

namespace {

QPixmap glyphTile(const QString &glyph, const QColor &tile, int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap's content is undefined, so it is cleared first: the corners outside the rounded
    // tile must stay transparent.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tile);
    // Inset by one pixel on each side, with corners of a sixth of the size: at 48 the tile is 46
    // wide with a radius of 8.
    painter.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 6.0, size / 6.0);
    QFont font = painter.font();
    // Three fifths of the tile in whole pixels, rounded down: 16 gives 9, 48 gives 28.
    font.setPixelSize(size * 3 / 5);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
    return pixmap;
}

// A roadbed on its ground line: what the program is about, in one picture.
void drawCrossSection(QPainter &painter, const QRectF &area)
{
    // Maps fractions of the area to points, y growing downwards: in a 400 by 200 area at the
    // origin, (0.3, 0.35) becomes (120, 70).
    const auto at = [&area](double x, double y) {
        return QPointF(area.left() + x * area.width(), area.top() + y * area.height());
    };
    QPainterPath ground(at(0.0, 0.75));
    ground.cubicTo(at(0.25, 0.55), at(0.5, 0.95), at(1.0, 0.6));
    QPainterPath roadbed(at(0.05, 0.8));
    roadbed.lineTo(at(0.3, 0.35));
    roadbed.lineTo(at(0.7, 0.35));
    roadbed.lineTo(at(0.95, 0.8));
    painter.setPen(QPen(QColor(0x8d, 0x6e, 0x3f), 3));
    painter.drawPath(ground);
    painter.setPen(QPen(QColor(0xf0, 0xc0, 0x40), 4));
    painter.drawPath(roadbed);
}

} // namespace

QIcon glyphIcon(const QString &glyph, const QColor &tile)
{
    QIcon icon;
    for (int size : {16, 24, 32, 48})
        icon.addPixmap(glyphTile(glyph, tile, size));
    return icon;
}

QPixmap programPicture(int size)
{
    return glyphTile(QStringLiteral("路"), QColor(0x1f, 0x5f, 0x8b), size);
}

QPixmap splashPicture(const QSize &size)
{
    QPixmap pixmap(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x10, 0x3a, 0x5c));
    sky.setColorAt(1, QColor(0x3d, 0x7e, 0xa6));
    painter.fillRect(pixmap.rect(), sky);
    drawCrossSection(painter,
                     QRectF(size.width() * 0.1, size.height() * 0.3, size.width() * 0.8, size.height() * 0.5));
    QFont font = painter.font();
    font.setPixelSize(size.height() / 10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, size.height() / 12, size.width(), size.height() / 5), Qt::AlignCenter,
                     kApplicationTitle);
    return pixmap;
}

} // namespace terravol

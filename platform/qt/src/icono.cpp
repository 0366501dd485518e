/*
 * Draws the programs' icon in code with QPainter. pintar paints one square pixmap from a fixed
 * 64-unit grid, and icono_orvex gathers several sizes into one QIcon, from which Qt picks the
 * closest size for each place a window shows it.
 */
#include "platform/icono.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace platform {

namespace {

// Paints the icon on a 64 × 64 grid scaled to `lado` pixels.
QPixmap pintar(int lado) {
    QPixmap p(lado, lado);
    // A new QPixmap's contents are undefined, so it is filled transparent to keep the corners
    // outside the sheet see-through.
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // Scaling by lado/64 keeps every coordinate below in grid units; at lado 16 one unit is a
    // quarter pixel.
    g.scale(lado / 64.0, lado / 64.0);
    // The sheet with its folded corner.
    QPainterPath hoja;
    hoja.moveTo(12, 4);
    hoja.lineTo(42, 4);
    hoja.lineTo(54, 16);
    hoja.lineTo(54, 60);
    hoja.lineTo(12, 60);
    hoja.closeSubpath();
    g.setPen(QPen(QColor(0x3a, 0x4a, 0x5c), 2));
    g.setBrush(QColor(0xfa, 0xfb, 0xfd));
    g.drawPath(hoja);
    QPainterPath pliegue;
    pliegue.moveTo(42, 4);
    pliegue.lineTo(42, 16);
    pliegue.lineTo(54, 16);
    g.setBrush(QColor(0xd5, 0xdd, 0xe8));
    g.drawPath(pliegue);
    // The form's lines.
    g.setPen(QPen(QColor(0x7f, 0x9c, 0xc4), 3, Qt::SolidLine, Qt::RoundCap));
    for (int y : {22, 30, 38}) g.drawLine(19, y, 47, y);
    g.drawLine(19, 46, 33, 46);
    // The check mark.
    g.setPen(QPen(QColor(0x1e, 0x9e, 0x4a), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    g.setBrush(Qt::NoBrush);
    QPainterPath marca;
    marca.moveTo(32, 47);
    marca.lineTo(40, 55);
    marca.lineTo(58, 33);
    g.drawPath(marca);
    return p;
}

}  // namespace

QIcon icono_orvex() {
    QIcon icono;
    // Seven sizes, from 16 to 256 pixels, each painted directly rather than scaled from one
    // bitmap.
    for (int lado : {16, 24, 32, 48, 64, 128, 256}) icono.addPixmap(pintar(lado));
    return icono;
}

}  // namespace platform

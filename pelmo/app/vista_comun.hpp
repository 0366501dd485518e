// What the editor's view files share: twips to pixels, colours, fonts and
// the small widget builders every window uses.
#pragma once

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QRect>
#include <QString>
#include <string_view>

#include "pelmo/comun.hpp"
#include "platform/qt_port.hpp"

namespace pelmo::ui {

// Twips to logical pixels; Qt scales logical pixels with the screen.
inline int px(int twips) {
    return (twips + kTwipsPorPixel / 2) / kTwipsPorPixel;
}
inline QRect px(Rect r) {
    return QRect(px(r.left), px(r.top), px(r.width), px(r.height));
}
inline int twips(int pixels) {
    return pixels * kTwipsPorPixel;
}
inline Rect twips(const QRect& r) {
    return {twips(r.x()), twips(r.y()), twips(r.width()), twips(r.height())};
}

// &H00BBGGRR as a Qt colour.
inline QColor qcolor(Color c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

inline QFont fuente(double puntos, bool negrita = false, const char* familia = nullptr) {
    QFont f = QApplication::font();
    if (familia) f.setFamily(QString::fromLatin1(familia));
    f.setPointSizeF(puntos);
    f.setBold(negrita);
    return f;
}
// "Arial Narrow": the condensed sans-serif face.
inline QFont angosta(double puntos, bool negrita) {
    QFont f = fuente(puntos, negrita, "DejaVu Sans Condensed");
    f.setStretch(QFont::Condensed);
    return f;
}

inline QString qt(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

inline QLabel* etiqueta(QWidget* parent, const char* nombre, const QString& texto, Rect r,
                        Qt::Alignment al = Qt::AlignLeft | Qt::AlignVCenter, bool borde = false) {
    auto* l = new QLabel(texto, parent);
    l->setObjectName(QString::fromLatin1(nombre));
    l->setGeometry(px(r));
    l->setAlignment(al);
    l->setWordWrap(true);
    if (borde) {
        l->setFrameShape(QFrame::Box);
        l->setFrameShadow(QFrame::Plain);
    }
    return l;
}

inline QGroupBox* marco_titulo(QWidget* parent, const char* nombre, const QString& titulo, Rect r,
                               const QFont& f) {
    auto* g = new QGroupBox(titulo, parent);
    g->setObjectName(QString::fromLatin1(nombre));
    g->setGeometry(px(r));
    g->setFont(f);
    QPalette p = g->palette();
    p.setColor(QPalette::WindowText, qcolor(color::azul_oscuro));
    g->setPalette(p);
    g->setStyleSheet(QStringLiteral("QGroupBox{color:#000080;font-weight:bold}"));
    return g;
}

// A field's background with a text colour that reads on it, whatever the
// desktop's theme gives fields (light text on a dark theme).
inline void fondo(QWidget* w, Color c) {
    QPalette p = w->palette();
    const QColor b = qcolor(c);
    p.setColor(QPalette::Base, b);
    // Perceived brightness: yellow and green are light, dark blue is not.
    const int brillo = (299 * b.red() + 587 * b.green() + 114 * b.blue()) / 1000;
    p.setColor(QPalette::Text, brillo > 128 ? Qt::black : Qt::white);
    w->setPalette(p);
}

}  // namespace pelmo::ui

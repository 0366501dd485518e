// The summary box frmTotales.
#include "vista.hpp"

#include <QLineEdit>

#include "pelmo/editor.hpp"
#include "platform/text.hpp"
#include "vista_comun.hpp"

namespace pelmo {

using namespace ui;

void Vista::construir_totales(QWidget* w) {
    w->setFixedSize(px(12060), px(1815));
    auto* f =
        marco_titulo(w, "FrameTotales", QStringLiteral("CUADRO RESUMEN FINAL DE LA DECLARACION"),
                     {630, 150, 11295, 1560}, angosta(8.25, true));
    // The headings wrap and align to the top, so the long text stays within its column above the
    // total.
    auto* h1 = etiqueta(f, "Label_Monto", QStringLiteral("MONTO ACTUALIZADO DONACIONES"),
                        {1695, 225, 2970, 840}, Qt::AlignHCenter | Qt::AlignTop, true);
    auto* h2 = etiqueta(f, "Label_Casos", qt("Nº DE CASOS INFORMADOS"), {4680, 240, 1680, 840},
                        Qt::AlignHCenter | Qt::AlignTop, true);
    // The margins keep the wrapped heading text off the label's edges.
    for (QLabel* l : {h1, h2}) {
        l->setFont(fuente(7.5, true));
        l->setContentsMargins(2, 4, 2, 2);
    }
    etiqueta(f, "Label_C6", QStringLiteral("(C6)"), {3000, 705, 500, 240})->setFont(fuente(6.75));
    etiqueta(f, "Label_C8", QStringLiteral("(C8)"), {5280, 720, 500, 240})->setFont(fuente(6.75));
    // The two totals are bound as Campo::Totales with indexes 1 and 2, so refrescar writes the
    // logic's values into them. The amounts sit against the right edge.
    campo(f, "Totales_1", {Campo::Totales, 1}, {1680, 1095, 2985, 285})
        ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    campo(f, "Totales_2", {Campo::Totales, 2}, {4680, 1095, 1680, 285})
        ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

}  // namespace pelmo

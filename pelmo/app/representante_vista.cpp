// The legal representative's window frmRutRepresentateLegal.
#include "vista.hpp"

#include "pelmo/editor.hpp"
#include "platform/text.hpp"
#include "vista_comun.hpp"

namespace pelmo {

using namespace ui;

void Vista::construir_representante(QWidget* w) {
    w->setFixedSize(px(4095), px(1080));
    auto* f =
        marco_titulo(w, "FrameRutRepresentanteLegal", QStringLiteral("RUT REPRESENTANTE LEGAL"),
                     {630, 135, 2835, 795}, angosta(8.25, true));
    // Both boxes are bound to logic fields, so campo registers them for focus and key handling,
    // and refrescar fills their text, length limit and background.
    campo(f, "txtRutRepresentanteLegal", {Campo::txtRutRepresentanteLegal}, {510, 300, 1455, 285});
    campo(f, "txtDvRepresentanteLegal", {Campo::txtDvRepresentanteLegal}, {2025, 300, 375, 285});
}

}  // namespace pelmo

// The informados grid frmInformados: three lines of six cells, the line
// numbers and the legal-basis list.
#include "vista.hpp"

#include <QComboBox>
#include <QLineEdit>

#include "pelmo/editor.hpp"
#include "platform/text.hpp"
#include "vista_comun.hpp"

namespace pelmo {

using namespace ui;

void Vista::construir_informados(QWidget* w) {
    // The window has a fixed size: the grid is laid out at absolute positions.
    w->setFixedSize(px(11535), px(1995));
    auto* f =
        marco_titulo(w, "FrameDatosInformados", qt("Sección B: DATOS DE LOS INFORMADOS ( Donante)"),
                     {120, 0, 11535, 1935}, angosta(8.25, true));
    // The frame's caption starts after the "(C4)" in the corner.
    f->setStyleSheet(
        QStringLiteral("QGroupBox{color:#000080;font-weight:bold}"
                       "QGroupBox::title{subcontrol-origin:margin;left:24px}"));
    // The label is created after the frame and overlaps its left corner (0 to 420 against the
    // frame starting at 120). raise keeps it above the group box.
    auto* c4 = etiqueta(w, "Label_C4", QStringLiteral("(C4)"), {0, 0, 420, 200});
    c4->setFont(fuente(6.75));
    c4->raise();
    // A column heading: its text and its horizontal place and width. All headings share top 240
    // and height 855.
    struct Titulo {
        const char* texto;
        int left, width;
    };
    // The padding spaces in these texts are removed by trimmed() when the label is made.
    const Titulo titulos[] = {
        {"    Nº      ", 120, 495},
        {"        RUT DONANTE                        ", 600, 1935},
        {"TEXTO LEGAL BAJO LA CUAL SE EFECTUA LA DONACION", 2520, 3615},
        {"MONTO ANUAL ACTUALIZADO DE LA DONACION VALORIZADA EN DINERO( $)", 6120, 2295},
        {"FECHA RECEPCION DONACION  (DDMMAAAA)", 8400, 1455},
        {"N° CERTIFICADO  O DE COMPROBANTE", 9840, 1455},
    };
    int k = 0;
    for (const Titulo& t : titulos) {
        const std::string n = "Titulo_" + std::to_string(k++);
        auto* l = etiqueta(f, n.c_str(), qt(t.texto).trimmed(), {t.left, 240, t.width, 855},
                           Qt::AlignCenter, true);
        l->setFont(fuente(6.75, true));
    }
    // Three rows. TXTINDICE_ is bound to no logic field, so it is disabled and
    // refrescar_informados writes the line numbers into it.
    for (int r = 0; r < 3; ++r) {
        const std::string n = "TXTINDICE_" + std::to_string(r);
        TXTINDICE_[r] = campo(f, n.c_str(), {}, {120, kFilasTop[r], 495, 285});
        TXTINDICE_[r]->setAlignment(Qt::AlignCenter);
        QPalette p = TXTINDICE_[r]->palette();
        p.setColor(QPalette::Disabled, QPalette::Base, qcolor(color::gris_claro));
        p.setColor(QPalette::Disabled, QPalette::Text, qcolor(color::gris_oscuro));
        TXTINDICE_[r]->setPalette(p);
        for (int c = 1; c <= 6; ++c) {
            // Cells are numbered 1 to 18, row by row, as r*6+c. For example, row 1 column 2 is 8.
            // That number is the Foco index that eventFilter passes to Cajas_Click and
            // Cajas_BotonDerecho.
            const int i = r * 6 + c;
            const std::string nc = "Cajas_" + std::to_string(i);
            QLineEdit* e = campo(f, nc.c_str(), {Campo::Cajas, i},
                                 {kColumnas[c].left, kFilasTop[r], kColumnas[c].width, 285});
            e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            e->setContextMenuPolicy(Qt::NoContextMenu);  // the right button clears the line
        }
    }
    // A single legal-basis list serves the whole grid. It starts hidden, and refrescar_informados
    // shows it at the rectangle the logic supplies.
    Combos_ = new QComboBox(f);
    Combos_->setObjectName(QStringLiteral("Combos_0"));
    Combos_->setFont(fuente(8.25));
    QPalette p = Combos_->palette();
    p.setColor(QPalette::Base, qcolor(color::amarillo_claro));
    p.setColor(QPalette::Button, qcolor(color::amarillo_claro));
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::ButtonText, Qt::black);
    Combos_->setPalette(p);
    Combos_->hide();
    Combos_->installEventFilter(this);
    // It is registered by hand, like the comuna list, so eventFilter reports its focus while
    // leaving its keys to the combo.
    focos_[Combos_] = {Campo::Combos};
    connect(Combos_, &QComboBox::activated, this, [this](int i) {
        if (!editor_) return;
        editor_->informados.Combos_Click(i);
        refrescar();
    });
}

void Vista::refrescar_informados() {
    const Editor& e = *editor_;
    const Informados& g = e.informados;
    for (int r = 0; r < 3; ++r) TXTINDICE_[r]->setText(platform::qt_text_cp1252(g.TXTINDICE[r]));
    // The items are rebuilt only when the count differs, with signals blocked so the rebuild does
    // not trigger Combos_Click.
    if (Combos_->count() != int(g.Combos.size())) {
        QSignalBlocker b(Combos_);
        Combos_->clear();
        for (const auto& c : g.Combos) Combos_->addItem(platform::qt_text_cp1252(c));
    }
    if (g.Combos_visible) {
        QSignalBlocker b(Combos_);
        Combos_->setCurrentIndex(g.Combos_indice);
        // The geometry comes from the logic on every refresh, and raise puts the list above the
        // cells it covers.
        Combos_->setGeometry(px(g.Combos_rect));
        Combos_->raise();
        Combos_->show();
    } else {
        Combos_->hide();
    }
}

}  // namespace pelmo

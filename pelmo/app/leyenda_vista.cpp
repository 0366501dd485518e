// The colour legend frmLeyenda, shown over the disabled frame.
#include "vista.hpp"

#include <QDialog>
#include <QPushButton>
#include <QScreen>

#include "pelmo/editor.hpp"
#include "platform/text.hpp"
#include "vista_comun.hpp"

namespace pelmo {

using namespace ui;

void Vista::construir_leyenda() {
    // The legend is owned by the frame. The hints ask for a title bar without the usual window
    // buttons.
    leyenda_ = new QDialog(marco_, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                       Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    leyenda_->setObjectName(QStringLiteral("frmLeyenda"));
    leyenda_->setWindowTitle(qt("Declaraciones Juradas Anuales, Leyenda de Colores"));
    leyenda_->setFixedSize(px(4590), px(3840));
    auto* marco = new QGroupBox(leyenda_);
    marco->setObjectName(QStringLiteral("Frame1"));
    marco->setGeometry(px(Rect{120, 120, 4335, 2850}));
    // top moves down 600 for each visible row only, so hidden rows leave no gap. With rows
    // visible, hidden, visible, they land at 300, skipped, then 900.
    int top = 300;
    int n = 0;
    for (const FilaLeyenda& f : kFilasLeyenda) {
        const QString sufijo = QString::number(n++);
        // The name is passed empty and set just below, with a suffix counting every row, hidden
        // ones included.
        auto* muestra =
            etiqueta(marco, "", QStringLiteral("12"), {240, top, 495, 375}, Qt::AlignCenter, true);
        muestra->setObjectName(QStringLiteral("Muestra") + sufijo);
        muestra->setFont(fuente(8.25, true));
        // Without automatic fill, the Window colour set below would not be painted behind the
        // sample.
        muestra->setAutoFillBackground(true);
        QPalette p = muestra->palette();
        p.setColor(QPalette::Window, qcolor(f.muestra));
        p.setColor(QPalette::WindowText, qcolor(f.letra));
        muestra->setPalette(p);
        auto* texto = etiqueta(marco, "", qt(f.descripcion), {900, top, 3300, 375});
        texto->setObjectName(QStringLiteral("Descripcion") + sufijo);
        texto->setFont(fuente(8.25, true));
        muestra->setVisible(f.visible);
        texto->setVisible(f.visible);
        if (f.visible) top += 600;
    }
    auto* regresar = new QPushButton(QStringLiteral("Regresar"), leyenda_);
    regresar->setObjectName(QStringLiteral("Regresar"));
    regresar->setGeometry(px(Rect{2880, 3105, 1575, 690}));
    regresar->setDefault(true);
    regresar->setAutoDefault(true);
    // "Regresar", the close box and Escape: back to the frame, to the field
    // the user was in.
    auto regresar_al_marco = [this] {
        if (!editor_) return;
        // The check skips Regresar_Click when the logic has already closed the legend, so one
        // return is not reported twice.
        if (editor_->frmLeyenda_visible) editor_->Regresar_Click();
        refrescar();
        volver_al_marco();
    };
    connect(regresar, &QPushButton::clicked, this, regresar_al_marco);
    // rejected covers Escape and any other close of the dialog, sending them down the same path as
    // the button.
    connect(leyenda_, &QDialog::rejected, this, regresar_al_marco);
}

void Vista::refrescar_leyenda() {
    const Editor& e = *editor_;
    // The legend is shown only on the change from hidden to visible, so repeated refreshes do not
    // move it again.
    if (e.frmLeyenda_visible && !leyenda_->isVisible()) {
        const QRect pantalla = marco_->screen()->availableGeometry();
        // The dialog is centred on the work area of the frame's screen. For example, a centre of
        // (960,540) and a dialog centre of (150,125) move it to (810,415).
        leyenda_->move(pantalla.center() - leyenda_->rect().center());
        leyenda_->show();
        leyenda_->raise();
        leyenda_->activateWindow();
    } else if (!e.frmLeyenda_visible && leyenda_->isVisible()) {
        leyenda_->hide();
    }
}

}  // namespace pelmo

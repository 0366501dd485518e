// The main frame MDIFormDJ: it cannot be closed, and its size changes go to
// the resize rule over the frame and its two satellites.
#include "vista.hpp"

#include <QCloseEvent>
#include <QEvent>
#include <QListWidget>
#include <QScreen>

#include "pelmo/editor.hpp"
#include "platform/text.hpp"
#include "vista_comun.hpp"

namespace pelmo {

using namespace ui;

// ---- The frame ----

void MarcoVentana::closeEvent(QCloseEvent* e) {
    e->ignore();  // closed only through "&Menú"
}

void MarcoVentana::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    vista_.aplicar_regla();
}

void MarcoVentana::moveEvent(QMoveEvent* e) {
    QMainWindow::moveEvent(e);
    vista_.aplicar_regla();
}

SateliteVentana::SateliteVentana(Vista& vista, QWidget* duena)
    : QWidget(duena, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), vista_(vista) {
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void SateliteVentana::closeEvent(QCloseEvent* e) {
    e->ignore();  // closed only with the program
}

void SateliteVentana::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    vista_.satelite_movido(this);
}

void MarcoVentana::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) vista_.aplicar_regla();
}

void Vista::aplicar_regla() {
    if (!editor_ || aplicando_ || !editor_->marco.FormaLista) return;
    aplicando_ = true;
    auto estado = [](QWidget* w) {
        if (w->windowState() & Qt::WindowMinimized) return Estado::minimizada;
        if (w->windowState() & Qt::WindowMaximized) return Estado::maximizada;
        return Estado::normal;
    };
    Satelites s;
    s.marco = {estado(marco_), twips(marco_->frameGeometry())};
    // Maximised is the screen's work area, whether or not the window manager
    // has resized the frame yet.
    if (s.marco.estado == Estado::maximizada && marco_->screen())
        s.marco.r = twips(marco_->screen()->availableGeometry());
    s.botones = {estado(botones_), twips(botones_->frameGeometry())};
    s.errores = {estado(errores_), twips(errores_->frameGeometry())};
    const Satelites antes = s;
    editor_->marco.Form_Resize(s);
    auto aplicar = [this](QWidget* w, const VentanaTop& a, const VentanaTop& d) {
        if (d.estado != a.estado) {
            if (d.estado == Estado::minimizada)
                w->showMinimized();
            else
                w->showNormal();
        }
        if (d.estado == Estado::normal && d.r != a.r) {
            const QSize borde = w->frameGeometry().size() - w->size();
            w->move(px(d.r.left), px(d.r.top));
            const QSize tam(std::max(1, px(d.r.width) - borde.width()),
                            std::max(1, px(d.r.height) - borde.height()));
            if (w->minimumSize() == w->maximumSize())
                w->setFixedSize(tam);
            else
                w->resize(tam);
            lugar_[w] = QPoint(px(d.r.left), px(d.r.top));
        }
    };
    aplicar(marco_, antes.marco, s.marco);
    aplicar(botones_, antes.botones, s.botones);
    aplicar(errores_, antes.errores, s.errores);
    if (s.ancho_lista > 0) {
        List1_->resize(px(s.ancho_lista), List1_->height());
        titulo_errores_->resize(px(s.ancho_titulo), titulo_errores_->height());
        descripcion_->resize(px(s.ancho_descripcion), descripcion_->height());
    }
    aplicando_ = false;
}

}  // namespace pelmo

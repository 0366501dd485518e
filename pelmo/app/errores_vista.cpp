// The error window frmErrores, a top-level window below the frame.
#include "vista.hpp"

#include <QListWidget>
#include <QPushButton>

#include "pelmo/editor.hpp"
#include "platform/text.hpp"
#include "vista_comun.hpp"

namespace pelmo {

using namespace ui;

void Vista::construir_errores() {
    errores_ = new SateliteVentana(*this, marco_);
    errores_->setObjectName(QStringLiteral("frmErrores"));
    errores_->setWindowRole(QStringLiteral("frmErrores"));
    errores_->setWindowTitle(QStringLiteral(" "));
    errores_->setAttribute(Qt::WA_ShowWithoutActivating);
    titulo_errores_ =
        etiqueta(errores_, "Label_Titulo", QStringLiteral("Listado de errores encontrados"),
                 {30, 30, 10650, 255}, Qt::AlignLeft | Qt::AlignVCenter, true);
    titulo_errores_->setFont(fuente(8.25, true));
    auto* codigo = etiqueta(errores_, "Label_Codigo", qt("Código"),
                            {45, 300, medida::ancho_codigo, 255}, Qt::AlignCenter, true);
    descripcion_ = etiqueta(errores_, "Label_Descripcion", qt("Descripción"), {870, 300, 9810, 255},
                            Qt::AlignCenter, true);
    for (QLabel* l : {codigo, descripcion_}) l->setFont(fuente(8.25));
    List1_ = new QListWidget(errores_);
    List1_->setObjectName(QStringLiteral("List1"));
    List1_->setGeometry(px(Rect{30, 585, 10650, 690}));
    List1_->setFont(fuente(8.25, false, "DejaVu Sans Mono"));
    focos_[List1_] = {Campo::lista_errores};
    List1_->installEventFilter(this);
    // A click on a finding, or Enter on the row chosen with the arrows.
    auto elegir = [this](QListWidgetItem* item) {
        if (!editor_ || !item) return;
        const int fila = List1_->row(item);
        // A row without a code (no findings, not validated) leads nowhere:
        // the error window keeps the focus, so its text can be copied.
        const auto& codigos = editor_->errores.CodigosError;
        if (fila < 0 || std::size_t(fila) >= codigos.size() ||
            platform::trim(codigos[std::size_t(fila)]).empty())
            return;
        accion({Campo::lista_errores}, [this, fila] { editor_->List1_Click(fila); });
    };
    connect(List1_, &QListWidget::itemClicked, this, elegir);
    connect(List1_, &QListWidget::itemActivated, this, elegir);
    // Shown while the validator runs: a validator that never ends can be
    // stopped, and the declaration then counts as not validated.
    detener_ = new QPushButton(qt("Detener validación"), errores_);
    detener_->setObjectName(QStringLiteral("cmdDetener"));
    detener_->setGeometry(px(Rect{8280, 15, 2400, 285}));
    detener_->setFont(fuente(8.25, true));
    detener_->hide();
    connect(detener_, &QPushButton::clicked, this, [this] {
        if (editor_) editor_->DetenerValidador();
    });
    construir_leyenda();
}

void Vista::refrescar_errores() {
    const Editor& e = *editor_;
    QStringList lineas;
    for (const auto& l : e.errores.List1) lineas << platform::qt_text_cp1252(l);
    bool igual = List1_->count() == lineas.size();
    for (int i = 0; igual && i < lineas.size(); ++i) igual = List1_->item(i)->text() == lineas[i];
    if (!igual) {
        List1_->clear();
        List1_->addItems(lineas);
    }
}

}  // namespace pelmo

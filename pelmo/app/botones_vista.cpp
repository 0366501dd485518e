// The button bar frmBotones, a top-level window beside the frame.
#include "vista.hpp"

#include <QFontMetrics>
#include <QStyle>
#include <QToolButton>

#include "pelmo/editor.hpp"
#include "platform/text.hpp"
#include "vista_comun.hpp"

namespace pelmo {

using namespace ui;

namespace {

// A small picture for a button of the bar.
QIcon icono(int i) {
    // Indexed by the button's position in kBotones, in the same order as the switch below:
    // validate, calculate, clear, save, exit, legend.
    const QStyle::StandardPixmap p[] = {
        QStyle::SP_DialogApplyButton, QStyle::SP_FileDialogDetailedView,
        QStyle::SP_DialogResetButton, QStyle::SP_DialogSaveButton,
        QStyle::SP_ArrowBack,         QStyle::SP_FileDialogInfoView};
    return QApplication::style()->standardIcon(p[i]);
}

}  // namespace

void Vista::construir_botones() {
    // A separate top-level window beside the frame, not a child placed inside it.
    botones_ = new SateliteVentana(*this, marco_);
    botones_->setObjectName(QStringLiteral("frmBotones"));
    botones_->setWindowRole(QStringLiteral("frmBotones"));
    botones_->setWindowTitle(QStringLiteral(" "));
    // Appearing does not take focus away from the frame.
    botones_->setAttribute(Qt::WA_ShowWithoutActivating);
    botones_->setFixedWidth(px(medida::ancho_botones));
    for (std::size_t i = 0; i < kBotones.size(); ++i) {
        const Boton& b = kBotones[i];
        auto* t = new QToolButton(botones_);
        t->setObjectName(qt(b.nombre));
        QString texto = qt(b.caption);
        const QFontMetrics fm(fuente(8.25, true));
        // The caption is measured without its '&' mnemonic markers. If it is wider than the button
        // less 8 px, its last space becomes a line break so it shows on two lines.
        if (fm.horizontalAdvance(QString(texto).remove(QLatin1Char('&'))) > px(kBotonAncho) - 8)
            texto[texto.lastIndexOf(QLatin1Char(' '))] = QLatin1Char('\n');  // two lines
        t->setText(texto);
        t->setToolTip(qt(b.tooltip));
        t->setIcon(icono(int(i)));
        t->setIconSize(QSize(24, 24));
        t->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        t->setGeometry(px(Rect{kBotonLeft, b.top, kBotonAncho, b.height}));
        t->setFont(fuente(8.25, true));
        t->setAutoRaise(false);
        t->setStyleSheet(
            QStringLiteral("QToolButton{background:#c0c0c0;border:2px outset "
                           "#e0e0e0;} QToolButton:pressed{border-style:inset}"));
        t->setVisible(b.visible);
        t->setFocusPolicy(Qt::StrongFocus);
        // The view filters the button's events; the two maps record its index and its place among
        // the focusable fields.
        t->installEventFilter(this);
        acciones_[t] = int(i);
        focos_[t] = {Campo::boton, int(i)};
        // `i` is captured by value, so each button keeps its own index.
        connect(t, &QToolButton::clicked, this, [this, i] {
            // Clicks that come before an editor is bound are ignored.
            if (!editor_) return;
            // The handler runs through accion, with this button named as the field concerned.
            accion({Campo::boton, int(i)}, [this, i] {
                switch (i) {
                    case 0:
                        editor_->cmdValidar_Click();
                        break;
                    case 1:
                        editor_->cmdCalcular_Click();
                        break;
                    case 2:
                        editor_->cmdLimpiar_Click();
                        break;
                    case 3:
                        editor_->cmdGrabar_Click();
                        break;
                    case 4:
                        editor_->Salir_Click();
                        break;
                    // Index 5, and any index beyond it, opens the legend.
                    default:
                        editor_->cmdLeyenda_Click();
                        break;
                }
            });
        });
    }
}

}  // namespace pelmo

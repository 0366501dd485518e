// The header window frmHeader1832: the declarant, the comuna list, the type
// of declaration and the folio.
#include "vista.hpp"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>

#include "pelmo/editor.hpp"
#include "platform/text.hpp"
#include "vista_comun.hpp"

namespace pelmo {

using namespace ui;

namespace {

// The logo: the form's number in a box.
QPixmap logo(QSize s) {
    // The pixmap takes the size it is given, so the centred text fills whatever box the caller
    // passes.
    QPixmap pm(s);
    pm.fill(qcolor(color::azul_oscuro));
    QPainter p(&pm);
    p.setPen(Qt::white);
    p.setFont(fuente(9, true));
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("DJ 1832"));
    return pm;
}

}  // namespace

void Vista::construir_encabezado(QWidget* w) {
    // The window gets a fixed size because every child below is placed at an absolute geometry and
    // nothing would follow a stretch.
    w->setFixedSize(px(13365), px(3735));
    auto* ImageLogo = new QLabel(w);
    ImageLogo->setObjectName(QStringLiteral("ImageLogo"));
    ImageLogo->setGeometry(px(Rect{0, 0, 1170, 450}));
    // The pixmap is drawn at the label's current size, so this must come after setGeometry; before
    // it, the label still has its default size.
    ImageLogo->setPixmap(logo(ImageLogo->size()));

    auto* FrameTitulos = new QWidget(w);
    FrameTitulos->setObjectName(QStringLiteral("FrameTitulos"));
    FrameTitulos->setGeometry(px(Rect{1200, 120, 9975, 1200}));
    auto* l0 = etiqueta(FrameTitulos, "Label1_0",
                        qt("Declaración jurada sobre donaciones del artículo 46 del D. L. N ° "
                           "3.063, de 1979; del D. L. N° 45, de 1973; del Articulo 3° de la Ley "
                           "N° 19.247, de 1993; del Articulo 8° de la Ley N° 18.985, de 1990 y "
                           "del N° 7 del Articulo 31° de la Ley sobre Impuesto a la Renta"),
                        {0, 0, 9975, 900}, Qt::AlignCenter);
    l0->setFont(angosta(9.75, true));
    auto* l3 = etiqueta(FrameTitulos, "Label1_3", qt("AÑO TRIBUTARIO 2014"), {0, 900, 9975, 300},
                        Qt::AlignCenter);
    l3->setFont(angosta(11.25, true));
    l3->setStyleSheet(QStringLiteral("color:#000080"));

    // The highlight colour is read from the application palette once, at build time. A later
    // palette change does not reach the three labels that use it.
    const QString resalte =
        QStringLiteral("color:%1").arg(QApplication::palette().color(QPalette::Highlight).name());
    auto* Label9 = etiqueta(w, "Label9", QStringLiteral("F 1832"), {11865, 180, 1200, 300});
    Label9->setFont(fuente(11.25, true));
    auto* Label7 = etiqueta(w, "Label7", QStringLiteral("FOLIO:"), {11280, 720, 840, 240});
    Label7->setFont(fuente(8.25, true));
    // This label starts empty. refrescar_encabezado writes the logic's lblFolio into it on every
    // refresh.
    lblFolio_ = etiqueta(w, "lblFolio", QString(), {12120, 720, 990, 240},
                         Qt::AlignRight | Qt::AlignVCenter);
    lblFolio_->setFont(fuente(9.75, true));
    for (QLabel* l : {Label9, Label7, lblFolio_}) l->setStyleSheet(resalte);

    auto* FrameDeclarante = marco_titulo(w, "FrameDeclarante",
                                         qt("Sección A: IDENTIFICACION DEL DECLARANTE (Donatario)"),
                                         {120, 1440, 12495, 2175}, angosta(8.25, true));
    // Describes one field of section A: the widget name, the logic's field, its geometry, the
    // caption text (null when there is none) and the caption's width.
    struct Def {
        const char* nombre;
        Campo campo;
        Rect r;
        const char* rotulo;
        int ancho_rotulo;
    };
    // Each caption sits 180 units above its field. For example, txtRutDeclarante at top 540 gets
    // its caption at top 360, 180 high and 1800 wide.
    const Def defs[] = {
        {"txtRutDeclarante",
         Campo::txtRutDeclarante,
         {90, 540, 1395, 285},
         "ROL UNICO TRIBUTARIO",
         1800},
        {"txtDvDeclarante", Campo::txtDvDeclarante, {1545, 540, 255, 285}, nullptr, 0},
        {"txtNombreDeclarante",
         Campo::txtNombreDeclarante,
         {1935, 540, 5925, 285},
         "NOMBRE O RAZON SOCIAL",
         5925},
        {"txtDireccion", Campo::txtDireccion, {90, 1200, 4845, 285}, "DOMICILIO POSTAL", 4845},
        {"txtCorreo", Campo::txtCorreo, {90, 1650, 4845, 285}, "CORREO ELECTRONICO", 4845},
        {"txtFax", Campo::txtFax, {5085, 1650, 1350, 285}, "FAX", 1350},
        {"txtTelefono", Campo::txtTelefono, {6480, 1635, 1350, 285}, "TELEFONO", 1350},
    };
    // k numbers the captions in table order. The RUT's is 0, the name's 1 and the address's 2. The
    // e-mail jumps to 4 because 3 is taken by the comuna caption, so fax and telephone become 5
    // and 6.
    int k = 0;
    for (const Def& d : defs) {
        // campo binds each box to its logic field, so refrescar later sets its text, length limit
        // and background.
        QLineEdit* e = campo(FrameDeclarante, d.nombre, {d.campo}, d.r);
        // The declarant's RUT and check digit are shown but cannot be typed into. Because they
        // stay bound, refrescar still fills them.
        if (d.campo == Campo::txtRutDeclarante || d.campo == Campo::txtDvDeclarante)
            e->setReadOnly(true);
        if (d.campo == Campo::txtCorreo) k = 4;  // 3 is the comuna's caption
        if (d.rotulo) {
            const std::string n = "lbl_Identif_Declarante_" + std::to_string(k++);
            auto* l = etiqueta(FrameDeclarante, n.c_str(), QString::fromLatin1(d.rotulo),
                               {d.r.left, d.r.top - 180, d.ancho_rotulo, 180});
            l->setFont(fuente(6.75, true));
            l->setWordWrap(false);
        }
        if (d.campo == Campo::txtNombreDeclarante) {
            // The comuna's caption sits over the list, after the address's.
            auto* l = etiqueta(FrameDeclarante, "lbl_Identif_Declarante_3", "COMUNA",
                               {5070, 1020, 2760, 180});
            l->setFont(fuente(6.75, true));
        }
    }
    // The comuna list is not built by campo. It is therefore entered in focos_ and given the event
    // filter here, which lets eventFilter report its focus changes to the editor.
    cmbComuna_ = new QComboBox(FrameDeclarante);
    cmbComuna_->setObjectName(QStringLiteral("cmbComuna"));
    cmbComuna_->setGeometry(px(Rect{5070, 1200, 2760, 285}));
    cmbComuna_->setEditable(false);
    cmbComuna_->setFont(fuente(6.75, false, "DejaVu Serif"));
    cmbComuna_->setMaxVisibleItems(20);
    cmbComuna_->installEventFilter(this);
    focos_[cmbComuna_] = {Campo::cmbComuna};
    // activated fires only on a user's choice, not on setCurrentIndex. The index that
    // refrescar_encabezado pushes back therefore never calls cmbComuna_Click again.
    connect(cmbComuna_, &QComboBox::activated, this, [this](int i) {
        if (editor_) editor_->encabezado.cmbComuna_Click(i);
        refrescar();
    });

    // The type of declaration: disabled, never focused.
    auto* Frame1 = marco_titulo(w, "Frame1", QStringLiteral("TIPO DE DECLARACION"),
                                {8160, 1800, 4200, 1545}, angosta(8.25, true));
    // Disabling the frame disables every child. That is why the labels and boxes below set colours
    // for the Disabled palette group, so they stay readable instead of greyed.
    Frame1->setEnabled(false);
    // The :disabled rule keeps the group box title dark blue even though the frame is disabled.
    Frame1->setStyleSheet(QStringLiteral(
        "QGroupBox{color:#000080;font-weight:bold} QGroupBox:disabled{color:#000080}"));
    const QFont chica = fuente(6.75, true);
    for (auto [n, t, r] :
         {std::tuple{"Label_Original", "ORIGINAL", Rect{60, 240, 1515, 210}},
          std::tuple{"Label_Rectificatoria", "RECTIFICATORIA", Rect{60, 750, 1515, 210}},
          std::tuple{"Label_Marque", "(MARQUE CON UNA X)", Rect{60, 1020, 1700, 210}},
          std::tuple{"Label_RutAnterior", "RUT ANTERIOR", Rect{1650, 450, 1170, 240}},
          std::tuple{"Label_FolioAnterior", "FOLIO ANTERIOR", Rect{1650, 705, 1170, 240}}}) {
        auto* l = etiqueta(Frame1, n, QString::fromLatin1(t), r);
        l->setFont(chica);
        l->setWordWrap(false);
        // Only the Disabled group's text colour is changed, since these labels are only ever shown
        // disabled.
        QPalette p = l->palette();
        p.setColor(QPalette::Disabled, QPalette::WindowText, Qt::black);
        l->setPalette(p);
    }
    // Builds a display-only box with no field of the logic. campo disables it and gives it no
    // focus, and refrescar_encabezado writes its text and background itself.
    auto gris = [&](const char* n, Rect r) {
        QLineEdit* e = campo(Frame1, n, {}, r);
        e->setFont(fuente(6.75, false, "DejaVu Serif"));
        QPalette p = e->palette();
        p.setColor(QPalette::Disabled, QPalette::Base, qcolor(color::gris_claro));
        p.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
        e->setPalette(p);
        return e;
    };
    txtOriginal_ = gris("txtOriginal", {60, 450, 1515, 240});
    txtOriginal_->setAlignment(Qt::AlignCenter);
    // The font is copied from the box, so the DejaVu Serif face set by gris is kept and only made
    // bold.
    QFont fo = txtOriginal_->font();
    fo.setBold(true);
    txtOriginal_->setFont(fo);
    txtRutAnterior_ = gris("txtRutAnterior", {2850, 450, 1020, 240});
    txtDvAnterior_ = gris("txtDvAnterior", {3900, 450, 240, 240});
    // The previous check digit is a single character.
    txtDvAnterior_->setMaxLength(1);
    txtFolioAnterior_ = gris("txtFolioAnterior", {2850, 705, 1290, 240});
}

// This dereferences editor_ without a check. It relies on refrescar having returned early when no
// editor is bound.
void Vista::refrescar_encabezado() {
    const Editor& e = *editor_;
    const Encabezado& h = e.encabezado;
    lblFolio_->setText(platform::qt_text_cp1252(h.lblFolio));
    txtOriginal_->setText(platform::qt_text_cp1252(h.txtOriginal.texto));
    txtRutAnterior_->setText(platform::qt_text_cp1252(h.txtRutAnterior.texto));
    txtDvAnterior_->setText(platform::qt_text_cp1252(h.txtDvAnterior.texto));
    txtFolioAnterior_->setText(platform::qt_text_cp1252(h.txtFolioAnterior.texto));
    // The items are rebuilt only when their count differs from the logic's list. For example, an
    // empty box against a list of 5 comunas is rebuilt once, and later refreshes with the same
    // count leave the items alone. The blocker keeps clear and addItem from emitting signals.
    if (cmbComuna_->count() != int(h.cmbComuna.size())) {
        QSignalBlocker b(cmbComuna_);
        cmbComuna_->clear();
        for (const auto& c : h.cmbComuna) cmbComuna_->addItem(platform::qt_text_cp1252(c));
    }
    {
        QSignalBlocker b(cmbComuna_);
        // The index is set on every refresh with signals blocked. An index of -1 leaves the box
        // with no current item.
        cmbComuna_->setCurrentIndex(h.cmbComuna_indice);
    }
    for (QLineEdit* le : {txtOriginal_, txtRutAnterior_, txtDvAnterior_, txtFolioAnterior_}) {
        // Maps each box to the Caja holding its text and background.
        const Caja& c = le == txtOriginal_      ? h.txtOriginal
                        : le == txtRutAnterior_ ? h.txtRutAnterior
                        : le == txtDvAnterior_  ? h.txtDvAnterior
                                                : h.txtFolioAnterior;
        // fondo is called only when the box's Base colour differs from the logic's, so an
        // unchanged palette is not set again on every refresh.
        if (le->palette().color(QPalette::Base) != qcolor(c.fondo)) fondo(le, c.fondo);
    }
    // Both Base and Button take the colour, because depending on the style a non-editable combo is
    // painted with one or the other. The text is forced to black on either.
    if (cmbComuna_->palette().color(QPalette::Base) != qcolor(h.cmbComuna_fondo)) {
        QPalette p = cmbComuna_->palette();
        p.setColor(QPalette::Base, qcolor(h.cmbComuna_fondo));
        p.setColor(QPalette::Button, qcolor(h.cmbComuna_fondo));
        p.setColor(QPalette::Text, Qt::black);
        p.setColor(QPalette::ButtonText, Qt::black);
        cmbComuna_->setPalette(p);
    }
}

}  // namespace pelmo

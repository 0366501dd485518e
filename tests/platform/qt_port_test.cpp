// The Qt message port on the offscreen platform, with Qt's Spanish
// translations loaded as the programs load them: message boxes name their
// buttons in Spanish, the file dialog speaks Spanish, and windows are fitted
// to a laptop's screen and to a scaled one.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "pantallas.hpp"
#include "platform/qt_port.hpp"

namespace {

// Runs `mirar` on the modal window once it is up, then closes it with the
// button whose text is `pulsar` (or rejects it when empty).
void al_abrirse(std::function<void(QWidget&)> mirar, QString pulsar = {}) {
    QTimer::singleShot(0, [mirar = std::move(mirar), pulsar] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        mirar(*modal);
        for (auto* b : modal->findChildren<QAbstractButton*>())
            if (!pulsar.isEmpty() && b->text() == pulsar) return b->click();
        if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
    });
}

QStringList botones(QWidget& w) {
    QStringList textos;
    for (auto* b : w.findChildren<QAbstractButton*>())
        if (b->isVisible()) textos << b->text();
    textos.sort();
    return textos;
}

}  // namespace

TEST(QtPort, MessageBoxesNameTheirButtonsInSpanish) {
    using platform::Answer;
    using platform::Buttons;
    struct Caso {
        Buttons botones;
        QStringList textos;  // sorted
        QString pulsar;
        Answer respuesta;
    } casos[] = {
        {Buttons::ok, {"Aceptar"}, "Aceptar", Answer::ok},
        {Buttons::ok_cancel, {"Aceptar", "Cancelar"}, "Cancelar", Answer::cancel},
        {Buttons::yes_no, {"No", "Sí"}, "Sí", Answer::yes},
        {Buttons::yes_no_cancel, {"Cancelar", "No", "Sí"}, "No", Answer::no},
        {Buttons::retry_cancel, {"Cancelar", "Reintentar"}, "Reintentar", Answer::retry},
        {Buttons::abort_retry_ignore, {"Anular", "Omitir", "Reintentar"}, "Omitir", Answer::ignore},
    };
    platform::QtPort port;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.pulsar.toStdString());
        QStringList vistos;
        QString texto;
        al_abrirse(
            [&](QWidget& w) {
                vistos = botones(w);
                texto = static_cast<QMessageBox&>(w).text();
            },
            c.pulsar);
        EXPECT_EQ(
            port.message("... Presione el botón Aceptar\rpara Visualizarlos", "Título", c.botones),
            c.respuesta);
        EXPECT_EQ(vistos, c.textos);
        EXPECT_EQ(texto, QStringLiteral("... Presione el botón Aceptar\npara Visualizarlos"));
    }
}

TEST(QtPort, TheFileDialogSpeaksSpanish) {
    platform::QtPort port;
    QStringList textos;
    al_abrirse([&](QWidget& w) {
        textos = botones(w);
        for (auto* l : w.findChildren<QLabel*>()) textos << l->text();
    });
    platform::FilePick pick;
    pick.start_folder = "/";
    EXPECT_FALSE(port.pick_file(pick).has_value());  // cancelled
    EXPECT_TRUE(textos.contains(QStringLiteral("Cancelar"))) << textos.join('|').toStdString();
    EXPECT_FALSE(textos.contains(QStringLiteral("Cancel"))) << textos.join('|').toStdString();
    EXPECT_FALSE(textos.contains(QStringLiteral("&Open"))) << textos.join('|').toStdString();
}

// The frame's size in twips (1123 x 829 pixels) does not fit a laptop's
// 1366 x 768 screen, nor a 1920 x 1080 screen at 150% (1280 x 720 logical):
// it is fitted inside the screen's available area; a window that fits keeps
// its size and place.
TEST(QtPort, WindowsLargerThanTheScreenAreFittedToIt) {
    const auto pantallas = QGuiApplication::screens();
    ASSERT_EQ(pantallas.size(), 2);
    for (QScreen* pantalla : pantallas) {
        SCOPED_TRACE(pantalla->name().toStdString());
        const QRect area = pantalla->availableGeometry();
        QWidget marco;
        marco.setScreen(pantalla);
        marco.resize(1123, 829);
        marco.move(area.topLeft());
        marco.show();
        platform::fit_to_screen(marco);
        EXPECT_TRUE(area.contains(marco.frameGeometry()))
            << area.width() << "x" << area.height() << " vs " << marco.width() << "x"
            << marco.height();
        EXPECT_EQ(marco.width(), 1123);  // only the height was too much
        EXPECT_LT(marco.height(), 829);

        // Larger both ways and placed off the bottom-right corner.
        QWidget grande;
        grande.setScreen(pantalla);
        grande.resize(3000, 2000);
        grande.move(area.topLeft() + QPoint(200, 300));
        platform::fit_to_screen(grande);
        EXPECT_TRUE(area.contains(grande.frameGeometry()));

        QWidget chica;
        chica.setScreen(pantalla);
        chica.resize(320, 140);
        chica.move(area.topLeft() + QPoint(10, 20));
        platform::fit_to_screen(chica);
        EXPECT_EQ(chica.size(), QSize(320, 140));
        EXPECT_EQ(chica.pos(), area.topLeft() + QPoint(10, 20));
    }
}

int main(int argc, char** argv) {
    // A laptop's screen, and a full-HD screen at 150%.
    testsupport::PantallasVirtuales pantallas({{1366, 768}, {1280, 720, 1.5}});
    QApplication app(argc, argv);
    platform::install_spanish_translations(app);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

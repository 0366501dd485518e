// Setup's Qt windows, run offscreen: the program from frmMain to the end of
// an installation and back, through the widgets.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "../support/temp_folder.hpp"
#include "vistas.hpp"

namespace fs = std::filesystem;
using testsupport::TempFolder;

namespace {

// hijo finds a child widget by type and object name and fails the test non-fatally when none is
// found. It returns null in that case, and also when w is null.
template <class T>
T* hijo(QWidget* w, const char* nombre) {
    T* c = w ? w->findChild<T*>(QString::fromLatin1(nombre)) : nullptr;
    EXPECT_NE(c, nullptr) << nombre;
    return c;
}

}  // namespace

TEST(SetupQt, FromTheDriveChoiceThroughTheInstallation) {
    TempFolder t;
    fs::create_directories(t / "casa");
    fs::create_directories(t / "disco");
    // An unset HOME is saved as empty and restored as empty at the end.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", (t / "casa").c_str(), 1);
    // The setup folder holds only a stub orvex, an executable shell script that does nothing.
    t.write("medio/orvex", "#!/bin/sh\n");
    fs::permissions(t / "medio/orvex", fs::perms::owner_all);

    setup::Programa programa(t / "medio", {(t / "casa").string(), (t / "disco").string()},
                             {t / "casa/Escritorio", t / "casa/applications", {}});
    programa.iniciar();
    QWidget* principal = programa.principal();
    ASSERT_TRUE(principal && principal->isVisible());
    EXPECT_EQ(principal->windowTitle(),
              QString::fromUtf8("Instalador del Software Generador. ZO2018  (V.1.6)"));
    // 320 by 140 are the same sizes Centrar is tested with.
    EXPECT_EQ(principal->size(), QSize(320, 140));
    auto* drive = hijo<QComboBox>(principal, "Drive1");
    ASSERT_EQ(drive->count(), 2);
    EXPECT_EQ(drive->currentIndex(), 0);

    // The second drive, then "Siguiente": frmInstalad replaces frmMain.
    drive->setCurrentIndex(1);
    // Qt emits activated only on user interaction, never on setCurrentIndex. The test emits it
    // itself to run the handler as a user's choice would.
    emit drive->activated(1);
    hijo<QPushButton>(principal, "cmdSiguiente")->click();
    QWidget* instalacion = programa.instalacion();
    ASSERT_TRUE(instalacion && instalacion->isVisible());
    EXPECT_FALSE(principal->isVisible());
    EXPECT_EQ(hijo<QLabel>(instalacion, "lblDireccion")->toolTip(),
              QString::fromStdString((t / "disco").string() + "/Orvex18/*.*"));

    // "Volver" shows frmMain again with the drive chosen before.
    hijo<QPushButton>(instalacion, "cmdVolver")->click();
    // Delivering the deferred deletes now lets the window released by "Volver" be gone, so
    // instalacion() can report null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(principal->isVisible());
    EXPECT_EQ(programa.instalacion(), nullptr);
    EXPECT_EQ(drive->currentIndex(), 1);

    // Again, and the installation: only "Salir" is left.
    hijo<QPushButton>(principal, "cmdSiguiente")->click();
    instalacion = programa.instalacion();
    ASSERT_NE(instalacion, nullptr);
    hijo<QPushButton>(instalacion, "cmdInstalar")->click();
    EXPECT_EQ(
        hijo<QLabel>(instalacion, "lblEstado")->text(),
        QString::fromUtf8(
            "Instalación terminada, con un Icono en su escritorio bajo el texto Orvex 2018."));
    EXPECT_FALSE(hijo<QPushButton>(instalacion, "cmdInstalar")->isEnabled());
    EXPECT_FALSE(hijo<QPushButton>(instalacion, "cmdVolver")->isEnabled());
    EXPECT_TRUE(hijo<QPushButton>(instalacion, "cmdSalir")->isEnabled());
    // No hourglass cursor may be left once the installation ends.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(fs::is_directory(t / "disco/Orvex18/Forms/1805"));
    EXPECT_TRUE(fs::exists(t / "casa/applications/Orvex 2018.desktop"));

    ::setenv("HOME", home.c_str(), 1);
}

int main(int argc, char** argv) {
    // No display is needed, whoever lists or runs the tests.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The QApplication must exist before any widget the tests create.
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

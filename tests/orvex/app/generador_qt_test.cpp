// The Qt windows of Orvex, run offscreen: the generator window bound to its
// logic, the start-up sequence and the report viewer.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <QUrl>

#include <cstdlib>

#include "../../support/temp_folder.hpp"
#include "arranque.hpp"
#include "generador_view.hpp"
#include "orvex/generador.hpp"
#include "pantallas.hpp"
#include "platform/qt_port.hpp"
#include "scripted_port.hpp"
#include "test_env.hpp"
#include "visor_informe_view.hpp"

namespace fs = std::filesystem;
using testsupport::ScriptedPort;
using testsupport::TempFolder;

namespace {

fs::path source_dir() {
    return std::getenv("ORVEX_SOURCE_DIR");
}

// A demo install tree in a temporary drive, with 7-Zip and the stamp library.
struct Instalacion {
    TempFolder drive;
    fs::path install = drive / "Orvex18";
    Instalacion() {
        fs::copy(source_dir() / "demo/Orvex18", install, fs::copy_options::recursive);
        fs::create_symlink("/usr/bin/7zz", install / "7z");
        fs::copy_file(fs::path(std::getenv("ORVEX_BIN_DIR")) / "libsigmar32.so",
                      install / "libsigmar32.so");
    }
};

// A key pressed and released on a widget, as the keyboard would send it.
void tecla(QWidget* w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

template <class T>
T* hijo(QWidget& w, const char* nombre) {
    T* c = w.findChild<T*>(QString::fromLatin1(nombre));
    EXPECT_NE(c, nullptr) << nombre;
    return c;
}

}  // namespace

TEST(GeneradorQt, LoadsTheDemoCatalogueAndFollowsTheStateTable) {
    ScriptedPort port;
    orvex::Generador logica(source_dir() / "demo/Orvex18", port);
    orvex::GeneradorView ventana(logica);
    logica.Load();
    ventana.refrescar();

    auto* lista = hijo<QListWidget>(ventana, "ListDj");
    auto* anos = hijo<QComboBox>(ventana, "CmbAnot");
    auto* explorar = hijo<QPushButton>(ventana, "cmd_buscar");
    ASSERT_GT(lista->count(), 5);
    EXPECT_TRUE(lista->item(0)->text().contains(QChar(',')));
    EXPECT_EQ(anos->currentText(), QStringLiteral("2018"));
    EXPECT_FALSE(anos->isEnabled());
    EXPECT_FALSE(explorar->isEnabled());
    EXPECT_FALSE(hijo<QPushButton>(ventana, "Cmd_Generar")->isEnabled());
    EXPECT_EQ(explorar->text(), QStringLiteral("&Explorar"));
    EXPECT_EQ(hijo<QWidget>(ventana, "Frame8")->property("title").toString(),
              QStringLiteral("Seleccionar Año Tributario"));

    lista->setCurrentRow(0);
    EXPECT_TRUE(anos->isEnabled());
    EXPECT_TRUE(explorar->isEnabled());
    EXPECT_EQ(logica.lblglosaform, logica.ListDj[0]);
}

// No button is a default button: Enter in the path box or a list presses
// nothing (the typed path stays, no picker opens), Enter on a button presses
// that button, and Esc does not close the window. With nothing chosen, the
// first Down chooses the first form.
TEST(GeneradorQt, EnterPressesOnlyTheFocusedButtonAndDownChoosesTheFirstForm) {
    Instalacion demo;  // picking writes its note into the install folder
    ScriptedPort port;
    port.picks.push_back(std::filesystem::path("/elegido/por/el/selector.txt"));
    orvex::Generador logica(demo.install, port);
    orvex::GeneradorView ventana(logica);
    logica.Load();
    ventana.refrescar();
    ventana.show();
    QApplication::processEvents();

    auto* lista = hijo<QListWidget>(ventana, "ListDj");
    lista->setFocus();
    tecla(lista, Qt::Key_Down);
    EXPECT_EQ(lista->currentRow(), 0);
    EXPECT_EQ(logica.ListDj_indice, 0);
    tecla(lista, Qt::Key_Down);
    EXPECT_EQ(logica.ListDj_indice, 1);

    for (auto* b : ventana.findChildren<QPushButton*>()) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_FALSE(b->isDefault());
        EXPECT_FALSE(b->autoDefault());
    }

    auto* caja = hijo<QLineEdit>(ventana, "txt_archivo");
    caja->setFocus();
    caja->setText(QStringLiteral("/tmp/escrito.txt"));
    for (QWidget* w : std::initializer_list<QWidget*>{caja, lista}) {
        for (int k : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) tecla(w, k);
    }
    QApplication::processEvents();
    EXPECT_TRUE(port.calls.empty());  // no picker, no message
    EXPECT_EQ(caja->text(), QStringLiteral("/tmp/escrito.txt"));
    EXPECT_TRUE(ventana.isVisible());
    EXPECT_EQ(ventana.result(), 0);

    // Enter on the focused button presses it, as Space does; Esc there
    // still does nothing.
    for (int k : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(k);
        port.calls.clear();
        port.picks = {fs::path("/elegido/por/el/selector.txt")};
        auto* explorar = hijo<QPushButton>(ventana, "cmd_buscar");
        explorar->setFocus();
        tecla(explorar, k);
        QApplication::processEvents();
        ASSERT_EQ(port.calls.size(), 1u);
        EXPECT_EQ(port.calls[0].kind, ScriptedPort::Call::Kind::pick_file);
        EXPECT_EQ(caja->text(), QStringLiteral("/elegido/por/el/selector.txt"));
        tecla(explorar, Qt::Key_Escape);
        EXPECT_TRUE(ventana.isVisible());
    }
}

// Tab follows the order in which the controls read, and every button has a
// mnemonic.
TEST(GeneradorQt, TabFollowsTheReadingOrderAndButtonsHaveMnemonics) {
    ScriptedPort port;
    orvex::Generador logica(source_dir() / "demo/Orvex18", port);
    orvex::GeneradorView ventana(logica);
    logica.Load();
    ventana.refrescar();
    QStringList orden;
    QWidget* w = hijo<QWidget>(ventana, "ListDj");
    do {
        if (w->focusPolicy() & Qt::TabFocus) orden << w->objectName();
        w = w->nextInFocusChain();
    } while (w && w->objectName() != QStringLiteral("ListDj"));
    EXPECT_EQ(orden,
              QStringList({"ListDj", "CmbAnot", "txt_archivo", "cmd_buscar", "Cmd_Generar",
                           "Opt_FmtReg", "Opt_SetVal", "Opt_InstGral", "Cmd_Editar", "CmdSalir"}));
    QList<QChar> letras;
    for (auto* b : ventana.findChildren<QPushButton*>()) {
        SCOPED_TRACE(b->objectName().toStdString());
        const auto i = b->text().indexOf(QChar('&'));
        ASSERT_GE(i, 0);
        const QChar letra = b->text().at(i + 1).toLower();
        EXPECT_FALSE(letras.contains(letra));
        letras << letra;
    }
}

TEST(GeneradorQt, ReviewsTheDemoSamplesFromTheWindow) {
    Instalacion demo;
    ScriptedPort port;
    orvex::Generador logica(demo.install, port);
    orvex::GeneradorView ventana(logica);
    logica.Load();
    ventana.refrescar();

    auto* lista = hijo<QListWidget>(ventana, "ListDj");
    auto entradas = lista->findItems(QStringLiteral("1879,"), Qt::MatchStartsWith);
    ASSERT_EQ(entradas.size(), 1);
    lista->setCurrentItem(entradas[0]);

    // Each stage as the window shows it: its text, and whether the bar
    // counts (a percentage) or only shows that work goes on.
    auto* barra = hijo<QProgressBar>(ventana, "progreso");
    auto* estado = hijo<QLabel>(ventana, "estado");
    std::vector<std::pair<QString, bool>> etapas;
    auto mostrar = logica.etapa;
    // A file dropped while the job runs is refused.
    QMimeData otro;
    otro.setUrls({QUrl::fromLocalFile(QStringLiteral("/otro/archivo.txt"))});
    logica.etapa = [&](orvex::Etapa e) {
        mostrar(e);
        etapas.emplace_back(estado->text(), barra->maximum() > 0 && barra->isTextVisible());
        EXPECT_FALSE(barra->isHidden());
        QDropEvent suelta(QPointF(10, 10), Qt::CopyAction, &otro, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&ventana, &suelta);
        EXPECT_FALSE(suelta.isAccepted());
        EXPECT_NE(logica.txt_archivo, "/otro/archivo.txt");
    };

    // The faulty sample: the message, then the report in the viewer, which
    // opens on the first finding: its field, and its line with the field's
    // span marked.
    port.picks = {source_dir() / "demo/samples/F1879_con_errores.txt"};
    hijo<QPushButton>(ventana, "cmd_buscar")->click();
    auto* generar = hijo<QPushButton>(ventana, "Cmd_Generar");
    ASSERT_TRUE(generar->isEnabled());
    QString resumen, primera, titulo, marcado;
    int filas = 0;
    // The review lets events run, so the viewer is looked for until it is up.
    QTimer espera;
    QObject::connect(&espera, &QTimer::timeout, [&] {
        auto* visor = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!visor || visor->objectName() != QStringLiteral("visor_informe")) return;
        espera.stop();
        resumen = hijo<QLabel>(*visor, "resumen")->text();
        auto* tabla = hijo<QTableView>(*visor, "hallazgos");
        filas = tabla->model()->rowCount();
        primera = tabla->model()->index(0, 0).data().toString();
        titulo = hijo<QLabel>(*visor, "titulo_linea")->text();
        auto marcas = hijo<QPlainTextEdit>(*visor, "linea")->extraSelections();
        if (!marcas.isEmpty()) marcado = marcas.back().cursor.selectedText();
        visor->accept();
    });
    espera.start(10);
    generar->click();
    ASSERT_GE(port.calls.size(), 2u);
    EXPECT_EQ(port.calls[1].title, "Archivo con Errores");
    EXPECT_EQ(port.calls.size(), 2u);  // the viewer, not the port's text file
    EXPECT_EQ(resumen.toStdString(),
              "Declaración: " + (source_dir() / "demo/samples/F1879_con_errores.txt").string() +
                  "    Formulario: 1879    Año: 2018    RUT: 12345678-5    4 errores");
    EXPECT_EQ(filas, 4);
    EXPECT_TRUE(primera.contains(QStringLiteral("TIPO DE PRESENTACION NO CORRESPONDE")));
    EXPECT_TRUE(titulo.startsWith(QStringLiteral("Línea 1 de la declaración, campo 2 COD.")))
        << titulo.toStdString();
    EXPECT_EQ(marcado, QStringLiteral("P"));
    EXPECT_EQ(logica.prueba, " ok");
    EXPECT_EQ(etapas, (std::vector<std::pair<QString, bool>>{{"Revisando…", true}}));
    EXPECT_TRUE(barra->isHidden());  // over once the report has been shown
    etapas.clear();

    // The clean sample: no errors, upload file, stamp, archive, success message.
    port.calls.clear();
    port.picks = {source_dir() / "demo/samples/F1879_correcta.txt"};
    hijo<QPushButton>(ventana, "cmd_buscar")->click();
    generar->click();
    auto mensajes = port.messages();
    ASSERT_FALSE(mensajes.empty());
    EXPECT_EQ(mensajes.front().title, "Archivo sin Errores");
    EXPECT_EQ(mensajes.back().title, "Generador de Archivo");
    EXPECT_NE(
        mensajes.back().text.find("Se ha Generado el archivo Internet para el Formulario 1879"),
        std::string::npos);
    EXPECT_TRUE(fs::exists(demo.drive / "GEN_2018/zip/12345678.zip"));
    EXPECT_EQ(etapas,
              (std::vector<std::pair<QString, bool>>{
                  {"Revisando…", true}, {"Generando archivo…", true}, {"Comprimiendo…", false}}));
}

// A file dropped on the window is taken as a picked one, and the picker's
// folder is kept in the user's settings for the next window.
TEST(GeneradorQt, ADroppedFileCountsAsPicked) {
    TempFolder t;
    const fs::path archivo = t.write("datos/dj.txt", "1");
    Instalacion demo;  // picking writes its note into the install folder
    ScriptedPort port;
    orvex::Generador logica(demo.install, port);
    orvex::GeneradorView ventana(logica);
    logica.Load();
    ventana.refrescar();
    hijo<QListWidget>(ventana, "ListDj")->setCurrentRow(0);

    QMimeData datos;
    datos.setUrls({QUrl::fromLocalFile(QString::fromStdString(archivo.string()))});
    QDragEnterEvent entra(QPoint(10, 10), Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&ventana, &entra);
    EXPECT_TRUE(entra.isAccepted());
    QDropEvent suelta(QPointF(10, 10), Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&ventana, &suelta);
    EXPECT_EQ(hijo<QLineEdit>(ventana, "txt_archivo")->text().toStdString(), archivo.string());
    EXPECT_TRUE(hijo<QPushButton>(ventana, "Cmd_Generar")->isEnabled());
    EXPECT_TRUE(port.calls.empty());  // no picker was opened

    orvex::Generador otra(demo.install, port);
    orvex::GeneradorView siguiente(otra);
    EXPECT_EQ(otra.carpeta_ultima, archivo.parent_path());
}

TEST(GeneradorQt, SecondCopyIsToldOnlyAfterItsWindowIsClosed) {
    TempFolder t;
    struct Caso {
        bool otra_copia;
        bool por_salir;
        bool sigue;
        std::size_t mensajes;
    } casos[] = {
        {true, false, false, 1},  // close box: the message, then the end
        {true, true, false, 0},   // "Salir": ends without the message
        {false, false, true, 0},  // first copy: the empty frame stays
    };
    for (const auto& c : casos) {
        ScriptedPort port;
        orvex::Marco marco;
        std::size_t mensajes_con_ventana = 99;
        bool sigue = orvex::Arrancar(marco, t.path(), port, c.otra_copia,
                                     [&](orvex::GeneradorView& v, orvex::Generador&) {
                                         mensajes_con_ventana = port.messages().size();
                                         if (c.por_salir)
                                             hijo<QPushButton>(v, "CmdSalir")->click();
                                         else
                                             v.reject();  // the window's close box
                                     });
        EXPECT_EQ(mensajes_con_ventana, 0u);
        EXPECT_EQ(sigue, c.sigue);
        auto mensajes = port.messages();
        ASSERT_EQ(mensajes.size(), c.mensajes);
        if (c.mensajes) {
            EXPECT_EQ(mensajes[0].text, "Este programa ya se encuentra en ejecución  !!");
            EXPECT_EQ(mensajes[0].title, "Editor - Declaraciones Juradas Anuales");
            EXPECT_EQ(mensajes[0].buttons, platform::Buttons::ok);
            EXPECT_EQ(mensajes[0].icon, platform::Icon::none);
        }
        EXPECT_EQ(marco.pos(), QPoint(0, 0));
        EXPECT_EQ(marco.size(), QSize(1123, 829));
        EXPECT_EQ(marco.windowTitle(),
                  QStringLiteral("Herramienta para Revisar Declaraciones ZO2018. (V.1.6)"));
    }
}

// On a laptop's 1366 x 768 screen and on a 1920 x 1080 screen at 150%, the
// frame and the generator window lie whole inside the screen's available
// area, and the generator window inside the frame.
TEST(GeneradorQt, FrameAndWindowFitSmallScreens) {
    TempFolder t;
    const auto pantallas = QGuiApplication::screens();
    ASSERT_EQ(pantallas.size(), 3);
    for (QScreen* pantalla : {pantallas[1], pantallas[2]}) {
        SCOPED_TRACE(pantalla->name().toStdString());
        ScriptedPort port;
        orvex::Marco marco;
        marco.setScreen(pantalla);
        const QRect area = pantalla->availableGeometry();
        QRect ventana, minima;
        orvex::Arrancar(marco, source_dir() / "demo/Orvex18", port, false,
                        [&](orvex::GeneradorView& v, orvex::Generador&) {
                            ventana = v.frameGeometry();
                            minima = QRect(v.pos(), v.minimumSizeHint());
                            v.reject();
                        });
        EXPECT_TRUE(area.contains(marco.frameGeometry()));
        EXPECT_EQ(marco.pos(), area.topLeft());
        EXPECT_TRUE(area.contains(ventana)) << ventana.width() << "x" << ventana.height();
        EXPECT_TRUE(marco.frameGeometry().contains(ventana));
        EXPECT_LE(minima.height(), ventana.height());
        EXPECT_LE(minima.width(), ventana.width());
    }
}

// A report alone (no declaration, no findings known) shows its lines; Ctrl+F
// opens the search, Enter goes to the next row holding the text, F3 on.
TEST(GeneradorQt, ReportViewerAloneShowsTheTextAndSearches) {
    TempFolder t;
    orvex::DatosInforme datos;
    datos.informe = t.write("errores.txt", std::string(orvex::kEncabezadoInforme) +
                                               "\r\n1       1  M  P  TIPO\r\n"
                                               "8       3  1  2  Folio Declaraci\xF3n\r\n"
                                               "9       3  1  2  FOLIO OTRA VEZ\r\n");
    orvex::VisorInforme visor;
    std::error_code ec;
    ASSERT_TRUE(visor.abrir(datos, ec));
    orvex::VisorInformeView vista(visor);
    vista.show();
    QApplication::processEvents();
    auto* tabla = hijo<QTableView>(vista, "hallazgos");
    ASSERT_EQ(tabla->model()->rowCount(), 3);
    EXPECT_EQ(tabla->model()->index(1, 0).data().toString(),
              QStringLiteral("8       3  1  2  Folio Declaración"));
    EXPECT_EQ(tabla->currentIndex().row(), 0);
    EXPECT_EQ(hijo<QLabel>(vista, "titulo_linea")->text(),
              QStringLiteral("Sólo se conoce el texto del informe."));
    EXPECT_TRUE(hijo<QPlainTextEdit>(vista, "linea")->isHidden());

    auto* buscar = hijo<QLineEdit>(vista, "buscar");
    EXPECT_FALSE(buscar->isVisible());
    for (QShortcut* s : vista.findChildren<QShortcut*>())
        if (s->key() == QKeySequence(QKeySequence::Find)) emit s->activated();
    EXPECT_TRUE(buscar->isVisible());
    buscar->setText(QStringLiteral("folio"));
    tecla(buscar, Qt::Key_Return);
    EXPECT_EQ(tabla->currentIndex().row(), 1);
    for (QShortcut* s : vista.findChildren<QShortcut*>())
        if (s->key() == QKeySequence(QKeySequence::FindNext)) emit s->activated();
    EXPECT_EQ(tabla->currentIndex().row(), 2);
    buscar->setText(QStringLiteral("nada de esto"));
    tecla(buscar, Qt::Key_Return);
    EXPECT_EQ(tabla->currentIndex().row(), 2);
    EXPECT_FALSE(hijo<QLabel>(vista, "sin_hallazgo")->text().isEmpty());
}

TEST(GeneradorQt, ViewerShowsTheWindows1252FileInAFixedFont) {
    TempFolder t;
    auto p = t.write("errores.txt", "NUM.LINEA\r\n1       A\xD1O TRIBUTARIO NO CORRESPONDE\r\n");
    QString titulo, texto;
    bool fijo = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != QStringLiteral("visor") || !w->isVisible()) continue;
            titulo = w->windowTitle();
            auto* edit = w->findChild<QPlainTextEdit*>(QStringLiteral("texto"));
            texto = edit->toPlainText();
            // Monospaced fonts may not call themselves fixed-pitch (Noto Sans
            // Mono does not): the widths tell.
            const QFontMetrics m(edit->font());
            fijo = m.horizontalAdvance(QChar('i')) == m.horizontalAdvance(QChar('W'));
            static_cast<QDialog*>(w)->accept();
        }
    });
    EXPECT_TRUE(platform::show_text_viewer(nullptr, p));
    EXPECT_EQ(titulo, QStringLiteral("errores.txt"));
    EXPECT_EQ(texto, QStringLiteral("NUM.LINEA\n1       AÑO TRIBUTARIO NO CORRESPONDE\n"));
    EXPECT_TRUE(fijo);
    EXPECT_FALSE(platform::show_text_viewer(nullptr, t / "none.txt"));
}

int main(int argc, char** argv) {
    // A desktop screen that holds the whole frame (the first, where windows
    // open), a laptop's, and a 1920 x 1080 one at 150%.
    testsupport::PantallasVirtuales pantallas({{1920, 1080}, {1366, 768}, {1280, 720, 1.5}});
    testsupport::set_test_environment();
    // The user's settings go to a throw-away folder.
    TempFolder ajustes;
    ::setenv("XDG_CONFIG_HOME", ajustes.path().c_str(), 1);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The error report: header, the five-column layout to the byte, counting.
#include <gtest/gtest.h>

#include "../../support/temp_folder.hpp"
#include "orvex/informe.hpp"

namespace {

using orvex::Hallazgo;
using orvex::Informe;

// Header the report starts with, ending in CR LF. A report reopened with no findings holds exactly
// this line, as the test at 80 checks.
const std::string kEncabezado =
    "NUM.LINEA    REGISTRO   VALOR ESPERADO  VALOR INFORMADO   DESCRIPCION\r\n";

// Spells each column gap in the expected strings as a counted run of spaces, so every width can be
// checked against the layout.
std::string blancos(std::size_t n) {
    return std::string(n, ' ');
}

// Rellenar_Derecha pads on the right with spaces up to the width. A value at or past the width
// comes back whole, not cut: twelve characters at width ten stay twelve.
TEST(Informe, RellenarDerecha) {
    struct {
        std::string valor;
        std::size_t ancho;
        std::string esperado;
    } casos[] = {
        {"5", 8, "5       "},
        {"", 10, blancos(10)},
        {"ABC", 3, "ABC"},
        {"ABCDEFGHIJKL", 10, "ABCDEFGHIJKL"},
    };
    for (const auto& c : casos) EXPECT_EQ(orvex::Rellenar_Derecha(c.valor, c.ancho), c.esperado);
}

TEST(Informe, LinesAreLaidOutInFiveColumns) {
    testsupport::TempFolder tmp;
    std::filesystem::create_directories(tmp / "registro");
    Informe informe;
    std::vector<std::string> vistos;
    // The observer gets each Hallazgo passed to anotar. Anotar_Error never reaches it, so four
    // messages are seen for five errors.
    informe.al_anotar = [&](const Hallazgo& h) { vistos.push_back(h.mensaje); };
    // abrir takes the install folder and writes to registro/errores.txt under it. It succeeds here
    // only because 36 created that folder first.
    ASSERT_TRUE(informe.abrir(tmp.path()));
    EXPECT_EQ(informe.ruta(), tmp / "registro/errores.txt");

    // Fields in the order the layout shows them: line number, record type, expected value,
    // informed value, message.
    informe.anotar(Hallazgo{5, '2', "250", " 249", "LARGO ERRONEO", true, {}});
    informe.anotar(Hallazgo{12, '1', "8023401", "ABCDEFGHIJKL", "FOLIO", false, {}});
    informe.anotar(Hallazgo{123456789, '3', "", "", "LINEA VACIA", true, {}});
    // The extra argument 7 widens the gap before the message from five blanks to seven.
    informe.anotar(Hallazgo{7, '2', "A,B,C,D", "a", "Medio", false, {}}, 7);
    // Writes its two strings joined by one space as a raw line, outside the columns, and counts
    // it.
    informe.Anotar_Error("izquierda", "derecha");
    EXPECT_EQ(informe.errores(), 5);
    informe.cerrar();

    // Line number 1-8, type 16-18, expected 26-35, informed 42-51, message from 57.
    const std::string esperado =
        kEncabezado + "5" + blancos(7) + blancos(7) + "2  " + blancos(7) + "250" + blancos(7) +
        " " + blancos(5) + " 249" + blancos(6) + blancos(5) + "LARGO ERRONEO\r\n" +
        // An informed value of 12 characters pushes the message two places right.
        "12      " + blancos(7) + "1  " + blancos(7) + "8023401   " + " " + blancos(5) +
        "ABCDEFGHIJKL" + blancos(5) + "FOLIO\r\n" +
        // A line number of nine digits, empty values: blank columns.
        "123456789" + blancos(7) + "3  " + blancos(7) + blancos(10) + " " + blancos(5) +
        blancos(10) + blancos(5) + "LINEA VACIA\r\n" +
        // The wider gap before the message.
        "7       " + blancos(7) + "2  " + blancos(7) + "A,B,C,D   " + " " + blancos(5) +
        "a         " + blancos(7) + "Medio\r\n" + "izquierda derecha\r\n";
    EXPECT_EQ(testsupport::read_file(informe.ruta()), esperado);
    // The message starts 56 bytes into the line: 8 + 7 + 3 + 7 + 10 + 1 + 5 + 10 + 5 = 56.
    EXPECT_EQ(esperado.find("LARGO ERRONEO") - kEncabezado.size(), 56u);
    // The observer sees the laid-out findings, not the raw lines.
    EXPECT_EQ(vistos, (std::vector<std::string>{"LARGO ERRONEO", "FOLIO", "LINEA VACIA", "Medio"}));
}

// Reopening truncates the old file and resets the error count to zero.
TEST(Informe, OpeningAgainDiscardsTheOldReport) {
    testsupport::TempFolder tmp;
    tmp.write("registro/errores.txt", "old\r\nlines\r\n");
    Informe informe;
    ASSERT_TRUE(informe.abrir(tmp.path()));
    informe.anotar(Hallazgo{1, '1', "x", "y", "z", false, {}});
    informe.cerrar();
    ASSERT_TRUE(informe.abrir(tmp.path()));
    EXPECT_EQ(informe.errores(), 0);
    informe.cerrar();
    EXPECT_EQ(testsupport::read_file(tmp / "registro/errores.txt"), kEncabezado);
}

TEST(Informe, WithoutItsFolderErrorsAreStillCounted) {
    testsupport::TempFolder tmp;
    Informe informe;
    int vistos = 0;
    informe.al_anotar = [&](const Hallazgo&) { ++vistos; };
    // abrir fails when the registro folder is missing and does not create it. Both kinds of
    // finding are still counted, but only anotar reaches the observer.
    EXPECT_FALSE(informe.abrir(tmp.path()));
    informe.anotar(Hallazgo{1, '1', "x", "y", "z", true, {}});
    informe.Anotar_Error("a", "b");
    informe.cerrar();
    EXPECT_EQ(informe.errores(), 2);
    EXPECT_EQ(vistos, 1);
    EXPECT_FALSE(std::filesystem::exists(tmp / "registro"));
}

TEST(Informe, FolderIsFoundWhateverItsLetterCase) {
    testsupport::TempFolder tmp;
    std::filesystem::create_directories(tmp / "REGISTRO");
    // ruta_informe returns the folder under its spelling on disk, not the lower-case name.
    EXPECT_EQ(orvex::ruta_informe(tmp.path()), tmp / "REGISTRO/errores.txt");
}

}  // namespace

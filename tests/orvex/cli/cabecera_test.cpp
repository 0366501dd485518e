// What orvex-cli reads from a declaration's head: the form and year of its
// declarant record, and the hints for files saved the wrong way.
#include "orvex/cli/cabecera.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../support/temp_folder.hpp"

namespace orvex::cli {
namespace {

// Each case gives a head and the forms and year Detectar must report. In the ambiguous head
// "112018181900M", positions 3-6 give the year 2018, positions 7-10 read "1819" and positions 9-12
// read "1900"; both are in the catalogue, so both forms come back. A head whose first line after
// any type-0 lines is not a type-1 record yields no form and no year.
TEST(Detectar, FormAndYearFromTheDeclarantRecord) {
    // 1900 is a long-header form (number at 9-12), 1819 and 1879 are not (7-10).
    const std::vector<std::string> catalogo{"1879", "1819", "1900"};
    struct {
        const char* nombre;
        std::string cabecera;
        std::vector<std::string> formularios;
        std::string ano;
    } casos[] = {
        {"form at 7-10", "1120181879M8023401\r\n2M...\r\n", {"1879"}, "2018"},
        {"long-header form at 9-12",
         "11201805"
         "1900M\r\n",
         {"1900"},
         "2018"},
        {"both readings fit: ambiguous", "112018181900M\r\n", {"1819", "1900"}, "2018"},
        {"a leading type-0 line is passed over",
         "0201818790000\r\n1120171879M\n",
         {"1879"},
         "2017"},
        {"bare LF", "1120181879M\n", {"1879"}, "2018"},
        {"a form not in the catalogue", "1120181887M\r\n", {}, "2018"},
        {"no declarant record first", "2M80234\r\n", {}, ""},
        {"empty", "", {}, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The form list is compared whole, in order, so an ambiguous head must list its forms in
        // the order the cases give.
        const Deteccion d = Detectar(c.cabecera, catalogo);
        EXPECT_EQ(d.formularios, c.formularios);
        EXPECT_EQ(d.ano, c.ano);
    }
}

// The bytes 0xD1 alone read as Windows-1252, and then no hint is due. A 0xC3 lead byte with
// nothing after it at the end of the head still counts as UTF-8, because the head can cut a
// character in two. When several hints apply, the UTF-8 hint comes before the bare-CR one.
TEST(Pistas, EncodingAndLineEnds) {
    const std::string bom =
        "el archivo comienza con una marca de orden de bytes (BOM) de UTF-8; "
        "guárdelo en Windows-1252, sin BOM";
    const std::string utf8 = "el archivo parece estar en UTF-8; guárdelo en Windows-1252";
    const std::string cr =
        "el archivo termina sus líneas solo con CR, y se lee como una única "
        "línea; guárdelo con fines de línea CR LF";
    struct {
        const char* nombre;
        std::string cabecera;
        std::vector<std::string> pistas;
    } casos[] = {
        {"Windows-1252 with CR LF",
         "11 PE\xD1"
         "A\r\n2\r\n",
         {}},
        {"bare LF is read as meant", "11 PENA\n2\n", {}},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "11 PENA\r\n",
         {bom}},
        {"UTF-8 letters",
         "11 PE\xC3\x91"
         "A\r\n",
         {utf8}},
        {"UTF-8 cut at the end of the head",
         "11 PE\xC3\x91"
         "A \xC3",
         {utf8}},
        {"bare CR", "11 PENA\r2\r3\r", {cr}},
        {"UTF-8 and bare CR",
         "11 PE\xC3\x91"
         "A\r2\r",
         {utf8, cr}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(Pistas(c.cabecera), c.pistas);
    }
}

// A 100000-byte file yields just kBytesCabecera bytes. A missing path reports ENOENT in `error`. A
// folder opens without error but is flagged as not regular, so callers must check `regular` as
// well as `error`.
TEST(LeerCabecera, RegularFilesOnlyAndTheReason) {
    testsupport::TempFolder dir;
    const auto archivo = dir.write("dj.txt", std::string(100000, 'x'));
    Cabecera c = Leer_Cabecera(archivo);
    EXPECT_EQ(c.error, 0);
    EXPECT_EQ(c.bytes.size(), kBytesCabecera);
    c = Leer_Cabecera(dir / "no-existe.txt");
    EXPECT_EQ(c.error, ENOENT);
    c = Leer_Cabecera(dir.path());
    EXPECT_EQ(c.error, 0);
    EXPECT_FALSE(c.regular);
}

}  // namespace
}  // namespace orvex::cli

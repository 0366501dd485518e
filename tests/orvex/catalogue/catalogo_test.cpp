/*
 * Tests for the catalogue readers. Cargar_Formatos reads a form's record layouts from the layout
 * and field files under the Sistema folder into a table indexed by record-type digit and field
 * number, and Valor_Campo and Describir_Campo take field positions from those same lines.
 * Cargar_Formularios and Cargar_Anos read the form and year lists, and the listas predicates test
 * whether a form number belongs to a list. Each test writes its files into its own temporary
 * folder, so no state passes between tests.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "../../support/catalogo_lineas.hpp"
#include "../../support/temp_folder.hpp"
#include "orvex/catalogo.hpp"
#include "platform/lines.hpp"

namespace orvex {
namespace {

using testsupport::TempFolder;

// The catalogue lines of these tests, with a description after the modo.
std::string formato(std::string_view form, char tipo, int largo, char modo) {
    // The test below pins the layout-line format: "1879 2 0250     U REGISTRO" puts the type at
    // column 5, a four-digit length at columns 7-10 and the modo at column 16.
    return testsupport::linea_formato(form, tipo, largo, modo, "REGISTRO");
}
// A field line: a two-digit field number at columns 7-8, then three-digit first and last positions
// at columns 29 and 33, and the clase at column 37.
std::string registro(std::string_view form, char tipo, int campo, int desde, int hasta,
                     char clase) {
    return testsupport::linea_campo(form, tipo, campo, desde, hasta, clase, "DESCRIPCION");
}

// Every line gets a CRLF, the last one too; a test that needs a final line without a line end
// appends it after this.
std::string con_crlf(const std::vector<std::string>& lineas) {
    std::string s;
    for (const auto& l : lineas) s += l + "\r\n";
    return s;
}

TEST(CargarFormatos, LineHelpersPutTheValuesAtTheirPositions) {
    EXPECT_EQ(formato("1879", '2', 250, 'U'), "1879 2 0250     U REGISTRO");
    std::string r = registro("1879", '2', 4, 12, 19, 'N');
    EXPECT_EQ(r.substr(0, 9), "1879 2 04");
    EXPECT_EQ(r.substr(29, 9), "012 019 N");
}

// The loop walks every entry, so a table with no files behind it still has a slot for each type
// and field, all blank or zero.
TEST(CargarFormatos, MissingFilesGiveAnEmptyTable) {
    TempFolder dir;
    TablaFormatos t = Cargar_Formatos(dir.path(), "1879");
    for (const FormatoRegistro& f : t) {
        EXPECT_EQ(f.modo, ' ');
        EXPECT_EQ(f.largo, 0);
        for (const CampoRegistro& c : f.campos) {
            EXPECT_EQ(c.desde, 0);
            EXPECT_EQ(c.hasta, 0);
            EXPECT_EQ(c.clase, ' ');
        }
    }
    EXPECT_TRUE(Cargar_Formularios(dir.path()).empty());
    EXPECT_TRUE(Cargar_Anos(dir.path()).empty());
}

TEST(CargarFormatos, ReadsOneFormAndSkipsBadLines) {
    TempFolder dir;
    // The length is read from columns 7-10 only, so "99999" gives 9999; a line that stops before
    // the modo column keeps its length with a blank modo.
    dir.write("Sistema/FORMATOSDJ.TXT",
              con_crlf({
                  formato("1879", '1', 120, 'U'),
                  formato("1887", '2', 999, 'M'),  // another form
                  formato("1879", '2', 100, 'M'),
                  "1879 3 0120",        // too short for modo: blank
                  "1879 2 x250     U",  // length not a number: skipped
                  "1879 x 0250     U",  // type not a digit: skipped
                  "1879 4 99999    U",  // positions 8-11 "9999": read
                  "1879 5 -012     U",  // a sign is no digit: skipped
                  "1879 6",             // no length at all: skipped
                  "",
              }) + formato("1879", '2', 250, 'U'));  // last line, no line end, overwrites
    // Field numbers 0 through 40 are kept and 41 is dropped. A type with no layout line (7) gets
    // none of its fields stored.
    dir.write("Sistema/REGISTROSDJ.txt",
              con_crlf({
                  registro("1879", '1', 1, 3, 6, 'N'), registro("1879", '2', 1, 2, 2, 'A'),
                  registro("1887", '2', 2, 50, 60, 'N'),  // another form
                  registro("1879", '2', 2, 3, 9, 'N'),
                  registro("1879", '2', 2, 3, 10, 'X'),      // later line overwrites
                  registro("1879", '2', 41, 1, 2, 'N'),      // field number out of range
                  registro("1879", '2', 0, 11, 11, 'A'),     // field 0 is valid
                  registro("1879", '2', 40, 240, 250, 'N'),  // so is 40
                  registro("1879", '7', 1, 1, 5, 'N'),       // type without a layout line
                  "1879 2 03DESCRIPCION         abc 012 N",  // first position not a number
                  "1879 2 04DESCRIPCION         012",        // no last position
                  "1879 2 xxDESCRIPCION         012 019 N",  // field number not a number
                  "1879 2 05DESCRIPCION         020 029",    // short of clase: blank
                  "1879 2 06DESCRIPCION          30  35 N",  // blanks around numbers
              }));

    TablaFormatos t = Cargar_Formatos(dir.path(), "1879");
    // Type 2 was first 100/M and then 250/U from the final line, so a later line replaces an
    // earlier one even when it has no line end.
    EXPECT_EQ(t[1].modo, 'U');
    EXPECT_EQ(t[1].largo, 120);
    EXPECT_EQ(t[2].modo, 'U');
    EXPECT_EQ(t[2].largo, 250);
    EXPECT_EQ(t[3].modo, ' ');
    EXPECT_EQ(t[3].largo, 120);
    EXPECT_EQ(t[4].largo, 9999);
    EXPECT_EQ(t[5].largo, 0);
    EXPECT_EQ(t[6].largo, 0);
    // No line named type 0, so it stays blank.
    EXPECT_EQ(t[0].modo, ' ');

    struct Caso {
        int tipo, campo, desde, hasta;
        char clase;
    };
    // The 0/0/' ' rows are lines the reader refused. Field 5 keeps its positions but has a blank
    // clase because its line ends before that column. Field 6 shows that blanks padding a number
    // are accepted.
    const std::vector<Caso> campos = {
        {1, 1, 3, 6, 'N'},      {2, 1, 2, 2, 'A'}, {2, 2, 3, 10, 'X'}, {2, 0, 11, 11, 'A'},
        {2, 40, 240, 250, 'N'}, {2, 3, 0, 0, ' '}, {2, 4, 0, 0, ' '},  {2, 5, 20, 29, ' '},
        {2, 6, 30, 35, 'N'},    {7, 1, 0, 0, ' '},
    };
    for (const Caso& c : campos) {
        const CampoRegistro& got = t[c.tipo].campos[c.campo];
        EXPECT_EQ(got.desde, c.desde) << c.tipo << "/" << c.campo;
        EXPECT_EQ(got.hasta, c.hasta) << c.tipo << "/" << c.campo;
        EXPECT_EQ(got.clase, c.clase) << c.tipo << "/" << c.campo;
    }
    // Nothing of form 1887 leaked in.
    EXPECT_EQ(Cargar_Formatos(dir.path(), "1887")[2].largo, 999);
}

TEST(CargarFormatos, FileNamesAreFoundWhateverTheirLetterCase) {
    TempFolder dir;
    // Folder and file names differ in case from the other tests ("sistema", lower- and upper-case
    // names), and the reader still finds them.
    dir.write("sistema/formatosdj.txt", formato("1879", '1', 120, 'U') + "\n");
    dir.write("sistema/REGISTROSDJ.TXT", registro("1879", '1', 9, 20, 27, 'N') + "\n");
    TablaFormatos t = Cargar_Formatos(dir.path(), "1879");
    EXPECT_EQ(t[1].largo, 120);
    EXPECT_EQ(t[1].campos[9].desde, 20);
}

TEST(CargarFormatos, UndefinedFieldNineGivesAnEmptyRut) {
    TempFolder dir;
    dir.write("Sistema/FORMATOSDJ.TXT",
              con_crlf({formato("1879", '1', 30, 'U'), formato("1879", '2', 30, 'U'),
                        formato("1879", '3', 30, 'U')}));
    // Only field 10 of type 1 is defined, at position 19. The record below has ten header
    // characters, an eight-digit number at positions 11-18 and "5" at position 19.
    dir.write("Sistema/REGISTROSDJ.txt", con_crlf({registro("1879", '1', 10, 19, 19, 'A')}));
    TablaFormatos t = Cargar_Formatos(dir.path(), "1879");
    TextoRegistro r;
    r.empezar(
        "1120181879"
        "12345678"
        "5");
    // Field 9 has no positions, so its value is empty rather than some slice of the record.
    EXPECT_EQ(Valor_Campo(r, t, 1, 9), "");
    EXPECT_EQ(Valor_Campo(r, t, 1, 10), "5");
}

// The length is last minus first plus one: 50..57 gives 8, and 30..29 gives 0. The name comes back
// with its surrounding blanks trimmed.
TEST(DescribirCampo, NameAndPositionsOfTheLineTheTableHolds) {
    TempFolder dir;
    dir.write("Sistema/FORMATOSDJ.TXT",
              con_crlf({formato("1879", '1', 120, 'U'), formato("1879", '2', 80, 'U')}));
    dir.write("Sistema/REGISTROSDJ.txt",
              con_crlf({
                  testsupport::linea_campo("1879", '1', 9, 50, 57, 'N', "RUT DECLARANTE"),
                  testsupport::linea_campo("1879", '2', 4, 11, 18, 'N', "RUT ANTIGUO"),
                  testsupport::linea_campo("1879", '2', 4, 12, 19, 'N', "  RUT INFORMANTE  "),
                  testsupport::linea_campo("1879", '2', 4, 0, 0, 'N', "ROTA").substr(0, 31),
                  testsupport::linea_campo("1879", '2', 7, 30, 29, 'N', "VAC\xcdO"),
                  testsupport::linea_campo("1879", '3', 2, 3, 9, 'N', "SIN FORMATO"),
                  testsupport::linea_campo("1880", '1', 9, 1, 8, 'N', "OTRO FORMULARIO"),
              }));
    struct {
        char tipo;
        int campo;
        std::optional<std::string> esperado;  // "numero|nombre|desde|largo"
    } casos[] = {
        {'1', 9, "9|RUT DECLARANTE|50|8"},
        {'2', 4, "4|RUT INFORMANTE|12|8"},  // the later valid line; a cut line is skipped
        {'2', 7, "7|VAC\xcdO|30|0"},        // last position before the first
        {'2', 5, std::nullopt},             // not defined
        {'3', 2, std::nullopt},             // record type without a layout line
        {'1', 41, std::nullopt},
        {'1', -1, std::nullopt},
        {'X', 9, std::nullopt},
    };
    // When esperado is nullopt, no description may be returned.
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(1, c.tipo) + ":" + std::to_string(c.campo));
        std::optional<CampoDescrito> d = Describir_Campo(dir.path(), "1879", c.tipo, c.campo);
        ASSERT_EQ(d.has_value(), c.esperado.has_value());
        if (d) {
            EXPECT_EQ(std::to_string(d->numero) + "|" + d->nombre + "|" + std::to_string(d->desde) +
                          "|" + std::to_string(d->largo),
                      *c.esperado);
        }
    }
    // A field defined only for form 1880 is not found for 1881.
    EXPECT_FALSE(Describir_Campo(dir.path(), "1881", '1', 9));
}

TEST(CargarFormularios, ListsFormNumberCommaAndDescription) {
    TempFolder dir;
    // The separator after the four-digit number may be a blank or '-'. Blank lines are skipped, a
    // bare number ends with a comma, and a line ending in LF alone is accepted.
    dir.write("Sistema/FormsDJ.txt",
              "1879 Retenciones art. 42 N\xB0"
              "2\r\n\r\n1887-Sueldos\r\n1831\n");
    std::vector<std::string> lista = Cargar_Formularios(dir.path());
    ASSERT_EQ(lista.size(), 3u);
    EXPECT_EQ(lista[0],
              "1879,Retenciones art. 42 N\xB0"
              "2");
    EXPECT_EQ(lista[1], "1887,Sueldos");
    EXPECT_EQ(lista[2], "1831,");
    EXPECT_EQ(numero_de_formulario(lista[0]), "1879");
    // With no comma, numero_de_formulario returns the whole text, even when it is shorter than
    // four characters.
    EXPECT_EQ(numero_de_formulario("18"), "18");
}

// A catalogue line of megabytes is kept only up to the readers' bound, so
// memory stays bounded; the lines around it read as usual.
TEST(CargarFormularios, OverlongLineIsCutToTheBound) {
    TempFolder dir;
    // 5u << 20 is 5 MiB of 'x' on one line.
    dir.write("Sistema/FormsDJ.txt",
              "1879 Uno\r\n1887 " + std::string(5u << 20, 'x') + "\r\n1831 Tres\r\n");
    std::vector<std::string> lista = Cargar_Formularios(dir.path());
    ASSERT_EQ(lista.size(), 3u);
    EXPECT_EQ(lista[0], "1879,Uno");
    // The entry stays within one character of the readers' line bound.
    EXPECT_LE(lista[1].size(), platform::kSmallFileMaxLine + 1);
    EXPECT_EQ(lista[1].substr(0, 8), "1887,xxx");
    EXPECT_EQ(lista[2], "1831,Tres");
}

TEST(CargarAnos, UpperCasesTheFirstFourCharacters) {
    TempFolder dir;
    // Each line is cut to its first four characters and upper-cased, the byte \xF1 turning into
    // \xD1. Shorter lines such as "20" are kept whole, and blank lines are dropped.
    dir.write("Sistema/anot.txt", "2018\r\nab\xF1z resto de la linea\r\n\r\n2016 x\r\n20\r\n");
    std::vector<std::string> anos = Cargar_Anos(dir.path());
    EXPECT_EQ(anos, (std::vector<std::string>{"2018", "AB\xD1Z", "2016", "20"}));
}

TEST(Listas, MembershipAsTheRulesRead) {
    using namespace listas;
    // 1944 is in the ten-digit and 95 lists but not the long-header list.
    EXPECT_FALSE(encabezado_largo("1944"));
    EXPECT_TRUE(diez_digitos("1944"));
    EXPECT_TRUE(lista_95("1944"));
    EXPECT_TRUE(encabezado_largo("1805"));
    EXPECT_TRUE(lista_92("1805"));
    EXPECT_FALSE(lista_95("1805"));
    EXPECT_FALSE(diez_digitos("1805"));
    EXPECT_TRUE(encabezado_largo("2964"));
    EXPECT_FALSE(encabezado_largo("1879"));

    // These three lists read the form's four characters as a number.
    EXPECT_FALSE(encabezado_largo(" 1805"));  // " 180" reads 180
    // A trailing blank falls outside the first four characters, so "1805 " still reads as 1805.
    EXPECT_TRUE(encabezado_largo("1805 "));
    EXPECT_TRUE(declarante_tres_lineas("1831"));
    // Only the first four characters are read as the number, so the trailing 'x' is ignored.
    EXPECT_TRUE(declarante_tres_lineas("1889x"));
    EXPECT_TRUE(declarante_dos_lineas("1890 "));
    EXPECT_FALSE(declarante_dos_lineas("1889"));
    EXPECT_FALSE(declarante_tres_lineas("1890"));
    // The others compare the text exactly.
    EXPECT_FALSE(mensual("2807 "));
    EXPECT_TRUE(mensual("2807"));
    EXPECT_FALSE(mensual("1805"));
    EXPECT_FALSE(gran_declarante("1889 "));
    EXPECT_TRUE(gran_declarante("1899"));
    EXPECT_FALSE(gran_declarante("1831"));
    // A form may belong to more than one list: 1899 is in both the large-declarant list and list
    // 92.
    EXPECT_TRUE(lista_92("1899"));
    EXPECT_FALSE(lista_92("1848"));
}

}  // namespace
}  // namespace orvex

// The report viewer's logic: from a finding to its field in the catalogue and
// to the field's span in the declaration's line, read by offset; the report
// alone; search; saving a copy.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "../../support/temp_folder.hpp"
#include "catalogo_lineas.hpp"
#include "orvex/visor_informe.hpp"

using orvex::DatosInforme;
using orvex::Hallazgo;
using orvex::VisorInforme;
using testsupport::TempFolder;

namespace {

// An install folder whose catalogue names three fields of form 1879, a
// declaration, and its descriptor as the review keeps it.
struct Caso {
    TempFolder t;
    DatosInforme datos;

    explicit Caso(const std::string& declaracion) {
        using testsupport::linea_campo;
        using testsupport::linea_formato;
        t.write("Sistema/FORMATOSDJ.TXT", linea_formato("1879", '1', 40, 'U') + "\r\n" +
                                              linea_formato("1879", '2', 40, 'U') + "\r\n");
        t.write("Sistema/REGISTROSDJ.txt",
                linea_campo("1879", '1', 9, 30, 37, 'N', "RUT DECLARANTE") + "\r\n" +
                    linea_campo("1879", '2', 5, 10, 17, 'N', "RUT INFORMADO") + "\r\n" +
                    linea_campo("1879", '2', 7, 19, 40, 'A', "NOMBRE O RAZ\xD3N") + "\r\n");
        datos.install = t.path();
        datos.declaracion = t.write("dj.txt", declaracion);
        datos.formulario = "1879";
        datos.ano = "2018";
        datos.rut = "12345678";
        datos.dv = "5";
        auto leido = std::make_shared<orvex::ArchivoLeido>();
        leido->fd = ::open(datos.declaracion.c_str(), O_RDONLY | O_CLOEXEC);
        ::fstat(leido->fd, &leido->inicial);
        datos.leido = leido;
    }

    // The report with one line per finding (laid out roughly as the review
    // does; the viewer shows the lines as they stand).
    void informe(std::vector<Hallazgo> hallazgos) {
        std::string texto = std::string(orvex::kEncabezadoInforme) + "\r\n";
        for (const auto& h : hallazgos)
            texto += std::to_string(h.linea) + "       " + h.tipo + "  " + h.esperado + " " +
                     h.informado + " " + h.mensaje + "\r\n";
        datos.informe = t.write("registro/errores.txt", texto);
        datos.hallazgos = std::move(hallazgos);
    }
};

Hallazgo hallazgo(std::uint64_t linea, char tipo, std::optional<int> campo,
                  std::string mensaje = "RUT NO CORRESPONDE") {
    Hallazgo h;
    h.linea = linea;
    h.tipo = tipo;
    h.esperado = "12345678";
    h.informado = "99999999";
    h.mensaje = std::move(mensaje);
    h.campo = campo;
    return h;
}

}  // namespace

TEST(VisorInforme, AFindingLeadsToItsFieldAndToTheFieldsSpanInItsLine) {
    Caso c(
        "1120181879M8023401O0000000000000000123456785\r\n"
        "21879M80212345678098765433GONZALEZ PEREZ JUAN\r\n"
        "21879M80299999999154328769MU\xD1OZ SOTO PATRICIA\n");
    c.informe({hallazgo(3, '2', 5), hallazgo(3, '2', 7, "NOMBRE VAC\xCDO"),
               hallazgo(2, '2', std::nullopt, "LARGO ERRONEO"), hallazgo(9, '2', 5),
               hallazgo(3, '2', 33)});
    VisorInforme v;
    std::error_code ec;
    ASSERT_TRUE(v.abrir(c.datos, ec)) << ec.message();
    ASSERT_EQ(v.filas(), 5u);
    EXPECT_EQ(v.encabezado(), orvex::kEncabezadoInforme);
    EXPECT_EQ(v.texto(2).substr(0, 1), "2");
    EXPECT_TRUE(v.con_declaracion());
    EXPECT_EQ(v.resumen(), "Declaración: " + c.datos.declaracion.string() +
                               "    Formulario: 1879    Año: 2018    RUT: 12345678-5    5 errores");

    struct Esperado {
        std::size_t fila;
        std::string numero, nombre, posiciones;
    } campos[] = {
        {0, "5", "RUT INFORMADO", "10-17"},
        {1, "7", "NOMBRE O RAZÓN", "19-40"},
        {2, "", "", ""},  // a finding that concerns no field
        {4, "", "", ""},  // a field the catalogue does not define
    };
    for (const auto& e : campos) {
        SCOPED_TRACE(e.fila);
        EXPECT_EQ(v.campo_numero(e.fila), e.numero);
        EXPECT_EQ(v.campo_nombre(e.fila), e.nombre);
        EXPECT_EQ(v.campo_posiciones(e.fila), e.posiciones);
    }

    auto l = v.linea(0);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->numero, 3u);
    EXPECT_EQ(l->texto, "21879M80299999999154328769MU\xD1OZ SOTO PATRICIA");  // no line end
    EXPECT_EQ(l->texto.substr(l->desde - 1, l->largo), "99999999");
    l = v.linea(2);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->texto, "21879M80212345678098765433GONZALEZ PEREZ JUAN");
    EXPECT_EQ(l->largo, 0);
    EXPECT_FALSE(v.linea(3));  // line 9 does not exist
}

// Lines are found by offset through marks every 256 lines, whatever order
// they are asked in, across the reader's 1 MiB blocks, with LF or CR LF ends;
// a line longer than the viewer shows is cut and says so.
TEST(VisorInforme, LinesAreReadByOffsetInAnyOrder) {
    std::string dj;
    const int kLineas = 10000;
    for (int i = 1; i <= kLineas; ++i) {
        char linea[160];
        std::snprintf(linea, sizeof linea, "2%09d%s", i, std::string(140, 'x').c_str());
        dj += linea;
        dj += i % 3 ? "\r\n" : "\n";
    }
    // Long lines at the viewer's bound, with their length and whether they are cut.
    const struct {
        std::size_t largo;
        const char* fin;
        bool recortada;
    } kLargas[] = {
        {VisorInforme::kMaximoLinea + 10, "\r\n", true},
        {VisorInforme::kMaximoLinea, "\r\n", false},
        {VisorInforme::kMaximoLinea + 1, "\n", true},
    };
    for (const auto& l : kLargas) dj += std::string(l.largo, 'L') + l.fin;
    Caso c(dj);
    c.informe({});
    VisorInforme v;
    std::error_code ec;
    ASSERT_TRUE(v.abrir(c.datos, ec));
    for (std::uint64_t n : {8193u, 1u, 4096u, 4097u, 9999u, 2u, 10000u, 8192u}) {
        SCOPED_TRACE(n);
        bool recortada = true;
        auto l = v.leer_linea(n, recortada);
        ASSERT_TRUE(l);
        char cabeza[16];
        std::snprintf(cabeza, sizeof cabeza, "2%09llu", static_cast<unsigned long long>(n));
        EXPECT_EQ(l->substr(0, 10), cabeza);
        EXPECT_EQ(l->size(), 150u);
        EXPECT_FALSE(recortada);
    }
    bool recortada = false;
    std::uint64_t n = kLineas;
    for (const auto& l : kLargas) {
        SCOPED_TRACE(l.largo);
        auto larga = v.leer_linea(++n, recortada);
        ASSERT_TRUE(larga);
        EXPECT_EQ(larga->size(), VisorInforme::kMaximoLinea);
        EXPECT_EQ(recortada, l.recortada);
    }
    EXPECT_FALSE(v.leer_linea(n + 1, recortada));
    EXPECT_FALSE(v.leer_linea(0, recortada));
}

// Without the review's declaration, or once the declaration has changed, the
// viewer shows the report's text only; findings that do not match the
// report's lines are not shown against it.
TEST(VisorInforme, TheReportAloneShowsItsTextOnly) {
    Caso c("21879M80212345678098765433GONZALEZ\r\n");
    c.informe({hallazgo(1, '2', 5)});
    std::error_code ec;

    DatosInforme solo;
    solo.informe = c.datos.informe;
    VisorInforme v;
    ASSERT_TRUE(v.abrir(solo, ec));
    EXPECT_EQ(v.filas(), 1u);
    EXPECT_EQ(v.hallazgo(0), nullptr);
    EXPECT_FALSE(v.con_declaracion());
    EXPECT_FALSE(v.sin_declaracion().empty());
    EXPECT_FALSE(v.linea(0));
    EXPECT_EQ(v.campo_nombre(0), "");
    EXPECT_EQ(v.resumen(), "Declaración: (no indicada)    1 error");

    DatosInforme desparejo = c.datos;
    desparejo.hallazgos.push_back(hallazgo(1, '2', 7));
    ASSERT_TRUE(v.abrir(desparejo, ec));
    EXPECT_EQ(v.hallazgo(0), nullptr);

    c.t.write("dj.txt", "21879M80212345678098765433GONZALEZ PEREZ\r\n");  // changed in place
    ASSERT_TRUE(v.abrir(c.datos, ec));
    EXPECT_FALSE(v.con_declaracion());
    EXPECT_FALSE(v.linea(0));
    EXPECT_EQ(v.campo_nombre(0), "RUT INFORMADO");  // the catalogue still names the field

    DatosInforme ninguno;
    ninguno.informe = c.t / "registro/no_existe.txt";
    EXPECT_FALSE(v.abrir(ninguno, ec));
    EXPECT_TRUE(ec);
}

TEST(VisorInforme, SearchFindsTextAndFieldNamesLetterCaseAside) {
    Caso c("1\r\n2\r\n3\r\n");
    c.informe({hallazgo(1, '1', 9, "A\xD1O TRIBUTARIO NO CORRESPONDE"),
               hallazgo(2, '2', 5, "FOLIO NO CORRESPONDE"), hallazgo(3, '2', 7, "LARGO ERRONEO"),
               hallazgo(3, '2', 5, "FOLIO NO CORRESPONDE")});
    VisorInforme v;
    std::error_code ec;
    ASSERT_TRUE(v.abrir(c.datos, ec));
    struct Busqueda {
        std::string texto;
        std::size_t desde;
        bool atras;
        std::optional<std::size_t> fila;
    } casos[] = {
        {"folio", 0, false, 1},
        {"folio", 1, false, 3},
        {"folio", 3, false, 1},           // wraps round
        {"folio", 1, true, 3},            // backwards, wrapping
        {"año tributario", 3, false, 0},  // accents and case aside
        {"razón", 0, false, 2},           // the field's name
        {"no está", 0, false, std::nullopt},
        {"", 0, false, std::nullopt},
    };
    for (const auto& b : casos) {
        SCOPED_TRACE(b.texto + " " + std::to_string(b.desde));
        EXPECT_EQ(v.buscar(b.texto, b.desde, b.atras), b.fila);
    }
}

TEST(VisorInforme, SaveAsCopiesTheReportUnchangedOrLeavesNothing) {
    Caso c("1\r\n");
    c.informe({hallazgo(1, '1', 9, "A\xD1O TRIBUTARIO NO CORRESPONDE")});
    VisorInforme v;
    std::error_code ec;
    ASSERT_TRUE(v.abrir(c.datos, ec));
    const auto destino = c.t / "copia de errores.txt";
    c.t.write("copia de errores.txt", "antes");
    ASSERT_TRUE(v.guardar_como(destino, ec)) << ec.message();
    EXPECT_EQ(testsupport::read_file(destino), testsupport::read_file(c.datos.informe));

    EXPECT_FALSE(v.guardar_como(c.t / "no/hay/carpeta.txt", ec));
    EXPECT_TRUE(ec);
    const auto entradas = std::distance(std::filesystem::directory_iterator(c.t.path()),
                                        std::filesystem::directory_iterator());
    EXPECT_EQ(entradas, 4);  // Sistema, registro, dj.txt and the copy: no temporary left
}

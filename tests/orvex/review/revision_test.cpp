// The structural review: every check by record type, the state handed to the
// build, the outcomes, and the handling of lines the reader cannot place.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "declaracion.hpp"
#include "platform/numtext.hpp"
#include "platform/text.hpp"

namespace revtest {
namespace {

using orvex::FinRevision;
using Lineas = std::vector<std::string>;

// A case is the clean declaration of one form, changed by a lambda, and the findings expected from
// reviewing it.
struct Caso {
    const char* nombre;
    std::string form;
    std::function<Lineas(Declaracion)> lineas;  // from the clean declaration of the form
    // Each entry is line|type|expected|informed|message|mark. The names of the cases show that F
    // marks a fatal finding that ends the review, and - marks one that does not.
    std::vector<std::string> esperado;          // as `describir` writes them
};

class Revision : public Instalacion {
  protected:
    // Each case must give exactly its findings, must end sin_errores only when it expects none,
    // and must count one error per finding.
    void correr(const std::vector<Caso>& casos) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.nombre);
            orvex::ResultadoRevision r = revisar(c.form, c.lineas(limpia(c.form)));
            EXPECT_EQ(descritos(), c.esperado);
            EXPECT_EQ(r.fin,
                      c.esperado.empty() ? FinRevision::sin_errores : FinRevision::con_errores);
            EXPECT_EQ(r.estado.errores, static_cast<std::int32_t>(c.esperado.size()));
        }
    }
};

// The report as lines without their CR LF, header left out.
Lineas lineas_informe(const std::string& informe) {
    // Splits on CR LF only, so text after the last CR LF is dropped. The first line, the header,
    // is then removed.
    Lineas out;
    std::size_t inicio = 0;
    for (std::size_t fin; (fin = informe.find("\r\n", inicio)) != std::string::npos;
         inicio = fin + 2)
        out.push_back(informe.substr(inicio, fin - inicio));
    if (!out.empty()) out.erase(out.begin());
    return out;
}

// Every layout in kFormas reviewed as clean gives no findings and leaves a report holding only the
// header.
TEST_F(Revision, CleanDeclarationsOfEveryLayoutPass) {
    for (const std::string& form : kFormas) {
        SCOPED_TRACE(form);
        orvex::ResultadoRevision r = revisar(form, limpia(form).lineas());
        EXPECT_EQ(r.fin, FinRevision::sin_errores);
        EXPECT_EQ(descritos(), Lineas{});
        EXPECT_EQ(informe(), std::string(orvex::kEncabezadoInforme) + "\r\n");
    }
}

TEST_F(Revision, HeaderRecordAndFileEnds) {
    // Builds a type-0 line that carries the given form number.
    auto cero = [](const std::string& form) { return "0" + fit("", 4) + form + fit("", 20); };
    correr({
        {"a leading type-0 line with the form number is tolerated",
         "1879",
         [&](Declaracion d) {
             Lineas l = d.lineas();
             // A leading type-0 line whose form number matches raises nothing.
             l.insert(l.begin(), cero("1879"));
             return l;
         },
         {}},
        {"a type-0 line of another form",
         "1879",
         [&](Declaracion d) {
             Lineas l = d.lineas();
             l.insert(l.begin(), cero("1880"));
             l[2][1] = 'X';  // not read after the fatal error
             return l;
         },
         {"1|0|1879|1880|DECLARACION NO CORRESPONDE|F"}},
        {"a lone header line",
         "1879",
         [&](Declaracion) { return Lineas{cero("1879")}; },
         {"2|0|1879|1879|ARCHIVO INCOMPLETO|F"}},
        {"a lone line that begins with no digit",
         "1879",
         [&](Declaracion) { return Lineas{"X    1805"}; },
         {"2|0|1879|1805|ARCHIVO INCOMPLETO|F"}},
        {"an empty file",
         "1879",
         [](Declaracion) { return Lineas{}; },
         {"2|0|1879||ARCHIVO INCOMPLETO|F"}},
        {"a lone declarant line is read, and the missing types are reported",
         "1879",
         [](Declaracion d) { return Lineas{d.lineas()[0]}; },
         {"2|2|2||FALTA REGISTRO TIPO 2|-", "2|3|3||FALTA REGISTRO TIPO 3|-"}},
    });
}

TEST_F(Revision, UnreadableFileCountsAsEmpty) {
    // A path that does not exist is reviewed as an empty file and gives the same finding as the
    // "an empty file" case.
    revisar("1879", (tmp / "no-existe.txt").string());
    EXPECT_EQ(descritos(), Lineas{"2|0|1879||ARCHIVO INCOMPLETO|F"});
}

TEST_F(Revision, DeclarantRecordChecks) {
    correr({
        {"one-line record one character short; the review stops",
         "1879",
         [](Declaracion d) {
             // The change on a later line shows the review stopping: after the fatal length error,
             // that line yields nothing.
             d.t2[0].pres = "X";
             Lineas l = d.lineas();
             // The one declarant line drops from 50 to 49 characters. The informed length " 49"
             // keeps a blank in front of the number.
             l[0].pop_back();
             return l;
         },
         {"1|1|50| 49|LARGO ERRONEO|F"}},
        {"three-line section with lines one too long: a fraction",
         "1831",
         [](Declaracion d) {
             Lineas l = d.lineas();
             for (int k = 0; k < 3; ++k) l[k] += " ";
             return l;
         },
         {"1|1|50| 51.3333333333333|LARGO ERRONEO|F"}},
        {"two-line section one character too long",
         "1849",
         [](Declaracion d) {
             Lineas l = d.lineas();
             // A section spread over several lines reports a fractional length. Here one extra
             // character across two lines gives 50.5.
             l[1] += " ";
             return l;
         },
         {"1|1|50| 50.5|LARGO ERRONEO|F"}},
        {"a line of megabytes in a section is counted whole, though not held whole",
         "1849",
         [](Declaracion d) {
             Lineas l = d.lineas();
             // Two million extra characters on one line of the two-line section are reported as
             // 1000050. The length is counted in full even though the line is not held whole.
             l[1] += std::string(2000000, ' ');
             return l;
         },
         {"1|1|50| 1000050|LARGO ERRONEO|F"}},
        {"month 13",
         "2807",
         [](Declaracion d) {
             // For the monthly form the month follows the year in this field, so "201813" is
             // checked as month 13 against 01-12.
             d.t1.ano = "201813";
             return d.lineas();
         },
         {"1|1|01 - 12|13|Mes Erroneo|F"}},
        {"month that is no number",
         "2807",
         [](Declaracion d) {
             d.t1.ano = "2018AB";
             return d.lineas();
         },
         {"1|1|01 - 12|AB|Mes Erroneo|F"}},
        {"another form number",
         "1879",
         [](Declaracion d) {
             d.t1.form = "1880";
             return d.lineas();
         },
         {"1|1|1879|1880|DECLARACION NO CORRESPONDE|F"}},
        {"long-header form number read at 9-12",
         "2807",
         [](Declaracion d) {
             d.t1.form = "2806";
             return d.lineas();
         },
         {"1|1|2807|2806|DECLARACION NO CORRESPONDE|F"}},
        {"RUT below 50,000,000 for a large declarant",
         "1889",
         [](Declaracion d) {
             // declarante sets folio, RUT and check digit together. Form 1889 needs a RUT above
             // 50,000,000, so 49999999 fails.
             d.declarante("8099901", "49999999", "1");
             return d.lineas();
         },
         {"1|1|>50.000.000|49999999|RUT DECLARANTE DEBE SER SUPERIOR A 50.000.000|F"}},
        {"tax year of another year",
         "1879",
         [](Declaracion d) {
             d.t1.ano = "2017";
             return d.lineas();
         },
         {"1|1|2018|2017|AÑO TRIBUTARIO NO CORRESPONDE|F"}},
        {"folio beginning 81 is not fatal: the informados are still read",
         "1879",
         [](Declaracion d) {
             d.declarante("8123407", "12345678", "9");
             d.t2[1].pres = "X";
             return d.lineas();
         },
         {"1|1|8023407|8123407|FOLIO NO CORRESPONDE A LA ESTRUCTURA SOLICITADA|-",
          "3|2|M|X|TIPO DE PRESENTACION NO CORRESPONDE|F"}},
        {"folio that is no number",
         "1879",
         [](Declaracion d) {
             d.declarante("AB23401", "12345678", "9");
             return d.lineas();
         },
         {"1|1|8023401|AB23401|FOLIO NO CORRESPONDE A LA ESTRUCTURA SOLICITADA|-"}},
        {"presentation code",
         "1879",
         [](Declaracion d) {
             d.t1.pres = "X";
             return d.lineas();
         },
         {"1|1|M|X|TIPO DE PRESENTACION NO CORRESPONDE|-"}},
        {"rectification repeating its folio",
         "1879",
         [](Declaracion d) {
             d.t1.tipo = "R";
             for (Tipo2& r : d.t2) r.tipo = "R";
             // A rectification ("R" on the declarant and on every informado) whose previous folio
             // equals its current one is flagged.
             d.t1.folio_ant = d.t1.folio;
             d.t1.rut_ant = d.t1.rut;
             d.t1.dv_ant = d.t1.dv;
             return d.lineas();
         },
         {"1|1|8023401|8023401|FOLIO ANTERIOR REPETIDO|-"}},
        {"rectification with a previous folio and RUT that are no numbers",
         "1879",
         [](Declaracion d) {
             d.t1.tipo = "R";
             for (Tipo2& r : d.t2) r.tipo = "R";
             // Previous values that are not numbers raise both previous-value findings. The folio
             // finding shows the current folio as the expected value.
             d.t1.folio_ant = "ABCDEFG";
             d.t1.rut_ant = "1234567X";
             d.t1.dv_ant = d.t1.dv;
             return d.lineas();
         },
         {"1|1|8023401|ABCDEFG|FOLIO ANTERIOR REPETIDO|-",
          "1|1|12345678|1234567X|RUT ANTERIOR NO CORRESPONDE|-"}},
        {"rectification with another previous check digit",
         "1879",
         [](Declaracion d) {
             d.t1.tipo = "R";
             for (Tipo2& r : d.t2) r.tipo = "R";
             // Same previous RUT but another previous check digit. The finding shows equal RUTs
             // because check digits are left out of it.
             d.t1.folio_ant = "8023400";
             d.t1.rut_ant = d.t1.rut;
             d.t1.dv_ant = "K";
             return d.lineas();
         },
         {"1|1|12345678|12345678|RUT ANTERIOR NO CORRESPONDE|-"}},
        {"an original declaration does not compare previous values",
         "1879",
         [](Declaracion d) {
             // Previous values that would fail a rectification raise nothing on a declaration that
             // is not one.
             d.t1.folio_ant = d.t1.folio;
             d.t1.rut_ant = "99999999";
             return d.lineas();
         },
         {}},
        {"without line code 11 the informados compare with empty values",
         "1879",
         [](Declaracion d) {
             d.t1.codigo = "12";
             d.t1.ano = "1999";
             return d.lineas();
         },
         {"2|2||8023401|Folio No corresponde|F", "2|2|-|12345678-9|Rut No corresponde|F",
          "2|2||O|Tipo Declaración No corresponde|F"}},
    });
}

TEST_F(Revision, InformadoChecks) {
    correr({
        {"one character short; the records after it are not read",
         "1879",
         [](Declaracion d) {
             d.t2[2].pres = "X";
             Lineas l = d.lineas();
             // The first informado drops from 40 to 39 characters. Because this is fatal, the
             // presentation code changed at 369 on a later line is never reported.
             l[2].pop_back();
             return l;
         },
         {"3|2|40| 39|LARGO ERRONEO|F"}},
        {"a line of megabytes is counted whole, though not held whole",
         "1879",
         [](Declaracion d) {
             Lineas l = d.lineas();
             // An informado of three million characters is reported with that exact length.
             l[2].resize(3000000, 'x');
             return l;
         },
         {"3|2|40| 3000000|LARGO ERRONEO|F"}},
        {"code, folio and RUT all wrong: three errors on one line, then stop",
         "1879",
         [](Declaracion d) {
             d.t2[0] = Tipo2{"X", "8023499", "O", "11111111", "9"};
             d.t2[1].pres = "X";
             return d.lineas();
         },
         {"2|2|M|X|TIPO DE PRESENTACION NO CORRESPONDE|F",
          "2|2|8023401|8023499|Folio No corresponde|F",
          "2|2|12345678-9|11111111-9|Rut No corresponde|F"}},
        {"another check digit",
         "1879",
         [](Declaracion d) {
             d.t2[2].dv = "K";
             return d.lineas();
         },
         {"4|2|12345678-9|12345678-K|Rut No corresponde|F"}},
        {"another declaration type",
         "1879",
         [](Declaracion d) {
             d.t2[1].tipo = "R";
             return d.lineas();
         },
         {"3|2|O|R|Tipo Declaración No corresponde|F"}},
    });
}

TEST_F(Revision, SummaryChecks) {
    correr({
        {"one-line summary one character short",
         "1879",
         [](Declaracion d) {
             d.t3[1].f7 = "01";  // not read after the fatal error
             Lineas l = d.lineas();
             l[4].pop_back();
             return l;
         },
         {"5|3|40| 39|LARGO ERRONEO|F"}},
        {"two-line summary with a line two characters long",
         "1849",
         [](Declaracion d) {
             Lineas l = d.lineas();
             // The expected finding leaves the informed column blank for this two-line summary.
             l.back() += "  ";
             return l;
         },
         {"6|3|40| |LARGO ERRONEO|F"}},
        {"folio and RUT are not fatal",
         "1879",
         [](Declaracion d) {
             d.t3[0].folio = "8023499";
             d.t3[0].dv = "K";
             // The date is compared against a fixed expected value, 00   0000. A summary folio,
             // RUT or date that differs is reported with -, and the review goes on.
             d.t3[1].f7 = "01";
             return d.lineas();
         },
         {"5|3|8023401|8023499|Folio Declaración No corresponde|-",
          "5|3|12345678-9|12345678-K|Rut Declarante No corresponde|-",
          "6|3|00   0000|01   0000|fecha de presentación = 00   0000|-"}},
        {"line code 33 checks the date too",
         "1879",
         [](Declaracion d) {
             d.t3[1].codigo = "33";
             d.t3[1].f8 = "X  ";
             // On a line with code 33 only the date is compared.
             d.t3[1].folio = "9999999";  // not compared on a 33 line
             return d.lineas();
         },
         {"6|3|00   0000|00X  0000|fecha de presentación = 00   0000|-"}},
        {"a type-4 line after the summary has no checks",
         "1879",
         [](Declaracion d) {
             Lineas l = d.lineas();
             // A type-4 line after the summary passes with no finding.
             l.push_back("4 anything at all");
             return l;
         },
         {}},
    });
}

// Lines the reader cannot place end the review with an error on that line.
// Each finding names the numbered field it concerns ("tipo:campo"), or none
// ("tipo:-") for lengths, record types and fixed positions.
TEST_F(Revision, FindingsNameTheirField) {
    struct {
        const char* nombre;
        std::string form;
        std::function<void(Declaracion&)> cambiar;
        Lineas campos;
    } casos[] = {
        {"non-fatal declarant and summary checks",
         "1879",
         [](Declaracion& d) {
             // These four non-fatal changes give their findings in the order folio, presentation,
             // summary check digit, summary date.
             d.declarante("7023401", "12345678", "9");
             d.t1.pres = "X";
             d.t3[0].dv = "0";
             d.t3[1].f8 = "ABC";
         },
         {"1:3", "1:2", "3:5", "3:7"}},
        {"tax year", "1879", [](Declaracion& d) { d.t1.ano = "2017"; }, {"1:1"}},
        {"rectification: previous folio, previous RUT, previous check digit",
         "1879",
         [](Declaracion& d) {
             for (auto& r : d.t2) r.tipo = "R";
             d.t1.tipo = "R";
             d.t1.folio_ant = "8023401";
             d.t1.rut_ant = "12345678";
             d.t1.dv_ant = "0";
         },
         {"1:8", "1:6"}},
        {"large declarant",
         "1889",
         [](Declaracion& d) { d.declarante("8000001", "4999999", "1"); },
         {"1:9"}},
        {"informado RUT", "1879", [](Declaracion& d) { d.t2[1].rut = "11111111"; }, {"2:4"}},
        {"informado check digit", "1879", [](Declaracion& d) { d.t2[1].dv = "1"; }, {"2:5"}},
        {"informado declaration type", "1879", [](Declaracion& d) { d.t2[0].tipo = "R"; }, {"2:3"}},
        {"informado folio", "1879", [](Declaracion& d) { d.t2[0].folio = "8023402"; }, {"2:2"}},
        {"informado presentation code",
         "1879",
         [](Declaracion& d) { d.t2[0].pres = "X"; },
         {"2:1"}},
        {"value checks of 1831",
         "1831",
         [](Declaracion& d) {
             // On form 1831 a zero date raises two findings on field 10, and a bad medio raises
             // one on field 12.
             d.t2[0].fecha = "00000000";
             d.t2[1].medio = "X";
         },
         {"2:10", "2:10", "2:12"}},
        {"a wrong form number concerns no field",
         "1879",
         [](Declaracion& d) { d.t1.form = "1880"; },
         {"1:-"}},
        {"a missing summary concerns no field",
         "1879",
         [](Declaracion& d) { d.t3.clear(); },
         {"3:-"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        Declaracion d = limpia(c.form);
        c.cambiar(d);
        revisar(c.form, d.lineas());
        Lineas campos;
        // Each finding becomes type:field, with - when it carries no field number.
        for (const orvex::Hallazgo& h : hallazgos)
            campos.push_back(std::string(1, h.tipo) + ":" +
                             (h.campo ? std::to_string(*h.campo) : "-"));
        EXPECT_EQ(campos, c.campos);
    }
}

TEST_F(Revision, UnplaceableLinesStopTheReview) {
    correr({
        {"an empty line before the end",
         "1879",
         [](Declaracion d) {
             Lineas l = d.lineas();
             // An empty line in the middle ends the review at its own line number, with blank
             // expected and informed values.
             l.insert(l.begin() + 2, "");
             return l;
         },
         {"3|2|||LINEA VACIA|F"}},
        {"an empty line between summary records",
         "1879",
         [](Declaracion d) {
             Lineas l = d.lineas();
             l.insert(l.begin() + 5, "");
             return l;
         },
         {"6|3|||LINEA VACIA|F"}},
        {"one empty last line is the end of the file",
         "1879",
         [](Declaracion d) {
             Lineas l = d.lineas();
             // A single trailing empty line is taken as the end of the file.
             l.push_back("");
             return l;
         },
         {}},
        {"an informado after the summary",
         "1879",
         [](Declaracion d) {
             Lineas l = d.lineas();
             l.push_back(l[1]);
             return l;
         },
         {"7|3|3|2|TIPO DE REGISTRO NO CORRESPONDE|F"}},
        {"a line that begins with no digit",
         "1879",
         [](Declaracion d) {
             Lineas l = d.lineas();
             l[2][0] = 'X';
             return l;
         },
         {"3|2|2|X|TIPO DE REGISTRO NO CORRESPONDE|F"}},
        {"a second header line",
         "1879",
         [](Declaracion d) {
             Lineas l = d.lineas();
             std::string cero = "0    1879";
             l.insert(l.begin(), {cero, cero});
             return l;
         },
         {"2|1|1|0|TIPO DE REGISTRO NO CORRESPONDE|F"}},
        {"no informados",
         "1879",
         [](Declaracion d) {
             d.t2.clear();
             return d.lineas();
         },
         {"4|2|2||FALTA REGISTRO TIPO 2|-"}},
        {"a summary line alone",
         "1879",
         [](Declaracion d) { return Lineas{fit("34", static_cast<std::size_t>(d.disp.largo3))}; },
         {"2|1|1||FALTA REGISTRO TIPO 1|-", "2|2|2||FALTA REGISTRO TIPO 2|-"}},
        {"missing types are not reported after a fatal error",
         "1879",
         [](Declaracion d) {
             // After a fatal error, types that are missing are not reported.
             d.t1.ano = "2017";
             d.t2.clear();
             d.t3.clear();
             return d.lineas();
         },
         {"1|1|2018|2017|AÑO TRIBUTARIO NO CORRESPONDE|F"}},
    });
}

TEST_F(Revision, StateForTheBuild) {
    struct Estado {
        const char* nombre;
        std::string form;
        std::function<Lineas(Declaracion)> lineas;
        std::uint64_t lineas_registro0, tipo2;
        bool registro0;
        std::string periodo;
    };
    // The cases show how lineas_registro0 counts. The leading header line leaves it at 4, and
    // three extra type-4 lines raise it from 4 to 7.
    const std::vector<Estado> casos = {
        {"one-line records", "1879", [](Declaracion d) { return d.lineas(); }, 4, 3, false, "2018"},
        {"two-line declarant and summary sections", "1849",
         [](Declaracion d) { return d.lineas(); }, 5, 3, false, "2018"},
        {"three-line declarant section", "1831", [](Declaracion d) { return d.lineas(); }, 6, 3,
         false, "2018"},
        {"a leading header line is not counted", "1879",
         [](Declaracion d) {
             Lineas l = d.lineas();
             l.insert(l.begin(), "0    1879");
             return l;
         },
         4, 3, true, "2018"},
        {"lines of a section of a higher type count", "1879",
         [](Declaracion d) {
             Lineas l = d.lineas();
             l.insert(l.end(), {"4a", "4b", "4c"});
             return l;
         },
         7, 3, false, "2018"},
        {"monthly form: the period read", "2807", [](Declaracion d) { return d.lineas(); }, 4, 3,
         false, "201805"},
    };
    for (const Estado& c : casos) {
        SCOPED_TRACE(c.nombre);
        orvex::ResultadoRevision r = revisar(c.form, c.lineas(limpia(c.form)));
        EXPECT_EQ(r.fin, FinRevision::sin_errores);
        EXPECT_EQ(r.estado.lineas_registro0, c.lineas_registro0);
        EXPECT_EQ(r.estado.cantidad_tipo2, c.tipo2);
        EXPECT_EQ(r.estado.registro0, c.registro0);
        EXPECT_EQ(r.estado.periodo, c.periodo);
        EXPECT_EQ(r.estado.formulario, c.form);
        // Every form here reads tax year 2018. Only 2807 is monthly, and its period adds the
        // month, 201805.
        EXPECT_EQ(r.estado.ano_combo, "2018");
        EXPECT_EQ(r.estado.mensual, c.form == "2807");
        // Entry 1 of the layout table holds the declarant length of 50, which the length findings
        // above expect.
        EXPECT_EQ(r.estado.tabla[1].largo, 50);
    }
}

TEST_F(Revision, DeclarantValuesComeFromTheLastDeclarantRecord) {
    Declaracion d = limpia("1879");
    Declaracion segunda = d;
    segunda.declarante("8076501", "87654321", "K");
    segunda.t1.tipo = "R";
    segunda.t1.rut_ant = "87654321";
    segunda.t1.dv_ant = "K";
    segunda.t1.folio_ant = "8076500";
    for (Tipo2& r : segunda.t2) r.tipo = "R";
    Declaracion otra_linea = segunda;  // line code 12: not taken
    otra_linea.t1.codigo = "12";
    otra_linea.t1.folio = "8000000";

    // The first declarant, the second, a "12" line, then the rest of the second.
    Lineas l = segunda.lineas();
    l.insert(l.begin() + 1, otra_linea.lineas()[0]);
    l.insert(l.begin(), d.lineas()[0]);

    // declarar writes the lines to dj.txt under tmp, which 682 checks as the file handed on.
    orvex::ResultadoRevision r = revisar("1879", declarar(l).string());
    ASSERT_EQ(descritos(), Lineas{});
    const orvex::Declarante& v = r.estado.declarante;
    EXPECT_EQ(v.folio, "8076501");
    EXPECT_EQ(v.rut, "87654321");
    EXPECT_EQ(v.dv, "K");
    EXPECT_EQ(v.tipo_declaracion, "R");
    EXPECT_EQ(v.ano, "2018");
    EXPECT_EQ(v.codigo, "M");
    EXPECT_EQ(v.rut_anterior, "87654321");
    EXPECT_EQ(v.dv_anterior, "K");
    EXPECT_EQ(v.folio_anterior, "8076500");
    EXPECT_EQ(r.estado.archivo, tmp / "dj.txt");
    EXPECT_EQ(r.estado.lineas_registro0, 6u);  // three declarant lines, two summary lines
}

TEST_F(Revision, NoFileLeavesOnlyTheHeader) {
    tmp.write("Orvex18/registro/errores.txt", "old findings\r\n");
    // An empty path ends sin_archivo without any message box. The old report is still replaced by
    // the bare header.
    orvex::ResultadoRevision r = revisar("1879", "");
    EXPECT_EQ(r.fin, FinRevision::sin_archivo);
    EXPECT_TRUE(port.calls.empty());  // the caller tells the user
    EXPECT_EQ(informe(), std::string(orvex::kEncabezadoInforme) + "\r\n");
}

TEST_F(Revision, ReportIsWrittenAnewAndInWindows1252) {
    Declaracion d = limpia("1879");
    d.t1.ano = "2017";
    revisar("1879", d.lineas());
    Lineas primera = lineas_informe(informe());
    ASSERT_EQ(primera.size(), 1u);
    // "AÑO" with the one byte 0xD1, in the file and in the finding.
    EXPECT_EQ(primera[0].substr(56), "A\xD1O TRIBUTARIO NO CORRESPONDE");
    ASSERT_EQ(hallazgos.size(), 1u);
    EXPECT_EQ(hallazgos[0].mensaje, "A\xD1O TRIBUTARIO NO CORRESPONDE");

    d.t1.ano = "2018";
    d.t2[0].tipo = "X";
    revisar("1879", d.lineas());
    // The second review replaces the report, so only its own single finding is left.
    Lineas segunda = lineas_informe(informe());
    ASSERT_EQ(segunda.size(), 1u);
    EXPECT_EQ(segunda[0].substr(56), "Tipo Declaraci\xF3n No corresponde");
    EXPECT_TRUE(port.calls.empty());  // findings never go to message boxes
}

TEST_F(Revision, MissingReportFolderStillCountsErrors) {
    // With the registro folder removed, the error is still counted and passed to the observer, and
    // the folder is not recreated.
    fs::remove_all(install / "registro");
    Declaracion d = limpia("1879");
    d.t2[0].pres = "X";
    orvex::ResultadoRevision r = revisar("1879", d.lineas());
    EXPECT_EQ(r.fin, FinRevision::con_errores);
    EXPECT_EQ(r.estado.errores, 1);
    EXPECT_EQ(hallazgos.size(), 1u);
    EXPECT_FALSE(fs::exists(install / "registro"));
}

TEST_F(Revision, LongFilesReportProgressAndLetEventsRun) {
    Declaracion d = limpia("1879");
    // 70000 informados make the file long enough for several progress calls.
    d.t2.resize(70000);
    fs::path ruta = declarar(d.lineas());
    std::vector<std::pair<std::uint64_t, std::uint64_t>> avisos;
    int bombeos = 0;
    entorno.progreso = [&](std::uint64_t hecho, std::uint64_t total) {
        avisos.emplace_back(hecho, total);
    };
    entorno.pump = [&] { ++bombeos; };
    orvex::ResultadoRevision r = revisar("1879", ruta.string());
    EXPECT_EQ(r.fin, FinRevision::sin_errores);
    EXPECT_EQ(r.estado.cantidad_tipo2, 70000u);
    const std::uint64_t total = fs::file_size(ruta);
    ASSERT_GE(avisos.size(), 2u);
    // Progress is given as bytes done out of the file size. The first call falls partway through
    // the file and the last equals the size, and the event pump runs at least once.
    EXPECT_GT(avisos.front().first, 0u);
    EXPECT_LT(avisos.front().first, total);
    EXPECT_EQ(avisos.front().second, total);
    EXPECT_EQ(avisos.back(), std::make_pair(total, total));
    EXPECT_GE(bombeos, 1);
}

// A declaration whose lines end in a bare CR is one line to the reader. Its
// first line, read before anything else, is held only up to the line bound:
// a child reviews a 512 MB such file (sparse past the records) and its peak
// memory stays far below the file's size.
TEST_F(Revision, FirstLineOfCrOnlyEndsIsNotHeldWhole) {
    std::string uno;
    // Lines ending in a bare CR are joined with CR only, so the whole file reads as one line.
    for (const std::string& l : limpia("1879").lineas()) uno += l + "\r";
    fs::path ruta = tmp.write("cr.txt", uno);
    constexpr std::uintmax_t kTamano = std::uintmax_t{512} << 20;
    // Extends the file to 512 MB. The added bytes are zero, and the review reports its length as
    // LARGO ERRONEO.
    fs::resize_file(ruta, kTamano);

    // The review runs in a child so that the resource usage read at 769 measures that review
    // alone.
    const pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
        orvex::ResultadoRevision r = revisar("1879", ruta.string());
        const bool largo =
            hallazgos.size() == 1 && hallazgos[0].mensaje == "LARGO ERRONEO" &&
            hallazgos[0].informado == platform::with_sign_place(static_cast<double>(kTamano));
        ::_exit(r.fin == FinRevision::con_errores && largo ? 0 : 1);
    }
    int estado = 0;
    rusage uso{};
    ASSERT_EQ(::wait4(hijo, &estado, 0, &uso), hijo);
    ASSERT_TRUE(WIFEXITED(estado));
    EXPECT_EQ(WEXITSTATUS(estado), 0);
    // ru_maxrss is in kilobytes on Linux, so this bounds peak memory at 256 MB, half the file.
    EXPECT_LT(uso.ru_maxrss, 256 * 1024) << "peak KB of the child";
}

// Bytes in memory are reviewed as the same bytes in a file: same findings,
// same counts, and no descriptor handed to the build.
TEST_F(Revision, BytesInMemoryReviewAsTheFile) {
    Declaracion d = limpia("1831");
    d.t2[0].pres = "X";
    Lineas l = d.lineas();
    // The third of the three declarant lines of 1831 is cut short, a fatal finding, so esperado is
    // never empty.
    l[2].pop_back();
    std::string bytes;
    for (const std::string& linea : l) bytes += linea + "\n";
    // The second content adds a partial line after the lines already reviewed. The findings must
    // still match for both contents.
    for (const std::string& contenido : {bytes, bytes + "\n2"}) {
        orvex::ResultadoRevision archivo = revisar("1831", tmp.write("dj.txt", contenido).string());
        const std::vector<std::string> esperado = descritos();
        const std::string informe_archivo = informe();
        archivo.bloqueo_informe.reset();  // the report folder is free for the next review
        hallazgos.clear();
        orvex::ResultadoRevision memoria =
            orvex::Revisar(entorno, {"1831", "2018", tmp / "ninguno.txt"}, contenido,
                           [this](const orvex::Hallazgo& h) { hallazgos.push_back(h); });
        EXPECT_FALSE(esperado.empty());
        EXPECT_EQ(descritos(), esperado);
        EXPECT_EQ(informe(), informe_archivo);
        EXPECT_EQ(memoria.fin, archivo.fin);
        EXPECT_EQ(memoria.estado.lineas_registro0, archivo.estado.lineas_registro0);
        EXPECT_EQ(memoria.estado.cantidad_tipo2, archivo.estado.cantidad_tipo2);
        EXPECT_EQ(memoria.estado.leido, nullptr);

        // Against a layout loaded once and with no report: the same findings,
        // and the report file and its folder left alone.
        memoria.bloqueo_informe.reset();
        hallazgos.clear();
        // A layout loaded once from install and handed in through pedido.tabla.
        const orvex::TablaFormatos tabla = orvex::Cargar_Formatos(install, "1831");
        orvex::Pedido pedido{"1831", "2018", tmp / "ninguno.txt"};
        pedido.tabla = &tabla;
        // Writes a marker into the report, which must still read "anterior" after the review.
        tmp.write("Orvex18/registro/errores.txt", "anterior");
        const orvex::ResultadoRevision suelta = orvex::Revisar_En_Memoria(
            pedido, contenido, [this](const orvex::Hallazgo& h) { hallazgos.push_back(h); });
        EXPECT_EQ(descritos(), esperado);
        EXPECT_EQ(suelta.fin, archivo.fin);
        EXPECT_EQ(suelta.estado.errores, archivo.estado.errores);
        EXPECT_EQ(suelta.estado.cantidad_tipo2, archivo.estado.cantidad_tipo2);
        EXPECT_TRUE(suelta.informe.empty());
        EXPECT_EQ(suelta.bloqueo_informe, nullptr);
        EXPECT_EQ(informe(), "anterior");
        // The registro folder still holds its one report file and nothing more.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(install / "registro"),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

}  // namespace
}  // namespace revtest

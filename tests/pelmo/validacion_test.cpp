// The validation through a stand-in validator (a script in the install folder
// that writes a given error file), the error list with its colours, marks and
// clicks, and saving, clearing and leaving with a save.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <thread>

#include "../support/file_size_limit.hpp"
#include "pelmo/editor.hpp"
#include "platform/text.hpp"
#include "prueba.hpp"
#include "scripted_port.hpp"

namespace pelmo {
namespace {

namespace fs = std::filesystem;
using prueba::Instalacion;
using prueba::PantallaGrabada;
using testsupport::read_file;

// Three grid lines stored under record numbers 5, 9 and 12; the second line's
// last cell is empty.
const std::string kTresLineas =
    "RUT=76543210&DV=K&FOLIO=8076503&ORI=NO&RUTANT=7654321&DVANT=6&FOLANT=8076502&"
    "TOT1=3500000&TOT2=3&RUTREP=12345678&DVREP=5&MAX_ELEMENTOS=21&MAX_COLS=7&MAX_ROWS=3&"
    "ITEM1=5&ITEM2=11111111&ITEM3=1&ITEM4=1&ITEM5=1000000&ITEM6=01022013&ITEM7=10&"
    "ITEM8=9&ITEM9=22222222&ITEM10=2&ITEM11=4&ITEM12=2000000&ITEM13=15032013&"
    "ITEM15=12&ITEM16=33333333&ITEM17=K&ITEM18=6&ITEM19=500000&ITEM20=31122013&"
    "ITEM21=30&";

// The grid lines of kTresLineas as the editor numbers them when it saves.
const std::string kItemsGuardados =
    "ITEM1=1&ITEM2=11111111&ITEM3=1&ITEM4=1&ITEM5=1000000&ITEM6=01022013&ITEM7=10&"
    "ITEM8=2&ITEM9=22222222&ITEM10=2&ITEM11=4&ITEM12=2000000&ITEM13=15032013&"
    "ITEM15=3&ITEM16=33333333&ITEM17=K&ITEM18=6&ITEM19=500000&ITEM20=31122013&"
    "ITEM21=30&";

// A declaration of `n` grid lines; line k has the donor RUT 10000000 + k.
std::string lineas(int n) {
    std::string d = "RUT=76543210&DV=K&FOLIO=8076503&TOT1=5000&TOT2=" + std::to_string(n) +
                    "&MAX_COLS=7&MAX_ROWS=" + std::to_string(n) + "&";
    for (int k = 1; k <= n; ++k) {
        const int b = 7 * (k - 1);
        const std::string v[7] = {
            std::to_string(k), std::to_string(10000000 + k), "1", "1", "1000", "01022013", "10"};
        for (int c = 0; c < 7; ++c) d += "ITEM" + std::to_string(b + c + 1) + "=" + v[c] + "&";
    }
    return d;
}

class Validacion : public ::testing::Test {
  protected:
    void SetUp() override {
        i_.escribir("registro/Rut.Tmp", "RUT=76543210&DV=K&RAZ=FUNDACI\xD3N EJEMPLO&");
        i_.escribir("registro/76543210.Rut",
                    "AT=2014&DOM=AV. SIEMPRE VIVA 742&DIR=contacto@ejemplo.cl&TEL=022223333&"
                    "COMUNA=\xD1U\xD1OA&");
        i_.escribir("Sistema/Comunas.txt", "13101  Santiago\r\n13120  \xD1u\xF1oa\r\n");
        i_.escribir("Sistema/param.txt", "P001 80\r\n");
        validador("");
    }

    // The stand-in validator: runs `antes`, then writes `errores` as the
    // error file, or exits without writing when there is none; then `fin`.
    void validador(std::optional<std::string> errores, const std::string& antes = "",
                   const std::string& fin = "exit 0\n") {
        std::string s = "#!/bin/sh\nd=$(dirname \"$0\")\n" + antes;
        if (errores) {
            i_.escribir("errores.fuente", *errores);
            s += "cp \"$d/errores.fuente\" \"$d/Forms/Temp/errores.txt\"\n";
        }
        s += fin;
        i_.escribir("Vexal", s);
        fs::permissions(i_.install / "Vexal", fs::perms::owner_all);
    }

    Editor& arrancar(const std::string& datos = kTresLineas) {
        i_.escribir("Forms/1832/76543210.Rut", datos);
        e_.emplace(i_.install, port_, pantalla_);
        e_->iniciar = [this](const std::vector<std::string>& argv) {
            iniciados_.push_back(argv);
            datos_al_iniciar_ = archivo("Forms/1832/76543210.Rut");
            return true;
        };
        EXPECT_TRUE(e_->Main());
        EXPECT_TRUE(port_.calls.empty()) << port_.calls[0].text;
        return *e_;
    }

    // Validates with an error file of these entries.
    void validar(const std::string& errores) {
        validador(errores);
        e_->cmdValidar_Click();
    }

    std::string archivo(const char* rel) const { return read_file(i_.install / rel); }

    // The reason the list's one line gives for a validation not done (up to
    // its first "(", UTF-8); empty when the list is anything else.
    static std::string no_validada(const Editor& e) {
        const std::string inicio = " La declaraci\xF3n NO fue validada: ";
        if (e.errores.List1.size() != 1 || e.errores.List1[0].rfind(inicio, 0) != 0) return "";
        std::string motivo = platform::cp1252_to_utf8(e.errores.List1[0].substr(inicio.size()));
        return std::string(platform::trim(motivo.substr(0, motivo.find('('))));
    }

    Instalacion i_;
    testsupport::ScriptedPort port_;
    PantallaGrabada pantalla_;
    std::vector<std::vector<std::string>> iniciados_;
    std::string datos_al_iniciar_;
    std::optional<Editor> e_;
};

TEST_F(Validacion, TheValidationFileHoldsTheWindowsInOrderAndComesBackInDisplayFormat) {
    Editor& e = arrancar();
    e.enfocar({Campo::Totales, 1});
    e.Change({Campo::Totales, 1}, "4200000");  // typed, in edit format
    e.encabezado.txtCorreo.texto = "  otro@ejemplo.cl ";
    pantalla_.habilitados.clear();
    e.cmdValidar_Click();

    // Empty values (the fax, the empty cell ITEM14) are not written.
    EXPECT_EQ(archivo("Forms/Temp/Temporal.txt"),
              "RUT=76543210&DV=K&RAZ=FUNDACI\xD3N EJEMPLO&FOLIO=8076503&"
              "DOM=AV. SIEMPRE VIVA 742&DIR=otro@ejemplo.cl&TEL=022223333&ORI=NO&REC=SI&"
              "RUTANT=7654321&DVANT=6&FOLANT=8076502&COMUNA=\xD1U\xD1OA&FORMDJ=1832&" +
                  kItemsGuardados +
                  "MAX_ELEMENTOS=21&MAX_COLS=7&MAX_ROWS=3&TOT1=4200000&TOT2=3&"
                  "RUTREP=12345678&DVREP=5&");
    EXPECT_EQ(e.totales.Cajas[1].texto, "4.200.000");
    EXPECT_EQ(e.totales.Cajas[2].texto, "3");
    EXPECT_EQ(e.encabezado.txtCorreo.texto, "otro@ejemplo.cl");
    EXPECT_EQ(e.encabezado.txtRutRepresentanteLegal.texto, "12.345.678");
    EXPECT_EQ(e.encabezado.txtOriginal.texto, "");
    // Frame and bar disabled for the run and enabled again; normal pointer.
    EXPECT_EQ(pantalla_.habilitados, (std::vector<bool>{false, true}));
    EXPECT_TRUE(e.MDIFormDJ_habilitado);
    EXPECT_FALSE(pantalla_.puntero_ocupado);
    EXPECT_EQ(e.errores.List1, std::vector<std::string>{platform::utf8_to_cp1252(kSinErrores)});

    // What the validator leaves in the file is what the windows show; the
    // header's RUT and the comuna keep what they showed.
    validador("", "printf 'RAZ=OTRO NOMBRE&TOT1=77&ORI=SI&' > \"$d/Forms/Temp/Temporal.txt\"\n");
    e.cmdValidar_Click();
    EXPECT_EQ(e.encabezado.txtNombreDeclarante.texto, "OTRO NOMBRE");
    EXPECT_EQ(e.totales.Cajas[1].texto, "77");
    EXPECT_EQ(e.totales.Cajas[2].texto, "");
    EXPECT_EQ(e.encabezado.txtDireccion.texto, "");
    EXPECT_EQ(e.encabezado.txtOriginal.texto, "X");
    EXPECT_EQ(e.encabezado.txtRutDeclarante.texto, "76.543.210");
    EXPECT_EQ(e.encabezado.texto_comuna(), "\xD1U\xD1OA");
}

TEST_F(Validacion, ErrorListLinesMarksAndClicksOnGridLines) {
    Editor& e = arrancar(lineas(14));
    const std::string largo(130, 'x');
    validar(
        "H012a=Falta la raz\xF3n social&"
        "H018:7=Monto en L\xEDnea 12, columna 4&"
        "H016=Dato en L\xEDnea 2, columna 1&"
        "I010=" +
        largo + "&");
    EXPECT_EQ(e.errores.List1, (std::vector<std::string>{
                                   " H012a  Falta la raz\xF3n social",
                                   " H018   Monto en L\xEDnea 12, columna 4",
                                   " H016   Dato en L\xEDnea 2, columna 1",
                                   " I010   " + std::string(120, 'x'),
                               }));
    EXPECT_EQ(e.errores.CodigosError,
              (std::vector<std::string>{"H012a", "H018", "H016", "I010", ""}));
    EXPECT_EQ(e.encabezado.txtNombreDeclarante.fondo, color::verde);
    // Record 12 is marked; a code of 16 marks nothing.
    ASSERT_GT(e.informados.MarcasLinea.size(), 12u);
    EXPECT_EQ(e.informados.MarcasLinea[12], 1);
    EXPECT_EQ(e.informados.MarcasLinea[2], 0);
    EXPECT_EQ(e.informados.PRIMERA_ROWS, 1);
    EXPECT_EQ(e.informados.Cajas[1].fondo, color::blanco);

    // A click on the H018 row shows record 12 first, marked.
    e.List1_Click(1);
    EXPECT_EQ(e.informados.PRIMERA_ROWS, 12);
    EXPECT_EQ(e.informados.TXTINDICE, (std::array<std::string, 3>{"12", "13", "14"}));
    EXPECT_EQ(e.informados.Cajas[1].texto, "10.000.012");
    EXPECT_EQ(e.informados.Cajas[1].fondo, color::amarillo);
    EXPECT_EQ(e.informados.Cajas[7].fondo, color::blanco);
    // The code of 16 pages nowhere.
    e.List1_Click(2);
    EXPECT_EQ(e.informados.PRIMERA_ROWS, 12);

    // The next validation starts the marks afresh and shows line 1 first.
    validar("");
    EXPECT_EQ(e.informados.PRIMERA_ROWS, 1);
    EXPECT_EQ(e.informados.MarcasLinea[12], 0);

    // A code and a message of megabytes are kept as far as the list shows them.
    validar(std::string(2 << 20, 'C') + "=" + std::string(2 << 20, 'm') + "&");
    ASSERT_EQ(e.errores.List1.size(), 1u);
    EXPECT_EQ(e.errores.List1[0], " " + std::string(120, 'C') + "  " + std::string(120, 'm'));
    EXPECT_EQ(e.errores.CodigosError[0], std::string(120, 'C'));
}

// The colour of every field the colour rule reaches, in a fixed order.
std::vector<Color> colores(const Editor& e) {
    const Encabezado& h = e.encabezado;
    return {h.txtRutDeclarante.fondo,
            h.txtDvDeclarante.fondo,
            h.txtNombreDeclarante.fondo,
            h.txtDireccion.fondo,
            h.txtCorreo.fondo,
            h.txtTelefono.fondo,
            h.txtFax.fondo,
            h.txtOriginal.fondo,
            h.txtRutAnterior.fondo,
            h.txtDvAnterior.fondo,
            h.txtFolioAnterior.fondo,
            h.cmbComuna_fondo,
            e.totales.Cajas[1].fondo,
            e.totales.Cajas[2].fondo,
            h.txtRutRepresentanteLegal.fondo,
            h.txtDvRepresentanteLegal.fondo};
}
enum Indice {
    rut,
    dv,
    nombre,
    dom,
    correo,
    tel,
    fax,
    ori,
    rutant,
    dvant,
    folant,
    comuna,
    tot1,
    tot2,
    rutrep,
    dvrep
};

TEST_F(Validacion, EachCodeColoursItsFieldsUntilTheNextValidation) {
    Editor& e = arrancar();
    const std::vector<Color> base = colores(e);
    EXPECT_EQ(base[ori], color::gris_claro);
    EXPECT_EQ(base[nombre], color::blanco);
    struct Caso {
        const char* codigo;
        std::vector<int> campos;
        Color color;
    };
    const Color Y = color::amarillo, G = color::verde;
    for (const Caso& c : std::vector<Caso>{
             {"H012a", {nombre}, G},
             {"H012b", {dom}, G},
             {"H012c", {correo}, G},
             {"H012d", {correo}, Y},
             {"H012e", {tel}, Y},
             {"H012f", {tel}, G},
             {"H014a", {rut, dv}, G},
             {"H014b", {rut, dv}, Y},
             {"H015", {rut, dv}, Y},
             {"H016a", {ori}, Y},
             {"H016b", {rutant, dvant}, Y},
             {"H016c", {rutant, dvant}, Y},
             {"H020a", {tot1}, Y},
             {"H030", {tot1}, Y},
             {"H031", {tot1}, Y},
             {"H020c", {tot2}, Y},
             {"H020b", {}, 0},
             {"H029", {}, 0},
             {"I002", {rutrep, dvrep}, Y},
             {"I003", {comuna}, G},
             {"I004", {folant}, Y},
             {"I009", {}, 0},
         }) {
        SCOPED_TRACE(c.codigo);
        validar(std::string(c.codigo) + ":1=Mensaje&");
        std::vector<Color> esperado = base;
        for (int i : c.campos) esperado[i] = c.color;
        EXPECT_EQ(colores(e), esperado);
        EXPECT_EQ(e.errores.CodigosError[0], c.codigo);
    }
}

TEST_F(Validacion, AClickOnARowMovesTheFocusAndScrolls) {
    Editor& e = arrancar();
    const Foco antes{Campo::txtDvRepresentanteLegal};
    struct Caso {
        const char* codigo;
        Foco foco;
        std::vector<int> teclas;
    };
    const int I = tecla::inicio, F = tecla::fin, D = tecla::derecha;
    for (const Caso& c : std::vector<Caso>{
             {"H014a", {Campo::txtRutDeclarante}, {I}},
             {"H014b", {Campo::txtRutDeclarante}, {I}},
             {"H015", {Campo::txtRutDeclarante}, {I}},
             {"H012a", {Campo::txtNombreDeclarante}, {I}},
             {"H012b", {Campo::txtDireccion}, {I}},
             {"H012c", {Campo::txtCorreo}, {I}},
             {"H012d", {Campo::txtCorreo}, {I}},
             {"H012e", {Campo::txtTelefono}, {I}},
             {"H012f", {Campo::txtTelefono}, {I}},
             {"I006", {Campo::txtTelefono}, {I}},
             {"I007", {Campo::txtFax}, {I}},
             {"H016b", antes, {I, D, D, D, D, D, D, D, D, D, D}},
             {"H020a", {Campo::Totales, 1}, {F}},
             {"H020c", {Campo::Totales, 2}, {F}},
             {"H021", {Campo::Totales, 2}, {F}},
             {"I002", {Campo::txtRutRepresentanteLegal}, {F}},
             {"H020b", antes, {}},
             {"I009", antes, {}},
         }) {
        SCOPED_TRACE(c.codigo);
        validar(std::string(c.codigo) + ":2=Mensaje&");
        e.enfocar(antes);
        pantalla_.desplazamientos.clear();
        e.List1_Click(0);
        EXPECT_EQ(e.foco, c.foco);
        EXPECT_EQ(pantalla_.desplazamientos, c.teclas);
    }

    // With no entries the list holds the one line, and its click does nothing.
    validar("");
    EXPECT_EQ(e.errores.List1, std::vector<std::string>{platform::utf8_to_cp1252(kSinErrores)});
    e.enfocar(antes);
    pantalla_.desplazamientos.clear();
    e.List1_Click(0);
    EXPECT_EQ(e.foco, antes);
    EXPECT_TRUE(pantalla_.desplazamientos.empty());
}

TEST_F(Validacion, AMissingValidatorIsReportedAndASlowOneKeepsTheWindowsPainted) {
    Editor& e = arrancar();
    // Missing: the user is told that nothing was checked.
    fs::remove(i_.install / "Vexal");
    e.cmdValidar_Click();
    ASSERT_EQ(port_.messages().size(), 1u);
    EXPECT_EQ(port_.messages()[0].text,
              "El validador Vexal no está instalado en la carpeta de instalación " +
                  i_.install.string() + ": la declaración no fue validada.");
    EXPECT_EQ(port_.messages()[0].icon, platform::Icon::critical);
    EXPECT_EQ(no_validada(e), "no se pudo iniciar el validador");
    EXPECT_TRUE(e.MDIFormDJ_habilitado);
    EXPECT_EQ(e.encabezado.txtNombreDeclarante.texto, "FUNDACI\xD3N EJEMPLO");

    // While a validator runs the windows' events keep running.
    validador("", "sleep 0.3\n");
    const int eventos = pantalla_.eventos_corridos;
    e.cmdValidar_Click();
    EXPECT_GT(pantalla_.eventos_corridos - eventos, 20);

    // A validation file that cannot be written: the user is told, and the
    // fields keep what they show rather than an older file's values.
    fs::remove(i_.install / "Forms/Temp/Temporal.txt");
    fs::create_directory(i_.install / "Forms/Temp/Temporal.txt");
    e.encabezado.txtNombreDeclarante.texto = "NOMBRE NUEVO";
    port_.calls.clear();
    e.cmdValidar_Click();
    ASSERT_EQ(port_.messages().size(), 1u);
    EXPECT_NE(port_.messages()[0].text.find("Temporal.txt"), std::string::npos);
    EXPECT_EQ(e.encabezado.txtNombreDeclarante.texto, "NOMBRE NUEVO");
    EXPECT_EQ(e.totales.Cajas[1].texto, "3.500.000");
    EXPECT_TRUE(e.MDIFormDJ_habilitado);
}

TEST_F(Validacion, SavingWritesTheDataFileTheRegistryAndAdvancesTheSequence) {
    Editor& e = arrancar();
    e.encabezado.txtFax.texto = "02345678";  // typed with a leading zero
    ASSERT_TRUE(e.Grabar());
    EXPECT_TRUE(port_.calls.empty()) << port_.calls[0].text;

    const std::string datos = archivo("Forms/1832/76543210.Rut");
    const std::regex forma(
        "RUT=76543210&DV=K&RAZ=FUNDACI\xD3N EJEMPLO&FOLIO=8076503&DOM=AV\\. SIEMPRE VIVA 742&"
        "DIR=contacto@ejemplo\\.cl&TEL=022223333&FAX=02345678&ORI=NO&RUTANT=7654321&DVANT=6&"
        "FOLANT=8076502&COMUNA=\xD1U\xD1OA&FORMDJ=1832&ENVIOWEB=NO&MAX_ELEMENTOS=21&MAX_COLS=7&"
        "MAX_ROWS=3&TOT1=3500000&TOT2=3&RUTREP=12345678&DVREP=5&"
        "ULT_EDI=([0-9]{8} [0-9]{2}:[0-9]{2}:[0-9]{2})&ULT_VAL=\\1&(.*)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(datos, m, forma)) << datos;
    EXPECT_EQ(m[2].str(), kItemsGuardados);
    // The registry keeps its other keys; fax and telephone lose the zero.
    EXPECT_EQ(archivo("registro/76543210.Rut"),
              "AT=2014&RUT=76543210&DV=K&RAZ=FUNDACI\xD3N EJEMPLO&DOM=AV. SIEMPRE VIVA 742&"
              "COMUNA=\xD1U\xD1OA&DIR=contacto@ejemplo.cl&FAX=2345678&TEL=22223333&");
    EXPECT_EQ(archivo("Forms/1832/76543210.seq"), "04\r\n");
    ASSERT_TRUE(e.Grabar());
    EXPECT_EQ(archivo("Forms/1832/76543210.seq"), "05\r\n");
    EXPECT_EQ(e.encabezado.secuencia, "05");
    for (const auto& f : fs::directory_iterator(i_.install / "Forms/1832"))
        EXPECT_NE(f.path().filename().string()[0], '.') << f.path();  // no temporary left

    // A new start shows the saved lines, the empty cell empty.
    e_.reset();
    Editor& otra = arrancar(archivo("Forms/1832/76543210.Rut"));
    EXPECT_EQ(otra.informados.FILAS_DE_DATOS(), 3);
    EXPECT_EQ(otra.informados.Cajas[7].texto, "22.222.222");
    EXPECT_EQ(otra.informados.Cajas[12].texto, "");
    EXPECT_EQ(otra.encabezado.txtFax.texto, "2345678");  // from the registry
}

TEST_F(Validacion, AFailedSaveNamesTheFileAndLeavesTheOthersWhole) {
    Editor& e = arrancar();
    const fs::path datos = i_.install / "Forms/1832/76543210.Rut";
    const fs::path registro = i_.install / "registro/76543210.Rut";
    const std::string registro_antes = archivo("registro/76543210.Rut");

    // The data file cannot be replaced: nothing else is written.
    fs::remove(datos);
    fs::create_directory(datos);
    EXPECT_FALSE(e.Grabar());
    ASSERT_EQ(port_.messages().size(), 1u);
    EXPECT_NE(port_.messages()[0].text.find(datos.string()), std::string::npos)
        << port_.messages()[0].text;
    EXPECT_EQ(archivo("registro/76543210.Rut"), registro_antes);
    EXPECT_FALSE(fs::exists(i_.install / "Forms/1832/76543210.seq"));

    // "&Menú" answered Yes with a save that fails keeps the editor open.
    port_.calls.clear();
    port_.answers = {platform::Answer::yes};
    e.Salir_Click();
    EXPECT_FALSE(e.terminado);
    EXPECT_TRUE(iniciados_.empty());

    // The registry cannot be replaced: the data file is whole and new, the
    // sequence stays.
    fs::remove(datos);
    fs::remove(registro);
    fs::create_directory(registro);
    port_.calls.clear();
    EXPECT_FALSE(e.Grabar());
    ASSERT_EQ(port_.messages().size(), 1u);
    EXPECT_NE(port_.messages()[0].text.find(registro.string()), std::string::npos)
        << port_.messages()[0].text;
    EXPECT_NE(archivo("Forms/1832/76543210.Rut").find("ULT_VAL="), std::string::npos);
    EXPECT_FALSE(fs::exists(i_.install / "Forms/1832/76543210.seq"));

    // A read-only sequence file is refused as a read-only data file is: it
    // keeps its old line and its mode, and so does the editor; the message
    // names the reason.
    fs::remove(registro);
    i_.escribir("registro/76543210.Rut", registro_antes);
    const fs::path seq = i_.escribir("Forms/1832/76543210.seq", "03\r\n");
    fs::permissions(seq, fs::perms::owner_read | fs::perms::group_read);
    port_.calls.clear();
    EXPECT_FALSE(e.Grabar());
    ASSERT_EQ(port_.messages().size(), 1u);
    EXPECT_EQ(port_.messages()[0].text,
              "No se grabó el archivo " + seq.string() + ": Permiso denegado");
    EXPECT_EQ(archivo("Forms/1832/76543210.seq"), "03\r\n");
    EXPECT_EQ(fs::status(seq).permissions(), fs::perms::owner_read | fs::perms::group_read);
    EXPECT_EQ(e.encabezado.secuencia, "03");
    EXPECT_FALSE(pantalla_.puntero_ocupado);
}

TEST_F(Validacion, MenuAnsweredYesSavesBeforeTheMenuStarts) {
    Editor& e = arrancar();
    port_.answers = {platform::Answer::yes};
    e.Salir_Click();
    EXPECT_TRUE(e.terminado);
    ASSERT_EQ(iniciados_.size(), 1u);
    EXPECT_NE(datos_al_iniciar_.find("ULT_EDI="), std::string::npos);
    EXPECT_EQ(archivo("Forms/1832/76543210.seq"), "04\r\n");
}

TEST_F(Validacion, ClearingEmptiesTheGridAndKeepsTheRestAndTheDataFile) {
    Editor& e = arrancar(lineas(10));
    ASSERT_EQ(e.informados.FILAS_DE_DATOS(), 10);
    const std::string datos = archivo("Forms/1832/76543210.Rut");
    const std::string nombre = e.encabezado.txtNombreDeclarante.texto;
    const std::string tot1 = e.totales.Cajas[1].texto;
    pantalla_.habilitados.clear();
    e.cmdLimpiar_Click();
    EXPECT_EQ(pantalla_.habilitados.size(), 4u);  // two validations
    EXPECT_EQ(e.informados.FILAS_DE_DATOS(), 0);
    for (int c = 1; c <= 18; ++c) EXPECT_EQ(e.informados.Cajas[c].texto, "") << c;
    EXPECT_EQ(e.encabezado.txtNombreDeclarante.texto, nombre);
    EXPECT_EQ(e.encabezado.txtDireccion.texto, "AV. SIEMPRE VIVA 742");
    EXPECT_EQ(e.totales.Cajas[1].texto, tot1);
    EXPECT_EQ(tot1, "5.000");
    EXPECT_EQ(archivo("Forms/1832/76543210.Rut"), datos);
    EXPECT_TRUE(port_.calls.empty()) << port_.calls[0].text;
}

// Counts of lines that the "ITEM" keys do not bear out are cut to the last
// line whose keys are present: the start-up writes no blank records past it
// (a file-size limit stops the old endless rebuild, which then fails).
TEST_F(Validacion, TheRebuildIsBoundByTheItemKeysPresent) {
    const std::string una_linea = "ITEM1=5&ITEM2=11111111&ITEM3=1&ITEM4=1&ITEM5=1000&";
    const struct {
        std::string cuentas;
        int lineas;
    } casos[] = {
        {"MAX_ROWS=2000000000&MAX_COLS=7&", 1},
        {"MAX_ROWS=1&MAX_COLS=9223372036854775807&", 1},
        {"MAX_ROWS=9223372036854775807&MAX_COLS=9223372036854775807&", 1},
        {"MAX_ROWS=3&MAX_COLS=7&", 1},
        {"MAX_ROWS=0&MAX_COLS=7&", 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cuentas);
        e_.reset();
        port_.calls.clear();
        testsupport::FileSizeLimit limite(1 << 20);
        Editor& e = arrancar("RUT=76543210&DV=K&" + c.cuentas + una_linea);
        EXPECT_EQ(e.informados.FILAS_DE_DATOS(), c.lineas);
        EXPECT_EQ(e.informados.Cajas[1].texto, c.lineas ? "11.111.111" : "");
    }
}

// A rebuild that fails (a full disk) leaves the old grid file whole and no
// temporary beside it, and "&Grabar" then refuses, saying why: the saved
// declaration keeps its lines.
TEST_F(Validacion, AFailedRebuildKeepsTheOldGridAndRefusesToSave) {
    Editor& e = arrancar(lineas(20));
    const std::string datos = archivo("Forms/1832/76543210.Rut");
    const fs::path dmp = i_.install / "Forms/1832/76543210.DMP";
    const std::string una(read_file(dmp).substr(0, 133));
    i_.escribir("Forms/1832/76543210.DMP", una);  // a grid left by an earlier run
    {
        testsupport::FileSizeLimit lleno(10 * 133);
        e.CargaItems();
    }
    ASSERT_EQ(port_.messages().size(), 1u);
    EXPECT_EQ(port_.messages()[0].text, "H0003 :61 :Disco lleno");
    EXPECT_EQ(read_file(dmp), una);
    for (const auto& f : fs::directory_iterator(dmp.parent_path()))
        EXPECT_NE(f.path().filename().string()[0], '.') << f.path();
    e.informados.CargaGrilla();
    port_.calls.clear();
    EXPECT_FALSE(e.Grabar());
    ASSERT_EQ(port_.messages().size(), 1u);
    EXPECT_EQ(port_.messages()[0].text,
              "No se grabó el archivo " + (i_.install / "Forms/1832/76543210.Rut").string() +
                  ": las líneas guardadas no se pudieron cargar en la grilla (61 Disco lleno)");
    EXPECT_EQ(archivo("Forms/1832/76543210.Rut"), datos);
}

// A grid line that cannot be written whole is told once and kept in memory:
// it shows when paged back to, is written with the next write that succeeds,
// and keeps "&Grabar" from saving until then. A record torn by an earlier
// failure gives no NUL to any key.
TEST_F(Validacion, AGridWriteThatFailsIsToldOnceAndWrittenAgain) {
    Editor& e = arrancar();
    Informados& g = e.informados;
    const fs::path dmp = i_.install / "Forms/1832/76543210.DMP";
    const std::string datos = archivo("Forms/1832/76543210.Rut");
    g.PRIMERA_ROWS = 2;  // records 2 to 4 on show; record 4 is new
    g.CargarDATOS();
    const std::string celdas[6] = {"44444444", "1", "2", "700000", "01022013", "5"};
    {
        testsupport::FileSizeLimit lleno(3 * 133 + 106);  // record 4 is cut at 106 bytes
        for (int c = 0; c < 6; ++c) g.Cajas[13 + c].texto = celdas[c];
        g.GRABA_FILA(13);
        g.GRABA_FILA(14);
        ASSERT_EQ(port_.messages().size(), 1u) << port_.messages()[1].text;
        EXPECT_EQ(port_.messages()[0].text, "No se grabó la línea 4 de la grilla: Disco lleno");
        g.PRIMERA_ROWS = 1;
        g.CargarDATOS();
        g.PRIMERA_ROWS = 2;
        g.CargarDATOS();
        EXPECT_EQ(g.Cajas[13].texto, "44.444.444");
        port_.calls.clear();
        EXPECT_FALSE(e.Grabar());  // the validation file is not written either: told first
        ASSERT_FALSE(port_.messages().empty());
        EXPECT_EQ(port_.messages().back().text,
                  "No se grabó el archivo " + (i_.install / "Forms/1832/76543210.Rut").string() +
                      ": la línea 4 de la grilla no se pudo grabar: Disco lleno");
        EXPECT_EQ(archivo("Forms/1832/76543210.Rut"), datos);
    }
    port_.calls.clear();
    ASSERT_TRUE(e.Grabar());
    EXPECT_TRUE(port_.calls.empty()) << port_.calls[0].text;
    const std::string guardado = archivo("Forms/1832/76543210.Rut");
    EXPECT_NE(guardado.find("MAX_ROWS=4&"), std::string::npos);
    EXPECT_NE(guardado.find("&ITEM22=4&ITEM23=44444444&ITEM24=1&ITEM25=2&ITEM26=700000&"
                            "ITEM27=01022013&ITEM28=5&"),
              std::string::npos)
        << guardado;

    // A torn record: its cells end at the first NUL.
    std::string todo = read_file(dmp);
    std::fill(todo.begin() + 96, todo.begin() + 133, '\0');
    i_.escribir("Forms/1832/76543210.DMP", todo);
    port_.calls.clear();
    ASSERT_TRUE(e.Grabar());
    EXPECT_TRUE(port_.calls.empty()) << port_.calls[0].text;
    const std::string roto = archivo("Forms/1832/76543210.Rut");
    EXPECT_EQ(roto.find('\0'), std::string::npos);
    EXPECT_NE(roto.find("&ITEM6=01022013&ITEM7=1&ITEM8=2&"), std::string::npos) << roto;
}

// "&Grabar" names the reason of its own failure, never one left from an
// earlier call.
TEST_F(Validacion, EveryRefusedSaveNamesItsOwnReason) {
    Editor& e = arrancar();
    const fs::path datos = i_.install / "Forms/1832/76543210.Rut";
    fs::permissions(datos, fs::perms::owner_read);
    EXPECT_FALSE(e.Grabar());
    ASSERT_EQ(port_.messages().size(), 1u);
    EXPECT_EQ(port_.messages()[0].text, "No se grabó el archivo " + datos.string() +
                                            ": Error al Escribir Datos: Permiso denegado");
    // The next failure is a full disk, not the permission of the last one.
    fs::permissions(datos, fs::perms::owner_read | fs::perms::owner_write);
    port_.calls.clear();
    {
        testsupport::FileSizeLimit lleno(300);
        EXPECT_FALSE(e.Grabar());
    }
    ASSERT_FALSE(port_.messages().empty());
    EXPECT_EQ(port_.messages().back().text, "No se grabó el archivo " + datos.string() +
                                                ": Error al Escribir Datos: Disco lleno");
}

// Links planted at the names the editor writes beside the declaration are
// replaced, never written through, and FIFOs at the files it reads neither
// hang the start-up nor are taken for files.
TEST_F(Validacion, PlantedLinksAreReplacedAndFifosNotWaitedOn) {
    const fs::path victima = i_.escribir("../victima.txt", "intacta");
    const char* enlaces[] = {"Forms/1832/76543210.Rup", "Forms/1832/76543210.DMP",
                             "Forms/1832/76543210.seq"};
    for (const char* e : enlaces) fs::create_symlink(victima, i_.install / e);
    fs::remove(i_.install / "Sistema/param.txt");
    ASSERT_EQ(::mkfifo((i_.install / "Sistema/param.txt").c_str(), 0600), 0);
    ::alarm(60);  // a start-up that waits on the FIFO fails here instead of hanging
    Editor& e = arrancar();
    EXPECT_EQ(e.informados.FILAS_DE_DATOS(), 3);
    ASSERT_TRUE(e.Grabar());
    ::alarm(0);
    EXPECT_EQ(read_file(victima), "intacta");
    for (const char* n : enlaces) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(i_.install / n))) << n;
    }
    EXPECT_EQ(archivo("Forms/1832/76543210.seq"), "04\r\n");  // the folio's sequence, advanced

    // The comuna list as a FIFO is a start-up failure that says so.
    e_.reset();
    port_.calls.clear();
    fs::remove(i_.install / "Sistema/Comunas.txt");
    ASSERT_EQ(::mkfifo((i_.install / "Sistema/Comunas.txt").c_str(), 0600), 0);
    ::alarm(60);
    Editor otra(i_.install, port_, pantalla_);
    otra.iniciar = [](const std::vector<std::string>&) { return true; };
    EXPECT_FALSE(otra.Main());
    ::alarm(0);
    ASSERT_EQ(port_.messages().size(), 1u);
    EXPECT_EQ(port_.messages()[0].text, "68:Dispositivo no disponible");
}

// A link or FIFO put at the session, registry or data file is not read
// through nor waited on: the start-up says so and goes on without that file,
// and "&Grabar" replaces the registry or data file at its own name, leaving
// the file a link named untouched.
TEST_F(Validacion, LinksAndFifosAtTheDeclarantsFilesAreRefusedOnLoadAndReplacedOnSave) {
    const std::string ajeno =
        "RUT=11111111&DV=1&RAZ=AJENO&DOM=AJENA 1&MAX_COLS=7&MAX_ROWS=1&ITEM1=1&ITEM2=22222222&";
    const fs::path victima = i_.escribir("../victima.txt", ajeno);
    const std::string sesion = archivo("registro/Rut.Tmp");
    const std::string registro = archivo("registro/76543210.Rut");
    struct Caso {
        const char* nombre;
        int filas;              // grid lines loaded
        const char* direccion;  // from the registry file
    };
    const Caso casos[] = {
        {"registro/Rut.Tmp", 0, ""},  // no RUT: no declarant's files either
        {"registro/76543210.Rut", 3, ""},
        {"Forms/1832/76543210.Rut", 0, "AV. SIEMPRE VIVA 742"},
    };
    for (const Caso& c : casos) {
        for (const bool fifo : {false, true}) {
            SCOPED_TRACE(std::string(c.nombre) + (fifo ? " FIFO" : " link"));
            i_.escribir("registro/Rut.Tmp", sesion);
            i_.escribir("registro/76543210.Rut", registro);
            i_.escribir("Forms/1832/76543210.Rut", kTresLineas);
            const fs::path ruta = i_.install / c.nombre;
            fs::remove(ruta);
            if (fifo)
                ASSERT_EQ(::mkfifo(ruta.c_str(), 0600), 0);
            else
                fs::create_symlink(victima, ruta);
            const fs::file_type tipo = fs::symlink_status(ruta).type();
            port_.calls.clear();
            ::alarm(60);  // an open that waits on the FIFO fails here instead of hanging
            Editor e(i_.install, port_, pantalla_);
            e.iniciar = [](const std::vector<std::string>&) { return true; };
            ASSERT_TRUE(e.Main());
            const auto avisos = port_.messages();
            ASSERT_EQ(avisos.size(), 1u) << (avisos.empty() ? "" : avisos.back().text);
            EXPECT_EQ(avisos[0].text,
                      "No se leyó el archivo " + ruta.string() + ": no es un archivo común");
            EXPECT_EQ(e.informados.FILAS_DE_DATOS(), c.filas);
            EXPECT_EQ(e.encabezado.txtDireccion.texto, c.direccion);
            EXPECT_NE(e.encabezado.txtNombreDeclarante.texto, "AJENO");
            EXPECT_EQ(fs::symlink_status(ruta).type(), tipo);

            e.encabezado.txtRutDeclarante.texto = "76543210";
            port_.calls.clear();
            ASSERT_TRUE(e.Grabar());
            ::alarm(0);
            EXPECT_TRUE(port_.calls.empty()) << port_.calls[0].text;
            EXPECT_EQ(read_file(victima), ajeno);
            if (std::string_view(c.nombre) == "registro/Rut.Tmp") {
                EXPECT_EQ(fs::symlink_status(ruta).type(), tipo);  // read, never written
            } else {
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(ruta)));
                EXPECT_EQ(read_file(ruta).rfind("RUT=76543210&", 0), 0u) << read_file(ruta);
            }
            fs::remove(ruta);
        }
    }
}

// Every way a validation can fail to happen shows one line saying so, never
// a clean list or an earlier run's errors, and leaves no field coloured and
// every typed value in place.
TEST_F(Validacion, AValidationThatDidNotHappenIsToldAsSuchAndColoursNothing) {
    Editor& e = arrancar();
    struct Caso {
        const char* nombre;
        std::optional<std::string> errores;
        const char* fin;
        const char* motivo;
    };
    const Caso casos[] = {
        {"writes nothing", std::nullopt, "exit 0\n",
         "el validador terminó sin escribir su archivo de errores"},
        {"fails writing nothing", std::nullopt, "exit 3\n",
         "el validador terminó sin escribir su archivo de errores"},
        {"crashes after writing", "H012a=Falta&", "kill -SEGV $$\n",
         "el validador terminó por la señal 11"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        validar("H012a=Falta&H020a=Mal&Z018=L\xEDnea 2, mal&");
        ASSERT_EQ(e.encabezado.txtNombreDeclarante.fondo, color::verde);
        validador(c.errores, "", c.fin);
        e.encabezado.txtNombreDeclarante.texto = "NOMBRE TECLEADO";
        e.cmdValidar_Click();
        EXPECT_EQ(no_validada(e), c.motivo);
        EXPECT_EQ(e.errores.CodigosError, std::vector<std::string>{""});
        EXPECT_EQ(e.encabezado.txtNombreDeclarante.fondo, color::blanco);
        EXPECT_EQ(e.totales.Cajas[1].fondo, color::blanco);
        EXPECT_EQ(e.informados.MarcasLinea[2], 0);
        EXPECT_EQ(e.encabezado.txtNombreDeclarante.texto, "NOMBRE TECLEADO");
        // A click on the line does nothing.
        pantalla_.focos.clear();
        e.List1_Click(0);
        EXPECT_TRUE(pantalla_.focos.empty());
    }
}

// A validator that never ends is stopped from the error window; input that
// reaches the editor meanwhile runs no second validation or save.
TEST_F(Validacion, AHangingValidatorCanBeStoppedAndTheButtonsWaitForIt) {
    Editor& e = arrancar();
    validador("", "echo x >> \"$d/corridas\"\nsleep 30\n");
    int vueltas = 0;
    pantalla_.al_correr_eventos = [&] {
        if (++vueltas == 5) {
            EXPECT_TRUE(e.validando);
            e.cmdGrabar_Click();  // a second click on "&Grabar"
            e.cmdValidar_Click();
            e.cmdLimpiar_Click();
        }
        if (vueltas == 50) e.DetenerValidador();
    };
    EXPECT_TRUE(e.Grabar());
    pantalla_.al_correr_eventos = nullptr;
    EXPECT_EQ(no_validada(e), "el validador fue detenido");
    EXPECT_FALSE(e.validando);
    EXPECT_FALSE(e.ocupado);
    EXPECT_EQ(archivo("corridas"), "x\n");
    // One save: the sequence advanced once, the grid kept.
    EXPECT_EQ(archivo("Forms/1832/76543210.seq"), "04\r\n");
    EXPECT_EQ(e.informados.FILAS_DE_DATOS(), 3);
}

// A value typed into the grid is part of what "&Validar" and "&Grabar" use,
// even when its cell is the first one left after the grid was opened.
TEST_F(Validacion, ATypedCellIsWrittenBeforeAButtonsAction) {
    Editor& e = arrancar();
    e.enfocar({Campo::Cajas, 10});  // line 2, amount
    e.Change({Campo::Cajas, 10}, "2500000");
    e.Change({Campo::Cajas, 11}, "01012014");
    ASSERT_TRUE(e.Grabar());
    const std::string datos = archivo("Forms/1832/76543210.Rut");
    EXPECT_NE(datos.find("ITEM12=2500000&ITEM13=01012014&"), std::string::npos) << datos;
    EXPECT_NE(archivo("Forms/Temp/Temporal.txt").find("ITEM12=2500000&"), std::string::npos);
}

// "&Grabar" and the start-up name the declarant's files alike: a session RUT
// with a leading zero reads back what was saved, and a file saved under the
// session's spelling is still found.
TEST_F(Validacion, OneFileNamePerDeclarantForLoadingAndSaving) {
    i_.escribir("registro/Rut.Tmp", "RUT=07612345&DV=1&RAZ=CERO ADELANTE&");
    i_.escribir("Forms/1832/07612345.Rut", lineas(2));
    i_.escribir("registro/07612345.Rut", "DOM=CALLE UNO 1&");
    e_.emplace(i_.install, port_, pantalla_);
    e_->iniciar = [](const std::vector<std::string>&) { return true; };
    ASSERT_TRUE(e_->Main());
    EXPECT_EQ(e_->informados.FILAS_DE_DATOS(), 2);
    EXPECT_EQ(e_->encabezado.txtDireccion.texto, "CALLE UNO 1");
    e_->encabezado.txtNombreDeclarante.texto = "NOMBRE NUEVO";
    e_->Change({Campo::Cajas, 1}, "");  // line 1 emptied
    for (int c = 2; c <= 6; ++c) e_->Change({Campo::Cajas, c}, "");
    ASSERT_TRUE(e_->Grabar());
    e_.reset();
    // The next start reads what was saved, not the older file.
    e_.emplace(i_.install, port_, pantalla_);
    e_->iniciar = [](const std::vector<std::string>&) { return true; };
    ASSERT_TRUE(e_->Main());
    EXPECT_EQ(e_->informados.FILAS_DE_DATOS(), 1);
    EXPECT_EQ(e_->encabezado.txtDireccion.texto, "CALLE UNO 1");
    EXPECT_EQ(e_->encabezado.txtNombreDeclarante.texto, "CERO ADELANTE");  // from the session
    EXPECT_NE(archivo("registro/7612345.Rut").find("RAZ=NOMBRE NUEVO&"), std::string::npos);
}

// Folder names are bytes: an install folder named in another script, or in
// bytes that are no UTF-8 at all, starts, validates and saves as any other.
TEST_F(Validacion, AnyFolderNameWorks) {
    i_.escribir("Forms/1832/76543210.Rut", kTresLineas);
    for (const char* nombre : {"\xC5\x81ukasz \xCE\xA3o\xCF\x86\xCE\xAF\xCE\xB1", "caf\xE9"}) {
        SCOPED_TRACE(nombre);
        const fs::path install = i_.drive_ / nombre / "Orvex18";
        fs::create_directories(install.parent_path());
        fs::copy(i_.install, install, fs::copy_options::recursive);
        port_.calls.clear();
        Editor e(install, port_, pantalla_);
        e.iniciar = [](const std::vector<std::string>&) { return true; };
        ASSERT_TRUE(e.Main());
        EXPECT_TRUE(port_.calls.empty()) << port_.calls[0].text;
        EXPECT_EQ(e.encabezado.txtNombreDeclarante.texto, "FUNDACI\xD3N EJEMPLO");
        EXPECT_EQ(e.informados.FILAS_DE_DATOS(), 3);
        e.encabezado.txtDireccion.texto = "OTRA CALLE 1";
        ASSERT_TRUE(e.Grabar());
        EXPECT_NE(read_file(install / "Forms/1832/76543210.Rut").find("ITEM15=3&"),
                  std::string::npos);
        EXPECT_NE(read_file(install / "registro/76543210.Rut").find("DOM=OTRA CALLE 1&"),
                  std::string::npos);
    }
}

// An editor killed at any moment of its saves leaves every file old or new,
// never torn, and the next start loads the declaration and saves it cleanly,
// leaving none of the killed editor's temporary files.
TEST_F(Validacion, KilledDuringSavesEveryFileIsOldOrNew) {
    i_.escribir("Forms/1832/76543210.Rut", kTresLineas);
    const std::string registro_viejo = archivo("registro/76543210.Rut");
    const fs::path forms = i_.install / "Forms/1832";
    bool alguno_guardado = false;  // the loop did reach the saves
    for (int vuelta = 0; vuelta < 16; ++vuelta) {
        SCOPED_TRACE(vuelta);
        const pid_t hijo = ::fork();
        ASSERT_GE(hijo, 0);
        if (hijo == 0) {
            testsupport::ScriptedPort port;
            prueba::PantallaGrabada pantalla;
            Editor e(i_.install, port, pantalla);
            e.iniciar = [](const std::vector<std::string>&) { return true; };
            if (!e.Main()) ::_exit(2);
            for (int k = 0;; ++k) {
                e.encabezado.txtNombreDeclarante.texto = "NOMBRE " + std::to_string(k);
                e.Grabar();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + 15 * vuelta));
        ::kill(hijo, SIGKILL);
        int estado = 0;
        ::waitpid(hijo, &estado, 0);
        ASSERT_TRUE(WIFSIGNALED(estado)) << "the editor ended by itself";

        const std::string datos = archivo("Forms/1832/76543210.Rut");
        alguno_guardado = alguno_guardado || datos != kTresLineas;
        EXPECT_TRUE(datos == kTresLineas ||
                    (datos.rfind("RUT=76543210&", 0) == 0 &&
                     datos.find("&MAX_ROWS=3&") != std::string::npos && datos.size() > 11 &&
                     datos.substr(datos.size() - 11) == "&ITEM21=30&"))
            << datos;
        const std::string registro = archivo("registro/76543210.Rut");
        EXPECT_TRUE(registro == registro_viejo ||
                    (registro.rfind("AT=2014&", 0) == 0 && registro.size() > 14 &&
                     registro.substr(registro.size() - 14) == "&TEL=22223333&"))
            << registro;
        const std::string seq = archivo("Forms/1832/76543210.seq");
        EXPECT_TRUE(seq.empty() || std::regex_match(seq, std::regex("[0-9][0-9]\r\n"))) << seq;
        EXPECT_EQ(archivo("Forms/1832/76543210.DMP").size() % 133, 0u);
    }

    EXPECT_TRUE(alguno_guardado);
    port_.calls.clear();
    e_.emplace(i_.install, port_, pantalla_);
    e_->iniciar = [](const std::vector<std::string>&) { return true; };
    ASSERT_TRUE(e_->Main());
    EXPECT_TRUE(port_.calls.empty()) << port_.calls[0].text;
    EXPECT_EQ(e_->informados.FILAS_DE_DATOS(), 3);
    EXPECT_EQ(e_->informados.Cajas[7].texto, "22.222.222");
    ASSERT_TRUE(e_->Grabar());
    for (const fs::path& carpeta : {forms, i_.install / "registro"})
        for (const auto& f : fs::directory_iterator(carpeta))
            EXPECT_NE(f.path().filename().string()[0], '.') << f.path();
}

}  // namespace
}  // namespace pelmo

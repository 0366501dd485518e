#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "instalacion.hpp"
#include "orvex/catalogo.hpp"
#include "orvex/generacion.hpp"

namespace orvex {
namespace {

using prueba::Instalacion;
using testsupport::read_file;
namespace fs = std::filesystem;

// The unstamped control field: twenty '0' bytes from offset 31, which the messages call position
// 32.
const std::string k20(20, '0');

// A declaration as the accounting software writes it: mixed line ends and a
// last line without one; the build writes every line with CR LF.
constexpr std::string_view kDeclaracion =
    "1201818798023401O12345678K\r\n"
    "2M8023401O12345678K00000001\n"
    "2M8023401O12345678K00000002\r\n"
    "31M8023401 12345678K";
// kDeclaracion as it must appear after record 0 in the upload file. The bare LF becomes CR LF, the
// last line gains one, and every other byte is copied as read.
constexpr std::string_view kCopia =
    "1201818798023401O12345678K\r\n"
    "2M8023401O12345678K00000001\r\n"
    "2M8023401O12345678K00000002\r\n"
    "31M8023401 12345678K\r\n";

// Builds the review state the generator reads. ano_combo is the first four characters of periodo,
// so 201803 gives 2018, and mensual is looked up for the form rather than set by hand.
EstadoRevision estado_de(const fs::path& archivo, std::string form = "1879",
                         std::string periodo = "2018", std::string rut = "12345678") {
    EstadoRevision e;
    e.formulario = form;
    e.ano_combo = periodo.substr(0, 4);
    e.periodo = periodo;
    e.mensual = listas::mensual(form);
    e.tabla[1].largo = 100;
    e.declarante.folio = "8023401";
    e.declarante.tipo_declaracion = "O";
    // Passed as given, blanks included, so what the tests see is the generator's own trimming and
    // checking.
    e.declarante.rut = rut;
    e.declarante.dv = "K";
    e.lineas_registro0 = 3;  // record 0, the type-1 line, the type-3 line
    e.cantidad_tipo2 = 2;
    e.archivo = archivo;
    return e;
}

// The stamp library built with the project, bound from its own folder only.
struct Biblioteca {
    // Empty when the library was not built; tests check that before relying on this binder.
    fs::path carpeta = prueba::carpeta_biblioteca();
    Sellador sellador{{carpeta}, false};
};

Sellador sin_biblioteca() {
    // With no folder to look in there is no library, so every stamp attempt answers 1.
    return Sellador({}, false);
}

// The stand-in library that answers whatever ORVEX_SELLO_FALSO says.
class SelloFalso {
  public:
    // setenv overwrites any earlier value, and the destructor unsets it so the answer does not
    // reach later tests. Two live instances would share the one variable.
    explicit SelloFalso(const char* resultado) { ::setenv("ORVEX_SELLO_FALSO", resultado, 1); }
    ~SelloFalso() { ::unsetenv("ORVEX_SELLO_FALSO"); }
    Sellador sellador{{ORVEX_SELLO_FALSO_DIR}, false};
};

// Splits text whose every line ends in CR LF into lines without their terminators: "a\r\nb\r\n"
// gives {"a", "b"}.
std::vector<std::string> lineas_de(const std::string& texto) {
    std::vector<std::string> out;
    std::size_t inicio = 0;
    while (inicio < texto.size()) {
        std::size_t fin = texto.find("\r\n", inicio);
        out.push_back(texto.substr(inicio, fin - inicio));
        inicio = fin + 2;
    }
    return out;
}

// Skips unless both the project-built stamp library and a 7-Zip program are available. The second
// check also gives inst the program.
#define REQUIRE_LIBRARY_AND_7Z(inst)                                                      \
    if (prueba::carpeta_biblioteca().empty()) GTEST_SKIP() << "libsigmar32.so not built"; \
    if (!(inst).con_7z()) GTEST_SKIP() << "no 7-Zip program on this machine"

// --- The whole build --------------------------------------------------------

TEST(GeneracionArchivo, CleanDeclarationIsWrittenStampedAndPacked) {
    Instalacion inst;
    REQUIRE_LIBRARY_AND_7Z(inst);
    // A leading type-0 line of the declarant's is left out; the RUT has blanks around it.
    const fs::path decl =
        inst.escribir("decl.txt", "0000018791234\r\n" + std::string(kDeclaracion));
    EstadoRevision estado = estado_de(decl, "1879", "2018", " 12345678 ");
    estado.registro0 = true;
    Biblioteca lib;

    ASSERT_EQ(Generar_Archivo_Internet(inst.entorno(), estado, lib.sellador),
              FinGeneracion::empaquetado);

    // The upload file is named by the trimmed RUT, with the form's last three digits as the
    // extension.
    const fs::path subida = inst.gen() / "Respal" / "12345678.879";
    const fs::path zip = inst.gen() / "zip" / "12345678.zip";
    const auto msgs = inst.mensajes();
    // Two messages: the no-errors notice with no icon, then the packing result.
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].title, "Archivo sin Errores");
    EXPECT_EQ(msgs[0].text, ".. Presione el Botón Aceptar para generar el Archivo Internet");
    EXPECT_EQ(msgs[0].icon, platform::Icon::none);
    EXPECT_EQ(msgs[1].title, "Generador de Archivo");
    EXPECT_EQ(msgs[1].text,
              "Se ha Generado el archivo Internet para el Formulario 1879, "
              "registrado en: " +
                  zip.string());

    // Record 0 with the control number in its field, then the lines unchanged.
    const std::string contenido = read_file(subida);
    const std::string r0 = Registro_Cero(estado);
    // Length first: record 0, its CR LF, then the copied lines, so that the slices below line up.
    ASSERT_EQ(contenido.size(), r0.size() + 2 + kCopia.size());
    EXPECT_EQ(contenido.substr(0, 31), r0.substr(0, 31));
    // Bytes 31-50 differ from twenty zeros, yet 41-50 stay zero, so the stamp is expected to write
    // only bytes 31-40.
    EXPECT_NE(contenido.substr(31, 20), k20);
    EXPECT_EQ(contenido.substr(41, 10), std::string(10, '0'));
    // Everything after the field is record 0 unchanged, followed by the normalized copy.
    EXPECT_EQ(contenido.substr(51, r0.size() - 51), r0.substr(51));
    EXPECT_EQ(contenido.substr(r0.size()), "\r\n" + std::string(kCopia));

    // The number covers the file as finally written: stamping the unstamped
    // bytes again gives the same file.
    std::string sin_sello = contenido;
    // Zeroing the field again and stamping that copy must give the same file byte for byte. The
    // number is therefore computed over the file as finally written, record 0 and CR LF ends
    // included.
    sin_sello.replace(31, 20, k20);
    const fs::path otra = inst.escribir("otra/12345678.879", sin_sello);
    ASSERT_EQ(lib.sellador.sellar(otra), 0);
    EXPECT_EQ(read_file(otra), contenido);

    // The archive holds the upload file; the history has its line.
    const fs::path extraido = inst.raiz() / "extraido";
    // The archive holds just the upload file, identical to it, and the history line names the
    // archive and the source.
    ASSERT_TRUE(prueba::extraer(zip, extraido));
    EXPECT_EQ(prueba::nombres_en(extraido), std::vector<std::string>{"12345678.879"});
    EXPECT_EQ(read_file(extraido / "12345678.879"), contenido);
    EXPECT_EQ(read_file(inst.install() / "histzip.txt"),
              inst.install().string() + "/7z a " + zip.string() + " " + subida.string() + "\r\n");
}

namespace {

// `n` CR LF lines that differ from one another, so a byte copied from the
// wrong place shows.
std::string numeradas(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "2linea" + std::to_string(i) + "\r\n";
    return out;
}

}  // namespace

TEST(GeneracionArchivo, EveryLineEndsInCrLf) {
    // One MiB. Cases below put a CR, an LF or a record 0 on or across this boundary.
    // CrAndLfInTwoBlocks puts the CR last in the first MiB and its LF first in the next, and one
    // CR LF is expected. BareLfStartsABlock starts the second MiB with an LF that has no CR before
    // it. LongRecordZeroLeftOut drops a record 0 line of mib + 6 bytes whole.
    const std::size_t mib = std::size_t{1} << 20;  // lines that straddle a read block
    struct Caso {
        const char* nombre;
        std::string entrada, copia;
        bool registro0 = false;
    };
    // A bare LF becomes CR LF. A CR not followed by LF stays inside the line, so "a\rb\n" keeps
    // its CR. A final CR only gains an LF, so "a\r" gives "a\r\n". "\n\r\n\n" gives three empty CR
    // LF lines.
    const Caso casos[] = {
        {"MixedEnds", "a\nb\r\nc", "a\r\nb\r\nc\r\n"},
        {"CrInsideALine", "a\rb\n", "a\rb\r\n"},
        {"LastLineEndsInCr", "a\r", "a\r\n"},
        {"EmptyLines", "\n\r\n\n", "\r\n\r\n\r\n"},
        {"LeadingRecordZeroLeftOut", "0000018791\r\nb\n", "b\r\n", true},
        {"CrAndLfInTwoBlocks", std::string(mib - 1, 'x') + "\r\ny\n",
         std::string(mib - 1, 'x') + "\r\ny\r\n"},
        {"BareLfStartsABlock", std::string(mib, 'x') + "\ny", std::string(mib, 'x') + "\r\ny\r\n"},
        {"LongRecordZeroLeftOut", "0" + std::string(mib + 5, '0') + "\nz", "z\r\n", true},
        // Long runs of CR LF lines, copied whole, between bare LFs and across
        // blocks: each byte must land where it was read from.
        {"LongRunsAroundBareLfs", numeradas(3000) + "bare\n" + numeradas(90000) + "last",
         numeradas(3000) + "bare\r\n" + numeradas(90000) + "last\r\n"},
        {"LongRunAfterRecordZero", "0000018791\n" + numeradas(70000), numeradas(70000), true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Instalacion inst;
        const fs::path decl = inst.escribir("decl.txt", c.entrada);
        EstadoRevision estado = estado_de(decl);
        estado.registro0 = c.registro0;
        SelloFalso falso("0");  // stamped (unchanged), then the packing fails: no 7-Zip

        // The result is ignored and only the upload file, written before packing, is checked. Its
        // content is Registro_Cero of the same state, a CR LF, then the copy.
        Generar_Archivo_Internet(inst.entorno(), estado, falso.sellador);
        EXPECT_EQ(read_file(inst.gen() / "Respal" / "12345678.879"),
                  Registro_Cero(estado) + "\r\n" + c.copia);
    }
}

TEST(GeneracionArchivo, RunsAgainReplaceTheFileAndTheArchive) {
    Instalacion inst;
    REQUIRE_LIBRARY_AND_7Z(inst);
    const fs::path decl = inst.escribir("decl.txt", kDeclaracion);
    Biblioteca lib;
    const fs::path subida = inst.gen() / "Respal" / "12345678.879";
    const fs::path zip = inst.gen() / "zip" / "12345678.zip";

    ASSERT_EQ(Generar_Archivo_Internet(inst.entorno(), estado_de(decl), lib.sellador),
              FinGeneracion::empaquetado);
    const std::string primera = read_file(subida);
    // The same declaration again: written anew with its zeros, stamped anew,
    // not "Posiblemente ya se proceso".
    ASSERT_EQ(Generar_Archivo_Internet(inst.entorno(), estado_de(decl), lib.sellador),
              FinGeneracion::empaquetado);
    // A second run rewrites the file from the declaration, zeros included, and stamps it again.
    // Identical bytes show that the stamp depends only on the content.
    EXPECT_EQ(read_file(subida), primera);

    // Another form for the same RUT replaces the archive.
    ASSERT_EQ(Generar_Archivo_Internet(inst.entorno(), estado_de(decl, "1887"), lib.sellador),
              FinGeneracion::empaquetado);
    const fs::path extraido = inst.raiz() / "extraido";
    ASSERT_TRUE(prueba::extraer(zip, extraido));
    EXPECT_EQ(prueba::nombres_en(extraido), std::vector<std::string>{"12345678.887"});
    // Three runs give three history lines, the last naming the 1887 upload file, and the archive
    // holds only that file.
    const auto historial = lineas_de(read_file(inst.install() / "histzip.txt"));
    ASSERT_EQ(historial.size(), 3u);
    EXPECT_NE(historial[2].find("12345678.887"), std::string::npos);
}

TEST(GeneracionArchivo, InstallFolderWithBlanksIsStampedAndPacked) {
    // The library cuts names at a blank and 7-Zip gets its arguments unsplit.
    Instalacion inst("Mis Archivos/Orvex 18");
    REQUIRE_LIBRARY_AND_7Z(inst);
    // The declaration's own path contains a blank too.
    const fs::path decl = inst.escribir("Mis Archivos/la declaracion.txt", kDeclaracion);
    Biblioteca lib;

    ASSERT_EQ(Generar_Archivo_Internet(inst.entorno(), estado_de(decl), lib.sellador),
              FinGeneracion::empaquetado);
    const std::string contenido = read_file(inst.gen() / "Respal" / "12345678.879");
    // The field is stamped even though every path contains a blank.
    EXPECT_NE(contenido.substr(31, 20), k20);
    const fs::path extraido = inst.raiz() / "extraido";
    ASSERT_TRUE(prueba::extraer(inst.gen() / "zip" / "12345678.zip", extraido));
    EXPECT_EQ(read_file(extraido / "12345678.879"), contenido);
}

TEST(GeneracionArchivo, TenDigitFormIsPackedUnstampedWithoutTheLibrary) {
    Instalacion inst;
    if (!inst.con_7z()) GTEST_SKIP() << "no 7-Zip program on this machine";
    const fs::path decl = inst.escribir("decl.txt", kDeclaracion);
    Sellador ninguno = sin_biblioteca();

    ASSERT_EQ(Generar_Archivo_Internet(inst.entorno(), estado_de(decl, "1900"), ninguno),
              FinGeneracion::empaquetado);
    // Form 1900 gives the extension .900.
    const std::string contenido = read_file(inst.gen() / "Respal" / "12345678.900");
    // Bytes 28-53 are expected as 800000 followed by twenty zeros. Nothing was stamped, yet the
    // file was packed.
    EXPECT_EQ(contenido.substr(28, 26), "800000" + k20);
    EXPECT_TRUE(fs::exists(inst.gen() / "zip" / "12345678.zip"));
}

TEST(GeneracionArchivo, MissingLibraryStopsBeforeTheArchive) {
    Instalacion inst;
    // The program is present, so the stop comes from the stamp alone.
    inst.con_7z();
    const fs::path decl = inst.escribir("decl.txt", kDeclaracion);
    Sellador ninguno = sin_biblioteca();

    // With no library the stamp answers 1, shown with the file's path. The upload file written
    // before stamping is deleted again, and neither an archive nor a history is written.
    ASSERT_EQ(Generar_Archivo_Internet(inst.entorno(), estado_de(decl), ninguno),
              FinGeneracion::fallo_sello);
    const fs::path subida = inst.gen() / "Respal" / "12345678.879";
    const auto msgs = inst.mensajes();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[1].text, "Archivo " + subida.string() +
                                " no tiene 20 ceros a partir de la posicion 32. Posiblemente ya "
                                "se proceso");
    EXPECT_EQ(msgs[1].title, prueba::kTitulo);
    EXPECT_EQ(msgs[1].icon, platform::Icon::critical);
    EXPECT_TRUE(fs::is_empty(inst.gen() / "Respal"));  // no unstamped file to be sent
    EXPECT_TRUE(fs::is_empty(inst.gen() / "zip"));
    EXPECT_FALSE(fs::exists(inst.install() / "histzip.txt"));
}

TEST(GeneracionArchivo, StampResultsAreShown) {
    struct Caso {
        const char* resultado;
        std::string texto;  // "@" stands for the upload file's path
    };
    // Results 1, 2 and 5 name the file. Any other value gives Error followed by the number in a
    // sign slot: a blank before 3 and 1000, a '-' before -7. 65538 is 65536 + 2, so its low 16
    // bits are 2 and it reads as missing.
    const Caso casos[] = {
        {"1", "Archivo @ no tiene 20 ceros a partir de la posicion 32. Posiblemente ya se proceso"},
        {"2", "Archivo @ no existe"},
        {"5", "Archivo @ es solo de lectura. No se puede alterar"},
        {"3", "Error  3"},
        {"1000", "Error  1000"},
        {"-7", "Error -7"},
        {"65538", "Archivo @ no existe"},  // only the low 16 bits count
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.resultado);
        Instalacion inst;
        const fs::path decl = inst.escribir("decl.txt", kDeclaracion);
        SelloFalso falso(c.resultado);

        ASSERT_EQ(Generar_Archivo_Internet(inst.entorno(), estado_de(decl), falso.sellador),
                  FinGeneracion::fallo_sello);
        std::string esperado = c.texto;
        if (auto at = esperado.find('@'); at != std::string::npos)
            esperado.replace(at, 1, (inst.gen() / "Respal" / "12345678.879").string());
        const auto msgs = inst.mensajes();
        ASSERT_EQ(msgs.size(), 2u);
        EXPECT_EQ(msgs[1].text, esperado);
        EXPECT_EQ(msgs[1].title, prueba::kTitulo);
        EXPECT_EQ(msgs[1].icon, platform::Icon::critical);
        // Every failure leaves both Respal and zip empty.
        EXPECT_TRUE(fs::is_empty(inst.gen() / "Respal"));
        EXPECT_TRUE(fs::is_empty(inst.gen() / "zip"));
    }
}

TEST(GeneracionArchivo, EmptyDeclarationLeavesRecordZeroOnly) {
    Instalacion inst;
    inst.con_7z();
    // A zero-byte declaration.
    const fs::path decl = inst.escribir("decl.txt", "");
    SelloFalso falso("0");
    const EstadoRevision estado = estado_de(decl);

    ASSERT_EQ(Generar_Archivo_Internet(inst.entorno(), estado, falso.sellador),
              FinGeneracion::declaracion_vacia);
    const auto msgs = inst.mensajes();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[1].text, "Archivo NO Contiene DDJJ, Archivo vació");
    EXPECT_EQ(msgs[1].title, "Error en la estructura ");
    EXPECT_EQ(msgs[1].icon, platform::Icon::critical);
    // The upload file keeps only record 0 and its CR LF, and no archive is made.
    EXPECT_EQ(read_file(inst.gen() / "Respal" / "12345678.879"), Registro_Cero(estado) + "\r\n");
    EXPECT_TRUE(fs::is_empty(inst.gen() / "zip"));
}

// --- Folders ----------------------------------------------------------------

TEST(GeneracionCarpetas, ExistingGenWithoutRespalGetsItBack) {
    // When GEN_2018 already exists, folders it lacks are made and folders it has are reused
    // whatever their case.
    Instalacion inst;
    // GEN_2018 is there with an archive folder spelled in capitals.
    fs::create_directories(inst.gen() / "ZIP");
    const fs::path decl = inst.escribir("decl.txt", kDeclaracion);
    SelloFalso falso("0");

    Generar_Archivo_Internet(inst.entorno(), estado_de(decl), falso.sellador);
    // Respal is made beside the capitalised ZIP, which is reused, so no second zip folder appears.
    EXPECT_EQ(prueba::nombres_en(inst.gen()), (std::vector<std::string>{"Respal", "ZIP"}));
    EXPECT_TRUE(fs::is_regular_file(inst.gen() / "Respal" / "12345678.879"));
}

TEST(GeneracionCarpetas, MonthlyFormUsesMonthFolders) {
    Instalacion inst;
    const fs::path decl = inst.escribir("decl.txt", kDeclaracion);
    Sellador ninguno = sin_biblioteca();

    // 2807 is never stamped, so the missing 7-Zip is what ends this run.
    EXPECT_EQ(Generar_Archivo_Internet(inst.entorno(), estado_de(decl, "2807", "201803"), ninguno),
              FinGeneracion::fallo_zip);
    // With no folders present, the new ones are spelled Respal and zip.
    EXPECT_EQ(prueba::nombres_en(inst.gen()), (std::vector<std::string>{"Respal", "zip"}));
    // Period 201803 adds a 03 subfolder under both zip and Respal.
    EXPECT_TRUE(fs::is_directory(inst.gen() / "zip" / "03"));
    const std::string contenido = read_file(inst.gen() / "Respal" / "03" / "12345678.807");
    // Record 0 holds the full period, 201803, at bytes 89-94.
    EXPECT_EQ(contenido.substr(89, 6), "201803");
}

// --- Names that could leave GEN_2018, and files that cannot be written ------

TEST(GeneracionSegura, UnsafeNamesStopBeforeAnyFile) {
    // Each case is refused before anything touches the disk. The cases cover empty or blank RUTs,
    // separators of either kind, .., control bytes including an embedded NUL, wildcards, and
    // monthly periods whose month part would hold .. or /.
    struct Caso {
        std::string form, periodo, rut;
    };
    const Caso casos[] = {
        {"1879", "2018", ""},
        {"1879", "2018", "    "},
        {"1879", "2018", "../../etc"},
        {"1879", "2018", "12/345"},
        {"1879", "2018", "12\\345"},
        {"1879", "2018", "12..45"},
        {"1879", "2018", std::string("123") + '\x01' + "45"},
        {"1879", "2018", std::string("123") + '\0' + "45"},
        {"1879", "2018", "1234*"},
        {"1879", "2018", "12?45"},
        {"2807", "2018..", "12345678"},  // the month becomes a folder
        {"2807", "2018/x", "12345678"},
        // Only digits name files: no letters, inner blanks or 8-bit bytes.
        {"1879", "2018", "12A45678"},
        {"1879", "2018", "123 4567"},
        {"1879", "2018", "1234567\xD1"},
        {"1879", "2018", "-1234567"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.form + " " + c.periodo + " [" + c.rut + "]");
        Instalacion inst;
        const fs::path decl = inst.escribir("decl.txt", kDeclaracion);
        SelloFalso falso("0");

        EXPECT_EQ(Generar_Archivo_Internet(
                      inst.entorno(), estado_de(decl, c.form, c.periodo, c.rut), falso.sellador),
                  FinGeneracion::rut_invalido);
        const auto msgs = inst.mensajes();
        // Only the refusal is shown; the no-errors notice never appears.
        ASSERT_EQ(msgs.size(), 1u);
        EXPECT_EQ(msgs[0].title, prueba::kTitulo);
        EXPECT_EQ(msgs[0].icon, platform::Icon::critical);
        // rfind at position 0 tests a prefix, so the text may go on to name the cause.
        EXPECT_EQ(msgs[0].text.rfind("No se puede generar el Archivo Internet", 0), 0u);
        // The root still holds only the install folder and the declaration, so GEN_2018 was never
        // created.
        EXPECT_EQ(prueba::nombres_en(inst.raiz()),
                  (std::vector<std::string>{"Orvex18", "decl.txt"}));
    }
}

TEST(GeneracionSegura, UploadFileThatCannotBeWrittenIsReported) {
    struct Caso {
        const char* nombre;
        void (*preparar)(const fs::path& gen);
        std::string error;
    };
    // A regular file named Respal means the upload file's folder cannot exist, giving 76. A folder
    // at the upload name gives 75.
    const Caso casos[] = {
        {"RespalIsAFile",
         [](const fs::path& gen) {
             fs::create_directories(gen / "zip");
             std::ofstream(gen / "Respal") << "x";
         },
         "76:No se ha encontrado la ruta de acceso"},
        {"UploadNameIsAFolder",
         [](const fs::path& gen) { fs::create_directories(gen / "Respal" / "12345678.879"); },
         "75:Error de acceso a la ruta o el archivo"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Instalacion inst;
        const fs::path decl = inst.escribir("decl.txt", kDeclaracion);
        c.preparar(inst.gen());
        SelloFalso falso("0");

        EXPECT_EQ(Generar_Archivo_Internet(inst.entorno(), estado_de(decl), falso.sellador),
                  FinGeneracion::fallo_archivo);
        const auto msgs = inst.mensajes();
        ASSERT_EQ(msgs.size(), 2u);
        // The message gives the upload path, a CR, then the error.
        EXPECT_EQ(msgs[1].text, "No se ha podido generar el Archivo Internet " +
                                    (inst.gen() / "Respal" / "12345678.879").string() + "\r" +
                                    c.error);
        EXPECT_EQ(msgs[1].icon, platform::Icon::critical);
        EXPECT_FALSE(fs::exists(inst.install() / "histzip.txt"));
        if (fs::is_directory(inst.gen() / "Respal")) {  // no temporary file is left behind
            // The only entry allowed is the planted folder of the second case.
            EXPECT_EQ(prueba::nombres_en(inst.gen() / "Respal").size(),
                      fs::is_directory(inst.gen() / "Respal" / "12345678.879") ? 1u : 0u);
        }
    }
}

// Links and FIFOs planted at the upload file's or the archive's name are
// replaced, never followed or opened: the run neither writes through them nor hangs.
TEST(GeneracionSegura, PlantedEntriesAreReplacedNotFollowed) {
    // Each case plants one entry, either a link to victima.txt or a FIFO, at the upload name or at
    // the archive name. Opening the FIFO for writing would block without a reader, and writing
    // through the link would change victima.
    struct Caso {
        const char* nombre;
        void (*plantar)(const fs::path& gen, const fs::path& victima);
    };
    const Caso casos[] = {
        {"LinkAtUploadFile",
         [](const fs::path& gen, const fs::path& v) {
             fs::create_symlink(v, gen / "Respal" / "12345678.879");
         }},
        {"FifoAtUploadFile",
         [](const fs::path& gen, const fs::path&) {
             ::mkfifo((gen / "Respal" / "12345678.879").c_str(), 0600);
         }},
        {"LinkAtArchive",
         [](const fs::path& gen, const fs::path& v) {
             fs::create_symlink(v, gen / "zip" / "12345678.zip");
         }},
        {"FifoAtArchive",
         [](const fs::path& gen, const fs::path&) {
             ::mkfifo((gen / "zip" / "12345678.zip").c_str(), 0600);
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Instalacion inst;
        REQUIRE_LIBRARY_AND_7Z(inst);
        const fs::path decl = inst.escribir("decl.txt", kDeclaracion);
        const fs::path victima = inst.escribir("victima.txt", "not to be touched");
        fs::create_directories(inst.gen() / "Respal");
        fs::create_directories(inst.gen() / "zip");
        c.plantar(inst.gen(), victima);
        Biblioteca lib;

        ASSERT_EQ(Generar_Archivo_Internet(inst.entorno(), estado_de(decl), lib.sellador),
                  FinGeneracion::empaquetado);
        EXPECT_EQ(read_file(victima), "not to be touched");
        const fs::path subida = inst.gen() / "Respal" / "12345678.879";
        const fs::path zip = inst.gen() / "zip" / "12345678.zip";
        // symlink_status does not follow links, so these checks test that the names themselves are
        // now regular files.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(subida)));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(zip)));
        // No temporary entry remains beside either file.
        EXPECT_EQ(prueba::nombres_en(inst.gen() / "Respal"),
                  std::vector<std::string>{"12345678.879"});
        EXPECT_EQ(prueba::nombres_en(inst.gen() / "zip"), std::vector<std::string>{"12345678.zip"});
        const fs::path extraido = inst.raiz() / "extraido";
        ASSERT_TRUE(prueba::extraer(zip, extraido));
        EXPECT_EQ(read_file(extraido / "12345678.879"), read_file(subida));
    }
}

// --- The stamp binding, with the library built by the project ---------------

class SelladorReal : public ::testing::Test {
  protected:
    void SetUp() override {
        if (lib_.carpeta.empty()) GTEST_SKIP() << "libsigmar32.so not built";
    }
    // An unstamped upload file: 20 zeros at bytes 31-50.
    fs::path subida(const std::string& rel) {
        // Thirty-one '1' bytes, the zero field at 31-50, other bytes, then a short second line.
        return tmp_.write(rel, std::string(31, '1') + k20 + std::string(30, '2') + "\r\n2M\r\n");
    }
    testsupport::TempFolder tmp_;
    Biblioteca lib_;
};

TEST_F(SelladorReal, StampsOnceAndRefusesAStampedFile) {
    const fs::path f = subida("a.879");
    // The first stamp answers 0; the field's first ten bytes change and the last ten stay zero.
    ASSERT_EQ(lib_.sellador.sellar(f), 0);
    const std::string sellado = read_file(f);
    EXPECT_NE(sellado.substr(31, 20), k20);
    EXPECT_EQ(sellado.substr(41, 10), std::string(10, '0'));

    // A second stamp finds no zeros and answers 1, leaving the file as it was.
    EXPECT_EQ(lib_.sellador.sellar(f), 1);
    EXPECT_EQ(read_file(f), sellado);
}

TEST_F(SelladorReal, MissingAndReadOnlyFiles) {
    // Answers 2 for a file that does not exist and 5 for one without write permission.
    EXPECT_EQ(lib_.sellador.sellar(tmp_ / "no-esta.879"), 2);
    const fs::path f = subida("ro.879");
    ::chmod(f.c_str(), 0444);
    EXPECT_EQ(lib_.sellador.sellar(f), 5);
}

TEST_F(SelladorReal, PathsTheLibraryWouldCutAreStampedWhole) {
    // Reference result: the same bytes at a short path with no blank.
    const fs::path llano = subida("llano/a.879");
    ASSERT_EQ(lib_.sellador.sellar(llano), 0);

    // Same bytes behind a path with a blank, and behind one of over 151 characters.
    const fs::path con_blanco = subida("con blanco/a.879");
    // The path is tmp_ plus two 80-character folders and a.879.
    const fs::path largo = subida(std::string(80, 'x') + "/" + std::string(80, 'y') + "/a.879");
    EXPECT_EQ(lib_.sellador.sellar(con_blanco), 0);
    EXPECT_EQ(lib_.sellador.sellar(largo), 0);
    // Identical results show that the stamp depends on the bytes, not on the path.
    EXPECT_EQ(read_file(con_blanco), read_file(llano));
    EXPECT_EQ(read_file(largo), read_file(llano));

    // A missing file behind a blank is missing; the file named by the part
    // before the blank is never touched.
    const fs::path senuelo = subida("otro");
    const std::string antes = read_file(senuelo);
    // otro holds unstamped bytes, so stamping it by mistake would show as a change. It must stay
    // the same, and the answer is 2.
    EXPECT_EQ(lib_.sellador.sellar(tmp_ / "otro vacio.879"), 2);
    EXPECT_EQ(read_file(senuelo), antes);
}

TEST(Sellador, LibraryThatCannotBeLoadedGivesOne) {
    testsupport::TempFolder tmp;
    const fs::path f = tmp.write("a.879", std::string(31, '0') + k20 + "MO\r\n");
    tmp.write("falsa/libsigmar32.so", "not a library");
    // Two cases: a folder without the library, and one with a file that cannot be loaded as a
    // library. Both leave the binder unavailable, and sellar then answers 1 without touching the
    // file.
    for (const fs::path& carpeta : {tmp / "vacia", tmp / "falsa"}) {
        Sellador s({carpeta}, false);
        EXPECT_FALSE(s.disponible());
        EXPECT_EQ(s.sellar(f), 1);
    }
    EXPECT_EQ(read_file(f), std::string(31, '0') + k20 + "MO\r\n");
}

TEST(Sellador, ProcessWideBinderFindsTheLibraryInTheInstallFolder) {
    const fs::path carpeta = prueba::carpeta_biblioteca();
    if (carpeta.empty()) GTEST_SKIP() << "libsigmar32.so not built";
    testsupport::TempFolder tmp;
    fs::create_directories(tmp / "Orvex18");
    // Copied into a folder named Orvex18 inside tmp, which is the install folder Sellar is given.
    fs::copy_file(carpeta / "libsigmar32.so", tmp / "Orvex18" / "libsigmar32.so");
    const fs::path f = tmp.write("a.879", std::string(31, '0') + k20 + std::string(20, '0'));
    // Sellar binds from the install folder passed in and stamps as Sellador::sellar does: it
    // answers 0 and fills the field.
    EXPECT_EQ(Sellar(f, tmp / "Orvex18"), 0);
    EXPECT_NE(read_file(f).substr(31, 20), k20);
}

}  // namespace
}  // namespace orvex

// orvex-cli run as a program on a copy of the demo install tree: exit status,
// messages on standard output, the report, the JSON findings and the archive.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../../support/temp_folder.hpp"
#include "platform/process.hpp"

namespace fs = std::filesystem;
using testsupport::TempFolder;

namespace {

// Each Demo owns a fresh temporary drive holding a copy of the demo install tree. Output folders
// such as GEN_2018 are made beside the install folder, under the drive, so tests look for them
// there.
struct Demo {
    TempFolder drive;
    fs::path install = drive / "Orvex 18";  // a blank in the path on purpose
    fs::path samples = fs::path(std::getenv("ORVEX_SOURCE_DIR")) / "demo/samples";
    Demo() {
        fs::copy(fs::path(std::getenv("ORVEX_SOURCE_DIR")) / "demo/Orvex18", install,
                 fs::copy_options::recursive);
        // The tree reaches 7-Zip through a link named 7z, so a case can delete the link, or swap
        // in a script, to change how archiving behaves.
        fs::create_symlink(platform::find_program("7zz"), install / "7z");
        fs::copy_file(fs::path(std::getenv("ORVEX_BIN_DIR")) / "libsigmar32.so",
                      install / "libsigmar32.so");
    }

    std::string error;  // standard error of the last run

    // Runs orvex-cli with these arguments; its standard output lands in
    // `salida`, its standard error in `error`.
    int correr(std::vector<std::string> args, std::string& salida) {
        const fs::path out = drive / "stdout.txt";
        const fs::path err = drive / "stderr.txt";
        ::setenv("ERR", err.c_str(), 1);
        // The `sh -c` line takes the program path as $0 and the rest as "$@". The redirection
        // targets come from the OUT and ERR variables, so paths with blanks need no quoting inside
        // the script.
        std::vector<std::string> argv{
            "/bin/sh",
            "-c",
            "exec \"$0\" \"$@\" > \"$OUT\" 2>\"$ERR\"",
            (fs::path(std::getenv("ORVEX_BIN_DIR")) / "orvex-cli").string(),
            "--install",
            install.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        ::setenv("OUT", out.c_str(), 1);
        // Only `started` and `exit_code` are read from the result. The output itself comes back
        // through the two files.
        auto r = platform::Ejecutar_y_Esperar(argv);
        EXPECT_TRUE(r.started);
        salida = testsupport::read_file(out);
        error = testsupport::read_file(err);
        return r.exit_code;
    }

    // Whether every line of `jsonl` is a JSON document the schema accepts.
    ::testing::AssertionResult valida(const std::string& jsonl) {
        const fs::path archivo = drive.write("salida.jsonl", jsonl);
        const fs::path informe = drive / "validacion.txt";
        ::setenv("OUT", informe.c_str(), 1);
        const fs::path fuente(std::getenv("ORVEX_SOURCE_DIR"));
        // The validator script gets the JSON Lines file and the schema. Exit status 0 means every
        // line validated. Its combined output, followed by the input, becomes the failure message.
        auto r = platform::Ejecutar_y_Esperar(
            {"/bin/sh", "-c", "exec python3 \"$0\" \"$1\" \"$2\" > \"$OUT\" 2>&1",
             (fuente / "tests/orvex/cli/validar_json.py").string(), archivo.string(),
             (fuente / "orvex/cli/schema/orvex-cli.schema.json").string()});
        if (r.exit_code == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << testsupport::read_file(informe) << jsonl;
    }
};

// A field of one JSON document, read with python (`expr` over `d`).
std::string campo_json(Demo& d, const std::string& documento, const std::string& expr) {
    const fs::path archivo = d.drive.write("documento.json", documento);
    const fs::path salida = d.drive / "campo.txt";
    ::setenv("OUT", salida.c_str(), 1);
    platform::Ejecutar_y_Esperar(
        {"/bin/sh", "-c",
         "exec python3 -c 'import json,sys; d=json.load(open(sys.argv[1], encoding=\"utf-8\")); "
         "print(json.dumps(eval(sys.argv[2]), ensure_ascii=False))' \"$0\" \"$1\" > \"$OUT\"",
         archivo.string(), expr});
    std::string v = testsupport::read_file(salida);
    while (!v.empty() && v.back() == '\n') v.pop_back();
    return v;
}

}  // namespace

// Exit status 2 covers usage errors: a form or year not in the catalogue, no declaration file, or
// an unknown option. No GEN_2018 folder appears, so these refusals happen before any output is
// made.
TEST(OrvexCli, RefusesAFormOrYearOutsideTheCatalogue) {
    Demo d;
    std::string out;
    EXPECT_EQ(d.correr({"--form", "9999", "--year", "2018", "x.txt"}, out), 2);
    EXPECT_EQ(d.correr({"--form", "1879", "--year", "1999", "x.txt"}, out), 2);
    EXPECT_EQ(d.correr({"--form", "1879", "--year", "2018"}, out), 2);  // no file
    EXPECT_EQ(d.correr({"--form", "1879", "--year", "2018", "--bogus", "x.txt"}, out), 2);
    EXPECT_FALSE(fs::exists(d.drive / "GEN_2018"));
}

// Findings give exit status 1, and the report text is printed to standard output as well as
// written to registro/errores.txt.
TEST(OrvexCli, ReportsErrorsWithExitStatusOneAndThePrintedReport) {
    Demo d;
    std::string out;
    ASSERT_EQ(d.correr({"--form", "1879", "--year", "2018",
                        (d.samples / "F1879_con_errores.txt").string()},
                       out),
              1);
    EXPECT_NE(out.find("Archivo con Errores: ... Presione el botón Aceptar para Visualizarlos\n"),
              std::string::npos);
    // The printed report is the report file, decoded to UTF-8.
    EXPECT_NE(out.find("NUM.LINEA    REGISTRO   VALOR ESPERADO  VALOR INFORMADO   DESCRIPCION"),
              std::string::npos);
    EXPECT_NE(out.find("fecha de presentación = 00   0000"), std::string::npos);
    // The report file itself keeps Windows-1252, so "ó" is the single byte 0xF3 there, while the
    // same text read from standard output is UTF-8.
    EXPECT_NE(testsupport::read_file(d.install / "registro/errores.txt")
                  .find("Folio Declaraci\xF3n No corresponde"),
              std::string::npos);
}

// --json: standard output holds one document and nothing else, whatever the
// outcome; the messages and the report go to standard error.
TEST(OrvexCli, JsonDocumentsValidateAgainstTheSchema) {
    // A FIFO exists but is not a regular file, so orvex-cli refuses it. A missing path instead
    // fails when read. Both give exit status 3, and only the JSON `result` tells them apart.
    Demo d;
    const fs::path fifo = d.drive / "tuberia.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct {
        const char* nombre;
        std::string archivo;
        int estado;
        std::string resultado;
    } casos[] = {
        {"clean", (d.samples / "F1879_correcta.txt").string(), 0, "\"generated\""},
        {"faulty", (d.samples / "F1879_con_errores.txt").string(), 1, "\"errors\""},
        {"refused", fifo.string(), 3, "\"refused\""},
        {"unreadable", (d.drive / "no-existe.txt").string(), 3, "\"failed\""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        std::string out;
        EXPECT_EQ(d.correr({"--form", "1879", "--year", "2018", "--json", c.archivo}, out),
                  c.estado);
        EXPECT_TRUE(d.valida(out));
        // Exactly one newline means the whole document sits on one line, with nothing else mixed
        // into standard output.
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_EQ(campo_json(d, out, "d['result']"), c.resultado);
        EXPECT_EQ(campo_json(d, out, "d['exit_status']"), std::to_string(c.estado));
    }

    std::string out;
    d.correr({"--form", "1879", "--year", "2018", "--json",
              (d.samples / "F1879_con_errores.txt").string()},
             out);
    EXPECT_NE(d.error.find("Archivo con Errores: "), std::string::npos);
    EXPECT_NE(d.error.find("NUM.LINEA    REGISTRO"), std::string::npos);
    // The faulty sample gives four errors, and each becomes one finding.
    EXPECT_EQ(campo_json(d, out, "[d['rut'], d['counts']['errors'], len(d['findings'])]"),
              "[\"12345678-5\", 4, 4]");
    // A finding names its field with the catalogue's name and positions.
    EXPECT_EQ(
        campo_json(d, out, "d['findings'][0]"),
        R"({"line": 1, "record_type": 1, "field": {"number": 2, "name": "COD. PRESENTACION", )"
        R"("start": 11, "length": 1}, "expected": "M", "informed": "P", "message": )"
        R"("TIPO DE PRESENTACION NO CORRESPONDE", "fatal": false})");
    // The message keeps its accent and its blanks as read, with no re-encoding or trimming.
    EXPECT_EQ(campo_json(d, out, "d['findings'][3]['message']"),
              "\"fecha de presentación = 00   0000\"");

    d.correr(
        {"--form", "1879", "--year", "2018", "--json", (d.samples / "F1879_correcta.txt").string()},
        out);
    // A clean run's document names the upload file and the archive beside the install folder,
    // carries a non-empty control number, and has an empty findings list.
    EXPECT_EQ(campo_json(d, out,
                         "[d['upload_file'].endswith('GEN_2018/Respal/12345678.879'), "
                         "d['archive'].endswith('GEN_2018/zip/12345678.zip'), "
                         "len(d['control_number']) > 0, d['findings']]"),
              "[true, true, true, []]");
}

// The sigmar-stamp tool checks the upload file a clean run leaves under GEN_2018/Respal; exit
// status 0 from --verify means the stamp holds.
TEST(OrvexCli, CleanDeclarationEndsWithAStampedArchive) {
    Demo d;
    std::string out;
    ASSERT_EQ(
        d.correr({"--form", "1879", "--year", "2018", (d.samples / "F1879_correcta.txt").string()},
                 out),
        0)
        << out;
    EXPECT_NE(out.find("Archivo sin Errores: .. Presione el Botón Aceptar para generar el Archivo "
                       "Internet\n"),
              std::string::npos);
    EXPECT_NE(out.find("Generador de Archivo: Se ha Generado el archivo Internet para el "
                       "Formulario 1879, registrado en: "),
              std::string::npos);
    EXPECT_TRUE(fs::exists(d.drive / "GEN_2018/zip/12345678.zip"));
    auto verificar = platform::Ejecutar_y_Esperar(
        {(fs::path(std::getenv("ORVEX_BIN_DIR")) / "sigmar-stamp").string(), "--verify",
         (d.drive / "GEN_2018/Respal/12345678.879").string()},
        {}, false, true);
    EXPECT_EQ(verificar.exit_code, 0);
}

// Each exit status tells one cause; the historic message stays and standard
// error tells the rest.
TEST(OrvexCli, ExitStatusesTellCausesApart) {
    Demo d;
    const std::string limpia = (d.samples / "F1879_correcta.txt").string();
    const fs::path vacio = d.drive.write("vacio.txt", "");
    fs::create_directories(d.drive / "carpeta");
    struct {
        const char* nombre;
        // `preparar` runs on the case's own Demo, so deleting the catalogue or the 7z link cannot
        // leak into later cases.
        std::function<void(Demo&)> preparar;  // on the run's own install tree
        std::vector<std::string> args;
        int estado;
        std::string en_salida, en_error;
    } casos[] = {
        {"generated", {}, {"--form", "1879", "--year", "2018", limpia}, 0, "Se ha Generado", ""},
        {"review only",
         {},
         {"--review-only", "--form", "1879", "--year", "2018", limpia},
         0,
         "Archivo sin Errores: El archivo " + limpia + " no tiene errores",
         ""},
        {"saved as UTF-8 with a byte-order mark: errors, and a hint after the historic text",
         [](Demo& p) {
             p.drive.write("bom.txt", "\xEF\xBB\xBF" +
                                          testsupport::read_file(p.samples / "F1879_correcta.txt"));
         },
         {"--form", "1879", "--year", "2018", "@/bom.txt"},
         1,
         "TIPO DE REGISTRO",
         "aviso: el archivo comienza con una marca de orden de bytes (BOM) de UTF-8"},
        {"empty declaration has errors",
         {},
         {"--form", "1879", "--year", "2018", vacio.string()},
         1,
         "ARCHIVO INCOMPLETO",
         ""},
        {"blank path",
         {},
         {"--form", "1879", "--year", "2018", "   "},
         2,
         "Resultado del Proceso: Debe seleccionar un Archivo..",
         ""},
        {"unknown option", {}, {"--bogus", limpia}, 2, "", "opción desconocida --bogus"},
        {"form outside the catalogue lists the catalogue's",
         {},
         {"--form", "9999", "--year", "2018", limpia},
         2,
         "",
         "formularios del catálogo: 1805, 1820, 1831, 1879"},
        {"year outside the catalogue",
         {},
         {"--form", "1879", "--year", "1999", limpia},
         2,
         "",
         "años del catálogo: 2018, 2017, 2016"},
        {"missing file: historic report, path and reason",
         {},
         {"--form", "1879", "--year", "2018", (d.drive / "no-existe.txt").string()},
         3,
         "ARCHIVO INCOMPLETO",
         "no se puede leer el archivo " + (d.drive / "no-existe.txt").string() +
             ": No such file or directory"},
        {"a folder",
         {},
         {"--form", "1879", "--year", "2018", (d.drive / "carpeta").string()},
         3,
         "no es un archivo común",
         ""},
        {"catalogue without forms",
         [](Demo& p) { fs::remove(p.install / "Sistema/FormsDJ.txt"); },
         {"--form", "1879", "--year", "2018", limpia},
         4,
         "",
         "no tiene formularios"},
        {"no 7-Zip",
         [](Demo& p) { fs::remove(p.install / "7z"); },
         {"--form", "1879", "--year", "2018", limpia},
         5,
         "I19: No se ha podido crear archivo ZIP",
         ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Every case gets a fresh tree, because some cases damage it. The outer `d` serves only
        // the paths in the table and the --version and --help runs.
        Demo propio;
        if (c.preparar) c.preparar(propio);
        std::vector<std::string> args = c.args;
        // The preparation's files live on `propio`'s drive, which is only known now, so
        // "@/bom.txt" becomes that drive's bom.txt.
        for (std::string& a : args)  // "@/NAME": a file the preparation wrote
            if (a.starts_with("@/")) a = (propio.drive / a.substr(2)).string();
        std::string out;
        EXPECT_EQ(propio.correr(args, out), c.estado) << out << propio.error;
        // An empty expectation always matches, because find("") returns 0. So "" in en_salida or
        // en_error checks nothing.
        EXPECT_NE(out.find(c.en_salida), std::string::npos) << out;
        EXPECT_NE(propio.error.find(c.en_error), std::string::npos) << propio.error;
    }
    std::string out;
    // ORVEX_VERSION is a macro given to the test build, so the expected line matches the version
    // the binary was built with.
    EXPECT_EQ(d.correr({"--version"}, out), 0);
    EXPECT_EQ(out, std::string("orvex-cli ") + ORVEX_VERSION + "\n");
    EXPECT_EQ(d.correr({"--help"}, out), 0);
    // The help text lists the exit statuses, and 5 covers failures to generate, stamp or package.
    EXPECT_NE(out.find("5  no se pudo generar, sellar o empaquetar"), std::string::npos);
}

namespace {

// Runs a shell line with $CLI naming orvex-cli and $D the drive folder; its
// exit status, with standard output and error in `out` and `err`.
int shell(Demo& d, const std::string& linea, std::string& out, std::string& err) {
    ::setenv("CLI", (fs::path(std::getenv("ORVEX_BIN_DIR")) / "orvex-cli").c_str(), 1);
    ::setenv("D", d.drive.path().c_str(), 1);
    const fs::path o = d.drive / "out.txt", e = d.drive / "err.txt";
    // The line's standard error always goes to $D/err.txt. Standard output is captured only if the
    // line itself redirects to "$0", which is bound to out.txt.
    auto r =
        platform::Ejecutar_y_Esperar({"/bin/sh", "-c", linea + " 2>\"$D/err.txt\"", o.string()});
    out = testsupport::read_file(o);
    err = testsupport::read_file(e);
    return r.exit_code;
}

}  // namespace

// A relative install folder is made absolute first: GEN_2018 lies beside it,
// and the archive holds the upload file's bare name.
TEST(OrvexCli, RelativeInstallFolderWorksFromItsParent) {
    Demo d;
    const std::string muestra = (d.samples / "F1879_correcta.txt").string();
    std::string out, err;
    // The install folder is given relative and with a trailing slash, after a cd into the drive,
    // so the path must be resolved against the working directory.
    ASSERT_EQ(shell(d,
                    "cd \"$D\" && \"$CLI\" --install 'Orvex 18/' --form 1879 --year 2018 '" +
                        muestra + "' > \"$0\"",
                    out, err),
              0)
        << out << err;
    // Output lands in the install folder's parent, the drive, not inside the install folder.
    EXPECT_FALSE(fs::exists(d.install / "GEN_2018"));
    const fs::path zip = d.drive / "GEN_2018/zip/12345678.zip";
    ASSERT_TRUE(fs::exists(zip));
    const fs::path lista = d.drive / "lista.txt";
    ::setenv("OUT", lista.c_str(), 1);
    // `l -slt` lists each archive entry as "Key = value" lines, after a line of ten dashes.
    platform::Ejecutar_y_Esperar({"/bin/sh", "-c", "exec \"$0\" l -slt \"$1\" > \"$OUT\"",
                                  platform::find_program("7zz").string(), zip.string()});
    const std::string listado = testsupport::read_file(lista);
    // One entry, under the bare name.
    const auto entradas = listado.find("----------\n");
    ASSERT_NE(entradas, std::string::npos) << listado;
    // The offset 11 skips the ten dashes and their newline. The next 20 characters are "Path = "
    // (7), "12345678.879" (12) and "\n" (1), so the entry has the bare name with no folder.
    EXPECT_EQ(listado.substr(entradas + 11, 20), "Path = 12345678.879\n") << listado;
    // No second "Path = " after the first entry means the archive holds one entry.
    EXPECT_EQ(listado.find("\nPath = ", entradas + 11), std::string::npos) << listado;
}

// The stamped upload file given back as the declaration: its record 0 is left
// out and the file is rebuilt from what was read, not truncated by its own build.
TEST(OrvexCli, ReviewingTheUploadFileRebuildsIt) {
    // The first run makes the stamped upload file. Feeding that file back as the declaration must
    // produce it again byte for byte and still pass --verify.
    Demo d;
    std::string out;
    ASSERT_EQ(
        d.correr({"--form", "1879", "--year", "2018", (d.samples / "F1879_correcta.txt").string()},
                 out),
        0);
    const fs::path subida = d.drive / "GEN_2018/Respal/12345678.879";
    const std::string primera = testsupport::read_file(subida);
    ASSERT_EQ(d.correr({"--form", "1879", "--year", "2018", subida.string()}, out), 0) << out;
    EXPECT_EQ(testsupport::read_file(subida), primera);
    auto verificar = platform::Ejecutar_y_Esperar(
        {(fs::path(std::getenv("ORVEX_BIN_DIR")) / "sigmar-stamp").string(), "--verify",
         subida.string()},
        {}, false, true);
    EXPECT_EQ(verificar.exit_code, 0);
}

// A report that cannot be written is said so, and this run's findings are
// printed, not whatever an earlier run left.
TEST(OrvexCli, UnwritableReportIsToldAndTheFindingsPrinted) {
    Demo d;
    // With the registro folder gone, the report file cannot be created. The run still ends with
    // status 1 for the findings, and names the path it could not write.
    fs::remove_all(d.install / "registro");
    std::string out;
    ASSERT_EQ(d.correr({"--form", "1879", "--year", "2018",
                        (d.samples / "F1879_con_errores.txt").string()},
                       out),
              1);
    EXPECT_NE(out.find("Resultado del Proceso: No se ha podido grabar el archivo de errores " +
                       (d.install / "registro/errores.txt").string()),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("fecha de presentación = 00   0000"), std::string::npos);
}

// Results that cannot be written to standard output fail the run.
TEST(OrvexCli, FailedWritesOnStandardOutputAreExitStatusTwo) {
    Demo d;
    const std::string muestra = (d.samples / "F1879_con_errores.txt").string();
    // Writes to /dev/full fail with "no space", and ">&-" closes standard output. Both must turn
    // into exit status 2 with a message on standard error.
    for (const std::string redireccion : {"> /dev/full", ">&-"}) {
        SCOPED_TRACE(redireccion);
        std::string out, err;
        EXPECT_EQ(shell(d,
                        "\"$CLI\" --install '" + d.install.string() +
                            "' --form 1879 --year 2018 '" + muestra + "' " + redireccion,
                        out, err),
                  2);
        EXPECT_NE(err.find("orvex-cli: error al escribir la salida estándar"), std::string::npos)
            << err;
    }
}

// 7-Zip that hangs keeps the job waiting, but ending orvex-cli ends it too.
TEST(OrvexCli, AHungSevenZipEndsWithTheProgram) {
    Demo d;
    fs::remove(d.install / "7z");
    const fs::path pidfile = d.drive / "7z.pid";
    {
        // The script writes its own process id, then `exec` replaces the shell with sleep under
        // that same id. The id in the file is therefore the process that hangs.
        std::ofstream f(d.install / "7z");
        f << "#!/bin/sh\necho $$ > '" << pidfile.string() << "'\nexec sleep 60\n";
    }
    fs::permissions(d.install / "7z", fs::perms::owner_all);
    const std::string cli = (fs::path(std::getenv("ORVEX_BIN_DIR")) / "orvex-cli").string();
    const std::string muestra = (d.samples / "F1879_correcta.txt").string();
    const pid_t job = ::fork();
    // The child sends standard output to /dev/null and becomes orvex-cli. If execl fails, status
    // 127 ends it without running the parent's code.
    if (job == 0) {
        const int nulo = ::open("/dev/null", O_WRONLY);
        ::dup2(nulo, 1);
        ::execl(cli.c_str(), cli.c_str(), "--install", d.install.c_str(), "--form", "1879",
                "--year", "2018", muestra.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    pid_t siete = 0;
    // Polls for up to about 10 s (1000 × 10 ms). While the file is missing or empty, atoi returns
    // 0 and the loop goes on.
    for (int i = 0; i < 1000 && siete == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        siete = std::atoi(testsupport::read_file(pidfile).c_str());
    }
    ASSERT_GT(siete, 0);
    ::kill(job, SIGKILL);
    int status;
    ::waitpid(job, &status, 0);
    // The process counts as ended when its /proc stat file is gone, or when its state is 'Z'. The
    // state sits two characters after the last ')', which still works if the command name itself
    // holds a parenthesis.
    auto terminado = [siete] {
        const std::string stat = testsupport::read_file("/proc/" + std::to_string(siete) + "/stat");
        const auto cierre = stat.rfind(')');
        return stat.empty() ||
               (cierre != std::string::npos && stat.size() > cierre + 2 && stat[cierre + 2] == 'Z');
    };
    bool fin = false;
    // Waits for up to about 3 s (300 × 10 ms).
    for (int i = 0; i < 300 && !(fin = terminado()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fin);
    // Ends the sleep by hand if it outlived the job, so it does not outlast the test.
    if (!fin) ::kill(siete, SIGKILL);
    // No half archive under the final name.
    EXPECT_FALSE(fs::exists(d.drive / "GEN_2018/zip/12345678.zip"));
}

namespace {

// The summary row of `archivo`: the line that begins with it.
std::string fila(const std::string& resumen, const std::string& archivo) {
    // Only lines ending in '\n' are scanned, and the name must be followed by a blank. The header
    // row is found by its first word, ARCHIVO. If no line matches, the result is empty.
    for (std::size_t inicio = 0, fin; (fin = resumen.find('\n', inicio)) != std::string::npos;
         inicio = fin + 1) {
        const std::string linea = resumen.substr(inicio, fin - inicio);
        if (linea.starts_with(archivo + " ")) return linea;
    }
    return {};
}

// Collapses runs of blanks, so rows compare without their column widths.
std::string sin_relleno(std::string s) {
    std::string out;
    for (char c : s)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    return out;
}

}  // namespace

// A batch: form and year read from each file, each report kept, a summary
// row per file, the worst exit status; two forms of one RUT share an archive
// name, and the one that replaces the other says so.
TEST(OrvexCli, BatchSummaryReportsAndStatuses) {
    Demo d;
    const std::string limpia = (d.samples / "F1879_correcta.txt").string();
    const std::string errores = (d.samples / "F1879_con_errores.txt").string();
    const std::string falta = (d.drive / "falta.txt").string();
    // Form 1831 of the same declarant as the 1879 samples.
    std::string f1831 = testsupport::read_file(d.samples / "F1831_correcta.txt");
    // Every "765432103" in the 1831 sample becomes "123456785", so it belongs to declarant
    // 12345678-5, as the 1879 samples do. Both clean files then want the archive 12345678.zip.
    for (std::size_t p; (p = f1831.find("765432103")) != std::string::npos;)
        f1831.replace(p, 9, "123456785");
    const std::string otra = d.drive.write("f1831.txt", f1831).string();
    const fs::path informes = d.drive / "informes";

    std::string out;
    // No --form or --year is given, so each file's form and year come from its head. The worst
    // status wins: the missing file's 3 outranks the errors' 1.
    ASSERT_EQ(
        d.correr({"--jobs", "2", "--report-dir", informes.string(), limpia, errores, falta, otra},
                 out),
        3)
        << out << d.error;
    EXPECT_EQ(sin_relleno(fila(out, "ARCHIVO")), "ARCHIVO RUT FORM RESULTADO ERRORES ZIP");
    const std::string zip = (d.drive / "GEN_2018/zip/12345678.zip").string();
    const std::string fila_limpia = sin_relleno(fila(out, limpia));
    const std::string fila_otra = sin_relleno(fila(out, otra));
    EXPECT_TRUE(fila_limpia.starts_with(limpia + " 12345678-5 1879 generated 0 " + zip))
        << fila_limpia;
    EXPECT_TRUE(fila_otra.starts_with(otra + " 12345678-5 1831 generated 0 " + zip)) << fila_otra;
    // Whichever came second replaced the other's archive, and says so.
    EXPECT_EQ((fila_limpia.find("(reemplazó al que contenía 12345678.831)") != std::string::npos) +
                  (fila_otra.find("(reemplazó al que contenía 12345678.879)") != std::string::npos),
              1)
        << out;
    EXPECT_EQ(sin_relleno(fila(out, errores)), errores + " 12345678-5 1879 errors 4");
    EXPECT_EQ(sin_relleno(fila(out, falta)), falta + " failed");
    EXPECT_NE(d.error.find(falta + ": no se puede leer el archivo " + falta), std::string::npos)
        << d.error;

    // One report per reviewed declaration, each its own.
    EXPECT_NE(testsupport::read_file(informes / "F1879_con_errores.txt.errores.txt")
                  .find("TIPO DE PRESENTACION NO CORRESPONDE"),
              std::string::npos);
    // A clean declaration still gets a report, holding just the header row ended by CR LF.
    EXPECT_EQ(testsupport::read_file(informes / "F1879_correcta.txt.errores.txt"),
              "NUM.LINEA    REGISTRO   VALOR ESPERADO  VALOR INFORMADO   DESCRIPCION\r\n");
    EXPECT_TRUE(fs::exists(informes / "f1831.txt.errores.txt"));
    EXPECT_FALSE(fs::exists(informes / "falta.txt.errores.txt"));

    // JSON Lines, one valid document per file in the order given with one
    // job; --keep-archives keeps the other form's archive under its name.
    const std::string ambigua = d.drive.write("sin_formulario.txt", "2M8023401\r\n").string();
    // Removing the archive means the first file finds nothing to replace, so its `replaced` is
    // null.
    fs::remove(zip);
    ASSERT_EQ(d.correr({"--json", "--jobs", "1", "--keep-archives", limpia, otra, ambigua}, out),
              2);
    EXPECT_TRUE(d.valida(out));
    const std::string primera = out.substr(0, out.find('\n'));
    const std::string segunda =
        out.substr(primera.size() + 1, out.find('\n', primera.size() + 1) - primera.size() - 1);
    const std::string tercera = out.substr(primera.size() + segunda.size() + 2);
    EXPECT_EQ(campo_json(d, primera, "[d['replaced'], d['kept_as'], d['result']]"),
              "[null, null, \"generated\"]");
    // With --keep-archives, the second file's run moves the 1879 archive aside as 12345678.879.zip
    // instead of replacing it.
    EXPECT_EQ(campo_json(d, segunda, "[d['replaced'], d['kept_as'].endswith('/12345678.879.zip')]"),
              "[null, true]");
    EXPECT_EQ(campo_json(d, tercera, "[d['result'], d['form'], d['exit_status']]"),
              "[\"refused\", null, 2]");
    EXPECT_NE(campo_json(d, tercera, "d['reason']").find("indíquelo con --form"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(d.drive / "GEN_2018/zip/12345678.879.zip"));
    EXPECT_TRUE(fs::exists(zip));
    // The run's reports went to a folder of their own under registro.
    EXPECT_NE(d.error.find("Informes: " + (d.install / "registro/orvex-cli-").string()),
              std::string::npos)
        << d.error;
}

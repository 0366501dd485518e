/*
 * Exercises the packing step of the upload. Rutas_Zip works out the archive path, the source path
 * and the history line from the install folder, RUT, form and period. Crear_Archivo_ZIP runs 7-Zip
 * on the upload file in GEN_2018/Respal, writes the archive in GEN_2018/zip, appends a CR LF line
 * to histzip.txt and shows one message whose text, title and icon are checked. Each test uses a
 * fresh Instalacion, which has a program only after con_7z, and tests skip when it reports none.
 * The FinZip result names the outcome, and Borrar_Si_Existe and Esperar_Archivo are also tested on
 * their own.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "instalacion.hpp"
#include "orvex/empaquetado.hpp"

namespace orvex {
namespace {

using prueba::Instalacion;
using testsupport::read_file;
namespace fs = std::filesystem;

// Prefix of every I18 message. The trailing CR separates it from the error text each failure case
// appends, giving for instance "...ZIP\r70:Permiso denegado".
const std::string kI18 = "I18: No se ha podido crear archivo ZIP\r";

// Sets or clears the immutable attribute, which even root cannot delete past.
bool inmutable(const fs::path& p, bool activar) {
    // The flag ioctls need only a descriptor, so a read-only open is enough. Failing to open, read
    // or write the flags, for instance without the privilege to change the immutable bit, returns
    // false so that the caller can skip.
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // Read-modify-write: only FS_IMMUTABLE_FL changes, and every other inode flag is written
        // back as it was read.
        flags = activar ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// For a monthly form, period 201803 puts month 03 as a subfolder of both ZIP and Respal. The
// source's extension is the form's last three digits, so 2807 gives .807. The history line is the
// install folder's 7z, then a, the archive and the source, joined by single blanks.
TEST(RutasZip, ArchiveSourceAndHistoryLine) {
    const fs::path install = "/srv/Orvex18";
    RutasZip m = Rutas_Zip(install, "12345678", "2807", "201803");
    EXPECT_EQ(m.archivo, "/srv/GEN_2018/ZIP/03/12345678.zip");
    EXPECT_EQ(m.fuente, "/srv/GEN_2018/Respal/03/12345678.807");
    EXPECT_EQ(m.linea_historial,
              "/srv/Orvex18/7z a /srv/GEN_2018/ZIP/03/12345678.zip "
              "/srv/GEN_2018/Respal/03/12345678.807");

    // Not monthly: no month folder; blanks around the RUT go; a trailing
    // separator on the install folder changes nothing.
    RutasZip a = Rutas_Zip("/srv/Orvex18/", " 9876543 ", "1879", "2018");
    EXPECT_EQ(a.archivo, "/srv/GEN_2018/ZIP/9876543.zip");
    // Form 1879 gives the extension .879 with no month folder.
    EXPECT_EQ(a.fuente, "/srv/GEN_2018/Respal/9876543.879");
    EXPECT_EQ(a.linea_historial,
              "/srv/Orvex18/7z a /srv/GEN_2018/ZIP/9876543.zip "
              "/srv/GEN_2018/Respal/9876543.879");
}

// Existing folders spelled zip and RESPAL are used as found; no new ZIP or Respal folders are made
// beside them.
TEST(RutasZip, FoldersAreFoundWhateverTheirCase) {
    Instalacion inst;
    fs::create_directories(inst.gen() / "zip");
    fs::create_directories(inst.gen() / "RESPAL");
    RutasZip r = Rutas_Zip(inst.install(), "1", "1879", "2018");
    EXPECT_EQ(r.archivo, inst.gen() / "zip" / "1.zip");
    EXPECT_EQ(r.fuente, inst.gen() / "RESPAL" / "1.879");
}

class EmpaquetadoZip : public ::testing::Test {
  protected:
    // Writes an upload file under GEN_2018/Respal and returns its path, which is the source that
    // Crear_Archivo_ZIP packs.
    fs::path fuente(const std::string& nombre, const std::string& bytes) {
        return inst_.escribir("GEN_2018/Respal/" + nombre, bytes);
    }
    // Where the archive for RUT 12345678 is expected. SetUp's lowercase zip folder is what makes
    // this the spelling that gets found.
    fs::path zip() const { return inst_.gen() / "zip" / "12345678.zip"; }
    // The history file sits in the install folder, not in GEN_2018.
    fs::path historial() const { return inst_.install() / "histzip.txt"; }
    void SetUp() override { fs::create_directories(inst_.gen() / "zip"); }

    Instalacion inst_;
};

TEST_F(EmpaquetadoZip, PacksAndKeepsHistory) {
    if (!inst_.con_7z()) GTEST_SKIP() << "no 7-Zip program on this machine";
    const fs::path f1 = fuente("12345678.879", "0201818791234\r\n1\r\n");
    ASSERT_EQ(Crear_Archivo_ZIP(inst_.entorno(), "12345678", "1879", "2018"), FinZip::creado);
    const auto msgs = inst_.mensajes();
    // Success shows exactly one message, with no icon.
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].text,
              "Se ha Generado el archivo Internet para el Formulario 1879, "
              "registrado en: " +
                  zip().string());
    EXPECT_EQ(msgs[0].title, "Generador de Archivo");
    EXPECT_EQ(msgs[0].icon, platform::Icon::none);
    // The expected history line is the one Rutas_Zip builds, ended by CR LF.
    const std::string linea1 =
        inst_.install().string() + "/7z a " + zip().string() + " " + f1.string() + "\r\n";
    EXPECT_EQ(read_file(historial()), linea1);

    // A second form for the same RUT replaces the archive and adds a line.
    const fs::path f2 = fuente("12345678.887", "0201818871234\r\n");
    // Form 1887 reuses the name 12345678.zip. The archive is rebuilt and holds only the new upload
    // file, not 12345678.879 as well.
    ASSERT_EQ(Crear_Archivo_ZIP(inst_.entorno(), "12345678", "1887", "2018"), FinZip::creado);
    const fs::path extraido = inst_.raiz() / "extraido";
    ASSERT_TRUE(prueba::extraer(zip(), extraido));
    EXPECT_EQ(prueba::nombres_en(extraido), std::vector<std::string>{"12345678.887"});
    EXPECT_EQ(read_file(extraido / "12345678.887"), "0201818871234\r\n");
    // The history is only appended to, so the first line stays ahead of the second.
    EXPECT_EQ(read_file(historial()), linea1 + inst_.install().string() + "/7z a " +
                                          zip().string() + " " + f2.string() + "\r\n");
}

// One RUT names one archive for every form: replacing another form's archive
// is said, or the earlier archive is kept under its upload file's name.
TEST_F(EmpaquetadoZip, AnotherFormsArchiveIsToldOrKept) {
    if (!inst_.con_7z()) GTEST_SKIP() << "no 7-Zip program on this machine";
    fuente("12345678.879", "0201818791234\r\n");
    fuente("12345678.887", "0201818871234\r\n");
    // Packs one form with OpcionesZip{conservar}. It checks that the path returned in ResultadoZip
    // is the RUT's archive whatever was set aside.
    auto empaquetar = [&](const char* form, bool conservar) {
        ResultadoZip r;
        EXPECT_EQ(
            Crear_Archivo_ZIP(inst_.entorno(), "12345678", form, "2018", OpcionesZip{conservar}, r),
            FinZip::creado);
        EXPECT_EQ(r.archivo, zip());
        return r;
    };
    const std::string generado = "Se ha Generado el archivo Internet para el Formulario ";

    ResultadoZip r = empaquetar("1879", false);
    EXPECT_EQ(r.reemplazado, "");
    r = empaquetar("1879", false);  // the same form again: the usual replacement, unsaid
    EXPECT_EQ(r.reemplazado, "");
    EXPECT_EQ(inst_.mensajes().back().text, generado + "1879, registrado en: " + zip().string());

    r = empaquetar("1887", false);
    // Replacing another form's archive puts the upload file it held in reemplazado and adds a
    // sentence after a CR in the message. With conservar false nothing is set aside.
    EXPECT_EQ(r.reemplazado, "12345678.879");
    EXPECT_TRUE(r.apartado.empty());
    EXPECT_EQ(inst_.mensajes().back().text,
              generado + "1887, registrado en: " + zip().string() +
                  "\rReemplazó al archivo ZIP anterior, que contenía 12345678.879");

    r = empaquetar("1879", true);
    // With conservar true, the old archive is renamed after the upload file it held,
    // 12345678.887.zip, in the same folder.
    const fs::path aparte = zip().parent_path() / "12345678.887.zip";
    EXPECT_EQ(r.reemplazado, "12345678.887");
    EXPECT_EQ(r.apartado, aparte);
    EXPECT_EQ(Entradas_Zip(aparte), std::vector<std::string>{"12345678.887"});
    // The new archive holds only 12345678.879, while the set-aside one keeps 12345678.887.
    EXPECT_EQ(Entradas_Zip(zip()), std::vector<std::string>{"12345678.879"});
    EXPECT_EQ(inst_.mensajes().back().text,
              generado + "1879, registrado en: " + zip().string() +
                  "\rEl archivo ZIP anterior, con 12345678.887, se conservó como " +
                  aparte.string());

    // A link planted at the archive's name is not read through, and is replaced.
    fs::remove(zip());
    fs::create_symlink(aparte, zip());
    // Entradas_Zip does not read through the link. Its target holds 12345678.887, yet no entries
    // are reported.
    EXPECT_TRUE(Entradas_Zip(zip()).empty());
    r = empaquetar("1879", true);
    // Nothing is reported as replaced. The link itself gives way to a regular archive, and its
    // target keeps its entry.
    EXPECT_EQ(r.reemplazado, "");
    EXPECT_FALSE(fs::is_symlink(zip()));
    EXPECT_EQ(Entradas_Zip(aparte), std::vector<std::string>{"12345678.887"});
}

// Temporary archives of runs that were killed (either shape) are removed by
// the next run once their process is gone; those of a live process stay.
TEST_F(EmpaquetadoZip, LeftoversOfKilledRunsAreRemoved) {
    // Covers two leftover shapes of a dead pid: a hidden .RUT.<pid>-<n>.zip file, and a hidden
    // .RUT.zip.<pid>-<suffix> folder holding a partial archive.
    if (!inst_.con_7z()) GTEST_SKIP() << "no 7-Zip program on this machine";
    // A child that exits at once and is reaped gives a pid that belongs to no running process.
    const pid_t hijo = ::fork();
    if (hijo == 0) ::_exit(0);
    ::waitpid(hijo, nullptr, 0);
    const std::string muerto = std::to_string(hijo);
    const fs::path zip_dir = inst_.gen() / "zip";
    inst_.escribir("GEN_2018/zip/.12345678." + muerto + "-3.zip", "half");
    inst_.escribir("GEN_2018/zip/.12345678.zip." + muerto + "-abc123/12345678.zip", "half");
    // Pid 1 is the init process, which is alive, so this leftover must survive.
    inst_.escribir("GEN_2018/zip/.12345678.1-3.zip", "a live process's");
    fuente("12345678.879", "0201818791234\r\n");
    ASSERT_EQ(Crear_Archivo_ZIP(inst_.entorno(), "12345678", "1879", "2018"), FinZip::creado);
    std::vector<std::string> nombres;
    // The listing includes hidden entries, so the leftover folder would show here if it remained.
    for (const auto& e : fs::directory_iterator(zip_dir)) nombres.push_back(e.path().filename());
    std::sort(nombres.begin(), nombres.end());
    // Only the live process's leftover and the new archive remain. The dead pid's file and folder,
    // with its contents, are gone.
    EXPECT_EQ(nombres, (std::vector<std::string>{".12345678.1-3.zip", "12345678.zip"}));
}

TEST_F(EmpaquetadoZip, MissingOrFailingProgramGivesI19) {
    // No program at all: reported at once, no history.
    fuente("12345678.879", "0\r\n");
    // There is no con_7z call, so the installation has no program and the result is no_aparece
    // before anything is written.
    EXPECT_EQ(Crear_Archivo_ZIP(inst_.entorno(), "12345678", "1879", "2018"), FinZip::no_aparece);
    ASSERT_EQ(inst_.mensajes().size(), 1u);
    EXPECT_EQ(inst_.mensajes()[0].text, "I19: No se ha podido crear archivo ZIP");
    EXPECT_EQ(inst_.mensajes()[0].title, prueba::kTitulo);
    EXPECT_EQ(inst_.mensajes()[0].icon, platform::Icon::critical);
    EXPECT_FALSE(fs::exists(historial()));

    // 7-Zip without the upload file fails, and the empty archive it leaves is removed.
    if (!inst_.con_7z()) GTEST_SKIP() << "no 7-Zip program on this machine";
    // No 12345678.887 upload file was written, so 7-Zip itself fails on the missing source. The
    // same I19 is shown, and the empty archive left behind is deleted.
    EXPECT_EQ(Crear_Archivo_ZIP(inst_.entorno(), "12345678", "1887", "2018"), FinZip::no_aparece);
    EXPECT_EQ(inst_.mensajes().back().text, "I19: No se ha podido crear archivo ZIP");
    EXPECT_FALSE(fs::exists(zip()));
    EXPECT_FALSE(fs::exists(historial()));
}

TEST_F(EmpaquetadoZip, ArchiveThatCannotBeDeletedGivesI17) {
    // Called so that 7-Zip is present when the machine has it; ocupado is expected either way.
    inst_.con_7z();
    fuente("12345678.879", "0\r\n");
    const fs::path viejo = inst_.escribir("GEN_2018/zip/12345678.zip", "old archive");
    // Setting the flag needs privilege. Without it the scenario cannot be built, and the test
    // skips.
    if (!inmutable(viejo, true)) GTEST_SKIP() << "cannot make a file undeletable here";
    const FinZip fin = Crear_Archivo_ZIP(inst_.entorno(), "12345678", "1879", "2018");
    // Cleared before any ASSERT can return early, so that the temporary installation can still be
    // removed.
    inmutable(viejo, false);

    EXPECT_EQ(fin, FinZip::ocupado);
    ASSERT_EQ(inst_.mensajes().size(), 1u);
    EXPECT_EQ(inst_.mensajes()[0].text,
              "I17: No se ha podido crear archivo ZIP, el archivo esta siendo ocupado por el "
              "sistema");
    EXPECT_EQ(inst_.mensajes()[0].icon, platform::Icon::critical);
    // The old archive is neither deleted nor overwritten.
    EXPECT_EQ(read_file(viejo), "old archive");
    EXPECT_FALSE(fs::exists(historial()));
}

TEST_F(EmpaquetadoZip, OtherFailuresGiveI18WithTheError) {
    // One failure scenario. preparar builds it and returns false when 7-Zip is missing; that skips
    // the whole test, later cases included.
    struct Caso {
        const char* nombre;
        std::string rut;
        bool (*preparar)(Instalacion& inst);
        std::string error;
        bool archivo;  // whether the archive is made before the failure
    };
    // History failures come after 7-Zip has made the archive, so the archive stays. A program that
    // cannot start (70) or a RUT with a parent-folder step (52) stops before any archive exists.
    const Caso casos[] = {
        {"HistoryIsAFolder", "12345678",
         [](Instalacion& inst) {
             // A folder named histzip.txt: the archive is made, then appending the history fails
             // with 75.
             fs::create_directories(inst.install() / "histzip.txt");
             return inst.con_7z();
         },
         "75:Error de acceso a la ruta o el archivo", true},
        // A FIFO or a link planted at the history is neither waited on nor
        // followed: the archive is made and the history refused.
        {"HistoryIsAFifo", "12345678",
         [](Instalacion& inst) {
             ::mkfifo((inst.install() / "histzip.txt").c_str(), 0600);
             return inst.con_7z();
         },
         "68:Dispositivo no disponible", true},
        {"HistoryIsALink", "12345678",
         [](Instalacion& inst) {
             // A link to an existing file at the history's name is refused with the same 75 as the
             // folder.
             fs::create_symlink(inst.escribir("victima.txt", "intacta"),
                                inst.install() / "histzip.txt");
             return inst.con_7z();
         },
         "75:Error de acceso a la ruta o el archivo", true},
        {"ProgramCannotStart", "12345678",
         [](Instalacion& inst) {
             // The 7z file exists but cannot be run, so the run ends with 70 before any archive is
             // made.
             inst.escribir("Orvex18/7z", "not a program");  // no execute permission
             return true;
         },
         "70:Permiso denegado", false},
        {"RutLeavesTheFolder", "../12345678", [](Instalacion& inst) { return inst.con_7z(); },
         "52:Nombre o número de archivo incorrecto", false},
    };
    // Each case gets its own installation, so nothing planted by one case reaches the next.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Instalacion inst;
        fs::create_directories(inst.gen() / "zip");
        inst.escribir("GEN_2018/Respal/12345678.879", "0\r\n");
        if (!c.preparar(inst)) GTEST_SKIP() << "no 7-Zip program on this machine";

        // Every case ends in fallo with exactly one critical message: kI18 followed by the case's
        // error.
        EXPECT_EQ(Crear_Archivo_ZIP(inst.entorno(), c.rut, "1879", "2018"), FinZip::fallo);
        const auto msgs = inst.mensajes();
        ASSERT_EQ(msgs.size(), 1u);
        EXPECT_EQ(msgs[0].text, kI18 + c.error);
        EXPECT_EQ(msgs[0].title, prueba::kTitulo);
        EXPECT_EQ(msgs[0].icon, platform::Icon::critical);
        EXPECT_EQ(fs::exists(inst.gen() / "zip" / "12345678.zip"), c.archivo);
        // Checked for every case, the RUT ../12345678 included: no archive appears at the root's
        // 12345678.zip.
        EXPECT_FALSE(fs::exists(inst.raiz() / "12345678.zip"));
    }
}

TEST(BorrarSiExiste, DeletesOrdinaryFilesOnly) {
    testsupport::TempFolder tmp;
    // A missing file, even in a missing folder, counts as deleted: the result is true, not an
    // error.
    EXPECT_TRUE(Borrar_Si_Existe(tmp / "nada.zip"));
    EXPECT_TRUE(Borrar_Si_Existe(tmp / "sin-carpeta" / "nada.zip"));

    // Found whatever its case, and deleted.
    tmp.write("1.ZIP", "x");
    // Lookup ignores case, so asking for 1.zip removes 1.ZIP.
    EXPECT_TRUE(Borrar_Si_Existe(tmp / "1.zip"));
    EXPECT_FALSE(fs::exists(tmp / "1.ZIP"));

    // A folder of that name is no file: left alone, and nothing failed.
    fs::create_directories(tmp / "2.zip" / "dentro");
    EXPECT_TRUE(Borrar_Si_Existe(tmp / "2.zip"));
    EXPECT_TRUE(fs::exists(tmp / "2.zip" / "dentro"));
}

TEST(EsperarArchivo, WaitsWhileEventsRun) {
    testsupport::TempFolder tmp;
    int pasadas = 0;
    // The file appears while the wait lets events run.
    EXPECT_TRUE(Esperar_Archivo(tmp / "llega.zip", [&] {
        // The callback runs once per attempt. On its fifth run it creates the file, and the wait
        // returns true with no further passes.
        if (++pasadas == 5) tmp.write("llega.zip", "x");
    }));
    EXPECT_EQ(pasadas, 5);

    // A file that never comes: 100 attempts, then false.
    pasadas = 0;
    EXPECT_FALSE(Esperar_Archivo(tmp / "nunca.zip", [&] { ++pasadas; }));
    // pasadas counts the event passes: exactly 100, after which the result is false.
    EXPECT_EQ(pasadas, 100);
}

}  // namespace
}  // namespace orvex

// File work of the data-file component: path texts, the reader's byte loop,
// the writer and the safe replacement of a data file. Failures are thrown as
// Falla with the platform's error number and description.
#pragma once

#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "copia_corta.hpp"
#include "platform/errors.hpp"

namespace kvario {

struct Falla {
    platform::RuntimeError error;
};

// A path text (Windows-1252, as callers pass it) as a file-system path: UTF-8,
// resolved without regard to letter case. A text holding a NUL byte cannot
// name a file: error 52.
std::filesystem::path a_ruta(std::string_view texto);

// Whether a regular file matches the path, whatever its name: folders,
// devices, FIFOs and other special files do not. A missing file or folder on
// the way is no error; any other failed look-up throws.
bool hay_archivo(const std::filesystem::path& ruta);

// Reads a file as raw bytes and hands out its segments: the bytes before each
// "&", with every CR, LF and NUL byte left out. They come in groups, in file
// order; a group's views are valid until `grupo` returns, which returns false
// to stop the reading. At the end, unless the last byte was "&", the rest
// comes as a last group of one segment with `final` true.
void leer_segmentos(
    const std::filesystem::path& ruta,
    const std::function<bool(std::span<const std::string_view> segmentos, bool final)>& grupo);
// The same, with the work shared with a second thread when the file spans
// several buffers: that thread reads and splits the file and runs `preparar`
// on each group, while the calling thread runs `grupo` on the groups in file
// order. A group comes in one of kRanuras slots, whose number both are given:
// the index of the caller's scratch for that group, filled by `preparar` and
// read by `grupo` (a slot is not prepared again until `grupo` has returned).
// A small file, or any file when no thread can be started, is read on the
// calling thread alone, `preparar` running right before `grupo`. A failure on
// either thread stops both; a failure to read is thrown after the groups read
// before it have been handed out. No thread outlives the call.
inline constexpr std::size_t kRanuras = 4;
using Preparar = std::function<void(std::size_t ranura, std::span<const std::string_view> segmentos,
                                    bool final)>;
using GrupoEnRanura = std::function<bool(std::size_t ranura,
                                         std::span<const std::string_view> segmentos, bool final)>;
void leer_segmentos(const std::filesystem::path& ruta, const Preparar& preparar,
                    const GrupoEnRanura& grupo);
// The same on bytes held in memory, handed out in the same blocks.
void leer_segmentos(
    std::string_view bytes,
    const std::function<bool(std::span<const std::string_view> segmentos, bool final)>& grupo);

// Writes a file through a buffer: created or truncated when opened, or an
// open descriptor that the caller keeps.
class Escritor {
  public:
    // A file of its own is written under a fresh name beside `ruta` and
    // renamed over it when closed. `de_paso`: a file written anew on every
    // save, a by-product whose new content may be lost to a power cut; it is
    // swapped into place without asking the file system to write it out first.
    explicit Escritor(const std::filesystem::path& ruta, bool de_paso = false);
    explicit Escritor(int fd);
    ~Escritor();
    Escritor(const Escritor&) = delete;
    Escritor& operator=(const Escritor&) = delete;
    // Also writes every byte into a second file, opened by `abrir` (which
    // returns a descriptor the caller keeps, or throws) when first needed.
    // When the bytes fill more than one buffer, both files are written by a
    // thread of its own, which then runs `al_final` after the copy's last
    // byte (false with errno set: a failure). A failure of the copy is thrown
    // by `cerrar` only once this file is in place, as when the copy is made
    // from the finished file. Called before anything is written.
    void copiar_en(std::function<int()> abrir, std::function<bool()> al_final);
    void escribir(std::string_view bytes);
    // The text of each entry that `se_escribe` accepts, each ended by "&";
    // the number written. The buffer's place stays in registers meanwhile.
    template <typename Entradas, typename Filtro>
    std::size_t escribir_entradas(const Entradas& entradas, Filtro se_escribe) {
        std::size_t escritas = 0;
        char* buf = buf_;
        std::size_t lleno = lleno_;
        for (const auto e : entradas) {
            if (!se_escribe(e)) continue;
            ++escritas;
            if (lleno + e.texto.size() + 1 <= kTamano) {
                lleno += poner(buf + lleno, e.texto);
                continue;
            }
            lleno_ = lleno;
            escribir(e.texto);
            escribir("&");
            buf = buf_;
            lleno = lleno_;
        }
        lleno_ = lleno;
        return escritas;
    }
    static constexpr std::size_t kTamano = 256 << 10;  // the buffer
    void cerrar();  // flushes and closes its own file; throws when anything failed

  private:
    // Puts a text and "&" at `d`; the bytes put.
    static std::size_t poner(char* d, std::string_view texto) {
        copiar_corto(d, texto);
        d[texto.size()] = '&';
        return texto.size() + 1;
    }
    class Hilo;
    void vaciar();
    void empezar_hilo();
    void copiar(std::string_view bytes);  // into the copy, on this thread
    int fd_ = -1;
    bool propio_ = true, de_paso_ = false;
    std::unique_ptr<char[]> propio_buf_;
    char* buf_ = nullptr;  // being filled: the buffer above, or one of the thread's
    std::size_t lleno_ = 0;
    std::filesystem::path destino_, temporal_;  // a file of its own: renamed when closed
    std::function<int()> abrir_copia_;
    std::function<bool()> al_final_;
    int copia_fd_ = -1;
    std::exception_ptr fallo_copia_;  // the copy's failure, on this thread
    std::unique_ptr<Hilo> hilo_;      // the writing thread; ends before the buffers go
};

// The size of a file, for sizing a read; 0 when it cannot be told.
std::uint64_t largo_de(const std::filesystem::path& ruta);

// One save of a data file, from its lock to its rename. While the object
// lives it holds an advisory lock (flock) on the data file's folder, so saves
// of files of one folder take turns, across objects and processes (a folder
// that cannot be read, or a file system without flock, is not locked). The data
// file is replaced by a private temporary file next to it, written completely,
// flushed and renamed over it, so readers see either the old file or the whole
// new one. A data file reached through a symbolic link has its target replaced.
class Guardado {
  public:
    // Takes the lock and checks that the data file may be replaced: one
    // without any write permission bit, or that the user cannot write, throws
    // error 70; a missing folder throws 76.
    explicit Guardado(const std::filesystem::path& datos);
    ~Guardado();  // removes a temporary file that was not put in place
    Guardado(const Guardado&) = delete;
    Guardado& operator=(const Guardado&) = delete;

    // Whether `otro` names the data file itself: the same path, or a link
    // to the same file.
    bool es_el_archivo(const std::filesystem::path& otro) const;
    // The private temporary file, created on the first call (throws when it
    // cannot be).
    int temporal();
    // Gives the temporary file the data file's permissions and flushes it to
    // disk; false, with errno set, when that fails. May run on another
    // thread while this object is otherwise left alone.
    bool asegurar();
    // Puts the temporary file in the data file's place, with the data file's
    // permissions (`asegurar`, unless done); false when that fails, and the
    // data file is then untouched.
    bool poner_en_lugar();
    // The file replaced.
    const std::filesystem::path& destino() const { return destino_; }
    // Whether the data file was named by an open descriptor.
    bool por_descriptor() const { return por_descriptor_; }

  private:
    void descartar();

    std::filesystem::path datos_;    // as given
    std::filesystem::path destino_;  // the file replaced: the target of links
    int carpeta_ = -1;               // the locked folder
    bool por_descriptor_ = false;
    std::filesystem::path temporal_;
    int fd_ = -1;
    bool asegurado_ = false;
};

}  // namespace kvario

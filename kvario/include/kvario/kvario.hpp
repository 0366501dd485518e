// Typed access to Kvario data-file objects for the programs of this system.
//
// `kvario::Kvario` creates a "Kvario3.clsURL" object by its programmatic
// identifier through the component layer and calls its members by name, as
// any late-bound client does; it only gives the calls their types, so call
// sites read naturally:
//
//     kvario::Kvario datos;                       // CreateObject("Kvario3.clsURL")
//     datos.UbicacionArchivo2(install / "registro" / "Rut.Tmp");
//     if (datos.LeerDatos()) rut = datos.Get_Valor("RUT");
//
// Texts are Windows-1252 bytes, as the component keeps them. Paths may be
// given as file-system paths (UTF-8), which are passed on as Windows-1252.
// Failures of the calls themselves (no such member, a library that cannot be
// created) are thrown as components::ComponentError; the members
// report their own failures through their results and MensajeError, and show
// their messages through the program's message port
// (components::set_message_port).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "components/component.hpp"

namespace kvario {

class Kvario {
  public:
    static constexpr const char* kProgId = "Kvario3.clsURL";

    // Creates the object by its programmatic identifier (ComponentError 429
    // when it cannot be created).
    Kvario();
    // Takes an object created elsewhere.
    explicit Kvario(components::Dispatch objeto);

    const components::Dispatch& objeto() const { return objeto_; }

    // The members, in interface order.
    components::Dispatch colDatosURL();
    void colDatosURL(const components::Dispatch& lista);  // an empty one releases it
    void Cerrar();
    bool Crear_indice_de_elementos();
    void ADD_Valor(std::string_view Codigo, std::string_view Valor);
    std::string Version();
    void ADD_Valor_Header(std::string_view Codigo, std::string_view Valor);
    void DEL_Valor(std::string_view Codigo);
    std::string Get_Valor(std::string_view Codigo);
    std::string GETidx_Key(std::int32_t indice_numerico);
    std::string GETidx_Valor(std::int32_t indice_numerico);
    bool EscribirDatos();
    bool Nuevo_Archivo();
    bool LeerDatos();
    bool LeerDatos_Header();
    bool MoverArchivo(std::string_view fileOrigen, std::string_view FileDestino);
    void UbicacionArchivo(std::string_view carpeta);
    void UbicacionArchivo(const std::filesystem::path& carpeta);
    void UbicacionArchivo(const std::string& carpeta) {
        UbicacionArchivo(std::string_view(carpeta));
    }
    void UbicacionArchivo(const char* carpeta) { UbicacionArchivo(std::string_view(carpeta)); }
    std::string MensajeError();
    void UbicacionArchivo2(std::string_view ruta);
    void UbicacionArchivo2(const std::filesystem::path& ruta);
    void UbicacionArchivo2(const std::string& ruta) { UbicacionArchivo2(std::string_view(ruta)); }
    void UbicacionArchivo2(const char* ruta) { UbicacionArchivo2(std::string_view(ruta)); }
    std::int32_t Cantidad_de_Elementos();

    // Points the object at a file in a folder others may write to, as
    // UbicacionArchivo2 does, but never through a link at its last component
    // and never waiting on a FIFO: the file is opened here (O_PATH, without
    // following a link) and named to the component through /proc/self/fd, so
    // that its reads and saves reach that very file and a save replaces it at
    // its own name.
    //
    // For reading, anything but a regular file at the name is refused: false
    // with `ec` (ELOOP a link, EISDIR a folder, ENXIO a FIFO, device or
    // socket), the object then pointing nowhere new. A missing file is named
    // as it is: the component reads nothing.
    //
    // For saving (`para_grabar`), a link, FIFO, device or socket at the name
    // is first replaced by an empty regular file, and a missing file is
    // created empty and exclusively, so the save can only replace that file;
    // EscribirDatos removes a file so created when the save fails. A folder
    // is refused (EISDIR).
    bool UbicacionArchivoPropio(const std::filesystem::path& ruta, bool para_grabar,
                                std::error_code& ec);

  private:
    // The members this class calls, in interface order.
    enum class Miembro : unsigned char {
        colDatosURL,
        Cerrar,
        Crear_indice_de_elementos,
        ADD_Valor,
        Version,
        ADD_Valor_Header,
        DEL_Valor,
        Get_Valor,
        GETidx_Key,
        GETidx_Valor,
        EscribirDatos,
        Nuevo_Archivo,
        LeerDatos,
        LeerDatos_Header,
        MoverArchivo,
        UbicacionArchivo,
        MensajeError,
        UbicacionArchivo2,
        Cantidad_de_Elementos,
        cuenta
    };

    // Calls a member by its name; the name is looked up once per object and
    // its index kept, so a call costs no name lookup.
    components::Variant llamar(Miembro miembro, unsigned kinds,
                               std::initializer_list<components::Arg> args);
    // A member called with texts for its text: through the object's direct
    // form of the member when it has one (looked up once), else by llamar.
    std::string llamar_con_textos(Miembro miembro, unsigned kinds,
                                  std::initializer_list<std::string_view> textos);
    [[gnu::noinline]] std::string llamar_sin_directa(
        Miembro miembro, unsigned kinds, std::initializer_list<std::string_view> textos);
    int id_de(Miembro miembro);

    // The text of a path for the component: the path as Windows-1252 text
    // when it can be written so; otherwise (a folder named in another script,
    // or in bytes that are no UTF-8) the folder is opened here and named
    // through /proc/self/fd, which the component, loaded in this process,
    // reaches as the folder itself. Paths are bytes; only texts are 1252.
    std::string texto_para(const std::filesystem::path& ruta, bool es_carpeta);
    // Names an open descriptor to the component, keeping it open while the
    // component is pointed at it.
    void apuntar_a(int fd);

    components::Dispatch objeto_;
    std::array<int, std::size_t(Miembro::cuenta)> ids_;  // member indices; -1 until looked up
    // The members' direct forms, once looked up (null: none, use llamar).
    std::array<components::TextFunction, std::size_t(Miembro::cuenta)> directas_{};
    std::array<bool, std::size_t(Miembro::cuenta)> directas_vistas_{};
    // The folder opened for texto_para, or the file opened for
    // UbicacionArchivoPropio, while the component is pointed at it.
    std::shared_ptr<const int> abierto_;
    // A file UbicacionArchivoPropio created for a save (its device and
    // inode), removed when that save fails.
    std::filesystem::path creado_;
    std::uint64_t creado_dev_ = 0, creado_ino_ = 0;
    // The file of UbicacionArchivoPropio, opened again after a save put a
    // new file at its name.
    std::filesystem::path propio_;
};

// A file-system path (UTF-8) as the Windows-1252 text a component takes.
// ComponentError 52 when the path holds a character Windows-1252 lacks.
std::string texto_de_ruta(const std::filesystem::path& ruta);

}  // namespace kvario

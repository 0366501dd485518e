#include "kvario/kvario.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <iterator>

#include "platform/errors.hpp"
#include "platform/text.hpp"

namespace kvario {

namespace comp = components;

namespace {

constexpr unsigned kLlamar = comp::call_method | comp::call_get;

}  // namespace

std::string texto_de_ruta(const std::filesystem::path& ruta) {
    const std::string utf8 = ruta.string();
    std::string texto = platform::utf8_to_cp1252(utf8);
    if (platform::cp1252_to_utf8(texto) != utf8)
        throw comp::ComponentError(platform::err::bad_file_name);
    return texto;
}

Kvario::Kvario() : Kvario(comp::Dispatch(comp::CreateObject(kProgId))) {}

Kvario::Kvario(comp::Dispatch objeto) : objeto_(std::move(objeto)) {
    ids_.fill(-1);
}

comp::Variant Kvario::llamar(Miembro miembro, unsigned kinds,
                             std::initializer_list<comp::Arg> args) {
    // The names of the members, in the order of Miembro.
    static constexpr std::string_view kNombres[] = {
        "colDatosURL",
        "Cerrar",
        "Crear_indice_de_elementos",
        "ADD_Valor",
        "Version",
        "ADD_Valor_Header",
        "DEL_Valor",
        "Get_Valor",
        "GETidx_Key",
        "GETidx_Valor",
        "EscribirDatos",
        "Nuevo_Archivo",
        "LeerDatos",
        "LeerDatos_Header",
        "MoverArchivo",
        "UbicacionArchivo",
        "MensajeError",
        "UbicacionArchivo2",
        "Cantidad_de_Elementos",
    };
    static_assert(std::size(kNombres) == std::size_t(Miembro::cuenta));
    int& id = ids_[std::size_t(miembro)];
    if (id < 0) id = objeto_.member_id(kNombres[std::size_t(miembro)]);
    return objeto_.invoke(id, kinds, std::span<const comp::Arg>(args.begin(), args.size()));
}

comp::Dispatch Kvario::colDatosURL() {
    return comp::Dispatch(llamar(Miembro::colDatosURL, comp::call_get, {}).to_object());
}

void Kvario::colDatosURL(const comp::Dispatch& lista) {
    llamar(Miembro::colDatosURL, comp::call_set, {comp::Variant(lista.object())});
}

void Kvario::Cerrar() {
    llamar(Miembro::Cerrar, kLlamar, {});
}

bool Kvario::Crear_indice_de_elementos() {
    return llamar(Miembro::Crear_indice_de_elementos, kLlamar, {}).to_bool();
}

void Kvario::ADD_Valor(std::string_view Codigo, std::string_view Valor) {
    llamar(Miembro::ADD_Valor, kLlamar, {Codigo, Valor});
}

std::string Kvario::Version() {
    return llamar(Miembro::Version, kLlamar, {}).to_text();
}

void Kvario::ADD_Valor_Header(std::string_view Codigo, std::string_view Valor) {
    llamar(Miembro::ADD_Valor_Header, kLlamar, {Codigo, Valor});
}

void Kvario::DEL_Valor(std::string_view Codigo) {
    llamar(Miembro::DEL_Valor, kLlamar, {Codigo});
}

std::string Kvario::Get_Valor(std::string_view Codigo) {
    return llamar(Miembro::Get_Valor, kLlamar, {Codigo}).to_text();
}

std::string Kvario::GETidx_Key(std::int32_t indice_numerico) {
    return llamar(Miembro::GETidx_Key, kLlamar, {indice_numerico}).to_text();
}

std::string Kvario::GETidx_Valor(std::int32_t indice_numerico) {
    return llamar(Miembro::GETidx_Valor, kLlamar, {indice_numerico}).to_text();
}

bool Kvario::EscribirDatos() {
    return llamar(Miembro::EscribirDatos, kLlamar, {}).to_bool();
}

bool Kvario::Nuevo_Archivo() {
    return llamar(Miembro::Nuevo_Archivo, kLlamar, {}).to_bool();
}

bool Kvario::LeerDatos() {
    return llamar(Miembro::LeerDatos, kLlamar, {}).to_bool();
}

bool Kvario::LeerDatos_Header() {
    return llamar(Miembro::LeerDatos_Header, kLlamar, {}).to_bool();
}

bool Kvario::MoverArchivo(std::string_view fileOrigen, std::string_view FileDestino) {
    return llamar(Miembro::MoverArchivo, kLlamar, {fileOrigen, FileDestino}).to_bool();
}

void Kvario::UbicacionArchivo(std::string_view carpeta) {
    llamar(Miembro::UbicacionArchivo, comp::call_let, {carpeta});
}

std::string Kvario::texto_para(const std::filesystem::path& ruta, bool es_carpeta) {
    const std::string utf8 = ruta.string();
    std::string texto = platform::utf8_to_cp1252(utf8);
    if (platform::cp1252_to_utf8(texto) == utf8) {
        carpeta_.reset();
        return texto;
    }
    const std::filesystem::path absoluta = std::filesystem::absolute(ruta);
    const std::filesystem::path carpeta = es_carpeta ? absoluta : absoluta.parent_path();
    const std::string nombre = es_carpeta ? std::string() : absoluta.filename().string();
    std::string resto = platform::utf8_to_cp1252(nombre);
    if (platform::cp1252_to_utf8(resto) != nombre)
        throw comp::ComponentError(platform::err::bad_file_name);
    const int fd = ::open(carpeta.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw comp::ComponentError(platform::err::path_not_found);
    carpeta_ = std::shared_ptr<const int>(new int(fd), [](const int* f) {
        ::close(*f);
        delete f;
    });
    texto = "/proc/self/fd/" + std::to_string(fd);
    if (!es_carpeta) texto += "/" + resto;
    return texto;
}

void Kvario::UbicacionArchivo(const std::filesystem::path& carpeta) {
    UbicacionArchivo(std::string_view(texto_para(carpeta, true)));
}

std::string Kvario::MensajeError() {
    return llamar(Miembro::MensajeError, comp::call_get, {}).to_text();
}

void Kvario::UbicacionArchivo2(std::string_view ruta) {
    llamar(Miembro::UbicacionArchivo2, comp::call_let, {ruta});
}

void Kvario::UbicacionArchivo2(const std::filesystem::path& ruta) {
    UbicacionArchivo2(std::string_view(texto_para(ruta, false)));
}

std::int32_t Kvario::Cantidad_de_Elementos() {
    return llamar(Miembro::Cantidad_de_Elementos, comp::call_get, {}).to_int32();
}

}  // namespace kvario

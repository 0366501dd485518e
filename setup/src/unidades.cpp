/*
 * Lists the folders a setup can install into and tests them. Lista_Unidades puts the home folder
 * first and then adds the local mount points that puntos_de_montaje reads from /proc/self/mounts.
 * unidad_de maps a path to the listed unit that holds it, and ruta_destino turns a unit into a
 * destination ending in one slash. unidad_disponible, unidad_volatil and unidad_escribible check a
 * chosen root: whether it is a searchable folder, whether it is memory-backed or removable, and
 * whether a folder can be created and removed in it.
 */
#include "setup/unidades.hpp"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace setup {

namespace {

// File systems that hold no user data (kernel and memory file systems) or
// that are not local.
const std::set<std::string, std::less<>> kNoLocales = {"proc",
                                                       "sysfs",
                                                       "devtmpfs",
                                                       "devpts",
                                                       "tmpfs",
                                                       "ramfs",
                                                       "cgroup",
                                                       "cgroup2",
                                                       "securityfs",
                                                       "pstore",
                                                       "bpf",
                                                       "debugfs",
                                                       "tracefs",
                                                       "configfs",
                                                       "fusectl",
                                                       "mqueue",
                                                       "hugetlbfs",
                                                       "autofs",
                                                       "binfmt_misc",
                                                       "efivarfs",
                                                       "rpc_pipefs",
                                                       "nsfs",
                                                       "selinuxfs",
                                                       "nfs",
                                                       "nfs4",
                                                       "cifs",
                                                       "smb3",
                                                       "smbfs",
                                                       "9p",
                                                       "fuse.sshfs",
                                                       "fuse.gvfsd-fuse",
                                                       "fuse.portal",
                                                       "squashfs",
                                                       "iso9660",
                                                       "udf"};

// Decodes the octal escapes of a mounts table field ("\040" is a blank).
std::string sin_escapes(std::string_view campo) {
    std::string out;
    for (std::size_t i = 0; i < campo.size(); ++i) {
        // A backslash is decoded only when three octal digits follow it; any other backslash is
        // copied unchanged.
        if (campo[i] == '\\' && i + 3 < campo.size() &&
            std::all_of(campo.begin() + i + 1, campo.begin() + i + 4,
                        [](char c) { return c >= '0' && c <= '7'; })) {
            // The digits weigh 64, 8 and 1, and the loop then skips the three it used.
            out += static_cast<char>((campo[i + 1] - '0') * 64 + (campo[i + 2] - '0') * 8 +
                                     (campo[i + 3] - '0'));
            i += 3;
        } else {
            out += campo[i];
        }
    }
    return out;
}

std::string leer(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // A file that cannot be opened reads as an empty string, so callers see no lines.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::vector<std::string> puntos_de_montaje(std::string_view montajes) {
    std::vector<std::string> out;
    std::istringstream lineas{std::string(montajes)};
    std::string linea;
    while (std::getline(lineas, linea)) {
        std::istringstream campos(linea);
        std::string dispositivo, punto, tipo;
        if (!(campos >> dispositivo >> punto >> tipo)) continue;
        if (kNoLocales.count(tipo)) continue;
        std::string ruta = sin_escapes(punto);
        if (ruta.empty() || ruta[0] != '/') continue;
        // A path that is mounted more than once is kept once, at its first position in the table.
        if (std::find(out.begin(), out.end(), ruta) == out.end()) out.push_back(std::move(ruta));
    }
    return out;
}

std::vector<std::string> Lista_Unidades() {
    std::vector<std::string> out;
    std::error_code ec;
    // HOME is listed only when it names an existing folder; an error from is_directory counts as
    // not a folder.
    if (const char* home = std::getenv("HOME"); home && *home && fs::is_directory(home, ec))
        out.push_back(fs::path(home).lexically_normal().string());
    // lexically_normal keeps a trailing separator, so "/home/u/" would not equal the mount table's
    // "/home/u" and would be listed twice; the root "/" keeps its slash.
    if (!out.empty() && out[0].size() > 1 && out[0].back() == '/') out[0].pop_back();
    for (auto& punto : puntos_de_montaje(leer("/proc/self/mounts"))) {
        if (std::find(out.begin(), out.end(), punto) != out.end()) continue;
        if (!fs::is_directory(punto, ec)) continue;  // a file bound into a container, say
        out.push_back(std::move(punto));
    }
    return out;
}

// Picks the longest unit that equals the path or holds it at a '/' boundary, and "/" when none
// does. With units "/" and "/media/usb", "/media/usb/x" gives "/media/usb", while
// "/media/usbkey/a" gives "/" because 'k' follows the prefix. The comparison is purely textual, so
// symbolic links are not followed.
std::string unidad_de(const fs::path& ruta, const std::vector<std::string>& unidades) {
    const std::string r = ruta.lexically_normal().string();
    std::string mejor = "/";
    for (const auto& u : unidades) {
        const bool contiene = r == u || (r.size() > u.size() && r.compare(0, u.size(), u) == 0 &&
                                         (u.back() == '/' || r[u.size()] == '/'));
        if (contiene && u.size() >= mejor.size()) mejor = u;
    }
    return mejor;
}

// "/media/usb//" becomes "/media/usb/", and both "/" and an empty unit become "/".
std::string ruta_destino(std::string_view unidad) {
    std::string r(unidad);
    while (r.size() > 1 && r.back() == '/') r.pop_back();
    if (r != "/") r += '/';
    return r;
}

bool unidad_disponible(const fs::path& raiz) {
    std::error_code ec;
    return !raiz.empty() && fs::is_directory(raiz, ec) && ::access(raiz.c_str(), X_OK) == 0;
}

bool unidad_volatil(const fs::path& raiz) {
    constexpr long kTmpfs = 0x01021994, kRamfs = 0x858458f6;
    struct statfs sf {};
    // When statfs fails here, or any later step fails, the root counts as not volatile.
    if (::statfs(raiz.c_str(), &sf) != 0) return false;
    if (static_cast<long>(sf.f_type) == kTmpfs || static_cast<long>(sf.f_type) == kRamfs)
        return true;
    // A block device whose disk says it is removable (a partition's disk is
    // the folder above the partition's in /sys).
    struct stat st {};
    if (::stat(raiz.c_str(), &st) != 0) return false;
    std::error_code ec;
    // The device number of the mount, written as major:minor, names a link under /sys/dev/block,
    // and canonical resolves it to the device's folder.
    const fs::path dispositivo =
        fs::canonical("/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" +
                          std::to_string(minor(st.st_dev)),
                      ec);
    if (ec) return false;
    // The first of the two files that yields a character decides, and only '1' means removable.
    for (const fs::path& p : {dispositivo, dispositivo.parent_path()}) {
        std::ifstream in(p / "removable");
        char c = 0;
        if (in >> c) return c == '1';
    }
    return false;
}

bool unidad_escribible(const fs::path& raiz) {
    fs::path prueba = raiz / "TestInstall";
    std::error_code ec;
    // If TestInstall already exists, even as a dangling link, the probe takes a name with the
    // process id so that nothing already there gets removed.
    if (fs::exists(fs::symlink_status(prueba, ec)))
        prueba = raiz / ("TestInstall-" + std::to_string(::getpid()));
    // The root counts as writable only if the probe folder can be both created and removed; a
    // probe name that already exists also gives false.
    if (!fs::create_directory(prueba, ec) || ec) return false;
    return fs::remove(prueba, ec) && !ec;
}

}  // namespace setup

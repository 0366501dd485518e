// The registration file, component libraries and creation by programmatic
// identifier.
#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <new>

#include "components/component.hpp"
#include "platform/files.hpp"
#include "platform/text.hpp"

namespace components {

// The platform layer's errors, texts and ports, used throughout.
using namespace platform;

namespace fs = std::filesystem;

namespace {

// These names are looked up with dlsym in each component library, so the libraries must export
// symbols with exactly these names.
constexpr const char* kRegisterEntry = "orvex_component_register";
constexpr const char* kUnregisterEntry = "orvex_component_unregister";
constexpr const char* kCreateEntry = "orvex_component_create";

// Turns an errno value into the platform's error number and text, prefixed with `what` and a
// colon.
ComponentError os_error(int errno_value, const std::string& what) {
    RuntimeError e = RuntimeError::from(error_number(errno_value));
    return ComponentError(e.number, what + ": " + e.description);
}

// ---- The file ----

struct Line {
    // The raw text is kept so that lines which do not parse are written back unchanged whenever
    // the file is rewritten.
    std::string text;  // the line as it stands
    std::string progid, library;
    bool parsed = false;
};

// Splits at the first tab and needs both sides nonempty. "A.B\t/lib/x.so" gives progid "A.B" and
// library "/lib/x.so". Lines such as "\t/x" or "A.B\t" stay unparsed but are kept.
Line parse_line(std::string text) {
    Line l;
    std::size_t tab = text.find('\t');
    if (tab != std::string::npos && tab > 0 && tab + 1 < text.size()) {
        l.progid = text.substr(0, tab);
        l.library = text.substr(tab + 1);
        l.parsed = true;
    }
    l.text = std::move(text);
    return l;
}

// The file's lines; none when it does not exist. Other failures throw.
std::vector<Line> read_file_lines(const fs::path& file) {
    std::vector<Line> lines;
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file counts as a registry with no entries. Any other open failure throws.
        if (errno == ENOENT) return lines;
        throw os_error(errno, "No se pudo leer el registro de componentes " + file.string());
    }
    std::string bytes;
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        // A read interrupted by a signal is retried rather than treated as an error.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int e = errno;
            ::close(fd);
            throw os_error(e, "No se pudo leer el registro de componentes " + file.string());
        }
        if (n == 0) break;
        bytes.append(buf, std::size_t(n));
    }
    ::close(fd);
    // Lines end at '\n', a trailing '\r' is dropped, and a last line without a newline still
    // counts. Blank lines are skipped, so a rewrite drops them.
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string text = bytes.substr(start, end - start);
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (!text.empty()) lines.push_back(parse_line(std::move(text)));
        start = end + 1;
    }
    return lines;
}

// Writes a complete new copy next to the file and renames it over the file.
void replace_file(const fs::path& file, const std::string& bytes) {
    struct stat st;
    // The new copy keeps the current permission bits, or 0644 when the file does not exist yet.
    const unsigned mode = ::stat(file.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    std::error_code ec;
    if (!platform::write_file_replacing(file, bytes, mode, ec))
        throw os_error(ec.value(),
                       "No se pudo escribir el registro de componentes " + file.string());
    // Syncs the folder so that the rename itself reaches the disk. If the folder cannot be opened,
    // this step is skipped silently.
    fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

// An exclusive lock on "<file>.lock" for one read-modify-write of the file.
class FileLock {
  public:
    // The lock sits on a separate file because the data file is replaced by rename, and a lock on
    // the old file would not cover its replacement. flock waits for other holders and is retried
    // after EINTR.
    explicit FileLock(const fs::path& file) {
        fs::path lock = file;
        lock += ".lock";
        fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0)
            throw os_error(errno,
                           "No se pudo bloquear el registro de componentes " + file.string());
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd_);
            throw os_error(e, "No se pudo bloquear el registro de componentes " + file.string());
        }
    }
    ~FileLock() { ::close(fd_); }  // closing releases the lock
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

  private:
    int fd_ = -1;
};

// Takes the lock before reading and keeps it until the new copy has replaced the file. Without
// that, two concurrent updates could each read the old lines and one would lose the other's
// change. Every line is written back ending in '\n'.
void update_file(const std::function<void(std::vector<Line>&)>& change) {
    const fs::path file = registration_file();
    if (!file.parent_path().empty()) {
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        if (ec)
            throw os_error(ec.value(),
                           "No se pudo crear la carpeta " + file.parent_path().string());
    }
    FileLock lock(file);
    std::vector<Line> lines = read_file_lines(file);
    change(lines);
    std::string bytes;
    for (const Line& l : lines) {
        bytes += l.text;
        bytes += '\n';
    }
    replace_file(file, bytes);
}

bool valid_field(std::string_view s) {
    // The explicit length keeps the NUL in the set. A tab, CR, LF or NUL would break the one-line,
    // tab-separated format.
    return !s.empty() && s.find_first_of(std::string_view("\t\r\n\0", 4)) == std::string_view::npos;
}

// Only absolute paths are accepted, so a registration does not depend on the current directory of
// a later process.
std::string checked_library(const fs::path& library) {
    std::string lib = library.string();
    if (!library.is_absolute() || !valid_field(lib))
        throw ComponentError(err::invalid_call, "Ruta de biblioteca no válida: \"" + lib + "\"");
    return lib;
}

void check_progids(std::span<const std::string_view> progids) {
    for (std::string_view p : progids) {
        if (!valid_field(p))
            throw ComponentError(err::invalid_call,
                                 "Identificador de programa no válido: \"" + std::string(p) + "\"");
    }
}

// ---- Libraries ----

std::mutex g_libraries_mutex;

// Loads a library once; libraries stay loaded while the program runs, since
// objects they created may still be alive. Empty with `error` set on failure.
void* load_library(const std::string& path, std::string& error) {
    // Keyed by the exact path string. The same mutex also serialises dlsym in entry_point.
    static std::map<std::string, void*> loaded;
    std::lock_guard<std::mutex> guard(g_libraries_mutex);
    auto it = loaded.find(path);
    if (it != loaded.end()) return it->second;
    ::dlerror();
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        error = why ? why : "dlopen";
        return nullptr;
    }
    loaded.emplace(path, handle);
    return handle;
}

void* entry_point(void* handle, const char* name) {
    std::lock_guard<std::mutex> guard(g_libraries_mutex);
    return ::dlsym(handle, name);
}

}  // namespace

// A nonempty ORVEX_COMPONENTS wins. Otherwise XDG_DATA_HOME is used, but only when it is absolute.
// Failing that, HOME is used, then the password entry's home, then "/". With HOME=/home/u the
// result is /home/u/.local/share/orvex/components.
fs::path registration_file() {
    const char* named = std::getenv("ORVEX_COMPONENTS");
    if (named && *named) return fs::path(named);
    fs::path base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* pw = ::getpwuid(::getuid());
            home = pw ? pw->pw_dir : "/";
        }
        base = fs::path(home) / ".local" / "share";
    }
    return base / "orvex" / "components";
}

// Reads without the lock and skips lines that do not parse.
std::vector<Registration> registrations() {
    std::vector<Registration> out;
    for (Line& l : read_file_lines(registration_file())) {
        if (l.parsed) out.push_back({std::move(l.progid), fs::path(std::move(l.library))});
    }
    return out;
}

// For each progid, the first line matching it through iequals is replaced in place and later
// matches are erased. Otherwise the line is appended. A file with "X\t/a" and "x\t/b" becomes one
// line, "X\t/c", at the first position after adding X for /c.
void add_registrations(const fs::path& library, std::span<const std::string_view> progids) {
    const std::string lib = checked_library(library);
    check_progids(progids);
    update_file([&](std::vector<Line>& lines) {
        for (std::string_view progid : progids) {
            Line fresh = parse_line(std::string(progid) + '\t' + lib);
            bool replaced = false;
            for (auto it = lines.begin(); it != lines.end();) {
                if (it->parsed && iequals(it->progid, progid)) {
                    if (replaced) {
                        it = lines.erase(it);
                        continue;
                    }
                    *it = fresh;
                    replaced = true;
                }
                ++it;
            }
            if (!replaced) lines.push_back(std::move(fresh));
        }
    });
}

// Removes a line only when both the progid matches and its library names the same path after
// lexical normalisation, so "/opt/lib/../lib/c.so" matches "/opt/lib/c.so". The same progid
// registered to another library is kept.
void remove_registrations(const fs::path& library, std::span<const std::string_view> progids) {
    const std::string lib = checked_library(library);
    check_progids(progids);
    const fs::path norm = fs::path(lib).lexically_normal();
    update_file([&](std::vector<Line>& lines) {
        std::erase_if(lines, [&](const Line& l) {
            if (!l.parsed || fs::path(l.library).lexically_normal() != norm) return false;
            for (std::string_view p : progids) {
                if (iequals(l.progid, p)) return true;
            }
            return false;
        });
    });
}

LibraryResult register_library(const fs::path& library, bool unregister) {
    LibraryResult r;
    std::error_code ec;
    // The absolute, normalised path is the one loaded and passed to the entry point. If it cannot
    // be formed, the path is used as given.
    fs::path absolute = fs::absolute(library, ec).lexically_normal();
    if (ec) absolute = library;
    if (!fs::exists(absolute, ec)) {
        r.stage = LibraryResult::Stage::load_failed;
        r.error = {err::file_not_found, "No se encuentra la biblioteca " + absolute.string()};
        return r;
    }
    std::string why;
    void* handle = load_library(absolute.string(), why);
    if (!handle) {
        r.stage = LibraryResult::Stage::load_failed;
        r.error = {err::path_access,
                   "No se pudo cargar la biblioteca " + absolute.string() + ": " + why};
        return r;
    }
    const char* name = unregister ? kUnregisterEntry : kRegisterEntry;
    auto entry = reinterpret_cast<orvex_component_register_fn>(entry_point(handle, name));
    if (!entry) {
        r.stage = LibraryResult::Stage::no_entry_point;
        r.error = {err::invalid_call,
                   "La biblioteca " + absolute.string() + " no tiene el punto de entrada " + name};
        return r;
    }
    // Zero-initialised so that the description is an empty string when the entry point fails
    // without filling it.
    orvex_error e{};
    if (entry(absolute.c_str(), &e) != 0) {
        r.stage = LibraryResult::Stage::entry_failed;
        r.error = {e.number, e.description};
    }
    return r;
}

ObjectRef CreateObject(std::string_view progid) {
    const std::string head = "No se puede crear el objeto \"" + std::string(progid) + "\": ";
    std::vector<Registration> regs;
    try {
        regs = registrations();
    } catch (const ComponentError& e) {
        throw ComponentError(err::cannot_create_object, head + e.what());
    }
    const Registration* found = nullptr;
    // The loop does not stop at a match, so the last matching registration wins.
    for (const Registration& r : regs) {
        if (iequals(r.progid, progid)) found = &r;
    }
    if (!found)
        throw ComponentError(err::cannot_create_object,
                             head + "el identificador no está registrado");
    const std::string lib = found->library.string();
    std::error_code ec;
    if (!fs::exists(found->library, ec))
        throw ComponentError(err::cannot_create_object,
                             head + "no se encuentra la biblioteca " + lib);
    std::string why;
    void* handle = load_library(lib, why);
    if (!handle)
        throw ComponentError(err::cannot_create_object,
                             head + "no se pudo cargar la biblioteca " + lib + ": " + why);
    auto create = reinterpret_cast<orvex_component_create_fn>(entry_point(handle, kCreateEntry));
    if (!create)
        throw ComponentError(
            err::cannot_create_object,
            head + "la biblioteca " + lib + " no tiene el punto de entrada " + kCreateEntry);
    const std::string id(progid);
    void* object = nullptr;
    orvex_error e{};
    // A zero return with a null object is also treated as failure.
    if (create(id.c_str(), &object, &e) != 0 || !object)
        throw ComponentError(err::cannot_create_object, head + e.description);
    return ObjectRef(static_cast<Object*>(object));
}

// The shared body of a library's register and unregister entry points. It converts any standard
// exception into a number and text in err: ComponentError keeps its own, allocation failure gives
// out_of_memory, and anything else gives device_io. It returns 0 on success.
std::int32_t serve_register(const char* library, std::span<const ClassEntry> classes,
                            bool unregister, orvex_error* err) {
    try {
        if (!library) throw ComponentError(err::invalid_call, "Falta la ruta de la biblioteca");
        std::vector<std::string_view> ids;
        for (const ClassEntry& c : classes) ids.push_back(c.progid);
        if (unregister)
            remove_registrations(library, ids);
        else
            add_registrations(library, ids);
        return fill_error(err, 0, "");
    } catch (const ComponentError& e) {
        return fill_error(err, e.number(), e.what());
    } catch (const std::bad_alloc&) {
        return fill_error(err, err::out_of_memory, error_description(err::out_of_memory));
    } catch (const std::exception& e) {
        return fill_error(err, err::device_io, e.what());
    }
}

std::int32_t serve_create(const char* progid, std::span<const ClassEntry> classes, void** object,
                          orvex_error* err) {
    // *object is cleared first so that it stays null on every failure below.
    if (!object) return fill_error(err, err::invalid_call, error_description(err::invalid_call));
    *object = nullptr;
    const std::string_view id = progid ? progid : "";
    // The first class whose progid matches through iequals creates the object. A null progid is
    // looked up as an empty one.
    for (const ClassEntry& c : classes) {
        if (!iequals(c.progid, id)) continue;
        try {
            *object = c.create();
            return fill_error(err, 0, "");
        } catch (const ComponentError& e) {
            return fill_error(err, e.number(), e.what());
        } catch (const std::bad_alloc&) {
            return fill_error(err, err::out_of_memory, error_description(err::out_of_memory));
        }
    }
    return fill_error(err, err::cannot_create_object,
                      "la biblioteca no tiene la clase \"" + std::string(id) + "\"");
}

}  // namespace components

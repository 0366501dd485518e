#include "platform/files.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace platform {

namespace {

std::error_code last_error() {
    return std::error_code(errno, std::generic_category());
}

// This process's temporaries, for the signal handler: fixed slots written
// before they are marked ready, so the handler reads only whole paths.
constexpr int kSlots = 64;
constexpr std::size_t kPathMax = 4096;
struct Slot {
    std::atomic<int> state{0};  // 0 free, 1 being written, 2 ready
    char path[kPathMax];
};
Slot slots[kSlots];

void remember(const std::filesystem::path& p) {
    const std::string& s = p.native();
    if (s.size() >= kPathMax) return;
    for (Slot& slot : slots) {
        int free = 0;
        if (!slot.state.compare_exchange_strong(free, 1)) continue;
        std::memcpy(slot.path, s.c_str(), s.size() + 1);
        slot.state.store(2);
        return;
    }
}

void forget(const std::filesystem::path& p) {
    for (Slot& slot : slots) {
        if (slot.state.load() != 2 || p.native() != slot.path) continue;
        int ready = 2;
        slot.state.compare_exchange_strong(ready, 0);
    }
}

// Files first, then the folders that held them; only async-signal-safe calls.
void remove_remembered() {
    for (int pass = 0; pass < 2; ++pass)
        for (int i = kSlots - 1; i >= 0; --i) {
            if (slots[i].state.load() != 2) continue;
            if (pass == 0)
                ::unlink(slots[i].path);
            else
                ::rmdir(slots[i].path);
        }
}

extern "C" void remove_temps_and_end(int sig) {
    remove_remembered();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// One generator per thread, seeded from the kernel once and again after a
// fork (the child must not repeat its parent's names); seeding per call cost
// a device read on every temporary.
std::string random_suffix() {
    static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random;
    thread_local pid_t seeded_for = 0;
    const pid_t pid = ::getpid();
    if (seeded_for != pid) {
        std::uint32_t seed[8]{};
        std::size_t got = 0;
        while (got < sizeof seed) {
            const ssize_t n =
                ::getrandom(reinterpret_cast<char*>(seed) + got, sizeof seed - got, 0);
            if (n > 0) {
                got += static_cast<std::size_t>(n);
            } else if (n < 0 && errno != EINTR) {
                std::random_device device;
                for (auto& word : seed) word = device();
                break;
            }
        }
        std::seed_seq sequence(std::begin(seed), std::end(seed));
        random.seed(sequence);
        seeded_for = pid;
    }
    std::string out(6, ' ');
    for (char& c : out) c = kDigits[random() % (sizeof kDigits - 1)];
    return out;
}

std::filesystem::path temp_name(const std::filesystem::path& target) {
    return target.parent_path() / ("." + target.filename().string() + "." +
                                   std::to_string(::getpid()) + "-" + random_suffix());
}

bool process_gone(long pid) {
    return pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 &&
           errno == ESRCH;
}

}  // namespace

long temp_owner(const std::filesystem::path& target, std::string_view name) {
    const std::string prefix = "." + target.filename().string() + ".";
    if (name.size() < prefix.size() + 8 || name.substr(0, prefix.size()) != prefix) return 0;
    std::string_view rest = name.substr(prefix.size());
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 10) return 0;
    if (rest.size() != dash + 7) return 0;
    long pid = 0;
    for (char c : rest.substr(0, dash)) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    for (char c : rest.substr(dash + 1))
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return 0;
    return pid;
}

long any_temp_owner(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (name.empty() || name[0] != '.' || dot == 0 || dot == std::string_view::npos) return 0;
    // ".<file>." + pid + "-" + suffix, as temp_owner reads it for <file>.
    return temp_owner(std::string(name.substr(1, dot - 1)), name);
}

long numbered_temp_owner(std::string_view rest) {
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 10 ||
        rest.find_first_not_of("0123456789-") != std::string_view::npos ||
        rest.find('-', dash + 1) != std::string_view::npos)
        return 0;
    long pid = 0;
    for (char c : rest.substr(0, dash)) pid = pid * 10 + (c - '0');
    return pid;
}

std::size_t remove_stale_temps(const std::filesystem::path& folder,
                               const std::function<long(std::string_view)>& owner,
                               StaleLinks links) {
    std::size_t removed = 0;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || !process_gone(owner(name))) continue;
        const auto status = it->symlink_status(ec);
        if (ec) break;
        std::error_code ignored;
        if (std::filesystem::is_regular_file(status) ||
            (links == StaleLinks::remove && std::filesystem::is_symlink(status))) {
            removed += ::unlink(it->path().c_str()) == 0;
        } else if (std::filesystem::is_directory(status)) {
            removed += std::filesystem::remove_all(it->path(), ignored) > 0;
        }
    }
    return removed;
}

namespace {

// Temporaries left by ended processes, by folder. A folder is read once per
// process rather than for every temporary made in it: a batch writing
// thousands of files into one folder read it whole for each. Leftovers of
// processes that end later are for the next run to remove.
std::mutex leftovers_mutex;
std::map<std::string, std::vector<std::string>> leftovers_by_folder;

// Whether `rest` is what followed ".<file>." in the names of temporaries made
// before they carried their process id: six letters or digits.
bool pidless_suffix(std::string_view rest) {
    return rest.size() == 6 &&
           rest.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") == std::string_view::npos;
}

// A temporary of that earlier shape has no process to ask whether it is still
// being written: it is taken for a leftover when it is a regular file not
// written for a day.
bool stale_pidless_temp(const std::filesystem::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_mtime < ::time(nullptr) - 24 * 60 * 60;
}

void remove_leftovers_of(const std::filesystem::path& target) {
    const std::filesystem::path folder = target.parent_path();
    std::lock_guard<std::mutex> lock(leftovers_mutex);
    auto [found, fresh] = leftovers_by_folder.try_emplace(folder.native());
    std::vector<std::string>& names = found->second;
    if (fresh) {
        std::error_code ec;
        std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec);
        for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
            std::string name = it->path().filename().string();
            const std::size_t dot = name.rfind('.');
            // ".<file>." + pid + "-" + suffix, or ".<file>." + suffix, the
            // earlier shape.
            if (process_gone(any_temp_owner(name)) ||
                (dot != std::string::npos && dot > 0 && name[0] == '.' &&
                 pidless_suffix(std::string_view(name).substr(dot + 1)) &&
                 stale_pidless_temp(it->path())))
                names.push_back(std::move(name));
        }
    }
    const std::string prefix = "." + target.filename().string() + ".";
    std::erase_if(names, [&](const std::string& name) {
        if (temp_owner(target, name) == 0 &&
            !(name.starts_with(prefix) &&
              pidless_suffix(std::string_view(name).substr(prefix.size()))))
            return false;
        const std::filesystem::path p =
            folder.empty() ? std::filesystem::path(name) : folder / name;
        std::error_code ec;
        const auto status = std::filesystem::symlink_status(p, ec);
        if (std::filesystem::is_regular_file(status))
            ::unlink(p.c_str());
        else if (std::filesystem::is_directory(status))
            std::filesystem::remove_all(p, ec);
        return true;
    });
}

}  // namespace

TempFile create_temp_beside(const std::filesystem::path& target, std::error_code& ec) {
    remove_leftovers_of(target);
    TempFile t;
    for (int attempt = 0; attempt < 100; ++attempt) {
        t.path = temp_name(target);
        t.fd = ::open(t.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (t.fd >= 0) {
            remember(t.path);
            ec.clear();
            return t;
        }
        if (errno != EEXIST) break;
    }
    ec = last_error();
    t.path.clear();
    return t;
}

std::filesystem::path create_temp_folder_beside(const std::filesystem::path& target,
                                                std::error_code& ec) {
    remove_leftovers_of(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path p = temp_name(target);
        if (::mkdir(p.c_str(), 0700) == 0) {
            remember(p);
            ec.clear();
            return p;
        }
        if (errno != EEXIST) break;
    }
    ec = last_error();
    return {};
}

void track_temp(const std::filesystem::path& temp) {
    remember(temp);
}

void discard_temp(const std::filesystem::path& temp) {
    if (temp.empty()) return;
    if (::unlink(temp.c_str()) != 0 && errno == EISDIR) ::rmdir(temp.c_str());
    forget(temp);
}

void remove_temps_on_signals() {
    struct sigaction sa {};
    sa.sa_handler = remove_temps_and_end;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    struct sigaction hangup {};
    if (::sigaction(SIGHUP, nullptr, &hangup) == 0 && hangup.sa_handler != SIG_IGN)
        ::sigaction(SIGHUP, &sa, nullptr);
}

void remove_temps_now() {
    remove_remembered();
    for (Slot& slot : slots) {
        int ready = 2;
        slot.state.compare_exchange_strong(ready, 0);
    }
}

bool write_all(int fd, std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t k = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) {
            if (k == 0) errno = ENOSPC;  // nothing written: the device took no more
            return false;
        }
        done += static_cast<std::size_t>(k);
    }
    return true;
}

int open_shared(const std::filesystem::path& p, SharedOpen how, std::error_code& ec, bool create) {
    int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    switch (how) {
        case SharedOpen::read:
            flags |= O_RDONLY;
            break;
        case SharedOpen::append:
            flags |= O_WRONLY | O_APPEND;
            break;
        case SharedOpen::read_write:
            flags |= O_RDWR;
            break;
    }
    int fd = ::open(p.c_str(), flags);
    // A missing file is created exclusively; one that appears meanwhile is
    // opened as above.
    for (int attempt = 0;
         fd < 0 && errno == ENOENT && create && how != SharedOpen::read && attempt < 10;
         ++attempt) {
        fd = ::open(p.c_str(), flags | O_CREAT | O_EXCL, 0666);
        if (fd < 0 && errno == EEXIST) fd = ::open(p.c_str(), flags);
    }
    if (fd < 0) {
        ec = last_error();
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ec = last_error();
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        ec = std::make_error_code(S_ISDIR(st.st_mode) ? std::errc::is_a_directory
                                                      : std::errc::no_such_device_or_address);
        return -1;
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
        ec = last_error();
        ::close(fd);
        return -1;
    }
    ec.clear();
    return fd;
}

bool may_replace(const std::filesystem::path& target, std::error_code& ec) {
    ec.clear();
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
    if ((st.st_mode & 0222) == 0) {
        ec = std::make_error_code(std::errc::permission_denied);
        return false;
    }
    if (::access(target.c_str(), W_OK) != 0) {
        ec = last_error();
        return false;
    }
    return true;
}

namespace {

// Writes `bytes` to a new file beside `target` and renames it over it. The
// new file takes `mode` when given, otherwise the permissions of the regular
// file it replaces, otherwise the umask's.
bool write_replacing(const std::filesystem::path& target, std::string_view bytes, int mode,
                     std::error_code& ec) {
    if (mode < 0) {
        struct stat old {};
        if (::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
            mode = static_cast<int>(old.st_mode & 07777);
    }
    TempFile t = create_temp_beside(target, ec);
    if (t.fd < 0) return false;
    bool ok = write_all(t.fd, bytes);
    if (ok && mode >= 0 && ::fchmod(t.fd, static_cast<mode_t>(mode)) != 0) ok = false;
    if (ok && ::fsync(t.fd) != 0) ok = false;
    if (!ok) ec = last_error();
    if (::close(t.fd) != 0 && ok) {
        ec = last_error();
        ok = false;
    }
    if (ok) ok = replace_file(t.path, target, ec);
    if (!ok) discard_temp(t.path);
    return ok;
}

}  // namespace

bool write_file_replacing(const std::filesystem::path& target, std::string_view bytes,
                          std::error_code& ec) {
    return write_replacing(target, bytes, -1, ec);
}

bool write_file_replacing(const std::filesystem::path& target, std::string_view bytes,
                          unsigned mode, std::error_code& ec) {
    return write_replacing(target, bytes, static_cast<int>(mode & 07777), ec);
}

bool replace_file(const std::filesystem::path& temp, const std::filesystem::path& target,
                  std::error_code& ec) {
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        ec = last_error();
        return false;
    }
    forget(temp);
    ec.clear();
    return true;
}

bool replace_scratch_file(const std::filesystem::path& temp, const std::filesystem::path& target,
                          std::error_code& ec) {
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        // `temp` now names the old file. Anything but a file there (a folder
        // swapped in) is put back and left to the plain rename to refuse.
        if (::unlink(temp.c_str()) == 0) {
            forget(temp);
            ec.clear();
            return true;
        }
        ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE);
    }
    // No target yet, or a file system without the swap.
    return replace_file(temp, target, ec);
}

bool FolderLock::acquire(const std::filesystem::path& folder, const EventPump& pump,
                         const std::function<void()>& waiting, std::error_code& ec) {
    release();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        ec = last_error();
        return false;
    }
    bool told = false;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        if (errno != EWOULDBLOCK && errno != EINTR) {
            ec = last_error();
            ::close(fd);
            return false;
        }
        if (!told && waiting) waiting();
        told = true;
        if (!pump) {
            // No window events to keep running: wait in the kernel, which
            // hands the lock over as soon as it is free (threads of one
            // program taking turns would otherwise lose a poll each time).
            if (::flock(fd, LOCK_EX) == 0) break;
            if (errno == EINTR) continue;
            ec = last_error();
            ::close(fd);
            return false;
        }
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    fd_ = fd;
    ec.clear();
    return true;
}

InstanceLock::Result InstanceLock::try_acquire(const std::filesystem::path& file,
                                               std::error_code& ec) {
    release();
    const int fd = open_shared(file, SharedOpen::read_write, ec, /*create=*/true);
    if (fd < 0) return Result::failed;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const bool busy = errno == EWOULDBLOCK;
        ec = busy ? std::error_code() : last_error();
        ::close(fd);
        return busy ? Result::busy : Result::failed;
    }
    fd_ = fd;
    ec.clear();
    return Result::acquired;
}

void InstanceLock::release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void FolderLock::release() {
    if (fd_ >= 0) ::close(fd_);  // closing the only descriptor drops the lock
    fd_ = -1;
}

}  // namespace platform

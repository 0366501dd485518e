#include "platform/files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <random>
#include <string>
#include <thread>

namespace platform {

namespace {

std::error_code last_error() {
    return std::error_code(errno, std::generic_category());
}

}  // namespace

TempFile create_temp_beside(const std::filesystem::path& target, std::error_code& ec) {
    static std::atomic<unsigned> counter{0};
    static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 random(seed() ^ static_cast<unsigned>(::getpid()) ^ counter++);
    TempFile t;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "." + target.filename().string() + ".";
        for (int i = 0; i < 6; ++i) name += kDigits[random() % (sizeof kDigits - 1)];
        t.path = target.parent_path() / name;
        t.fd = ::open(t.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (t.fd >= 0) {
            ec.clear();
            return t;
        }
        if (errno != EEXIST) break;
    }
    ec = last_error();
    t.path.clear();
    return t;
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

bool write_file_replacing(const std::filesystem::path& target, std::string_view bytes,
                          std::error_code& ec) {
    TempFile t = create_temp_beside(target, ec);
    if (t.fd < 0) return false;
    bool ok = true;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t k = ::write(t.fd, bytes.data() + done, bytes.size() - done);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0)
            ok = false;
        else
            done += static_cast<std::size_t>(k);
    }
    if (ok && ::fsync(t.fd) != 0) ok = false;
    if (!ok) ec = last_error();
    if (::close(t.fd) != 0 && ok) {
        ec = last_error();
        ok = false;
    }
    if (ok) ok = replace_file(t.path, target, ec);
    if (!ok) ::unlink(t.path.c_str());
    return ok;
}

bool replace_file(const std::filesystem::path& temp, const std::filesystem::path& target,
                  std::error_code& ec) {
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        ec = last_error();
        return false;
    }
    ec.clear();
    return true;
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
        if (pump) pump();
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

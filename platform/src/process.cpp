/*
 * Starts child programs and waits for them while keeping a window event pump running, finds
 * programs on PATH, and detects other running copies through /proc. Ejecutar_y_Esperar uses
 * spawn_tied when the child must die with this process and spawn otherwise. It then polls waitpid
 * without blocking every 2 ms, or about 12 ms with pause, calling pump and the stop check between
 * polls. start_detached reaps its child on a detached thread. other_process_runs matches
 * executables by device and inode rather than by path.
 */
#include "platform/process.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

extern char** environ;

namespace platform {

namespace {

using namespace std::chrono_literals;

// Starts argv[0] (looked up in PATH when it holds no "/"); the pid, or -1
// with errno set.
pid_t spawn(const std::vector<std::string>& argv, bool quiet = false) {
    if (argv.empty() || argv[0].empty()) {
        errno = ENOENT;
        return -1;
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    // With quiet set, the child's standard input, output and error are reopened on /dev/null.
    if (quiet) {
        ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    int rc = argv[0].find('/') == std::string::npos
                 ? ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ)
                 : ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number instead of setting errno, so it is copied into errno
    // for the caller.
    if (rc != 0) {
        errno = rc;
        return -1;
    }
    return pid;
}

// Starts argv[0] in a child that the kernel kills when this process ends.
// posix_spawn cannot ask for that, so this forks and does only
// async-signal-safe calls before exec; a failed exec reports its errno
// through a pipe. The pid, or -1 with errno set.
pid_t spawn_tied(const std::vector<std::string>& argv, bool quiet) {
    if (argv.empty() || argv[0].empty()) {
        errno = ENOENT;
        return -1;
    }
    // The PATH lookup allocates memory, so it is done before fork; after fork only
    // async-signal-safe calls are made.
    const std::filesystem::path program = argv[0].find('/') == std::string::npos
                                              ? find_program(argv[0])
                                              : std::filesystem::path(argv[0]);
    if (program.empty()) {
        errno = ENOENT;
        return -1;
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int report[2];
    // O_CLOEXEC closes the child's write end when execve succeeds, so the parent's read returns 0.
    // A failed exec writes its errno through the pipe instead.
    if (::pipe2(report, O_CLOEXEC) != 0) return -1;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int e = errno;
        ::close(report[0]);
        ::close(report[1]);
        errno = e;
        return -1;
    }
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent that exited between fork and prctl would never deliver the death signal, and
        // the child is then reparented, so getppid no longer equals the pid saved before fork.
        if (::getppid() != parent) ::_exit(127);  // the parent is already gone
        // Signal dispositions set to ignore and the signal mask survive execve, so both are reset
        // to give the new program default behaviour.
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        ::sigaction(SIGPIPE, &dfl, nullptr);
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (quiet) {
            const int null = ::open("/dev/null", O_RDWR);
            if (null >= 0) {
                ::dup2(null, 0);
                ::dup2(null, 1);
                ::dup2(null, 2);
                // When /dev/null was opened as descriptor 0, 1 or 2, it is now one of the standard
                // streams and must stay open.
                if (null > 2) ::close(null);
            }
        }
        ::execve(program.c_str(), args.data(), environ);
        const int e = errno;
        [[maybe_unused]] ssize_t w = ::write(report[1], &e, sizeof e);
        ::_exit(127);
    }
    ::close(report[1]);
    int e = 0;
    ssize_t n;
    while ((n = ::read(report[0], &e, sizeof e)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    // A full errno means exec failed. The child, which exits with 127, is reaped so that no zombie
    // is left, and its errno is returned.
    if (n == static_cast<ssize_t>(sizeof e)) {
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        errno = e;
        return -1;
    }
    return pid;
}

int exit_code_of(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A death by signal maps to 128 plus the signal number; for example, SIGKILL (9) gives 137. A
    // status that shows neither an exit nor a signal gives 0.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 0;
}

}  // namespace

RunResult Ejecutar_y_Esperar(const std::vector<std::string>& argv, const EventPump& pump,
                             bool pause, bool quiet, bool tied, const std::function<bool()>& stop) {
    RunResult result;
    pid_t pid = tied ? spawn_tied(argv, quiet) : spawn(argv, quiet);
    if (pid < 0) {
        result.error = errno;
        return result;
    }
    result.started = true;
    for (;;) {
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            result.exit_code = exit_code_of(status);
            if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
            return result;
        }
        // An r of 0 means the child is still running. An EINTR failure simply polls again.
        if (r < 0 && errno != EINTR) return result;  // lost the child: nothing to wait for
        // stop is asked only until it first returns true. The loop then continues so the killed
        // child is reaped, giving exit code 137 and signal 9.
        if (stop && !result.stopped && stop()) {
            // Killed, then reaped by the next poll.
            result.stopped = true;
            ::kill(pid, SIGKILL);
            continue;
        }
        if (pump) pump();
        std::this_thread::sleep_for(2ms);
        // Five more rounds of pump and sleep make about 12 ms between polls.
        if (pause) {
            // The longer pause between two polls, still keeping the windows alive.
            for (int i = 0; i < 5; ++i) {
                if (pump) pump();
                std::this_thread::sleep_for(2ms);
            }
        }
    }
}

bool start_detached(const std::vector<std::string>& argv) {
    pid_t pid = spawn(argv);
    if (pid < 0) return false;
    // The thread blocks on waitpid so the finished child does not remain a zombie; it is detached
    // because nothing waits for it.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

std::filesystem::path find_program(const std::string& name) {
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0 ? std::filesystem::path(name)
                                                 : std::filesystem::path();
    const char* path = std::getenv("PATH");
    // This default directory list is used when PATH is unset.
    std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!dirs.empty()) {
        std::size_t colon = dirs.find(':');
        std::string dir(dirs.substr(0, colon));
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
        // An empty PATH entry means the current directory; with PATH=":/bin", the first candidate
        // is ./name.
        std::filesystem::path candidate = std::filesystem::path(dir.empty() ? "." : dir) / name;
        struct stat st;
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

bool another_copy_running() {
    // A stat on /proc/self/exe follows the link to the running executable, so its device and inode
    // identify this program's file.
    return other_process_runs("/proc/self/exe");
}

bool other_process_runs(const std::filesystem::path& exe) {
    struct stat self;
    if (::stat(exe.c_str(), &self) != 0) return false;
    const pid_t me = ::getpid();
    DIR* proc = ::opendir("/proc");
    if (!proc) return false;
    bool found = false;
    while (dirent* e = ::readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        // Entries that are not wholly numeric, such as "self", are skipped, as is this process's
        // own pid.
        if (*end != '\0' || pid <= 0 || pid == me) continue;
        std::string exe = std::string("/proc/") + e->d_name + "/exe";
        struct stat other;
        // Processes whose exe link cannot be read with stat are skipped, so they never count as a
        // match.
        if (::stat(exe.c_str(), &other) == 0 && other.st_dev == self.st_dev &&
            other.st_ino == self.st_ino) {
            found = true;
            break;
        }
    }
    ::closedir(proc);
    return found;
}

}  // namespace platform

#include "platform/files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../support/temp_folder.hpp"

namespace fs = std::filesystem;
using testsupport::TempFolder;

// A file written under a temporary name replaces whatever stands at the final
// name, a link included, without writing through it.
TEST(Files, TemporaryFileReplacesTheFinalNameWhole) {
    TempFolder t;
    const fs::path victim = t.write("victim.txt", "keep");
    const fs::path target = t / "out.txt";
    fs::create_symlink(victim, target);
    std::error_code ec;
    platform::TempFile tmp = platform::create_temp_beside(target, ec);
    ASSERT_GE(tmp.fd, 0) << ec.message();
    EXPECT_EQ(tmp.path.parent_path(), t.path());
    EXPECT_EQ(tmp.path.filename().string().rfind(".out.txt.", 0), 0u);
    ASSERT_EQ(::write(tmp.fd, "new", 3), 3);
    ::close(tmp.fd);
    EXPECT_TRUE(fs::is_symlink(target));  // nothing changes until the rename
    ASSERT_TRUE(platform::replace_file(tmp.path, target, ec));
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(testsupport::read_file(target), "new");
    EXPECT_EQ(testsupport::read_file(victim), "keep");
    EXPECT_FALSE(fs::exists(tmp.path));

    // Written whole with permission bits of its own, whatever the umask.
    const mode_t umask_before = ::umask(077);
    EXPECT_TRUE(platform::write_file_replacing(target, "#!/bin/sh\n", 0755, ec)) << ec.message();
    ::umask(umask_before);
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0755));
    EXPECT_EQ(testsupport::read_file(target), "#!/bin/sh\n");

    platform::TempFile none = platform::create_temp_beside(t / "missing/out.txt", ec);
    EXPECT_EQ(none.fd, -1);
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);

    // A whole write keeps the permissions of the file it replaces; a file
    // without write permission may not be replaced, a link at the name may.
    const fs::perms lectura = fs::perms::owner_read | fs::perms::group_read;
    fs::permissions(target, lectura | fs::perms::owner_write);
    ASSERT_TRUE(platform::write_file_replacing(target, "newer", ec)) << ec.message();
    EXPECT_EQ(testsupport::read_file(target), "newer");
    EXPECT_EQ(fs::status(target).permissions(), lectura | fs::perms::owner_write);
    EXPECT_TRUE(platform::may_replace(target, ec));
    fs::permissions(target, lectura);
    EXPECT_FALSE(platform::may_replace(target, ec));
    EXPECT_EQ(ec, std::errc::permission_denied);
    fs::create_symlink(victim, t / "link.txt");
    EXPECT_TRUE(platform::may_replace(t / "link.txt", ec));
    EXPECT_TRUE(platform::may_replace(t / "absent.txt", ec));
}

// The replacement for files written anew on every run leaves the new file
// whole at the name and nothing else behind, whatever stood there before; a
// folder at the name is refused and stays as it was.
TEST(Files, ScratchReplaceLeavesTheNewFileAndNothingElse) {
    enum class Antes { nada, archivo, enlace, carpeta };
    for (Antes antes : {Antes::nada, Antes::archivo, Antes::enlace, Antes::carpeta}) {
        SCOPED_TRACE(static_cast<int>(antes));
        TempFolder t;
        const fs::path victim = t.write("victim.txt", "keep");
        const fs::path target = t / "out.txt";
        if (antes == Antes::archivo) t.write("out.txt", "old");
        if (antes == Antes::enlace) fs::create_symlink(victim, target);
        if (antes == Antes::carpeta) {
            fs::create_directory(target);
            t.write("out.txt/inside", "x");
        }
        std::error_code ec;
        platform::TempFile tmp = platform::create_temp_beside(target, ec);
        ASSERT_GE(tmp.fd, 0) << ec.message();
        ASSERT_EQ(::write(tmp.fd, "new", 3), 3);
        ::close(tmp.fd);
        const bool hecho = platform::replace_scratch_file(tmp.path, target, ec);
        EXPECT_EQ(testsupport::read_file(victim), "keep");
        std::vector<std::string> nombres;
        for (const auto& e : fs::directory_iterator(t.path()))
            nombres.push_back(e.path().filename());
        std::sort(nombres.begin(), nombres.end());
        if (antes == Antes::carpeta) {
            EXPECT_FALSE(hecho);
            EXPECT_TRUE(ec);
            EXPECT_EQ(testsupport::read_file(target / "inside"), "x");
            EXPECT_EQ(testsupport::read_file(tmp.path), "new");  // left for the caller
            platform::discard_temp(tmp.path);
            continue;
        }
        ASSERT_TRUE(hecho) << ec.message();
        EXPECT_FALSE(fs::is_symlink(target));
        EXPECT_EQ(testsupport::read_file(target), "new");
        EXPECT_EQ(nombres, (std::vector<std::string>{"out.txt", "victim.txt"}));
    }
}

namespace {

// The random part of n temporaries made for `target` and discarded at once.
std::vector<std::string> temp_suffixes(const fs::path& target, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
        std::error_code ec;
        platform::TempFile tmp = platform::create_temp_beside(target, ec);
        if (tmp.fd < 0) return {};
        ::close(tmp.fd);
        platform::discard_temp(tmp.path);
        const std::string name = tmp.path.filename();
        out.push_back(name.substr(name.rfind('-') + 1));
    }
    return out;
}

}  // namespace

// Names drawn by threads and by a forked child repeat neither one another nor
// the parent's: the random part alone tells them apart.
TEST(Files, TemporaryNamesDifferAcrossThreadsAndForks) {
    TempFolder t;
    const fs::path target = t / "out.txt";
    std::vector<std::string> parent = temp_suffixes(target, 50);
    ASSERT_EQ(parent.size(), 50u);

    std::vector<std::string> threads[2];
    std::thread a([&] { threads[0] = temp_suffixes(target, 50); });
    std::thread b([&] { threads[1] = temp_suffixes(target, 50); });
    a.join();
    b.join();

    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        std::string all;
        for (const std::string& s : temp_suffixes(target, 50)) all += s;
        const bool whole =
            ::write(pipe_fds[1], all.data(), all.size()) == static_cast<ssize_t>(all.size());
        ::_exit(whole ? 0 : 1);
    }
    ::close(pipe_fds[1]);
    std::string from_child(300, '\0');
    std::size_t got = 0;
    for (ssize_t n; got < from_child.size() && (n = ::read(pipe_fds[0], from_child.data() + got,
                                                           from_child.size() - got)) > 0;)
        got += static_cast<std::size_t>(n);
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(got, from_child.size());
    // The parent's next draws, as the child would have made them without a reseed.
    const std::vector<std::string> parent_next = temp_suffixes(target, 50);

    std::vector<std::string> all = parent;
    for (const auto& v : {threads[0], threads[1], parent_next})
        all.insert(all.end(), v.begin(), v.end());
    for (std::size_t i = 0; i < from_child.size(); i += 6) all.push_back(from_child.substr(i, 6));
    ASSERT_EQ(all.size(), 250u);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

// The lock waits while another process holds it, letting events run and
// saying once that it waits.
TEST(Files, FolderLockWaitsForAnotherHolder) {
    TempFolder t;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t other = ::fork();
    if (other == 0) {
        const int fd = ::open(t.path().c_str(), O_RDONLY | O_DIRECTORY);
        ::flock(fd, LOCK_EX);
        [[maybe_unused]] auto n = ::write(ready[1], "x", 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::_exit(0);
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    int waits = 0, pumps = 0;
    platform::FolderLock lock;
    std::error_code ec;
    ASSERT_TRUE(lock.acquire(
        t.path(), [&] { ++pumps; }, [&] { ++waits; }, ec));
    EXPECT_TRUE(lock.held());
    EXPECT_EQ(waits, 1);
    EXPECT_GT(pumps, 0);
    int status;
    ::waitpid(other, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);

    // Held: another descriptor cannot take it; released: it can.
    const int fd = ::open(t.path().c_str(), O_RDONLY | O_DIRECTORY);
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    lock.release();
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);

    platform::FolderLock missing;
    EXPECT_FALSE(missing.acquire(t / "none", {}, {}, ec));
    EXPECT_FALSE(missing.held());
}

// Without an event pump the lock is waited for in the kernel; threads of one
// program, each with its own lock, take turns.
TEST(Files, FolderLockWithoutPumpBlocksUntilReleased) {
    testsupport::TempFolder t;
    platform::FolderLock primero;
    std::error_code ec;
    ASSERT_TRUE(primero.acquire(t.path(), {}, {}, ec));
    std::atomic<bool> tomado{false};
    std::atomic<int> esperas{0};
    std::thread otro([&] {
        platform::FolderLock segundo;
        std::error_code e;
        if (segundo.acquire(
                t.path(), {}, [&] { ++esperas; }, e))
            tomado = true;
    });
    while (esperas == 0) std::this_thread::yield();
    EXPECT_FALSE(tomado);  // still waiting while the first holds it
    primero.release();
    otro.join();
    EXPECT_TRUE(tomado);
    EXPECT_EQ(esperas, 1);
}

// A file in a shared folder opens only when it is a regular file reached
// without a link at its last component; a FIFO there neither blocks the open
// nor a later read (the descriptor is back in blocking mode for plain files).
TEST(Files, SharedOpenTakesOnlyRegularFiles) {
    TempFolder t;
    const fs::path plain = t.write("plain.txt", "abc");
    const fs::path fifo = t / "fifo.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path link = t / "link.txt";
    fs::create_symlink(plain, link);
    fs::create_directory(t / "dir.txt");
    struct Case {
        fs::path path;
        platform::SharedOpen how;
        std::errc error;  // {} when the open succeeds
    };
    const Case cases[] = {
        {plain, platform::SharedOpen::read, {}},
        {plain, platform::SharedOpen::append, {}},
        {fifo, platform::SharedOpen::read, std::errc::no_such_device_or_address},
        {fifo, platform::SharedOpen::append, std::errc::no_such_device_or_address},
        {link, platform::SharedOpen::read, std::errc::too_many_symbolic_link_levels},
        {link, platform::SharedOpen::append, std::errc::too_many_symbolic_link_levels},
        {t / "dir.txt", platform::SharedOpen::read, std::errc::is_a_directory},
        {t / "missing.txt", platform::SharedOpen::append, std::errc::no_such_file_or_directory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        std::error_code ec;
        const int fd = platform::open_shared(c.path, c.how, ec);
        if (c.error == std::errc{}) {
            ASSERT_GE(fd, 0) << ec.message();
            EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
            EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
            ::close(fd);
        } else {
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(ec, std::make_error_code(c.error));
        }
    }
}

// The instance lock is held by one process at a time and freed when its
// holder ends; a link planted at the lock file's name is refused.
TEST(Files, InstanceLockHasOneHolderAcrossProcesses) {
    TempFolder t;
    const fs::path lock = t / ".lock";
    int listo[2], fin[2];
    ASSERT_EQ(::pipe(listo), 0);
    ASSERT_EQ(::pipe(fin), 0);
    const pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
        ::close(fin[1]);
        platform::InstanceLock l;
        std::error_code ec;
        const char r = l.try_acquire(lock, ec) == platform::InstanceLock::Result::acquired;
        (void)!::write(listo[1], &r, 1);
        char c;
        (void)!::read(fin[0], &c, 1);
        ::_exit(0);
    }
    ::close(fin[0]);
    char r = 0;
    ASSERT_EQ(::read(listo[0], &r, 1), 1);
    ASSERT_EQ(r, 1);
    std::error_code ec;
    platform::InstanceLock mio;
    EXPECT_EQ(mio.try_acquire(lock, ec), platform::InstanceLock::Result::busy);
    EXPECT_FALSE(ec);
    EXPECT_FALSE(mio.held());
    ::close(fin[1]);
    int status = 0;
    ::waitpid(hijo, &status, 0);
    EXPECT_EQ(mio.try_acquire(lock, ec), platform::InstanceLock::Result::acquired);
    EXPECT_TRUE(mio.held());
    mio.release();

    fs::remove(lock);
    fs::create_symlink(t.write("otro", ""), lock);
    EXPECT_EQ(mio.try_acquire(lock, ec), platform::InstanceLock::Result::failed);
    EXPECT_EQ(ec, std::errc::too_many_symbolic_link_levels);
}

namespace {

// The id of a process that has ended.
pid_t ended_process() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

}  // namespace

// Temporaries of a process that is gone are removed by the next one made for
// the same file, files and folders alike, even after the folder was read for
// another file; those of live processes, links and other names stay.
TEST(Files, LeftoverTemporariesOfEndedProcessesAreRemoved) {
    TempFolder t;
    const std::string gone = std::to_string(ended_process());
    const std::string me = std::to_string(::getpid());
    const fs::path target = t / "out.txt";
    t.write(".out.txt." + gone + "-abc123", "left");
    t.write(".out.txt." + gone + "-dir456/inner.zip", "left");
    t.write(".out.txt." + me + "-abc123", "mine");
    t.write(".out.txt.1-abc123", "init's");
    t.write(".out.txt." + gone + "-toolong1", "other name");
    t.write(".other.txt." + gone + "-abc123", "another file's");
    fs::create_symlink(t / "out.txt", t / (".out.txt." + gone + "-link12"));
    EXPECT_EQ(platform::temp_owner(target, ".out.txt." + gone + "-abc123"), std::stol(gone));
    EXPECT_EQ(platform::temp_owner(target, ".out.txt.12-ABC123"), 0);

    std::error_code ec;
    platform::TempFile tmp = platform::create_temp_beside(target, ec);
    ASSERT_GE(tmp.fd, 0);
    ::close(tmp.fd);
    platform::discard_temp(tmp.path);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(t.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = {
        ".other.txt." + gone + "-abc123", ".out.txt." + gone + "-link12",
        ".out.txt." + gone + "-toolong1", ".out.txt." + me + "-abc123", ".out.txt.1-abc123"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);

    // Another file's leftovers in the same folder go with its own temporary.
    platform::TempFile other = platform::create_temp_beside(t / "other.txt", ec);
    ASSERT_GE(other.fd, 0);
    ::close(other.fd);
    platform::discard_temp(other.path);
    EXPECT_FALSE(fs::exists(t / (".other.txt." + gone + "-abc123")));
    EXPECT_TRUE(fs::exists(t / (".out.txt." + gone + "-toolong1")));
}

// Temporaries of the earlier ".NAME.XXXXXX" shape carry no process id: the
// next temporary of NAME removes them once they were not written for a day;
// newer ones, links, other shapes and other files' stay.
TEST(Files, PidlessLeftoversAreRemovedOnceADayOld) {
    TempFolder t;
    const auto viejo = fs::file_time_type::clock::now() - std::chrono::hours(25);
    const std::vector<std::string> nombres = {".upload.879.abc123", ".upload.879.def456",
                                              ".upload.879.abc12",  ".upload.879.ABC123",
                                              ".otro.879.abc123",   ".upload.879.link99"};
    for (const std::string& n : nombres) {
        if (n.ends_with("link99"))
            fs::create_symlink(t / "nada", t / n);
        else
            t.write(n, "resto");
        if (n != ".upload.879.def456" && !n.ends_with("link99")) fs::last_write_time(t / n, viejo);
    }
    std::error_code ec;
    platform::TempFile tmp = platform::create_temp_beside(t / "upload.879", ec);
    ASSERT_GE(tmp.fd, 0);
    ::close(tmp.fd);
    platform::discard_temp(tmp.path);
    std::vector<std::string> quedan;
    for (const auto& e : fs::directory_iterator(t.path())) quedan.push_back(e.path().filename());
    std::sort(quedan.begin(), quedan.end());
    std::vector<std::string> esperado(nombres.begin() + 1, nombres.end());
    std::sort(esperado.begin(), esperado.end());
    EXPECT_EQ(quedan, esperado);
}

namespace {

// Runs `body` in a child that makes temporaries (a file "a.txt", a folder for
// "b.zip" holding a file, and "c.txt" renamed into place) with the signals'
// clean-up installed, then sends it the signals in `signals`. The signal that
// ended it and the names left in the folder.
std::pair<int, std::vector<std::string>> temporaries_after(const std::function<void()>& body,
                                                           std::initializer_list<int> signals,
                                                           bool hangup_ignored = false) {
    TempFolder t;
    int ready[2];
    if (::pipe(ready) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGHUP, hangup_ignored ? SIG_IGN : SIG_DFL);
        platform::remove_temps_on_signals();
        std::error_code ec;
        platform::TempFile a = platform::create_temp_beside(t / "a.txt", ec);
        const fs::path folder = platform::create_temp_folder_beside(t / "b.zip", ec);
        platform::track_temp(folder / "b.zip");
        ::close(::open((folder / "b.zip").c_str(), O_WRONLY | O_CREAT, 0600));
        platform::TempFile c = platform::create_temp_beside(t / "c.txt", ec);
        const bool ok = a.fd >= 0 && c.fd >= 0 && !folder.empty() &&
                        platform::replace_file(c.path, t / "c.txt", ec);
        body();
        (void)!::write(ready[1], ok ? "1" : "0", 1);
        for (;;) ::pause();
    }
    ::close(ready[1]);  // a child that ends early ends the read below
    char r = 0;
    const bool made = ::read(ready[0], &r, 1) == 1 && r == '1';
    if (!made) ADD_FAILURE() << "the child made no temporaries";
    for (int sig : signals)
        if (made) ::kill(child, sig);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(t.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    ::close(ready[0]);
    return {WIFSIGNALED(status) ? WTERMSIG(status) : 0, names};
}

}  // namespace

// SIGTERM, SIGINT and SIGHUP remove the temporaries the process still holds,
// then end it by the same signal.
TEST(Files, SignalsRemoveTheRunningProcessesTemporaries) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        const auto [ended_by, names] = temporaries_after([] {}, {sig});
        EXPECT_EQ(ended_by, sig);
        EXPECT_EQ(names, std::vector<std::string>{"c.txt"}) << sig;
    }
}

// A program that ends at once (no unwinding) removes its temporaries on
// request; one made afterwards is again removed by a signal. A hangup the
// program was started to ignore (nohup) stays ignored.
TEST(Files, TemporariesGoAtOnceOnRequestAndAnIgnoredHangupStaysIgnored) {
    const TempFolder other;
    const auto [sig, names] = temporaries_after(
        [&] {
            platform::remove_temps_now();
            std::error_code ec;
            platform::TempFile d = platform::create_temp_beside(other / "d.txt", ec);
            if (fs::directory_iterator(other.path()) == fs::directory_iterator()) ::_exit(3);
        },
        {SIGTERM});
    EXPECT_EQ(sig, SIGTERM);
    EXPECT_EQ(names, std::vector<std::string>{"c.txt"});
    EXPECT_EQ(fs::directory_iterator(other.path()), fs::directory_iterator());

    const auto [ignored, kept] = temporaries_after(
        [] {
            struct sigaction hangup {};
            if (::sigaction(SIGHUP, nullptr, &hangup) != 0 || hangup.sa_handler != SIG_IGN)
                ::_exit(4);
        },
        {SIGTERM}, true);
    EXPECT_EQ(ignored, SIGTERM);
    EXPECT_EQ(kept, std::vector<std::string>{"c.txt"});
}

// Files written whole or not at all, and an advisory lock on a folder.
//
// A file that others read or send is written under a temporary name in its
// own folder and renamed into place once complete: readers never see half a
// file, and a link, FIFO or file planted at the final name is replaced rather
// than followed or opened.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

#include "platform/process.hpp"

namespace platform {

struct TempFile {
    int fd = -1;                 // open for writing; the caller closes it
    std::filesystem::path path;  // the temporary name
};

// Creates a new, empty file beside `target` under a hidden name that cannot
// be guessed (".NAME.PID-XXXXXX", PID the creating process), exclusively
// (never through an existing entry), with the permissions of a new file (0666
// less the umask). Temporary files of `target` left by processes that are
// gone are removed first. The file is removed if the process is ended by
// SIGINT or SIGTERM while it is still a temporary (see
// remove_temps_on_signals). Files of the earlier shape ".NAME.XXXXXX" (no
// process id to ask) are removed too once not written for a day. fd -1 and
// `ec` on failure.
TempFile create_temp_beside(const std::filesystem::path& target, std::error_code& ec);

// The same for a folder (mode 0700), for a program that writes its own file
// into it: ".NAME.PID-XXXXXX" beside `target`.
std::filesystem::path create_temp_folder_beside(const std::filesystem::path& target,
                                                std::error_code& ec);

// The process that made `name`, a temporary of `target` as the two functions
// above name them; 0 for any other name.
long temp_owner(const std::filesystem::path& target, std::string_view name);

// The process that made `name` when it is a temporary of any file as the two
// functions above name them (".NAME.PID-XXXXXX"); 0 for any other name.
long any_temp_owner(std::string_view name);

// The process id that `rest` starts with when it reads "PID-N" (digits, one
// dash, digits), the shape of older temporary names; 0 for anything else.
long numbered_temp_owner(std::string_view rest);

// Whether remove_stale_temps removes links. A program that makes links under
// temporary names removes its own; others leave links alone.
enum class StaleLinks { keep, remove };

// Removes the entries of `folder` that `owner` recognises as temporaries
// (giving the process that made them, 0 for other names) when that process is
// gone: files are removed, folders with what they hold, links (never what
// they point to) only when asked; anything else is left alone. The number
// removed.
std::size_t remove_stale_temps(const std::filesystem::path& folder,
                               const std::function<long(std::string_view)>& owner,
                               StaleLinks links = StaleLinks::keep);

// Counts `temp` among this process's temporaries (a file another program
// writes into a temporary folder, say), until renamed or discarded.
void track_temp(const std::filesystem::path& temp);

// Removes a temporary file or (empty) folder and forgets it.
void discard_temp(const std::filesystem::path& temp);

// Makes SIGINT, SIGTERM and SIGHUP remove this process's temporaries (those
// made by the functions above and not yet renamed into place or discarded),
// then end the process as the signal would have. A hangup that the process
// was started to ignore (nohup) stays ignored.
void remove_temps_on_signals();

// Removes this process's temporaries at once, as those signals would, for a
// program that is about to end without returning through its callers.
void remove_temps_now();

// Writes all of `bytes` to `fd`, again after short or interrupted writes.
// False with errno set when a write fails (ENOSPC when one writes nothing).
bool write_all(int fd, std::string_view bytes);

// How a file in a folder users share is opened.
enum class SharedOpen { read, append, read_write };

// Opens a file in a folder others may write to: a link at the last component
// is not followed, the open never waits (a FIFO or device planted there would
// block a reader or writer forever), and only a regular file is accepted (ELOOP
// for a link, EISDIR for a folder, ENXIO for a FIFO, device or socket). The
// descriptor is returned in blocking mode, close-on-exec; -1 and `ec` on
// failure. With `create`, a missing file is created (never through a link or
// over an entry that appears meanwhile) for `append` and `read_write`.
int open_shared(const std::filesystem::path& p, SharedOpen how, std::error_code& ec,
                bool create = false);

// Whether the file at `target` may be replaced as writing into it would be
// allowed: renaming over a file does not ask the file itself, so a regular
// file with no write permission bit, or one the user cannot write (the bits
// are tested too, since the superuser may write anything), gives false with
// `ec` (EACCES, or the reason access() gives). A missing file, or anything
// else at the name (a link is not followed), may be replaced.
bool may_replace(const std::filesystem::path& target, std::error_code& ec);

// Writes `bytes` as the whole new content of `target`: a temporary file
// beside it, synced, then renamed into place (a link or FIFO planted at the
// name is replaced, never written through); a regular file replaced keeps its
// permissions. False with `ec`; `target` is then as it was and no temporary
// file is left.
bool write_file_replacing(const std::filesystem::path& target, std::string_view bytes,
                          std::error_code& ec);
// The same, the new file given the permission bits `mode` before it takes the
// name (an entry made executable, say).
bool write_file_replacing(const std::filesystem::path& target, std::string_view bytes,
                          unsigned mode, std::error_code& ec);

// Renames `temp` to `target` in one step. False with `ec` when it cannot; the
// temporary file is then left for the caller to remove (discard_temp).
bool replace_file(const std::filesystem::path& temp, const std::filesystem::path& target,
                  std::error_code& ec);

// replace_file for a file that is written anew on every run (a report), where
// losing the new content to a power cut costs nothing: an existing `target` is
// swapped with `temp` and the old content removed, so the file system is not
// asked to write the new content out first, as some do on a rename that
// replaces a file (ext4 spends a quarter of a millisecond on it). Readers see
// the old or the new file whole, as with replace_file.
bool replace_scratch_file(const std::filesystem::path& temp, const std::filesystem::path& target,
                          std::error_code& ec);

// An exclusive advisory lock (flock) on a folder, held until released or
// destroyed. Other processes that take the same lock wait for it.
class FolderLock {
  public:
    FolderLock() = default;
    ~FolderLock() { release(); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock, waiting as long as another holder keeps it: polls with a
    // short sleep, letting `pump` run window events between polls, or, with no
    // pump, blocks until the lock is free; `waiting` (may be empty) is called
    // once when the lock is not free at once. False with `ec` when the folder
    // cannot be opened or locked. Holders in one program must each take their
    // own FolderLock.
    bool acquire(const std::filesystem::path& folder, const EventPump& pump,
                 const std::function<void()>& waiting, std::error_code& ec);
    void release();
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// An exclusive advisory lock (flock) on a lock file, taken without waiting
// and held while the object lives: one holder at a time across processes,
// whatever program or copy of a program they run. The lock file is opened as
// open_shared does (created when missing) and never removed, so that every
// holder locks the same file.
class InstanceLock {
  public:
    enum class Result { acquired, busy, failed };
    InstanceLock() = default;
    ~InstanceLock() { release(); }
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // `busy` when another process holds it; `failed` with `ec` when the lock
    // file cannot be opened or locked.
    Result try_acquire(const std::filesystem::path& file, std::error_code& ec);
    void release();
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

}  // namespace platform

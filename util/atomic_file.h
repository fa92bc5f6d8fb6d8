#pragma once
// Replacing the whole content of a file at once, for every file the program writes (the settings,
// the screenshots). A crash, a full disk or a failing disk leaves the old content or the new one,
// never a mix and never an empty file. No Qt.
//
// How: the new content goes into a new file in the target's folder, unnamed while it is written
// where the file system allows that (else named ".<name>.<16 hex digits>.tmp"); it is flushed to
// disk, given the old file's owner, group and permission bits, then renamed over the target, and
// the folder is flushed so the rename lasts too.
//
// - A file without any write bit (mode 0444) is never replaced, also not for root; neither is a file
//   the user may not write, a folder, a disk (a block device) or a socket.
// - A stream is written where it stands, as any command's output is, never replaced: a descriptor of
//   this process that /dev/stdout, /dev/stderr or /dev/fd/N name (appended where it was opened for
//   appending, also when its file has been deleted or is a pipe), a terminal, /dev/null, a named pipe.
//   Another link of /proc is refused (EINVAL).
// - A symbolic link stays a link: the file it finally points to is replaced, and a dangling link gets
//   the file it names created (in a folder that exists). A link that belongs neither to the user nor
//   to the owner of its folder is not followed, in any folder: another user who may make entries in a
//   shared folder could otherwise make a save overwrite a file of the user's own (the kernel guards
//   only world-writable sticky folders such as /tmp so, with fs.protected_symlinks). Such a save is
//   refused with EACCES and nothing is written.
// - A file with several hard links: the name written to gets the new content as a new file and the
//   other names keep the old content. Writing into the shared file in place could leave it half
//   written, which is what this writer exists to prevent.
// - The owner is kept where the system allows (root, or the user's own file); group and permission
//   bits are kept whenever the user may set them.
// - A killed save can leave its named temporary behind; the next save of the same file removes it
//   before it starts, so at most one stays after any crash. A save in progress locks its temporary,
//   so another process's running save is never disturbed.
// - On any failure the old file stays untouched and no temporary is left. (A stream keeps what it was
//   given before a write failed, as it does for any command.)
#include <string>
#include <string_view>

namespace dp {

// Replaces the file at `path` (in its on-disk byte encoding) with `content`. True on success;
// false on failure, with the errno value in *error when given.
bool ReplaceFileAtomically(const std::string& path, std::string_view content, int* error = nullptr);

// Whether ReplaceFileAtomically(path, ...) would be allowed to replace the file, judged without
// writing anything: the same checks of the file, and a folder the user may create files in. False,
// with the errno value in *error when given, when it would be refused.
bool CanReplaceFile(const std::string& path, int* error = nullptr);

// Whether a write to a named pipe that no program reads yet waits for a reader, as command-line
// tools do (true), or fails at once with ENXIO, so that a window never hangs (false, the default).
void WaitForPipeReader(bool wait);

// Whether a write of `path` goes into a stream (see above) rather than replacing a file.
bool IsStreamTarget(const std::string& path);

// Whether `a` and `b` name the same file, whatever their spelling: the same file on disk (device and
// inode) where either exists, the same name in the same folder (resolved through every link) where
// neither does yet.
bool SameFile(const std::string& a, const std::string& b);

namespace atomic_file_detail {
// Whether the unnamed temporary may be used (true by default); tests switch it off to check the
// named one, which the program falls back to on file systems without unnamed files.
void AllowUnnamedTemporary(bool allow);
// True when `entry` is the name of a temporary that a save of `name` makes.
bool IsTemporaryOf(std::string_view entry, std::string_view name);
} // namespace atomic_file_detail

} // namespace dp

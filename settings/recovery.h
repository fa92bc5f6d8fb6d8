#pragma once
// The recovery file: the state of the running program (the settings record: the chain, the choices
// and the window), written shortly after every change so that an end that writes no settings (a
// kill, a crash, a power cut) loses at most the last moments. It lives in the user's state folder
// ($XDG_STATE_HOME, else ~/.local/state, in a folder "raschet-dp" of mode 0700, or beside it when that
// one is not the user's alone: RecoveryPlace), one file per
// settings file, named after that file and a hash of its path, so two programs on different settings
// files keep theirs apart. A clean end, which writes the settings, removes it; a start that finds one
// newer than the settings it reads takes the chain from it.
//
// The file is a settings file (the same sections and keys) followed by a section "Recovery" that
// names the settings file it belongs to, tells which version of that file it was written over, and
// holds a checksum of everything above it: a file cut short or changed by anything but this program
// is recognised as broken and never restored from.
#include "settings/settings_keys.h"

#include <string>

namespace dp {

// The user's state folder: XDG_STATE_HOME when it is an absolute path (a relative one is ignored),
// else HOME/.local/state when HOME is absolute; empty when neither gives one. Either may be null.
std::string UserStateFolder(const char* xdgStateHome, const char* home);

// Where the recovery files go. The usual folder is the one set by SetRecoveryFolder, else "raschet-dp"
// in the user's state folder. A folder that is not the user's alone (another user's, one others may
// write in, a file in its place) is passed over, and the folder beside it of the same name and the
// user's number ("raschet-dp-1000") is used instead, unless it is not the user's alone either.
struct TRecoveryPlace {
    std::string Folder;  // the folder used; empty: none (no recovery is kept)
    std::string Refused; // the usual folder when it was passed over, else empty
    std::string Why; // why it was, in Russian ("папка принадлежит другому пользователю")
};
TRecoveryPlace RecoveryPlace();
// The folder of the recovery files: RecoveryPlace().Folder.
std::string RecoveryFolder();
// Points the recovery files at another folder (tests); an empty path returns to the user's.
void SetRecoveryFolder(const std::string& folder);
// Makes the folder of the recovery files (mode 0700) when it is missing: 0 when it is there and the
// user's alone, else the errno value (ENOENT when there is none, EACCES when it is not the user's).
int PrepareRecoveryFolder();

// The recovery file of a settings file in `folder`: "<settings name without .ini>-<16 hex digits>.ini",
// the digits a hash of the settings file's absolute path. Empty when the folder or the path is.
std::string RecoveryPathFor(const std::string& settingsPath, const std::string& folder);
// The recovery file of this run's settings file (SettingsPath()) in RecoveryFolder().
std::string RecoveryPath();

// The content of a recovery file of record for the settings file settingsPath.
std::string RecoveryText(const TSettingsRecord& record, const std::string& settingsPath);

// Writes record into this run's recovery file (RecoveryPath()), its folders made with mode 0700 when
// missing (PrepareRecoveryFolder), replacing the file atomically. False with the errno value in *error
// when given (EINVAL when this run has no recovery file, EACCES when its folder is not the user's alone).
bool WriteRecovery(const TSettingsRecord& record, int* error = nullptr);
// Removes this run's recovery file; true when none is left.
bool RemoveRecovery();

// What a start finds of the last run.
struct TRecovery {
    enum class TKind {
        None,   // no recovery file (or none that belongs to this settings file)
        Stale,  // the settings file has been written since: that run's end wrote its state
        Broken, // one that cannot be read, is too large or fails its checksum
        Found,  // one written after the settings file: it restores Record
    };
    TKind Kind = TKind::None;
    TSettingsRecord Record; // Found: the recovered record
    std::string Path;       // the recovery file looked at (Found, Broken: the one found, which may be
                            // another than this run's RecoveryPath())
    int Error = 0;          // Broken: the errno value of a failed read, else 0
};

// Looks for this run's recovery file and reads it: in the usual folder and the one beside it (never in
// one that is not the user's alone), for the settings file this run saves and for the one it reads
// when that is another (a copy beside the program whose file was made read-only: its last close could
// not save there and left a recovery file for it, and this start saves in the user's configuration
// folder). A file to restore wins over a broken one, a broken one over a stale one. It is newer than
// the settings when the settings file is still the one it was when the recovery file was written (or
// still missing); a save since has replaced it. A file that cannot be read counts as stale when the
// settings file was modified after it, else as broken. The record is read over start (the window as
// designed), and its window placed on the screens as LoadSettings places a stored one.
TRecovery FindRecovery(const TSettingsRecord& start);

// Moves a broken recovery file out of the way, to its name with ".broken" appended (replacing an
// earlier one), so that it stays for the user to look at and this run's own state is kept apart.
// Returns the new path, or an empty text when it could not be moved.
std::string SetBrokenRecoveryAside(const std::string& path);

} // namespace dp

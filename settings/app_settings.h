#pragma once
// Loading and saving the program's settings: the chain, the options and the window geometry, in an
// INI file beside the executable (same folder, same base name, extension ".ini"), or in the user's
// configuration folder when the program cannot save beside itself (settings/settings_location.h).
#include "settings/profile/profile.h"
#include "settings/save_failure.h"
#include "settings/settings_keys.h"
#include "settings/settings_location.h"

#include <optional>
#include <string>
#include <vector>

namespace dp {

// The settings file of an executable: its extension replaced by ".ini", or ".ini" appended to a
// name without one ("raschet-dp" -> "raschet-dp.ini"). A dot that starts the name is no extension.
std::string SettingsPathFor(const std::string& executable);

// Where the settings of this run are read and saved: the location set by SetSettingsLocation or
// SetSettingsPath, else the one chosen for the running executable (ChooseSettingsLocation) at the
// first call, the load at start-up, and kept for the whole run.
TSettingsLocation SettingsLocation();
// The file the settings are saved to.
std::string SettingsPath();
// Points loading and saving at other files (tests).
void SetSettingsLocation(const TSettingsLocation& location);
// Points loading and saving at one file (tests); an empty path returns to the executable's.
void SetSettingsPath(const std::string& path);

// What a start-up read of the settings gives.
struct TLoadedSettings {
    TSettingsRecord Record;
    // The file exists but could not be read: nothing of it was taken, the chain is one regenerator
    // with the initial inputs and the choices and the window stay as start had them.
    bool ReadFailed = false;
};

// Reads the stored settings, starting from start (the window as designed, its chain empty): U_RP, the
// stored regenerators, each key missing from the file keeping the initial inputs, the source rating,
// the choke and the window's outer size and place (its designed size on the primary screen when the
// stored window would be smaller than usable or lie too far off every screen to be reached; the
// designed outer size is start's; shrunk to the free area of its screen when larger: PlaceWindow),
// and whether it was maximised. A missing file, section or key gives the default. The chain has at
// least one regenerator.
TLoadedSettings LoadSettings(const TSettingsRecord& start);

// A stored window where the user can reach and use it: a size clamped to the desktop and a place to
// what X11 can address; the designed size (designed's) centred on the primary screen when less than a
// title bar's height over a hand's width of it would lie on a screen or it would be too small to use;
// and a window larger than the free area of its screen shrunk to that area and moved into it. A window
// that fits keeps its place, also partly off the screen. The maximised state is kept as stored.
TWindowGeometry PlaceWindow(const TWindowGeometry& stored, const TWindowGeometry& designed);

// Reads the keys of the given sections from reader into record, each over the value record holds (a
// Reg key: over regenerator n's inputs, once the count is read). withWindow adds the program's own
// sections, which a chain file has not: the window's (FSize) and the list of recent chain files. False
// when the file could not be read. The record's chain holds at least one regenerator after it, read or
// not.
bool ReadKeys(const TProfileReader& reader, TSettingsRecord& record, bool withWindow);

// One key as SaveSettings writes it.
struct TSetting {
    std::string section;
    std::string key;
    std::string value;
    bool operator==(const TSetting&) const = default;
};

// Every key SaveSettings writes, in the order it writes them: COMMON (U_RP, NumRegs, P_RP, R_LRP),
// REG1 ... REGn (RR_ENT, RR, RR_LEN, RR_DIA, RL_P each), and with the window's keys FSize (Width,
// Height, Left, Top, Maximized), then, when the record has a list of recent chain files, RecentChains
// (File1 ... File8, the places the list does not fill empty).
std::vector<TSetting> SettingsToWrite(const TSettingsRecord& record, bool withWindow = true);

// The chain as the settings file gives it back: each real at the settings' fifteen digits.
TChainInputs AsSettingsKeepIt(const TChainInputs& chain);

// Writes the record into the settings file, keeping every other line of it (the user's own file
// starts as a copy of the file it was read from, and its folder is made when missing). The file is
// replaced at once or not at all. Returns what failed, or nothing when the file was written; telling
// the user is the caller's choice.
std::optional<TSaveFailure> SaveSettings(const TSettingsRecord& record);

} // namespace dp

#pragma once
// Where the settings file lives. A copy of the program in a folder of its own that the user may write
// keeps its settings beside the executable; an installed program, and one in a folder the user may
// not write, keeps them in the user's configuration folder, starting from the file beside the
// executable when the user has none yet (the values a packager or an administrator ships). The
// installed program never writes beside itself, also when root runs it: a file there would be every
// user's starting values. No Qt.
#include <string>

namespace dp {

struct TSettingsLocation {
    std::string readPath;      // the file the settings are loaded from at start-up
    std::string writePath;     // the file they are saved to
    bool createFolder = false; // the folders of writePath are created (mode 0700) when missing
    bool operator==(const TSettingsLocation&) const = default;
};

// A folder of the user's by the XDG rule: the variable's value (xdgValue) when it is an absolute path
// (a relative one is ignored), else HOME/underHome when HOME is absolute; empty when neither gives
// one. Either may be null. Trailing slashes are dropped.
std::string XdgUserFolder(const char* xdgValue, const char* home, const char* underHome);

// The user's configuration folder: XDG_CONFIG_HOME, else HOME/.config (XdgUserFolder).
std::string UserConfigFolder(const char* xdgConfigHome, const char* home);

// Where the installed program's desktop entry lies, relative to the folder of its executable
// ("../share/applications/<id>.desktop"): the package and "cmake --install" put both there, under
// whatever prefix.
std::string InstalledEntryFromProgramFolder();

// Whether an executable in `folder` is an installed program: the folder (its real path) is one of the
// system's program folders (/usr/bin, /usr/local/bin, /bin, ...), or the installed desktop entry lies
// at InstalledEntryFromProgramFolder() from it. A copy in a folder of its own is not.
bool IsInstalledProgramFolder(const std::string& folder);

// The location for the settings file beside the executable (`besideExecutable`, as SettingsPathFor
// gives it): that file itself when the program is not installed (IsInstalledProgramFolder) and the
// file can be saved there; otherwise the file of the same name in the folder named after the file
// (its name without ".ini") in `userConfigFolder`, read from there once it exists and from the file
// beside the executable until then. Without a `userConfigFolder` a program that is not installed
// stays beside itself, and an installed one gets no file to write (an empty writePath).
TSettingsLocation ChooseSettingsLocation(const std::string& besideExecutable,
                                         const std::string& userConfigFolder);

// Creates the missing folders of `path`'s folder, each new one with `mode`. True when the folder
// exists afterwards; false with errno set otherwise (ENOTDIR for a file in the way).
bool CreateFoldersOf(const std::string& path, unsigned mode);

} // namespace dp

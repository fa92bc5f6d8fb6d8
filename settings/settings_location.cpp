/*
 * Decides which settings file is read at start-up and which one is written, from the path beside
 * the executable and the user's configuration folder, and creates the folders a write needs.
 * ChooseSettingsLocation asks IsInstalledProgramFolder about the executable's folder. That
 * function compares real paths with the system's program folders and looks for the installed
 * desktop entry. XdgUserFolder and UserConfigFolder build the configuration folder from
 * environment values the caller passes in. CreateFoldersOf creates the missing folders of a path,
 * parents first.
 */
#include "settings/settings_location.h"

#include "util/atomic_file.h"

#include <cerrno>
#include <cstdlib>

#include <sys/stat.h>

namespace dp {

namespace {

bool IsAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

// A lone "/" is kept so the root stays a path; "/home/u//" becomes "/home/u".
std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string NamePart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// lstat does not follow a link, so a dangling symbolic link still counts as existing.
bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// A name without a slash lies in the current folder, "/x" lies in "/", and "a/b/c" gives "a/b".
std::string FolderPart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string RealPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    // A path that cannot be resolved, for example one that does not exist, is compared as it is
    // written.
    if (real == nullptr) return path;
    std::string result(real);
    std::free(real);
    return result;
}

// The folders where the system keeps the programs of every user (on a merged /usr, /bin is /usr/bin).
constexpr const char* kSystemProgramFolders[] = {"/bin",       "/sbin",           "/usr/bin",
                                                 "/usr/sbin",  "/usr/local/bin",  "/usr/local/sbin",
                                                 "/usr/games", "/usr/local/games"};

} // namespace

std::string InstalledEntryFromProgramFolder() {
    return DP_INSTALLED_ENTRY;
}

bool IsInstalledProgramFolder(const std::string& folder) {
    // Both sides are resolved, so a folder reached through a link, such as /bin pointing to
    // /usr/bin, still matches.
    const std::string real = RealPath(folder);
    for (const char* system : kSystemProgramFolders)
        if (real == RealPath(system)) return true;
    struct stat st;
    // Only a regular file counts, and stat follows links, so a link to the entry also counts.
    return ::stat((real + "/" + InstalledEntryFromProgramFolder()).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string XdgUserFolder(const char* xdgValue, const char* home, const char* underHome) {
    if (IsAbsolute(xdgValue)) return WithoutTrailingSlashes(xdgValue);
    if (IsAbsolute(home)) {
        const std::string folder = WithoutTrailingSlashes(home);
        // A HOME of "/" gives "/.config" rather than "//.config".
        return (folder == "/" ? std::string() : folder) + '/' + underHome;
    }
    return std::string();
}

std::string UserConfigFolder(const char* xdgConfigHome, const char* home) {
    return XdgUserFolder(xdgConfigHome, home, ".config");
}

TSettingsLocation ChooseSettingsLocation(const std::string& besideExecutable,
                                         const std::string& userConfigFolder) {
    const bool installed = IsInstalledProgramFolder(FolderPart(besideExecutable));
    // A copy that is not installed stays beside itself when it can replace the file there, or when
    // there is no user folder to move to.
    if (!installed && (CanReplaceFile(besideExecutable) || userConfigFolder.empty())) {
        return {besideExecutable, besideExecutable, false};
    }
    if (userConfigFolder.empty()) return {besideExecutable, std::string(), false};
    const std::string name = NamePart(besideExecutable);
    std::string program = name;
    // Only a name longer than ".ini" loses the suffix. "dp.ini" gives the folder "dp" and the file
    // <config>/dp/dp.ini.
    if (program.size() > 4 && program.ends_with(".ini")) program.resize(program.size() - 4);
    const std::string own = userConfigFolder + "/" + program + "/" + name;
    // The shipped file beside the executable is read until the user's own file exists; writes
    // always go to the user's file.
    return {Exists(own) ? own : besideExecutable, own, true};
}

bool CreateFoldersOf(const std::string& path, unsigned mode) {
    const std::size_t slash = path.rfind('/');
    // A bare name, or a path directly under "/", has no folder to create.
    if (slash == std::string::npos || slash == 0) return true;
    const std::string folder = path.substr(0, slash);
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        errno = ENOTDIR;
        return false;
    }
    // Parents are created first by recursion. EEXIST from mkdir means the folder appeared in
    // between, which still counts as success.
    if (!CreateFoldersOf(folder, mode)) return false;
    return ::mkdir(folder.c_str(), static_cast<mode_t>(mode)) == 0 || errno == EEXIST;
}

} // namespace dp

#include "settings/recovery.h"

#include "settings/app_settings.h"
#include "settings/profile/profile.h"
#include "settings/settings_location.h"
#include "util/atomic_file.h"
#include "util/file_path.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

namespace dp {

namespace {

// The folder inside the user's state folder.
constexpr const char* kProgramFolder = "raschet-dp";
// The section that closes a recovery file, and its keys.
constexpr const char* kTrailer = "Recovery";
constexpr const char* kSettingsKey = "Settings";
constexpr const char* kSumKey = "Sum";
constexpr const char* kStoredKey = "Stored";
// A recovery file holds at most 200 regenerators of a few dozen bytes each: anything much larger is
// not one, and is not read at start-up.
constexpr off_t kMaxRecoverySize = 1 << 20;

// The folder set by the tests, if any. Never destroyed: the settings (and so the recovery file) are
// also handled on the way out of exit(), after static objects have been destroyed.
std::optional<std::string>& FolderOverride() {
    static auto* folder = new std::optional<std::string>();
    return *folder;
}

bool IsAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

const char* HomeFolder() {
    const char* home = std::getenv("HOME");
    if (IsAbsolute(home)) return home;
    const passwd* entry = ::getpwuid(::geteuid());
    return entry != nullptr ? entry->pw_dir : nullptr;
}

// FNV-1a, 64 bits: the same on every machine and in every run, unlike std::hash.
uint64_t Fnv1a64(std::string_view bytes) {
    uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string Hex16(uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// The settings file this run's recovery file belongs to: the one saved to, else the one read.
std::string RunSettingsPath() {
    const TSettingsLocation location = SettingsLocation();
    return location.writePath.empty() ? location.readPath : location.writePath;
}

// The settings file as it is on disk now: every save replaces it by a new file (util/atomic_file.h),
// so its device, inode, size and time change with every write, to the nanosecond and whatever the
// clock's granularity. "none" while it does not exist.
std::string SettingsFingerprint(const std::string& path) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return "none";
    return std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino) + ':' + std::to_string(st.st_size) +
           ':' + std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec);
}

// The folder of the recovery files is the user's alone: a folder another user owns, or may write in,
// could hand the start a chain the user never made, and would show the user's to others. Empty when
// it is; else why not, in Russian (ENOENT in *error for a folder that does not exist yet).
std::string WhyNotPrivate(const std::string& folder, int* error = nullptr) {
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) {
        if (error != nullptr) *error = errno;
        return "папки нет";
    }
    if (error != nullptr) *error = 0;
    if (!S_ISDIR(st.st_mode)) return "на месте папки находится файл";
    if (st.st_uid != ::geteuid()) return "папка принадлежит другому пользователю";
    if ((st.st_mode & 022) != 0) return "в папку могут писать другие пользователи";
    return {};
}

bool IsPrivateFolder(const std::string& folder) {
    return WhyNotPrivate(folder).empty();
}

// The usual folder of the recovery files: the one set by SetRecoveryFolder, else "raschet-dp" in the
// user's state folder; empty when there is none.
std::string UsualRecoveryFolder() {
    if (FolderOverride()) return WithoutTrailingSlashes(*FolderOverride());
    const std::string state = UserStateFolder(std::getenv("XDG_STATE_HOME"), HomeFolder());
    return state.empty() ? std::string() : state + '/' + kProgramFolder;
}

// The folder beside the usual one, for when that is not the user's alone (root ran the program with
// the user's HOME and made it, or its mode was widened): the usual name and the user's number.
std::string FolderBeside(const std::string& usual) {
    return usual.empty() ? std::string() : usual + '-' + std::to_string(::geteuid());
}

// The folders a recovery file of this user may lie in, the usual one first.
std::vector<std::string> RecoveryFolders() {
    const std::string usual = UsualRecoveryFolder();
    if (usual.empty()) return {};
    return {usual, FolderBeside(usual)};
}

bool NewerThan(const struct stat& a, const struct stat& b) {
    if (a.st_mtim.tv_sec != b.st_mtim.tv_sec) return a.st_mtim.tv_sec > b.st_mtim.tv_sec;
    return a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

} // namespace

std::string UserStateFolder(const char* xdgStateHome, const char* home) {
    return XdgUserFolder(xdgStateHome, home, ".local/state");
}

TRecoveryPlace RecoveryPlace() {
    TRecoveryPlace place;
    for (const std::string& folder : RecoveryFolders()) {
        int error = 0;
        const std::string why = WhyNotPrivate(folder, &error);
        if (why.empty() || error == ENOENT) {
            place.Folder = folder;
            return place;
        }
        if (place.Refused.empty()) {
            place.Refused = folder;
            place.Why = why;
        }
    }
    return place;
}

std::string RecoveryFolder() {
    return RecoveryPlace().Folder;
}

int PrepareRecoveryFolder() {
    const std::string folder = RecoveryFolder();
    if (folder.empty()) return ENOENT;
    // The folder is private: the chain may be the user's business alone.
    if (!CreateFoldersOf(folder + "/x", 0700)) return errno;
    return IsPrivateFolder(folder) ? 0 : EACCES;
}

void SetRecoveryFolder(const std::string& folder) {
    if (folder.empty())
        FolderOverride().reset();
    else
        FolderOverride() = folder;
}

std::string RecoveryPathFor(const std::string& settingsPath, const std::string& folder) {
    if (settingsPath.empty() || folder.empty()) return std::string();
    const std::string absolute = AbsolutePath(settingsPath);
    std::string name = absolute.substr(absolute.rfind('/') + 1);
    if (name.size() > 4 && name.ends_with(".ini")) name.resize(name.size() - 4);
    return WithoutTrailingSlashes(folder) + '/' + name + '-' + Hex16(Fnv1a64(absolute)) + ".ini";
}

std::string RecoveryPath() {
    return RecoveryPathFor(RunSettingsPath(), RecoveryFolder());
}

std::string RecoveryText(const TSettingsRecord& record, const std::string& settingsPath) {
    TProfileWriter writer = TProfileWriter::FromText(std::string());
    for (const TSetting& setting : SettingsToWrite(record, true))
        writer.WriteString(setting.section, setting.key, setting.value);
    const std::string body = writer.Text();
    // A path the profile layer cannot hold (a line break in it) is left out; the checksum still holds.
    writer.WriteString(kTrailer, kSettingsKey, AbsolutePath(settingsPath));
    writer.WriteString(kTrailer, kStoredKey, SettingsFingerprint(settingsPath));
    writer.WriteString(kTrailer, kSumKey, Hex16(Fnv1a64(body)));
    return writer.Text();
}

bool WriteRecovery(const TSettingsRecord& record, int* error) {
    int ignored = 0;
    int& failure = error != nullptr ? *error : ignored;
    const std::string path = RecoveryPath();
    if (path.empty()) {
        failure = EINVAL;
        return false;
    }
    failure = PrepareRecoveryFolder();
    if (failure != 0) return false;
    return ReplaceFileAtomically(path, RecoveryText(record, RunSettingsPath()), &failure);
}

bool RemoveRecovery() {
    const std::string path = RecoveryPath();
    return path.empty() || ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

namespace {

// What the recovery file at path, of the settings file settingsPath, holds for a start from start.
TRecovery ReadRecovery(const std::string& path, const std::string& settingsPath,
                       const TSettingsRecord& start) {
    TRecovery found;
    found.Path = path;
    struct stat recovery;
    if (::stat(found.Path.c_str(), &recovery) != 0) return found;
    // What cannot be read is broken, unless the settings were plainly written after it (a clean end
    // that could not remove it): then it is stale whatever it holds.
    const auto broken = [&](int error) {
        struct stat settings;
        const bool stale = ::stat(settingsPath.c_str(), &settings) == 0 && NewerThan(settings, recovery);
        found.Kind = stale ? TRecovery::TKind::Stale : TRecovery::TKind::Broken;
        found.Error = error;
        return found;
    };
    if (!S_ISREG(recovery.st_mode)) return broken(S_ISDIR(recovery.st_mode) ? EISDIR : EINVAL);
    if (recovery.st_size > kMaxRecoverySize) return broken(EFBIG);
    const TProfileReader reader(found.Path);
    if (reader.LoadStatus() != TProfileStatus::Found) return broken(reader.ErrorNumber());
    TProfileReader::TSectionSpan trailer;
    if (!reader.FindSection(kTrailer, &trailer)) return broken(0);
    const std::string body = reader.Text().substr(0, trailer.header);
    TProfileStatus status = TProfileStatus::Missing;
    const std::string sum = reader.GetString(kTrailer, kSumKey, std::string(), &status);
    if (status != TProfileStatus::Found || sum != Hex16(Fnv1a64(body))) return broken(0);
    // A file of another settings file whose path hashes alike is not this run's.
    const std::string owner = reader.GetString(kTrailer, kSettingsKey, std::string(), &status);
    if (status == TProfileStatus::Found && owner != AbsolutePath(settingsPath)) return found;
    // The settings file has been written since (a clean end that could not remove this file, or a
    // session's data written while the run went on): what it holds is newer.
    if (reader.GetString(kTrailer, kStoredKey, std::string()) != SettingsFingerprint(settingsPath)) {
        found.Kind = TRecovery::TKind::Stale;
        return found;
    }
    found.Record = start;
    if (!ReadKeys(TProfileReader::FromText(body), found.Record, true)) return broken(0);
    found.Record.Geometry = PlaceWindow(found.Record.Geometry, start.Geometry);
    found.Kind = TRecovery::TKind::Found;
    return found;
}

// How much a start makes of what it finds: a file to restore first, then one to set aside, then one
// the settings have overtaken.
int Weight(TRecovery::TKind kind) {
    switch (kind) {
    case TRecovery::TKind::Found:
        return 3;
    case TRecovery::TKind::Broken:
        return 2;
    case TRecovery::TKind::Stale:
        return 1;
    case TRecovery::TKind::None:
        break;
    }
    return 0;
}

} // namespace

TRecovery FindRecovery(const TSettingsRecord& start) {
    TRecovery best;
    best.Path = RecoveryPath();
    // This run's settings file, and the one it reads when that is another (a copy beside the
    // program whose file could not be saved at its last close, and which now saves in the user's
    // configuration folder): the recovery that close left belongs to the file read.
    const TSettingsLocation location = SettingsLocation();
    std::vector<std::string> settingsPaths{RunSettingsPath()};
    if (!location.writePath.empty() && !location.readPath.empty() && location.readPath != location.writePath)
        settingsPaths.push_back(location.readPath);
    for (const std::string& folder : RecoveryFolders()) {
        if (!IsPrivateFolder(folder)) continue;
        for (const std::string& settingsPath : settingsPaths) {
            TRecovery found = ReadRecovery(RecoveryPathFor(settingsPath, folder), settingsPath, start);
            if (Weight(found.Kind) > Weight(best.Kind)) best = std::move(found);
        }
    }
    return best;
}

std::string SetBrokenRecoveryAside(const std::string& path) {
    const std::string aside = path + ".broken";
    if (::rename(path.c_str(), aside.c_str()) != 0) return std::string();
    return aside;
}

} // namespace dp

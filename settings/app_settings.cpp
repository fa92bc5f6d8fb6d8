#include "settings/app_settings.h"

#include "settings/profile/profile.h"
#include "settings/recent_chains.h"
#include "settings/settings_location.h"
#include "util/atomic_file.h"
#include "util/uStrUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dp {

namespace {

// X11 places windows with 16-bit coordinates: a position beyond them would wrap around.
constexpr int32_t kMinPosition = -32768;
constexpr int32_t kMaxPosition = 32767;

// The location set by the tests, if any. Never destroyed, like the chosen location below: the
// settings are also saved on the way out of exit(), after static objects have been destroyed.
std::optional<TSettingsLocation>& LocationOverride() {
    static auto* location = new std::optional<TSettingsLocation>();
    return *location;
}

std::string ExecutablePath() {
    if (QCoreApplication::instance() != nullptr) {
        const QString path = QCoreApplication::applicationFilePath();
        if (!path.isEmpty()) return QFile::encodeName(path).toStdString();
    }
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.string();
}

// The user's home folder: HOME, else the one the password database gives.
const char* HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    const passwd* entry = ::getpwuid(::geteuid());
    return entry != nullptr ? entry->pw_dir : nullptr;
}

// The largest outer size a window may take: the whole desktop, and never less than the designed
// size. A stored size beyond it would ask the window system for a window of gigabytes.
QSize LargestWindow(QSize designed) {
    QSize largest = designed;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        largest = largest.expandedTo(screen->virtualSize());
    }
    return largest;
}

int ClampSize(int32_t size, int largest) {
    return std::clamp<int32_t>(size, 1, largest);
}

int ClampPosition(int32_t position) {
    return std::clamp(position, kMinPosition, kMaxPosition);
}

// The smallest outer size a stored window keeps: room for the title bar's caption and buttons and a
// band of the window below it.
constexpr int kMinUsableWidth = 160;
constexpr int kMinUsableHeight = 100;
// How much of a window must lie on some screen for the user to reach it: a title bar's height over
// a hand's width.
constexpr int kTitleBarHeight = 24;
constexpr int kHandWidth = 100;

// Whether the user can reach and use a window of this outer geometry. Without any screen (a program
// with no display connection) only the size can be judged.
bool IsReachable(const QRect& outer) {
    if (outer.width() < kMinUsableWidth || outer.height() < kMinUsableHeight) return false;
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) return true;
    return std::any_of(screens.begin(), screens.end(), [&](const QScreen* screen) {
        const QRect visible = outer & screen->geometry();
        return visible.width() >= kHandWidth && visible.height() >= kTitleBarHeight;
    });
}

// The designed size, centred in the primary screen's free area (its top-left corner when the window
// is larger); at 0, 0 without a screen.
QRect DesignedPlace(QSize designed) {
    QRect outer(QPoint(0, 0), designed);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect free = screen->availableGeometry();
        outer.moveTopLeft(free.topLeft() + QPoint(std::max(0, (free.width() - outer.width()) / 2),
                                                  std::max(0, (free.height() - outer.height()) / 2)));
    }
    return outer;
}

// The screen a window of this outer frame is on: the one it overlaps most, else the primary one.
const QScreen* ScreenOf(const QRect& outer) {
    const QScreen* best = QGuiApplication::primaryScreen();
    int bestArea = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect shared = outer & screen->geometry();
        const int area = shared.isEmpty() ? 0 : shared.width() * shared.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best;
}

// A window asked for larger than the free area of its screen (the designed size at a large scale, a
// size kept from a larger screen) is shrunk to that area and moved into it, so its title bar and its
// close button are on the screen. A window that fits stays as it is.
QRect FitToScreen(QRect outer, QSize asked) {
    const QScreen* screen = ScreenOf(outer);
    if (screen == nullptr) return outer;
    const QRect free = screen->availableGeometry();
    if (free.isEmpty() || (asked.width() <= free.width() && asked.height() <= free.height())) return outer;
    outer.setSize(outer.size().boundedTo(free.size()));
    outer.moveLeft(std::clamp(outer.left(), free.left(), free.right() + 1 - outer.width()));
    outer.moveTop(std::clamp(outer.top(), free.top(), free.bottom() + 1 - outer.height()));
    return outer;
}

TWindowGeometry GeometryOf(const QRect& outer, bool maximized) {
    return {.Left = outer.left(),
            .Top = outer.top(),
            .Width = outer.width(),
            .Height = outer.height(),
            .Maximized = maximized};
}

// The value of a key as the file gives it: its text parsed, or its default when it is missing or does
// not parse, or nothing (the field keeps its value) when it has no default.
std::optional<TKeyValue> StoredValue(const TSettingKey& key, const std::string& text, bool found) {
    if (found) {
        if (std::optional<TKeyValue> value = ParseKeyText(key.Kind, text)) return value;
    }
    if (key.Default) {
        if (key.Kind == TKeyKind::Boolean) return TKeyValue(*key.Default != 0);
        return TKeyValue(*key.Default);
    }
    return std::nullopt;
}

// The list of recent chain files, when the file has one: the places in order, the empty ones and
// repeated or unusable names left out.
void ReadRecentChains(const TProfileReader& reader, TSettingsRecord& record) {
    std::vector<std::string> list;
    bool found = false;
    for (int n = 1; n <= kMaxRecentChains; ++n) {
        TProfileStatus status = TProfileStatus::Missing;
        const std::string path =
            reader.GetString(kRecentChainsSection, RecentChainKey(n), std::string(), &status);
        if (status != TProfileStatus::Found) continue;
        found = true;
        if (CanRememberChain(path) && std::find(list.begin(), list.end(), path) == list.end())
            list.push_back(path);
    }
    if (found) record.RecentChains = std::move(list);
}

} // namespace

TWindowGeometry PlaceWindow(const TWindowGeometry& stored, const TWindowGeometry& designed) {
    const QSize designedSize(designed.Width, designed.Height);
    const QSize largest = LargestWindow(designedSize);
    QRect outer(ClampPosition(stored.Left), ClampPosition(stored.Top),
                ClampSize(stored.Width, largest.width()), ClampSize(stored.Height, largest.height()));
    QSize asked(stored.Width, stored.Height);
    if (!IsReachable(outer)) {
        outer = DesignedPlace(designedSize);
        asked = designedSize;
    }
    return GeometryOf(FitToScreen(outer, asked), stored.Maximized);
}

std::string SettingsPathFor(const std::string& executable) {
    const std::size_t slash = executable.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = executable.rfind('.');
    if (dot != std::string::npos && dot > nameStart) return executable.substr(0, dot) + ".ini";
    return executable + ".ini";
}

TSettingsLocation SettingsLocation() {
    if (LocationOverride()) return *LocationOverride();
    // Chosen once, at the first load: a folder that turns writable or read-only later changes
    // nothing for this run, which reads and writes the same file.
    static const auto* chosen = new TSettingsLocation(ChooseSettingsLocation(
        SettingsPathFor(ExecutablePath()), UserConfigFolder(std::getenv("XDG_CONFIG_HOME"), HomeFolder())));
    return *chosen;
}

std::string SettingsPath() {
    return SettingsLocation().writePath;
}

void SetSettingsLocation(const TSettingsLocation& location) {
    LocationOverride() = location;
}

void SetSettingsPath(const std::string& path) {
    if (path.empty())
        LocationOverride().reset();
    else
        LocationOverride() = TSettingsLocation{path, path, false};
}

TChainInputs AsSettingsKeepIt(const TChainInputs& chain) {
    TSettingsRecord record;
    record.Chain = chain;
    ForEachKey(record, false, [&record](const TSettingKey& key, int n) {
        if (key.Kind != TKeyKind::Real) return;
        if (std::optional<TKeyValue> kept = ParseKeyText(key.Kind, KeyText(key.Kind, key.Get(record, n))))
            key.Set(record, n, *kept);
    });
    return record.Chain;
}

bool ReadKeys(const TProfileReader& reader, TSettingsRecord& record, bool withWindow) {
    // The solver needs a chain: whatever the file holds, or when it cannot be read, one regenerator
    // at least (a count read sets the size, never below one).
    if (record.Chain.Regs.empty()) record.Chain.Regs.resize(1);
    if (reader.LoadStatus() == TProfileStatus::ReadError) return false;
    const auto read = [&](const TSettingKey& key, int n) {
        TProfileStatus status = TProfileStatus::Missing;
        const std::string text =
            reader.GetString(SectionName(key.Section, n), key.Name, std::string(), &status);
        if (std::optional<TKeyValue> value = StoredValue(key, text, status == TProfileStatus::Found))
            key.Set(record, n, *value);
    };
    for (const TSettingKey& key : SettingKeys())
        if (key.Section == TKeySection::Common) read(key, 0);
    // The regenerators one by one, each key over the inputs the record holds for it.
    for (int n = 1; n <= static_cast<int>(record.Chain.Regs.size()); ++n)
        for (const TSettingKey& key : SettingKeys())
            if (key.Section == TKeySection::Reg) read(key, n);
    if (withWindow) {
        for (const TSettingKey& key : SettingKeys())
            if (key.Section == TKeySection::Window) read(key, 0);
        // The plan's settings where the file has their section; a key missing there gives its default.
        const bool plan =
            std::any_of(SettingKeys().begin(), SettingKeys().end(), [&](const TSettingKey& key) {
                TProfileStatus status = TProfileStatus::Missing;
                if (key.Section == TKeySection::Plan)
                    reader.GetString(SectionName(key.Section, 0), key.Name, std::string(), &status);
                return status == TProfileStatus::Found;
            });
        if (plan)
            for (const TSettingKey& key : SettingKeys())
                if (key.Section == TKeySection::Plan) read(key, 0);
        ReadRecentChains(reader, record);
    }
    return true;
}

TLoadedSettings LoadSettings(const TSettingsRecord& start) {
    TLoadedSettings loaded{.Record = start};
    TSettingsRecord& record = loaded.Record;
    const TProfileReader reader(SettingsLocation().readPath);
    loaded.ReadFailed = !ReadKeys(reader, record, true);
    if (loaded.ReadFailed) {
        // Nothing of the file is taken: the chain is never fed from 0 V or left empty.
        record.Chain.U_RP = TChainInputs{}.U_RP;
        const TWindowGeometry& g = start.Geometry;
        const QRect outer(g.Left, g.Top, g.Width, g.Height);
        record.Geometry = GeometryOf(FitToScreen(outer, outer.size()), g.Maximized);
    } else {
        record.Geometry = PlaceWindow(record.Geometry, start.Geometry);
    }
    return loaded;
}

std::vector<TSetting> SettingsToWrite(const TSettingsRecord& record, bool withWindow) {
    std::vector<TSetting> settings;
    settings.reserve(12 + 5 * record.Chain.Regs.size());
    ForEachKey(record, withWindow, [&](const TSettingKey& key, int n) {
        settings.push_back({SectionName(key.Section, n), key.Name, KeyText(key.Kind, key.Get(record, n))});
    });
    // Every place of the list, the unused ones empty, so that a shorter list leaves no old names.
    if (withWindow && record.RecentChains) {
        const std::vector<std::string>& list = *record.RecentChains;
        for (int n = 1; n <= kMaxRecentChains; ++n) {
            settings.push_back(
                {kRecentChainsSection, RecentChainKey(n),
                 n <= static_cast<int>(list.size()) ? list[static_cast<size_t>(n - 1)] : std::string()});
        }
    }
    return settings;
}

namespace {

// The text a save starts from: the file saved to; while the user's own file does not exist yet, the
// file the settings were read from (the one shipped beside the executable), so its other sections
// and comments carry over.
TProfileWriter StartingText(const TSettingsLocation& location) {
    struct stat st;
    if (location.readPath != location.writePath && ::lstat(location.writePath.c_str(), &st) != 0 &&
        errno == ENOENT) {
        const TProfileReader shipped(location.readPath);
        return TProfileWriter::FromText(shipped.LoadStatus() == TProfileStatus::Found ? shipped.Text()
                                                                                      : std::string());
    }
    return TProfileWriter(location.writePath);
}

} // namespace

std::optional<TSaveFailure> SaveSettings(const TSettingsRecord& record) {
    const TSettingsLocation location = SettingsLocation();
    TProfileWriter writer = StartingText(location);
    if (writer.LoadStatus() == TProfileStatus::ReadError)
        return TSaveFailure{location.writePath, TSaveStep::ReadFile, writer.ErrorNumber()};
    for (const TSetting& setting : SettingsToWrite(record)) {
        writer.WriteString(setting.section, setting.key, setting.value);
    }
    if (location.createFolder && !CreateFoldersOf(location.writePath, 0700))
        return TSaveFailure{location.writePath, TSaveStep::MakeFolder, errno};
    // Replaced atomically: a crash or a full disk leaves the old file or the new one, never half.
    int error = 0;
    if (!ReplaceFileAtomically(location.writePath, writer.Text(), &error))
        return TSaveFailure{location.writePath, TSaveStep::WriteFile, error};
    return std::nullopt;
}

} // namespace dp

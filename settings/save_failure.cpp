/*
 * Turns a failed settings save or read into Russian text for the user. SaveFailureReason maps an
 * errno value to a reason, and the failed step picks the wording where it matters.
 * ReadFailureReason rewords two values for reads and otherwise passes the error on as a ReadFile
 * step. SaveFailureMessage puts a heading for the step, the quoted path and the reason on lines
 * separated by lone CRs.
 */
#include "settings/save_failure.h"

#include "settings/profile/profile.h"

#include <cerrno>
#include <cstring>

namespace dp {

namespace {

// kMaxFileSize is 256 << 20 bytes, so shifting back by 20 gives 256, the read limit in megabytes.
constexpr std::uint64_t kMaxFileMegabytes = kMaxFileSize >> 20;

} // namespace

std::string SaveFailureReason(const TSaveFailure& failure) {
    // Only EACCES/EPERM and EFBIG depend on the step; every other error reads the same for reading
    // and writing.
    const bool reading = failure.step == TSaveStep::ReadFile;
    switch (failure.error) {
    case ENOSPC:
        return "на диске нет места";
    case EDQUOT:
        return "исчерпана дисковая квота пользователя";
    case EACCES:
    case EPERM:
        if (reading) return "нет прав на чтение файла";
        if (failure.step == TSaveStep::MakeFolder) return "нет прав на создание папки";
        return "нет прав на запись файла или папки (или файл защищен от записи)";
    case EROFS:
        return "диск доступен только для чтения";
    case ENOENT:
        return "папка не существует";
    case ENOTDIR:
        return "в пути вместо папки находится файл";
    case EISDIR:
        return "на месте файла находится папка";
    case ELOOP:
        return "слишком много символических ссылок";
    case ENAMETOOLONG:
        return "слишком длинное имя файла";
    case EFBIG:
        if (reading) return "файл больше " + std::to_string(kMaxFileMegabytes) + " МБ";
        return "файл слишком велик";
    case EILSEQ:
        return "файл записан в кодировке UTF-16";
    case EINVAL:
        // The writer refuses a disk, a socket and the links of /proc other than the program's own
        // descriptors; an empty name never reaches it from the user.
        return "это не обычный файл";
    case EBADF:
        return "дескриптор не открыт для записи";
    case ENXIO:
        return "из канала никто не читает";
    case EIO:
        return "ошибка ввода-вывода на диске";
    case ENOMEM:
        return "не хватает памяти";
    case EMFILE:
    case ENFILE:
        return "открыто слишком много файлов";
    default:
        // Any unlisted value falls back to its number and the C library's strerror text, so no
        // error is left without a reason.
        return "системная ошибка " + std::to_string(failure.error) + " (" + std::strerror(failure.error) +
               ")";
    }
}

std::string ReadFailureReason(int error) {
    switch (error) {
    case EISDIR:
        return "это папка, а не файл";
    // For a read, a folder and an irregular file get their own wording; EINVAL here gives the same
    // text as on a save.
    case EINVAL:
        return "это не обычный файл";
    default:
        return SaveFailureReason({.path = {}, .step = TSaveStep::ReadFile, .error = error});
    }
}

std::string SaveFailureMessage(const TSaveFailure& failure) {
    // An empty path means no user folder was found for the settings file, so the message names the
    // environment variables instead of a path.
    if (failure.path.empty())
        return "Настройки не сохранены: не найдена папка пользователя для файла настроек\r"
               "(не заданы переменные HOME и XDG_CONFIG_HOME).";
    std::string what;
    switch (failure.step) {
    case TSaveStep::ReadFile:
        what = "Настройки не сохранены: не удалось прочитать файл настроек:";
        break;
    case TSaveStep::MakeFolder:
        what = "Настройки не сохранены: не удалось создать папку для файла настроек:";
        break;
    case TSaveStep::WriteFile:
        what = "Настройки не сохранены в файл:";
        break;
    }
    // For example, a WriteFile step with ENOSPC gives the heading, then the path in double quotes,
    // then "Причина: на диске нет места.", each on its own line.
    return what + "\r\"" + failure.path + "\"\rПричина: " + SaveFailureReason(failure) + ".";
}

} // namespace dp

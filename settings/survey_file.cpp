/*
 * Reads a survey file from the disk into a TSurveyParser one block at a time, and turns a failed
 * read into the reason and message shown to the user. ReadSurveyFile opens the file without
 * blocking and checks, on the open descriptor, that it is a regular file. It then feeds blocks
 * until the parser stops or the file ends, and returns what the parser takes. Unreadable files
 * carry an errno value that ReadFailureReason words; every other fault is worded by
 * SurveyFaultReason.
 */
#include "settings/survey_file.h"

#include "settings/save_failure.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dp {

namespace {

// A block of the file read at once.
constexpr size_t kBlock = 1 << 20;

// Only the fault and the errno value are set; every other field keeps its default.
TSurveyRead Failed(TSurveyFault fault, int error = 0) {
    TSurveyRead read;
    read.Fault = fault;
    read.Error = error;
    return read;
}

// Owns the descriptor and closes it on each return from ReadSurveyFile; a failed open leaves a
// negative one, which is not closed.
class TFile {
public:
    explicit TFile(int fd) : fd_(fd) {}
    ~TFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;
    int Fd() const { return fd_; }

private:
    int fd_;
};

} // namespace

TSurveyRead ReadSurveyFile(const std::string& path) {
    // An empty path, or one with an embedded NUL, cannot be passed to open, so it counts as
    // missing.
    if (path.empty() || path.find('\0') != std::string::npos) return Failed(TSurveyFault::Missing);
    // O_NONBLOCK: a FIFO in place of the file must not block the open.
    const TFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.Fd() < 0) {
        // A missing file, or a part of the path that is not a folder, counts as missing rather
        // than unreadable, and its errno is not kept.
        if (errno == ENOENT || errno == ENOTDIR) return Failed(TSurveyFault::Missing);
        return Failed(TSurveyFault::Unreadable, errno);
    }
    struct stat st;
    // fstat on the open descriptor checks the same file that was opened, not whatever the path
    // names afterwards.
    if (::fstat(file.Fd(), &st) != 0) return Failed(TSurveyFault::Unreadable, errno);
    // EISDIR and EINVAL are set by hand so that ReadFailureReason can word a folder and a file of
    // another kind.
    if (S_ISDIR(st.st_mode)) return Failed(TSurveyFault::Unreadable, EISDIR);
    if (!S_ISREG(st.st_mode)) return Failed(TSurveyFault::Unreadable, EINVAL);

    TSurveyParser parser;
    std::string block(kBlock, '\0');
    for (;;) {
        const ssize_t n = ::read(file.Fd(), block.data(), block.size());
        if (n < 0) {
            // A read interrupted by a signal is retried.
            if (errno == EINTR) continue;
            return Failed(TSurveyFault::Unreadable, errno);
        }
        const bool end = n == 0;
        // The final Feed gets the empty read with end set, so the parser learns that the file has
        // ended; a false return stops reading early.
        if (!parser.Feed(std::string_view(block.data(), static_cast<size_t>(n)), end) || end) break;
    }
    return parser.Take();
}

std::string SurveyFileFaultReason(const TSurveyRead& read) {
    if (read.Fault == TSurveyFault::Unreadable) return ReadFailureReason(read.Error);
    return SurveyFaultReason(read);
}

std::string SurveyOpenMessage(const std::string& shownPath, const TSurveyRead& read) {
    return "Таблица участков не прочитана, ничего не изменено:\r\"" + shownPath +
           "\"\rПричина: " + SurveyFileFaultReason(read) + ".";
}

} // namespace dp

/*
 * Puts the fsync and renameat wrappers between the program and the system. Each wrapper first asks
 * FailsNow whether a test armed this call. If so, it returns -1 with the armed errno and never
 * reaches the system. Otherwise it makes the real call and, on success while recording is on,
 * Record notes the call with the device, inode and folder flag of the descriptor it concerns.
 * Arming, the failure count and the recording live in globals shared by all threads: atomics, plus
 * a vector guarded by a mutex.
 */
#include "tests/util/failing_calls.h"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
int __real_fsync(int fd);
int __real_renameat(int oldDir, const char* oldPath, int newDir, const char* newPath);
int __wrap_fsync(int fd);
int __wrap_renameat(int oldDir, const char* oldPath, int newDir, const char* newPath);
}

namespace {

// -1 means nothing is armed; any other value is a TFailingCall cast to int.
std::atomic<int> armedCall{-1};
std::atomic<int> armedError{0};
std::atomic<int> failed{0};

std::atomic<bool> recording{false};
std::mutex recordMutex;
std::vector<dp::test::TRecordedCall> recorded;

// Keeps the call made on fd (the file it refers to) when recording.
void Record(dp::test::TFailingCall call, int fd) {
    if (!recording.load()) return;
    // fstat may change errno, so errno is put back to what the real call left for the caller.
    const int savedErrno = errno;
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    errno = savedErrno;
    const std::lock_guard lock(recordMutex);
    recorded.push_back(
        {call, known ? st.st_dev : dev_t{}, known ? st.st_ino : ino_t{}, known && S_ISDIR(st.st_mode)});
}

// True (with errno set) when this call is the one armed to fail.
bool FailsNow(dp::test::TFailingCall call) {
    int expected = static_cast<int>(call);
    // Swapping back to -1 disarms in the same atomic step, so exactly one call fails even when
    // threads race for it.
    if (!armedCall.compare_exchange_strong(expected, -1)) return false;
    ++failed;
    errno = armedError.load();
    return true;
}

} // namespace

extern "C" int __wrap_fsync(int fd) {
    if (FailsNow(dp::test::TFailingCall::Fsync)) return -1;
    const int result = __real_fsync(fd);
    if (result == 0) Record(dp::test::TFailingCall::Fsync, fd);
    return result;
}

extern "C" int __wrap_renameat(int oldDir, const char* oldPath, int newDir, const char* newPath) {
    if (FailsNow(dp::test::TFailingCall::Rename)) return -1;
    const int result = __real_renameat(oldDir, oldPath, newDir, newPath);
    // With AT_FDCWD there is no folder descriptor; -1 makes fstat fail, so the entry gets zero
    // device and inode and folder false.
    if (result == 0) Record(dp::test::TFailingCall::Rename, newDir == AT_FDCWD ? -1 : newDir);
    return result;
}

namespace dp::test {

void FailNextCall(TFailingCall call, int error) {
    failed = 0;
    armedError = error;
    // Stored after the error, so a wrapper that sees the call armed already reads the matching
    // error.
    armedCall = static_cast<int>(call);
}

void Disarm() {
    armedCall = -1;
}

int FailedCalls() {
    return failed.load();
}

void StartRecording() {
    const std::lock_guard lock(recordMutex);
    recorded.clear();
    recording = true;
}

std::vector<TRecordedCall> StopRecording() {
    // Turned off before taking the lock; a wrapper that already passed the check may still append
    // before the exchange empties the vector.
    recording = false;
    const std::lock_guard lock(recordMutex);
    return std::exchange(recorded, {});
}

} // namespace dp::test

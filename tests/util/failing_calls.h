#pragma once
// Failures injected into the system calls that the atomic writer makes once its temporary is written:
// the test program links fsync and renameat through wrappers (ld --wrap), which pass every call on to
// the system until a test arms them to fail. The wrappers also record, on demand, which calls were made
// on what.
#include <sys/types.h>

#include <vector>

namespace dp::test {

enum class TFailingCall { Fsync, Rename };

// The next call of `call` fails with `error`; later calls go through again. Disarm() cancels it.
void FailNextCall(TFailingCall call, int error);
void Disarm();
// Calls that were made to fail since the last FailNextCall.
int FailedCalls();

// A call as it reached the system, in order: fsync with the file it flushed, renameat with the folder
// it renamed into (its new name's folder).
struct TRecordedCall {
    TFailingCall call;
    dev_t device;
    ino_t inode;
    bool folder; // the file is a folder
};
// Records every later call until StopRecording, which returns them.
void StartRecording();
std::vector<TRecordedCall> StopRecording();

} // namespace dp::test

// The atomic file writer: what it refuses, what it keeps of the old file, where links lead it, and
// what a save killed at a random moment leaves behind.
#include "util/atomic_file.h"

#include "tests/support/row_names.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged.h"
#include "tests/util/failing_calls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dp {
namespace {

using dp::test::PrintTo;

namespace fs = std::filesystem;

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// A folder of the test's own, open to every user so that an unprivileged child can use it.
class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override { ::chmod(dir_.c_str(), 0777); }
    void TearDown() override { atomic_file_detail::AllowUnnamedTemporary(true); }
    std::string File(const std::string& name) const { return dir_ + "/" + name; }
    std::vector<std::string> Names(const std::string& folder = {}) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder.empty() ? dir_ : folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    int Temporaries(const std::string& name) const {
        const auto names = Names();
        return static_cast<int>(std::count_if(names.begin(), names.end(), [&](const std::string& n) {
            return atomic_file_detail::IsTemporaryOf(n, name);
        }));
    }

    test::TempFolder folder_;
    const std::string dir_ = folder_.Path();
};

TEST_F(AtomicFileTest, ReadOnlyFileIsNeverReplacedAlsoForRoot) {
    // The tests run as root in CI: root's rights must not override the user's read-only mark.
    const std::string file = File("a.ini");
    WriteBytes(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    const ino_t inode = StatOf(file).st_ino;
    int error = 0;
    EXPECT_FALSE(ReplaceFileAtomically(file, "new", &error));
    EXPECT_EQ(error, EACCES);
    EXPECT_EQ(ReadBytes(file), "old");
    EXPECT_EQ(StatOf(file).st_ino, inode);
    EXPECT_EQ(Names(), std::vector<std::string>{"a.ini"});
}

TEST_F(AtomicFileTest, OwnerGroupAndModeAreKept) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    const std::string file = File("a.ini");
    WriteBytes(file, "old");
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(ReplaceFileAtomically(file, "new"));
    const struct stat st = StatOf(file);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadBytes(file), "new");
}

TEST_F(AtomicFileTest, NewFileGetsTheUsualModeAndAWriteOnlyFileStaysWriteOnly) {
    const mode_t old = ::umask(022);
    ASSERT_TRUE(ReplaceFileAtomically(File("new.ini"), "x"));
    ::umask(old);
    EXPECT_EQ(StatOf(File("new.ini")).st_mode & 07777, 0644u);

    WriteBytes(File("w.ini"), "old");
    ASSERT_EQ(::chmod(File("w.ini").c_str(), 0200), 0);
    ASSERT_TRUE(ReplaceFileAtomically(File("w.ini"), "new"));
    EXPECT_EQ(StatOf(File("w.ini")).st_mode & 07777, 0200u);
}

// Links: where the content lands, and the link itself stays as it was.
struct LinkCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links; // link name -> what it points to
    std::string written;                                    // the name the save is given
    std::string lands;                                      // the file that gets the content
    bool targetExists;
};

class AtomicFileLinks : public AtomicFileTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(AtomicFileLinks, StayLinksAndTheFileTheyNameGetsTheContent) {
    const LinkCase& c = GetParam();
    ASSERT_EQ(::mkdir(File("sub").c_str(), 0755), 0);
    if (c.targetExists) WriteBytes(File(c.lands), "old");
    for (const auto& [link, to] : c.links) // "@abs": the absolute path of the file the chain ends at
        ASSERT_EQ(::symlink((to == "@abs" ? File(c.lands) : to).c_str(), File(link).c_str()), 0) << link;
    int error = 0;
    ASSERT_TRUE(ReplaceFileAtomically(File(c.written), "new", &error)) << std::strerror(error);
    EXPECT_EQ(ReadBytes(File(c.lands)), "new");
    for (const auto& [link, to] : c.links) EXPECT_TRUE(S_ISLNK(StatOf(File(link)).st_mode)) << link;
    EXPECT_TRUE(S_ISREG(StatOf(File(c.lands)).st_mode));
    EXPECT_EQ(Temporaries(fs::path(c.lands).filename().string()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AtomicFileLinks,
    ::testing::Values(
        LinkCase{"Relative", {{"a.ini", "real.ini"}}, "a.ini", "real.ini", true},
        LinkCase{"IntoAFolder", {{"a.ini", "sub/real.ini"}}, "a.ini", "sub/real.ini", true},
        LinkCase{"RelativeToTheLinksFolder", {{"sub/a.ini", "../real.ini"}}, "sub/a.ini", "real.ini", true},
        LinkCase{"Absolute", {{"a.ini", "@abs"}}, "a.ini", "sub/real.ini", true},
        LinkCase{"Chain", {{"a.ini", "b.ini"}, {"b.ini", "sub/real.ini"}}, "a.ini", "sub/real.ini", true},
        LinkCase{"Dangling", {{"a.ini", "real.ini"}}, "a.ini", "real.ini", false},
        LinkCase{"DanglingChainIntoAFolder",
                 {{"a.ini", "b.ini"}, {"b.ini", "sub/real.ini"}},
                 "a.ini",
                 "sub/real.ini",
                 false}),
    dp::test::RowNames());

// A link in a folder where others may make entries: whose link it is and whose folder it is decide
// whether a save follows it, in any folder (the kernel guards only world-writable sticky ones so).
// The user is root (as in CI); "nobody" (65534) plants links.
struct SharedFolderLinkCase {
    const char* name;
    mode_t folderMode;
    uid_t folderOwner;
    uid_t linkOwner;
    bool targetExists;
    bool followed;
};

void PrintTo(const SharedFolderLinkCase& c, std::ostream* os) {
    *os << c.name;
}

class AtomicFileSharedFolder : public AtomicFileTest,
                               public ::testing::WithParamInterface<SharedFolderLinkCase> {};

constexpr uid_t kRoot = 0;
constexpr uid_t kNobody = 65534;

TEST_P(AtomicFileSharedFolder, FollowsOnlyTheUsersOwnLinksAndThoseOfTheFoldersOwner) {
    if (::geteuid() != kRoot) GTEST_SKIP() << "planting another user's link needs root";
    const SharedFolderLinkCase& c = GetParam();
    const std::string shared = File("shared");
    const std::string victim = File("victim");
    const std::string link = shared + "/SCR_2R.jpg";
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
    ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
    if (c.targetExists) {
        WriteBytes(victim, "root's own");
        ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
    }
    ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    // A link of the user's own elsewhere that leads to this one: every link of a chain is judged.
    const std::string chain = File("chain.jpg");
    ASSERT_EQ(::symlink(link.c_str(), chain.c_str()), 0);

    for (const std::string& written : {link, chain}) {
        SCOPED_TRACE(written);
        int error = 0;
        EXPECT_EQ(CanReplaceFile(written, &error), c.followed) << std::strerror(error);
        EXPECT_EQ(ReplaceFileAtomically(written, "JPEG", &error), c.followed) << std::strerror(error);
        if (c.followed) {
            EXPECT_EQ(ReadBytes(victim), "JPEG");
        } else {
            EXPECT_EQ(error, EACCES);
            if (c.targetExists)
                EXPECT_EQ(ReadBytes(victim), "root's own");
            else
                EXPECT_FALSE(fs::exists(fs::symlink_status(victim)));
        }
        // The link stays the planted one, and nothing else appears beside it.
        EXPECT_TRUE(S_ISLNK(StatOf(link).st_mode));
        EXPECT_EQ(fs::read_symlink(link).string(), victim);
        EXPECT_EQ(Names(shared), std::vector<std::string>{"SCR_2R.jpg"});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AtomicFileSharedFolder,
    ::testing::Values(
        // Refused: another user's link in a folder that is not theirs either, whatever the folder's mode.
        SharedFolderLinkCase{"StrangersLinkInStickyFolder", 01777, kRoot, kNobody, true, false},
        SharedFolderLinkCase{"StrangersDanglingLinkInStickyFolder", 01777, kRoot, kNobody, false, false},
        SharedFolderLinkCase{"StrangersLinkInWritableFolderWithoutSticky", 0777, kRoot, kNobody, true, false},
        SharedFolderLinkCase{"StrangersLinkInGroupWritableFolder", 0770, kRoot, kNobody, true, false},
        SharedFolderLinkCase{"StrangersLinkInAFolderOnlyItsOwnerWrites", 0755, kRoot, kNobody, true, false},
        // Followed: the user's own link, or the link of the folder's owner.
        SharedFolderLinkCase{"OwnLinkInStickyFolder", 01777, kRoot, kRoot, true, true},
        SharedFolderLinkCase{"OwnDanglingLinkInStickyFolder", 01777, kRoot, kRoot, false, true},
        SharedFolderLinkCase{"FolderOwnersLinkInStickyFolder", 01777, kNobody, kNobody, true, true},
        SharedFolderLinkCase{"FolderOwnersLinkInWritableFolder", 0777, kNobody, kNobody, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// What an ordinary user meets: another user's link in a project folder the group may write (not
// sticky) leads to a file in the user's home; the user's save there (Ctrl+S) refuses it and the file
// stays as it was.
TEST_F(AtomicFileTest, AnOrdinaryUserDoesNotFollowAnotherUsersLinkInAGroupFolder) {
    if (::geteuid() != kRoot) GTEST_SKIP() << "another user's link and an ordinary user need root";
    const std::string project = File("project");
    const std::string own = File("own.jpg");
    const std::string link = project + "/SCR_1R.jpg";
    ASSERT_EQ(::mkdir(project.c_str(), 0770), 0);
    ASSERT_EQ(::chown(project.c_str(), kRoot, kNobody), 0);
    WriteBytes(own, "the user's own");
    ASSERT_EQ(::chown(own.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::symlink(own.c_str(), link.c_str()), 0);
    constexpr uid_t kOtherUser = 1000;
    ASSERT_EQ(::lchown(link.c_str(), kOtherUser, kOtherUser), 0);
    const int code = test::RunUnprivileged([&] {
        int error = 0;
        if (ReplaceFileAtomically(link, "JPEG", &error)) return 1;
        return error == EACCES ? 0 : 2;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadBytes(own), "the user's own");
}

// A stream is written where it stands, as a command's output is, and never replaced by a file: a
// descriptor of the process named through /proc or /dev/fd (as /dev/stdout names descriptor 1), a
// device, a named pipe. What it held before stays, and no file appears beside it. A disk and the other
// links of /proc are refused.
struct StreamCase {
    const char* name;
    // Makes the target in folder and returns the path to write; *keep: a descriptor to close at the
    // end; *result (when set) reads what the target received.
    std::string (*make)(const std::string& folder, int* keep, std::function<std::string()>* result);
    int error;            // 0: written
    const char* received; // what *result() gives afterwards
};

void PrintTo(const StreamCase& c, std::ostream* os) {
    *os << c.name;
}

std::string Descriptor(int fd, const char* through) {
    return std::string(through) + std::to_string(fd);
}

// A log that held "OLD\n", opened for writing with flags (O_TRUNC or O_APPEND, as a shell's ">" or
// ">>" opens it), "before\n" written through the descriptor: the path of the descriptor through the
// folder given. *result writes "after\n" through the descriptor and reads the log.
std::string RedirectedLog(const std::string& folder, int flags, const char* through, int* keep,
                          std::function<std::string()>* result) {
    const std::string log = folder + "/log.txt";
    WriteBytes(log, "OLD\n");
    *keep = ::open(log.c_str(), O_WRONLY | flags | O_CLOEXEC);
    if (::write(*keep, "before\n", 7) != 7) return std::string();
    *result = [log, fd = *keep] { return ::write(fd, "after\n", 6) == 6 ? ReadBytes(log) : std::string(); };
    return Descriptor(*keep, through);
}

const StreamCase kStreams[] = {
    {"DescriptorOpenedForAppending",
     [](const std::string& folder, int* keep, std::function<std::string()>* result) {
         const std::string log = folder + "/log.txt";
         WriteBytes(log, "OLD\n");
         *keep = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
         *result = [log] { return ReadBytes(log); };
         return Descriptor(*keep, "/dev/fd/");
     },
     0, "OLD\nCSV\n"},
    // Standard output redirected with ">" (not for appending) after something was written to it, as in
    // "( echo before; raschet-dp --csv /dev/stdout ...; echo after ) > log.txt": the export goes where
    // the stream stands, and what is written after it follows it.
    {"DescriptorWrittenToBefore",
     [](const std::string& folder, int* keep, std::function<std::string()>* result) {
         return RedirectedLog(folder, O_TRUNC, "/dev/fd/", keep, result);
     },
     0, "before\nCSV\nafter\n"},
    // Redirected with ">>" after something was written: appended after it, followed by what comes next.
    {"DescriptorThroughProc",
     [](const std::string& folder, int* keep, std::function<std::string()>* result) {
         return RedirectedLog(folder, O_APPEND, "/proc/self/fd/", keep, result);
     },
     0, "OLD\nbefore\nCSV\nafter\n"},
    {"DescriptorOfADeletedFile",
     [](const std::string& folder, int* keep, std::function<std::string()>* result) {
         const std::string gone = folder + "/gone.txt";
         WriteBytes(gone, "OLD\n");
         *keep = ::open(gone.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
         ::unlink(gone.c_str());
         *result = [fd = *keep] {
             std::string text(64, '\0');
             const ssize_t n = ::pread(fd, text.data(), text.size(), 0);
             text.resize(n > 0 ? static_cast<size_t>(n) : 0);
             return text;
         };
         return Descriptor(*keep, "/dev/fd/");
     },
     0, "OLD\nCSV\n"},
    {"DescriptorOfAPipe",
     [](const std::string&, int* keep, std::function<std::string()>* result) {
         int ends[2];
         if (::pipe2(ends, O_CLOEXEC) != 0) return std::string();
         *keep = ends[1];
         *result = [read = ends[0], write = ends[1]] {
             ::close(write);
             std::string text(64, '\0');
             const ssize_t n = ::read(read, text.data(), text.size());
             ::close(read);
             text.resize(n > 0 ? static_cast<size_t>(n) : 0);
             return text;
         };
         return Descriptor(*keep, "/dev/fd/");
     },
     0, "CSV\n"},
    {"DescriptorOpenedForReadingOnly",
     [](const std::string& folder, int* keep, std::function<std::string()>* result) {
         const std::string file = folder + "/in.txt";
         WriteBytes(file, "OLD\n");
         *keep = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
         *result = [file] { return ReadBytes(file); };
         return Descriptor(*keep, "/dev/fd/");
     },
     EBADF, "OLD\n"},
    {"DeviceThatSwallowsEverything",
     [](const std::string&, int*, std::function<std::string()>*) { return std::string("/dev/null"); }, 0, ""},
    {"NamedPipeWithAReader",
     [](const std::string& folder, int* keep, std::function<std::string()>* result) {
         const std::string fifo = folder + "/pipe";
         ::mkfifo(fifo.c_str(), 0600);
         *keep = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
         *result = [fd = *keep] {
             std::string text(64, '\0');
             const ssize_t n = ::read(fd, text.data(), text.size());
             text.resize(n > 0 ? static_cast<size_t>(n) : 0);
             return text;
         };
         return fifo;
     },
     0, "CSV\n"},
    {"NamedPipeThatNobodyReads",
     [](const std::string& folder, int*, std::function<std::string()>*) {
         const std::string fifo = folder + "/pipe";
         ::mkfifo(fifo.c_str(), 0600);
         return fifo;
     },
     ENXIO, ""},
    {"Disk",
     [](const std::string& folder, int*, std::function<std::string()>*) {
         // A block device node of the test's own (a loop device's numbers): never opened.
         const std::string disk = folder + "/disk";
         ::mknod(disk.c_str(), S_IFBLK | 0600, makedev(7, 0));
         return disk;
     },
     EINVAL, ""},
    {"AnotherLinkOfProc",
     [](const std::string&, int*, std::function<std::string()>*) { return std::string("/proc/self/cwd"); },
     EINVAL, ""},
};

class AtomicFileStreams : public AtomicFileTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(AtomicFileStreams, AreWrittenWhereTheyStandNeverReplaced) {
    const StreamCase& c = GetParam();
    if (std::string(c.name) == "Disk" && ::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
    int keep = -1;
    std::function<std::string()> result;
    const std::string target = c.make(dir_, &keep, &result);
    ASSERT_FALSE(target.empty());
    const std::vector<std::string> before = Names();
    int error = 0;
    EXPECT_EQ(CanReplaceFile(target, &error), c.error == 0 || c.error == ENXIO) << std::strerror(error);
    EXPECT_EQ(ReplaceFileAtomically(target, "CSV\n", &error), c.error == 0) << std::strerror(error);
    EXPECT_EQ(error, c.error) << std::strerror(error);
    EXPECT_EQ(Names(), before) << "nothing made or replaced in the folder";
    if (result) {
        EXPECT_EQ(result(), c.received);
    }
    if (keep >= 0) ::close(keep);
}

INSTANTIATE_TEST_SUITE_P(Targets, AtomicFileStreams, ::testing::ValuesIn(kStreams), dp::test::RowNames());

TEST_F(AtomicFileTest, LinkLoopAndMissingFolderFailAndCreateNothing) {
    ASSERT_EQ(::symlink("b.ini", File("a.ini").c_str()), 0);
    ASSERT_EQ(::symlink("a.ini", File("b.ini").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere/real.ini", File("c.ini").c_str()), 0);
    int error = 0;
    EXPECT_FALSE(ReplaceFileAtomically(File("a.ini"), "x", &error));
    EXPECT_EQ(error, ELOOP);
    EXPECT_FALSE(ReplaceFileAtomically(File("c.ini"), "x", &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(ReplaceFileAtomically(File("missing/d.ini"), "x", &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(ReplaceFileAtomically(dir_ + "/", "x", &error));
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.ini", "b.ini", "c.ini"}));
}

// The name saved to gets a file of its own; the other names keep the old content, as they would
// if the save had happened to the one name only.
TEST_F(AtomicFileTest, HardLinkedFileIsReplacedUnderTheSavedNameOnly) {
    WriteBytes(File("a.ini"), "old");
    ASSERT_EQ(::link(File("a.ini").c_str(), File("b.ini").c_str()), 0);
    ASSERT_TRUE(ReplaceFileAtomically(File("a.ini"), "new"));
    EXPECT_EQ(ReadBytes(File("a.ini")), "new");
    EXPECT_EQ(ReadBytes(File("b.ini")), "old");
    EXPECT_EQ(StatOf(File("a.ini")).st_nlink, 1u);
    EXPECT_EQ(StatOf(File("b.ini")).st_nlink, 1u);
}

TEST_F(AtomicFileTest, FullDiskLeavesTheOldFileAndNoTemporary) {
    for (const bool unnamed : {true, false}) {
        atomic_file_detail::AllowUnnamedTemporary(unnamed);
        const std::string file = File("a.ini");
        WriteBytes(file, "old");
        ::chmod(file.c_str(), 0666);
        // A file size limit makes the write fail the way a full disk does.
        const int code = test::RunUnprivileged([&] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{8, 8};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
            int error = 0;
            if (ReplaceFileAtomically(file, std::string(1000, 'v'), &error)) return 1;
            return error == EFBIG ? 0 : 3;
        });
        EXPECT_EQ(code, 0) << (unnamed ? "unnamed" : "named");
        EXPECT_EQ(ReadBytes(file), "old");
        EXPECT_EQ(Names(), std::vector<std::string>{"a.ini"});
    }
}

// The disk fails after the temporary is written: its flush or its rename over the old file. The old
// file (or no file, for a first save) stays, no temporary is left, and the failure is reported.
TEST_F(AtomicFileTest, FailedFlushOrRenameLeavesTheOldFileAndNoTemporary) {
    struct TCase {
        const char* What;
        test::TFailingCall Call;
        int Error;
    };
    for (const TCase c : {TCase{"flush", test::TFailingCall::Fsync, EIO},
                          TCase{"flush, disk full", test::TFailingCall::Fsync, ENOSPC},
                          TCase{"rename", test::TFailingCall::Rename, EIO},
                          TCase{"rename, disk full", test::TFailingCall::Rename, ENOSPC}}) {
        for (const bool unnamed : {true, false})
            for (const bool existing : {true, false}) {
                SCOPED_TRACE(::testing::Message() << c.What << (unnamed ? ", unnamed" : ", named")
                                                  << (existing ? ", over a file" : ", new file"));
                atomic_file_detail::AllowUnnamedTemporary(unnamed);
                const std::string file = File("a.ini");
                fs::remove(file);
                if (existing) WriteBytes(file, "old");
                test::FailNextCall(c.Call, c.Error);
                int error = 0;
                EXPECT_FALSE(ReplaceFileAtomically(file, "new", &error));
                test::Disarm();
                EXPECT_EQ(test::FailedCalls(), 1);
                EXPECT_EQ(error, c.Error);
                if (existing) {
                    EXPECT_EQ(ReadBytes(file), "old");
                    EXPECT_EQ(Names(), std::vector<std::string>{"a.ini"});
                } else {
                    EXPECT_EQ(Names(), std::vector<std::string>{});
                }
                // The next save goes through.
                EXPECT_TRUE(ReplaceFileAtomically(file, "newer"));
                EXPECT_EQ(ReadBytes(file), "newer");
                EXPECT_EQ(Names(), std::vector<std::string>{"a.ini"});
            }
    }
}

// A save survives a crash: the new content is flushed before the rename puts it under the name, and the
// folder after it, so that the rename itself is on the disk (the folder is the one the name is in, also
// when the name is reached through a link into another folder).
TEST_F(AtomicFileTest, FlushesTheContentBeforeTheRenameAndTheFolderAfterIt) {
    fs::create_directory(File("real"));
    ASSERT_EQ(::symlink("real/b.ini", File("link.ini").c_str()), 0);
    for (const bool unnamed : {true, false})
        for (const char* name : {"a.ini", "link.ini"}) {
            SCOPED_TRACE(::testing::Message() << name << (unnamed ? ", unnamed" : ", named"));
            atomic_file_detail::AllowUnnamedTemporary(unnamed);
            test::StartRecording();
            ASSERT_TRUE(ReplaceFileAtomically(File(name), "new"));
            const std::vector<test::TRecordedCall> calls = test::StopRecording();

            struct stat file {};
            ASSERT_EQ(::stat(File(name).c_str(), &file), 0);
            const struct stat folder = StatOf(std::string(name) == "a.ini" ? dir_ : File("real"));
            const auto is = [](const test::TRecordedCall& c, test::TFailingCall call, const struct stat& st) {
                return c.call == call && c.device == st.st_dev && c.inode == st.st_ino;
            };
            const auto rename = std::find_if(calls.begin(), calls.end(), [&](const auto& c) {
                return is(c, test::TFailingCall::Rename, folder);
            });
            ASSERT_NE(rename, calls.end()) << "renamed within the file's folder";
            EXPECT_TRUE(std::any_of(calls.begin(), rename, [&](const auto& c) {
                return is(c, test::TFailingCall::Fsync, file);
            })) << "the content flushed before the rename";
            EXPECT_TRUE(std::any_of(rename, calls.end(), [&](const auto& c) {
                return c.folder && is(c, test::TFailingCall::Fsync, folder);
            })) << "the folder flushed after the rename";
        }
}

TEST_F(AtomicFileTest, StaleTemporariesGoAndARunningSavesTemporaryStays) {
    const std::string file = File("a.ini");
    const std::string dead = File(".a.ini.0123456789abcdef.tmp");
    const std::string alive = File(".a.ini.fedcba9876543210.tmp");
    const std::string other = File(".b.ini.0123456789abcdef.tmp");
    const std::string lookalike = File(".a.ini.notatemporary.tmp");
    for (const std::string& f : {dead, alive, other, lookalike}) WriteBytes(f, "half");
    // Another process saving right now holds the lock on its temporary.
    const int held = ::open(alive.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    ASSERT_TRUE(ReplaceFileAtomically(file, "new"));
    ::close(held);
    EXPECT_EQ(Names(), (std::vector<std::string>{".a.ini.fedcba9876543210.tmp", ".a.ini.notatemporary.tmp",
                                                 ".b.ini.0123456789abcdef.tmp", "a.ini"}));
    ASSERT_TRUE(ReplaceFileAtomically(file, "newer"));
    EXPECT_EQ(Temporaries("a.ini"), 0);
}

// Saves killed at random moments (a fixed seed, so every run kills at the same offsets): the file
// is always the old or the new content, at most one temporary is ever left, and the next save
// that completes leaves none.
class AtomicFileKills : public AtomicFileTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AtomicFileKills, NeverLeaveABrokenFileOrMoreThanOneTemporary) {
    atomic_file_detail::AllowUnnamedTemporary(GetParam());
    const std::string file = File("raschet-dp.ini");
    // Large enough that a kill often lands inside the write.
    const std::string first(256 * 1024, 'a');
    const std::string second(200 * 1024, 'b');
    ASSERT_TRUE(ReplaceFileAtomically(file, first));

    std::mt19937 random(20261210);
    std::uniform_int_distribution<int> delayMicroseconds(0, 3000);
    int broken = 0, mostTemporaries = 0, killsLeavingOne = 0;
    constexpr int kKills = 200;
    for (int kill = 0; kill < kKills; ++kill) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            [[maybe_unused]] const ssize_t n = ::write(ready[1], "r", 1);
            for (unsigned i = 0;; ++i) ReplaceFileAtomically(file, i % 2 ? first : second);
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        const std::string now = ReadBytes(file);
        if (now != first && now != second) ++broken;
        const int temporaries = Temporaries("raschet-dp.ini");
        mostTemporaries = std::max(mostTemporaries, temporaries);
        if (temporaries > 0) ++killsLeavingOne;
    }
    ASSERT_TRUE(ReplaceFileAtomically(file, "clean"));
    EXPECT_EQ(broken, 0);
    EXPECT_LE(mostTemporaries, 1);
    EXPECT_EQ(Names(), std::vector<std::string>{"raschet-dp.ini"});
    EXPECT_EQ(ReadBytes(file), "clean");
    std::cout << kKills << " kills: " << broken << " broken files, " << killsLeavingOne
              << " left a temporary, at most " << mostTemporaries << " at a time\n";
}

INSTANTIATE_TEST_SUITE_P(Temporaries, AtomicFileKills, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

} // namespace
} // namespace dp

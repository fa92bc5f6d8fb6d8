// The JPEG writer: what lands in the file (decoded back with libjpeg), and that a failed write leaves
// the folder as it was.
#include "output/jpeg/jpeg_writer.h"
#include "tests/support/jpeg_decode.h"
#include "tests/support/row_names.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <jpeglib.h>

namespace fs = std::filesystem;

namespace {

using dp::test::PrintTo;

// ---- pictures ---------------------------------------------------------------------------------

struct TPicture {
    // The pixel buffer of one picture: bytes holds height rows of stride bytes each, and every
    // pixel takes three bytes, so stride must be at least width * 3.
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<uint8_t> bytes;
    // Has no bounds check. With width 802 and padding 13 the stride is 2419, so pixel (1, 2)
    // starts at byte 2 * 2419 + 3 = 4841.
    const uint8_t* Pixel(int x, int y) const { return bytes.data() + y * stride + x * 3; }
};

// Eight vertical colour bars over a soft vertical brightness ramp; the padding after each row holds
// bytes that must never reach the picture.
TPicture MakeBars(int width, int height, int padding = 0) {
    // Bars 5 and 6 are the red and the blue one that the round-trip test samples at 11/16 and
    // 13/16 of the width.
    static const uint8_t colours[8][3] = {{250, 250, 250}, {230, 200, 20}, {20, 200, 210}, {20, 190, 30},
                                          {200, 30, 190},  {210, 20, 20},  {20, 30, 200},  {10, 10, 10}};
    TPicture picture{width, height, width * 3 + padding, {}};
    // The whole buffer starts as 0x5A, and the loops below overwrite only the width * 3 pixel
    // bytes of each row, so the padding keeps that value.
    picture.bytes.assign(static_cast<std::size_t>(picture.stride) * height, 0x5A);
    for (int y = 0; y < height; ++y) {
        // The ramp grows from 0 on the top row to 24 on the bottom one. For height 177, row 88
        // gets 88 * 24 / 176 = 12. A one-row picture gets 0, which avoids dividing by zero.
        const int ramp = height > 1 ? y * 24 / (height - 1) : 0;
        for (int x = 0; x < width; ++x) {
            // Integer division spreads the eight bars evenly. For width 802, x = 400 gives 3200 /
            // 802 = 3. A one-pixel picture uses bar 0.
            const uint8_t* colour = colours[x * 8 / width];
            uint8_t* pixel = picture.bytes.data() + y * picture.stride + x * 3;
            // Clamps at zero: the near-black bar 10 minus a ramp of 24 would be -14 and becomes 0.
            for (int c = 0; c < 3; ++c) pixel[c] = static_cast<uint8_t>(std::max(0, colour[c] - ramp));
        }
    }
    return picture;
}

// Random noise: compresses badly, so the file is large.
TPicture MakeNoise(int width, int height) {
    // Rows are packed here: the stride equals width * 3, with no padding.
    TPicture picture{width, height, width * 3,
                     std::vector<uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    // A fixed seed gives the same bytes on every run, so the file size that the disk-full test
    // relies on does not change.
    std::mt19937 random(7);
    for (auto& byte : picture.bytes) byte = static_cast<uint8_t>(random());
    return picture;
}

// Always encodes at dp::kScreenshotJpegQuality with the picture's own stride, and returns the
// writer's verdict. The error text is optional.
bool Write(const fs::path& path, const TPicture& picture, std::string* error = nullptr) {
    return dp::WriteJpegFile(path.string(), picture.bytes.data(), picture.width, picture.height,
                             picture.stride, dp::kScreenshotJpegQuality, error);
}

// ---- decoding ---------------------------------------------------------------------------------

using TDecoded = dp::test::TDecodedJpeg;
using TMarker = dp::test::TJpegMarker;
using dp::test::kBaseChrominance;
using dp::test::kBaseLuminance;
using dp::test::ScaledForQuality80;

// A file that cannot be opened gives an empty vector, not an exception.
std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<TDecoded> Decode(const fs::path& path) {
    return dp::test::DecodeJpeg(ReadBytes(path));
}

// Averages the absolute difference over every channel of every pixel. The source is read through
// its stride, so padding is skipped, while the decoded rgb is indexed as packed width * 3 rows.
// For a 1 x 1 picture with differences 3, 0 and 3 the result is 6 / 3 = 2.0.
double MeanAbsoluteError(const TPicture& source, const TDecoded& decoded) {
    double sum = 0;
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x)
            for (int c = 0; c < 3; ++c)
                sum +=
                    std::abs(int(source.Pixel(x, y)[c]) - int(decoded.rgb[(y * source.width + x) * 3 + c]));
    return sum / (3.0 * source.width * source.height);
}

// ---- folders ----------------------------------------------------------------------------------

std::set<std::string> Entries(const fs::path& folder) {
    // Lists names only, with no recursion. A set makes the comparisons ignore order.
    std::set<std::string> names;
    // The error_code overload makes a missing or unreadable folder give an empty set instead of
    // throwing.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.insert(entry.path().filename().string());
    return names;
}

// Creates the file or truncates it. The stream is closed at the end of the statement, before the
// writer under test touches the path.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Runs `work` without root's power to ignore permissions (in a child process as user "nobody" when
// we are root). Empty when the child could not drop its rights or died.
std::optional<bool> RunUnprivileged(const std::function<bool()>& work) {
    // The child's exit code carries the result: 1 means the work returned true, 0 means false, and
    // any other code means it did not run to the end.
    const int code = dp::test::RunUnprivileged([&] { return work() ? 1 : 0; });
    if (code != 0 && code != 1) return std::nullopt;
    return code == 1;
}

class JpegWriterTest : public ::testing::Test {
protected:
    void TearDown() override {
        // MNT_DETACH unmounts lazily, even while busy. TearDown runs before the fixture's members
        // are destroyed, so the tmpfs is gone before folder_ removes the folder.
        if (!mounted_.empty()) ::umount2(mounted_.c_str(), MNT_DETACH);
    }
    dp::test::TempFolder folder_;
    // Members are initialised in declaration order, so folder_ has to stay declared before dir_.
    const fs::path dir_ = folder_.Path();
    // Empty unless a test mounted a file system that TearDown must undo.
    std::string mounted_;
};

// ---- what the file holds ----------------------------------------------------------------------

TEST_F(JpegWriterTest, EncodesColourBaselineJfifAtQuality80WithDefaultSettings) {
    // Neither 802 nor 177 is a multiple of the 16-pixel block that 2 x 2 subsampling uses.
    const TPicture picture = MakeBars(802, 177);
    const fs::path path = dir_ / "SCR_12R.jpg";
    std::string error;
    ASSERT_TRUE(Write(path, picture, &error)) << error;

    const std::vector<TMarker> markers = dp::test::JpegHeaderMarkers(ReadBytes(path));
    ASSERT_FALSE(markers.empty()) << "no SOI";
    auto has = [&](uint8_t code) {
        return std::any_of(markers.begin(), markers.end(), [&](const TMarker& m) { return m.code == code; });
    };
    // These are standard JPEG frame markers: C0 is baseline, C1 extended sequential, C2
    // progressive, C3 lossless, and C9 to CB the arithmetic-coded ones.
    EXPECT_TRUE(has(0xC0)) << "no baseline frame (SOF0)";
    for (uint8_t other : {0xC1, 0xC2, 0xC3, 0xC9, 0xCA, 0xCB})
        EXPECT_FALSE(has(other)) << std::hex << int(other);
    ASSERT_GE(markers.size(), 2u);
    // markers[0] is SOI, so APP0 must come directly after it.
    EXPECT_EQ(markers[1].code, 0xE0) << "JFIF APP0 must follow SOI";
    // The identifier has five bytes, its NUL included. The length argument keeps that NUL in the
    // string.
    EXPECT_EQ(markers[1].app0Id, std::string("JFIF\0", 5));

    const std::optional<TDecoded> decoded = Decode(path);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->sawJfif);
    EXPECT_FALSE(decoded->progressive);
    EXPECT_EQ(decoded->components, 3);
    EXPECT_EQ(decoded->colourSpace, JCS_YCbCr);
    ASSERT_TRUE(decoded->quantPresent[0] && decoded->quantPresent[1]);
    // Table 0 is used for luminance and table 1 for chrominance. Each must equal its base table
    // scaled for quality 80, value by value.
    EXPECT_EQ(decoded->quant[0], ScaledForQuality80(kBaseLuminance));
    EXPECT_EQ(decoded->quant[1], ScaledForQuality80(kBaseChrominance));
    // The library's default sampling: luminance 2 x 2, both chrominance components 1 x 1.
    EXPECT_EQ(decoded->sampling[0][0], 2);
    EXPECT_EQ(decoded->sampling[0][1], 2);
    for (int c = 1; c < 3; ++c) EXPECT_TRUE(decoded->sampling[c][0] == 1 && decoded->sampling[c][1] == 1);
}

struct TRoundTripCase {
    const char* name;
    int width;
    int height;
    int padding;
    // A larger bound is allowed for narrow or odd-sized pictures.
    double maxMeanError; // narrow pictures lose more at the bar edges to chroma subsampling
};

class JpegRoundTripTest : public JpegWriterTest, public ::testing::WithParamInterface<TRoundTripCase> {};

TEST_P(JpegRoundTripTest, DecodesCloseToTheSourceAndLeavesOnlyTheFile) {
    const TRoundTripCase& c = GetParam();
    // A nonzero padding makes the stride larger than width * 3, so any 0x5A padding byte that
    // leaked into the picture would raise the error.
    const TPicture picture = MakeBars(c.width, c.height, c.padding);
    std::string error;
    ASSERT_TRUE(Write(dir_ / "shot.jpg", picture, &error)) << error;
    // Nothing but the target remains, so no temporary file is left behind.
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"shot.jpg"});

    const std::optional<TDecoded> decoded = Decode(dir_ / "shot.jpg");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, c.width);
    EXPECT_EQ(decoded->height, c.height);
    EXPECT_EQ(decoded->components, 3);
    EXPECT_LT(MeanAbsoluteError(picture, *decoded), c.maxMeanError);
    // Channel order: the middle of the red bar stays red, the blue one blue.
    if (c.width >= 8) {
        const int y = c.height / 2;
        const uint8_t* red = &decoded->rgb[(y * c.width + c.width * 11 / 16) * 3];
        const uint8_t* blue = &decoded->rgb[(y * c.width + c.width * 13 / 16) * 3];
        EXPECT_GT(red[0], red[2] + 100);
        EXPECT_GT(blue[2], blue[0] + 100);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, JpegRoundTripTest,
                         ::testing::Values(TRoundTripCase{"Screenshot802x177", 802, 177, 0, 2.5},
                                           TRoundTripCase{"PaddedRows", 802, 177, 13, 2.5},
                                           TRoundTripCase{"OnePixel", 1, 1, 0, 2.0},
                                           TRoundTripCase{"NotMultipleOfBlock", 131, 21, 2, 8.0},
                                           TRoundTripCase{"OneRow", 300, 1, 0, 4.0}),
                         dp::test::RowNames());

// ---- replacing ---------------------------------------------------------------------------------

TEST_F(JpegWriterTest, ReplacesAnExistingFileWithoutAsking) {
    const fs::path path = dir_ / "shot.jpg";
    WriteText(path, "an older file that is not even a JPEG");
    const TPicture first = MakeBars(64, 32);
    ASSERT_TRUE(Write(path, first));
    TPicture second = MakeBars(256, 48);
    // Inverting changes every colour. The second picture is also larger, so reading back 256 x 48
    // proves the second write won.
    for (auto& byte : second.bytes) byte = static_cast<uint8_t>(255 - byte); // another picture, another size
    ASSERT_TRUE(Write(path, second));

    const std::optional<TDecoded> decoded = Decode(path);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 256);
    EXPECT_EQ(decoded->height, 48);
    EXPECT_LT(MeanAbsoluteError(second, *decoded), 4.0);
    // The old text file is gone, and no temporary is left beside the target.
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"shot.jpg"});
}

TEST_F(JpegWriterTest, ReplacedFileKeepsItsPermissions) {
    const fs::path path = dir_ / "shot.jpg";
    WriteText(path, "old");
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(Write(path, MakeBars(16, 16)));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask 07777 keeps the setuid, setgid and sticky bits too, so those must stay clear as
    // well.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(JpegWriterTest, NewFileGetsTheUsualPermissions) {
    // With umask 022 a file created with mode 0666 ends up 0644. The old mask is restored before
    // any assertion, so a failure cannot leak the change into other tests.
    const mode_t old = ::umask(022);
    const bool written = Write(dir_ / "shot.jpg", MakeBars(16, 16));
    ::umask(old);
    ASSERT_TRUE(written);
    struct stat info {};
    ASSERT_EQ(::stat((dir_ / "shot.jpg").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST_F(JpegWriterTest, WritingThroughASymbolicLinkReplacesTheFileItPointsTo) {
    fs::create_directory(dir_ / "real");
    WriteText(dir_ / "real" / "shot.jpg", "old");
    // The relative target resolves against the link's own folder, that is dir_ / real / shot.jpg.
    fs::create_symlink("real/shot.jpg", dir_ / "link.jpg");
    ASSERT_TRUE(Write(dir_ / "link.jpg", MakeBars(16, 16)));
    // The link itself must survive, not be replaced by a regular file.
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.jpg"));
    EXPECT_TRUE(Decode(dir_ / "real" / "shot.jpg"));
    // The real folder holds only the target, with no stray temporary.
    EXPECT_EQ(Entries(dir_ / "real"), std::set<std::string>{"shot.jpg"});
}

TEST_F(JpegWriterTest, BareNameGoesIntoTheCurrentFolder) {
    // The old folder is restored before the assertion, so a failure does not leave the process
    // inside a folder that is about to be deleted.
    const fs::path previous = fs::current_path();
    fs::current_path(dir_);
    const bool written = Write("SCR_1R.jpg", MakeBars(16, 16));
    fs::current_path(previous);
    ASSERT_TRUE(written);
    EXPECT_TRUE(Decode(dir_ / "SCR_1R.jpg"));
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"SCR_1R.jpg"});
}

TEST_F(JpegWriterTest, NameAtTheLengthLimitIsWritten) {
    std::string name;
    while (name.size() < 250) name += "я"; // two bytes each: the temporary's name must be cut cleanly
    name += ".jpg";
    ASSERT_LE(name.size(), 255u);
    std::string error;
    ASSERT_TRUE(Write(dir_ / name, MakeBars(16, 16), &error)) << error;
    EXPECT_EQ(Entries(dir_), std::set<std::string>{name});
}

// ---- failures ----------------------------------------------------------------------------------

struct TBadArgumentsCase {
    const char* name;
    int width;
    int height;
    // For example, -1 makes the stride one byte shorter than a row.
    int strideDelta; // added to width * 3
    bool nullPixels;
    int quality;
};

class JpegBadArgumentsTest : public JpegWriterTest,
                             public ::testing::WithParamInterface<TBadArgumentsCase> {};

TEST_P(JpegBadArgumentsTest, IsRefusedAndCreatesNothing) {
    const TBadArgumentsCase& c = GetParam();
    // The buffer is large enough for every 10 x 10 case, so any refusal comes from the arguments.
    const std::vector<uint8_t> pixels(64 * 64 * 3, 128);
    std::string error;
    EXPECT_FALSE(dp::WriteJpegFile((dir_ / "shot.jpg").string(), c.nullPixels ? nullptr : pixels.data(),
                                   c.width, c.height, c.width * 3 + c.strideDelta, c.quality, &error));
    EXPECT_FALSE(error.empty());
    // Not even a temporary may appear for refused arguments.
    EXPECT_TRUE(Entries(dir_).empty());
}

// Quality 0 and 101 lie outside the range 1 to 100.
INSTANTIATE_TEST_SUITE_P(Cases, JpegBadArgumentsTest,
                         ::testing::Values(TBadArgumentsCase{"ZeroWidth", 0, 10, 0, false, 80},
                                           TBadArgumentsCase{"ZeroHeight", 10, 0, 0, false, 80},
                                           TBadArgumentsCase{"NegativeWidth", -5, 10, 0, false, 80},
                                           TBadArgumentsCase{"NegativeHeight", 10, -5, 0, false, 80},
                                           TBadArgumentsCase{"NoPixels", 10, 10, 0, true, 80},
                                           TBadArgumentsCase{"StrideShorterThanRow", 10, 10, -1, false, 80},
                                           TBadArgumentsCase{"QualityZero", 10, 10, 0, false, 0},
                                           TBadArgumentsCase{"QualityAbove100", 10, 10, 0, false, 101}),
                         dp::test::RowNames());

struct TBadPathCase {
    const char* name;
    const char* path; // relative to the test's folder
    bool targetIsFolder;
};

class JpegBadPathTest : public JpegWriterTest, public ::testing::WithParamInterface<TBadPathCase> {};

TEST_P(JpegBadPathTest, FailsAndChangesNothing) {
    const TBadPathCase& c = GetParam();
    fs::create_directory(dir_ / "sub");
    // A folder then already holds the target name.
    if (c.targetIsFolder) fs::create_directory(dir_ / "sub" / "shot.jpg");
    const std::set<std::string> before = Entries(dir_ / "sub");
    std::string error;
    EXPECT_FALSE(Write(dir_ / c.path, MakeBars(32, 16), &error));
    EXPECT_FALSE(error.empty());
    // dir_ still holds only "sub", so the writer did not create the missing folders or leave a
    // file in dir_.
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"sub"});
    EXPECT_EQ(Entries(dir_ / "sub"), before);
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

INSTANTIATE_TEST_SUITE_P(Cases, JpegBadPathTest,
                         ::testing::Values(TBadPathCase{"MissingFolder", "missing/shot.jpg", false},
                                           TBadPathCase{"MissingNestedFolder", "missing/deeper/shot.jpg",
                                                        false},
                                           TBadPathCase{"TargetIsAFolder", "sub/shot.jpg", true},
                                           TBadPathCase{"NoFileName", "sub/", false}),
                         dp::test::RowNames());

TEST_F(JpegWriterTest, EmptyPathFails) {
    std::string error;
    // The 4 x 4 picture, its stride of 12 (4 * 3) and quality 80 are all valid, so only the empty
    // path can cause the failure.
    EXPECT_FALSE(dp::WriteJpegFile("", MakeBars(4, 4).bytes.data(), 4, 4, 12, 80, &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(JpegWriterTest, EncoderErrorReturnsFalseAndLeavesTheOldFileUntouched) {
    const fs::path path = dir_ / "shot.jpg";
    ASSERT_TRUE(Write(path, MakeBars(64, 32)));
    const std::vector<uint8_t> old = ReadBytes(path);

    // Wider than a JPEG frame can be: libjpeg's fatal error must come back to us as a failure.
    const TPicture tooWide = MakeBars(70000, 1);
    std::string error;
    EXPECT_FALSE(Write(path, tooWide, &error));
    EXPECT_NE(error.find("JPEG"), std::string::npos) << error;
    // The earlier file is unchanged byte for byte, and no partial temporary is left.
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"shot.jpg"});

    // The writer still works after the failure.
    EXPECT_TRUE(Write(path, MakeBars(20, 10)));
}

TEST_F(JpegWriterTest, ReadOnlyFolderFails) {
    ::chmod(dir_.c_str(), 0755); // reachable for the unprivileged child
    const fs::path folder = dir_ / "readonly";
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0555);
    const TPicture picture = MakeBars(32, 16);
    // The picture is built beforehand, so the work handed over does nothing but the write.
    const std::optional<bool> written = RunUnprivileged([&] { return Write(folder / "shot.jpg", picture); });
    if (!written) GTEST_SKIP() << "cannot drop root rights here";
    EXPECT_FALSE(*written);
    EXPECT_TRUE(Entries(folder).empty());
}

TEST_F(JpegWriterTest, ReadOnlyExistingFileIsNotReplaced) {
    ::chmod(dir_.c_str(), 0777); // the folder itself is writable, only the file is protected
    const fs::path path = dir_ / "shot.jpg";
    WriteText(path, "protected");
    ::chmod(path.c_str(), 0444);
    const TPicture picture = MakeBars(32, 16);
    const std::optional<bool> written = RunUnprivileged([&] { return Write(path, picture); });
    if (!written) GTEST_SKIP() << "cannot drop root rights here";
    EXPECT_FALSE(*written);
    // These are the exact bytes written above.
    std::vector<uint8_t> expected{'p', 'r', 'o', 't', 'e', 'c', 't', 'e', 'd'};
    EXPECT_EQ(ReadBytes(path), expected);
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"shot.jpg"});
}

TEST_F(JpegWriterTest, DiskFullFailsAndLeavesTheOldFileUntouched) {
    const fs::path small = dir_ / "small";
    fs::create_directory(small);
    // Mounting needs privileges, so the test is skipped where the mount fails.
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    // Recorded so TearDown unmounts it even if an assertion below fails.
    mounted_ = small.string();

    const fs::path path = small / "shot.jpg";
    // The small picture still fits in 64 KB and gives the earlier file that must survive.
    ASSERT_TRUE(Write(path, MakeBars(64, 32)));
    const std::vector<uint8_t> old = ReadBytes(path);

    // The raw data alone is 512 * 512 * 3 = 786432 bytes, and noise barely compresses.
    const TPicture noise = MakeNoise(512, 512); // far more than 64 KB as a JPEG
    std::string error;
    EXPECT_FALSE(Write(path, noise, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadBytes(path), old);
    // Only the earlier file remains, so the partly written temporary was removed.
    EXPECT_EQ(Entries(small), std::set<std::string>{"shot.jpg"});
}

} // namespace

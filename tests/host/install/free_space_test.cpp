// The free-space checks of the three installations against a volume of a chosen size:
// where the check stops a run and the megabyte figures its message gives (whole MiB,
// rounded down, the 64 MiB margin added to what is needed).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "fixtures/disc_image.h"
#include "fixtures/edition_discs.h"
#include "fixtures/pss_writer.h"
#include "host/data_install.h"
#include "host/install_paths.h"
#include "host/voice_install.h"
#include "os.h"
#include "test_support.h"

namespace zimbrel {
namespace {

namespace fs = std::filesystem;
using fixtures::DiscImageBytes;

constexpr std::uint64_t kMiB = 1048576;

enum class Run { Usa, English, Japanese };

struct SpaceCase {
    const char* name;
    Run run;
    std::uint32_t bytes;  // the big file: one archive member for Usa, the sound archive for the voices
    // The free bytes the volume reports, given the run's byte total; empty: the query fails.
    std::function<std::optional<std::uint64_t>(std::uint64_t total)> free;
    std::string error;  // the run's reason; past the space check, the image runs out first
};

constexpr const char* kReadError = "read error in the disc image";

class InstallSpaceCheck : public testing::TestWithParam<SpaceCase> {
protected:
    void TearDown() override { os::setFreeDiskSpaceHook({}); }

    void setSize(const std::string& identifier, std::uint32_t size) {
        DiscImageBytes bytes(image);
        bytes.setSize(bytes.findRecord(identifier), size);
        bytes.save();
    }

    test::TempDir dir;
    fs::path image = dir / "disc.iso";
    fs::path exe = dir / "game";
    SetupProgress progress;
    std::string error;
};

TEST_P(InstallSpaceCheck, StopsShortOfTheMarginWithItsFigures) {
    const SpaceCase& c = GetParam();
    fs::create_directories(exe);
    std::optional<std::uint64_t> totalSeen;
    os::setFreeDiskSpaceHook([&](const fs::path&) {
        totalSeen = progress.bytesTotal.load();
        return c.free(*totalSeen);
    });
    bool ok = true;
    switch (c.run) {
        case Run::Usa: {
            // DATA.BIN claims room for the big member; its bytes are not on the image.
            fixtures::UsaDiscDesc desc;
            desc.archive.main.dirs[0].files.push_back({"BIG", "", c.bytes, 0u});
            fixtures::buildDiscImage(dir / "staging", image, fixtures::usaDisc(desc).files);
            setSize("DATA.BIN;1", 0xFFFFFFFFu);
            ok = setupUsaData(image, exe, true, false, progress, error);
            break;
        }
        case Run::English: {
            fixtures::EuropeDiscDesc desc;
            desc.movies = {{"OPENING.PSS", fixtures::pssMovie(1, 7)}};
            fixtures::buildDiscImage(dir / "staging", image, fixtures::europeDiscFiles(desc));
            setSize("ZMBSOUND.SFS;1", c.bytes);
            test::writeFile(exe / "disc/MOVIE_EN/OPENING.PSS", fixtures::pssMovie(1, 2));
            testing::internal::CaptureStderr();
            ok = setupEnglishVoicesIn(image, exe / "disc", progress, error);
            testing::internal::GetCapturedStderr();
            break;
        }
        case Run::Japanese:
            fixtures::buildDiscImage(dir / "staging", image, fixtures::japanDiscFiles("sound"));
            setSize("ZMBSOUND.SFS;1", c.bytes);
            ok = setupJapaneseVoicesIn(image, exe / "disc", progress, error);
            break;
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, c.error);
    ASSERT_TRUE(totalSeen.has_value()) << "the space was never asked for";
    // The data run counts the archive's other (small) members too, less than a MiB.
    if (c.run == Run::Usa) {
        EXPECT_EQ(*totalSeen / kMiB, c.bytes / kMiB);
    }
}

// Free bytes relative to what the run needs with its margin.
std::function<std::optional<std::uint64_t>(std::uint64_t)> marginPlus(std::int64_t delta) {
    return [delta](std::uint64_t total) { return total + 64 * kMiB + delta; };
}
std::function<std::optional<std::uint64_t>(std::uint64_t)> freeBytes(std::uint64_t bytes) {
    return [bytes](std::uint64_t) { return bytes; };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstallSpaceCheck,
    testing::Values(
        SpaceCase{"data_2000_mib_with_2048_free", Run::Usa, 2000 * kMiB, freeBytes(2048 * kMiB),
                  "not enough free disk space: 2064 MB needed next to " + programName() + ", 2048 MB free"},
        // A part of a MiB is not counted, on either side.
        SpaceCase{"data_one_byte_short", Run::Usa, 100 * kMiB, marginPlus(-1),
                  "not enough free disk space: 164 MB needed next to " + programName() + ", 164 MB free"},
        SpaceCase{"data_free_just_under_a_mib_boundary", Run::Usa, 100 * kMiB, freeBytes(164 * kMiB - 1),
                  "not enough free disk space: 164 MB needed next to " + programName() + ", 163 MB free"},
        SpaceCase{"data_exactly_the_margin", Run::Usa, 100 * kMiB, marginPlus(0), kReadError},
        SpaceCase{"data_query_fails", Run::Usa, 0xF0000000u, [](std::uint64_t) { return std::nullopt; }, kReadError},
        SpaceCase{"english_200_mib_with_100_free", Run::English, 200 * kMiB, freeBytes(100 * kMiB),
                  "not enough free disk space for the English voices (264 MB)"},
        // Only the archive counts, not the movies.
        SpaceCase{"english_200_mib_with_300_free", Run::English, 200 * kMiB, freeBytes(300 * kMiB), kReadError},
        SpaceCase{"japanese_needed_rounds_down", Run::Japanese, kMiB + 5, freeBytes(kMiB + 64 * kMiB + 4),
                  "not enough free disk space for the Japanese voices (65 MB)"},
        SpaceCase{"japanese_exactly_the_margin", Run::Japanese, kMiB + 5, freeBytes(kMiB + 64 * kMiB + 5), kReadError}),
    [](const testing::TestParamInfo<SpaceCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zimbrel

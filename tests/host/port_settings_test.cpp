/*
 * Checks how the port's settings go from text to a record, back to text, and on into the display
 * layout. The code under test keeps one shared record, reached through portSettings(), which the
 * fixture resets around each test. loadPortSettings names the file and savePortSettings takes no
 * path, so a test that saves has to load first, even if only to set the path. Problems show up as
 * return values or as lines on stderr, which the tests capture and often compare word for word.
 * The last tests turn the record into picture, viewport and margins for given window sizes.
 */
#include "host/port_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/controls_config.h"
#include "host/settings_text.h"
#include "os.h"
#include "test_process.h"
#include "test_support.h"

namespace zimbrel {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// The file a first start writes, as players see it.
const std::string kDefaultFile =
    "; Zimbrel native port - presentation settings (port only; the game's own options are in the save file)\n"
    "; fps: vsync | 30 | 60 | 120 | 144 | uncapped  (the game logic always runs at 29.97 ticks per second)\n"
    "fps = vsync\n"
    "; interpolation: on | off  (on: frames between two ticks are drawn in between; off: the latest tick)\n"
    "interpolation = on\n"
    "; hud: edge | classic  (wide windows: edge keeps each HUD element at its original distance from the nearest\n"
    ";      screen edge, unstretched; classic keeps the whole HUD in the centred 4:3 box)\n"
    "hud = edge\n"
    "; max_aspect: widest presented aspect ratio (width / height); wider windows get black side bars. 2.3333 = 21:9\n"
    "max_aspect = 2.3333\n"
    "; window_aspect: shape of the window at start (fitted to the monitor), e.g. 4:3, 16:10, 16:9\n"
    "window_aspect = 16:9\n";

// A first start does not write these keys: they follow the default text only once the settings are
// saved, so kDefaultFile alone must not be expected after a save.
const std::string kSavedTailDefault =
    "; window: windowed | borderless  (borderless = borderless fullscreen window on the current monitor)\n"
    "window = windowed\n"
    "; voice: japanese | english  (english needs the Europe disc image set up next to the game; PC SETTINGS switches it live)\n"
    "voice = english\n"
    "; see_through: object | silhouette  (keyboard + mouse camera; object: a wall piece, pillar or character between\n"
    ";      the camera and the player turns see-through as a whole; silhouette: only where it covers the player)\n"
    "see_through = object\n";

// The record outlives a single test, so it is reset on both sides: before, so that a test starts
// from the defaults, and after, so that other suites in the same process don't inherit its values.
class PortSettings : public testing::Test {
protected:
    // Assigns through the returned reference, so a reference to the record taken earlier in a test
    // stays valid and sees the reset.
    void SetUp() override { portSettings() = PortSettingsRecord{}; }
    void TearDown() override { portSettings() = PortSettingsRecord{}; }

    // Loads a file with the given bytes and returns what was logged.
    std::string loadText(const std::string& bytes) {
        writeFile(dir / "zimbrel_port.ini", bytes);
        // The capture starts after the file is written, so the result holds only what loading
        // says. The parsed values stay in portSettings() for the caller to check.
        testing::internal::CaptureStderr();
        loadPortSettings(dir / "zimbrel_port.ini", true);
        return testing::internal::GetCapturedStderr();
    }

    TempDir dir;
};

TEST_F(PortSettings, MissingFileIsWrittenWithTheDefaultTextOnlyWhenAllowed) {
    auto path = dir / "zimbrel_port.ini";
    testing::internal::CaptureStderr();
    loadPortSettings(path, false);
    // With false as the second argument a missing file stays missing; the same call with true
    // creates it. Neither logs anything.
    EXPECT_FALSE(std::filesystem::exists(path));
    loadPortSettings(path, true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(readFile(path), kDefaultFile);
    EXPECT_EQ(portSettingsDefaultText(), kDefaultFile);
}

// A first start keeps both default files until its window is up and then writes
// them off the main thread; a save made meanwhile waits for them, so the newer file
// stays. Without deferring, a missing file is written at once.
TEST_F(PortSettings, AFirstStartWritesItsDefaultFilesLaterAndASaveStaysNewest) {
    const auto port = dir / "zimbrel_port.ini";
    const auto controls = dir / "controls.ini";
    setControlsPath(controls);
    testing::internal::CaptureStderr();
    // Deferring has to be switched on before the two loads, or each would write its missing file
    // at once and the checks for absent files below would fail.
    settings::deferDefaultSettingsFiles(true);
    loadPortSettings(port, true);
    EXPECT_EQ(loadControls(true), defaultControlsConfig());
    EXPECT_FALSE(std::filesystem::exists(port));
    EXPECT_FALSE(std::filesystem::exists(controls));
    settings::startDefaultSettingsWrites();
    // The save falls between the start and the finish of the default writes. If it did not wait
    // for them, the default text could land last and the file would say vsync in place of
    // uncapped.
    portSettings().fpsMode = 5;
    EXPECT_TRUE(savePortSettings());
    settings::finishDefaultSettingsWrites();
    const std::string log = testing::internal::GetCapturedStderr();
    // The controls path is global, so it is cleared again before the temporary folder goes away.
    setControlsPath({});
    EXPECT_EQ(readFile(port), formatPortSettings(portSettings()));
    EXPECT_EQ(readFile(controls), controlsText(defaultControlsConfig()));
    // Only the controls file announces its defaults; the port settings file is written without a
    // message.
    EXPECT_EQ(log, "controls: wrote defaults to " + controls.string() + "\n");

    // With the deferred writes finished, the file must be there as soon as the load returns. It
    // holds the default text although the record had fpsMode 5 before this load.
    std::filesystem::remove(port);
    loadPortSettings(port, true);
    EXPECT_EQ(readFile(port), kDefaultFile);
}

TEST_F(PortSettings, DefaultRecordSavesTheTemplateWithItsValuesAndTheTail) {
    // The search text includes " = ", so it skips the "; max_aspect:" comment and finds the
    // setting itself. Its length is the 19 passed to replace: 10 for the name, 3 for " = " and 6
    // for the number.
    std::string expected = kDefaultFile + kSavedTailDefault;
    // The default 7/3 is written as its ratio, not as the template's 2.3333.
    expected.replace(expected.find("max_aspect = 2.3333"), 19, "max_aspect = 21:9");
    EXPECT_EQ(formatPortSettings(PortSettingsRecord{}), expected);
}

TEST_F(PortSettings, SavedFileReadsBackToTheSameRecord) {
    auto path = dir / "zimbrel_port.ini";
    // This load also tells savePortSettings below where to write.
    loadPortSettings(path, true);
    // A reference, not a copy: after the reset and the second load further down, the checks on r
    // see what the file brought back.
    PortSettingsRecord& r = portSettings();
    r.fpsMode = 3;
    r.interpolation = false;
    r.hudLayout = HudLayout::Classic;
    r.voice = VoiceLanguage::Japanese;
    r.maxAspect = 2.4f;
    r.windowAspect = 1.6f;
    r.windowMode = WindowMode::Borderless;
    r.seeThrough = SeeThrough::Silhouette;
    ASSERT_TRUE(savePortSettings());
    std::string text = readFile(path);
    // The line feeds on both sides make each search match a whole line, so neither the explaining
    // comments nor a longer value can satisfy it.
    for (const char* line : {"\nfps = 120\n", "\ninterpolation = off\n", "\nhud = classic\n",
                             "\nmax_aspect = 2.4000\n", "\nwindow_aspect = 16:10\n", "\nwindow = borderless\n",
                             "\nvoice = japanese\n", "\nsee_through = silhouette\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    // Back to the defaults, which differ from all eight values set above, so the checks after the
    // load can pass only if the file supplied them.
    portSettings() = PortSettingsRecord{};
    testing::internal::CaptureStderr();
    loadPortSettings(path, true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(r.fpsMode, 3);
    EXPECT_FALSE(r.interpolation);
    EXPECT_EQ(r.hudLayout, HudLayout::Classic);
    EXPECT_EQ(r.voice, VoiceLanguage::Japanese);
    EXPECT_FLOAT_EQ(r.maxAspect, 2.4f);
    EXPECT_FLOAT_EQ(r.windowAspect, 1.6f);
    EXPECT_EQ(r.windowMode, WindowMode::Borderless);
    EXPECT_EQ(r.seeThrough, SeeThrough::Silhouette);
}

struct SettingCase {
    const char* name;
    const char* value;
    bool accepted;
    int32_t fpsMode;  // the field checked; -1 = not fps
};

// fpsMode is a position in the list of choices, not a rate: 30 is 1 and 144 is 4. The text "0"
// therefore means uncapped (5), not mode 0, which is vsync. Names and values ignore case and
// surrounding blanks, including a carriage return.
TEST_F(PortSettings, FpsValuesAndSynonyms) {
    const SettingCase cases[] = {
        {"fps", "vsync", true, 0},       {"fps", "30", true, 1},     {"fps", "60", true, 2},
        {"fps", "120", true, 3},         {"fps", "144", true, 4},    {"fps", "uncapped", true, 5},
        {"FPS", "UNCAPPED", true, 5},    {"fps", "0", true, 5},      {"fps", "off", true, 5},
        {" fps ", "  60\r", true, 2},    {"fps", "90", false, 2},    {"fps", "", false, 2},
    };
    for (const SettingCase& c : cases) {
        // Rejected rows are not preset. They expect the 2 that the " fps " row before them left
        // behind, which shows that a refused value changes nothing, so the order of the rows
        // matters.
        if (c.accepted) portSettings().fpsMode = 2;
        EXPECT_EQ(setPortSetting(c.name, c.value), c.accepted) << c.name << "=" << c.value;
        EXPECT_EQ(portSettings().fpsMode, c.fpsMode) << c.name << "=" << c.value;
    }
}

TEST_F(PortSettings, OtherKeysAcceptTheirValuesAndSynonyms) {
    PortSettingsRecord& r = portSettings();
    EXPECT_TRUE(setPortSetting("interpolation", "FALSE"));
    EXPECT_FALSE(r.interpolation);
    EXPECT_TRUE(setPortSetting("interpolation", "1"));
    EXPECT_TRUE(r.interpolation);
    EXPECT_FALSE(setPortSetting("interpolation", "maybe"));
    EXPECT_TRUE(setPortSetting("hud", "4:3"));
    EXPECT_EQ(r.hudLayout, HudLayout::Classic);
    EXPECT_TRUE(setPortSetting("hud", "Edge"));
    EXPECT_EQ(r.hudLayout, HudLayout::Edge);
    EXPECT_TRUE(setPortSetting("voice", "undub"));
    EXPECT_EQ(r.voice, VoiceLanguage::Japanese);
    EXPECT_TRUE(setPortSetting("voice", "dub"));
    EXPECT_EQ(r.voice, VoiceLanguage::English);
    EXPECT_TRUE(setPortSetting("window", "fullscreen"));
    EXPECT_EQ(r.windowMode, WindowMode::Borderless);
    EXPECT_TRUE(setPortSetting("window", "window"));
    EXPECT_EQ(r.windowMode, WindowMode::Windowed);
    EXPECT_TRUE(setPortSetting("see_through", "silhouette"));
    EXPECT_EQ(r.seeThrough, SeeThrough::Silhouette);
    // A refused value leaves the earlier choice in place rather than going back to the default,
    // object.
    EXPECT_FALSE(setPortSetting("see_through", "ghost"));
    EXPECT_EQ(r.seeThrough, SeeThrough::Silhouette);
    // These names are accepted even with a meaningless value, while an unknown name such as
    // brightness is refused.
    for (const char* ignored : {"mute_unfocused", "pause_unfocused", "background_gamepad"}) {
        EXPECT_TRUE(setPortSetting(ignored, "whatever")) << ignored;
    }
    EXPECT_FALSE(setPortSetting("brightness", "5"));
    EXPECT_EQ(r.voice, VoiceLanguage::English);
}

// Values outside the range are moved to its ends instead of being refused: 1.0 becomes 4:3, and
// auto stands for the widest, 32:9.
TEST_F(PortSettings, AspectValues) {
    PortSettingsRecord& r = portSettings();
    EXPECT_TRUE(setPortSetting("max_aspect", "1.0"));
    EXPECT_FLOAT_EQ(r.maxAspect, 4.0f / 3.0f);
    EXPECT_TRUE(setPortSetting("max_aspect", "auto"));
    EXPECT_FLOAT_EQ(r.maxAspect, 32.0f / 9.0f);
    // Saved, the widest value stays the word the player wrote.
    EXPECT_NE(formatPortSettings(r).find("\nmax_aspect = auto\n"), std::string::npos);
    EXPECT_TRUE(setPortSetting("max_aspect", "21:9"));
    EXPECT_FLOAT_EQ(r.maxAspect, 7.0f / 3.0f);
    // Zero, negative, non-numeric and non-finite values, a zero divisor and a missing width are
    // all refused, and each must leave the 21:9 set just before.
    for (const char* bad : {"0", "16:0", "-2", "abc", "nan", "inf", "1e300", ":9"}) {
        EXPECT_FALSE(setPortSetting("max_aspect", bad)) << bad;
        EXPECT_FLOAT_EQ(r.maxAspect, 7.0f / 3.0f) << bad;
    }
    // Only max_aspect knows the word auto. The 5:4 below is 1.25, under the 4:3 minimum, so it is
    // raised to 4:3.
    EXPECT_FALSE(setPortSetting("window_aspect", "auto"));
    EXPECT_TRUE(setPortSetting("window_aspect", "5:4"));
    EXPECT_FLOAT_EQ(r.windowAspect, 4.0f / 3.0f);
    EXPECT_TRUE(setPortSetting("window_aspect", "2.5x"));  // a number prefix is enough
    EXPECT_FLOAT_EQ(r.windowAspect, 2.5f);
}

// A ratio name is used when the value is close enough: 1.7790 is about 0.0012 from 16:9 and gets
// the name, 1.7800 is about 0.0022 away and stays a number. The match for auto is looser: 3.55 is
// about 0.0056 below 32:9 and still counts, but without allowAuto it is written as 3.5500.
TEST_F(PortSettings, FormatAspect) {
    struct Case {
        float value;
        bool allowAuto;
        const char* text;
    };
    const Case cases[] = {
        {32.0f / 9.0f, true, "auto"}, {3.55f, true, "auto"},    {3.55f, false, "3.5500"},
        {32.0f / 9.0f, false, "32:9"}, {2.3340f, true, "21:9"},  {7.0f / 3.0f, false, "21:9"},
        {2.4f, true, "2.4000"},        {4.0f / 3.0f, true, "4:3"}, {1.6f, false, "16:10"},
        {16.0f / 9.0f, true, "16:9"},  {1.7790f, true, "16:9"},  {1.7800f, true, "1.7800"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatAspect(c.value, c.allowAuto), c.text) << c.value;
    }
}

// A line without an equals sign is echoed as a line, a refused setting as its name and value.
// Comment lines pass silently, a trailing comment is cut off before the value is read, and the
// last line counts without a line feed.
TEST_F(PortSettings, BadLinesAreLoggedAndSkipped) {
    std::string log = loadText(
        "garbage without equals\n"
        "fps = 90\n"
        "hud = classic ; trailing comment\n"
        "   # a comment line\n"
        "colour = blue\n"
        "max_aspect = 16:0\n"
        "interpolation = off");  // no final line feed
    EXPECT_EQ(log,
              "zimbrel_port.ini: ignored line 'garbage without equals'\n"
              "zimbrel_port.ini: ignored 'fps = 90'\n"
              "zimbrel_port.ini: ignored 'colour = blue'\n"
              "zimbrel_port.ini: ignored 'max_aspect = 16:0'\n");
    // Still the default, because 90 is not one of the choices; the good lines after the bad ones
    // took effect all the same.
    EXPECT_EQ(portSettings().fpsMode, 0);
    EXPECT_EQ(portSettings().hudLayout, HudLayout::Classic);
    EXPECT_FALSE(portSettings().interpolation);
}

TEST_F(PortSettings, CrLfLinesAreRead) {
    // The carriage returns must not become part of the values, and the empty last line must not be
    // logged as a bad one.
    EXPECT_EQ(loadText("fps = 60\r\nwindow = borderless\r\n\r\n"), "");
    EXPECT_EQ(portSettings().fpsMode, 2);
    EXPECT_EQ(portSettings().windowMode, WindowMode::Borderless);
}

TEST_F(PortSettings, BinaryAndHugeContentNeverCrashes) {
    std::string bytes;
    // As 37 is odd, i * 37 runs through all 256 byte values every 256 steps, so the 4096 bytes
    // hold each value 16 times, including zero, line feed and carriage return.
    for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 37) & 0xff);
    // The leading line feed ends the garbage, so the setting stands on a line of its own and has
    // to be read despite what surrounds it.
    bytes += "\nfps = 144\n";
    bytes += std::string(300000, 'x') + "\n";
    std::string log = loadText(bytes);
    EXPECT_EQ(portSettings().fpsMode, 4);
    // Control bytes never reach the log raw and echoed lines stay short.
    std::size_t start = 0;
    while (start < log.size()) {
        std::size_t end = log.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        std::string line = log.substr(start, end - start);
        EXPECT_LT(line.size(), 260u);
        // The cast matters where char is signed: bytes from 0x80 up would otherwise be negative
        // and fail the comparison, though only control bytes are forbidden here.
        for (char c : line) EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
        start = end + 1;
    }
    EXPECT_NE(log.find("zimbrel_port.ini: ignored line 'xxxx"), std::string::npos);
}

// Of the 250 bad lines the log shows the first 100 and sums up the other 150 in one message, so a
// damaged file cannot flood it.
TEST_F(PortSettings, FloodOfBadLinesIsCounted) {
    std::string bytes;
    for (int i = 0; i < 250; ++i) bytes += "junk\n";
    std::string log = loadText(bytes);
    EXPECT_NE(log.find("zimbrel_port.ini: 150 more ignored lines not shown"), std::string::npos);
}

TEST_F(PortSettings, UnwritableFileIsLoggedAndTheRecordStays) {
    // The parent folder does not exist and is not created for the file, so the default write and
    // the later save both fail.
    auto path = dir / "missing-folder" / "zimbrel_port.ini";
    testing::internal::CaptureStderr();
    loadPortSettings(path, true);
    portSettings().fpsMode = 2;
    EXPECT_FALSE(savePortSettings());
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("zimbrel_port.ini: cannot write "), std::string::npos);
    EXPECT_NE(log.find("missing-folder"), std::string::npos);
    EXPECT_EQ(portSettings().fpsMode, 2);
}

// A full disk or a kill during a save leaves the previous file whole.
TEST_F(PortSettings, AFailedSaveKeepsTheOldFile) {
    auto path = dir / "zimbrel_port.ini";
    loadPortSettings(path, true);
    const std::string before = readFile(path);
    // The hook fails only writes to a path ending in .partial. A save writes its text to such a
    // file next to the real one first, so a failure there never touches the old content.
    os::setWriteFaultHook([](const std::filesystem::path& p, os::WriteStep) { return p.extension() == ".partial"; });
    portSettings().fpsMode = 2;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(savePortSettings());
    const std::string log = testing::internal::GetCapturedStderr();
    // The hook is global; it has to be cleared before the second save below, which must succeed,
    // and before other tests write files.
    os::setWriteFaultHook({});
    EXPECT_EQ(readFile(path), before);
    EXPECT_FALSE(std::filesystem::exists(dir / "zimbrel_port.ini.partial"));
    EXPECT_NE(log.find("zimbrel_port.ini: cannot write " + path.string() + ": " + test::diskFullMessage()),
              std::string::npos)
        << log;
    EXPECT_TRUE(savePortSettings());
    EXPECT_NE(readFile(path), before);
}

// A named pipe in place of the file is never waited on, nor replaced.
TEST_F(PortSettings, ANamedPipeIsRefusedWithoutWaiting) {
    auto path = dir / "zimbrel_port.ini";
    ZIMBREL_SKIP_WITHOUT_FIFOS();
    ASSERT_TRUE(test::makeFifo(path));
    testing::internal::CaptureStderr();
    loadPortSettings(path, true);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("zimbrel_port.ini: cannot read " + path.string() + ": not a regular file"), std::string::npos)
        << log;
    EXPECT_TRUE(std::filesystem::is_fifo(path));
    EXPECT_EQ(portSettings().fpsMode, PortSettingsRecord{}.fpsMode);
}

TEST_F(PortSettings, PortSetArgumentsApplyInMemoryOnly) {
    auto path = dir / "zimbrel_port.ini";
    loadPortSettings(path, true);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(portSetFromArgument("fps=uncapped"));
    // The value is "16:9=x"; it is accepted because the text after the ratio is ignored.
    EXPECT_TRUE(portSetFromArgument("max_aspect=16:9=x"));  // value is everything after the first '='
    EXPECT_FALSE(portSetFromArgument("fps"));
    EXPECT_FALSE(portSetFromArgument("fps=90"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "--port-set: ignored fps\n--port-set: ignored fps=90\n");
    EXPECT_EQ(portSettings().fpsMode, 5);
    // Arguments change only the record, so the file still has the default text written by the
    // load.
    EXPECT_EQ(readFile(path), kDefaultFile);
}

// Vsync (0) and uncapped (5) both give a target of 0, so the target alone cannot tell them apart;
// fpsIsVsync does.
TEST_F(PortSettings, TargetFps) {
    const int expected[] = {0, 30, 60, 120, 144, 0};
    for (int mode = 0; mode < 6; ++mode) {
        PortSettingsRecord r;
        r.fpsMode = mode;
        EXPECT_EQ(r.targetFps(), expected[mode]);
        EXPECT_EQ(r.fpsIsVsync(), mode == 0);
    }
}

// picture is the centred 4:3 box and viewport the area drawn to, which may be wider. The expected
// margins are the gap between their left edges, scaled so that the picture is 512 units wide: 240
// pixels beside a 1440-pixel picture give 240 * 512 / 1440 = 85.33.
struct LayoutCase {
    int w, h;
    float maxAspect;
    HudLayout hud;
    game::DisplayRect picture;
    game::DisplayRect viewport;
    float sideMargin;
    float hudMargin;
};

// The height times maxAspect limits the viewport's width, and the window limits it too. In a
// window taller than 4:3 the width decides instead: 1080 wide gives a picture 810 high, placed
// (1440 - 810) / 2 = 315 from the top.
TEST_F(PortSettings, DisplayLayoutTable) {
    const LayoutCase cases[] = {
        // Widest 2520 > 1920: the whole window.
        {1920, 1080, 7.0f / 3.0f, HudLayout::Edge, {240, 0, 1440, 1080}, {0, 0, 1920, 1080}, 85.333336f, 85.333336f},
        {1920, 1080, 7.0f / 3.0f, HudLayout::Classic, {240, 0, 1440, 1080}, {0, 0, 1920, 1080}, 85.333336f, 0.0f},
        // Widest 3360 < 3440: 40-pixel bars on both sides.
        {3440, 1440, 7.0f / 3.0f, HudLayout::Edge, {760, 0, 1920, 1440}, {40, 0, 3360, 1440}, 192.0f, 192.0f},
        // Narrow max_aspect: viewport is the picture again.
        {1920, 1080, 4.0f / 3.0f, HudLayout::Edge, {240, 0, 1440, 1080}, {240, 0, 1440, 1080}, 0.0f, 0.0f},
        // 16:9 cap on a 21:9 window.
        {2560, 1080, 16.0f / 9.0f, HudLayout::Edge, {560, 0, 1440, 1080}, {320, 0, 1920, 1080}, 85.333336f, 85.333336f},
        // Odd extra width drops one pixel so both sides match.
        {1921, 1080, 7.0f / 3.0f, HudLayout::Edge, {240, 0, 1440, 1080}, {0, 0, 1920, 1080}, 85.333336f, 85.333336f},
        // 4:3 and taller windows: picture only.
        {1440, 1080, 7.0f / 3.0f, HudLayout::Edge, {0, 0, 1440, 1080}, {0, 0, 1440, 1080}, 0.0f, 0.0f},
        {1080, 1440, 7.0f / 3.0f, HudLayout::Edge, {0, 315, 1080, 810}, {0, 315, 1080, 810}, 0.0f, 0.0f},
        // A degenerate window.
        {0, 0, 7.0f / 3.0f, HudLayout::Edge, {0, 0, 0, 0}, {0, 0, 0, 0}, 0.0f, 0.0f},
        // A huge max_aspect set directly never overflows.
        {3440, 1440, 1e30f, HudLayout::Edge, {760, 0, 1920, 1440}, {0, 0, 3440, 1440}, 202.66667f, 202.66667f},
    };
    for (const LayoutCase& c : cases) {
        // Written straight into the record, past the range limits of setPortSetting, which is how
        // a value like 1e30 reaches the layout code.
        portSettings().maxAspect = c.maxAspect;
        portSettings().hudLayout = c.hud;
        game::DisplayLayout l = portDisplayLayout(c.w, c.h);
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(l.picture, c.picture);
        EXPECT_EQ(l.viewport, c.viewport);
        EXPECT_FLOAT_EQ(l.sideMargin, c.sideMargin);
        EXPECT_FLOAT_EQ(l.hudMargin, c.hudMargin);
    }
}

TEST_F(PortSettings, InstalledAsTheTwoDLayersLayout) {
    game::setDisplayLayoutFn(&portDisplayLayout);
    EXPECT_EQ(game::displayLayout(3440, 1440).viewport, (game::DisplayRect{40, 0, 3360, 1440}));
    // Null brings back the built-in layout, whose viewport is just the 4:3 picture: (3440 - 1920)
    // / 2 = 760. The pointer is global, so this also undoes the installation for later tests.
    game::setDisplayLayoutFn(nullptr);
    EXPECT_EQ(game::displayLayout(3440, 1440).viewport, (game::DisplayRect{760, 0, 1920, 1440}));
}

}  // namespace
}  // namespace zimbrel

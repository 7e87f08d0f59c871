#include "host/program.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "audio/sound_folders.h"
#include "audio/sound_system.h"
#include "base_folders.h"
#include "game/ai/ai_seq.h"
#include "game/app/front_end_scenes.h"
#include "game/app/scene_movie.h"
#include "game/app/scene_table.h"
#include "game/app/session_control.h"
#include "game/effects/effects_world.h"
#include "game/floor/map_scene.h"
#include "game/shell/data_failure.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_config.h"
#include "game/shell/save_data_manager.h"
#include "game/shell/scene_manager.h"
#include "game/shell/text_language.h"
#include "game/ui2d/font_textures.h"
#include "game/ui2d/renderer_2d.h"
#include "game/ui2d/text_printer.h"
#include "game/ui2d/texture_bank.h"
#include "game/world/game_scene.h"
#include "game/world/game_view.h"
#include "host/console.h"
#include "host/controls_config.h"
#include "host/dev_tick_actions.h"
#include "host/fatal_error.h"
#include "host/hooks_install.h"
#include "host/install_paths.h"
#include "host/main_loop.h"
#include "host/main_options.h"
#include "host/pad_input.h"
#include "host/port_settings.h"
#include "host/port_window.h"
#include "host/screenshots.h"
#include "host/settings_text.h"
#include "host/setup_entry.h"
#include "host/start_seed.h"
#include "host/window_placement.h"
#include "os.h"
#include "path_text.h"
#include "platform/log.h"
#include "raylib.h"
#include "tools/dev_tools.h"

namespace zimbrel {

namespace {

constexpr int kUnseenWindowWidth = 256;
constexpr int kUnseenWindowHeight = 224;
constexpr const char* kWindowFailure =
    "Could not open the game window (OpenGL 3.3 is required). Please update your graphics driver. "
    "Details are in zimbrel.log.";

std::filesystem::path applicationDirectory() { return pathFromUtf8(GetApplicationDirectory()); }

void applyPortSettings(const MainOptions& options) {
    // Test runs leave no settings files behind: neither file is created in a shot run.
    // A first start's default files are written once the window is up, off the main
    // thread: the records hold the defaults already, and the window need not wait for
    // the disk. The controls are read here, before the window, for the same reason.
    setControlsDefaultsWritable(!options.isShotRun());
    settings::deferDefaultSettingsFiles(true);
    loadPortSettings(applicationDirectory() / "zimbrel_port.ini", !options.isShotRun());
    controlsConfig();
    for (const std::string& argument : options.portSets) portSetFromArgument(argument);
}

bool openWindow(const MainOptions& options) {
    // A shot run's pictures come from render targets of their own, so unless
    // the run shows or tests its window, nobody sees the window's frames: it
    // stays small and single-sampled, which keeps software GL quick.
    const bool windowUnseen = options.isShotRun() && !options.shotWindow && options.windowTestTick < 0;
    unsigned int flags = FLAG_WINDOW_RESIZABLE;
    if (!windowUnseen) flags |= FLAG_MSAA_4X_HINT;
    if (!options.isShotRun() && portSettings().fpsIsVsync()) flags |= FLAG_VSYNC_HINT;
    if (options.isShotRun()) flags |= FLAG_WINDOW_HIDDEN;
    SetConfigFlags(flags);
    if (windowUnseen) {
        InitWindow(kUnseenWindowWidth, kUnseenWindowHeight, "ZIMBREL");
    } else {
        InitWindow(1440, 1080, "ZIMBREL");
    }
    if (!IsWindowReady()) {
        // Without a display, or with one that refuses the connection, no driver is to
        // blame: the player needs another place to start from.
        std::string noDisplay;
        const bool displayNamed = os::displayAvailable(&noDisplay);
        const std::optional<std::string> refused = windowSystemFailure();
        if (!displayNamed) {
            fatalError("Zimbrel",
                       "Could not open the game window: there is no display to show it on (" + noDisplay + "). Start " +
                           programName() + " from your desktop session. Details are in zimbrel.log.",
                       isPlainStart());
        } else if (refused) {
            const std::string name = os::displayName();
            fatalError("Zimbrel",
                       "Could not open the game window: the display " + (name.empty() ? std::string() : name + " ") +
                           "could not be reached (" + escapeControlBytes(*refused) +
                           "). Check that it runs and lets this user in, or start " + programName() +
                           " from your desktop session. Details are in zimbrel.log.",
                       isPlainStart());
        } else {
            fatalError("Zimbrel", kWindowFailure, isPlainStart());
        }
        return false;
    }
    SetWindowState(FLAG_WINDOW_ALWAYS_RUN);
    return true;
}

void placeWindowOnMonitor() {
    int monitor = GetCurrentMonitor();
    int width = GetMonitorWidth(monitor);
    int height = GetMonitorHeight(monitor);
    if (width <= 0 || height <= 0) return;
    Vector2 position = GetMonitorPosition(monitor);
    const PortSettingsRecord& settings = portSettings();
    WindowPlacement placement = windowPlacementOnMonitor(width, height, static_cast<int>(position.x),
                                                         static_cast<int>(position.y), settings.windowAspect,
                                                         settings.maxAspect);
    SetWindowSize(placement.width, placement.height);
    SetWindowPosition(placement.x, placement.y);
}

// The game's sound system, or null when the logging stub stays.
audio::SoundSystem* startAudio() {
    InitAudioDevice();
    audio::soundSetEnglishVoices(portSettings().voice == VoiceLanguage::English);
    return audio::audioInstall(true);
}

void startGameSubsystems() {
    game::stringsSetLanguage(game::TextLanguage::English);
    game::stringsInit();
    game::fontTexturesLoad();
    game::TextPrinter::instance().init();

    game::SaveDataManager& saves = game::SaveDataManager::instance();
    saves.init();
    saves.setDirectory(applicationDirectory() / "save");
    saves.reportUnfinishedWrite();

    game::Renderer2D::instance().init();
    game::sceneRegisterAll();
    game::gameRegisterScene();
    game::mapBlendDebugInit();
}

void seedRandomState(const MainOptions& options) {
    game::gameRandomState() = startSeed(os::localTimeNow(), options.seed);
}

void loadGameData() {
    std::string error;
    if (!game::aiSeqLoad(assetsDir(), &error)) logLine("ai: " + error);
    if (!game::effectsLoad(game::effectsWorld())) logLine("effects: ZM.EXI not loaded");
    if (!game::effectsRenderer().init()) logLine("effects: renderer init failed");
}

void startFirstScene(const MainOptions& options) {
    std::string first = "BootMC..";
    if (!options.startScene.empty()) {
        first = options.startScene;
    } else if (options.startFloor >= 0) {
        game::GameStart& start = game::GameStart::instance();
        start.mode = 1;
        start.slot = -1;
        game::GameConfig::instance().reset();
        game::gameSetStartFloor(options.startFloor, 0);
        first = "Game....";
    }
    game::sceneStartFirst(first);
}

// False when the logic-hash file cannot be made: a run asked for hash lines
// fails rather than run without them.
bool prepareLoop(const MainOptions& options, HostCursorState& cursor, LoopResources& resources) {
    cursor.cursorTrace = options.focusSimulation.active() || std::getenv("ZIMBREL_TRACE_CURSOR") != nullptr;
    if (options.isShotRun() && options.presentPerTick >= 1) resources.inBetween = LoadRenderTexture(720, 540);
    std::string reason;
    if (options.logicHashPath.empty() || resources.logicHash.open(options.logicHashPath, &reason)) return true;
    logLine("logic-hash: cannot write " + pathText(options.logicHashPath) + ": " + reason);
    return false;
}

// False when a hash line could not be written.
bool closeLogicHash(const MainOptions& options, LoopResources& resources) {
    std::string reason;
    if (resources.logicHash.close(&reason)) return true;
    logLine("logic-hash: cannot write " + pathText(options.logicHashPath) + ": " + reason);
    return false;
}

// After the window has closed, so that the message is not hidden behind it.
bool reportGameDataFailure() {
    const std::optional<game::GameDataFailure>& failure = game::gameDataFailure();
    if (!failure) return false;
    fatalError("Zimbrel - game data damaged",
               "The game cannot go on: " + escapeControlBytes(failure->what) + ": " +
                   escapeControlBytes(failure->reason) +
                   ".\n\nThe installed game data is incomplete or damaged. Delete the folder 'assets' in\n" +
                   pathText(exeDir()) + "\nand start " + programName() +
                   " again with your disc image: it installs the data anew. Details are in zimbrel.log.",
               isPlainStart());
    return true;
}

// The scene a switch named that is not registered, when that stopped the loop; read
// before shutdown, which ends the session and its scene manager.
std::optional<std::string> unknownSceneAsked() {
    const game::SceneManager& scenes = game::SceneManager::instance();
    if (!scenes.stoppedOnUnknownScene()) return std::nullopt;
    return game::sceneIdText(scenes.currentId);
}

// A switch to a scene that is not registered ends the program: said like any other
// end it does not choose, after the window has closed.
void reportUnknownScene(const std::string& id) {
    fatalError("Zimbrel - unknown scene",
               "The game asked for the scene '" + escapeControlBytes(id) +
                   "', which it does not have, and cannot go on. Details are in zimbrel.log.",
               isPlainStart());
}

void logShotWindow() {
    logLine("shot-window: " + std::to_string(GetScreenWidth()) + "x" + std::to_string(GetScreenHeight()) +
            " render " + std::to_string(GetRenderWidth()) + "x" + std::to_string(GetRenderHeight()));
}

// Sound system before the audio device, the window last: the audio thread
// never reaches freed state.
void shutDown(LoopResources& resources) {
    if (resources.inBetween) UnloadRenderTexture(*resources.inBetween);
    resources.inBetween.reset();
    game::movieStop();
    game::FrameState::instance().endOfTickHook = nullptr;
    audio::audioShutdown();
    game::Renderer2D::instance().shutdown();
    game::TextureBank::instance().unloadAll();
    game::gameViewRelease();
    game::gameSessionEnd();
    // Without a sound device it was never open: the start said so once already.
    if (IsAudioDeviceReady()) CloseAudioDevice();
    CloseWindow();
    settings::finishDefaultSettingsWrites();
}

}  // namespace

int runProgram(int argc, char** argv) {
    // The test tools read the same command line. Every value is read before the
    // folder lock, the log's rotation and the installation: a refused one of
    // either stops the program having touched nothing.
    MainOptions options = parseMainOptions(argc, argv);
    std::vector<std::string> refused = options.refused;
    const std::vector<std::string> toolsRefused = tools::devToolsParseArgs(argc, argv);
    refused.insert(refused.end(), toolsRefused.begin(), toolsRefused.end());
    if (!refused.empty()) {
        const bool console = hasConsoleOption(argc, argv);
        attachConsole(console);
        reportUsageErrors(refused);
        if (console) os::holdOwnConsole();
        return 2;
    }

    int exitCode = 0;
    if (!runSetup(argc, argv, exitCode)) return exitCode;
    // Folders the options name are made only for a run that goes on, in a folder that
    // is this copy's own: a copy the lock turns away, or a setup run, makes none.
    // A folder that could not be made (a read-only or full disk) fails the run with the
    // system's reason: the options were right.
    if (const std::vector<std::string> notMade = tools::devToolsMakeFolders(); !notMade.empty()) {
        for (const std::string& message : notMade) logLine(message);
        return 1;
    }
    tools::devToolsLogStart();
    if (options.isShotRun()) setFreeCameraMode(options.mouseLooks.empty() && !options.freeCamera ? 2 : 1);
    SetTraceLogLevel(LOG_WARNING);
    applyPortSettings(options);

    if (!openWindow(options)) {
        settings::startDefaultSettingsWrites();
        settings::finishDefaultSettingsWrites();
        return 1;
    }
    settings::startDefaultSettingsWrites();
    if (!options.isShotRun() || options.shotWindow) placeWindowOnMonitor();
    if (!options.isShotRun()) {
        SetTargetFPS(portSettings().targetFps());
        applyFrameRate();
    }
    SetExitKey(KEY_NULL);
    SetMouseScale(1.0f, 1.0f);

    game::gameSessionStart();
    game::devActionsSet(options.devActions);
    hooksInstall(options, startAudio());
    startGameSubsystems();
    // Shot runs repeat tick for tick: there a save is finished in the tick that starts it.
    game::SaveDataManager::instance().finishWritesInPoll = options.isShotRun();
    game::SaveDataManager::instance().writeHoldMs = options.saveHoldMs;
    seedRandomState(options);
    loadGameData();
    startFirstScene(options);

    HostCursorState cursor;
    LoopResources resources;
    if (!prepareLoop(options, cursor, resources)) {
        shutDown(resources);
        return 1;
    }
    SteadyHostClock clock;
    MainLoop loop(options, clock, cursor, resources);
    const LoopEnd end = loop.run();
    // A shot run exists to leave its pictures: one that could not leave them fails.
    bool failed = loop.screenshotFailed();
    if (end == LoopEnd::ShotWindowLimit) {
        failed = !takeWindowShot(options.shotPath) || failed;
        logShotWindow();
    } else if (options.isShotRun() && end != LoopEnd::ShotTaken) {
        logLine("shot: the run ended before its screenshot was taken (" +
                std::string(end == LoopEnd::WindowClosed ? "window closed" : "scene manager stopped") + ")");
        failed = true;
    }
    failed = !saveAtKept(options) || failed;
    failed = !closeLogicHash(options, resources) || failed;
    const std::optional<std::string> unknownScene = unknownSceneAsked();
    shutDown(resources);
    if (reportGameDataFailure()) failed = true;
    if (unknownScene) {
        reportUnknownScene(*unknownScene);
        failed = true;
    }
    return failed ? 1 : 0;
}

}  // namespace zimbrel

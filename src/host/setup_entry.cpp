#include "host/setup_entry.h"

#include <cstdio>
#include <optional>

#include "audio/sound_folders.h"
#include "base_folders.h"
#include "host/console.h"
#include "host/crash_report.h"
#include "host/data_install.h"
#include "host/fatal_error.h"
#include "host/install_paths.h"
#include "host/main_options.h"
#include "host/setup_window.h"
#include "log.h"
#include "path_text.h"
#include "raylib.h"

namespace zimbrel {

namespace fs = std::filesystem;

namespace {

constexpr const char* kVersionLine = "Zimbrel native port 0.3.1, exe ";

// Cleared once, by runSetup, when any argument begins with "--".
bool plainStart = true;

struct SetupOptions {
    bool forceConsole = false;
    std::optional<fs::path> setupImage;  // after --setup-data
    std::optional<fs::path> imageArgument;  // a first argument ending in ".iso"
    bool setupDataWithoutImage = false;     // --setup-data as the last argument
};

bool endsWithIsoIgnoringCase(const std::string& arg) {
    if (arg.size() < 5) return false;
    std::string tail = arg.substr(arg.size() - 4);
    for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == ".iso";
}

SetupOptions readOptions(int argc, char** argv) {
    SetupOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.compare(0, 2, "--") == 0) plainStart = false;
        if (arg == "--console") options.forceConsole = true;
        if (arg == "--setup-data" && i + 1 < argc) options.setupImage = pathFromUtf8(argv[i + 1]);
        if (arg == "--setup-data" && i + 1 == argc) options.setupDataWithoutImage = true;
        if (i == 1 && endsWithIsoIgnoringCase(arg)) options.imageArgument = pathFromUtf8(argv[i]);
    }
    return options;
}

void logStartLines(int argc, char** argv, const fs::path& logPath) {
    std::string line = kVersionLine + pathText(exeDir());
    if (argc > 1) {
        line += ", args:";
        for (int i = 1; i < argc; ++i) line += " " + escapeControlBytes(argv[i]);
    }
    logLine(line);
    logLine("asset root " + pathText(assetsDir()) + ", disc " + pathText(discDir()) +
            (logPath.empty() ? std::string(", no log file") : ", log " + pathText(logPath)));
}

bool isVoiceEdition(DiscEdition e) { return e == DiscEdition::Europe || e == DiscEdition::Japan; }

std::optional<fs::path> firstOfEdition(const std::vector<fs::path>& images, DiscEdition edition) {
    for (const fs::path& p : images)
        if (imageEdition(p) == edition) return p;
    return std::nullopt;
}

void showError(const std::string& title, const std::string& text) { fatalError(title, text, isPlainStart()); }

// One voice language from the image of its edition, when that language is missing.
bool setupVoiceEdition(const VoiceSetupContext& context, DiscEdition edition) {
    const bool english = edition == DiscEdition::Europe;
    if (audio::soundVoiceChoiceAvailable(english)) return true;
    std::optional<fs::path> image;
    if (context.chosenEdition == edition) image = context.chosenImage;
    else image = firstOfEdition(context.images, edition);
    if (!image) return true;
    std::string reason;
    const SetupMode mode = english ? SetupMode::EnglishVoices : SetupMode::JapaneseVoices;
    if (setupWindow(*image, gameDataPresent(), isPlainStart(), reason, mode)) return true;
    logLine("voice setup: failed: " + reason);
    if (reason != kCancelledReason) {
        const std::string language = english ? "English" : "Japanese";
        const std::string other = english ? "Japanese" : "English";
        showError("Zimbrel - " + language + " voices", "Could not prepare the " + language + " voices from\n" +
                                                            pathText(*image) + "\n\n" + reason +
                                                            "\n\nThe game runs with the " + other + " voices.");
    }
    return false;
}

}  // namespace

bool isPlainStart() { return plainStart; }

bool setupVoices(const VoiceSetupContext& context) {
    const InstallState present = gameDataPresent();
    if (!present.dataPresent || !present.discPresent) return true;
    bool result = true;
    for (DiscEdition edition : {DiscEdition::Japan, DiscEdition::Europe})
        if (!setupVoiceEdition(context, edition)) result = false;
    return result;
}

bool runSetup(int argc, char** argv, int& exitCode) {
    exitCode = 0;
    const SetupOptions options = readOptions(argc, argv);
    if (!plainStart) attachConsole(options.forceConsole);
    installCrashHandlers();
    const fs::path logPath = openLog(exeDir());
    SetTraceLogCallback(raylibLogToLog);
    logStartLines(argc, argv, logPath);
    if (options.setupDataWithoutImage) {
        // Asked to install and exit: starting the game instead would hide the mistake.
        reportUsageErrors({"--setup-data needs the path of a disc image"});
        exitCode = 2;
        return false;
    }

    VoiceSetupContext voices;
    voices.images = findDiscImages(exeDir());
    std::optional<fs::path> chosen = options.setupImage ? options.setupImage : options.imageArgument;
    if (chosen) {
        voices.chosenImage = *chosen;
        voices.chosenEdition = imageEdition(*chosen);
    }
    const InstallState present = gameDataPresent();
    if (present.dataPresent && present.discPresent) {
        if (!options.setupImage) {
            setupVoices(voices);
            return true;
        }
        logLine("data setup: game data already present");
        if (isVoiceEdition(voices.chosenEdition)) exitCode = setupVoices(voices) ? 0 : 3;
        return false;
    }

    std::optional<fs::path> source;
    if (chosen && !isVoiceEdition(voices.chosenEdition)) source = chosen;
    if (!source) source = firstOfEdition(voices.images, DiscEdition::NorthAmerica);
    if (!source) source = firstOfEdition(voices.images, DiscEdition::None);
    if (!source) {
        showError("Zimbrel - game data needed", gameDataNeededText());
        exitCode = 2;
        return false;
    }

    std::string reason;
    if (!setupWindow(*source, present, isPlainStart(), reason, SetupMode::UsaData)) {
        if (reason == kCancelledReason) {
            logLine("data setup: cancelled");
        } else {
            showError("Zimbrel - setup failed", "Could not prepare the game data from\n" + pathText(*source) +
                                                    "\n\n" + reason + "\n\nDetails are in zimbrel.log.");
        }
        exitCode = 3;
        return false;
    }
    logLine("data setup: complete");
    setupVoices(voices);
    const InstallState after = gameDataPresent();
    if (after.dataPresent && after.discPresent) return !options.setupImage;
    // A --setup-data run that leaves the data incomplete fails as well.
    showError("Zimbrel - setup failed",
              "The game data is still incomplete after the setup. Details are in zimbrel.log.");
    exitCode = 3;
    return false;
}

std::string gameDataNeededText() {
    return "Zimbrel needs the game data from your own copy of Zimbrel (USA, PlayStation 2).\n\n"
           "Make an .iso image of your disc and put it in this folder:\n" +
           pathText(exeDir()) +
           "\n\nThen start Zimbrel.exe again. On the first start the game copies what it needs from the image "
           "(about 2.5 GB, once); the .iso can be deleted afterwards.\n\nYou can also drag the .iso file onto "
           "Zimbrel.exe.";
}

void raylibLogToLog(int level, const char* format, va_list args) {
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    const char* word = level >= 6 ? "FATAL" : level == 5 ? "ERROR" : level == 4 ? "WARNING" : level == 3 ? "INFO" : "DEBUG";
    logLine(std::string("raylib ") + word + ": " + escapeControlBytes(text));
}

}  // namespace zimbrel

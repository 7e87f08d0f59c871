#include "host/setup_entry.h"

#include <cstdio>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "audio/sound_folders.h"
#include "base_folders.h"
#include "host/console.h"
#include "host/crash_report.h"
#include "host/data_install.h"
#include "host/fatal_error.h"
#include "host/install_paths.h"
#include "host/setup_window.h"
#include "host/voice_install.h"
#include "os.h"
#include "path_text.h"
#include "platform/log.h"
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
    // A first argument named like a disc image of another format (".bin", ".cue", ...).
    std::optional<fs::path> otherFormatImage;
};

// The extension in lower case, with its dot: ".iso", ".bin"; empty when there is none.
std::string lowerExtension(const std::string& arg) {
    std::string extension = pathText(pathFromUtf8(arg).extension());
    for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension;
}

bool endsWithIsoIgnoringCase(const std::string& arg) { return arg.size() >= 5 && lowerExtension(arg) == ".iso"; }

// Images that disc programs make beside the plain copy: none of them is read.
bool namesOtherImageFormat(const std::string& arg) {
    const std::string extension = lowerExtension(arg);
    for (const char* other : {".bin", ".cue", ".img", ".mdf", ".mds", ".nrg"})
        if (extension == other) return true;
    return false;
}

std::string otherFormatText(const fs::path& image) {
    return pathText(image.filename()) +
           " is a disc image of another kind. Zimbrel takes only a plain .iso copy of the disc (its 2048-byte "
           "sectors in one file), not a BIN/CUE, IMG, MDF or NRG image.";
}

SetupOptions readOptions(int argc, char** argv) {
    SetupOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.compare(0, 2, "--") == 0) plainStart = false;
        if (arg == "--console") options.forceConsole = true;
        if (arg == "--setup-data" && i + 1 < argc) options.setupImage = pathFromUtf8(argv[i + 1]);
        if (i == 1 && endsWithIsoIgnoringCase(arg)) options.imageArgument = pathFromUtf8(argv[i]);
        if (i == 1 && namesOtherImageFormat(arg)) options.otherFormatImage = pathFromUtf8(argv[i]);
    }
    // With options such a name is a usage error already; dropped on the program it is said here.
    if (!plainStart) options.otherFormatImage.reset();
    return options;
}

void logStartLines(int argc, char** argv, const fs::path& logPath) {
    std::string line = kVersionLine + pathText(exeDir());
    if (argc > 1) {
        line += ", args:";
        for (int i = 1; i < argc; ++i) line.append(" ").append(argv[i]);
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

// The program folder's lock, held until the process ends.
os::FileLock& folderLock() {
    static os::FileLock* lock = new os::FileLock;  // never released before exit
    return *lock;
}

// Two copies in one folder would share its data, saves, settings and log: the second
// would write the save file over the first one's slots. The lock is taken before any
// of them is read or written, the log included (each start moves the previous log
// aside), so the second copy adds its lines to the log of the first. When the lock
// file cannot be made at all the folder cannot be written either, and nothing there
// can clash.
bool claimProgramFolder(const fs::path& folder) {
    if (folderLock().take(folder / "zimbrel.lock") != os::LockResult::HeldElsewhere) return true;
    openLogAppending(folder);
    return false;
}

std::string alreadyRunningText(const fs::path& folder) {
    return "Zimbrel is already running from this folder:\n" + pathText(folder) +
           "\n\nOnly one copy at a time can use the game data, saves and settings there. Close the other copy "
           "of " +
           programName() + " first.";
}

// Once at start, when the game is about to run: saves and settings would fail one by
// one later, each without the reason.
void warnWhenFolderUnwritable(const fs::path& folder) {
    std::string reason;
    if (os::folderWritable(folder, &reason)) return;
    tellPlayer("Zimbrel - saves cannot be kept",
               "Zimbrel cannot write in its folder:\n" + pathText(folder) + "\n(" + reason +
                   ")\n\nSaves and settings cannot be kept there. Move the game to a folder you can write in to "
                   "keep them.",
               isPlainStart());
}

std::string hexDigest(std::uint64_t digest) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
    return text;
}

// The installed archive's digest, so that a player whose archive has Japanese voices can
// name it in ZIMBREL_JAPANESE_ARCHIVE_DIGEST.
void logInstalledArchive() {
    const fs::path archive = audio::soundArchivePath("SOUND_EN");
    const std::optional<std::uint64_t> digest = audio::soundArchiveFileDigest(archive);
    if (!digest) {
        logLine("voice check: cannot read the first " + std::to_string(audio::kArchiveIdentityBytes) + " bytes of " +
                pathText(archive));
        return;
    }
    logLine("voice check: the installed sound archive " + pathText(archive) + " has the digest " + hexDigest(*digest) +
            ", taken for the " + (audio::soundBaseArchiveIsJapanese() ? "Japanese" : "English") + "-voiced one");
}

std::string editionName(DiscEdition edition) {
    return edition == DiscEdition::Japan ? "Japanese edition of Zimbrel (SLPM-71358)"
                                         : "European edition of Zimbrel (SLES-69027)";
}

std::string editionAdds(DiscEdition edition) {
    return edition == DiscEdition::Japan
               ? "It adds the Japanese voices to an installed game"
               : "It adds English voices and the dubbed movies to an installed game whose voices are Japanese";
}

// A voice image given while the game data is missing: it cannot supply the data.
std::string voiceDiscFirstText(const fs::path& image, DiscEdition edition) {
    return pathText(image.filename()) + " is the " + editionName(edition) + ". " + editionAdds(edition) +
           ", but it does not hold the game data.\n\nInstall the game first from the North American disc "
           "(SLUS-48305): make an .iso image of it and put it in this folder:\n" +
           pathText(exeDir()) + "\n\nThen start " + programName() +
           " again. After that, this image can add its voices.";
}

// An installed game (its data folder is there) that lacks a file of the disc folder: the
// image is needed again, but only for what is missing.
std::string installIncompleteText(const std::vector<std::string>& missing) {
    std::string text = "The installed game data is incomplete:\n";
    for (const std::string& file : missing) {
        const fs::path path = discDir() / pathFromUtf8(file);
        std::error_code ec;
        // Nothing can be copied over a folder standing in the file's place.
        text += pathText(path) + (fs::exists(path, ec) ? " is not a file: delete it\n" : " is missing\n");
    }
    return text + "\nPut the .iso image of your disc in this folder:\n" + pathText(exeDir()) + "\n\nThen start " +
           programName() + " again, or drag the .iso onto " + programName() +
           ": the game copies the missing files from it (the .iso can be deleted afterwards).";
}

// A voice image given for a language the game can already play: said, not ignored.
void explainUnusedVoiceImage(const fs::path& image, DiscEdition edition) {
    const bool english = edition == DiscEdition::Europe;
    const fs::path added = audio::soundArchivePath(english ? "SOUND_EN_DUB" : "SOUND_JP");
    std::error_code ec;
    if (fs::exists(added, ec)) {
        logLine("voice setup: " + pathText(image) + " adds the " + (english ? "English" : "Japanese") +
                " voices, which are installed already");
        return;
    }
    const std::string language = english ? "English" : "Japanese";
    std::string text = pathText(image.filename()) + " is the " + editionName(edition) + ". " + editionAdds(edition) +
                       ".\n\nThe installed sound archive counts as " + language + "-voiced, so nothing was added.";
    const std::optional<std::uint64_t> digest = audio::soundArchiveFileDigest(audio::soundArchivePath("SOUND_EN"));
    if (english && digest) {
        text +=
            " If its voices are Japanese, start the game with the environment variable "
            "ZIMBREL_JAPANESE_ARCHIVE_DIGEST=" +
            hexDigest(*digest) + " and give the image again.";
    }
    tellPlayer("Zimbrel - " + language + " voices", text, isPlainStart());
}

// One voice language from the image of its edition, when that language is missing.
bool setupVoiceEdition(const VoiceSetupContext& context, DiscEdition edition) {
    const bool english = edition == DiscEdition::Europe;
    if (audio::soundVoiceChoiceAvailable(english)) {
        if (context.chosenEdition == edition) explainUnusedVoiceImage(context.chosenImage, edition);
        return true;
    }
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

// An image given (on the command line, or dropped on the program) to a game whose data
// is installed already gets an answer, and nothing installed is touched: a missing or
// unreadable one is said, the North American disc is noted. The voice discs are
// setupVoices' to answer.
void answerImageForInstalledGame(const fs::path& image, DiscEdition edition) {
    if (isVoiceEdition(edition)) return;
    if (edition == DiscEdition::NorthAmerica) {
        logLine("data setup: " + pathText(image) + " is the North American disc, whose game data is installed already");
        return;
    }
    std::string reason;
    std::error_code ec;
    IsoImage iso;
    if (!fs::exists(image, ec)) {
        reason = "there is no such file";
    } else if (iso.open(image, &reason)) {
        reason = pathText(image.filename()) + " is not a disc of this game";
    }
    tellPlayer("Zimbrel - disc image not used",
               "The disc image " + pathText(image) + " cannot be used (" + reason +
                   "); the game installed here starts as usual.",
               isPlainStart());
}

}  // namespace

bool isPlainStart() { return plainStart; }

bool setupVoices(const VoiceSetupContext& context) {
    const InstallState present = gameDataPresent();
    if (!present.dataPresent || !present.discPresent) return true;
    logInstalledArchive();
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
    const bool ours = claimProgramFolder(exeDir());
    const fs::path logFile = ours ? openLog(exeDir()) : logPath();
    SetTraceLogCallback(raylibLogToLog);
    logStartLines(argc, argv, logFile);
    if (!ours) {
        showError("Zimbrel - already running", alreadyRunningText(exeDir()));
        exitCode = kExitAlreadyRunning;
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
        if (options.otherFormatImage)
            tellPlayer("Zimbrel - disc image not used",
                       otherFormatText(*options.otherFormatImage) + " The game installed here starts as usual.",
                       isPlainStart());
        if (chosen) answerImageForInstalledGame(*chosen, voices.chosenEdition);
        if (!options.setupImage) {
            warnWhenFolderUnwritable(exeDir());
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
        if (present.dataPresent) {
            showError("Zimbrel - game data incomplete", installIncompleteText(discFilesMissingIn(exeDir())));
        } else if (isVoiceEdition(voices.chosenEdition)) {
            showError("Zimbrel - game data needed", voiceDiscFirstText(voices.chosenImage, voices.chosenEdition));
        } else {
            const std::string before =
                options.otherFormatImage ? otherFormatText(*options.otherFormatImage) + "\n\n" : std::string();
            showError("Zimbrel - game data needed", before + gameDataNeededText());
        }
        exitCode = 2;
        return false;
    }

    if (options.otherFormatImage)
        logLine("data setup: " + otherFormatText(*options.otherFormatImage) + " The data comes from " +
                pathText(*source) + ".");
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
           pathText(exeDir()) + "\n\nThen start " + programName() +
           " again. On the first start the game copies what it needs from the image (about 2.5 GB, once); the .iso "
           "can be deleted afterwards.\n\nYou can also drag the .iso file onto " +
           programName() + ".";
}

namespace {

// What the window system said when it would not start, as raylib relays GLFW's words.
struct WindowSystemWords {
    std::string lastError;  // the description of GLFW's last error
    bool startFailed = false;
};

WindowSystemWords& windowSystemWords() {
    static WindowSystemWords words;
    return words;
}

void noteWindowSystemLine(std::string_view text) {
    constexpr std::string_view kError = "GLFW: Error: ";
    constexpr std::string_view kDescription = "Description: ";
    WindowSystemWords& words = windowSystemWords();
    if (text.starts_with(kError)) {
        const std::size_t at = text.find(kDescription);
        words.lastError = std::string(at == std::string_view::npos ? text : text.substr(at + kDescription.size()));
    } else if (text == "GLFW: Failed to initialize GLFW") {
        words.startFailed = true;
    }
}

}  // namespace

std::optional<std::string> windowSystemFailure() {
    const WindowSystemWords& words = windowSystemWords();
    if (!words.startFailed) return std::nullopt;
    return words.lastError.empty() ? std::string("the window system did not start") : words.lastError;
}

void raylibLogToLog(int level, const char* format, va_list args) {
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    if (level >= LOG_WARNING) noteWindowSystemLine(text);
    const char* word = level >= 6 ? "FATAL" : level == 5 ? "ERROR" : level == 4 ? "WARNING" : level == 3 ? "INFO" : "DEBUG";
    const std::string line = std::string("raylib ") + word + ": " + text;
    if (level >= LOG_WARNING) {
        logLine(line);
    } else {
        logLineToFileOnly(line);
    }
}

}  // namespace zimbrel

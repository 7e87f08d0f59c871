/*
 * Keeps the one record of presentation settings, reads and writes it as zimbrel_port.ini text, and
 * works out from it where picture and HUD go in a window. File lines and command-line arguments
 * both pass through setPortSetting, which changes the record only when it accepts the value.
 * Saving fills the default text and a tail with the record's values, so comments or unknown lines
 * a user added to the file aren't kept. loadPortSettings must run before savePortSettings, as it
 * supplies the path.
 */
#include "host/port_settings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "host/settings_text.h"
#include "platform/log.h"

namespace zimbrel {

namespace {

// Also the template for saving: replaceTemplateValue looks for a newline, the key and " = ", so
// each setting must start its line in exactly that form. The comment line on top gives even the
// first key a newline before it.
constexpr std::string_view kDefaultText =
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

// Added only when settings are saved; a file written because none existed holds the default text
// alone. Each %name% marker is replaced once by formatPortSettings.
constexpr std::string_view kSavedTail =
    "; window: windowed | borderless  (borderless = borderless fullscreen window on the current monitor)\n"
    "window = %window%\n"
    "; voice: japanese | english  (english needs the Europe disc image set up next to the game; PC SETTINGS "
    "switches it live)\n"
    "voice = %voice%\n"
    "; see_through: object | silhouette  (keyboard + mouse camera; object: a wall piece, pillar or character "
    "between\n"
    ";      the camera and the player turns see-through as a whole; silhouette: only where it covers the player)\n"
    "see_through = %see_through%\n";

// The position in this list is the fpsMode number, which targetFps and the "off" case of
// setPortSetting also rely on. Names must be lower case, since input is lowered before it is
// compared.
constexpr std::array<std::string_view, 6> kFpsNames = {"vsync", "30", "60", "120", "144", "uncapped"};

struct KnownRatio {
    int num;
    int den;
};
// Ratios that formatAspect writes as "N:D". They lie further apart than its tolerance, so their
// order doesn't matter.
constexpr std::array<KnownRatio, 5> kKnownRatios = {{{4, 3}, {16, 10}, {16, 9}, {21, 9}, {32, 9}}};

// Empty until loadPortSettings stores a path, which is how savePortSettings knows that it has no
// file to write.
std::filesystem::path& settingsPath() {
    static std::filesystem::path path;
    return path;
}

// An aspect as the file writes it: "N:D" or one number. Not positive (or not a
// finite number) means rejected; below 4:3 is raised to 4:3.
bool parseAspect(std::string_view value, float& out) {
    double result;
    std::size_t colon = value.find(':');
    if (colon != std::string_view::npos) {
        double num = settings::numberPrefix(value.substr(0, colon));
        double den = settings::numberPrefix(value.substr(colon + 1));
        // "16:9" gives 1.7778. A zero or negative second number gives 0, which the check below
        // rejects without a division having taken place.
        result = den > 0 ? num / den : 0.0;
    } else {
        result = settings::numberPrefix(value);
    }
    // A ratio that does not fit a float could not be laid out on any window.
    if (!(result > 0) || !std::isfinite(static_cast<float>(result))) return false;
    float f = static_cast<float>(result);
    // For example, 5:4 is 1.25 and becomes 4:3. On rejection out isn't touched, so the setting
    // keeps its former value.
    out = f < kAspect4x3 ? kAspect4x3 : f;
    return true;
}

// Expects text already trimmed and lowered, and leaves out alone when it returns false.
bool parseOnOff(std::string_view v, bool& out) {
    if (v == "on" || v == "1" || v == "true") {
        out = true;
        return true;
    }
    if (v == "off" || v == "0" || v == "false") {
        out = false;
        return true;
    }
    return false;
}

// Replaces everything from after "key = " to the end of that line. The newline in the needle keeps
// a key from matching inside a longer key or a comment. A key that isn't in the template leaves
// the text as it was.
void replaceTemplateValue(std::string& text, std::string_view key, std::string_view value) {
    std::string needle = "\n" + std::string(key) + " = ";
    std::size_t at = text.find(needle);
    if (at == std::string::npos) return;
    std::size_t start = at + needle.size();
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    text.replace(start, end - start, value);
}

void replaceMarker(std::string& text, std::string_view marker, std::string_view value) {
    std::size_t at = text.find(marker);
    if (at != std::string::npos) text.replace(at, marker.size(), value);
}

}  // namespace

// Vsync (0) and uncapped (5) both give 0, so a caller that must tell them apart has to look at
// fpsMode.
int PortSettingsRecord::targetFps() const {
    switch (fpsMode) {
        case 1: return 30;
        case 2: return 60;
        case 3: return 120;
        case 4: return 144;
        default: return 0;
    }
}

// One record for the whole program, built on first use. Callers get a reference, so a change
// counts at once, whether or not it is ever saved.
PortSettingsRecord& portSettings() {
    static PortSettingsRecord record;
    return record;
}

std::string_view portSettingsDefaultText() { return kDefaultText; }

// Name and value are trimmed and lowered first, so " FPS " with "VSync" works. False means an
// unknown name or a refused value, with the record unchanged.
bool setPortSetting(std::string_view name, std::string_view value) {
    const std::string key = settings::lower(settings::trim(name));
    const std::string v = settings::lower(settings::trim(value));
    PortSettingsRecord& r = portSettings();

    if (key == "fps") {
        for (std::size_t i = 0; i < kFpsNames.size(); ++i) {
            if (v == kFpsNames[i]) {
                r.fpsMode = static_cast<int32_t>(i);
                return true;
            }
        }
        if (v == "0" || v == "off") {
            // The index of "uncapped" in kFpsNames; it must move with that list.
            r.fpsMode = 5;
            return true;
        }
        return false;
    }
    if (key == "interpolation") return parseOnOff(v, r.interpolation);
    if (key == "hud") {
        if (v == "edge")
            r.hudLayout = HudLayout::Edge;
        else if (v == "classic" || v == "4:3")
            r.hudLayout = HudLayout::Classic;
        else return false;
        return true;
    }
    if (key == "voice") {
        if (v == "japanese" || v == "jp" || v == "undub")
            r.voice = VoiceLanguage::Japanese;
        else if (v == "english" || v == "en" || v == "dub")
            r.voice = VoiceLanguage::English;
        else return false;
        return true;
    }
    if (key == "window") {
        if (v == "windowed" || v == "window")
            r.windowMode = WindowMode::Windowed;
        else if (v == "borderless" || v == "fullscreen")
            r.windowMode = WindowMode::Borderless;
        else return false;
        return true;
    }
    if (key == "see_through") {
        if (v == "object")
            r.seeThrough = SeeThrough::Object;
        else if (v == "silhouette")
            r.seeThrough = SeeThrough::Silhouette;
        else return false;
        return true;
    }
    if (key == "max_aspect") {
        if (v == "auto") {
            r.maxAspect = kAspectAuto;
            return true;
        }
        return parseAspect(v, r.maxAspect);
    }
    if (key == "window_aspect") return parseAspect(v, r.windowAspect);
    // Accepted for files of older builds; these choices are fixed now.
    if (key == "mute_unfocused" || key == "pause_unfocused" || key == "background_gamepad") return true;
    return false;
}

// Applies lines from top to bottom, so the last valid line for a key wins, and keys not in the
// text keep what the record holds.
void readPortSettingsText(std::string_view text) {
    int reported = 0;
    int unreported = 0;
    // Caps the log: after kMaxReportedLines messages the rest are only counted and summed up in
    // one line at the end.
    auto report = [&](std::string message) {
        if (reported < settings::kMaxReportedLines) {
            ++reported;
            logLine(message);
        } else {
            ++unreported;
        }
    };
    settings::forEachLine(text, [&](int, std::string_view rawLine) {
        std::string_view line = settings::cutComment(rawLine);
        std::string_view trimmed = settings::trim(line);
        // Splits at the first '=', after the comment is cut, so an '=' inside a comment doesn't
        // make a line a setting.
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            if (!trimmed.empty()) report("zimbrel_port.ini: ignored line '" + settings::echo(trimmed) + "'");
            return;
        }
        if (!setPortSetting(line.substr(0, eq), line.substr(eq + 1))) {
            report("zimbrel_port.ini: ignored '" + settings::echo(trimmed) + "'");
        }
    });
    if (unreported > 0) {
        logLine("zimbrel_port.ini: " + std::to_string(unreported) + " more ignored lines not shown");
    }
}

void loadPortSettings(const std::filesystem::path& path, bool writeIfMissing) {
    // Stored before the read, so a later save has its target even when no file exists yet.
    settingsPath() = path;
    bool truncated = false;
    std::string reason;
    std::optional<std::string> text = settings::readSettingsFile(path, truncated, &reason);
    if (!text) {
        std::error_code ec;
        // The error_code form returns false instead of throwing, so a path that can't be checked
        // is handled as a missing file.
        if (std::filesystem::exists(path, ec)) {
            // Left as it is: the defaults apply for this run.
            logLine("zimbrel_port.ini: cannot read " + settings::pathText(path) + ": " + reason);
            return;
        }
        if (writeIfMissing) settings::writeDefaultSettingsFile(path, std::string(kDefaultText), "zimbrel_port.ini: ");
        return;
    }
    readPortSettingsText(*text);
    if (truncated) {
        logLine("zimbrel_port.ini: only the first " + std::to_string(settings::kMaxFileBytes) +
                " bytes were read");
    }
}

std::string formatAspect(float value, bool allowAuto) {
    // Checked before the known ratios, so a max_aspect of 32:9 (3.5556, above the limit of about
    // 3.5456) is written as "auto". A window_aspect of the same value is written as "32:9".
    if (allowAuto && value >= 32.0 / 9.0 - 0.01) return "auto";
    for (const KnownRatio& k : kKnownRatios) {
        // The tolerance absorbs rounded decimals: the default 2.3333 is within 0.002 of 21/9 and
        // is written as "21:9".
        if (std::fabs(static_cast<double>(value) - static_cast<double>(k.num) / k.den) < 0.002) {
            return std::to_string(k.num) + ":" + std::to_string(k.den);
        }
    }
    // Other ratios get four decimals, such as "1.8500", which parseAspect reads back. The buffer
    // holds even the largest float: 39 digits, the point and four decimals.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(value));
    return buf;
}

std::string formatPortSettings(const PortSettingsRecord& r) {
    std::string text(kDefaultText);
    // The menu pages store fpsMode without a range check, so a number outside the list is written
    // as vsync rather than used as an index.
    std::size_t fps = (r.fpsMode >= 0 && r.fpsMode < static_cast<int32_t>(kFpsNames.size()))
                          ? static_cast<std::size_t>(r.fpsMode)
                          : 0;
    replaceTemplateValue(text, "fps", kFpsNames[fps]);
    replaceTemplateValue(text, "interpolation", r.interpolation ? "on" : "off");
    replaceTemplateValue(text, "hud", r.hudLayout == HudLayout::Classic ? "classic" : "edge");
    replaceTemplateValue(text, "max_aspect", formatAspect(r.maxAspect, true));
    replaceTemplateValue(text, "window_aspect", formatAspect(r.windowAspect, false));

    std::string tail(kSavedTail);
    replaceMarker(tail, "%window%", r.windowMode == WindowMode::Borderless ? "borderless" : "windowed");
    replaceMarker(tail, "%voice%", r.voice == VoiceLanguage::Japanese ? "japanese" : "english");
    replaceMarker(tail, "%see_through%", r.seeThrough == SeeThrough::Silhouette ? "silhouette" : "object");
    return text + tail;
}

bool savePortSettings() {
    const std::filesystem::path& path = settingsPath();
    // Without a loaded path nothing is written or logged.
    if (path.empty()) return false;
    return settings::writeSettingsFile(path, formatPortSettings(portSettings()), "zimbrel_port.ini: ");
}

// Takes one "name=value", such as "fps=60", which sets fpsMode to 2. A missing '=' and a refused
// setting are logged alike.
bool portSetFromArgument(std::string_view argument) {
    std::size_t eq = argument.find('=');
    if (eq != std::string_view::npos && setPortSetting(argument.substr(0, eq), argument.substr(eq + 1))) return true;
    logLine("--port-set: ignored " + settings::echo(argument));
    return false;
}

// Starts from the 4:3 picture and widens only the viewport, up to max_aspect. In a 1920x1080
// window with a picture 1440 wide and 21:9 allowed, the limit is 2520, so the viewport takes all
// 1920 pixels, 240 more on each side.
game::DisplayLayout portDisplayLayout(int windowWidth, int windowHeight) {
    game::DisplayLayout layout;
    layout.picture = game::displayFit4x3(windowWidth, windowHeight);
    layout.viewport = layout.picture;
    const int picW = layout.picture.w;
    if (windowHeight > 0 && picW > 0 && picW < windowWidth) {
        // The 4:3 minimum is applied again because the menu pages write maxAspect without going
        // through parseAspect.
        double aspect = std::max(4.0 / 3.0, static_cast<double>(portSettings().maxAspect));
        // Compared as doubles: a huge max_aspect must not overflow an int.
        double widest = std::round(aspect * windowHeight);
        int width;
        // The cast to int happens only when the limit is no wider than the window, so it fits. The
        // max with picW keeps rounding from making the viewport narrower than the picture.
        if (windowWidth < widest) width = windowWidth;
        else width = std::max(static_cast<int>(widest), picW);
        // Both sides must widen by the same whole number of pixels. With a width of 1367 and a
        // picture of 1024 the difference is 343, so the width drops to 1366 and each side gets
        // 171.
        if ((width - picW) % 2 != 0) width -= 1;
        int extra = (width - picW) / 2;
        layout.viewport = game::DisplayRect{layout.picture.x - extra, 0, width, windowHeight};
        // Converts pixels to units of which the picture is 512 wide: 240 pixels beside a 1440
        // pixel picture become about 85.3.
        layout.sideMargin = static_cast<float>(extra) * 512.0f / static_cast<float>(picW);
    }
    // Classic keeps the HUD inside the 4:3 picture even though the viewport around it is still
    // widened.
    layout.hudMargin = portSettings().hudLayout == HudLayout::Classic ? 0.0f : layout.sideMargin;
    return layout;
}

}  // namespace zimbrel

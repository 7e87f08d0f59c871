// The presentation settings of zimbrel_port.ini: frame cap, in-between frames,
// HUD placement on wide windows, widest aspect, window shape and mode, voice
// language and see-through style. One process-wide record; the file is read
// at start, overridden by --port-set in memory, and rewritten in full on save.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "game/ui2d/display_layout.h"

namespace zimbrel {

enum class HudLayout : uint8_t { Edge = 0, Classic = 1 };
enum class VoiceLanguage : uint8_t { Japanese = 0, English = 1 };
enum class WindowMode : uint8_t { Windowed = 0, Borderless = 1 };
enum class SeeThrough : uint8_t { Object = 0, Silhouette = 1 };

struct PortSettingsRecord {
    int32_t fpsMode = 0;                // 0 vsync, 1 cap 30, 2 cap 60, 3 cap 120, 4 cap 144, 5 uncapped
    bool interpolation = true;          // draw frames between two ticks in between
    HudLayout hudLayout = HudLayout::Edge;
    VoiceLanguage voice = VoiceLanguage::English;
    float maxAspect = 7.0f / 3.0f;      // widest presented width / height, at least 4/3
    float windowAspect = 16.0f / 9.0f;  // window shape at start, at least 4/3
    WindowMode windowMode = WindowMode::Windowed;
    SeeThrough seeThrough = SeeThrough::Object;

    // 30, 60, 120 or 144 for the capped modes, else 0 (no cap).
    int targetFps() const;
    bool fpsIsVsync() const { return fpsMode == 0; }
};

inline constexpr float kAspect4x3 = 4.0f / 3.0f;
inline constexpr float kAspectAuto = 32.0f / 9.0f;

PortSettingsRecord& portSettings();

// The text written when the file is missing.
std::string_view portSettingsDefaultText();

// Remembers the path and reads the file into the record; a missing file is
// written with the default text when writeIfMissing is set.
void loadPortSettings(const std::filesystem::path& path, bool writeIfMissing);

// Applies the lines of a whole file text to the record, logging each line it
// ignores.
void readPortSettingsText(std::string_view text);

// Sets one field from a name and a value (trimmed, any case); false when the
// name or the value is not accepted.
bool setPortSetting(std::string_view name, std::string_view value);

// One --port-set NAME=VALUE argument: applied to the record in memory only;
// logs "--port-set: ignored " with the argument when it has no '=' or is not
// accepted.
bool portSetFromArgument(std::string_view argument);

// Rewrites the whole file from the record; false (logged) when it cannot.
bool savePortSettings();
std::string formatPortSettings(const PortSettingsRecord& record);
std::string formatAspect(float value, bool allowAuto);

// The 2D layer's layout for a window: the centred 4:3 picture, widened up to
// max_aspect on wide windows, with the matching side and HUD margins.
game::DisplayLayout portDisplayLayout(int windowWidth, int windowHeight);

}  // namespace zimbrel

#include "host/main_options.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "log.h"

namespace zimbrel {

int32_t optionInt(const char* text) {
    // strtol reads exactly what atol reads, and is defined on overflow.
    long value = std::strtol(text, nullptr, 10);
    value = std::clamp<long>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(value);
}

float optionFloat(const char* text) { return static_cast<float>(std::strtod(text, nullptr)); }

uint32_t optionBase0(const char* text) { return static_cast<uint32_t>(std::strtoul(text, nullptr, 0)); }

int64_t optionBase0Signed64(const char* text) { return std::strtoll(text, nullptr, 0); }

namespace {

using Values = const char* const*;
using Apply = void (*)(MainOptions&, Values);

struct OptionRule {
    std::string_view name;
    int values;
    Apply apply;
};

template <typename T>
void appendLimited(std::vector<T>& list, std::size_t limit, T item) {
    if (list.size() < limit) list.push_back(std::move(item));
}

// TICK + 1 without overflowing at the top of the range.
int32_t nextTick(int32_t tick) { return tick == std::numeric_limits<int32_t>::max() ? tick : tick + 1; }

// The value as atol reads it when it lies in [low, high]; otherwise the option is
// refused with a message naming it, and nothing is returned.
std::optional<int32_t> optionIntIn(MainOptions& o, std::string_view option, const char* text, int32_t low,
                                   int32_t high) {
    errno = 0;
    const long long value = std::strtoll(text, nullptr, 10);
    if (errno != ERANGE && value >= low && value <= high) return static_cast<int32_t>(value);
    o.refused.push_back(std::string(option) + ": " + escapeControlBytes(text) + " is out of range (" +
                        std::to_string(low) + " to " + std::to_string(high) + ")");
    return std::nullopt;
}

// A developer option's whole value read as a number, else a message and nothing.
std::optional<double> devNumber(MainOptions& o, std::string_view option, const char* text, bool integer) {
    errno = 0;
    char* end = nullptr;
    const double value = integer ? static_cast<double>(std::strtol(text, &end, 10)) : std::strtod(text, &end);
    const bool whole =
        end != text && *end == '\0' && errno != ERANGE &&
        (!integer || (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()));
    if (whole) return value;
    o.ignored.push_back(std::string(option) + ": " + escapeControlBytes(text) + " is not a number, option ignored");
    return std::nullopt;
}

// One to four letters or digits, as a character tag is written.
bool devTag(MainOptions& o, std::string_view option, const char* text) {
    const std::string_view tag = text;
    bool ok = !tag.empty() && tag.size() <= 4;
    for (char c : tag) ok = ok && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
    if (!ok)
        o.ignored.push_back(std::string(option) + ": " + escapeControlBytes(text) + " is not a tag, option ignored");
    return ok;
}

void devSpawnAt(MainOptions& o, Values v) {
    if (!devTag(o, "--spawn-at", v[0])) return;
    const auto x = devNumber(o, "--spawn-at", v[1], false);
    const auto y = devNumber(o, "--spawn-at", v[2], false);
    const auto z = devNumber(o, "--spawn-at", v[3], false);
    const auto tick = devNumber(o, "--spawn-at", v[4], true);
    if (!x || !y || !z || !tick) return;
    o.devActions.spawns.push_back(game::DevSpawnOrder{v[0], static_cast<float>(*x), static_cast<float>(*y),
                                                      static_cast<float>(*z), static_cast<int32_t>(*tick)});
}

void devActAt(MainOptions& o, Values v) {
    if (!devTag(o, "--act-at", v[0])) return;
    if (escapeControlBytes(v[1]) != v[1]) {
        o.ignored.push_back("--act-at: " + escapeControlBytes(v[1]) + " is not an action name, option ignored");
        return;
    }
    const auto tick = devNumber(o, "--act-at", v[2], true);
    if (tick) o.devActions.acts.push_back(game::DevActOrder{v[0], v[1], static_cast<int32_t>(*tick)});
}

void simulateFocusLoss(MainOptions& o, Values v, bool minimise) {
    const std::string_view option = minimise ? "--simulate-minimize" : "--simulate-unfocus";
    const std::optional<int32_t> tick = optionIntIn(o, option, v[0], 0, std::numeric_limits<int32_t>::max());
    const std::optional<int32_t> frames =
        optionIntIn(o, option, v[1], std::numeric_limits<int32_t>::min(), kMaxSimulatedFrames);
    if (!tick || !frames) return;
    o.focusSimulation = FocusSimulation{};
    o.focusSimulation.startTick = *tick;
    o.focusSimulation.frames = std::max(*frames, 1);
    o.focusSimulation.minimise = minimise;
}

// Sides below 16 are raised to 16; sides no texture can hold are refused.
void shotSize(MainOptions& o, Values v) {
    const std::optional<int32_t> w =
        optionIntIn(o, "--aspect", v[0], std::numeric_limits<int32_t>::min(), kMaxShotSide);
    const std::optional<int32_t> h =
        optionIntIn(o, "--aspect", v[1], std::numeric_limits<int32_t>::min(), kMaxShotSide);
    if (!w || !h) return;
    o.shotWidth = std::max(*w, 16);
    o.shotHeight = std::max(*h, 16);
}

void addPointer(MainOptions& o, PointerEventKind kind, float x, float y, const char* tick) {
    appendLimited(o.pointerEvents, MainOptions::kMaxPointerEvents, PointerEvent{kind, x, y, optionInt(tick)});
}

// Each option with its number of values; an option matches only when all its
// values follow it.
constexpr std::array kRules = {
    OptionRule{"--simulate-unfocus", 2, [](MainOptions& o, Values v) { simulateFocusLoss(o, v, false); }},
    OptionRule{"--simulate-minimize", 2, [](MainOptions& o, Values v) { simulateFocusLoss(o, v, true); }},
    OptionRule{"--window-test", 1, [](MainOptions& o, Values v) { o.windowTestTick = optionInt(v[0]); }},
    OptionRule{"--shot-alpha", 1, [](MainOptions& o, Values v) { o.shotAlpha = optionFloat(v[0]); }},
    OptionRule{"--aspect", 2, shotSize},
    OptionRule{"--port-set", 1, [](MainOptions& o, Values v) { o.portSets.emplace_back(v[0]); }},
    OptionRule{"--present-per-tick", 1,
               [](MainOptions& o, Values v) {
                   const std::optional<int32_t> n = optionIntIn(o, "--present-per-tick", v[0],
                                                                std::numeric_limits<int32_t>::min(),
                                                                kMaxPresentPerTick);
                   if (n) o.presentPerTick = *n;
               }},
    OptionRule{"--logic-hash", 1, [](MainOptions& o, Values v) { o.logicHashPath = v[0]; }},
    OptionRule{"--shot", 2,
               [](MainOptions& o, Values v) {
                   o.shotPath = v[0];
                   o.shotTick = optionInt(v[1]);
               }},
    OptionRule{"--shot-window-ms", 2,
               [](MainOptions& o, Values v) {
                   const std::optional<int32_t> ms = optionIntIn(o, "--shot-window-ms", v[1], 0, kMaxShotWindowMs);
                   if (!ms) return;
                   o.shotPath = v[0];
                   o.shotWindowMs = *ms;
                   o.shotTick = std::numeric_limits<int32_t>::max();
                   o.shotWindow = true;
               }},
    OptionRule{"--shot-window", 2,
               [](MainOptions& o, Values v) {
                   o.shotPath = v[0];
                   o.shotTick = optionInt(v[1]);
                   o.shotWindow = true;
               }},
    OptionRule{"--press-start-at", 1, [](MainOptions& o, Values v) { o.pressStartTick = optionInt(v[0]); }},
    OptionRule{"--stick", 4,
               [](MainOptions& o, Values v) {
                   appendLimited(o.sticks, MainOptions::kMaxSticks,
                                 StickOrder{optionInt(v[0]), optionInt(v[1]), optionInt(v[2]), optionInt(v[3])});
               }},
    OptionRule{"--walk-to", 4,
               [](MainOptions& o, Values v) {
                   appendLimited(o.walks, MainOptions::kMaxWalks,
                                 WalkOrder{optionFloat(v[0]), optionFloat(v[1]), optionInt(v[2]), optionInt(v[3]),
                                           false});
               }},
    OptionRule{"--walk-exit", 2,
               [](MainOptions& o, Values v) {
                   appendLimited(o.walks, MainOptions::kMaxWalks,
                                 WalkOrder{0, 0, optionInt(v[0]), optionInt(v[1]), true});
               }},
    OptionRule{"--shot-also", 2,
               [](MainOptions& o, Values v) {
                   appendLimited(o.shotAlso, MainOptions::kMaxShotAlso, ShotAlsoOrder{v[0], optionInt(v[1])});
               }},
    OptionRule{"--mouse-look", 3,
               [](MainOptions& o, Values v) {
                   int32_t tick = optionInt(v[2]);
                   appendLimited(o.mouseLooks, MainOptions::kMaxMouseLooks,
                                 MouseLookOrder{optionFloat(v[0]), optionFloat(v[1]), tick, nextTick(tick)});
               }},
    OptionRule{"--mouse-look-span", 4,
               [](MainOptions& o, Values v) {
                   appendLimited(o.mouseLooks, MainOptions::kMaxMouseLooks,
                                 MouseLookOrder{optionFloat(v[0]), optionFloat(v[1]), optionInt(v[2]),
                                                optionInt(v[3])});
               }},
    OptionRule{"--arrow-cursor", 0, [](MainOptions& o, Values) { o.arrowCursor = true; }},
    OptionRule{"--input-device", 2,
               [](MainOptions& o, Values v) {
                   appendLimited(o.inputDevices, MainOptions::kMaxInputDevices,
                                 InputDeviceOrder{std::strcmp(v[0], "gamepad") == 0, optionInt(v[1])});
               }},
    OptionRule{"--hold", 3,
               [](MainOptions& o, Values v) {
                   appendLimited(o.holds, MainOptions::kMaxHolds,
                                 HoldOrder{optionBase0(v[0]), optionInt(v[1]), optionInt(v[2])});
               }},
    OptionRule{"--press", 2,
               [](MainOptions& o, Values v) {
                   appendLimited(o.presses, MainOptions::kMaxPresses, PressOrder{optionBase0(v[0]), optionInt(v[1])});
               }},
    OptionRule{"--spawn-at", 5, devSpawnAt},
    OptionRule{"--act-at", 3, devActAt},
    OptionRule{"--equip-at", 1,
               [](MainOptions& o, Values v) {
                   if (const auto tick = devNumber(o, "--equip-at", v[0], true))
                       o.devActions.equipTick = static_cast<int32_t>(*tick);
               }},
    OptionRule{"--trail-log", 1,
               [](MainOptions& o, Values v) {
                   if (const auto period = devNumber(o, "--trail-log", v[0], true))
                       o.devActions.trailLogPeriod = static_cast<int32_t>(*period);
               }},
    OptionRule{"--floor", 1, [](MainOptions& o, Values v) { o.startFloor = optionInt(v[0]); }},
    OptionRule{"--seed", 1, [](MainOptions& o, Values v) { o.seed = optionBase0Signed64(v[0]); }},
    OptionRule{"--flag", 1, [](MainOptions& o, Values v) { o.flagEdits.push_back(optionBase0(v[0])); }},
    OptionRule{"--clear-flag", 1,
               [](MainOptions& o, Values v) { o.flagEdits.push_back(optionBase0(v[0]) | kFlagEditClear); }},
    OptionRule{"--ctl-flag", 1, [](MainOptions& o, Values v) { o.ctlFlagBits |= optionBase0(v[0]); }},
    OptionRule{"--start-scene", 1,
               [](MainOptions& o, Values v) {
                   if (std::strlen(v[0]) != 8) return;
                   // The id reaches the log as it is when no scene has it.
                   if (escapeControlBytes(v[0]) != v[0]) {
                       o.refused.push_back("--start-scene: " + escapeControlBytes(v[0]) + " is not a scene id");
                       return;
                   }
                   o.startScene = v[0];
               }},
    OptionRule{"--event", 1, [](MainOptions& o, Values v) { o.eventNumber = optionInt(v[0]); }},
    OptionRule{"--run-end", 1, [](MainOptions& o, Values v) { o.runEndTick = optionInt(v[0]); }},
    OptionRule{"--kill", 1, [](MainOptions& o, Values v) { o.killTick = optionInt(v[0]); }},
    OptionRule{"--status", 2,
               [](MainOptions& o, Values v) {
                   o.statusMask = optionBase0(v[0]);
                   o.statusTick = optionInt(v[1]);
               }},
    OptionRule{"--warp-to", 4,
               [](MainOptions& o, Values v) {
                   o.warpX = optionFloat(v[0]);
                   o.warpY = optionFloat(v[1]);
                   o.warpZ = optionFloat(v[2]);
                   o.warpTick = optionInt(v[3]);
               }},
    OptionRule{"--keep-hp", 0, [](MainOptions& o, Values) { o.keepHp = true; }},
    OptionRule{"--hp-max", 1, [](MainOptions& o, Values v) { o.hpMax = optionInt(v[0]); }},
    OptionRule{"--give", 1,
               [](MainOptions& o, Values v) {
                   if (std::strlen(v[0]) != 4) return;
                   uint32_t code = 0;
                   for (int i = 0; i < 4; ++i) code |= static_cast<uint32_t>(static_cast<uint8_t>(v[0][i])) << (8 * i);
                   o.gives.push_back(code);
               }},
    OptionRule{"--give-identified", 0, [](MainOptions& o, Values) { o.giveIdentified = true; }},
    OptionRule{"--restore-state", 1, [](MainOptions& o, Values v) { o.restoreStatePath = std::string(v[0]); }},
    OptionRule{"--menu-at", 2,
               [](MainOptions& o, Values v) {
                   o.menuAtPage = optionInt(v[0]);
                   o.menuAtTick = optionInt(v[1]);
               }},
    OptionRule{"--mouse-at", 3,
               [](MainOptions& o, Values v) {
                   addPointer(o, PointerEventKind::Move, optionFloat(v[0]), optionFloat(v[1]), v[2]);
               }},
    OptionRule{"--click-at", 3,
               [](MainOptions& o, Values v) {
                   addPointer(o, PointerEventKind::LeftClick, optionFloat(v[0]), optionFloat(v[1]), v[2]);
               }},
    OptionRule{"--rclick-at", 1,
               [](MainOptions& o, Values v) { addPointer(o, PointerEventKind::RightClick, 0, 0, v[0]); }},
    OptionRule{"--wheel-at", 2,
               [](MainOptions& o, Values v) { addPointer(o, PointerEventKind::Wheel, optionFloat(v[0]), 0, v[1]); }},
};

}  // namespace

MainOptions parseMainOptions(int argc, const char* const* argv) {
    MainOptions options;
    if (argc <= 1 || !argv) return options;
    // Values are not skipped: a value that spells an option is read as one too.
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) continue;
        std::string_view arg = argv[i];
        for (const OptionRule& rule : kRules) {
            if (arg != rule.name) continue;
            if (i + rule.values < argc) rule.apply(options, argv + i + 1);
            break;
        }
    }
    if (options.isShotRun()) {
        for (int i = 1; i < argc; ++i) {
            if (argv[i] && std::string_view(argv[i]) == "--free-camera") options.freeCamera = true;
        }
    }
    return options;
}

}  // namespace zimbrel

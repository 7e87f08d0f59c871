#include "host/main_options.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "game/menus/menu_host.h"
#include "game/shell/game_flags.h"
#include "option_values.h"
#include "pad_state.h"

namespace zimbrel {

namespace {

using Values = const char* const*;
using Apply = void (*)(MainOptions&, OptionReader&, Values);

struct OptionRule {
    std::string_view name;
    int values;
    std::string_view usage;  // the values' names, for the message when they are missing
    Apply apply;
};

constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr uint32_t kLastFlag = game::GameFlags::kFlagCount - 1;

template <typename T>
void appendLimited(std::vector<T>& list, std::size_t limit, T item) {
    if (list.size() < limit) list.push_back(std::move(item));
}

// TICK + 1 without overflowing at the top of the range.
int32_t nextTick(int32_t tick) { return tick == kIntMax ? tick : tick + 1; }

uint32_t codeValue(const std::string& code) {
    uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value |= uint32_t{static_cast<uint8_t>(code[i])} << (8 * i);
    return value;
}

// One to four letters or digits, as a character tag is written.
std::optional<std::string> devTag(OptionReader& r, std::string_view option, const char* text) {
    const std::string_view tag = text;
    bool ok = !tag.empty() && tag.size() <= 4;
    for (char c : tag) ok = ok && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
    if (ok) return std::string(tag);
    r.refuse(option, tag, "is not a character tag");
    return std::nullopt;
}

void devSpawnAt(MainOptions& o, OptionReader& r, Values v) {
    const auto tag = devTag(r, "--spawn-at", v[0]);
    const auto x = r.number("--spawn-at", v[1]);
    const auto y = r.number("--spawn-at", v[2]);
    const auto z = r.number("--spawn-at", v[3]);
    const auto tick = r.tick("--spawn-at", v[4]);
    if (tag && x && y && z && tick) o.devActions.spawns.push_back(game::DevSpawnOrder{*tag, *x, *y, *z, *tick});
}

void devActAt(MainOptions& o, OptionReader& r, Values v) {
    const auto tag = devTag(r, "--act-at", v[0]);
    const auto action = r.name("--act-at", v[1]);
    const auto tick = r.tick("--act-at", v[2]);
    if (tag && action && tick) o.devActions.acts.push_back(game::DevActOrder{*tag, *action, *tick});
}

void simulateFocusLoss(MainOptions& o, OptionReader& r, Values v, bool minimise) {
    const std::string_view option = minimise ? "--simulate-minimize" : "--simulate-unfocus";
    const auto tick = r.tick(option, v[0]);
    const auto frames = r.integer(option, v[1], kIntMin, kMaxSimulatedFrames);
    if (!tick || !frames) return;
    o.focusSimulation = FocusSimulation{};
    o.focusSimulation.startTick = *tick;
    o.focusSimulation.frames = std::max(*frames, 1);
    o.focusSimulation.minimise = minimise;
}

// Sides below 16 are raised to 16; sides no texture can hold are refused.
void shotSize(MainOptions& o, OptionReader& r, Values v) {
    const auto w = r.integer("--aspect", v[0], kIntMin, kMaxShotSide);
    const auto h = r.integer("--aspect", v[1], kIntMin, kMaxShotSide);
    if (!w || !h) return;
    o.shotWidth = std::max(*w, 16);
    o.shotHeight = std::max(*h, 16);
}

// A screenshot path and its tick; shotWindow as the option says.
void shot(MainOptions& o, OptionReader& r, Values v, std::string_view option, bool window) {
    const auto path = r.outputFile(option, v[0]);
    const auto tick = r.tick(option, v[1]);
    if (!path || !tick) return;
    o.shotPath = v[0];
    o.shotTick = *tick;
    o.shotWindow = window;
}

void pointer(MainOptions& o, OptionReader& r, Values v, std::string_view option, PointerEventKind kind) {
    const auto x = r.number(option, v[0]);
    const auto y = r.number(option, v[1]);
    const auto tick = r.tick(option, v[2]);
    if (x && y && tick)
        appendLimited(o.pointerEvents, MainOptions::kMaxPointerEvents, PointerEvent{kind, *x, *y, *tick});
}

void flagEdit(MainOptions& o, OptionReader& r, const char* text, std::string_view option, FlagEdit clear) {
    if (const auto flag = r.bits(option, text, kLastFlag)) o.flagEdits.push_back(*flag | clear);
}

void mouseLook(MainOptions& o, OptionReader& r, Values v, bool span) {
    const std::string_view option = span ? "--mouse-look-span" : "--mouse-look";
    const auto dx = r.number(option, v[0]);
    const auto dy = r.number(option, v[1]);
    const auto from = r.tick(option, v[2]);
    const auto to = span ? r.tick(option, v[3]) : std::optional<int32_t>(from ? nextTick(*from) : 0);
    if (dx && dy && from && to)
        appendLimited(o.mouseLooks, MainOptions::kMaxMouseLooks, MouseLookOrder{*dx, *dy, *from, *to});
}

// Each option with its number of values; an option matches only when all its
// values follow it, and one without them is a usage error.
constexpr std::array kRules = {
    OptionRule{"--simulate-unfocus", 2, "TICK FRAMES",
               [](MainOptions& o, OptionReader& r, Values v) { simulateFocusLoss(o, r, v, false); }},
    OptionRule{"--simulate-minimize", 2, "TICK FRAMES",
               [](MainOptions& o, OptionReader& r, Values v) { simulateFocusLoss(o, r, v, true); }},
    OptionRule{"--window-test", 1, "TICK",
               [](MainOptions& o, OptionReader& r, Values v) {
                   if (const auto tick = r.tick("--window-test", v[0])) o.windowTestTick = *tick;
               }},
    OptionRule{"--shot-alpha", 1, "ALPHA",
               [](MainOptions& o, OptionReader& r, Values v) {
                   if (const auto alpha = r.number("--shot-alpha", v[0], 0.0f, 1.0f)) o.shotAlpha = *alpha;
               }},
    OptionRule{"--aspect", 2, "W H", shotSize},
    OptionRule{"--port-set", 1, "NAME=VALUE",
               [](MainOptions& o, OptionReader&, Values v) { o.portSets.emplace_back(v[0]); }},
    OptionRule{"--present-per-tick", 1, "N",
               [](MainOptions& o, OptionReader& r, Values v) {
                   if (const auto n = r.integer("--present-per-tick", v[0], kIntMin, kMaxPresentPerTick))
                       o.presentPerTick = *n;
               }},
    OptionRule{"--logic-hash", 1, "FILE",
               [](MainOptions& o, OptionReader& r, Values v) {
                   if (r.outputFile("--logic-hash", v[0])) o.logicHashPath = v[0];
               }},
    OptionRule{"--shot", 2, "FILE TICK",
               [](MainOptions& o, OptionReader& r, Values v) { shot(o, r, v, "--shot", false); }},
    OptionRule{"--shot-window-ms", 2, "FILE MS",
               [](MainOptions& o, OptionReader& r, Values v) {
                   const auto path = r.outputFile("--shot-window-ms", v[0]);
                   const auto ms = r.integer("--shot-window-ms", v[1], 0, kMaxShotWindowMs);
                   if (!path || !ms) return;
                   o.shotPath = v[0];
                   o.shotWindowMs = *ms;
                   o.shotTick = kIntMax;
                   o.shotWindow = true;
               }},
    OptionRule{"--shot-window", 2, "FILE TICK",
               [](MainOptions& o, OptionReader& r, Values v) { shot(o, r, v, "--shot-window", true); }},
    OptionRule{"--press-start-at", 1, "TICK",
               [](MainOptions& o, OptionReader& r, Values v) {
                   if (const auto tick = r.tick("--press-start-at", v[0])) o.pressStartTick = *tick;
               }},
    OptionRule{"--stick", 4, "X Y FROM TO",
               [](MainOptions& o, OptionReader& r, Values v) {
                   const auto x = r.integer("--stick", v[0], 0, kStickMax);
                   const auto y = r.integer("--stick", v[1], 0, kStickMax);
                   const auto from = r.tick("--stick", v[2]);
                   const auto to = r.tick("--stick", v[3]);
                   if (x && y && from && to)
                       appendLimited(o.sticks, MainOptions::kMaxSticks, StickOrder{*x, *y, *from, *to});
               }},
    OptionRule{"--walk-to", 4, "X Z FROM TO",
               [](MainOptions& o, OptionReader& r, Values v) {
                   const auto x = r.number("--walk-to", v[0]);
                   const auto z = r.number("--walk-to", v[1]);
                   const auto from = r.tick("--walk-to", v[2]);
                   const auto to = r.tick("--walk-to", v[3]);
                   if (x && z && from && to)
                       appendLimited(o.walks, MainOptions::kMaxWalks, WalkOrder{*x, *z, *from, *to, false});
               }},
    OptionRule{"--walk-exit", 2, "FROM TO",
               [](MainOptions& o, OptionReader& r, Values v) {
                   const auto from = r.tick("--walk-exit", v[0]);
                   const auto to = r.tick("--walk-exit", v[1]);
                   if (from && to) appendLimited(o.walks, MainOptions::kMaxWalks, WalkOrder{0, 0, *from, *to, true});
               }},
    OptionRule{"--shot-also", 2, "FILE TICK",
               [](MainOptions& o, OptionReader& r, Values v) {
                   const auto path = r.outputFile("--shot-also", v[0]);
                   const auto tick = r.tick("--shot-also", v[1]);
                   if (path && tick) appendLimited(o.shotAlso, MainOptions::kMaxShotAlso, ShotAlsoOrder{v[0], *tick});
               }},
    OptionRule{"--mouse-look", 3, "DX DY TICK",
               [](MainOptions& o, OptionReader& r, Values v) { mouseLook(o, r, v, false); }},
    OptionRule{"--mouse-look-span", 4, "DX DY FROM TO",
               [](MainOptions& o, OptionReader& r, Values v) { mouseLook(o, r, v, true); }},
    OptionRule{"--arrow-cursor", 0, "", [](MainOptions& o, OptionReader&, Values) { o.arrowCursor = true; }},
    OptionRule{"--input-device", 2, "KIND TICK",
               [](MainOptions& o, OptionReader& r, Values v) {
                   if (const auto tick = r.tick("--input-device", v[1]))
                       appendLimited(o.inputDevices, MainOptions::kMaxInputDevices,
                                     InputDeviceOrder{std::strcmp(v[0], "gamepad") == 0, *tick});
               }},
    OptionRule{"--hold", 3, "BUTTONS FROM TO",
               [](MainOptions& o, OptionReader& r, Values v) {
                   const auto buttons = r.bits("--hold", v[0]);
                   const auto from = r.tick("--hold", v[1]);
                   const auto to = r.tick("--hold", v[2]);
                   if (buttons && from && to)
                       appendLimited(o.holds, MainOptions::kMaxHolds, HoldOrder{*buttons, *from, *to});
               }},
    OptionRule{"--press", 2, "BUTTONS TICK",
               [](MainOptions& o, OptionReader& r, Values v) {
                   const auto buttons = r.bits("--press", v[0]);
                   const auto tick = r.tick("--press", v[1]);
                   if (buttons && tick) appendLimited(o.presses, MainOptions::kMaxPresses, PressOrder{*buttons, *tick});
               }},
    OptionRule{"--spawn-at", 5, "TAG X Y Z TICK", devSpawnAt},
    OptionRule{"--act-at", 3, "TAG ACTION TICK", devActAt},
    OptionRule{"--equip-at", 1, "TICK",
               [](MainOptions& o, OptionReader& r, Values v) {
                   if (const auto tick = r.tick("--equip-at", v[0])) o.devActions.equipTick = *tick;
               }},
    OptionRule{"--trail-log", 1, "N",
               [](MainOptions& o, OptionReader& r, Values v) {
                   if (const auto period = r.tick("--trail-log", v[0])) o.devActions.trailLogPeriod = *period;
               }},
    OptionRule{"--floor", 1, "N",
               [](MainOptions& o, OptionReader& r, Values v) {
                   if (const auto floor = r.integer("--floor", v[0], 0, kIntMax)) o.startFloor = *floor;
               }},
    OptionRule{"--seed", 1, "N",
               [](MainOptions& o, OptionReader& r, Values v) {
                   if (const auto seed = r.integer64("--seed", v[0])) o.seed = *seed;
               }},
    OptionRule{"--flag", 1, "N", [](MainOptions& o, OptionReader& r, Values v) { flagEdit(o, r, v[0], "--flag", 0); }},
    OptionRule{"--clear-flag", 1, "N",
               [](MainOptions& o, OptionReader& r, Values v) {
                   flagEdit(o, r, v[0], "--clear-flag", kFlagEditClear);
               }},
    OptionRule{"--ctl-flag", 1, "BITS",
               [](MainOptions& o, OptionReader& r, Values v) {
                   if (const auto bits = r.bits("--ctl-flag", v[0])) o.ctlFlagBits |= *bits;
               }},
    OptionRule{"--start-scene", 1, "ID",
               [](MainOptions& o, OptionReader& r, Values v) {
                   if (const auto id = r.code("--start-scene", v[0], 8)) o.startScene = *id;
               }},
    OptionRule{"--event", 1, "N",
               [](MainOptions& o, OptionReader& r, Values v) {
                   if (const auto event = r.integer("--event", v[0], 0, kIntMax)) o.eventNumber = *event;
               }},
    OptionRule{"--run-end", 1, "TICK",
               [](MainOptions& o, OptionReader& r, Values v) {
                   if (const auto tick = r.tick("--run-end", v[0])) o.runEndTick = *tick;
               }},
    OptionRule{"--kill", 1, "TICK",
               [](MainOptions& o, OptionReader& r, Values v) {
                   if (const auto tick = r.tick("--kill", v[0])) o.killTick = *tick;
               }},
    OptionRule{"--status", 2, "MASK TICK",
               [](MainOptions& o, OptionReader& r, Values v) {
                   const auto mask = r.bits("--status", v[0]);
                   const auto tick = r.tick("--status", v[1]);
                   if (!mask || !tick) return;
                   o.statusMask = *mask;
                   o.statusTick = *tick;
               }},
    OptionRule{"--warp-to", 4, "X Y Z TICK",
               [](MainOptions& o, OptionReader& r, Values v) {
                   const auto x = r.number("--warp-to", v[0]);
                   const auto y = r.number("--warp-to", v[1]);
                   const auto z = r.number("--warp-to", v[2]);
                   const auto tick = r.tick("--warp-to", v[3]);
                   if (!x || !y || !z || !tick) return;
                   o.warpX = *x;
                   o.warpY = *y;
                   o.warpZ = *z;
                   o.warpTick = *tick;
               }},
    OptionRule{"--keep-hp", 0, "", [](MainOptions& o, OptionReader&, Values) { o.keepHp = true; }},
    OptionRule{"--hp-max", 1, "N",
               [](MainOptions& o, OptionReader& r, Values v) {
                   if (const auto hp = r.integer("--hp-max", v[0], 1, kIntMax)) o.hpMax = *hp;
               }},
    OptionRule{"--give", 1, "CODE",
               [](MainOptions& o, OptionReader& r, Values v) {
                   if (const auto code = r.code("--give", v[0], 4)) o.gives.push_back(codeValue(*code));
               }},
    OptionRule{"--give-identified", 0, "", [](MainOptions& o, OptionReader&, Values) { o.giveIdentified = true; }},
    OptionRule{"--restore-state", 1, "FILE",
               [](MainOptions& o, OptionReader& r, Values v) {
                   if (r.inputFile("--restore-state", v[0])) o.restoreStatePath = std::string(v[0]);
               }},
    OptionRule{"--menu-at", 2, "PAGE TICK",
               [](MainOptions& o, OptionReader& r, Values v) {
                   const auto page = r.integer("--menu-at", v[0], game::ui::kPageOptions, game::ui::kPagePcSettings);
                   const auto tick = r.tick("--menu-at", v[1]);
                   if (!page || !tick) return;
                   o.menuAtPage = *page;
                   o.menuAtTick = *tick;
               }},
    OptionRule{"--mouse-at", 3, "X Y TICK",
               [](MainOptions& o, OptionReader& r, Values v) {
                   pointer(o, r, v, "--mouse-at", PointerEventKind::Move);
               }},
    OptionRule{"--click-at", 3, "X Y TICK",
               [](MainOptions& o, OptionReader& r, Values v) {
                   pointer(o, r, v, "--click-at", PointerEventKind::LeftClick);
               }},
    OptionRule{"--rclick-at", 1, "TICK",
               [](MainOptions& o, OptionReader& r, Values v) {
                   if (const auto tick = r.tick("--rclick-at", v[0]))
                       appendLimited(o.pointerEvents, MainOptions::kMaxPointerEvents,
                                     PointerEvent{PointerEventKind::RightClick, 0, 0, *tick});
               }},
    OptionRule{"--wheel-at", 2, "AMOUNT TICK",
               [](MainOptions& o, OptionReader& r, Values v) {
                   const auto amount = r.number("--wheel-at", v[0]);
                   const auto tick = r.tick("--wheel-at", v[1]);
                   if (amount && tick)
                       appendLimited(o.pointerEvents, MainOptions::kMaxPointerEvents,
                                     PointerEvent{PointerEventKind::Wheel, *amount, 0, *tick});
               }},
};

}  // namespace

MainOptions parseMainOptions(int argc, const char* const* argv) {
    MainOptions options;
    if (argc <= 1 || !argv) return options;
    // Values are not skipped: a value that spells an option is read as one too.
    OptionReader reader;
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) continue;
        std::string_view arg = argv[i];
        for (const OptionRule& rule : kRules) {
            if (arg != rule.name) continue;
            if (i + rule.values < argc) {
                rule.apply(options, reader, argv + i + 1);
            } else {
                reader.missing(rule.name, rule.usage);
            }
            break;
        }
    }
    options.refused = reader.messages();
    if (options.isShotRun()) {
        for (int i = 1; i < argc; ++i) {
            if (argv[i] && std::string_view(argv[i]) == "--free-camera") options.freeCamera = true;
        }
    }
    return options;
}

}  // namespace zimbrel

/*
 * Turns the command line into MainOptions, and answers help requests and usage errors, all from
 * the one table kRules. answerCommandLine() comes first: it walks the arguments, stepping over
 * each known option's values, and gives an exit code if the program should not go on.
 * parseMainOptions() then matches the arguments against the same table and lets each rule's
 * function read its values through a shared OptionReader. Refused values do not stop the parsing;
 * their messages are gathered and handed over in options.refused. An option read elsewhere still
 * needs its row here, or it would be reported as unknown.
 */
#include "host/main_options.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "game/menus/menu_host.h"
#include "game/shell/game_flags.h"
#include "host/console.h"
#include "host/controls_config.h"
#include "host/install_paths.h"
#include "host/screenshots.h"
#include "option_values.h"
#include "os.h"
#include "pad_state.h"
#include "platform/log.h"

namespace zimbrel {

namespace {

using Values = const char* const*;
using Apply = void (*)(MainOptions&, OptionReader&, Values);

// The groups of the help text, in its order.
enum class OptionGroup { Setup, Shots, Input, State, Traces, Talks, Characters, Boss, Autoplay };

// One row of the option table. The count in values leaves out the optional last one, and it must
// agree with what apply reads: the parser guarantees that many arguments after the name and no
// more.
struct OptionRule {
    std::string_view name;
    OptionGroup group;
    int values;
    std::string_view usage;  // the values' names, for the help and the message when they are missing
    Apply apply;             // null: the option of another reader (the setup, the test tools)
    // One value more, taken when it follows and does not begin with "-".
    bool optionalLast = false;
};

// Used as the lower bound where a small number is to be accepted and then raised or ignored, not
// refused.
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
// The highest flag number --flag and --clear-flag accept.
constexpr uint32_t kLastFlag = game::GameFlags::kFlagCount - 1;

template <typename T>
void appendLimited(std::vector<T>& list, std::size_t limit, T item) {
    // Items past the limit are dropped without a message, so the first ones on the command line
    // are kept.
    if (list.size() < limit) list.push_back(std::move(item));
}

// TICK + 1 without overflowing at the top of the range.
int32_t nextTick(int32_t tick) { return tick == kIntMax ? tick : tick + 1; }

// Packs four characters with the first in the lowest byte: "AB12" (41 42 31 32 in hex) becomes
// 0x32314241. The string must hold at least four characters. The cast to uint8_t keeps a character
// above 127 from spreading its sign into the higher bytes.
uint32_t codeValue(const std::string& code) {
    uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value |= uint32_t{static_cast<uint8_t>(code[i])} << (8 * i);
    return value;
}

// One to four letters or digits, as a character tag is written.
std::optional<std::string> devTag(OptionReader& r, std::string_view option, const char* text) {
    const std::string_view tag = text;
    bool ok = !tag.empty() && tag.size() <= 4;
    // The ranges are spelled out so that the answer does not depend on the locale, as isalnum's
    // would.
    for (char c : tag) ok = ok && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
    if (ok) return std::string(tag);
    // The refusal is recorded in the reader, and the empty result keeps the caller from adding its
    // order.
    r.refuse(option, tag, "is not a character tag");
    return std::nullopt;
}

// All five values are read before any is tested, so one run reports each bad value and not just
// the first. The order is added only when all of them hold; the functions below follow the same
// pattern.
void devSpawnAt(MainOptions& o, OptionReader& r, Values v) {
    const auto tag = devTag(r, "--spawn-at", v[0]);
    const auto x = r.number("--spawn-at", v[1]);
    const auto y = r.number("--spawn-at", v[2]);
    const auto z = r.number("--spawn-at", v[3]);
    const auto tick = r.tick("--spawn-at", v[4]);
    if (tag && x && y && z && tick) o.devActions.spawns.push_back(game::DevSpawnOrder{*tag, *x, *y, *z, *tick});
}

// The order of the values matches the usage text in the table: tag, action, tick.
void devActAt(MainOptions& o, OptionReader& r, Values v) {
    const auto tag = devTag(r, "--act-at", v[0]);
    const auto action = r.name("--act-at", v[1]);
    const auto tick = r.tick("--act-at", v[2]);
    if (tag && action && tick) o.devActions.acts.push_back(game::DevActOrder{*tag, *action, *tick});
}

void simulateFocusLoss(MainOptions& o, OptionReader& r, Values v, bool minimise) {
    const std::string_view option = minimise ? "--simulate-minimize" : "--simulate-unfocus";
    const auto tick = r.tick(option, v[0]);
    // There is no real lower bound, because a count below 1 is raised to 1 below:
    // "--simulate-unfocus 100 0" loses the focus for one frame.
    const auto frames = r.integer(option, v[1], kIntMin, kMaxSimulatedFrames);
    if (!tick || !frames) return;
    // Both options share this one record, so the later on the command line replaces the earlier
    // whole.
    o.focusSimulation = FocusSimulation{};
    o.focusSimulation.startTick = *tick;
    o.focusSimulation.frames = std::max(*frames, 1);
    o.focusSimulation.minimise = minimise;
}

// Sides below 16 are raised to 16; sides no texture can hold are refused.
void shotSize(MainOptions& o, OptionReader& r, Values v) {
    const auto w = r.integer("--aspect", v[0], kIntMin, kMaxShotSide);
    const auto h = r.integer("--aspect", v[1], kIntMin, kMaxShotSide);
    // Both sides or neither: a bad height leaves the width untouched too. "--aspect 4 300" gives
    // 16 x 300.
    if (!w || !h) return;
    o.shotWidth = std::max(*w, 16);
    o.shotHeight = std::max(*h, 16);
}

// A screenshot path and its tick; shotWindow as the option says.
void shot(MainOptions& o, OptionReader& r, Values v, std::string_view option, bool window) {
    const auto path = r.pictureFile(option, v[0]);
    const auto tick = r.tick(option, v[1]);
    if (!path || !tick) return;
    // The file is claimed once both values have held, so a refused order takes no part in the
    // check for shared outputs at the end of parsing.
    r.claimOutput(option, v[0], "shot");
    o.shotPath = v[0];
    o.shotTick = *tick;
    o.shotWindow = window;
}

// Moves and left clicks differ in their kind alone. They share one list, and so one limit, with
// the right clicks and the wheel.
void pointer(MainOptions& o, OptionReader& r, Values v, std::string_view option, PointerEventKind kind) {
    const auto x = r.number(option, v[0], -kMaxPointerPosition, kMaxPointerPosition);
    const auto y = r.number(option, v[1], -kMaxPointerPosition, kMaxPointerPosition);
    const auto tick = r.tick(option, v[2]);
    if (x && y && tick)
        appendLimited(o.pointerEvents, MainOptions::kMaxPointerEvents, PointerEvent{kind, *x, *y, *tick});
}

// A flag edit is the flag's number, with kFlagEditClear added by OR when it is to be cleared. This
// holds only while that mark shares no bit with the numbers up to kLastFlag. Sets and clears go
// into one list, in command line order.
void flagEdit(MainOptions& o, OptionReader& r, const char* text, std::string_view option, FlagEdit clear) {
    if (const auto flag = r.bits(option, text, kLastFlag)) o.flagEdits.push_back(*flag | clear);
}

void mouseLook(MainOptions& o, OptionReader& r, Values v, bool span) {
    const std::string_view option = span ? "--mouse-look-span" : "--mouse-look";
    const auto dx = r.number(option, v[0]);
    const auto dy = r.number(option, v[1]);
    const auto from = r.tick(option, v[2]);
    // Without a span the order runs from TICK to the tick after it: 100 gives 100 to 101. If the
    // first tick was refused, the 0 is a mere filler that avoids a second message, since the order
    // is dropped anyway.
    const auto to = span ? r.tick(option, v[3]) : std::optional<int32_t>(from ? nextTick(*from) : 0);
    if (dx && dy && from && to)
        appendLimited(o.mouseLooks, MainOptions::kMaxMouseLooks, MouseLookOrder{*dx, *dy, *from, *to});
}

// Each option with its number of values; an option matches only when all its
// values follow it, and one without them is a usage error.
constexpr std::array kRules = {
    OptionRule{"--simulate-unfocus", OptionGroup::Shots, 2, "TICK FRAMES",
               [](MainOptions& o, OptionReader& r, Values v) { simulateFocusLoss(o, r, v, false); }},
    OptionRule{"--simulate-minimize", OptionGroup::Shots, 2, "TICK FRAMES",
               [](MainOptions& o, OptionReader& r, Values v) { simulateFocusLoss(o, r, v, true); }},
    OptionRule{"--window-test", OptionGroup::Shots, 1, "TICK",
               [](MainOptions& o, OptionReader& r, Values v) {
                   // The pictures of this test are named after the shot, so their paths are
                   // settled after the whole command line has been read.
                   if (const auto tick = r.tick("--window-test", v[0])) o.windowTestTick = *tick;
               }},
    OptionRule{"--shot-alpha", OptionGroup::Shots, 1, "ALPHA",
               [](MainOptions& o, OptionReader& r, Values v) {
                   // Values outside 0 to 1 are refused, not clamped.
                   if (const auto alpha = r.number("--shot-alpha", v[0], 0.0f, 1.0f)) o.shotAlpha = *alpha;
               }},
    OptionRule{"--aspect", OptionGroup::Shots, 2, "W H", shotSize},
    OptionRule{"--port-set", OptionGroup::State, 1, "NAME=VALUE",
               [](MainOptions& o, OptionReader&, Values v) { o.portSets.emplace_back(v[0]); }},
    OptionRule{"--present-per-tick", OptionGroup::Shots, 1, "N",
               [](MainOptions& o, OptionReader& r, Values v) {
                   // Values below 1 are accepted and mean no in-between frames, since the loop
                   // draws them from 1 upward.
                   if (const auto n = r.integer("--present-per-tick", v[0], kIntMin, kMaxPresentPerTick))
                       o.presentPerTick = *n;
               }},
    OptionRule{"--logic-hash", OptionGroup::Traces, 1, "FILE",
               [](MainOptions& o, OptionReader& r, Values v) {
                   if (const auto path = r.outputFile("--logic-hash", v[0])) {
                       r.claimOutput("--logic-hash", v[0], "--logic-hash");
                       o.logicHashPath = *path;
                   }
               }},
    OptionRule{"--shot", OptionGroup::Shots, 2, "FILE TICK",
               [](MainOptions& o, OptionReader& r, Values v) { shot(o, r, v, "--shot", false); }},
    OptionRule{"--shot-window-ms", OptionGroup::Shots, 2, "FILE MS",
               [](MainOptions& o, OptionReader& r, Values v) {
                   // The path takes the same picture check as --shot.
                   const auto path = r.pictureFile("--shot-window-ms", v[0]);
                   const auto ms = r.integer("--shot-window-ms", v[1], 0, kMaxShotWindowMs);
                   if (!path || !ms) return;
                   r.claimOutput("--shot-window-ms", v[0], "shot");
                   o.shotPath = v[0];
                   o.shotWindowMs = *ms;
                   // Puts the tick limit out of reach, so that the time decides when the run ends.
                   // A later --shot or --shot-window sets it again.
                   o.shotTick = kIntMax;
                   o.shotWindow = true;
               }},
    // A movie's pictures follow its own clock, not the ticks (which stand still while it
    // plays): a test waits for the pictures themselves, never for a time.
    OptionRule{"--shot-movie", OptionGroup::Shots, 2, "FILE N",
               [](MainOptions& o, OptionReader& r, Values v) {
                   const auto path = r.pictureFile("--shot-movie", v[0]);
                   // At least 1, because the loop takes 0 to mean that no movie is waited for.
                   const auto pictures = r.integer("--shot-movie", v[1], 1, kMaxShotMoviePictures);
                   if (!path || !pictures) return;
                   r.claimOutput("--shot-movie", v[0], "shot");
                   o.shotPath = v[0];
                   o.shotMoviePictures = *pictures;
                   // As with the time limit, the tick must not end the run before the pictures
                   // have been shown.
                   o.shotTick = kIntMax;
                   o.shotWindow = true;
               }},
    OptionRule{"--shot-window", OptionGroup::Shots, 2, "FILE TICK",
               [](MainOptions& o, OptionReader& r, Values v) { shot(o, r, v, "--shot-window", true); }},
    OptionRule{"--press-start-at", OptionGroup::Input, 1, "TICK",
               [](MainOptions& o, OptionReader& r, Values v) {
                   if (const auto tick = r.tick("--press-start-at", v[0])) o.pressStartTick = *tick;
               }},
    OptionRule{"--stick", OptionGroup::Input, 4, "X Y FROM TO",
               [](MainOptions& o, OptionReader& r, Values v) {
                   // Both axes are whole numbers from 0 to kStickMax, so there are no negative
                   // positions.
                   const auto x = r.integer("--stick", v[0], 0, kStickMax);
                   const auto y = r.integer("--stick", v[1], 0, kStickMax);
                   const auto from = r.tick("--stick", v[2]);
                   const auto to = r.tick("--stick", v[3]);
                   if (x && y && from && to)
                       appendLimited(o.sticks, MainOptions::kMaxSticks, StickOrder{*x, *y, *from, *to});
               }},
    OptionRule{"--walk-to", OptionGroup::Input, 4, "X Z FROM TO",
               [](MainOptions& o, OptionReader& r, Values v) {
                   const auto x = r.number("--walk-to", v[0]);
                   const auto z = r.number("--walk-to", v[1]);
                   const auto from = r.tick("--walk-to", v[2]);
                   const auto to = r.tick("--walk-to", v[3]);
                   // The last member, false here, tells this order from one of --walk-exit, which
                   // goes into the same list and counts against the same limit.
                   if (x && z && from && to)
                       appendLimited(o.walks, MainOptions::kMaxWalks, WalkOrder{*x, *z, *from, *to, false});
               }},
    OptionRule{"--walk-exit", OptionGroup::Input, 2, "FROM TO",
               [](MainOptions& o, OptionReader& r, Values v) {
                   const auto from = r.tick("--walk-exit", v[0]);
                   const auto to = r.tick("--walk-exit", v[1]);
                   // The target has no coordinates here: the two zeros are fillers and the true
                   // marks the order as a walk to the exit.
                   if (from && to) appendLimited(o.walks, MainOptions::kMaxWalks, WalkOrder{0, 0, *from, *to, true});
               }},
    OptionRule{"--shot-also", OptionGroup::Shots, 2, "FILE TICK",
               [](MainOptions& o, OptionReader& r, Values v) {
                   const auto path = r.pictureFile("--shot-also", v[0]);
                   const auto tick = r.tick("--shot-also", v[1]);
                   // The limit is tested here and not by appendLimited(), so that an order about
                   // to be dropped does not claim its file.
                   if (!path || !tick || o.shotAlso.size() >= MainOptions::kMaxShotAlso) return;
                   r.claimOutput("--shot-also", v[0], "");
                   o.shotAlso.push_back(ShotAlsoOrder{v[0], *tick});
               }},
    OptionRule{"--mouse-look", OptionGroup::Input, 3, "DX DY TICK",
               [](MainOptions& o, OptionReader& r, Values v) { mouseLook(o, r, v, false); }},
    OptionRule{"--mouse-look-span", OptionGroup::Input, 4, "DX DY FROM TO",
               [](MainOptions& o, OptionReader& r, Values v) { mouseLook(o, r, v, true); }},
    OptionRule{"--arrow-cursor", OptionGroup::Shots, 0, "", [](MainOptions& o, OptionReader&, Values) { o.arrowCursor = true; }},
    OptionRule{"--input-device", OptionGroup::Input, 2, "keyboard|gamepad TICK",
               [](MainOptions& o, OptionReader& r, Values v) {
                   const std::string_view kind = v[0];
                   const bool known = kind == "gamepad" || kind == "keyboard";
                   // The tick is still read after this, so a wrong device and a wrong tick are
                   // both reported.
                   if (!known) r.refuse("--input-device", kind, "is not keyboard or gamepad");
                   const auto tick = r.tick("--input-device", v[1]);
                   if (known && tick)
                       appendLimited(o.inputDevices, MainOptions::kMaxInputDevices,
                                     InputDeviceOrder{kind == "gamepad", *tick});
               }},
    OptionRule{"--hold", OptionGroup::Input, 3, "BUTTONS FROM TO",
               [](MainOptions& o, OptionReader& r, Values v) {
                   // The buttons are a bit mask, so one order can hold several buttons at once.
                   const auto buttons = r.bits("--hold", v[0]);
                   const auto from = r.tick("--hold", v[1]);
                   const auto to = r.tick("--hold", v[2]);
                   if (buttons && from && to)
                       appendLimited(o.holds, MainOptions::kMaxHolds, HoldOrder{*buttons, *from, *to});
               }},
    OptionRule{"--press", OptionGroup::Input, 2, "BUTTONS TICK",
               [](MainOptions& o, OptionReader& r, Values v) {
                   const auto buttons = r.bits("--press", v[0]);
                   const auto tick = r.tick("--press", v[1]);
                   if (buttons && tick) appendLimited(o.presses, MainOptions::kMaxPresses, PressOrder{*buttons, *tick});
               }},
    OptionRule{"--key-tap", OptionGroup::Input, 2, "KEY TICK",
               [](MainOptions& o, OptionReader& r, Values v) {
                   const int32_t key = keyCodeFromName(v[0]);
                   // A result of 0 or less stands for a name that is not known; the same test
                   // below keeps such a code out of the list.
                   if (key <= 0) r.refuse("--key-tap", v[0], "is not a key name of controls.ini");
                   const auto tick = r.tick("--key-tap", v[1]);
                   if (key > 0 && tick) appendLimited(o.keyTaps, MainOptions::kMaxKeyTaps, KeyTapOrder{key, *tick});
               }},
    OptionRule{"--spawn-at", OptionGroup::Characters, 5, "TAG X Y Z TICK", devSpawnAt},
    OptionRule{"--act-at", OptionGroup::Characters, 3, "TAG ACTION TICK", devActAt},
    OptionRule{"--equip-at", OptionGroup::Characters, 1, "TICK",
               [](MainOptions& o, OptionReader& r, Values v) {
                   if (const auto tick = r.tick("--equip-at", v[0])) o.devActions.equipTick = *tick;
               }},
    OptionRule{"--trail-log", OptionGroup::Characters, 1, "N",
               [](MainOptions& o, OptionReader& r, Values v) {
                   // The period is read with the check used for ticks, so it obeys the same range.
                   if (const auto period = r.tick("--trail-log", v[0])) o.devActions.trailLogPeriod = *period;
               }},
    OptionRule{"--floor", OptionGroup::State, 1, "N",
               [](MainOptions& o, OptionReader& r, Values v) {
                   if (const auto floor = r.integer("--floor", v[0], 0, kIntMax)) o.startFloor = *floor;
               }},
    OptionRule{"--seed", OptionGroup::State, 1, "N",
               [](MainOptions& o, OptionReader& r, Values v) {
                   // Read with the 64-bit reader, unlike the other numbers of this table.
                   if (const auto seed = r.integer64("--seed", v[0])) o.seed = *seed;
               }},
    OptionRule{"--flag", OptionGroup::State, 1, "N", [](MainOptions& o, OptionReader& r, Values v) { flagEdit(o, r, v[0], "--flag", 0); }},
    OptionRule{"--clear-flag", OptionGroup::State, 1, "N",
               [](MainOptions& o, OptionReader& r, Values v) {
                   flagEdit(o, r, v[0], "--clear-flag", kFlagEditClear);
               }},
    OptionRule{"--ctl-flag", OptionGroup::State, 1, "BITS",
               [](MainOptions& o, OptionReader& r, Values v) {
                   // Repeated options add up: "--ctl-flag 1 --ctl-flag 4" leaves the bits 5.
                   if (const auto bits = r.bits("--ctl-flag", v[0])) o.ctlFlagBits |= *bits;
               }},
    OptionRule{"--start-scene", OptionGroup::State, 1, "ID",
               [](MainOptions& o, OptionReader& r, Values v) {
                   if (const auto id = r.code("--start-scene", v[0], 8)) o.startScene = *id;
               }},
    OptionRule{"--event", OptionGroup::State, 1, "N",
               [](MainOptions& o, OptionReader& r, Values v) {
                   if (const auto event = r.integer("--event", v[0], 0, kIntMax)) o.eventNumber = *event;
               }},
    OptionRule{"--run-end", OptionGroup::State, 1, "TICK",
               [](MainOptions& o, OptionReader& r, Values v) {
                   if (const auto tick = r.tick("--run-end", v[0])) o.runEndTick = *tick;
               }},
    OptionRule{"--kill", OptionGroup::State, 1, "TICK",
               [](MainOptions& o, OptionReader& r, Values v) {
                   if (const auto tick = r.tick("--kill", v[0])) o.killTick = *tick;
               }},
    OptionRule{"--status", OptionGroup::State, 2, "MASK TICK",
               [](MainOptions& o, OptionReader& r, Values v) {
                   // The mask and its tick are stored together, so a bad tick does not leave a
                   // mask behind from a half-read option.
                   const auto mask = r.bits("--status", v[0]);
                   const auto tick = r.tick("--status", v[1]);
                   if (!mask || !tick) return;
                   o.statusMask = *mask;
                   o.statusTick = *tick;
               }},
    OptionRule{"--warp-to", OptionGroup::State, 4, "X Y Z TICK",
               [](MainOptions& o, OptionReader& r, Values v) {
                   const auto x = r.number("--warp-to", v[0]);
                   const auto y = r.number("--warp-to", v[1]);
                   const auto z = r.number("--warp-to", v[2]);
                   const auto tick = r.tick("--warp-to", v[3]);
                   // Position and tick are set all together or not at all; a second --warp-to
                   // replaces the first.
                   if (!x || !y || !z || !tick) return;
                   o.warpX = *x;
                   o.warpY = *y;
                   o.warpZ = *z;
                   o.warpTick = *tick;
               }},
    OptionRule{"--save-at", OptionGroup::State, 2, "SLOT TICK",
               [](MainOptions& o, OptionReader& r, Values v) {
                   // Slots are numbered from 0, so 0, 1 and 2 are accepted.
                   const auto slot = r.integer("--save-at", v[0], 0, 2);
                   const auto tick = r.tick("--save-at", v[1]);
                   if (!slot || !tick) return;
                   o.saveSlot = *slot;
                   o.saveTick = *tick;
                   // Marks the save as still to be done, and is set only once the slot and tick
                   // are valid.
                   o.saveStep = SaveAtStep::Waiting;
               }},
    OptionRule{"--save-hold", OptionGroup::State, 1, "MS",
               [](MainOptions& o, OptionReader& r, Values v) {
                   if (const auto ms = r.integer("--save-hold", v[0], 0, kMaxSaveHoldMs)) o.saveHoldMs = *ms;
               }},
    OptionRule{"--keep-hp", OptionGroup::State, 0, "", [](MainOptions& o, OptionReader&, Values) { o.keepHp = true; }},
    OptionRule{"--hp-max", OptionGroup::State, 1, "N",
               [](MainOptions& o, OptionReader& r, Values v) {
                   // At least 1: a maximum of 0 is refused.
                   if (const auto hp = r.integer("--hp-max", v[0], 1, kIntMax)) o.hpMax = *hp;
               }},
    OptionRule{"--give", OptionGroup::State, 1, "CODE",
               [](MainOptions& o, OptionReader& r, Values v) {
                   // The option may be repeated; each code is added to the list, duplicates
                   // included.
                   if (const auto code = r.code("--give", v[0], 4)) o.gives.push_back(codeValue(*code));
               }},
    OptionRule{"--give-identified", OptionGroup::State, 0, "", [](MainOptions& o, OptionReader&, Values) { o.giveIdentified = true; }},
    OptionRule{"--restore-state", OptionGroup::State, 1, "FILE",
               [](MainOptions& o, OptionReader& r, Values v) {
                   // An input file is not claimed, since the claims concern files the run writes.
                   if (const auto path = r.inputFile("--restore-state", v[0])) o.restoreStatePath = *path;
               }},
    OptionRule{"--menu-at", OptionGroup::Input, 2, "PAGE TICK",
               [](MainOptions& o, OptionReader& r, Values v) {
                   // The range runs from one page constant to another, so a page numbered outside
                   // these two is refused even if it exists.
                   const auto page = r.integer("--menu-at", v[0], game::ui::kPageOptions, game::ui::kPagePcSettings);
                   const auto tick = r.tick("--menu-at", v[1]);
                   if (!page || !tick) return;
                   o.menuAtPage = *page;
                   o.menuAtTick = *tick;
               }},
    OptionRule{"--mouse-at", OptionGroup::Input, 3, "X Y TICK",
               [](MainOptions& o, OptionReader& r, Values v) {
                   pointer(o, r, v, "--mouse-at", PointerEventKind::Move);
               }},
    OptionRule{"--click-at", OptionGroup::Input, 3, "X Y TICK",
               [](MainOptions& o, OptionReader& r, Values v) {
                   pointer(o, r, v, "--click-at", PointerEventKind::LeftClick);
               }},
    OptionRule{"--rclick-at", OptionGroup::Input, 1, "TICK",
               [](MainOptions& o, OptionReader& r, Values v) {
                   // A right click takes no position, so both coordinates are 0.
                   if (const auto tick = r.tick("--rclick-at", v[0]))
                       appendLimited(o.pointerEvents, MainOptions::kMaxPointerEvents,
                                     PointerEvent{PointerEventKind::RightClick, 0, 0, *tick});
               }},
    OptionRule{"--wheel-at", OptionGroup::Input, 2, "AMOUNT TICK",
               [](MainOptions& o, OptionReader& r, Values v) {
                   const auto amount = r.number("--wheel-at", v[0], -kMaxWheelAmount, kMaxWheelAmount);
                   const auto tick = r.tick("--wheel-at", v[1]);
                   // The wheel's amount travels in the member that holds x for moves and clicks,
                   // so a reader of the list must look at the kind first.
                   if (amount && tick)
                       appendLimited(o.pointerEvents, MainOptions::kMaxPointerEvents,
                                     PointerEvent{PointerEventKind::Wheel, *amount, 0, *tick});
               }},
    OptionRule{"--free-camera", OptionGroup::Shots, 0, "",
               [](MainOptions& o, OptionReader&, Values) { o.freeCamera = true; }},
    // Read by the setup before everything else.
    OptionRule{"--help", OptionGroup::Setup, 0, "", nullptr},
    OptionRule{"-h", OptionGroup::Setup, 0, "", nullptr},
    OptionRule{"--setup-data", OptionGroup::Setup, 1, "IMAGE", nullptr},
    OptionRule{"--console", OptionGroup::Setup, 0, "", nullptr},
    OptionRule{"--toolchain-check", OptionGroup::Setup, 0, "", nullptr},
    // Read by the test tools.
    OptionRule{"--trace-pos", OptionGroup::Traces, 1, "N", nullptr},
    OptionRule{"--trace-flag", OptionGroup::Traces, 1, "F", nullptr},
    OptionRule{"--press-every", OptionGroup::Input, 4, "MASK FIRST END PERIOD", nullptr},
    OptionRule{"--stick-more", OptionGroup::Input, 4, "X Y FIRST END", nullptr},
    OptionRule{"--goto", OptionGroup::Input, 3, "X Z TICK", nullptr},
    OptionRule{"--talk", OptionGroup::Talks, 1, "CODE", nullptr},
    OptionRule{"--talk-name", OptionGroup::Talks, 1, "NAME", nullptr},
    OptionRule{"--talk-batch", OptionGroup::Talks, 1, "FILE", nullptr},
    OptionRule{"--talk-trace", OptionGroup::Talks, 0, "", nullptr},
    OptionRule{"--warp-player-to", OptionGroup::Boss, 1, "TAG [T]", nullptr, true},
    OptionRule{"--warp-offset", OptionGroup::Boss, 1, "F", nullptr},
    OptionRule{"--boss-log", OptionGroup::Boss, 1, "N", nullptr},
    OptionRule{"--boss-kill-at", OptionGroup::Boss, 1, "T", nullptr},
    OptionRule{"--boss-hp-at", OptionGroup::Boss, 2, "T PCT", nullptr},
    OptionRule{"--player-keep-hp", OptionGroup::Boss, 0, "", nullptr},
    OptionRule{"--fire-j030-at", OptionGroup::Boss, 1, "T", nullptr},
    OptionRule{"--boss-flag", OptionGroup::Boss, 1, "N", nullptr},
    OptionRule{"--autoplay", OptionGroup::Autoplay, 1, "TICK", nullptr},
    OptionRule{"--autoplay-save-every", OptionGroup::Autoplay, 1, "N", nullptr},
    OptionRule{"--autoplay-shots", OptionGroup::Autoplay, 1, "DIR", nullptr},
    OptionRule{"--autoplay-max-stall", OptionGroup::Autoplay, 1, "N", nullptr},
    OptionRule{"--autoplay-phase", OptionGroup::Autoplay, 1, "N", nullptr},
    OptionRule{"--autoplay-keep-hp-now", OptionGroup::Autoplay, 0, "", nullptr},
    OptionRule{"--autoplay-story", OptionGroup::Autoplay, 0, "", nullptr},
};

// Indexed by the value of OptionGroup, so the titles must stand in the order of the enum. The help
// loops over these titles: an option whose group has none here would be missing from it.
constexpr std::string_view kGroupTitles[] = {
    "Setup",
    "Screenshot runs (a run with a shot is one: hidden window, one tick per frame)",
    "Scripted input (shot runs only)",
    "Game state",
    "Traces",
    "Talks",
    "Characters",
    "Boss fights",
    "The autoplay bot (shot runs only)",
};

// An exact match of the whole name, with no abbreviations and no "--name=value" form.
const OptionRule* findRule(std::string_view name) {
    for (const OptionRule& rule : kRules)
        if (rule.name == name) return &rule;
    return nullptr;
}

// These are the options that set shotPath. --shot-also and --window-test are left out, as they do
// not make a shot run by themselves. A new option that sets the path belongs here too, or
// --autoplay would be refused with it.
bool isShotOption(std::string_view name) {
    return name == "--shot" || name == "--shot-window" || name == "--shot-window-ms" || name == "--shot-movie";
}

// Same test as the setup's: a first argument ending in ".iso", in any case.
bool isDiscImageArgument(std::string_view arg) {
    // Five characters are the least that leave a name before the ending: ".iso" alone is not an
    // image.
    if (arg.size() < 5) return false;
    std::string tail(arg.substr(arg.size() - 4));
    // Only the letters A to Z are folded, so the bytes of a UTF-8 name are left as they are.
    for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == ".iso";
}

// Counts the fewest insertions, deletions and replacements that turn a into b, keeping a single
// row of the usual table. For "ab" and "b" the row starts as 0 1, becomes 1 1 after 'a' and 2 1
// after 'b', so the distance is 1. Two swapped neighbours cost 2.
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The old value is saved before it is overwritten, because it is the diagonal
            // neighbour of the next column.
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// "--flooor is not an option (did you mean --floor?)": a slip of one or two
// letters gets the option it was probably meant to be.
std::string unknownOptionMessage(std::string_view arg) {
    std::string message = optionEcho(arg) + " is not an option";
    const OptionRule* nearest = nullptr;
    // Starting at 3 with a strict comparison lets distances up to 2 through and nothing further.
    // Among equally near names the first in the table wins.
    std::size_t best = 3;
    for (const OptionRule& rule : kRules) {
        if (rule.name.size() < 4) continue;  // "-h" is one slip from any short word
        const std::size_t distance = editDistance(arg, rule.name);
        if (distance < best) {
            best = distance;
            nearest = &rule;
        }
    }
    if (nearest != nullptr) message.append(" (did you mean ").append(nearest->name).append("?)");
    return message;
}

// True when no argument begins with "--", as for a file dropped on the program.
bool noOptionGiven(int argc, const char* const* argv) {
    // Only a leading "--" counts, so a lone "-h" does not make this false. The program's own name
    // at index 0 is left out.
    for (int i = 1; i < argc; ++i)
        if (argv[i] != nullptr && std::string_view(argv[i]).starts_with("--")) return false;
    return true;
}

}  // namespace

MainOptions parseMainOptions(int argc, const char* const* argv) {
    MainOptions options;
    // With no arguments the defaults stand, and there is nothing to refuse.
    if (argc <= 1 || !argv) return options;
    // Values are not skipped: a value that spells an option is read as one too.
    OptionReader reader;
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) continue;
        std::string_view arg = argv[i];
        for (const OptionRule& rule : kRules) {
            if (arg != rule.name) continue;
            // The values of such an option are checked by the code that reads it, apart from the
            // Setup group's number of values.
            if (rule.apply == nullptr) {
                // The setup reads its own values only once the folder is locked and the
                // log open: one missing is refused here, with the others, before either.
                if (rule.group == OptionGroup::Setup && i + rule.values >= argc) reader.missing(rule.name, rule.usage);
                break;
            }
            // The last value stands at i + values, which must lie below argc. "--shot a.png 100"
            // as the whole line has argc 4 and 1 + 2 = 3 fits; without the tick argc is 3 and the
            // option is reported as incomplete.
            if (i + rule.values < argc) {
                rule.apply(options, reader, argv + i + 1);
            } else {
                reader.missing(rule.name, rule.usage);
            }
            break;
        }
    }
    // The window test's pictures lie beside the shot, named after it.
    if (options.isShotRun() && options.windowTestTick >= 0) {
        const std::string base = windowTestBase(options.shotPath);
        for (const char* picture : kWindowTestPictures) {
            // These files are checked and claimed now, so a clash with another output is found
            // during parsing and not in the middle of the test.
            const std::string name = base + picture;
            if (reader.outputFile("--window-test", name.c_str())) reader.claimOutput("--window-test", name, picture);
        }
    }
    // Runs after the loop and the window test's claims, because a clash can be between any two
    // outputs whatever their order.
    reader.refuseSharedOutputs();
    // Copied last, so that the messages of the shared-output check are among them.
    options.refused = reader.messages();
    // Decided after the loop, as --free-camera may come before the option that makes this a shot
    // run. In a normal run it is dropped silently.
    options.freeCamera = options.freeCamera && options.isShotRun();
    return options;
}

// Looks at names and leaves the values unjudged. With "--stikc 1 2 --floor 3" the first name is
// reported with --stick suggested, 1 and 2 are passed over as its likely values, --floor ends that
// tolerance and 3 is stepped over as its value.
CommandLineCheck checkCommandLine(int argc, const char* const* argv) {
    CommandLineCheck check;
    if (argc <= 1 || argv == nullptr) return check;
    // A file dropped on the program comes without options; one it cannot use is left to the setup.
    const bool strayIsError = !noOptionGiven(argc, argv);
    bool shotRun = false;
    bool autoplay = false;
    bool optionsEnded = false;
    bool afterUnknown = false;  // an unknown option's values are not named again
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr) continue;
        const std::string_view arg = argv[i];
        if (i == 1 && isDiscImageArgument(arg)) continue;
        // After a bare "--" no argument is looked up as an option, so even a known name counts as
        // a stray argument.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        const OptionRule* rule = optionsEnded ? nullptr : findRule(arg);
        if (rule != nullptr) {
            afterUnknown = false;
            check.help = check.help || arg == "--help" || arg == "-h";
            shotRun = shotRun || isShotOption(arg);
            autoplay = autoplay || arg == "--autoplay";
            // Missing values are the option's reader's to report, with its own words.
            i += rule->values;
            // A following argument that begins with "-" is left for the next round as an option,
            // so the optional value cannot be negative.
            if (rule->optionalLast && i + 1 < argc && argv[i + 1] != nullptr && argv[i + 1][0] != '-') ++i;
            continue;
        }
        // A single "-" is not treated as an option and falls through to the stray arguments.
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            check.errors.push_back(unknownOptionMessage(arg));
            afterUnknown = true;
        } else if (!afterUnknown && strayIsError) {
            check.errors.push_back("unexpected argument " + optionEcho(arg));
        }
    }
    // The bot plays only where one tick follows another without waiting for the screen.
    if (autoplay && !shotRun) check.errors.push_back("--autoplay plays only in a shot run (--shot FILE TICK)");
    return check;
}

// Looks at every argument without stepping over values, so the word counts wherever it stands.
bool hasConsoleOption(int argc, const char* const* argv) {
    for (int i = 1; i < argc && argv != nullptr; ++i)
        if (argv[i] != nullptr && std::string_view(argv[i]) == "--console") return true;
    return false;
}

// Has no newline at the end: helpText() adds its own, and reportUsageErrors() would log a trailing
// one as an empty line.
std::string usageText() {
    const std::string name = programName();
    return "usage: " + name + " [image.iso]\n" + "       " + name +
           " --setup-data image.iso   install the game data (or its voices) from an image, then exit\n" + "       " +
           name + " [--console] [developer options]\n" + "       " + name + " --help   lists the developer options";
}

// Builds the list from the table group by group, so a new row appears without any change here.
// Rows keep their table order within a group, and "-h" is left out beside --help.
std::string helpText() {
    constexpr std::size_t kWidth = 100;
    constexpr std::string_view kIndent = "    ";
    std::string text = usageText() + "\n\nOptions, by what they are for:\n";
    for (std::size_t group = 0; group < std::size(kGroupTitles); ++group) {
        text.append("\n  ").append(kGroupTitles[group]).append(":\n");
        std::string line(kIndent);
        bool first = true;
        for (const OptionRule& rule : kRules) {
            if (static_cast<std::size_t>(rule.group) != group || rule.name == "-h") continue;
            std::string entry(rule.name);
            if (!rule.usage.empty()) entry.append(" ").append(rule.usage);
            // The 2 is for the ", " before the entry: a line of 90 characters still takes an entry
            // of 8, while one of 9 moves to the next line. The first entry of a line is never
            // moved, so one that is too long stands alone and the loop cannot produce an empty
            // line.
            if (!first && line.size() + 2 + entry.size() > kWidth) {
                text.append(line).append(",\n");
                line = kIndent;
                first = true;
            }
            if (!first) line.append(", ");
            line.append(entry);
            first = false;
        }
        text.append(line).append("\n");
    }
    text.append(
        "\nThe autoplay bot's buttons win over --press, --hold, --stick, --walk-to and the other scripted input.\n"
        "A value the program cannot use stops it with a usage error (exit code 2) before its window opens.\n");
    return text;
}

// The messages come first and the usage text follows once, however many errors there are.
void reportUsageErrors(const std::vector<std::string>& messages) {
    for (const std::string& message : messages) logLine("usage error: " + message);
    // The log writes each entry as one line: the usage text goes line by line.
    const std::string usage = usageText();
    // For "ab\ncd" the first round logs 0 to 2 and goes on at 3; there find() gives npos, min()
    // turns it into the size 5, "cd" is logged, and start 6 ends the loop.
    for (std::size_t start = 0; start <= usage.size();) {
        const std::size_t end = std::min(usage.find('\n', start), usage.size());
        logLine(std::string_view(usage).substr(start, end - start));
        start = end + 1;
    }
}

// An empty result means that the program should go on; otherwise the value is the exit code, 0 for
// help and 2 for a usage error. Help wins when both apply, and the errors are then not printed.
std::optional<int> answerCommandLine(int argc, char** argv) {
    const CommandLineCheck check = checkCommandLine(argc, argv);
    if (!check.help && check.errors.empty()) return std::nullopt;
    // A program without a console of its own (Windows) answers in the one it was started
    // from, or with --console (started from a shortcut) in one of its own.
    const bool console = hasConsoleOption(argc, argv);
    // Must come before any output, or the answer would be written with no console attached.
    attachConsole(console);
    if (check.help) {
        os::writeStandardOutput(helpText());
    } else {
        reportUsageErrors(check.errors);
    }
    // Comes last, once the answer has been written.
    if (console) os::holdOwnConsole();
    return check.help ? 0 : 2;
}

}  // namespace zimbrel

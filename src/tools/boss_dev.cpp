/*
 * Turns command-line switches into interventions in a running boss fight and logs how the fight
 * goes. bossDevParseArgs looks each argument up in a table of options and fills the options inside
 * one shared state object, so it has to run before the first bossDevTick. Each tick then counts
 * ticks since the last floor load and compares that count with the option ticks. The order within
 * a tick matters: flags and floor re-entry first, then the player's position and HP, the
 * projectile, the enemies' HP, and the log last, so that it shows the results of the same tick.
 */
#include "tools/boss_dev.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "alchemy/vec3.h"
#include "game/ai/ai_seq.h"
#include "game/chr/chr.h"
#include "game/chr/chr_tag.h"
#include "game/floor/dungeon.h"
#include "game/objects/obj_projectile.h"
#include "game/shell/game_flags.h"
#include "game/world/game_scene_services.h"
#include "game/world/point_triggers.h"
#include "option_values.h"
#include "platform/log.h"

namespace zimbrel::tools {

namespace {

using game::Chr;

// The story flags of the boss log's flag word, bit i for entry i.
constexpr std::array<uint32_t, 13> kLoggedFlags = {956, 957, 958, 959, 960, 961, 962, 963, 964, 965, 25, 30, 5};
constexpr uint32_t kPlayerKeptHp = 999;

// The name is copied into a string, and "-" stands in when nothing is running, so the log's %s
// never gets a null pointer.
std::string actionName(const Chr& c) {
    const char* name = c.runner.currentName();
    return name != nullptr ? name : "-";
}

// Every live character that is not removed, in list order (the list may grow while a caller works).
template <typename Fn>
void forEachLive(Fn fn) {
    game::CharacterList& list = game::characterList();
    // The index is checked against a freshly read size on every pass, so characters that fn
    // appends to the list are visited in the same walk.
    for (size_t i = 0; i < list.live.size(); ++i) {
        Chr* c = list.live[i];
        if (!c->removed()) fn(*c);
    }
}

template <typename Fn>
void forEachLivingEnemy(Fn fn) {
    forEachLive([&](Chr& c) {
        if (c.kind == Chr::Enemy && c.status.hp > 0) fn(c);
    });
}

// Lines longer than 255 characters are cut by snprintf. Callers may pass c_str() of a temporary
// string, because the temporary lives until the whole call has returned.
void logFormatted(const char* format, auto... values) {
    char line[256];
    std::snprintf(line, sizeof line, format, values...);
    logLine(line);
}

// Step 6 of the tick: true when the flags were set this tick (nothing else happens then).
bool setFlagsOnce(BossDevState& s) {
    // Acts on the second tick of a floor only. flagsSet is never cleared by a floor load, which
    // stops the re-entry below from repeating when t reaches 2 again on the reloaded floor.
    if (s.options.flags.empty() || s.flagsSet || s.t != 2) return false;
    for (uint32_t flag : s.options.flags) game::GameFlags::instance().set(flag);
    s.flagsSet = true;
    const game::PointTriggerHooks& hooks = game::pointTriggerHooks();
    // Both hooks are needed to re-enter the floor; without them the flags stay set and the current
    // floor simply goes on.
    if (hooks.gotoFloor != nullptr && hooks.currentFloor != nullptr) {
        const int32_t floor = hooks.currentFloor();
        logLine("boss dev: flags set, re-entering floor " + std::to_string(floor));
        hooks.gotoFloor(floor);
    }
    return true;
}

// Tries from warpTick onward until the character turns up, once per floor load. With warpTick 30
// and a character that first appears at t=45, the player is moved at t=45.
void warpPlayer(BossDevState& s, Chr* player) {
    const BossDevOptions& o = s.options;
    if (player == nullptr || o.warpTag.empty() || s.warped || s.t < static_cast<uint32_t>(o.warpTick)) return;
    const uint32_t tag = tagFromString(o.warpTag);
    Chr* target = nullptr;
    forEachLive([&](Chr& c) {
        // The first match in list order wins; later characters with the same tag are passed over.
        if (target == nullptr && c.tag == tag) target = &c;
    });
    if (target != nullptr) {
        // A zero offset puts the player exactly on the target and keeps the player's own facing;
        // any other offset also turns the player.
        placePlayerBefore(*player, *target, o.warpOffset, o.warpOffset != 0.0f);
        s.warped = true;
        logLine("boss dev: player placed on " + o.warpTag + " at t=" + std::to_string(s.t));
    } else if (s.t == static_cast<uint32_t>(o.warpTick)) {
        // The equality test logs the missing character once per floor load, although the search
        // goes on in later ticks.
        logLine("boss dev: no entity " + o.warpTag);
    }
}

void fireJ030(const BossDevState& s, Chr* player) {
    if (player == nullptr || s.options.j030At < 0 || s.t != static_cast<uint32_t>(s.options.j030At)) return;
    Chr* shot = game::characterList().spawn(tagFromString("J030"), true);
    if (shot == nullptr) return;
    // The aim is the player's position at this moment, which already includes a warp made earlier
    // in the same tick.
    game::objLaunchProjectile(*shot, *player, player->frame.position, -1);
    logLine("boss dev: J030 fired at t=" + std::to_string(s.t));
}

void cutEnemyHp(const BossDevState& s) {
    const BossDevOptions& o = s.options;
    if (o.hpAt >= 0 && s.t == static_cast<uint32_t>(o.hpAt)) {
        forEachLivingEnemy([&](Chr& c) {
            // The share is taken of maximum HP, not of current HP, and multiplied in 64 bits so
            // that a large maximum can't overflow. The division truncates: 25 percent of 350 gives
            // 87.
            const int64_t hp = int64_t{o.hpPercent} * c.status.maxHp / 100;
            // The lower bound of 1 keeps enemies alive even at 0 percent; killing them is left to
            // the next block, which still finds them living when both ticks are the same.
            c.status.hp = static_cast<int32_t>(std::clamp<int64_t>(hp, 1, std::numeric_limits<int32_t>::max()));
        });
        logLine("boss dev: enemies HP " + std::to_string(o.hpPercent) + "% at t=" + std::to_string(s.t));
    }
    if (o.killAt >= 0 && s.t == static_cast<uint32_t>(o.killAt)) {
        forEachLivingEnemy([](Chr& c) { c.status.hp = 0; });
        logLine("boss dev: enemies HP 0 at t=" + std::to_string(s.t));
    }
}

void logFlagWord(BossDevState& s) {
    uint64_t word = 0;
    for (size_t i = 0; i < kLoggedFlags.size(); ++i) {
        // Bit positions follow the array order: flag 956 alone gives 1, flag 5 alone, as entry 12,
        // gives 1000 in hex.
        if (game::GameFlags::instance().test(kLoggedFlags[i])) word |= uint64_t{1} << i;
    }
    // Called every tick but logs on a change only. The remembered word starts at 0, so nothing is
    // written while all of the flags are clear.
    if (word == s.lastFlagWord) return;
    s.lastFlagWord = word;
    logFormatted("boss-log t=%ld flags(3bc..3c5,19,1e,5)=%llx", static_cast<long>(s.t),
                 static_cast<unsigned long long>(word));
}

using Values = const char* const*;

// Enemies' HP is cut, never raised.
constexpr int32_t kMaxPercent = 100;
// Farther than any floor reaches: the player stays on a real point.
constexpr float kMaxWarpOffset = 1.0e6f;

// One row of the option table. The parser guarantees that `values` arguments follow before it
// calls apply; anything beyond those must be checked against `end` by apply itself.
struct BossOption {
    std::string_view name;
    int values;              // needed; --warp-player-to takes one more when it follows
    std::string_view usage;  // the values' names, for the message when they are missing
    void (*apply)(BossDevOptions&, OptionReader&, Values values, Values end);
};

void setTick(OptionReader& r, std::string_view option, const char* text, int32_t& into) {
    // A refused value leaves the setting as it was.
    if (const auto tick = r.tick(option, text)) into = *tick;
}

// TAG, and T from the next argument when there is one that does not begin with "-".
void warpTo(BossDevOptions& o, OptionReader& r, Values v, Values end) {
    const auto tag = r.code("--warp-player-to", v[0], 4);
    // Starting from the present warpTick lets a missing T keep it, while a refused T empties the
    // optional and drops the tag as well.
    std::optional<int32_t> tick = o.warpTick;
    // In "--warp-player-to E012 --boss-log 60" the next argument begins with "-", so it is left to
    // be read as an option.
    if (v + 1 < end && v[1] != nullptr && v[1][0] != '-') tick = r.tick("--warp-player-to", v[1]);
    if (!tag || !tick) return;
    o.warpTag = *tag;
    o.warpTick = *tick;
}

constexpr std::array kBossOptions = {
    BossOption{"--warp-player-to", 1, "TAG [T]", warpTo},
    BossOption{"--warp-offset", 1, "F",
               [](BossDevOptions& o, OptionReader& r, Values v, Values) {
                   if (const auto f = r.number("--warp-offset", v[0], -kMaxWarpOffset, kMaxWarpOffset))
                       o.warpOffset = *f;
               }},
    BossOption{"--boss-log", 1, "N",
               [](BossDevOptions& o, OptionReader& r, Values v, Values) { setTick(r, "--boss-log", v[0], o.bossLog); }},
    BossOption{
        "--boss-kill-at", 1, "T",
        [](BossDevOptions& o, OptionReader& r, Values v, Values) { setTick(r, "--boss-kill-at", v[0], o.killAt); }},
    BossOption{"--boss-hp-at", 2, "T PCT",
               [](BossDevOptions& o, OptionReader& r, Values v, Values) {
                   const auto tick = r.tick("--boss-hp-at", v[0]);
                   const auto percent = r.integer("--boss-hp-at", v[1], 0, kMaxPercent);
                   // Both values are read before this test, so one run reports mistakes in either;
                   // the pair is stored whole or not at all.
                   if (!tick || !percent) return;
                   o.hpAt = *tick;
                   o.hpPercent = *percent;
               }},
    BossOption{"--player-keep-hp", 0, "", [](BossDevOptions& o, OptionReader&, Values, Values) { o.keepHp = true; }},
    BossOption{
        "--fire-j030-at", 1, "T",
        [](BossDevOptions& o, OptionReader& r, Values v, Values) { setTick(r, "--fire-j030-at", v[0], o.j030At); }},
    BossOption{"--boss-flag", 1, "N",
               [](BossDevOptions& o, OptionReader& r, Values v, Values) {
                   // Each use adds a flag to the list, unlike the options with a single setting,
                   // where the last valid use wins.
                   if (const auto flag = r.bits("--boss-flag", v[0], game::GameFlags::kFlagCount - 1))
                       o.flags.push_back(*flag);
               }},
};

const BossOption* bossOption(std::string_view name) {
    for (const BossOption& option : kBossOptions)
        if (option.name == name) return &option;
    return nullptr;
}

}  // namespace

bool BossDevOptions::anyActive() const {
    return !warpTag.empty() || bossLog >= 1 || killAt >= 0 || hpAt >= 0 || j030At >= 0 || keepHp || !flags.empty();
}

BossDevState& bossDevState() {
    static BossDevState state;
    return state;
}

// Clears the parsed options together with the progress, so arguments have to be read again
// afterwards.
void bossDevReset() { bossDevState() = BossDevState{}; }

void bossDevParseArgs(int argc, const char* const* argv, OptionReader& reader) {
    BossDevOptions& o = bossDevState().options;
    if (argc < 2 || argv == nullptr) return;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr) continue;
        const std::string_view arg = argv[i];
        const BossOption* option = bossOption(arg);
        if (option == nullptr) continue;
        // With argc 3, an option at index 2 that needs one value is refused (2 + 1 >= 3), while
        // the same option at index 1 passes.
        if (i + option->values >= argc) {
            reader.missing(option->name, option->usage);
            continue;
        }
        option->apply(o, reader, argv + i + 1, argv + argc);
    }
}

int32_t bossLogPeriod() { return bossDevState().options.bossLog; }

uint32_t tagFromString(const std::string& text) {
    uint32_t tag = 0;
    for (size_t k = 0; k < 4; ++k) {
        // The cast to uint8_t keeps characters above 0x7F from sign-extending into the other
        // bytes. "J030" becomes 0x3033304A, with 'J' in the lowest byte.
        const uint8_t c = k < text.size() ? static_cast<uint8_t>(text[k]) : uint8_t{' '};
        tag |= uint32_t{c} << (8 * k);
    }
    return tag;
}

void placePlayerBefore(Chr& player, const Chr& target, float offset, bool turn) {
    const alchemy::Vec3& at = target.frame.position;
    const alchemy::Vec3& f = target.frame.forward;
    // The offset uses only the x and z of the forward axis. A target at (100, 0, 50) facing (0, 0,
    // 1) with offset 200 puts the player at (100, 0, 250).
    player.frame.position = {at.x + offset * f.x, at.y, at.z + offset * f.z};
    player.previousPosition = player.frame.position;
    if (!turn) return;
    // Dropping y keeps the player upright when the target is tilted; the shortened vector is then
    // brought back to unit length.
    alchemy::Vec3 forward{-f.x, 0.0f, -f.z};
    const float length = alchemy::vec3Length(forward);
    if (length > 0.0f) forward = forward * (1.0f / length);
    player.frame.forward = forward;
    player.frame.up = {0.0f, 1.0f, 0.0f};
    // This is up cross forward, which keeps the three axes perpendicular: forward (0, 0, -1) gives
    // right (-1, 0, 0).
    player.frame.right = {forward.z, 0.0f, -forward.x};
}

void bossDevTick() {
    BossDevState& s = bossDevState();
    if (!s.started) {
        // The session, and the AI's state with it, starts after the options are read.
        s.started = true;
        game::aiState().bossLogLevel = s.options.bossLog;
    }
    if (!s.options.anyActive()) return;
    // Outside an active scene, or without a dungeon, t stands still rather than counting on.
    if (!game::gameSceneActive() || game::currentDungeon() == nullptr) return;
    // Every floor load is a new floor, the same floor entered again included.
    const uint32_t generation = game::gameFloorGeneration();
    // Restarting t and warped makes the tick options fire again on each floor load, including the
    // one that the flag option causes.
    if (generation != s.floorGeneration) {
        s.floorGeneration = generation;
        s.warped = false;
        s.t = 1;
    } else {
        s.t += 1;
    }
    if (setFlagsOnce(s)) return;
    Chr* player = game::characterList().player;
    warpPlayer(s, player);
    // The test on current HP means a player already at 0 is not revived.
    if (s.options.keepHp && player != nullptr && player->status.hp > 0)
        player->status.maxHp = player->status.hp = static_cast<int32_t>(kPlayerKeptHp);
    fireJ030(s, player);
    cutEnemyHp(s);
    if (s.options.bossLog >= 1) {
        logFlagWord(s);
        // A period of 30 logs at t=30, 60 and so on. The enclosing test for at least 1 also rules
        // out a modulo by zero.
        if (s.t % static_cast<uint32_t>(s.options.bossLog) == 0) bossLogStatus();
    }
}

void bossLogStatus() {
    const long t = static_cast<long>(bossDevState().t);
    if (const Chr* p = game::characterList().player) {
        const alchemy::Vec3& at = p->frame.position;
        logFormatted("boss-log t=%ld player hp=%d/%d pos=(%.0f,%.0f,%.0f) act=%s stages=%d", t, p->status.hp,
                     p->status.maxHp, at.x, at.y, at.z, actionName(*p).c_str(), game::pointTriggerCount());
    }
    forEachLive([&](Chr& c) {
        const std::string tag = game::chrTagText(c);
        // Matches tags of the form O4?N with any third character. The length test comes first so
        // that the indexing stays within a short tag.
        if (c.kind != Chr::WorldObject || tag.size() < 4 || tag[0] != 'O' || tag[1] != '4' || tag[3] != 'N') return;
        logFormatted("boss-log t=%ld %s y=%.1f", t, tag.c_str(), c.frame.position.y);
    });
    forEachLive([&](Chr& c) {
        // Only the kind is tested, so enemies at 0 HP are still listed until they are removed.
        if (c.kind != Chr::Enemy) return;
        const alchemy::Vec3& at = c.frame.position;
        // FLAG is bit 0 and MODE the two bits above it: a value of 5 prints FLAG=1 MODE=2.
        const uint32_t ai = c.ai.flags;
        logFormatted(
            "boss-log t=%ld %s hp=%d/%d act=%s FLAG=%u MODE=%u aiflags=%08x pos=(%.0f,%.0f,%.0f) sm=%d/%d/%d/%d "
            "task=%08x",
            t, game::chrTagText(c).c_str(), c.status.hp, c.status.maxHp, actionName(c).c_str(), ai & 1u, (ai >> 1) & 3u,
            ai, at.x, at.y, at.z, static_cast<int>(c.reaction.state), static_cast<int>(c.reaction.current),
            c.reaction.requested, c.reaction.priority, c.flags);
    });
}

}  // namespace zimbrel::tools

// The periodic trace lines: the floor's placements and cell map once per floor,
// then the player, the nearby enemies and the non-player characters every few
// ticks.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "alchemy/portable_math.h"
#include "game/chr/chr.h"
#include "game/chr/chr_tag.h"
#include "game/floor/dungeon.h"
#include "game/shell/four_cc.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_flags.h"
#include "game/talk/talk_manager.h"
#include "game/world/game_runtime.h"
#include "game/world/game_scene.h"
#include "game/world/game_scene_services.h"
#include "platform/log.h"
#include "tools/dev_tools_state.h"
#include "tools/talk_tools.h"

namespace zimbrel::tools {

namespace {

using game::Chr;

constexpr float kCell = 200.0f;
// Counts the whole row, not just cells: the "trace map " prefix and the row number take 15
// characters, which leaves 385 cells.
constexpr size_t kMapRowLimit = 400;
// Both ranges are compared on x and z separately, so the area is a square: an enemy 800 away on
// both axes is about 1131 units off and still listed.
constexpr float kEnemyRange = 800.0f;
constexpr float kNpcRange = 8000.0f;

// Text past 511 characters is cut by the buffer.
void traceFormatted(const char* format, auto... values) {
    char line[512];
    std::snprintf(line, sizeof line, format, values...);
    logLine(line);
}

// Room models are left out here; the rooms show up as cells in the map that dumpMap writes next.
void dumpPlacements(const game::Dungeon& d) {
    for (const game::Placement& p : d.placements) {
        if (p.kind == game::PlacementKind::RoomModel) continue;
        const std::string tag = game::fourCcText(p.code);
        traceFormatted("trace place kind=%d tag=%.4s pos=(%.0f %.0f %.0f) room=%d", static_cast<int>(p.kind),
                       tag.c_str(), p.position[0], p.position[1], p.position[2], p.room);
    }
}

// The order of the tests is the priority: the exit hides the player start, and both hide the
// cell's own content. A space is an empty or absent cell, a hex digit the room index of a floor
// cell, and c a used cell of another type.
char mapChar(game::Dungeon& d, int32_t x, int32_t z) {
    if (x == d.exitCellX && z == d.exitCellZ) return 'S';
    // The cast drops the fraction, so a start at x = 1250 gives 6.25 and falls in cell 6.
    if (d.playerStart.valid != 0 && x == static_cast<int32_t>(d.playerStart.position[0] / kCell) &&
        z == static_cast<int32_t>(d.playerStart.position[2] / kCell))
        return 'P';
    // The centre of the cell is looked up, clear of its borders: cell 3 is probed at 700.
    const float at[3] = {x * kCell + 100.0f, 0.0f, z * kCell + 100.0f};
    int32_t cx = 0;
    int32_t cz = 0;
    const uint32_t* cell = d.cellAt(at, cx, cz);
    if (cell == nullptr || *cell == 0) return ' ';
    // The masked value indexes the digits directly, so kRoomIndex must cover the low bits and give
    // 15 at most.
    if ((*cell & game::cell::kType) == game::cell::kFloor) return "0123456789abcdef"[*cell & game::cell::kRoomIndex];
    return 'c';
}

// The grid covers the placed rooms' blocks of 8 x 8 cells from the origin.
void dumpMap(game::Dungeon& d) {
    if (d.gridWidth <= 0 || d.gridHeight <= 0) return;
    const int32_t x0 = 0;
    const int32_t x1 = d.gridWidth - 1;
    const int32_t z0 = 0;
    const int32_t z1 = d.gridHeight - 1;
    traceFormatted("trace map cells x %d..%d z %d..%d (cell = 200 units)", x0, x1, z0, z1);
    for (int32_t z = z0; z <= z1; ++z) {
        char head[16];
        std::snprintf(head, sizeof head, "%4d ", z);
        std::string row = std::string("trace map ") + head;
        for (int32_t x = x0; x <= x1 && row.size() < kMapRowLimit; ++x) row.push_back(mapChar(d, x, z));
        logLine(row);
    }
}

void traceCharacters(const Chr& player) {
    const alchemy::Vec3& p = player.frame.position;
    game::CharacterList& list = game::characterList();
    for (size_t i = 0; i < list.live.size(); ++i) {
        const Chr& c = *list.live[i];
        if (c.removed()) continue;
        const alchemy::Vec3& at = c.frame.position;
        const float dx = std::fabs(at.x - p.x);
        const float dz = std::fabs(at.z - p.z);
        const std::string tag = game::chrTagText(c);
        if (c.kind == Chr::Enemy && dx <= kEnemyRange && dz <= kEnemyRange) {
            traceFormatted("trace   enemy %s pos=(%.0f %.0f %.0f) hp=%d/%d", tag.c_str(), at.x, at.y, at.z, c.status.hp,
                           c.status.maxHp);
        } else if (c.kind == Chr::Npc && dx <= kNpcRange && dz <= kNpcRange) {
            const float d = alchemy::portableHypot(at.x - p.x, at.z - p.z);
            const alchemy::Vec3& f = c.frame.forward;
            // The cosine of the angle between the NPC's forward axis and the direction to the
            // player, for a forward of unit length on the ground: 1 is facing, 0 side-on, -1
            // turned away. With the player 300 and 400 units off and forward (0.6, 0.8), it is
            // (180 + 320) / 500 = 1. Standing on the same spot gives 0 instead of a division by
            // zero.
            const float faces = d > 0.0f ? ((p.x - at.x) * f.x + (p.z - at.z) * f.z) / d : 0.0f;
            traceFormatted("trace   npc %s pos=(%.0f %.0f %.0f) fwd=(%.2f %.2f) dist=%.0f npcFacesPlayer=%.2f",
                           tag.c_str(), at.x, at.y, at.z, f.x, f.z, d, faces);
        }
    }
}

}  // namespace

void devMapDumpTick() {
    DevToolsState& s = devToolsState();
    game::Dungeon* d = game::currentDungeon();
    if (s.traceInterval <= 0 || !game::gameSceneActive() || d == nullptr) return;
    const uint32_t generation = game::gameFloorGeneration();
    // Either change brings a new dump, so loading the same floor again is noticed by its
    // generation, and the same load is not dumped twice.
    if (generation == s.lastTracedGeneration && d->floor == s.lastTracedFloor) return;
    s.lastTracedGeneration = generation;
    s.lastTracedFloor = d->floor;
    dumpPlacements(*d);
    dumpMap(*d);
}

// Logs one line for the player and the talk, then the characters near the player. An interval of
// 30 logs on ticks 0, 30, 60 and so on.
void devTraceTick() {
    const DevToolsState& s = devToolsState();
    const uint64_t t = game::FrameState::instance().tickCounter;
    const Chr* player = game::characterList().player;
    // The interval has to be tested before the remainder is taken, since an interval of 0 would
    // divide by zero.
    if (s.traceInterval <= 0 || !game::gameSceneActive() || t % static_cast<uint64_t>(s.traceInterval) != 0 ||
        player == nullptr)
        return;
    const alchemy::Vec3& at = player->frame.position;
    // The talk manager through the tools' talk port; without it, a talk manager at rest with its speaker.
    TalkView talk;
    talk.speaker = game::talkManager().speaker;
    if (talkToolsPort().view) talkToolsPort().view(talk);
    const std::string speaker = game::fourCcText(talk.speaker);
    char line[512];
    int n = std::snprintf(line, sizeof line,
                          "trace t=%llu floor=%d pos=(%.0f %.0f %.0f) fwd=(%.2f %.2f) hp=%d/%d vt=%d/%d talk=%d "
                          "active=%d cat=%d spk=%.4s",
                          static_cast<unsigned long long>(t), game::gameRuntime().currentFloor, at.x, at.y, at.z,
                          player->frame.forward.x, player->frame.forward.z, player->status.hp, player->status.maxHp,
                          player->status.vt, player->status.maxVt, talk.state, talk.active, talk.triggerKind,
                          speaker.c_str());
    // snprintf returns the length it wanted, not what fitted. A result of 600 is held to the 511
    // characters in the buffer, and a negative error result gives an empty text.
    std::string text(line, static_cast<size_t>(std::clamp(n, 0, static_cast<int>(sizeof line) - 1)));
    // The flags are added to the string, outside the fixed buffer, so a long list is not cut.
    for (uint32_t flag : s.traceFlags)
        text += " f" + std::to_string(flag) + "=" + (game::GameFlags::instance().test(flag) ? "1" : "0");
    logLine(text);
    traceCharacters(*player);
}

}  // namespace zimbrel::tools

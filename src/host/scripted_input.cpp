#include "host/scripted_input.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "game/chr/chr.h"
#include "game/chr/chr_runtime.h"
#include "game/floor/dungeon.h"
#include "game/floor/game_camera.h"
#include "game/menus/menu_host.h"
#include "game/shell/frame_state.h"
#include "game/ui2d/system_message.h"
#include "game/world/game_scene_services.h"
#include "host/dev_tick_actions.h"
#include "host/pad_input.h"
#include "os.h"
#include "pad_state.h"
#include "platform/log.h"
#include "platform_test_seam.h"

namespace zimbrel {

namespace {

constexpr float kCell = 200.0f;
constexpr int32_t kMaxGridSide = 1024;

// The walk-exit search's buffers, kept so that a plan per tick allocates nothing.
struct PlanBuffers {
    std::vector<int8_t> classes;
    std::vector<int32_t> parent;
    std::vector<int32_t> queue;
};

struct ScriptedInputState {
    WalkSteer steer;
    PlanBuffers plan;
    // The floor loads (generations) whose map was printed and whose exit cell was
    // reached: once per floor load, the same floor entered again included.
    std::optional<uint32_t> mappedGeneration;
    std::optional<uint32_t> exitReachedGeneration;
};

ScriptedInputState& scriptedState() {
    static ScriptedInputState state;
    return state;
}

bool within(int64_t n, int32_t from, int32_t to) { return from <= n && n < to; }

// The cell word at the centre of a cell, or null.
uint32_t* cellWord(game::Dungeon& floor, int32_t column, int32_t row) {
    const float centre[3] = {static_cast<float>(column) * kCell + 100.0f, 0.0f,
                             static_cast<float>(row) * kCell + 100.0f};
    int32_t cx = 0, cz = 0;
    return floor.cellAt(centre, cx, cz);
}

struct Grid {
    int32_t width = 0;
    int32_t height = 0;
};

std::optional<Grid> gridOf(const game::Dungeon& floor) {
    Grid g{floor.gridWidth + 2, floor.gridHeight + 2};
    if (g.width < 1 || g.width > kMaxGridSide || g.height < 1 || g.height > kMaxGridSide) return std::nullopt;
    return g;
}

int8_t classOfWord(const uint32_t* word) {
    if (word == nullptr) return -1;
    const uint32_t v = *word;
    if ((v & 0xf000) == 0 || ((v & 0xf000) == 0x2000 && (v & 0xff) >= 15)) return -1;
    return (v & 0xf00) != 0 ? 1 : 0;
}

// Floors whose cells are not found through the rooms' grid positions.
bool shiftedGrid(const game::Dungeon& floor) { return floor.floor >= 91 && (floor.floor <= 96 || floor.floor == 99); }

// The class of every cell, row by row, inside a border of `pad` cells of class
// -1 on every side. On a plain floor each room writes its own cells, the
// earlier rooms last, so that where rooms overlap the first one wins as in
// Dungeon::cellAt; that is one pass over the rooms' cells instead of a room
// search per cell.
void classGrid(game::Dungeon& floor, const Grid& g, int32_t pad, std::vector<int8_t>& classes) {
    const int64_t stride = g.width + 2 * pad;
    classes.assign(static_cast<size_t>(stride * (g.height + 2 * pad)), -1);
    auto cellOf = [&](int32_t c, int32_t r) -> int8_t& {
        return classes[static_cast<size_t>((r + pad) * stride + c + pad)];
    };
    if (shiftedGrid(floor)) {
        for (int32_t r = 0; r < g.height; ++r)
            for (int32_t c = 0; c < g.width; ++c) cellOf(c, r) = classOfWord(cellWord(floor, c, r));
        return;
    }
    for (int32_t i = floor.roomCount - 1; i >= 0; --i) {
        const game::DungeonRoom& room = floor.rooms[static_cast<size_t>(i)];
        if (!room.placed()) continue;
        for (int32_t lz = 0; lz < room.cellRows(); ++lz) {
            for (int32_t lx = 0; lx < room.cellColumns(); ++lx) {
                const int64_t at = int64_t{lz} * room.cellColumns() + lx;
                const int32_t c = room.column * 8 + lx, r = room.row * 8 + lz;
                if (at >= static_cast<int64_t>(room.cells.size()) || c < 0 || r < 0 || c >= g.width || r >= g.height)
                    continue;
                cellOf(c, r) = classOfWord(&room.cells[static_cast<size_t>(at)]);
            }
        }
    }
}

// The exit: the last trigger the build placed.
const game::Placement* exitOf(const game::Dungeon& floor) {
    const game::Placement* exit = nullptr;
    for (const game::Placement& p : floor.placements)
        if (p.kind == game::PlacementKind::Trigger) exit = &p;
    return exit;
}

char mapChar(uint32_t* word) {
    if (word == nullptr) return ' ';
    const uint32_t v = *word;
    switch (v & 0xf000) {
        case 0x1000:
            if ((v & 0xf0) != 0) return static_cast<char>('0' + ((v >> 4) & 0xf));
            return (v & 0xf00) != 0 ? '^' : '.';
        case 0x2000:
            if ((v & 0xff) >= 15) return 'D';
            return (v & 0xf00) != 0 ? 'O' : 'o';
        default: return ' ';
    }
}

void printCellMap(game::Dungeon& floor, const Grid& g, int32_t pc, int32_t pr, int32_t ec, int32_t er) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "walk-exit map %dx%d (. floor ^ upper, digit = attr bits 4-7, o/O piece, D blocked, S exit, "
                  "P player)\n",
                  g.width, g.height);
    os::writeStandardError(text);
    std::string line;
    for (int32_t r = 0; r < g.height; ++r) {
        line.assign(static_cast<size_t>(g.width), ' ');
        for (int32_t c = 0; c < g.width; ++c) {
            char ch = mapChar(cellWord(floor, c, r));
            if (c == ec && r == er)
                ch = 'S';
            else if (c == pc && r == pr)
                ch = 'P';
            line[static_cast<size_t>(c)] = ch;
        }
        std::snprintf(text, sizeof text, "%3d ", r);
        os::writeStandardError(text + line + "\n");
    }
}

// A step between a floor cell and a raised one goes only through a one-cell
// notch: floor behind the floor cell, no floor on either side of it. Cells are
// indices into the bordered class grid; d is the step from the floor cell to
// the raised one and side a step at a right angle to it.
bool notchAllowed(const int8_t* classes, int32_t floorCell, int32_t d, int32_t side) {
    return classes[floorCell - d] == 0 && classes[floorCell - side] != 0 && classes[floorCell + side] != 0;
}

}  // namespace

std::vector<int8_t> walkExitClassGrid(game::Dungeon& floor) {
    std::vector<int8_t> classes;
    if (const std::optional<Grid> g = gridOf(floor)) classGrid(floor, *g, 0, classes);
    return classes;
}

int32_t walkExitCellClass(game::Dungeon& floor, int32_t column, int32_t row) {
    const std::optional<Grid> g = gridOf(floor);
    if (!g || column < 0 || row < 0 || column >= g->width || row >= g->height) return -1;
    return classOfWord(cellWord(floor, column, row));
}

bool walkExitWaypointOn(game::Dungeon& floor, float& x, float& z) {
    const game::Placement* exit = exitOf(floor);
    const std::optional<Grid> g = gridOf(floor);
    if (exit == nullptr || !g) return false;
    const int32_t pc = static_cast<int32_t>(x / kCell), pr = static_cast<int32_t>(z / kCell);
    const int32_t ec = static_cast<int32_t>(exit->position[0] / kCell);
    const int32_t er = static_cast<int32_t>(exit->position[2] / kCell);
    if (scriptedState().mappedGeneration != game::gameFloorGeneration()) {
        scriptedState().mappedGeneration = game::gameFloorGeneration();
        printCellMap(floor, *g, pc, pr, ec, er);
    }
    auto toExit = [&] {
        x = exit->position[0];
        z = exit->position[2];
        return true;
    };
    if (pc == ec && pr == er) return toExit();

    const int64_t cells = int64_t{g->width} * g->height;
    const int64_t startCell = int64_t{pr} * g->width + pc, goalCell = int64_t{er} * g->width + ec;
    if (startCell < 0 || startCell >= cells || goalCell < 0 || goalCell >= cells) return false;
    // The search runs on the grid with a border of one blocked cell on every
    // side, so that no neighbour or notch test needs a bounds check; the
    // buffers are kept from call to call.
    PlanBuffers& buffers = scriptedState().plan;
    const int32_t stride = g->width + 2;
    classGrid(floor, *g, 1, buffers.classes);
    const int8_t* classes = buffers.classes.data();
    buffers.parent.assign(buffers.classes.size(), -1);
    int32_t* parent = buffers.parent.data();
    std::vector<int32_t>& queue = buffers.queue;
    queue.clear();
    auto bordered = [&](int64_t cell) {
        return static_cast<int32_t>((cell / g->width + 1) * stride + cell % g->width + 1);
    };
    const int32_t start = bordered(startCell), goal = bordered(goalCell);
    parent[start] = start;
    queue.push_back(start);
    // Up, right, down, left, each with a step at a right angle for the notch test.
    const int32_t steps[4] = {-stride, 1, stride, -1};
    const int32_t sides[4] = {1, stride, 1, stride};
    for (size_t head = 0; head < queue.size() && parent[goal] < 0; ++head) {
        const int32_t i = queue[head];
        const int32_t from = classes[i];
        for (int k = 0; k < 4; ++k) {
            const int32_t n = i + steps[k];
            if (parent[n] >= 0) continue;
            if (n != goal) {
                const int32_t to = classes[n];
                if (from < 0 || to < 0) continue;
                if (from != to && !(from == 0 ? notchAllowed(classes, i, steps[k], sides[k])
                                              : notchAllowed(classes, n, -steps[k], sides[k])))
                    continue;
            }
            parent[n] = i;
            queue.push_back(n);
        }
    }
    const int32_t last = parent[goal];
    if (last < 0 || last == start) return toExit();
    int32_t first = goal;
    while (parent[first] != start) first = parent[first];
    if (first == goal) return toExit();
    x = static_cast<float>(first % stride - 1) * kCell + 100.0f;
    z = static_cast<float>(first / stride - 1) * kCell + 100.0f;
    return true;
}

bool walkExitNextWaypoint(float& x, float& z) {
    game::Dungeon* floor = game::currentDungeon();
    const game::Chr* player = game::characterList().player;
    if (floor == nullptr || player == nullptr) return false;
    x = player->frame.position.x;
    z = player->frame.position.z;
    return walkExitWaypointOn(*floor, x, z);
}

WalkStep walkSteerStep(WalkSteer& s, float targetX, float targetZ, const alchemy::Vec3& player,
                       const WalkCameraAxes& camera) {
    WalkStep out;
    float dx = targetX - player.x, dz = targetZ - player.z;
    const float dist = std::sqrt(dx * dx + dz * dz);
    if (dist < 12.0f) return out;
    dx /= dist;
    dz /= dist;
    if (targetX != s.lastTargetX || targetZ != s.lastTargetZ) {
        s.best = 1e30f;
        s.stall = 0;
        s.lastTargetX = targetX;
        s.lastTargetZ = targetZ;
    }
    if (s.sideStep > 0) {
        s.sideStep -= 1;
        out.cross = s.sideStep == 20;
        return out;
    }
    if (s.detour > 0) {
        s.detour -= 1;
        s.best = 1e30f;
        const float ox = dx;
        if (s.side == 1) {
            dx = -dz;
            dz = ox;
        } else {
            dx = dz;
            dz = -ox;
        }
    } else if (dist < s.best - 8.0f) {
        s.best = dist;
        s.stall = 0;
    } else if (++s.stall >= 20) {
        s.sideStep = 24;
        s.detour = 16;
        s.side = 1 - s.side;
        s.stall = 0;
    }
    float fx = camera.backX, fz = camera.backZ;
    const float length = std::sqrt(fx * fx + fz * fz);
    if (length > 0) {
        fx /= length;
        fz /= length;
    }
    float forward = fx * dx + fz * dz;
    float right = camera.rightX * dx + camera.rightZ * dz;
    const float m = std::max(std::fabs(forward), std::fabs(right));
    if (m > 0) {
        forward /= m;
        right /= m;
    }
    out.stick = true;
    out.stickX = static_cast<int32_t>(std::round(right * 127.0f + 128.0f));
    out.stickY = static_cast<int32_t>(std::round(forward * 127.0f + 128.0f));
    return out;
}

void scriptedInputReset() { scriptedState() = ScriptedInputState{}; }

namespace {

// The game camera's horizontal axes: the x and z of its orientation's third
// row (back toward the eye) and first row (right).
WalkCameraAxes walkCameraAxes(const game::GameCamera& camera) {
    const alchemy::Mat4& m = camera.matrix;
    return WalkCameraAxes{m[8], m[10], m[0], m[2]};
}

// Said once per floor when a walk to the exit has brought the player into the
// exit's cell (before the exit asks its question and walking pauses).
void noteExitReached(int64_t n) {
    const game::Dungeon* floor = game::currentDungeon();
    const game::Chr* player = game::characterList().player;
    if (floor == nullptr || player == nullptr || scriptedState().exitReachedGeneration == game::gameFloorGeneration())
        return;
    const game::Placement* exit = exitOf(*floor);
    if (exit == nullptr) return;
    const alchemy::Vec3& p = player->frame.position;
    if (static_cast<int32_t>(p.x / kCell) != static_cast<int32_t>(exit->position[0] / kCell) ||
        static_cast<int32_t>(p.z / kCell) != static_cast<int32_t>(exit->position[2] / kCell))
        return;
    scriptedState().exitReachedGeneration = game::gameFloorGeneration();
    logLine("walk-exit: reached the exit's cell at tick " + std::to_string(n));
}

void walkOrderStep(const WalkOrder& order, int64_t n) {
    if (!cursorServices().gameSceneActive || !cursorServices().gameSceneActive()) return;
    if (order.toExit) noteExitReached(n);
    if (game::SystemMessage::instance().isOpen != 0) return;
    const game::Chr* player = game::characterList().player;
    const game::ChrGameRuntime* runtime = game::chrGameRuntime();
    if (player == nullptr || runtime == nullptr || runtime->camera == nullptr) return;
    float x = order.x, z = order.z;
    if (order.toExit && !walkExitNextWaypoint(x, z)) return;
    if (n % 60 == 30) {
        char text[96];
        std::snprintf(text, sizeof text, "walk t=%ld target (%.0f, %.0f)\n", static_cast<long>(n), x, z);
        os::writeStandardError(text);
    }
    const WalkStep step =
        walkSteerStep(scriptedState().steer, x, z, player->frame.position, walkCameraAxes(*runtime->camera));
    if (step.cross) padForceButtons(kPadCross, 1);
    if (step.stick) padForceStick(step.stickX, step.stickY, 1);
}

}  // namespace

void scriptedInputAfterTick(MainOptions& options) {
    const int64_t n = static_cast<int64_t>(game::FrameState::instance().tickCounter);
    if (n == options.pressStartTick) padForceButtons(kPadStart, 1);
    for (const PressOrder& p : options.presses)
        if (p.tick == n) padForceButtons(p.buttons, 1);
    // Down and up before the next poll: the keyboard's own way through the window layer.
    for (const KeyTapOrder& k : options.keyTaps) {
        if (k.tick != n) continue;
        platform::seam::injectKey(k.key, true);
        platform::seam::injectKey(k.key, false);
    }
    for (const HoldOrder& h : options.holds)
        if (within(n, h.from, h.to)) padForceButtons(h.buttons, 1);
    for (const StickOrder& s : options.sticks)
        if (within(n, s.from, s.to)) padForceStick(s.x, s.y, 1);
    const CursorServices& services = cursorServices();
    for (const MouseLookOrder& m : options.mouseLooks) {
        if (!within(n, m.from, m.to) || !services.gameSceneActive || !services.gameSceneActive()) continue;
        const MouseLookStep step = mouseLookScale(m.dx, m.dy);
        if (services.gameCameraMouseLook) services.gameCameraMouseLook(step.yaw, step.pitch);
    }
    for (const InputDeviceOrder& d : options.inputDevices)
        if (d.tick == n) setGamepadLastUsed(d.gamepad);
    for (const WalkOrder& w : options.walks)
        if (within(n, w.from, w.to)) walkOrderStep(w, n);
    if (n == options.menuAtTick && game::ui::menuHost().open != 0) {
        game::ui::menuHostClose();
        game::ui::menuHostOpen(options.menuAtPage);
    }
}

PointerFrame scriptedPointerFrame(ScriptedPointer& pointer, const MainOptions& options, uint64_t tickCounter) {
    PointerFrame frame;
    for (const PointerEvent& e : options.pointerEvents) {
        if (e.tick < 0 || static_cast<uint64_t>(e.tick) != tickCounter) continue;
        switch (e.kind) {
            case PointerEventKind::Move:
            case PointerEventKind::LeftClick:
                if (!pointer.valid || e.x != pointer.x || e.y != pointer.y) frame.moved = true;
                pointer.valid = true;
                pointer.x = e.x;
                pointer.y = e.y;
                if (e.kind == PointerEventKind::LeftClick) frame.clicks += 1;
                break;
            case PointerEventKind::RightClick: frame.backs += 1; break;
            case PointerEventKind::Wheel: frame.wheel += e.x; break;
        }
    }
    frame.inside = pointer.valid;
    frame.x = pointer.valid ? pointer.x : 0.0f;
    frame.y = pointer.valid ? pointer.y : 0.0f;
    return frame;
}

}  // namespace zimbrel

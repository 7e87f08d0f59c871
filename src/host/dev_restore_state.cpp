/*
 * Sets up the player from a text file, once per loaded file. restoreStateStep is the entry, asked
 * again each tick until it returns true: its first call reads and parses the file, later calls
 * wait for a living player on the wanted floor, and the last one applies the kept lines in file
 * order. A single static RestoreStateFile carries the lines and the wait count between the calls.
 * The result of restoreStateApplyLine only decides how the line is logged, so a refused line does
 * not hold up the next.
 */
#include "host/dev_restore_state.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <sstream>

#include "file_status.h"
#include "game/chr/chr.h"
#include "game/floor/dungeon.h"
#include "game/floor/floor_info.h"
#include "game/floor/free_camera.h"
#include "game/hud/game_ui.h"
#include "game/items/inventory.h"
#include "game/items/item_bag.h"
#include "game/objects/game_adapter.h"
#include "game/shell/four_cc.h"
#include "host/install_paths.h"
#include "platform/log.h"

namespace zimbrel {

namespace {

// Counted in calls of restoreStateStep that find the player alive on the wanted floor; the lines
// are applied in the 30th such call.
constexpr int32_t kWaitTicks = 30;
// A state file is a handful of lines; a larger one is not one.
constexpr std::uint64_t kMaxRestoreFileBytes = 64 * 1024;

// Made at the first call and kept between ticks; restoreStateReset puts a fresh one in its place.
RestoreStateFile& restoreState() {
    static RestoreStateFile state;
    return state;
}

std::string trimmed(std::string line) {
    // The comment is cut first, so that the blanks before it become trailing ones and go in the
    // loop below: "exp 500  # note" becomes "exp 500". A line that is only a comment comes out
    // empty.
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : line.substr(first);
}

// A decimal number filling the whole text.
bool parseInt(const std::string& text, int32_t& value) {
    const char* end = text.data() + text.size();
    // from_chars takes neither leading blanks nor a plus sign and stops at the first character
    // that is no digit, so "12x" leaves ptr short of the end and fails. A number too large for
    // int32_t sets ec and leaves `value` as it was.
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end && !text.empty();
}

// The first character lands in the lowest byte: "ABCD" gives 0x44434241. The text must have at
// least four characters, which the callers check by its size.
uint32_t codeOf(const std::string& text) {
    uint32_t code = 0;
    for (size_t k = 0; k < 4; ++k) code |= uint32_t{static_cast<uint8_t>(text[k])} << (8 * k);
    return code;
}

// The bag index of the first item with that code (skipping equipped ones when asked), -1 when none.
int32_t findInBag(uint32_t code, bool unequippedOnly) {
    const game::Inventory& bag = game::itemsInventory();
    for (int32_t i = 0; i < bag.count; ++i) {
        const game::ItemInstance* item = bag.at(i);
        if (item == nullptr || item->code != code) continue;
        if (!unequippedOnly || bag.equipSlotOf(i) == -1) return i;
    }
    return -1;
}

bool removeFromBag(uint32_t code) {
    game::Inventory& bag = game::itemsInventory();
    // Only an unequipped item is taken; when every item of that code is equipped, the index is -1
    // and the line fails.
    const int32_t index = findInBag(code, true);
    if (index < 0) return false;
    // The item leaves the bag before it is destroyed, so the bag does not keep a pointer to a
    // destroyed item.
    game::ItemInstance* item = bag.removeAt(game::itemsContext(), index);
    if (item == nullptr) return false;
    game::itemsGame().destroyItem(item);
    return true;
}

// The count command hands on findInBag's -1 when the code is not in the bag, so this relies on
// at() giving null for that index.
bool setCounter(int32_t index, int32_t counter) {
    game::ItemInstance* item = game::itemsInventory().at(index);
    if (item == nullptr) return false;
    item->counter = counter;
    return true;
}

// Puts the player into the floor's first hole-walkway room (kind 0x20), facing the free camera's yaw 0.
bool startHoleWalkway(game::Chr& player) {
    constexpr uint8_t kHoleWalkway = 0x20;
    const game::Dungeon* floor = game::currentDungeon();
    if (floor == nullptr) return false;
    // The room count is capped at the size of the room array, which bounds the loop whatever the
    // floor says.
    const int32_t rooms = std::min<int32_t>(floor->roomCount, game::Dungeon::kMaxRooms);
    for (int32_t i = 0; i < rooms; ++i) {
        const game::DungeonRoom& room = floor->rooms[static_cast<size_t>(i)];
        if (room.id != kHoleWalkway) continue;
        // Rooms lie on a grid with a pitch of 1600: column 2 gives x = 3200 + 100 + 1200 = 4500,
        // and row 3 gives z = 4800 + 100 + 1800 = 6700. The height stays as it is.
        player.frame.position.x = static_cast<float>(room.column * 1600 + 100 + 1200);
        player.frame.position.z = static_cast<float>(room.row * 1600 + 100 + 1800);
        game::freeCameraState().yaw = 0.0f;
        return true;
    }
    return false;
}

void logSummary(const game::Chr& player) {
    std::string items;
    const game::Inventory& bag = game::itemsInventory();
    for (int32_t i = 0; i < bag.count; ++i) {
        const game::ItemInstance* item = bag.at(i);
        if (item == nullptr) continue;
        // A star marks an equipped item, and the number after the x is its counter.
        items += " " + game::fourCcText(item->code) + (bag.equipSlotOf(i) != -1 ? "*" : "") + "x" +
                 std::to_string(item->counter);
    }
    const game::StatusBlock& s = player.status;
    logLine("--restore-state: inventory" + items + ", HP " + std::to_string(s.hp) + "/" + std::to_string(s.maxHp) +
            ", VT " + std::to_string(s.vt) + "/" + std::to_string(s.maxVt) + ", level " + std::to_string(s.level) +
            ", exp " + std::to_string(s.experience));
}

}  // namespace

game::Chr* devLivingPlayer() {
    game::Chr* player = game::characterList().player;
    return player != nullptr && player->status.hp > 0 ? player : nullptr;
}

RestoreStateFile restoreStateParse(const std::string& text) {
    RestoreStateFile file;
    // Set for an empty text too, so that restoreStateStep does not read the file again.
    file.loaded = true;
    std::istringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
        std::string line = trimmed(raw);
        if (line.empty()) continue;
        int32_t floor = 0;
        // The last floor line with a readable number wins. The line is also kept in `lines`, where
        // restoreStateApplyLine accepts it without doing anything.
        if (line.rfind("floor ", 0) == 0 && parseInt(line.substr(6), floor)) file.wantedFloor = floor;
        file.lines.push_back(std::move(line));
    }
    return file;
}

bool restoreStateApplyLine(const std::string& line) {
    std::istringstream in(line);
    std::string command, argument;
    int32_t number = 0;
    int fields = 0;
    // Reading stops at the first field that does not fit, so `fields` tells how far it came: "give
    // ABCD 5" counts 3, "give ABCD x" counts 2. Anything after the third field is not looked at.
    if (in >> command) {
        fields = 1;
        if (in >> argument) {
            fields = 2;
            if (in >> number) fields = 3;
        }
    }
    game::Chr* player = game::characterList().player;
    if (player == nullptr) return false;
    game::StatusBlock& s = player->status;
    if (command == "floor") return true;
    if (command == "give" && argument.size() == 4) {
        if (!game::itemsGive(codeOf(argument), true)) return false;
        // The counter goes to the bag's last entry, which is where the item just given is
        // expected.
        if (fields == 3) setCounter(game::itemsInventory().count - 1, number);
        return true;
    }
    if (command == "remove" && argument.size() == 4) return removeFromBag(codeOf(argument));
    if (command == "count" && argument.size() == 4 && fields == 3)
        return setCounter(findInBag(codeOf(argument), false), number);
    if (command == "start" && argument == "hole-walkway" && fields == 2) return startHoleWalkway(*player);
    if (command == "hp" && argument == "full") {
        s.hp = s.maxHp;
        game::statusHudSetHp(s.hp);
        return true;
    }
    if (command == "vt" && argument == "full") {
        s.vt = s.maxVt;
        game::statusHudSetVt(s.vt);
        return true;
    }
    if (command == "exp" && fields >= 2) {
        int32_t experience = 0;
        if (!parseInt(argument, experience)) return false;
        s.experience = experience;
        return true;
    }
    return false;
}

bool restoreStateStep(const std::filesystem::path& path) {
    RestoreStateFile& file = restoreState();
    if (!file.loaded) {
        // Never waits on a pipe nor reads a device without end.
        std::string reason;
        bool truncated = false;
        const std::optional<std::string> text = readRegularFile(path, kMaxRestoreFileBytes, &truncated, &reason);
        // A file over the limit comes back with `truncated` set and is refused whole rather than
        // applied up to the cut.
        if (!text || truncated) {
            logLine("--restore-state: cannot open " + pathText(path) + ": " +
                    (text ? "longer than " + std::to_string(kMaxRestoreFileBytes) + " bytes" : reason));
            // Marks the failed file as handled as well; returning true tells the caller to stop
            // asking.
            file.loaded = true;
            return true;
        }
        file = restoreStateParse(*text);
    }
    game::Chr* player = devLivingPlayer();
    if (player == nullptr) return false;
    if (file.wantedFloor >= 0 && game::floorInfo().floor != file.wantedFloor) return false;
    // Only calls that pass the checks above are counted. Leaving the floor or dying pauses the
    // count and does not set it back to 0.
    if (++file.wait < kWaitTicks) return false;
    // The lines are outside text: a control byte in one never reaches the log as it is.
    for (const std::string& line : file.lines)
        logLine("--restore-state: " + line + (restoreStateApplyLine(line) ? "" : "  (FAILED)"));
    game::itemsInventory().refreshFlags(game::itemsContext());
    logSummary(*player);
    return true;
}

void restoreStateReset() { restoreState() = RestoreStateFile{}; }

}  // namespace zimbrel

#include "host/dev_restore_state.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "game/chr/chr.h"
#include "game/items/game_ui.h"
#include "game/items/item_bag.h"
#include "log.h"

namespace zimbrel {

namespace {

constexpr int32_t kWaitTicks = 30;

RestoreStateFile& st() {
    static RestoreStateFile state;
    return state;
}

std::string trimmed(std::string line) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : line.substr(first);
}

// A decimal number filling the whole text.
bool parseInt(const std::string& text, int32_t& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end && !text.empty();
}

uint32_t codeOf(const std::string& text) {
    uint32_t code = 0;
    for (size_t k = 0; k < 4; ++k) code |= uint32_t{static_cast<uint8_t>(text[k])} << (8 * k);
    return code;
}

void logSummary(const game::Chr& player) {
    // The bag's items come with the bag; until then it lists none.
    const game::StatusBlock& s = player.status;
    logLine("--restore-state: inventory, HP " + std::to_string(s.hp) + "/" + std::to_string(s.maxHp) + ", VT " +
            std::to_string(s.vt) + "/" + std::to_string(s.maxVt) + ", level " + std::to_string(s.level) + ", exp " +
            std::to_string(s.experience));
}

}  // namespace

game::Chr* devLivingPlayer() {
    game::Chr* player = game::characterList().player;
    return player != nullptr && player->status.hp > 0 ? player : nullptr;
}

RestoreStateFile restoreStateParse(const std::string& text) {
    RestoreStateFile file;
    file.loaded = true;
    std::istringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
        std::string line = trimmed(raw);
        if (line.empty()) continue;
        int32_t floor = 0;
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
        // The counter of a given item is set once the bag exists to hold it.
        return game::itemsGive(codeOf(argument), true);
    }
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
    // "remove" and "count" act on bag items, and there is no bag yet to hold any;
    // "start hole-walkway" needs the rooms' kinds and the free camera of the game
    // scene. Until they exist those lines fail like unknown ones.
    return false;
}

bool restoreStateStep(const std::string& path) {
    RestoreStateFile& file = st();
    if (!file.loaded) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            logLine("--restore-state: cannot open " + path);
            file.loaded = true;
            return true;
        }
        std::ostringstream text;
        text << in.rdbuf();
        file = restoreStateParse(text.str());
    }
    game::Chr* player = devLivingPlayer();
    if (player == nullptr) return false;
    if (file.wantedFloor >= 0 && game::itemsFloorInfo().floor != file.wantedFloor) return false;
    if (++file.wait < kWaitTicks) return false;
    for (const std::string& line : file.lines)
        logLine("--restore-state: " + line + (restoreStateApplyLine(line) ? "" : "  (FAILED)"));
    logSummary(*player);
    return true;
}

void restoreStateReset() { st() = RestoreStateFile{}; }

}  // namespace zimbrel

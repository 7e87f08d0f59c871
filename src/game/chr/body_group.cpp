/*
 * Turns a character tag, four characters packed into a 32-bit word, into a body group number and
 * into the paths of its model and action files. The path builders share one pattern: chrTagIsSafe
 * must pass before any tag text reaches a path, some builders then swap in the tag whose files are
 * used, and the model folder comes from the first three characters. The group lookup makes no such
 * check and compares the raw word.
 */
#include "game/chr/body_group.h"

#include <array>
#include <cstdio>

#include "alchemy/igb_scene.h"
#include "alchemy/table_trig.h"
#include "game/chr/chr_model.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

struct GroupRow {
    const char* tag;
    uint8_t group;
};

// The size must match the number of rows: a size too large would leave rows with a null tag, which
// pack would then read through.
constexpr std::array<GroupRow, 59> kGroups = {{
    {"C00A", 1},  {"C01A", 1},  {"C00B", 2},  {"C00C", 2},  {"C01C", 2},  {"C02A", 2},  {"C02B", 2},  {"C03B", 2},
    {"C04A", 2},  {"C04B", 2},  {"C04C", 2},  {"C04D", 2},  {"C04E", 2},  {"C07A", 2},  {"C09A", 2},  {"C11A", 2},
    {"C14A", 2},  {"C14B", 2},  {"C19A", 2},  {"C25A", 2},  {"C25B", 2},  {"C26A", 2},  {"C26B", 2},  {"C28A", 2},
    {"C03A", 3},  {"C08A", 4},  {"C08B", 4},  {"C08C", 4},  {"C12A", 5},  {"C18A", 6},  {"C27A", 7},  {"E01A", 8},
    {"E01B", 8},  {"E01C", 8},  {"E02A", 9},  {"E02B", 9},  {"E02C", 9},  {"E05A", 10}, {"E05B", 10}, {"E05C", 10},
    {"E07A", 11}, {"E07B", 11}, {"E07C", 11}, {"E09A", 12}, {"E09B", 12}, {"E09C", 12}, {"E09D", 12}, {"E19A", 13},
    {"E19B", 13}, {"E19C", 13}, {"E22A", 14}, {"E22B", 14}, {"E22C", 14}, {"E23A", 15}, {"E23B", 15}, {"E23C", 15},
    {"E27A", 16}, {"E27B", 16}, {"E27C", 16},
}};

// The first character lands in the low byte, so "E01A" gives 0x41313045. Going through uint8_t
// keeps a negative char from sign-extending over the other bytes.
constexpr uint32_t pack(const char* t) {
    return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 |
           uint32_t(uint8_t(t[3])) << 24;
}

// Tags whose model files are those of another tag.
uint32_t modelTag(uint32_t tag) {
    if (tag == pack("E03B")) return pack("E03A");
    if (tag == pack("E09B")) return pack("E09A");
    if (tag == pack("E18B")) return pack("E18A");
    return tag;
}

// Variants share a folder: "E03A" and "E03B" both give DATA/CHR/E03/.
std::string folder(const std::string& t4) { return "DATA/CHR/" + t4.substr(0, 3) + "/"; }

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

uint8_t bodyGroupForTag(uint32_t tag) {
    for (const GroupRow& row : kGroups)
        if (pack(row.tag) == tag) return row.group;
    return 0;
}

std::string chrTagString(uint32_t tag) {
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i) text[static_cast<size_t>(i)] = static_cast<char>((tag >> (8 * i)) & 0xff);
    return text;
}

bool chrTagIsSafe(uint32_t tag) {
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((tag >> (8 * i)) & 0xff);
        // Neither range holds a dot, a slash or a zero byte, so a tag can't leave its folder or
        // cut a file name short. Lower case is refused too, and the first bad character ends the
        // check with a single log line.
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            char text[64];
            std::snprintf(text, sizeof text, "chr: bad tag %08x: no file name made", static_cast<unsigned>(tag));
            logLine(text);
            return false;
        }
    }
    return true;
}

std::string chrModelPath(uint32_t tag) {
    if (!chrTagIsSafe(tag)) return {};
    const std::string t4 = chrTagString(modelTag(tag));
    return folder(t4) + t4 + ".IGB";
}

std::string chrHeadModelPath(uint32_t tag) {
    if (!chrTagIsSafe(tag)) return {};
    // Only E09B borrows a head. E03B and E18B take another tag's body in chrModelPath but keep
    // their own head names, so E03B gives DATA/CHR/E03/E03B_HEAD.IGB.
    const std::string t4 = chrTagString(tag == pack("E09B") ? pack("E09A") : tag);
    return folder(t4) + t4 + "_HEAD.IGB";
}

std::string chrAuxModelPath(uint32_t tag) {
    if (!chrTagIsSafe(tag)) return {};
    const std::string t4 = chrTagString(tag);
    // The file name keeps only the tag's last character, so E19B gives DATA/CHR/E19/OBJ068B.IGB;
    // modelTag plays no part here.
    return folder(t4) + "OBJ068" + t4[3] + ".IGB";
}

std::string chrBubbleModelPath(uint32_t tag) {
    if (!chrTagIsSafe(tag)) return {};
    const std::string t4 = chrTagString(tag);
    return folder(t4) + "OBJ063" + t4[3] + ".IGB";
}

std::string chrActPath(uint32_t tag) {
    if (!chrTagIsSafe(tag)) return {};
    return "DATA/ACTION/" + chrTagString(tag) + ".ACT";
}

bool chrJointNameEquals(std::string_view bone, std::string_view name) {
    // Equal lengths let one index serve both views in the loop below.
    if (bone.size() != name.size()) return false;
    for (size_t i = 0; i < bone.size(); ++i)
        if (lowerAscii(bone[i]) != lowerAscii(name[i])) return false;
    return true;
}

int32_t npcFindJoint(ChrModel& model, const char* name) { return model.findJointLogged(name, "npc: joint "); }

float fastSin(float x) { return alchemy::tableSin(x); }
float fastCos(float x) { return alchemy::tableCos(x); }

}  // namespace zimbrel::game

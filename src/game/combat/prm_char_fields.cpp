/*
 * Reads single values out of a character record by byte offset. The accessors look up their offset
 * in the shared table at each call, so a changed table acts on the next read. A null record or a
 * negative offset gives the neutral value before the record is touched; other offsets go to
 * prmWord, which picks the parameter array that covers them.
 */
#include "game/combat/prm_char_fields.h"

#include <bit>

#include "data/prm.h"

namespace zimbrel::game {

namespace {

constexpr int32_t kNeutralModifier = 128;

int32_t wordOr(const data::PrmCharRecord* record, int32_t offset, int32_t neutral) {
    if (record == nullptr || offset < 0) return neutral;
    return prmWord(*record, offset);
}

float floatOr0(const data::PrmCharRecord* record, int32_t offset) {
    if (record == nullptr || offset < 0) return 0.0f;
    return prmFloat(*record, offset);
}

}  // namespace

// Offset 20 reads params1[2] and 168 reads params4[6]. The first 12 bytes and unaligned offsets
// read as 0.
int32_t prmWord(const data::PrmCharRecord& r, int32_t offset) {
    if (offset % 4 != 0) return 0;
    if (offset >= 12 && offset < 64) return r.params1[static_cast<size_t>((offset - 12) / 4)];
    if (offset >= 64 && offset < 120) return r.params2[static_cast<size_t>((offset - 64) / 4)];
    if (offset >= 120 && offset < 144) {
        // This range holds 16-bit halves in rows of four, low half first: offset 128 is half 4, so
        // params3[1][0] and params3[1][1] are joined. The uint16_t casts keep a negative low half
        // from spreading its sign over the high one.
        const size_t half = static_cast<size_t>((offset - 120) / 2);
        const auto lo = static_cast<uint16_t>(r.params3[half / 4][half % 4]);
        const auto hi = static_cast<uint16_t>(r.params3[(half + 1) / 4][(half + 1) % 4]);
        return static_cast<int32_t>(lo | (static_cast<uint32_t>(hi) << 16));
    }
    if (offset >= 144 && offset < 180) return r.params4[static_cast<size_t>((offset - 144) / 4)];
    return 0;
}

float prmFloat(const data::PrmCharRecord& r, int32_t offset) { return std::bit_cast<float>(prmWord(r, offset)); }

int32_t prmAttack(const data::PrmCharRecord* r) { return wordOr(r, prmCharFieldOffsets().attack, 0); }
int32_t prmExperience(const data::PrmCharRecord* r) { return wordOr(r, prmCharFieldOffsets().experience, 0); }
int32_t prmFrontModifier(const data::PrmCharRecord* r) {
    return wordOr(r, prmCharFieldOffsets().frontModifier, kNeutralModifier);
}
int32_t prmSideModifier(const data::PrmCharRecord* r) {
    return wordOr(r, prmCharFieldOffsets().sideModifier, kNeutralModifier);
}
int32_t prmBackModifier(const data::PrmCharRecord* r) {
    return wordOr(r, prmCharFieldOffsets().backModifier, kNeutralModifier);
}
float prmBodyWidth(const data::PrmCharRecord* r) { return floatOr0(r, prmCharFieldOffsets().bodyWidth); }
float prmBodyHeight(const data::PrmCharRecord* r) { return floatOr0(r, prmCharFieldOffsets().bodyHeight); }

}  // namespace zimbrel::game

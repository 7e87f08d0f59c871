// The PRMCHAR values the combat rules read, by byte offset within the
// 180-byte record. Where a field lies in the record is not known for every
// field: an unknown offset (-1) reads as the field's neutral value, and a
// test sets the offsets of its own records.
#pragma once

#include <cstdint>

namespace zimbrel::data {
struct PrmCharRecord;
}

namespace zimbrel::game {

struct PrmCharFieldOffsets {
    int32_t attack = 20;
    int32_t experience = -1;     // unknown
    int32_t frontModifier = -1;  // unknown; neutral 128
    int32_t sideModifier = -1;   // unknown; neutral 128
    int32_t backModifier = -1;   // unknown; neutral 128
    int32_t bodyWidth = 168;
    int32_t bodyHeight = 172;
    int32_t bodyDepth = 176;
};

PrmCharFieldOffsets& prmCharFieldOffsets();

// The 32-bit word at a byte offset of the record; 0 outside the record's words.
int32_t prmWord(const data::PrmCharRecord& record, int32_t offset);
float prmFloat(const data::PrmCharRecord& record, int32_t offset);

// Each 0 (modifiers 128) without record or with an unknown offset.
int32_t prmAttack(const data::PrmCharRecord* record);
int32_t prmExperience(const data::PrmCharRecord* record);
int32_t prmFrontModifier(const data::PrmCharRecord* record);
int32_t prmSideModifier(const data::PrmCharRecord* record);
int32_t prmBackModifier(const data::PrmCharRecord* record);
float prmBodyWidth(const data::PrmCharRecord* record);
float prmBodyHeight(const data::PrmCharRecord* record);

}  // namespace zimbrel::game

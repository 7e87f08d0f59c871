// When a talk entry may start: one condition row per entry (which trigger
// kind, what the trigger situation must look like), then the story's answer
// for the entry. Also the item tests by four-character code that rows of
// kinds 2 and 12 name, and the search for a speaker's first passing entry.
#pragma once

#include <cstdint>
#include <optional>

#include "game/talk/talk_world.h"

namespace zimbrel::game {

class GameFlags;

inline constexpr int32_t kTalkEntryCount = 1590;

struct TalkConditionRow {
    int32_t kind = 0;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
};

// Where the talk entries' names, numbers, speakers, condition rows and story
// conditions come from. Empty slots read the program's tables; tests put their
// own small tables here.
struct TalkEntrySource {
    const char* (*name)(int32_t entry) = nullptr;
    const char* (*number)(int32_t entry) = nullptr;
    const char* (*speaker)(int32_t entry) = nullptr;
    TalkConditionRow (*row)(int32_t entry) = nullptr;
    bool (*story)(const GameFlags& flags, int32_t entry) = nullptr;
};
TalkEntrySource& talkEntrySource();

// The row of entry i; four zeros outside 0..1589.
TalkConditionRow talkConditionRow(int32_t entry);
// Whether the repository's table knows the row of the entry (the others carry
// the documented default, talk_condition_table.cpp).
bool talkConditionRowKnown(int32_t entry);

struct TalkConditionContext {
    uint32_t hookCharacter = 0;
    const TalkItemInfo* item1 = nullptr;
    int32_t item1Value = 0;
    const TalkItemInfo* item2 = nullptr;
    int32_t item2Value = 0;
    int32_t storageFullNote = 1;
    uint32_t mutedCharacter = 0;
};

// The character a trigger is about.
struct TalkCharacterRef {
    int32_t kind = 0;
    uint32_t code = 0;
};

// Filled by talkInstallGame; either may be empty.
struct TalkConditionHooks {
    bool (*characterPresent)(uint32_t code) = nullptr;
    int32_t (*storageCount)() = nullptr;
};
TalkConditionHooks& talkConditionHooks();

bool talkConditionPasses(const TalkConditionContext& context, int32_t entry, int32_t kind, int32_t type, int32_t c,
                         const GameFlags& flags);
// The first entry that passes, -1 for none. Without scanAll only the entries of
// the reference's speaker are tried.
int32_t talkFirstPassingEntry(const TalkConditionContext& context, std::optional<TalkCharacterRef> reference,
                              int32_t kind, int32_t type, int32_t c, bool scanAll, const GameFlags& flags);
bool talkItemTest(const TalkConditionContext& context, const TalkItemInfo& info, int32_t test, const GameFlags& flags);

// The entry's speaker column and number text; "" outside 0..1589.
const char* talkEntrySpeaker(int32_t entry);
const char* talkEntryNumber(int32_t entry);
// What the story says of the entry now.
bool talkStoryAllows(const GameFlags& flags, int32_t entry);

// A four-character code as its 32-bit value (first character in the low byte).
constexpr uint32_t talkCode(const char (&text)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}
// The first four characters of a text as a code (missing characters are 0).
uint32_t talkCodeOf(const char* text);

}  // namespace zimbrel::game

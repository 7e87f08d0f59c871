// The triggers that choose, once per tick, whether a talk starts and which:
// approach, hits and handed items, rooms, the floor, marked places, low HP and
// VT, dwelling, follow-ups, noted items and the periodic checks. Also the
// talk memories the item rules note for the story conditions.
#include <cmath>

#include "game/chr/chr.h"
#include "game/shell/game_flags.h"
#include "game/shell/talk_flag_rank.h"
#include "game/talk/talk_manager.h"
#include "game/ui2d/text_boxes.h"

namespace zimbrel::game {

namespace {

// Box whose alpha checkApproach sets to the same value as the voice volume, so text and voice fade
// together.
constexpr int kTalkTriggersTalkBox = 3;
constexpr uint32_t kTriggersOffBit = 0x10000;  // run flag: only the periodic check runs

// A circle on the floor in x and z; height plays no part in the test. checkPlaces picks the row
// from column c of a condition row, counted from 1.
struct Place {
    float x;
    float z;
    float radius;
};
// Rows 1..9 of the marked places, relative to the room's origin.
constexpr Place kPlaces[9] = {
    {-600, 500, 250}, {800, 2500, 100},   {1000, 2500, 100}, {1000, 1500, 250},  {0, 1300, 200},
    {0, -200, 200},   {1600, -2250, 200}, {1000, 1700, 200}, {-600, -1450, 500},
};

struct CodeFlag {
    uint32_t code;
    uint32_t flag;
};
constexpr CodeFlag kLostItemFlags[] = {
    {talkCode("HT00"), 3646}, {talkCode("BN15"), 3647}, {talkCode("BN14"), 3648},
    {talkCode("BN02"), 3649}, {talkCode("BN00"), 3650}, {talkCode("BX00"), 3651},
};

// selectNpcTalk treats these four codes apart: their hit and item talks can be interrupted, and a
// handed item is chosen by a longer rule.
bool talkTriggersIsC23(uint32_t code) {
    return code == talkCode("C23A") || code == talkCode("C23B") || code == talkCode("C23C") || code == talkCode("C23D");
}

// Kinds 0 (approach), 1 (hit) and 2 (item) belong to the character spoken to, so checkApproach
// ends them when another character takes over the facing.
bool hitKind(int32_t kind) { return kind >= 0 && kind <= 2; }

// Does nothing while the progress gate is shut. The kind-13 check in dispatchTriggers sits behind
// the same gate and clears flags 3645..3672 after reading them.
void setGated(uint32_t flag) {
    if (flagsProgressGate()) GameFlags::instance().set(flag);
}

// Takes the class being left, so the caller must pass it before setting roomClass to -1. Classes
// other than 1, 2, 3 and 12 leave no flag.
void setRoomLeftFlag(int32_t roomClass) {
    switch (roomClass) {
        case 3: setGated(3652); break;
        case 12: setGated(3653); break;
        case 2: setGated(3654); break;
        case 1: setGated(3655); break;
        default: break;
    }
}

// The code of a hit made from bits 0 (b0), 1 (b1) and 2 (b2) of the damage word.
int32_t hitCode(uint32_t damage) {
    // The order is not the binary one: damage 4 (b2 alone) gives 2, damage 2 (b1 alone) gives 3
    // and damage 3 (b0 and b1) gives 4. Higher bits are masked off.
    static constexpr int32_t kByBits[8] = {0, 1, 3, 4, 2, 5, 6, 7};  // index b0 | b1 << 1 | b2 << 2
    return kByBits[damage & 7u];
}

// A null character gives an empty reference, the same value the callers pass for talks that belong
// to nobody.
std::optional<TalkCharacterRef> referenceOf(TalkWorld& world, const Chr* chr) {
    if (chr == nullptr) return std::nullopt;
    return TalkCharacterRef{world.characterKind(chr), world.characterCode(chr)};
}

// Gives 0 without a world, because talkNoteItemRank gets here without checking for one.
int32_t storageCountNow() {
    TalkWorld* world = talkWorld();
    return world != nullptr ? world->storageCount() : 0;
}

// The limit is the rank talkFlagRank works out from the game flags, so it can change as flags are
// set.
bool storageFull() { return storageCountNow() == static_cast<int32_t>(talkFlagRank(GameFlags::instance())); }

// An empty name is refused first, since talkEntryName can itself return "". When several entries
// share a name, the lowest index wins.
int32_t entryNamed(const char* name) {
    if (name[0] == '\0') return -1;
    for (int32_t i = 0; i < kTalkEntryCount; ++i)
        if (std::string_view(talkEntryName(i)) == name) return i;
    return -1;
}

// Ends the running talk and loads entry e as a talk of that trigger kind; the
// speaker code (0 for none) is the character the talk belongs to.
void startTalk(TalkManager& m, int32_t e, int32_t kind, int32_t byCharacter, uint32_t speaker) {
    // The old talk is ended before the new fields are written, and load() comes last so that it
    // runs with speaker, kind and starter already in place.
    m.end();
    m.speaker = speaker;
    m.active = 1;
    m.startedByCharacter = byCharacter;
    m.triggerKind = kind;
    m.load(e);
}

void setBoxAlpha(float alpha) { TextBoxes::instance().boxes[kTalkTriggersTalkBox].alpha = alpha; }

}  // namespace

// The item pointers in the result point into talkLinks(), so the next call overwrites what they
// show. Use a context before building another one. A zero handle leaves its pointer as the cleared
// context has it.
TalkConditionContext TalkManager::conditionContext(TalkConditionContext& out) {
    TalkLinks& links = talkLinks();
    TalkWorld* world = talkWorld();
    out = {};
    out.hookCharacter = hookCharacter;
    if (item1 != 0 && world != nullptr) {
        links.contextItem1 = world->itemInfo(item1);
        out.item1 = &links.contextItem1;
    }
    out.item1Value = item1Value;
    if (item2 != 0 && world != nullptr) {
        links.contextItem2 = world->itemInfo(item2);
        out.item2 = &links.contextItem2;
    }
    out.item2Value = item2Value;
    out.storageFullNote = storageFullNote;
    out.mutedCharacter = mutedCharacter;
    return out;
}

// The order of the checks is their priority: the first one to start a talk returns true, and the
// later ones keep their counters and remembered values for another tick.
bool TalkManager::dispatchTriggers() {
    if (!talkWorldReady()) return false;
    TalkWorld& world = *talkWorld();
    Chr* player = world.player();
    // No counter below moves while a talk is loading or the item menu is open. The checks further
    // down use the player without testing for null.
    if (player == nullptr || state == Loading || state == ReadingHeader || world.isItemMenuOpen()) return false;
    // Counting from 0, twenty calls end here and the twenty-first reaches the triggers.
    if (approachDelay < 20) {
        ++approachDelay;
        return false;
    }
    const GameFlags& flags = GameFlags::instance();
    TalkConditionContext context;
    // The context is rebuilt for each search, because the items and the hook character can change
    // between two searches in the same tick.
    auto first = [&](std::optional<TalkCharacterRef> ref, int32_t kind, int32_t type, int32_t c, bool all) {
        return talkFirstPassingEntry(conditionContext(context), ref, kind, type, c, all, flags);
    };
    auto refByCode = [&](uint32_t code) { return referenceOf(world, talkFindNpc(*this, code)); };
    const bool triggersOn = (world.runFlags() & kTriggersOffBit) == 0;

    if (triggersOn) {
        // Hits and items come before approach, so a blow wins over a greeting in the same tick.
        if (selectNpcTalk() || checkApproach()) return true;

        const int32_t room = world.roomId(player);
        // Room -2 leaves the room state untouched. Other negative ids count as having left the
        // room, and resetting roomClass to -1 makes the next room entered count as new.
        if (room != -2) {
            if (room < 0) {
                if (roomClass != -1) setRoomLeftFlag(roomClass);
                roomClass = -1;
            } else if (const int32_t cls = world.roomClass(room); cls != roomClass) {
                roomClass = cls;
                // The unused tail stays -1, which checkPlaces takes as the end of the list. The
                // list is rebuilt when the class changes, not when the player moves between rooms
                // of one class.
                placeEntries.fill(-1);
                floorValue = world.floorValue();
                size_t used = 0;
                for (int32_t e = 0; e < kTalkEntryCount && used < placeEntries.size(); ++e) {
                    const TalkConditionRow row = talkConditionRow(e);
                    // In columns a and b, -1 matches every class or floor value. In column c it
                    // means the row has no marked place, so the row is left out.
                    if (row.kind == 3 && (row.a == -1 || row.a == cls) && (row.b == -1 || row.b == floorValue) &&
                        row.c != -1)
                        placeEntries[used++] = e;
                }
                if (const int32_t e = first(std::nullopt, 3, cls, floorValue, true); e >= 0) {
                    startByIndex(e, 3, 0);
                    return true;
                }
            }
        }

        if (floorTalkDone == 0) {
            if (const int32_t e = first(std::nullopt, 4, world.floorLevel(), -1, true); e >= 0) {
                startByIndex(e, 4, 0);
                return true;
            }
            // Set here once no entry passes; a talk that starts returns before this line.
            floorTalkDone = 1;
        }

        // If a place talk starts, the HP and VT checks are skipped with lastHp and lastVt
        // unchanged, so a fall in this tick is still noticed on the next one that reaches them.
        if (checkPlaces() || checkHpLow() || checkVtLow()) return true;

        // checkApproach does the counting. The count is dropped after this one attempt, whether or
        // not an entry passes.
        if (dwellCharacter != 0 && dwellCount > 60) {
            const int32_t e = first(refByCode(dwellCharacter), 8, -1, -1, false);
            if (e >= 0) {
                const uint32_t dweller = dwellCharacter;
                startTalk(*this, e, 8, 1, dweller);
            }
            dwellCount = 0;
            dwellCharacter = 0;
            if (e >= 0) return true;
        }

        if (speakerInView != 0) {
            // The talk is tried on the tick the count reaches 90, which takes 91 ticks from -1.
            // The count then rests at 90, so there is no second try until it is set back.
            if (active == 0 && followUpCountdown < 90 && ++followUpCountdown == 90) {
                const int32_t e = first(refByCode(facingCharacter), 9, -1, -1, false);
                if (e >= 0 && speaker != 0) {
                    startTalk(*this, e, 9, 1, 0);
                    return true;
                }
            }
        } else if (followUpSpeaker != 0) {
            // Tried once the speaker is out of view. followUpSpeaker is cleared on both paths, so
            // one request gives one attempt.
            const int32_t e = first(refByCode(followUpSpeaker), 10, -1, -1, false);
            if (e < 0) {
                speaker = 0;
                followUpSpeaker = 0;
            } else {
                const uint32_t follower = followUpSpeaker;
                startTalk(*this, e, 10, 0, follower);
                // startTalk loads the entry with the follower as speaker; the code is cleared
                // afterwards so that the talk is not tied to that character's distance or facing.
                speaker = 0;
                followUpSpeaker = 0;
                return true;
            }
        }

        if (item1 != 0) {
            // The conditions read the noted item through item1, so the search must come before the
            // clearing below. With another floor value or room class the item is dropped untested.
            const int32_t e = world.floorValue() == 2 && roomClass == 32 ? first(std::nullopt, 12, -1, -1, true) : -1;
            if (e >= 0) {
                startTalk(*this, e, 12, 0, 0);
            }
            item1 = 0;
            item1Value = 0;
            if (e >= 0) return true;
        }
    }

    // This block also runs while the triggers are switched off. When it is skipped, the memory
    // flags stay set and wait for a later pass.
    if ((step == -1 || step > 20) && flagsProgressGate()) {
        if (++tickCount == 5400) GameFlags::instance().set(3666);
        int32_t e = -1;
        bool scheduledNow = false;
        // -1 means nothing is scheduled. At 0 the named entry starts without a condition test, or
        // the normal kind-13 search runs if no entry has that name. A count left at 0 falls to -1
        // on the next pass and stops.
        if (scheduledCountdown != -1 && --scheduledCountdown == 0) {
            scheduledNow = true;
            e = entryNamed(scheduledName.data());
        }
        if (!scheduledNow || e < 0) e = first(std::nullopt, 13, -1, -1, true);
        if (e >= 0) {
            startTalk(*this, e, 13, 0, 0);
        }
        // The memories last for one pass of the search above. Clearing them earlier would hide
        // from the conditions what the room, HP and VT checks set in this tick.
        for (uint32_t flag = 3645; flag <= 3672; ++flag) GameFlags::instance().clear(flag);
        if (e >= 0) return true;
    }

    // The countdown restarts even when a talk is active, so that turn is lost, not postponed.
    if (triggersOn && --periodicCountdown <= 0) {
        periodicCountdown = 1800;
        if (active == 0) {
            if (const int32_t e = first(std::nullopt, 15, world.floorLevel(), -1, true); e >= 0) {
                startByIndex(e, 15, 0);
                return true;
            }
        }
    }
    return false;
}

// Finds a character that was hit or handed an item, hits first, then looks for a kind-1 or kind-2
// entry for it. It uses the world and player that dispatchTriggers has already checked.
bool TalkManager::selectNpcTalk() {
    TalkWorld& world = *talkWorld();
    const bool c23 = talkTriggersIsC23(speaker);
    // A hit or item talk is left alone while its speaker, or nobody, is the facing character. The
    // C23 codes are exempt.
    if (!c23 && (speaker == facingCharacter || facingCharacter == 0) && (triggerKind == 1 || triggerKind == 2))
        return false;

    Chr* player = world.player();
    Chr* candidate = nullptr;
    int32_t kind = -1;
    int32_t type = -1;
    int32_t c = -1;
    TalkHitRecord rows[TalkWorld::kHitRows];
    const int32_t count = world.characterCount();
    // The first character in the world's order with a usable hit row is taken; later ones are not
    // looked at in this tick.
    for (int32_t i = 0; i < count && candidate == nullptr; ++i) {
        Chr* chr = world.characterAt(i);
        if (chr == nullptr || world.characterKind(chr) != Chr::Npc || world.characterCode(chr) == mutedCharacter)
            continue;
        const int32_t n = world.hitRecords(chr, rows);
        // The second bound keeps the index inside rows even if the reported count is larger.
        for (int32_t r = 0; r < n && r < TalkWorld::kHitRows; ++r) {
            const TalkHitRecord& row = rows[r];
            if (row.attacker == nullptr) continue;
            const uint32_t hitter = world.characterCode(row.attacker);
            if (row.attacker == player) {
                // A hit by the player has type 0 or 1 from bit 16 of the state bits; a J030 hit
                // has type 2.
                type = static_cast<int32_t>((row.stateBits >> 16) & 1u);
                kind = 1;
            } else if (hitter == talkCode("J030")) {
                type = 2;
                kind = 1;
            } else if ((hitter & 0xFF) != 'E' && ((hitter >> 8) & 0xFF) != '0') {
                kind = 2;
                // Stored before the search, because the conditions see the item through item2.
                item2 = world.entityItem(row.attacker);
                c = -1;
            } else {
                continue;
            }
            if (kind == 1) c = hitCode(row.damage);
            candidate = chr;
            break;
        }
    }

    // A new hit during a C23 hit talk ends that talk and starts none from here.
    if (c23 && triggerKind == 1 && candidate != nullptr) {
        end();
        return false;
    }

    if (candidate == nullptr) {
        const uint32_t target = world.itemMenuTargetNpc();
        Chr* chr = target != 0 ? talkFindNpc(*this, target) : nullptr;
        TalkItemHandle item = 0;
        if (chr != nullptr) {
            if (talkTriggersIsC23(world.characterCode(chr))) {
                const TalkItemHandle given = world.itemMenuGivenItem();
                // For C23 characters, a storage count that has not changed since it was last noted
                // means the held item is used. If it has changed, the given item is used, unless
                // it is a GN00.
                if (world.storageCount() == lastStorageCount)
                    item = world.heldItem(chr);
                else if (given != 0 && world.itemInfo(given).code == talkCode("GN00"))
                    item = world.heldItem(chr);
                else
                    item = given;
            } else {
                item = world.heldItem(chr);
            }
        }
        // Without an item the menu target is kept, so the same character is tried again on the
        // next pass.
        if (item == 0) {
            lastStorageCount = world.storageCount();
            return false;
        }
        item2 = item;
        // Cleared so that one handed item does not trigger again on the next tick.
        world.clearItemMenuTarget();
        kind = 2;
        candidate = chr;
    }

    bool started = false;
    // A trigger of the kind already noted is ignored, except during a C23 item talk, where another
    // item may replace the talk.
    if (kind != triggerKind || (c23 && triggerKind == 2)) {
        const uint32_t code = world.characterCode(candidate);
        if (kind == 2) hookCharacter = code;
        TalkConditionContext context;
        const int32_t e = talkFirstPassingEntry(conditionContext(context), referenceOf(world, candidate), kind, type, c,
                                                false, GameFlags::instance());
        if (e < 0) {
            // The old talk is not ended here, but it loses its speaker. checkApproach runs next
            // and can end a character's talk whose speaker it does not find in reach.
            speaker = 0;
        } else {
            startTalk(*this, e, kind, 1, code);
            // Must come before item2 is cleared below. The item is compared with IS00 by the low
            // 16 bits of its code, so other codes sharing those bits match too.
            if (GameFlags::instance().test(5) && code == talkCode("C24A") && kind == 2 && item2 != 0) {
                const uint32_t itemCode = world.itemInfo(item2).code;
                if ((itemCode & 0xFFFF) == (talkCode("IS00") & 0xFFFF)) world.setItemFlags(item2, 0x10000);
            }
            item2 = 0;
            item2Value = 0;
            storageFullNote = storageFull() ? 1 : 0;
            started = true;
        }
    }
    // Baseline for the next C23 comparison of the storage count.
    lastStorageCount = world.storageCount();
    return started;
}

// Works in distance bands: under 70 counts dwelling, under 300 tests facing and may start a
// greeting, 300 to 500 fades the speaker's talk, and beyond that the speaker is out of reach.
bool TalkManager::checkApproach() {
    TalkWorld& world = *talkWorld();
    Chr* player = world.player();
    alchemy::Vec3 p;
    world.position(player, p);
    bool anyFacing = false;
    bool speakerWithinReach = false;
    const int32_t count = world.characterCount();
    for (int32_t i = 0; i < count; ++i) {
        Chr* chr = world.characterAt(i);
        if (chr == nullptr || world.characterKind(chr) != Chr::Npc) continue;
        const uint32_t code = world.characterCode(chr);
        const bool isSpeaker = code == speaker;
        alchemy::Vec3 q;
        world.position(chr, q);
        const float d = vec3Length(q - p);
        bool dwellBegan = false;
        if (d < 70.0f) {
            // Counts ticks with the stick pushed while this close; letting go of the stick resets
            // the count.
            if (world.stickDeflection() > 0.0f) {
                ++dwellCount;
                dwellCharacter = code;
                dwellBegan = true;
            } else {
                dwellCount = 0;
                dwellCharacter = 0;
            }
        }
        if (d >= 500.0f) {
            // out of reach: the speaker is not counted as within reach
        } else if (d >= 300.0f) {
            if (isSpeaker) {
                speakerInView = 0;
                speakerWithinReach = true;
                if (startedByCharacter != 0) {
                    // Linear fade: full volume at 300, 0.5 at 400, and close to 0 just short of
                    // 500.
                    const float v = std::min(1.0f, 1.0f - (d - 300.0f) / 200.0f);
                    setVoiceVolume(v);
                    voiceVolume = v;
                    setBoxAlpha(v);
                }
            }
        } else {
            alchemy::Vec3 u = p - q;
            vec3Normalize(u);
            alchemy::Vec3 f;
            world.facing(chr, f);
            // Cosine of the angle between the way the character looks and the direction to the
            // player. Above 0.68 the player is within about 47 degrees of its view; the player's
            // own facing does not matter.
            const float dot = vec3Dot(f, u);
            if (dot > 0.68f) {
                if (facingCharacter != 0 && facingCharacter != speaker && hitKind(triggerKind)) end();
                // facingCharacter still holds the last value here, as it is updated further down.
                // With one character in range and no speaker, the first tick records it, the
                // second tries the greeting, and from the third both memories are equal, so it is
                // not tried again.
                if ((!isSpeaker || !hitKind(triggerKind)) && facingCharacter != previousFacingCharacter &&
                    facingCharacter != speaker && code != mutedCharacter && (startedByCharacter == 0 || speaker == 0)) {
                    TalkConditionContext context;
                    const int32_t e = talkFirstPassingEntry(conditionContext(context), referenceOf(world, chr), 0, -1,
                                                            -1, false, GameFlags::instance());
                    if (e >= 0) {
                        startTalk(*this, e, 0, 1, code);
                        return true;
                    }
                }
            } else if (isSpeaker) {
                speakerInView = 0;
            }
            if (isSpeaker) {
                speakerWithinReach = true;
                setVoiceVolume(1.0f);
                voiceVolume = 1.0f;
                setBoxAlpha(1.0f);
            }
            if (dot > 0.68f) {
                // The shift must follow the greeting test above, which compares the two older
                // values.
                previousFacingCharacter = facingCharacter;
                facingCharacter = code;
                anyFacing = true;
                if (isSpeaker) speakerInView = 1;
            }
        }
        // Stops at the first character within dwelling distance, so dwellCount rises by at most
        // one a tick.
        if (dwellBegan) break;
    }
    if (!anyFacing) {
        speakerInView = 0;
        facingCharacter = 0;
    }
    // Ends a talk begun by a character when its speaker was not counted within 500. States below 4
    // are left to go on.
    if (!speakerWithinReach && startedByCharacter != 0 && active != 0 && state >= 4) {
        if (facingCharacter == speaker) facingCharacter = previousFacingCharacter = 0;
        end();
    }
    return false;
}

// currentPlace remembers the place the player stands in, so its talk starts on entering and not on
// every tick spent there.
bool TalkManager::checkPlaces() {
    TalkWorld& world = *talkWorld();
    Chr* player = world.player();
    for (const int32_t e : placeEntries) {
        if (e == -1) break;
        // While one place is held, the other entries wait until the player has left it.
        if (player == nullptr || (currentPlace != -1 && currentPlace != e)) continue;
        const int32_t room = world.roomId(player);
        if (room < 0) continue;
        const int32_t row = talkConditionRow(e).c;
        if (row < 1 || row > 9) continue;
        const Place& place = kPlaces[row - 1];
        alchemy::Vec3 p;
        world.position(player, p);
        const float dx = p.x - (world.roomOrigin(room, 0) + place.x);
        const float dz = p.z - (world.roomOrigin(room, 2) + place.z);
        // The edge is outside: for row 3 with radius 100, offsets of 60 and 80 give exactly 100
        // and do not count.
        if (std::sqrt(dx * dx + dz * dz) < place.radius) {
            const bool wasNone = currentPlace == -1;
            currentPlace = e;
            if (!wasNone) continue;
            TalkConditionContext context;
            if (talkConditionPasses(conditionContext(context), e, 5, -1, -1, GameFlags::instance())) {
                startByIndex(e, 5, 0);
                return true;
            }
            // Released when the conditions fail, so the place is tested again next tick while the
            // player is still inside.
            currentPlace = -1;
        } else {
            currentPlace = -1;
        }
    }
    return false;
}

namespace {

// checkHpLow and checkVtLow fill this by position, so the order of the fields matters.
struct LowThresholds {
    uint32_t zeroFlag;
    uint32_t flag30;
    float second;  // 0.2 for HP, 0.15 for VT
    uint32_t secondFlag;
    uint32_t flag10;  // 0 for none
    int32_t kind;
};

// Flags for the crossings of one gauge, then the kind-6 or kind-7 talk below 10 %.
bool checkLow(TalkManager& m, int32_t value, int32_t max, int32_t& last, const LowThresholds& t) {
    const float t30 = static_cast<float>(max) * 0.3f;
    const float tSecond = static_cast<float>(max) * t.second;
    const float t10 = static_cast<float>(max) * 0.1f;
    // True on the tick the value falls below the threshold. With max 200 the 30 % mark is 60: a
    // fall from 65 to 55 counts, staying at 55 does not, and refilling to 60 or more arms it
    // again.
    auto crossed = [&](float threshold) {
        return static_cast<float>(last) >= threshold && static_cast<float>(value) < threshold;
    };
    const bool zero = last != 0 && value == 0;
    if (zero) setGated(t.zeroFlag);
    // HP stops at its zero flag; VT goes on to the others.
    if (!zero || t.kind == 7) {
        // One flag per tick: with max 200, a fall from 65 to 35 passes both marks but sets the 30
        // % flag alone.
        if (crossed(t30))
            setGated(t.flag30);
        else if (crossed(tSecond))
            setGated(t.secondFlag);
    }
    bool started = false;
    // Tested apart from the flags above, so a drop from above 10 % straight to 0 still looks for
    // the talk. The flag is set first so that the conditions can see it.
    if (crossed(t10)) {
        if (t.flag10 != 0) setGated(t.flag10);
        TalkConditionContext context;
        const int32_t e = talkFirstPassingEntry(m.conditionContext(context), std::nullopt, t.kind, -1, -1, true,
                                                GameFlags::instance());
        if (e >= 0) {
            m.startByIndex(e, t.kind, 0);
            started = true;
        }
    }
    // Stored even when no entry passes, so a crossing gets one attempt.
    last = value;
    return started;
}

}  // namespace

bool TalkManager::checkHpLow() {
    TalkWorld& world = *talkWorld();
    Chr* player = world.player();
    return checkLow(*this, world.hp(player), world.hpMax(player), lastHp, {3671, 3673, 0.2f, 3672, 0, 6});
}

bool TalkManager::checkVtLow() {
    TalkWorld& world = *talkWorld();
    Chr* player = world.player();
    return checkLow(*this, world.vt(player), world.vtMax(player), lastVt, {3667, 3670, 0.15f, 3669, 3668, 7});
}

// Flag 3645 is noted for every item, even without a world; the flag for a listed code needs the
// world to read the item's code.
void talkMarkItemMemory(TalkItemHandle item) {
    setGated(3645);
    TalkWorld* world = talkWorld();
    if (world == nullptr) return;
    const uint32_t code = world->itemInfo(item).code;
    for (const CodeFlag& row : kLostItemFlags)
        if (row.code == code) setGated(row.flag);
}

void talkMarkMemoryYesNo(bool yes) { setGated(yes ? 3659 : 3660); }
void talkMarkMemoryA() { setGated(3664); }
void talkMarkMemoryB() { setGated(3663); }

// Waits in item1 until dispatchTriggers reaches the kind-12 check, which uses it or drops it. A
// second item noted before then replaces the first.
void talkNoteGivenItem(TalkItemHandle item, uint8_t value) {
    TalkManager& m = talkManager();
    m.item1 = item;
    m.item1Value = value;
}

// The value stays for the conditions until selectNpcTalk starts a talk and sets it back to 0.
void talkNoteItemRank(int32_t value) {
    TalkManager& m = talkManager();
    m.item2Value = value;
    m.storageFullNote = storageFull() ? 1 : 0;
}

}  // namespace zimbrel::game

// Spawning by tag, the live list, removal and purging.
#include <algorithm>
#include <bit>
#include <cmath>

#include "data/prm.h"
#include "game/chr/body_group.h"
#include "game/chr/chr.h"
#include "game/chr/chr_kinds.h"
#include "game/chr/chr_tag.h"
#include "game/chr/enemy_kinds.h"
#include "game/chr/hit_volumes.h"
#include "game/chr/npc_extras.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

// The tag for a log line: bytes outside printable ASCII become '?'.
std::string printableTag(uint32_t tag) {
    std::string text = chrTagString(tag);
    // Holds for signed and unsigned char alike: a byte from 0x80 up is either negative or above
    // 0x7e.
    for (char& c : text)
        if (c < 0x20 || c > 0x7e) c = '?';
    return text;
}

// A float of the 180-byte PRMCHAR record by byte offset (144 to 176).
float recordFloat(const data::PrmCharRecord& r, int offset) {
    // The record stores the floats as raw words from byte 144 on, so offset 152 is word 2 and
    // offset 176 is word 8.
    return std::bit_cast<float>(r.params4[static_cast<size_t>((offset - 144) / 4)]);
}

// Needs the character's tag already set. A character without a record keeps radius 0, so it gets
// no gravity, no collider dimensions from data and no hit volume.
void chrSetupFromParams(Chr& chr) {
    StatusBlock::init(chr.status, chr);
    const data::PrmCharRecord* prm = chr.status.prm;
    const float radius = prm != nullptr ? recordFloat(*prm, 152) : 0.0f;
    physInit(chr.body, &chr.frame.position, &chr.collider, radius);
    chr.body.heading = &chr.frame.forward;
    if (prm != nullptr) {
        ChrCollider& c = chr.collider;
        c.owner = &chr;
        const float x = recordFloat(*prm, 156);
        const float z = recordFloat(*prm, 164);
        c.heightOffset = recordFloat(*prm, 160);
        // Halves of -1 mark a round collider with x as its radius. Otherwise the collider is a box
        // and the radius reaches its corners: halves 3 and 4 give radius 5.
        if (x == 0.0f || z < 0.0f) {
            c.radius = x;
            c.halfX = c.halfZ = -1.0f;
        } else {
            c.halfX = x;
            c.halfZ = z;
            c.radius = std::sqrt(x * x + z * z);
        }
        c.top = c.heightOffset + chr.frame.position.y;
        const float a = recordFloat(*prm, 168);
        // A negative value here means no hit volume, and hitVolume keeps the -1 that spawn gave
        // it. The third value then chooses the shape: zero or more is the depth of a box, negative
        // means a cylinder.
        if (a >= 0.0f) {
            const float b = recordFloat(*prm, 172);
            const float cDepth = recordFloat(*prm, 176);
            chr.hitVolume = cDepth >= 0.0f ? hitVolumeTable().addBoxVolume(b, a, cDepth, &chr)
                                           : hitVolumeTable().addCylinderVolume(a, b, &chr);
        }
    }
    if (chr.tag == chrTagFromText("E03B") || chr.tag == chrTagFromText("E09B")) chr.scale = {0.5f, 0.5f, 0.5f};
    if (radius == 0.0f || chrHasFixedBody(chr.tag)) chr.body.gravityScale = 0.0f;
    chr.ai.start(&chr);
}

// What leaves the game with a removed character.
void removalSteps(Chr& chr) {
    // The ObjData is tested before the kind, because placed objects of other kinds also answer to
    // the world-object row.
    if (chr.object) {
        if (const auto removed = chrKindOps(Chr::WorldObject).removed) removed(chr);
    } else if (chr.kind == Chr::Npc) {
        npcRemoveExtras(chr);
    }
    if (chr.hitVolume >= 0) hitVolumeTable().releaseVolume(chr.hitVolume);
    hitVolumeTable().forgetChr(&chr);
    // Balances enemyKindsOnSpawn in spawn, under the same test of the kind; a change to one test
    // needs the same change in the other.
    if (chr.kind <= Chr::Enemy) enemyKindsOnDespawn(chr.tag);
}

}  // namespace

CharacterList::~CharacterList() {
    // The live list holds plain pointers into owners, so it is emptied before the characters are
    // destroyed.
    live.clear();
    owners.clear();
}

// Asks the item and world-object rows first and falls back to the tag's first letter. A character
// spawned without activation is owned but not live, and the next purge that removes somebody frees
// it too, unless it is the player or has been activated by then.
Chr* CharacterList::spawn(uint32_t tag, bool doActivate) {
    const char first = static_cast<char>(tag & 0xff);
    Chr* chr = nullptr;
    uint32_t kind = Chr::Player;
    bool madeByKind = false;  // by the spawn of another area's kind
    for (const uint32_t k : {Chr::Item, Chr::WorldObject}) {
        const ChrKindOps& ops = chrKindOps(k);
        // A claimed tag ends the search even when its spawn returns null; it is then dropped at
        // the null test below and never tried by letter.
        if (ops.claims == nullptr || ops.spawn == nullptr || !ops.claims(tag)) continue;
        chr = adopt(ops.spawn(tag));
        kind = k;
        madeByKind = true;
        break;
    }
    if (!madeByKind) {
        int count = 0;
        // Items, objects and characters already marked as removed do not use up places, so a slot
        // is free again before purge has run.
        for (const std::unique_ptr<Chr>& c : owners)
            if (c->kind <= Chr::Enemy && !c->object && c->itemLink == nullptr && !c->removed()) ++count;
        if (count >= kMaxCharacters) {
            logLine("chr: spawn dropped " + printableTag(tag) + " (character list full, 0x20)");
            return nullptr;
        }
        bool classed = true;
        if (first == 'E')
            kind = Chr::Enemy;
        else if (first == 'C')
            kind = (tag == chrTagFromText("C00A") || tag == chrTagFromText("C01A")) ? Chr::Player : Chr::Npc;
        else
            classed = false;
        if (classed) {
            owners.push_back(std::make_unique<Chr>());
            chr = owners.back().get();
            chr->state = 0;
            chr->modelFlags = 0x40000010;
            chr->id = nextId++;
            chr->hitVolume = -1;
            // Radius 0 only gives the body a defined state; chrSetupFromParams calls physInit
            // again with the radius of the record.
            physInit(chr->body, &chr->frame.position, &chr->collider, 0.0f);
            chr->reaction.request(ChrReaction::Loading, 0, 0);
            chr->bodyGroup = bodyGroupForTag(tag);
        }
    }
    if (chr == nullptr) {
        logLine("chr: spawn dropped " + printableTag(tag) + " (no class for tag)");
        return nullptr;
    }
    if (doActivate) activate(chr);
    chr->flags |= Chr::kFlagInWorld;
    // Kind and tag must be in place before the set-up calls below, since chrSetupFromParams
    // compares the tag to choose scale and gravity.
    chr->kind = kind;
    chr->tag = tag;
    if (!madeByKind) chrSetupFromParams(*chr);
    if (const auto setup = chrKindOps(kind).setup) setup(*chr);
    if (kind <= Chr::Enemy) enemyKindsOnSpawn(tag);
    return chr;
}

// Letters are raised to upper case, and a missing fourth character becomes 'A': "e03" spawns E03A.
// Gaps before the fourth stay zero bytes, so null or empty text gives three zero bytes and 'A'.
// Characters after the fourth are ignored.
Chr* CharacterList::spawnNamed(const char* text, bool doActivate) {
    uint32_t tag = 0;
    for (int i = 0; i < 4; ++i) {
        char c = 'A';
        if (text != nullptr && text[0] != '\0') {
            c = *text++;
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        } else if (i < 3) {
            c = '\0';
        }
        tag |= static_cast<uint32_t>(static_cast<uint8_t>(c)) << (8 * i);
    }
    return spawn(tag, doActivate);
}

Chr* CharacterList::adopt(std::unique_ptr<Chr> chr) {
    if (!chr) return nullptr;
    // An id of 0 means the kind's spawn gave none; an id it did set is kept.
    if (chr->id == 0) chr->id = nextId++;
    owners.push_back(std::move(chr));
    return owners.back().get();
}

void CharacterList::activate(Chr* chr) {
    if (chr == nullptr) return;
    // Growing early and in large steps makes reallocation rare, but it can still happen here, so
    // iterators into live do not survive an activation.
    if (live.capacity() - live.size() < kLiveHeadroom) live.reserve(live.size() + kLiveGrowth);
    live.push_back(chr);
}

// Closes the gaps in place and keeps the order of the remaining characters. The removal steps run
// while the character still exists; memory is freed only at the end.
void CharacterList::purge() {
    size_t kept = 0;
    for (size_t i = 0; i < live.size(); ++i) {
        Chr* chr = live[i];
        // The player stays live and owned even when marked as removed.
        if (chr->removed() && chr != player) {
            removalSteps(*chr);
            continue;
        }
        live[kept++] = chr;
    }
    if (kept == live.size()) return;
    // Must come before the owners are searched: after the compaction the tail still holds old
    // pointers. With A, B, C and C removed, slot 2 still points at C and would keep it owned.
    live.resize(kept);  // keeps the capacity
    std::erase_if(owners, [&](const std::unique_ptr<Chr>& c) {
        return c.get() != player && std::find(live.begin(), live.end(), c.get()) == live.end();
    });
}

void CharacterList::clearKeepPlayer() {
    for (Chr* chr : live)
        if (chr != player) removalSteps(*chr);
    // Looked up before the list is emptied, so a player that was not live does not become live
    // through the clearing.
    const bool playerLive = player != nullptr && std::find(live.begin(), live.end(), player) != live.end();
    live.clear();
    if (playerLive) live.push_back(player);
    std::erase_if(owners, [&](const std::unique_ptr<Chr>& c) { return c.get() != player; });
}

void CharacterList::clear() {
    // Drops all hit volumes at once instead of releasing them one by one. The removal steps do not
    // run here, so neither the kind rows nor the enemy kinds hear of these characters.
    hitVolumeTable().clear();
    live.clear();
    owners.clear();
    player = nullptr;
}

std::string chrTagText(const Chr& chr) { return chrTagString(chr.tag); }

// Compares addresses only and reads nothing from the character.
bool chrIsLive(const Chr* chr) {
    const std::vector<Chr*>& live = characterList().live;
    return chr != nullptr && std::find(live.begin(), live.end(), chr) != live.end();
}

}  // namespace zimbrel::game

// Everything the talk system asks of the running game: characters, items,
// sound, lights, the camera's crossfade, events and files. The talk logic only
// reaches the game through this interface, so tests drive it with a fake world
// and the game installs its own (talkInstallGame).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "alchemy/vec3.h"

namespace zimbrel::game {

struct Chr;

// An item as the talk system remembers it: 0, an item record with bit 0 set,
// or a character (an item lying in the world, or any character) with bit 0
// clear. The world checks a handle against its live items and characters
// before it reads through it.
using TalkItemHandle = uint64_t;

struct ItemInstance;
inline TalkItemHandle talkItemHandle(const ItemInstance* item) {
    return item != nullptr ? static_cast<TalkItemHandle>(reinterpret_cast<uintptr_t>(item)) | 1u : 0u;
}
inline TalkItemHandle talkCharacterHandle(const Chr* chr) {
    return static_cast<TalkItemHandle>(reinterpret_cast<uintptr_t>(chr));
}

struct TalkItemInfo {
    int32_t word = 0;
    uint32_t code = 0;  // four characters, first in the low byte
    int32_t category = 0;
    int32_t attackBase = 0;
    int32_t defenceBase = 0;
    int32_t attackModifier = 0;
    int32_t defenceModifier = 0;
    uint32_t stateBits = 0;
};

// One row of a character's hit memory.
struct TalkHitRecord {
    const Chr* attacker = nullptr;
    uint32_t damage = 0;
    uint32_t stateBits = 0;
};

class TalkWorld {
public:
    static constexpr int kHitRows = 32;

    virtual ~TalkWorld() = default;

    virtual bool isGameScene() = 0;
    virtual bool isItemMenuOpen() = 0;
    virtual bool isMenuOpen() = 0;
    virtual bool isPaused() = 0;
    virtual bool isSystemMessageOpen() = 0;
    virtual uint32_t floorFlags() = 0;
    virtual bool isEventRunning() = 0;
    virtual int32_t isEventMode() = 0;
    virtual int32_t floorNumber() = 0;
    virtual int32_t floorLevel() = 0;
    virtual uint32_t runFlags() = 0;
    virtual bool isFading() = 0;
    virtual bool optionFlag() = 0;
    virtual uint32_t padPressed() = 0;
    virtual uint32_t talkButton() = 0;
    virtual float stickDeflection() = 0;

    virtual int32_t characterCount() = 0;
    virtual Chr* characterAt(int32_t index) = 0;
    virtual Chr* player() = 0;
    virtual int32_t characterKind(const Chr* chr) = 0;
    virtual uint32_t characterCode(const Chr* chr) = 0;
    virtual void position(const Chr* chr, alchemy::Vec3& out) = 0;
    virtual void setPosition(Chr* chr, const alchemy::Vec3& position) = 0;
    virtual void facing(const Chr* chr, alchemy::Vec3& out) = 0;
    // -2 off the floor grid, the room number in a room, -1 in a corridor.
    virtual int32_t roomId(const Chr* chr) = 0;
    virtual int32_t hp(const Chr* chr) = 0;
    virtual int32_t hpMax(const Chr* chr) = 0;
    virtual int32_t vt(const Chr* chr) = 0;
    virtual int32_t vtMax(const Chr* chr) = 0;

    virtual TalkItemHandle heldItem(const Chr* chr) = 0;
    virtual TalkItemHandle entityItem(const Chr* chr) = 0;
    virtual TalkItemInfo itemInfo(TalkItemHandle handle) = 0;
    virtual void setItemFlags(TalkItemHandle handle, uint32_t bits) = 0;

    virtual void playBodyAnimation(Chr* chr, int32_t mode, std::string_view name, float start, float rate) = 0;
    virtual void startAction(Chr* chr, std::string_view name) = 0;
    // Fills `out` with kHitRows rows and returns kHitRows, or 0 when the character has no live hit.
    virtual int32_t hitRecords(const Chr* chr, TalkHitRecord* out) = 0;

    virtual int32_t roomClass(int32_t room) = 0;
    virtual int32_t floorValue() = 0;
    virtual float roomOrigin(int32_t room, int32_t axis) = 0;
    virtual uint32_t itemMenuTargetNpc() = 0;
    virtual TalkItemHandle itemMenuGivenItem() = 0;
    virtual void clearItemMenuTarget() = 0;
    virtual int32_t storageCount() = 0;
    virtual int32_t countSetFlags() = 0;

    virtual void playVoice(int32_t voice) = 0;
    virtual void playVoiceHeld(int32_t voice) = 0;
    virtual void setMusicLevel(float level, int32_t fade) = 0;
    // 4 while the voice plays (3 counts the same), 0, 6 or 7 once it is over.
    virtual int32_t voiceStatus() = 0;
    virtual void stopVoice() = 0;
    virtual void setVoiceVolume(float volume) = 0;
    virtual uint32_t playSe(int32_t sound) = 0;
    virtual int32_t spawnEffect(int32_t effect, const float position[4]) = 0;

    virtual void lightDirection(alchemy::Vec3& out) = 0;
    virtual void setLightDirection(const alchemy::Vec3& direction) = 0;
    virtual bool isFloorReady() = 0;
    virtual void requestCrossfade() = 0;
    // Replaces `out` with the file's bytes; false (out unchanged) when it cannot be read.
    virtual bool readTalkFile(std::string_view path, std::vector<uint8_t>& out) = 0;
};

// The installed world, null before talkInstallGame.
TalkWorld* talkWorld();
void setTalkWorld(TalkWorld* world);

}  // namespace zimbrel::game

// The talk world over the running game: the character list, the item records,
// the sound system, the light sets, the event state and the installed files.
#include "game/world/game_talk_world.h"

#include <algorithm>

#include "audio/game_sound_manager.h"
#include "audio/sound_manager.h"
#include "audio/sound_system.h"
#include "data/asset_paths.h"
#include "game/chr/chr.h"
#include "game/chr/chr_runtime.h"
#include "game/chr/chr_tag.h"
#include "game/chr/npc_extras.h"
#include "game/combat/attack_table.h"
#include "game/effects/effects_world.h"
#include "game/events/event_mode.h"
#include "game/events/scene_lights.h"
#include "game/floor/dungeon.h"
#include "game/floor/floor_info.h"
#include "game/floor/floor_rules.h"
#include "game/items/item_menu.h"
#include "game/items/items.h"
#include "game/objects/game_adapter.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_config.h"
#include "game/shell/game_flags.h"
#include "game/shell/scene.h"
#include "game/shell/scene_manager.h"
#include "game/ui2d/screen_fade.h"
#include "game/ui2d/system_message.h"
#include "game/ui2d/ui_status.h"
#include "game/world/game_runtime.h"
#include "game/world/game_scene.h"
#include "game/world/game_scene_services.h"
#include "platform/base_folders.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

// Bit 2 of the option bits, value 4, which optionFlag tests.
constexpr uint32_t kOptionTalkCamera = 1u << 2;

// Both ends are included, so {365, 365} stands for one flag and {300, 361} for 62.
struct FlagRun {
    uint32_t first;
    uint32_t last;
};
// The item-found flags of the item list: 310 flags.
constexpr FlagRun kItemFoundFlags[] = {
    {300, 361}, {365, 365}, {369, 387}, {391, 403}, {407, 409}, {413, 416}, {420, 446},
    {450, 474}, {478, 499}, {503, 530}, {534, 559}, {563, 585}, {589, 611}, {615, 648},
};

// Compares addresses only and never reads through the pointer, so it can be asked about a
// character that has since been freed. The search is linear over the live list.
bool isLive(const Chr* chr) {
    if (chr == nullptr) return false;
    const std::vector<Chr*>& live = characterList().live;
    return std::find(live.begin(), live.end(), chr) != live.end();
}

// The item record of an item handle, when it is one and the item rules still own it.
ItemInstance* itemOf(TalkItemHandle handle) {
    // Bit 0 of a handle tells the two kinds apart: set for an item, clear for a character. Record
    // addresses are even, so the bit is free to carry this. The handle 0x1001 names the item at
    // 0x1000.
    if ((handle & 1u) == 0) return nullptr;
    auto* item = reinterpret_cast<ItemInstance*>(static_cast<uintptr_t>(handle & ~TalkItemHandle{1}));
    // A handle can outlive its item, so ownership is checked before anyone reads the record; a
    // stale handle gives null.
    return itemsGame().owns(item) ? item : nullptr;
}

// The character of a character handle, when it is still live.
const Chr* chrOf(TalkItemHandle handle) {
    // Zero means no character and an odd value is an item handle; both are refused before the
    // cast.
    if (handle == 0 || (handle & 1u) != 0) return nullptr;
    const auto* chr = reinterpret_cast<const Chr*>(static_cast<uintptr_t>(handle));
    return isLive(chr) ? chr : nullptr;
}

// Holds no fields: each call reads the running game's own records. Items and characters cross this
// interface as plain integer handles, which itemOf and chrOf check again at every use, so a script
// may keep one after its owner is gone.
class GameTalkWorld final : public TalkWorld {
public:
    bool isGameScene() override { return SceneManager::instance().currentId == sceneIdPack("Game...."); }
    bool isItemMenuOpen() override { return itemMenuIsOpen(); }
    bool isMenuOpen() override { return uiMenuPageOpen(); }
    bool isPaused() override { return FrameState::instance().isPausedOrSkipping(); }
    bool isSystemMessageOpen() override { return SystemMessage::instance().isOpen != 0; }
    uint32_t floorFlags() override {
        // Between floors there is no dungeon, and the flags then read as 0.
        const Dungeon* dungeon = currentDungeon();
        return dungeon != nullptr ? floorEffectiveFlags(dungeon->flags) : 0u;
    }
    bool isEventRunning() override { return eventIsRunning(); }
    int32_t isEventMode() override { return eventModeActive() ? 1 : 0; }
    int32_t floorNumber() override { return gameRuntime().currentFloor; }
    int32_t floorLevel() override { return game::floorLevel(gameRuntime().currentFloor); }
    uint32_t runFlags() override {
        const ChrGameRuntime* runtime = chrGameRuntime();
        return runtime != nullptr ? runtime->runFlags : 0u;
    }
    bool isFading() override { return !ScreenFade::instance().isIdle(); }
    bool optionFlag() override { return (GameConfig::instance().optionBits & kOptionTalkCamera) != 0; }
    uint32_t padPressed() override { return padState().pressed; }
    uint32_t talkButton() override { return ButtonMap::instance().buttons[0]; }
    // 0 within 80 of the centre, (r - 80) / 48 beyond.
    float stickDeflection() override { return padState().leftStick.magnitude; }

    // Counts the raw live list, removed characters included, so that the count matches the indices
    // characterAt takes.
    int32_t characterCount() override { return static_cast<int32_t>(characterList().live.size()); }
    Chr* characterAt(int32_t index) override {
        const std::vector<Chr*>& live = characterList().live;
        if (index < 0 || static_cast<size_t>(index) >= live.size()) return nullptr;
        Chr* chr = live[static_cast<size_t>(index)];
        // A removed character still holds its index but reads as null. A loop up to characterCount
        // must therefore test each result rather than stop at the first null.
        return chr != nullptr && !chr->removed() ? chr : nullptr;
    }
    Chr* player() override { return characterList().player; }
    // Null gives -1 here and code 0 below, so callers may pass on a characterAt result untested.
    int32_t characterKind(const Chr* chr) override { return chr != nullptr ? static_cast<int32_t>(chr->kind) : -1; }
    uint32_t characterCode(const Chr* chr) override { return chr != nullptr ? chr->tag : 0u; }
    // From here to vtMax the character is read without a null test, so the caller must pass a
    // valid one.
    void position(const Chr* chr, alchemy::Vec3& out) override { out = chr->frame.position; }
    void setPosition(Chr* chr, const alchemy::Vec3& position) override { chr->frame.position = position; }
    void facing(const Chr* chr, alchemy::Vec3& out) override { out = chr->frame.forward; }
    int32_t roomId(const Chr* chr) override {
        // Three kinds of answer: -2 without a map cell, -1 when bits 12 to 15 of the cell word are
        // not 1, otherwise the low four bits as a room from 0 to 15. The word 0x1003 gives room 3,
        // and 0x2003 gives -1.
        if (chr->cell == nullptr) return -2;
        const uint32_t word = *chr->cell;
        return ((word >> 12) & 0xFu) == 1u ? static_cast<int32_t>(word & 0xFu) : -1;
    }
    int32_t hp(const Chr* chr) override { return chr->status.hp; }
    int32_t hpMax(const Chr* chr) override { return chr->status.effectiveMaxHp(); }
    int32_t vt(const Chr* chr) override { return chr->status.vt; }
    int32_t vtMax(const Chr* chr) override { return chr->status.effectiveMaxVt(); }

    TalkItemHandle heldItem(const Chr* chr) override { return chr != nullptr ? talkItemHandle(chr->heldItem) : 0u; }
    TalkItemHandle entityItem(const Chr* chr) override {
        if (chr == nullptr) return 0;
        // A character linked to an item answers with the item's handle, any other with its own.
        // itemInfo accepts both, so the caller need not know which it got.
        return chr->itemLink != nullptr ? talkItemHandle(chr->itemLink) : talkCharacterHandle(chr);
    }
    TalkItemInfo itemInfo(TalkItemHandle handle) override {
        TalkItemInfo info;
        // The two handle kinds exclude each other. An item fills every field set here, a character
        // only the word and the code, and a stale or zero handle returns the record with its
        // defaults.
        if (const ItemInstance* item = itemOf(handle)) {
            info.word = static_cast<int32_t>(item->recordKind);
            info.code = item->code;
            info.category = item->category;
            info.attackBase = item->attackBase;
            info.defenceBase = item->defenseBase;
            info.attackModifier = item->attackMod;
            info.defenceModifier = item->defenseMod;
            info.stateBits = item->state;
        } else if (const Chr* chr = chrOf(handle)) {
            info.word = static_cast<int32_t>(chr->kind);
            info.code = chr->tag;
        }
        return info;
    }
    void setItemFlags(TalkItemHandle handle, uint32_t bits) override {
        // Bits are only added, never cleared, and a handle whose item is gone is ignored.
        if (ItemInstance* item = itemOf(handle)) item->state |= bits;
    }

    void playBodyAnimation(Chr* chr, int32_t mode, std::string_view name, float start, float rate) override {
        // A string view need not end in a zero byte, but npcPlayPartAnim takes a C string, hence
        // the copy.
        const std::string clip(name);
        // A nonzero mode goes to the part animation player. Mode 0 looks through the body model's
        // own clips for an exact name and blends to the first match; an unknown name is only
        // logged and the current animation goes on.
        if (mode != 0) {
            npcPlayPartAnim(*chr, mode, clip.c_str(), start, rate);
            return;
        }
        const std::vector<alchemy::AnimClip>& clips = chr->model.clips;
        for (size_t i = 0; i < clips.size(); ++i) {
            if (clips[i].name != clip) continue;
            chr->model.anim.blendTo(start, rate, static_cast<int32_t>(i), 0);
            return;
        }
        logLine("talk: body animation " + clip + " not in " + chrTagText(*chr));
    }
    void startAction(Chr* chr, std::string_view name) override {
        // Action names have at most eight characters and may be padded with zero bytes, so the
        // name ends at whichever comes first. "standing_up" becomes "standing", and "walk"
        // followed by four zero bytes becomes "walk". When there is no zero byte, find returns the
        // largest size and the minimum ignores it.
        const std::string_view cut = name.substr(0, std::min(name.find('\0'), std::min<size_t>(name.size(), 8)));
        if (!chr->runner.play(cut))
            logLine("talk: ACT action " + std::string(cut) + " not started on " + chrTagText(*chr));
    }
    // Only the first volume owned by the character counts. The result is either 0, with out
    // untouched, or kHitRows, with every row written, so out must have room for kHitRows records.
    int32_t hitRecords(const Chr* chr, TalkHitRecord* out) override {
        for (const HitVolume& volume : attackTable().hitVolumes) {
            if (volume.owner != chr) continue;
            const HitMemory& first = volume.memories[0];
            // The first row decides for all: it needs an attacker and the low two state bits equal
            // to 1. State 5 passes, state 3 does not.
            if (first.attacker == nullptr || (first.state & 3u) != 1u) return 0;
            for (int i = 0; i < kHitRows; ++i) out[i] = {first.attacker, first.hitWord, first.state};
            return kHitRows;
        }
        return 0;
    }

    int32_t roomClass(int32_t room) override {
        const Dungeon* dungeon = currentDungeon();
        // Without a dungeon, or with a room outside 0 to roomCount - 1, the answer is -1. This
        // also covers the negative values roomId can return.
        if (dungeon == nullptr || room < 0 || room >= dungeon->roomCount) return -1;
        return dungeon->rooms[static_cast<size_t>(room)].id;
    }
    // The floor layouts carry no talk value here: every floor reads 0.
    int32_t floorValue() override { return 0; }
    float roomOrigin(int32_t room, int32_t axis) override { return eventRoomOrigin(room, axis); }
    // The item menu's last hand-over: the character's code and the item given.
    uint32_t itemMenuTargetNpc() override { return itemsMenu().handOverTag; }
    TalkItemHandle itemMenuGivenItem() override { return talkItemHandle(itemsMenu().handOverItem); }
    // All bits set marks that there is no target, since 0 is what characterCode gives for null.
    // The item handed over stays as it is.
    void clearItemMenuTarget() override { itemsMenu().handOverTag = 0xFFFFFFFFu; }
    int32_t storageCount() override { return itemsStorage().count; }
    int32_t countSetFlags() override {
        const GameFlags& flags = GameFlags::instance();
        int32_t count = 0;
        // The runs skip the gaps between them, so flags such as 362 to 364 never add to the count.
        for (const FlagRun& run : kItemFoundFlags)
            for (uint32_t f = run.first; f <= run.last; ++f) count += flags.test(f) ? 1 : 0;
        return count;
    }

    void playVoice(int32_t voice) override {
        // The sound system plays the voice when one exists; otherwise the sound manager does. The
        // status, stop and volume calls below have no such fallback: without a system they report
        // 0 or do nothing.
        if (audio::SoundSystem* system = audio::currentSoundSystem())
            system->playVoice(1.0f, voice, false);
        else
            soundManager().playVoice(1.0f, voice);
    }
    void playVoiceHeld(int32_t voice) override {
        if (audio::SoundSystem* system = audio::currentSoundSystem())
            system->playVoiceFull(1.0f, voice);
        else
            soundManager().playVoice(1.0f, voice);
    }
    void setMusicLevel(float level, int32_t fade) override { soundManager().fadeBgmLevel(level, fade); }
    int32_t voiceStatus() override {
        audio::SoundSystem* system = audio::currentSoundSystem();
        return system != nullptr ? system->voiceState() : 0;
    }
    void stopVoice() override {
        if (audio::SoundSystem* system = audio::currentSoundSystem()) system->stopVoice();
    }
    void setVoiceVolume(float volume) override {
        if (audio::SoundSystem* system = audio::currentSoundSystem()) system->setVoiceVolume(volume);
    }
    uint32_t playSe(int32_t sound) override { return soundManager().playSe(1.0f, sound); }
    int32_t spawnEffect(int32_t effect, const float position[4]) override {
        // Only the first three of the four floats are used. The effect starts unrotated, with 100
        // on each scale axis.
        const alchemy::Vec3 at{position[0], position[1], position[2]};
        const alchemy::Vec3 rotation{0.0f, 0.0f, 0.0f};
        const alchemy::Vec3 scale{100.0f, 100.0f, 100.0f};
        return effectsWorld().spawn(0.0f, effect, &at, &rotation, &scale);
    }

    void lightDirection(alchemy::Vec3& out) override {
        const SceneLights& lights = sceneLights();
        // Reads the set that is current now, and setLightDirection writes to that same set. A
        // caller restoring a saved direction must do so before the current set changes.
        const auto& d = lights.sets[static_cast<size_t>(lights.current)].direction;
        out = {d[0], d[1], d[2]};
    }
    void setLightDirection(const alchemy::Vec3& direction) override {
        SceneLights& lights = sceneLights();
        lights.sets[static_cast<size_t>(lights.current)].direction = {direction.x, direction.y, direction.z};
    }
    bool isFloorReady() override { return gameSceneActive(); }
    void requestCrossfade() override { eventState().requestCrossfade(0.0f, 3); }
    bool readTalkFile(std::string_view path, std::vector<uint8_t>& out) override {
        data::AssetRoot root(assetsDir());
        // The floor's own pack is named only while a dungeon is loaded; before that the file is
        // looked up without one.
        if (currentDungeon() != nullptr) root.pack = data::assetFloorPack(gameRuntime().currentFloor);
        std::string reason;
        std::optional<std::vector<uint8_t>> bytes = root.readFile(path, &reason);
        // On failure out keeps its old contents, and the log line carries the reason if the reader
        // gave one.
        if (!bytes) {
            logLine("talk: cannot open " + std::string(path) + (reason.empty() ? "" : ": " + reason));
            return false;
        }
        out = std::move(*bytes);
        return true;
    }
};

}  // namespace

TalkWorld& gameTalkWorld() {
    static GameTalkWorld world;  // stateless: nothing to free or reset
    return world;
}

}  // namespace zimbrel::game

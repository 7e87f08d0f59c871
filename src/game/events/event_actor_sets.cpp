/*
 * Appends the animation clips of an IGB file to a character's clip list and remembers, per slot,
 * which range of the list they fill. A load first releases whatever the slot holds, then takes the
 * file from the kept list or reads it from disk. A release blanks the clip names and moves the
 * file to the kept list, where the next load of that code finds it. Slots and kept files both live
 * in the shared event state.
 */
#include "game/events/event_actor_sets.h"

#include <array>
#include <cstdio>

#include "alchemy/anim_clip.h"
#include "alchemy/igb_file.h"
#include "base_folders.h"
#include "game/events/event_mode.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

// The unsigned cast lets one comparison reject both ends: slot -1 becomes 4294967295, which is not
// below 4, so it gives null just as slot 4 does.
EventActorSet* setAt(int32_t slot) {
    if (static_cast<uint32_t>(slot) >= static_cast<uint32_t>(EventActorSets::kSets)) return nullptr;
    return &eventState().actorSets.sets[static_cast<size_t>(slot)];
}

// A file kept from a released set of the same code, taken out of the kept list.
std::unique_ptr<alchemy::IgbFile> takeKept(const std::string& code) {
    std::vector<EventKeptFile>& kept = eventState().actorSets.kept;
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->code != code) continue;
        // The file must be moved out before the erase, which destroys the entry and whatever it
        // still owns.
        std::unique_ptr<alchemy::IgbFile> file = std::move(it->file);
        kept.erase(it);
        return file;
    }
    return nullptr;
}

}  // namespace

// Defaulted here because the header only forward-declares IgbFile, and destroying a unique_ptr to
// it needs the complete type.
EventActorSets::EventActorSets() = default;
EventActorSets::~EventActorSets() = default;
EventActorSets::EventActorSets(EventActorSets&&) noexcept = default;
EventActorSets& EventActorSets::operator=(EventActorSets&&) noexcept = default;

void eventLoadActorSet(Chr& character, int32_t slot, const char* letters) {
    EventActorSet* set = setAt(slot);
    if (!set || !letters) return;
    // Releasing comes before the kept list is searched, so loading the same code into its own slot
    // again gets its file back without a disk read.
    if (set->inUse) eventReleaseActorSet(character, slot);
    std::array<char, 5> code{};
    for (size_t i = 0; i < 4 && letters[i] != '\0'; ++i) code[i] = letters[i];
    std::array<char, 80> path{};
    std::snprintf(path.data(), path.size(), "DATA/CHR/C00/C00A_%c%c%c%c.IGB", code[0], code[1], code[2], code[3]);
    std::unique_ptr<alchemy::IgbFile> file = takeKept(code.data());
    if (!file) {
        file = alchemy::makeIgbFile();
        std::string error;
        // On failure the slot stays empty, as its former set is already released by now.
        if (!file->load(assetsDir() / path.data(), &error)) {
            logLine(std::string("event: actor set ") + path.data() + ": " + error);
            return;
        }
    }
    alchemy::AnimClipList clips = alchemy::igbLoadAnimations(*file, alchemy::igbFindSkeleton(*file));
    std::vector<alchemy::AnimClip>& list = character.model.clips;
    // Taken before the append: with 40 clips in the list and 6 in the file, the range is first 40,
    // count 6, covering indexes 40 to 45.
    set->firstClip = list.size();
    set->clipCount = clips.size();
    for (alchemy::AnimClip& clip : clips) list.push_back(std::move(clip));
    set->file = std::move(file);
    set->code = code.data();
    set->character = ChrHandle(&character);
    set->inUse = true;
    logLine(std::string("event: actor set ") + letters + " " + std::to_string(set->clipCount) + " animations");
}

void eventReleaseActorSet(Chr& character, int32_t slot) {
    EventActorSet* set = setAt(slot);
    if (!set || !set->inUse) return;
    std::vector<alchemy::AnimClip>& list = character.model.clips;
    // Names are blanked only if the slot was loaded for this same character and the range still
    // fits its list; the slot itself is emptied either way.
    if (set->character.get() == &character && set->firstClip + set->clipCount <= list.size() && set->clipCount > 0) {
        // Erasing the entries instead would shift later clips and break the firstClip of sets
        // loaded after this one.
        for (uint64_t i = set->firstClip; i < set->firstClip + set->clipCount; ++i) list[i].name.clear();
    }
    // The file stays loaded: clips of it may still be playing; a later load of the code takes it back.
    if (set->file) eventState().actorSets.kept.push_back(EventKeptFile{set->code, std::move(set->file)});
    set->file.reset();
    set->code.clear();
    set->character = ChrHandle();
    set->firstClip = 0;
    set->clipCount = 0;
    set->inUse = false;
}

}  // namespace zimbrel::game

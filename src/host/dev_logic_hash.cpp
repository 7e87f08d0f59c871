/*
 * Reduces the state of the running game to one line of hashes per call and stores the lines in a
 * file, so that two runs can be compared line by line. Character state, animation state and
 * animation cache state go into separate hashes, which shows what kind of state differs, and a
 * total combines them with the random state and the event. The file object gathers lines in
 * memory, writes them to a temporary file and gives it the final name on a successful close.
 */
#include "host/dev_logic_hash.h"

#include <bit>
#include <cinttypes>
#include <cstdio>
#include <system_error>

#include "alchemy/actor_anim.h"
#include "game/chr/chr.h"
#include "game/events/event_mode.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_random.h"

namespace zimbrel {

// Hashes the exact bits, so the smallest rounding difference shows, and 0.0 and -0.0 count as
// different.
void Fnv64::f32(float v) { u32(std::bit_cast<uint32_t>(v)); }

namespace {

void vec3(Fnv64& h, const alchemy::Vec3& v) {
    h.f32(v.x);
    h.f32(v.y);
    h.f32(v.z);
}

void hashCharacter(Fnv64& body, Fnv64& anim, Fnv64& cache, const game::Chr& chr) {
    body.u32(chr.tag);
    body.u32(chr.kind);
    body.u32(chr.flags);
    for (float s : chr.scale) body.f32(s);
    vec3(body, chr.frame.position);
    vec3(body, chr.frame.right);
    vec3(body, chr.frame.up);
    vec3(body, chr.frame.forward);
    body.i32(chr.status.hp);
    // A runner without a current name adds nothing to the hash.
    if (const char* name = chr.runner.currentName())
        for (const char* c = name; *c != '\0'; ++c) body.u8(static_cast<uint8_t>(*c));
    body.u32(chr.runner.flags);
    hashAnimPlayer(anim, cache, chr.model.anim);
    // Parts without an actor are skipped; the others feed the same two hashes, in the order of the
    // list.
    for (const game::ChrModelPart& part : chr.model.parts)
        if (part.actor) hashAnimPlayer(anim, cache, part.actor->anim);
}

}  // namespace

void hashAnimPlayer(Fnv64& anim, Fnv64& cache, const alchemy::ActorAnim& player) {
    anim.i32(player.currentClip);
    anim.i64(player.clipTime());
    anim.f32(player.baseSpeed);
    // The blender's evaluation marks and each track's restart flag go into cache, apart from anim,
    // so a difference in these alone leaves the anim hash equal.
    cache.u64(player.blender.evaluatedTime());
    cache.u8(player.blender.evaluated() ? 1 : 0);
    for (const auto& track : player.blender.tracks()) {
        cache.u8(track->restart ? 1 : 0);
        anim.i32(track->clip);
        anim.i32(track->mode);
        anim.i32(track->kind);
        anim.i32(track->state);
        anim.f32(track->weight);
        anim.i64(track->localTime);
        anim.f32(track->speed);
        anim.i64(track->timeOffset);
        anim.i64(track->startTime);
        anim.f32(track->weightBase);
        anim.f32(track->weightSpan);
        anim.i64(track->fadeDuration);
        anim.i64(track->startOffset);
    }
}

LogicHashLine logicHashCompute() {
    LogicHashLine line;
    Fnv64 body, anim, cache;
    // The hashes run on from one character to the next, so the same characters in another order
    // give another result.
    for (const game::Chr* chr : game::characterList().live) {
        line.characters += 1;
        hashCharacter(body, anim, cache, *chr);
    }
    line.rng = game::gameRandomState();
    line.event = game::eventIsRunning() ? game::eventState().lastStarted : -1;
    // Works on a copy, so body is still reported alone. The tick and the character count are
    // printed but are not part of the total.
    Fnv64 total = body;
    total.u64(anim.value);
    total.u64(cache.value);
    total.u32(line.rng);
    total.i32(line.event);
    line.tick = game::FrameState::instance().tickCounter;
    line.total = total.value;
    line.body = body.value;
    line.anim = anim.value;
    line.cache = cache.value;
    return line;
}

std::string logicHashFormat(const LogicHashLine& line) {
    // With 32-bit ints the longest line is 149 characters, so the buffer has room to spare; new
    // fields must keep within it.
    char text[192];
    std::snprintf(text, sizeof text,
                  "%" PRIu64 " %016" PRIx64 " body=%016" PRIx64 " anim=%016" PRIx64 " cache=%016" PRIx64
                  " rng=%08" PRIx32 " ev=%d chr=%d\n",
                  line.tick, line.total, line.body, line.anim, line.cache, line.rng, line.event, line.characters);
    return text;
}

namespace {

// Gathered lines are written once they reach this size.
constexpr std::size_t kFlushBytes = 64 * 1024;

}  // namespace

// An owner that never calls close still gets a finished file, but a failure at this point goes
// unreported.
LogicHashFile::~LogicHashFile() {
    std::string ignored;
    close(&ignored);
}

bool LogicHashFile::open(const std::filesystem::path& path, std::string* errorText) {
    // A file still open is finished first, and its failure is not passed on. Clearing failure_
    // then lets the new file be written.
    close(nullptr);
    failure_.clear();
    path_ = os::followLinks(path);
    partial_ = path_;
    partial_ += os::kPartialSuffix;
    // What stands under the name is replaced at the end: a file only, never a pipe,
    // a device or a folder.
    std::error_code ec;
    const std::filesystem::file_status standing = std::filesystem::symlink_status(path_, ec);
    if (std::filesystem::exists(standing) && !std::filesystem::is_regular_file(standing)) {
        if (errorText) *errorText = std::filesystem::is_directory(standing) ? "is a folder" : "not a regular file";
        return false;
    }
    // The temporary file is made as every other one is: a link planted at its name is
    // refused, never written through.
    file_ = os::createPartialFile(partial_, errorText);
    if (!isOpen()) return false;
    // The old file goes only once the temporary one exists, so a failed creation leaves it alone.
    // From here until a successful close nothing stands under the name, so a run that dies cannot
    // leave old results looking new.
    if (std::filesystem::exists(standing) && !std::filesystem::remove(path_, ec)) {
        if (errorText) *errorText = ec.message();
        os::closeFile(file_);
        file_ = os::kInvalidFile;
        std::filesystem::remove(partial_, ec);
        return false;
    }
    return true;
}

void LogicHashFile::write(std::string_view text) {
    if (!isOpen()) return;
    pending_.append(text);
    if (pending_.size() >= kFlushBytes) flush();
}

void LogicHashFile::flush() {
    // After a failure nothing more is written: the file is short either way.
    if (failure_.empty() && !pending_.empty() && !os::writeAll(file_, pending_.data(), pending_.size()))
        failure_ = os::lastErrorMessage();
    // Cleared after a failure too, so the text does not pile up in memory; failure_ keeps the
    // first reason.
    pending_.clear();
}

bool LogicHashFile::close(std::string* errorText) {
    // Makes a second close harmless: it returns true and leaves errorText as it was.
    if (!isOpen()) return true;
    flush();
    os::closeFile(file_);
    file_ = os::kInvalidFile;
    std::string reason = failure_;
    // Each step runs only if the one before succeeded: the contents are synced before the rename,
    // and a failed write never gets the final name.
    if (reason.empty() && os::syncFile(partial_, &reason) && os::moveReplace(partial_, path_, &reason)) {
        // A bare file name has no parent path, so the current folder is synced instead.
        os::syncFolder(path_.has_parent_path() ? path_.parent_path() : std::filesystem::path("."));
        return true;
    }
    std::error_code ignored;
    std::filesystem::remove(partial_, ignored);
    if (errorText) *errorText = reason;
    return false;
}

void logicHashWrite(LogicHashFile& file) {
    // Tested before the hashes are computed, so a closed file costs no walk over the characters.
    if (file.isOpen()) file.write(logicHashFormat(logicHashCompute()));
}

}  // namespace zimbrel

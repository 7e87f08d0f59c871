// The logic hash of test runs: one line per logic tick condensing every live
// character, their animation players, the game's random state and the running
// event, so that two runs of one build can be compared line by line. The first
// differing line names the tick at which they part; the sub-hashes say roughly
// where (characters, animation state, or the blenders' evaluation caches).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "os.h"

namespace zimbrel::alchemy {
class ActorAnim;
}

namespace zimbrel {

// FNV-1a, 64 bits; values are folded least significant byte first.
struct Fnv64 {
    static constexpr uint64_t kStart = 0xcbf29ce484222325ull;
    static constexpr uint64_t kPrime = 0x100000001b3ull;
    uint64_t value = kStart;

    void byte(uint8_t v) { value = (value ^ v) * kPrime; }
    void u8(uint8_t v) { byte(v); }
    void u32(uint32_t v) {
        for (int k = 0; k < 4; ++k) byte(static_cast<uint8_t>(v >> (8 * k)));
    }
    void u64(uint64_t v) {
        for (int k = 0; k < 8; ++k) byte(static_cast<uint8_t>(v >> (8 * k)));
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void i64(int64_t v) { u64(static_cast<uint64_t>(v)); }
    void f32(float v);
};

struct LogicHashLine {
    uint64_t tick = 0;
    uint64_t total = Fnv64::kStart;
    uint64_t body = Fnv64::kStart;
    uint64_t anim = Fnv64::kStart;
    uint64_t cache = Fnv64::kStart;
    uint32_t rng = 0;
    int32_t event = -1;
    int32_t characters = 0;
};

// Folds one animation player: its clip and timing into anim, the blender's
// evaluation cache into cache, and every playing track, oldest first.
void hashAnimPlayer(Fnv64& anim, Fnv64& cache, const alchemy::ActorAnim& player);
// The line of the game's state as it is now.
LogicHashLine logicHashCompute();
std::string logicHashFormat(const LogicHashLine& line);

// The logic-hash file of a run: made at start-up, one line per tick, closed at
// shutdown. Lines are gathered and written in large pieces into the file's
// temporary name (os::kPartialSuffix); close flushes it and only then gives it its
// name. The file under its name is therefore whole: every line of a run that came to
// its end. A write that fails (a full disk) is kept and reported by close, which then
// removes the temporary file, so the run fails and leaves no short file that could
// pass for a run that ended early. A file of an earlier run under the name goes when
// the new one is made: it would pass for this run's.
class LogicHashFile {
public:
    LogicHashFile() = default;
    LogicHashFile(const LogicHashFile&) = delete;
    LogicHashFile& operator=(const LogicHashFile&) = delete;
    ~LogicHashFile();

    // Removes an earlier file under the name and creates the temporary one, never
    // waiting on a pipe; false, with the reason in `errorText`, when it cannot be made.
    bool open(const std::filesystem::path& path, std::string* errorText);
    bool isOpen() const { return file_ != os::kInvalidFile; }
    void write(std::string_view text);
    // Writes what is gathered, flushes it to the disk and renames it to the file's
    // name; false, with the reason, when any write failed (nothing is then left).
    bool close(std::string* errorText);

private:
    void flush();

    std::filesystem::path path_;     // the name the whole file gets
    std::filesystem::path partial_;  // where the lines are written meanwhile
    os::FileHandle file_ = os::kInvalidFile;
    std::string pending_;
    std::string failure_;  // the first failed write's reason
};

// Writes the line of the current tick into the open logic-hash file.
void logicHashWrite(LogicHashFile& file);

}  // namespace zimbrel

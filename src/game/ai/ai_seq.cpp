/*
 * Installs the enemy AI byte code, binds characters to it by tag and interprets it. aiSeqInstall
 * fills the one shared copy of the data; aiSeqStart looks up the character's sequence, runs its
 * start entry once and leaves the main entry in the runner, from which step then executes at each
 * tick. Position, call return and steering live in a local Run and are lost when the run ends,
 * while targets, flags and variables stay in the runner. The data must be installed before a
 * character starts, since a start without it leaves the runner with no entry.
 */
#include "game/ai/ai_seq.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "game/chr/chr.h"
#include "game/chr/chr_tag.h"
#include "game/floor/dungeon.h"
#include "game/shell/game_random.h"
#include "platform/file_status.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

using alchemy::Vec3;

// The head: op-budget word offset, a word not read, the tag-index offset, 12 bytes not read.
constexpr std::size_t kMinFileBytes = 24;
// Acts as the catch-all in the tag table: aiSeqStart stops on it whatever tag the character has.
constexpr uint32_t kDefaultTag = 0x20202020;  // "    "
constexpr float kPi = 3.1415927f;

// Operands follow the opcode byte unaligned, and the length differs by op, so each case of exec
// moves pc itself. End is handled in step before exec is called; a value not listed here faults
// the runner.
enum Op : uint8_t {
    End = 0,
    Play = 1,
    Jump = 2,
    JumpIfAction = 3,
    JumpIfCompare = 4,
    JumpIfTag = 5,
    Signal = 6,
    Label = 14,
    Nop = 15,
    Set = 16,
    Random = 18,
    Add = 19,
    Sub = 20,
    And = 21,
    ChooseTarget = 32,
    SteerRate = 33,
    SteerOffset = 34,
};

AiSeqData& data() { return aiState().data; }

// Kinds other than player and enemy pass this test even with 0 HP, so their AI keeps running.
bool fighterWithoutHp(const Chr& chr) {
    return (chr.kind == Chr::Player || chr.kind == Chr::Enemy) && chr.status.hp == 0;
}

bool tagBegins(const Chr& chr, const char* prefix) { return chrTagText(chr).rfind(prefix, 0) == 0; }

// The interpreter's locals for one run.
struct Run {
    uint32_t pc = 0;
    // 0 means no call is open. There is one slot, not a stack: a second call before the first
    // returns overwrites it.
    uint32_t returnPoint = 0;
    uint64_t ops = 0;
    // Set by SteerRate alone; a SteerOffset without a SteerRate in the same run turns nothing.
    bool steer = false;
    float steerRate = 0.0f;
    float steerOffset = 0.0f;
};

// Built anew for each step call and holds only references, so whatever must outlive a run has to
// be written to the runner.
class Interpreter {
public:
    Interpreter(AiSeqRunner& runner, const AiSeqData& d) : r_(runner), d_(d) {}

    // Executes the op at run.pc; false when the run must end (with result 0).
    bool exec(Run& run);

private:
    // A right or source operand: ids above 0xFFFFFE are values, the rest literals.
    uint32_t operand(uint32_t raw) { return raw > 0xFFFFFE ? r_.value(raw) : raw; }
    void store(uint32_t id, uint32_t value);
    bool compare(uint32_t kind, uint32_t left, uint32_t right) const;
    // Moves to `target` (a call stores the return point); false when the run ends.
    bool jump(Run& run, uint32_t target, uint8_t call, uint32_t next);
    void chooseTarget(uint8_t kind);
    void fault(const char* what, uint32_t at, uint32_t value);

    AiSeqRunner& r_;
    const AiSeqData& d_;
};

// Clearing the entry is what stops the AI, because step returns at once on entry 0. The faulted
// mark keeps aiSeqStart and runHitEntry from putting an entry back, and limits the log to one line
// until the next aiSeqStart.
void Interpreter::fault(const char* what, uint32_t at, uint32_t value) {
    r_.entry = 0;
    if (r_.faulted) return;
    r_.faulted = true;
    char text[160];
    std::snprintf(text, sizeof text, "ai: %s: %s 0x%x at offset %u; its AI stops",
                  aiPrintableName(chrTagText(*r_.chr), 4).c_str(), what, value, at);
    logLine(text);
}

// Only the variables, the flag and the mode can be written; a store to another id is dropped
// without a fault. The mode keeps the low two bits, so storing 5 gives mode 1.
void Interpreter::store(uint32_t id, uint32_t value) {
    if (id >= AiSeqRunner::kVar0 && id < AiSeqRunner::kVar0 + AiSeqRunner::kVarCount) {
        r_.vars[id - AiSeqRunner::kVar0] = value;
    } else if (id == AiSeqRunner::kIdFlag) {
        r_.flags = value != 0 ? (r_.flags | AiSeqRunner::kFlag) : (r_.flags & ~AiSeqRunner::kFlag);
    } else if (id == AiSeqRunner::kIdMode) {
        r_.flags = (r_.flags & ~AiSeqRunner::kModeMask) | ((value & 3u) << AiSeqRunner::kModeShift);
    }
}

// Operands compare as unsigned words, so a wrapped negative counts as very large. Kind 6 asks
// whether the two share a set bit, and an unknown kind is false, which falls through to the next
// op.
bool Interpreter::compare(uint32_t kind, uint32_t left, uint32_t right) const {
    switch (kind) {
        case 0: return left == right;
        case 1: return left != right;
        case 2: return left > right;
        case 3: return left >= right;
        case 4: return left < right;
        case 5: return left <= right;
        case 6: return (left & right) != 0;
        default: return false;
    }
}

bool Interpreter::jump(Run& run, uint32_t target, uint8_t call, uint32_t next) {
    // Target 0 is let through on purpose of the flow in step: a run whose pc becomes 0 ends with
    // result 0 and keeps its entry, so the next tick starts again from the top.
    if (target != 0 && target >= d_.bytes.size()) {
        fault("jump outside the file to", run.pc, target);
        return false;
    }
    if (call != 0) run.returnPoint = next;
    run.pc = target;
    return true;
}

// Kinds 2 and 3 roam, 3 with the far flag; 0 and 1 aim at the player; higher kinds drop the
// target. The value with id TargetKindId reports the outcome back to the byte code.
void Interpreter::chooseTarget(uint8_t kind) {
    Chr* player = characterList().player;
    if (kind == 2 || kind == 3) {
        r_.setTargetChr(nullptr);
        r_.flags = kind == 3 ? (r_.flags | AiSeqRunner::kFarRoam) : (r_.flags & ~AiSeqRunner::kFarRoam);
        // A character already roaming keeps its destination, so repeating this op each tick does
        // not pick a new one. When no destination is found the roaming flag stays clear and the
        // next run tries again.
        if ((r_.flags & AiSeqRunner::kRoaming) == 0 && aiPickRoamTarget(*r_.chr, r_.targetPoint)) {
            r_.nextPoint.x = AiSeqRunner::kClearedX;
            r_.flags = (r_.flags | AiSeqRunner::kRoaming) & ~AiSeqRunner::kNextPointSet;
        }
        return;
    }
    if (kind <= 1) {
        r_.setTargetChr(player);
        if (player != nullptr) r_.targetPoint = player->frame.position;
    } else {
        r_.setTargetChr(nullptr);
        r_.targetPoint.y = AiSeqRunner::kNoTarget;
    }
    r_.flags &= ~AiSeqRunner::kFarRoam;
    // Leaving the roaming state also discards the intermediate point, which belonged to the old
    // destination.
    if (r_.flags & AiSeqRunner::kRoaming) {
        r_.nextPoint.x = AiSeqRunner::kClearedX;
        r_.flags &= ~(AiSeqRunner::kRoaming | AiSeqRunner::kNextPointSet);
    }
}

bool Interpreter::exec(Run& run) {
    const uint32_t pc = run.pc;
    const uint8_t op = d_.u8(pc);
    switch (op) {
        case Play: {
            const std::string_view name = aiSeqReadString(pc + 1);
            // A name the character has no action for is skipped, and the run goes on with the next
            // op.
            if (r_.chr->runner.hasAction(name)) r_.chr->runner.play(name);
            // The 2 covers the opcode byte and the closing zero: a four-letter name advances pc by
            // 6.
            run.pc = pc + static_cast<uint32_t>(name.size()) + 2;
            return true;
        }
        case Jump: return jump(run, d_.u32(pc + 1), d_.u8(pc + 5), pc + 6);
        case JumpIfAction: {
            const std::string_view name = aiSeqReadString(pc + 1);
            const uint32_t at = pc + 1 + static_cast<uint32_t>(name.size()) + 1;
            const char* current = r_.chr->runner.currentName();
            // A single space stands for any action, so it tests whether something is playing at
            // all. With no current action the jump is not taken, whatever the name.
            const bool taken = current != nullptr && (name == " " || name == std::string_view(current));
            if (taken) return jump(run, d_.u32(at), d_.u8(at + 4), at + 5);
            run.pc = at + 5;
            return true;
        }
        case JumpIfCompare: {
            // The left word is always looked up as an id, while the right one may be a literal.
            // The op takes 15 bytes: opcode, two words, the compare kind, the target word and the
            // call byte.
            const uint32_t left = r_.value(d_.u32(pc + 1));
            const uint32_t right = operand(d_.u32(pc + 5));
            if (compare(d_.u8(pc + 9), left, right)) return jump(run, d_.u32(pc + 10), d_.u8(pc + 14), pc + 15);
            run.pc = pc + 15;
            return true;
        }
        case JumpIfTag: {
            // The console compares the two words as floats.
            const bool equal = std::bit_cast<float>(d_.u32(pc + 1)) == std::bit_cast<float>(r_.chr->tag);
            if (equal) return jump(run, d_.u32(pc + 5), d_.u8(pc + 9), pc + 10);
            run.pc = pc + 10;
            return true;
        }
        case Signal:
            // Leaves a mark that runHitEntry clears before its run and returns afterwards.
            r_.flags |= AiSeqRunner::kSignal;
            run.pc = pc + 1;
            return true;
        case Label: run.pc = pc + static_cast<uint32_t>(aiSeqReadString(pc + 1).size()) + 2; return true;
        case Nop: run.pc = pc + 5; return true;
        case Set:
        case Add:
        case Sub:
        case And: {
            const uint32_t dest = d_.u32(pc + 1);
            const uint32_t source = operand(d_.u32(pc + 5));
            uint32_t result = source;
            if (op == Add) result = r_.value(dest) + source;
            // Subtraction stops at 0 instead of wrapping, so 5 minus 7 gives 0; Add wraps at 32
            // bits.
            if (op == Sub) result = source > r_.value(dest) ? 0 : r_.value(dest) - source;
            if (op == And) result = r_.value(dest) & source;
            store(dest, result);
            run.pc = pc + 9;
            return true;
        }
        case Random: {
            // The operand is the highest result, inclusive. Scaling keeps the top half of the
            // product: operand 9 makes a range of 10, and a random word of 0x80000000 gives 5. The
            // range is 64 bits wide so that operand 0xFFFFFFFF plus 1 does not become 0.
            const uint64_t range = uint64_t{d_.u32(pc + 5)} + 1;
            store(d_.u32(pc + 1), static_cast<uint32_t>((range * randomNext(gameRandomState())) >> 32));
            run.pc = pc + 9;
            return true;
        }
        case ChooseTarget:
            chooseTarget(d_.u8(pc + 1));
            run.pc = pc + 2;
            return true;
        case SteerRate:
            run.steer = true;
            run.steerRate = std::bit_cast<float>(d_.u32(pc + 1));
            run.pc = pc + 5;
            return true;
        case SteerOffset:
            run.steerOffset = std::bit_cast<float>(d_.u32(pc + 1));
            run.pc = pc + 5;
            return true;
        default: fault("undefined opcode", pc, op); return false;
    }
}

// Runs only when a run reaches its final End, not when it stops on the budget, a fault or a jump
// to 0. Steering takes precedence: once a rate was set, the corridor facing below is not reached,
// even if the steering itself turns nothing.
void afterStep(AiSeqRunner& r, const Run& run) {
    Chr& chr = *r.chr;
    if (run.steer) {
        // Rates and offsets come from the file: ones that are not numbers turn nothing.
        if (r.targetPoint.y <= AiSeqRunner::kNoTarget || !std::isfinite(run.steerRate)) return;
        Vec3 direction;
        if (!aiSteer(chr, direction)) return;
        // Whole turns are dropped first: a huge offset would overflow into an infinite angle.
        if (run.steerOffset != 0.0f && std::isfinite(run.steerOffset))
            vec3RotatedY(std::fmod(run.steerOffset, 360.0f) * kPi / 180.0f, direction, direction);
        OrientFrame::turnToward(run.steerRate, chr.frame, direction, true);
        return;
    }
    if (r.targetChr() == nullptr) return;
    // Tags starting with E16 face away from the target while their flag is clear; those starting
    // with E19 face toward it in mode 0.
    if (tagBegins(chr, "E16") && (r.flags & AiSeqRunner::kFlag) == 0) {
        if (chr.cell != nullptr) aiFaceAlongCorridor(r, chr, false);
    } else if (r.mode() == 0 && tagBegins(chr, "E19") && chr.cell != nullptr) {
        aiFaceAlongCorridor(r, chr, true);
    }
}

// Tested before each op, so a budget of 0 executes nothing. Exceeding it is not a fault: step
// returns 0, the entry stays, and the next tick begins a fresh count.
bool budgetExceeded(const Run& run, const AiSeqData& d) { return run.ops >= d.opBudget; }

}  // namespace

uint8_t AiSeqData::u8(uint64_t offset) const { return offset < bytes.size() ? bytes[offset] : 0; }

// Assembled byte by byte as little-endian, because words in the file may start at any offset. The
// 64-bit offset keeps the end check from wrapping for offsets taken from the file.
uint32_t AiSeqData::u32(uint64_t offset) const {
    if (offset + 4 > bytes.size()) return 0;
    return uint32_t{bytes[offset]} | uint32_t{bytes[offset + 1]} << 8 | uint32_t{bytes[offset + 2]} << 16 |
           uint32_t{bytes[offset + 3]} << 24;
}

const AiSeqData& aiSeqData() { return data(); }

// The view points into the installed data, so it must not be kept across aiSeqInstall. A string
// without a closing zero runs to the end, which puts the pc of the op that read it past the data,
// and step then stops the runner.
std::string_view aiSeqReadString(uint32_t offset) {
    const std::vector<uint8_t>& bytes = data().bytes;
    if (offset >= bytes.size()) return {};
    const char* begin = reinterpret_cast<const char*>(bytes.data()) + offset;
    const size_t remaining = bytes.size() - offset;
    const void* zero = std::memchr(begin, 0, remaining);
    return {begin, zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - begin) : remaining};
}

// The limit counts input bytes, and an escaped byte takes four characters of output. The backslash
// is escaped as well, so a \x in the log cannot be mistaken for text from the data.
std::string aiPrintableName(std::string_view name, size_t limit) {
    std::string out;
    for (size_t i = 0; i < name.size() && i < limit; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        }
    }
    return out;
}

bool aiSeqInstall(std::vector<uint8_t> bytes, std::string* error) {
    AiSeqData& d = data();
    if (bytes.size() < kMinFileBytes) {
        // A short file also discards the data installed before it, so characters started
        // afterwards get no entry.
        d = AiSeqData{};
        if (error) *error = "AISEQ.BIN truncated";
        return false;
    }
    aiClearWaypoints();
    d.bytes = std::move(bytes);
    d.tagIndex = d.u32(8);
    // The first word is the offset of the budget, not the budget. An offset outside the file reads
    // as 0, and with that budget no op runs.
    const uint32_t budget = d.u32(d.u32(0));
    d.opBudget = std::min(budget, AiSeqData::kMaxOpBudget);
    if (budget > AiSeqData::kMaxOpBudget) {
        logLine("ai: op budget " + std::to_string(budget) + " clamped to " + std::to_string(AiSeqData::kMaxOpBudget));
    }
    return true;
}

// When the file cannot be read, the data installed earlier stays in use; only aiSeqInstall
// replaces it.
bool aiSeqLoad(const std::filesystem::path& root, std::string* error) {
    std::string reason;
    std::optional<std::vector<uint8_t>> bytes = readWholeFile(root / "DATA" / "AI" / "AISEQ.BIN", &reason);
    if (!bytes) {
        if (error) *error = "DATA/AI/AISEQ.BIN: " + reason;
        return false;
    }
    return aiSeqInstall(std::move(*bytes), error);
}

Chr* AiSeqRunner::targetChr() const {
    if (targetChrId == 0) return nullptr;
    // By id, so that a freed target reads as none.
    for (const std::unique_ptr<Chr>& owned : characterList().owners)
        if (owned->id == targetChrId) return owned.get();
    return nullptr;
}

void AiSeqRunner::setTargetChr(const Chr* target) { targetChrId = target != nullptr ? target->id : 0; }

void AiSeqRunner::setPendingAction(const char* name, size_t length) {
    pendingAction.fill(0);
    // A name that fills the whole array has no closing zero, which is why step measures it with
    // strnlen.
    std::memcpy(pendingAction.data(), name, std::min(length, pendingAction.size()));
}

void AiSeqRunner::start(Chr* holder) { aiSeqStart(*this, holder); }

void aiSeqStart(AiSeqRunner& runner, Chr* chr) {
    runner.chr = chr;
    runner.setTargetChr(nullptr);
    runner.targetPoint.y = AiSeqRunner::kNoTarget;
    runner.entry = 0;
    runner.flags = 0;
    runner.faulted = false;
    runner.losCountdown = 0;
    runner.randomValue = randomNext(gameRandomState());
    runner.pendingAction.fill(0);
    const AiSeqData& d = data();
    if (d.empty() || chr == nullptr) return;
    // The last entry read wins: the default tag ends the search, so it must come after the specific tags.
    uint32_t sequence = 0;
    // An entry is 8 bytes: the tag, then the offset of the sequence. Without a match the search
    // ends on the last entry and uses its sequence.
    for (uint64_t at = d.tagIndex; at < d.bytes.size(); at += 8) {
        const uint32_t tag = d.u32(at);
        sequence = d.u32(at + 4);
        if (tag == kDefaultTag || tag == chr->tag || at + 8 >= d.bytes.size()) break;
    }
    runner.sequenceBase = sequence;
    // A sequence begins with three words: the main entry at 0, the start entry at 4 and the hit
    // entry at 8. The start entry runs here, at spawn, without the per-tick checks. If it faults,
    // the main entry is not installed and the character stays without AI.
    runner.entry = d.u32(uint64_t{sequence} + 4);
    if (runner.entry != 0) runner.step(false);
    if (!runner.faulted) runner.entry = d.u32(sequence);
    runner.pendingAction.fill(0);
}

// Returns 1 when the run reached its final End and 0 otherwise. The start and hit entries pass
// false, which skips the gating, the countdown, the cache reset and the pending action.
int32_t AiSeqRunner::step(bool tick) {
    if (tick) ++steps;
    if (chr == nullptr || entry == 0) return 0;
    if (tick) {
        const Dungeon* dungeon = currentDungeon();
        if (dungeon == nullptr || (dungeon->flags & Dungeon::kFlagLaidOut) == 0) return 0;
        if (!chr->active() || fighterWithoutHp(*chr)) return 0;
        if (losCountdown != 0) --losCountdown;
        // Makes every cached operand be computed again in this tick. A hit entry does not reset
        // this and may reuse values already computed.
        cacheBits = 0;
        // A queued action plays before the byte code runs, so the sequence can already see it as
        // current. It is dropped afterwards even if the character has no such action.
        if (pendingAction[0] != 0) {
            const size_t length = strnlen(pendingAction.data(), pendingAction.size());
            const std::string name(pendingAction.data(), length);
            if (chr->runner.hasAction(name)) chr->runner.play(name);
            pendingAction.fill(0);
        }
    }
    const AiSeqData& d = data();
    Interpreter interpreter(*this, d);
    Run run;
    run.pc = entry;
    for (;;) {
        if (budgetExceeded(run, d)) return 0;
        // Must come before the End test: u8 reads 0 beyond the data, so running off the end would
        // otherwise pass for a normal End.
        if (run.pc >= d.bytes.size()) {
            entry = 0;
            faulted = true;
            return 0;
        }
        if (d.u8(run.pc) == End) {
            ++run.ops;
            // Inside a call, End resumes after the calling op and frees the return slot; the next
            // End then finishes the run.
            if (run.returnPoint == 0) {
                afterStep(*this, run);
                return 1;
            }
            run.pc = run.returnPoint;
            run.returnPoint = 0;
            continue;
        }
        if (!interpreter.exec(run)) return 0;
        ++run.ops;
        if (run.pc == 0) return 0;
    }
}

// Runs the hit entry in place of the main one and tells whether it executed a Signal op. A fault
// in it stops the main sequence too.
bool AiSeqRunner::runHitEntry() {
    // A runner that stopped stays stopped; otherwise its entry comes back as it was.
    if (chr == nullptr || entry == 0) return false;
    const uint32_t previous = entry;
    flags &= ~kSignal;
    entry = data().u32(uint64_t{sequenceBase} + 8);
    if (entry != 0) step(false);
    if (!faulted) entry = previous;
    return (flags & kSignal) != 0;
}

void aiBeginTick() {
    AiTickState& t = aiState().tick;
    t.playerInAt05 = false;
    const Chr* player = characterList().player;
    if (!data().empty() && player != nullptr) {
        const char* name = player->runner.currentName();
        // Four characters are compared, so longer action names that begin with them count as well.
        t.playerInAt05 = name != nullptr && std::strncmp(name, "AT05", 4) == 0;
    }
    t.roamingEnemies = 0;
    for (const Chr* c : characterList().live) {
        if (!c->removed() && c->kind == Chr::Enemy && c->active() && (c->ai.flags & AiSeqRunner::kRoaming) != 0)
            ++t.roamingEnemies;
    }
    ++t.aiTickCount;
    // Called last, so the hook sees the counts of this tick.
    if (aiState().tickEndHook) aiState().tickEndHook();
}

void aiFaceAlongCorridor(AiSeqRunner& runner, Chr& chr, bool toward) {
    if (chr.cell == nullptr) return;
    const uint32_t word = *chr.cell;
    const uint32_t shape = aicell::corridorShape(word);
    const Chr* target = runner.targetChr();
    if (aicell::cellClass(word) != aicell::kClassCorridor || shape > 5 || target == nullptr) return;
    const Vec3& p = chr.frame.position;
    const Vec3& t = target->frame.position;
    // Shapes 1, 4 and 5 run along x, and 0, 2 and 3 along z.
    const bool alongX = shape == 1 || shape == 4 || shape == 5;
    const bool beyond = alongX ? p.x > t.x : p.z > t.z;
    // With the character at x 10 and the target at x 50, beyond is false: toward gives the
    // positive direction, to the target, and away gives the negative one.
    const bool positive = beyond != toward;
    // (sin a, 0, cos a) of the yaws 90, -90, 0 and 180 degrees.
    const float sign = positive ? 1.0f : -1.0f;
    chr.frame.face(alongX ? Vec3{sign, 0.0f, 0.0f} : Vec3{0.0f, 0.0f, sign});
}

}  // namespace zimbrel::game

// Reading an event script into the event state: the text header, the room the
// script is placed in, the camera keys and the cue blocks. The file is outside
// input: every word is read through a bounds check, and words past its end read 0.
#include <cmath>
#include <cstdlib>
#include <string>

#include "alchemy/portable_math.h"
#include "audio/sound_folders.h"
#include "data/byte_reader.h"
#include "data/evt_timing.h"
#include "game/events/event_bindings.h"
#include "game/events/event_mode.h"
#include "game/shell/text_language.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

// A file starts with 2048 header bytes, then the room word and the entry word, and the stream
// begins at byte 2056. The minimum of 2060 leaves room for one stream word.
constexpr uint64_t kRoomWord = 2048;
constexpr uint64_t kEntryWord = 2052;
constexpr uint64_t kStreamStart = 2056;
constexpr uint64_t kMinimumSize = 2060;
// Each pass handles one code, so this caps how many codes are read from a script, whatever its
// length.
constexpr int kPassLimit = 32768;
// Slightly more than the exact factor, so a half turn comes out as about 180.09 degrees and not
// 180.
constexpr float kDegreesPerRadian = 57.32484f;  // 180 / 3.14, as the scripts were made with

// Codes 10 and 13 have no name here but are valid: loadScript takes 9 to 11 and 12 to 14 as ranges
// and uses the offset as the axis.
enum StreamOp : int32_t {
    kOpFrame = 1,
    kOpKey = 5,
    kOpMode = 6,
    kOpPosition = 7,
    kOpTarget = 8,
    kOpAngleX = 9,
    kOpAngleZ = 11,
    kOpWrapX = 12,
    kOpWrapZ = 14,
    kOpArc = 15,
    kOpCurve = 16,
    kOpCue = 20,
    kOpEnd = 201,
};

// The stream as words; a word past the end of the file reads 0.
class StreamWords {
public:
    // The subtraction is unsigned, so the bytes must reach kStreamStart or the count wraps to a
    // huge number; loadScript checks kMinimumSize first. One to three trailing bytes are dropped:
    // 2063 bytes give (2063 - 2056) / 4 = 1 word.
    explicit StreamWords(const std::vector<uint8_t>& bytes) : span_(bytes), count_((bytes.size() - kStreamStart) / 4) {}
    uint64_t count() const { return count_; }
    int32_t at(uint64_t index) const {
        if (index >= count_) return 0;
        return span_.i32(kStreamStart + index * 4);
    }

private:
    data::DataSpan span_;
    uint64_t count_;
};

// Going through uint32_t makes a word with its top bit set a large positive value: -1 becomes
// 4294967296.0, not -1.0.
float unsignedFloat(int32_t word) { return static_cast<float>(static_cast<uint32_t>(word)); }

alchemy::Vec3 wordsVec(const StreamWords& w, uint64_t p) {
    return {static_cast<float>(w.at(p)), static_cast<float>(w.at(p + 1)), static_cast<float>(w.at(p + 2))};
}

// The clamp keeps a rounded input such as 1.0000001 inside the range of acos. A NaN becomes 1
// through fmin and so gives 0 degrees.
float acosDegrees(float v) { return alchemy::portableAcos(std::fmax(-1.0f, std::fmin(1.0f, v))) * kDegreesPerRadian; }

// Key 0 is the view the event starts from.
void keyFromCurrentView(EventState& s) {
    // The eye is copied as it is, without roomOrigin, unlike the script positions, which are
    // relative to the room.
    EventCameraKey& key = s.keys[0];
    key = EventCameraKey{};
    key.position = s.cameraEye;
    const alchemy::Vec3& r = s.cameraRight;
    const alchemy::Vec3& u = s.cameraUp;
    // acos covers only half a turn, so the sign of a second component picks the other half. With r
    // = (0, 0, 1), acos gives about 90.05 and the positive r.z turns it into about 269.95.
    float y = acosDegrees(-r.x);
    if (r.z > 0.0f) y = 360.0f - y;
    // With y in the back half turn, u.z changes sign, so it is flipped before it decides the half
    // for x.
    const float uz = (y > 90.0f && y < 270.0f) ? -u.z : u.z;
    float x = acosDegrees(u.y);
    if (uz > 0.0f) x = 360.0f - x;
    float z = acosDegrees(r.x * u.x + r.y * u.y);
    if (r.y > 0.0f) z = 360.0f - z;
    key.angles = {x, y, z};
    s.cameraAngles = key.angles;
}

// The English script, or, with Japanese voices, the English texts on the Japanese timing.
void chooseTiming(std::vector<uint8_t>& bytes, const std::string& name, bool diagnostics) {
    // The environment variable counts only with diagnostics on; it then leaves the bytes as they
    // were read.
    if (diagnostics && std::getenv("ZIMBREL_EVT_ENGLISH_TIMING") != nullptr) return;
    if (stringsLanguage() == TextLanguage::Japanese || !audio::soundVoicesJapanese()) return;
    std::string reason = "no DATA/EVENT script";
    const std::vector<uint8_t> japanese = eventReadAsset("DATA/EVENT/" + name);
    if (japanese.size() >= kMinimumSize) {
        // Only a successful alignment replaces the bytes. Otherwise they stay unchanged and the
        // reason goes to the log.
        if (auto aligned = data::evtAlignJapaneseTiming(bytes, japanese, &reason)) {
            bytes = std::move(*aligned);
            logLine("event: " + name + " uses the Japanese timing (Japanese voices)");
            return;
        }
    }
    logLine("event: " + name + " keeps the English timing: " + reason);
}

void placeInRoom(EventState& s, int32_t roomCode) {
    // roomIndex holds the raw code until a room matches, and then the index of that room.
    // roomOrigin is written only on a match, with a height of 0.
    s.roomIndex = roomCode;
    if (roomCode == -1) return;
    const EventBindings& b = eventBindings();
    // The room callbacks may be unset: no roomCount means no rooms, and no roomId means no match.
    // At most 16 rooms are searched.
    const int32_t rooms = b.roomCount ? b.roomCount() : 0;
    for (int32_t k = 0; k < rooms && k < 16; ++k) {
        if (!b.roomId || b.roomId(k) != roomCode) continue;
        s.roomIndex = k;
        s.roomOrigin = {eventRoomOrigin(k, 0), 0.0f, eventRoomOrigin(k, 2)};
        return;
    }
}

}  // namespace

// Returns true once the stream has been read. The early failures leave the event state untouched,
// but too many cues return false after the header, keys and cues have been rewritten. scriptName
// must not be null, as it goes straight into a std::string.
bool EventState::loadScript(const char* scriptName) {
    if (!cameraMatrix) return false;
    const std::string name = scriptName;
    const std::string path = (stringsLanguage() == TextLanguage::Japanese ? "DATA/EVENT/" : "DATA/EVENT_EN/") + name;
    std::string reason;
    std::vector<uint8_t> bytes = eventReadAsset(path, &reason);
    if (bytes.size() < kMinimumSize) {
        if (reason.empty()) reason = std::to_string(bytes.size()) + " bytes, too short for a script";
        logLine("event: cannot read " + path + ": " + reason);
        return false;
    }
    chooseTiming(bytes, name, diagnostics);
    // Checked again because chooseTiming may have swapped the bytes, and the fixed offsets and the
    // StreamWords count below rely on the minimum size.
    if (bytes.size() < kMinimumSize) {
        logLine("event: cannot read " + path);
        return false;
    }
    const data::DataSpan file(bytes);
    for (size_t i = 0; i < kHeaderBytes; ++i) header[i] = static_cast<char>(bytes[i]);
    // Must come before the stream is read, since positions, targets and curve points all have
    // roomOrigin added.
    placeInRoom(*this, file.i32(kRoomWord));
    // The addition is done unsigned so the largest word wraps instead of overflowing a signed int;
    // a stored -1 gives 0.
    entryLimit = static_cast<int32_t>(static_cast<uint32_t>(file.i32(kEntryWord)) + 1u);
    for (EventCameraKey& key : keys) key = EventCameraKey{};
    for (EventCue& cue : cues) cue = EventCue{};
    // Runs after the keys are cleared. A script key stored in slot 0 then overwrites just the
    // fields it names, and the rest keep the current view.
    keyFromCurrentView(*this);

    const StreamWords w(bytes);
    const uint64_t n = w.count();
    uint64_t p = 0;
    int32_t currentFrame = 0;
    int32_t key = -1;
    int32_t cue = -1;
    bool firstKeyAtZero = true;
    bool stuck = false;
    // Null before the first key and for keys past the limit. The camera codes then store nothing,
    // but p still moves on by their full length, which keeps the stream in step.
    auto keyRecord = [&]() -> EventCameraKey* {
        return key >= 0 && key < kLoadedKeyLimit ? &keys[static_cast<size_t>(key)] : nullptr;
    };
    // The end code is tested here for the first word and after each code for the rest, so it never
    // reaches the switch. A script that starts with it keeps key 0 as the current view.
    if (w.at(0) != kOpEnd) {
        for (int pass = 1; pass <= kPassLimit; ++pass) {
            if (p < n) {
                const int32_t op = w.at(p);
                EventCameraKey* k = keyRecord();
                switch (op) {
                    case kOpFrame:
                        currentFrame = w.at(p + 1);
                        p += 2;
                        break;
                    case kOpKey: {
                        int32_t next = key + 1;
                        // A first key at a later frame goes to slot 1, leaving slot 0 as the
                        // starting view: frame 30 then a key fills keys[1], while a key at frame 0
                        // fills keys[0].
                        if (key == -1 && currentFrame != 0) {
                            firstKeyAtZero = false;
                            next = 1;
                        }
                        key = next;
                        if (key < kLoadedKeyLimit) keys[static_cast<size_t>(key)].frame = currentFrame;
                        p += 1;
                        break;
                    }
                    case kOpMode:
                        if (k) k->mode = w.at(p + 1);
                        p += 2;
                        break;
                    case kOpPosition:
                        if (k) k->position = roomOrigin + wordsVec(w, p + 1);
                        p += 4;
                        break;
                    case kOpTarget:
                        if (k) {
                            k->targetFlag = 1;
                            k->target = roomOrigin + wordsVec(w, p + 1);
                        }
                        p += 4;
                        break;
                    case kOpCurve:
                        // A zero fourth operand means the point is ignored, and the key keeps the
                        // curve values it had.
                        if (k && static_cast<float>(w.at(p + 4)) != 0.0f) {
                            k->curvePoint = roomOrigin + wordsVec(w, p + 1);
                            k->curvePercent = static_cast<float>(w.at(p + 4));
                        }
                        p += 5;
                        break;
                    case kOpArc:
                        if (k) {
                            k->arcMode = w.at(p + 1);
                            k->arcFlag = w.at(p + 2);
                        }
                        p += 3;
                        break;
                    case kOpCue: {
                        cue += 1;
                        if (cue >= kLoadedCueLimit) {
                            logLine("event: " + name + " holds more than 400 cues");
                            return false;
                        }
                        EventCue& block = cues[static_cast<size_t>(cue)];
                        // A block cut off by the end of the file is filled up with zeros, because
                        // at() returns 0 there.
                        for (uint64_t i = 0; i < EventCue::kWords; ++i) block.words[i] = w.at(p + 1 + i);
                        block.frame = currentFrame;
                        // One word for the code and 64 for its block.
                        p += 65;
                        break;
                    }
                    default:
                        if (op >= kOpAngleX && op <= kOpAngleZ) {
                            // Code 9 sets angles[0], 10 sets angles[1] and 11 sets angles[2].
                            if (k) k->angles[static_cast<size_t>(op - kOpAngleX)] = unsignedFloat(w.at(p + 1));
                            p += 2;
                        } else if (op >= kOpWrapX && op <= kOpWrapZ) {
                            if (k) k->wrapFlags[static_cast<size_t>(op - kOpWrapX)] = w.at(p + 1);
                            p += 2;
                        } else {
                            // Any other code stays where it is until the passes run out:
                            // no later pass changes anything, so they are skipped.
                            stuck = true;
                        }
                        break;
                }
            }
            if (stuck || p >= n) break;  // the passes left would find nothing to read
            if (w.at(p) == kOpEnd) break;
        }
    }
    // Also true for a script without keys, where slot 0 holds the current view. When the first key
    // comes later, the camera is left where it is.
    if (firstKeyAtZero) {
        cameraAngles = keys[0].angles;
        basisFromAngles(cameraAngles[0], cameraAngles[1], cameraAngles[2]);
        cameraEye = keys[0].position;
    }
    // A script without cues leaves the skip on cue 0, never before the table.
    lastCue = cue < 0 ? 0 : cue;
    return true;
}

}  // namespace zimbrel::game

/*
 * Runs one talk at a time, from finding its speaker and file to closing it. The start functions
 * end the current talk, pick the speaker and fetch the file. talkStep drives update(), which reads
 * a newly loaded header, tries the triggers and has updateWindow run the command steps while the
 * voice plays. end() runs the closing commands before it clears the talk's fields. Starting,
 * updating and ending need an installed world and return at once without one.
 */
#include "game/talk/talk_manager.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "data/tlk.h"
#include "game/chr/chr.h"
#include "game/floor/floor_info.h"
#include "game/shell/text_language.h"
#include "game/ui2d/text_boxes.h"
#include "game/ui2d/text_printer.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

constexpr int kTalkManagerTalkBox = 3;
// The floor information bytes the game reads of the talk.
constexpr size_t kViewAvailableByte = 2;
constexpr size_t kLoadingByte = 4;
constexpr size_t kSilentByte = 5;
// A talk started by name whose file cannot be read runs from this many zero bytes.
constexpr size_t kEmptyTalkBytes = 2048;

bool isTalkerOf(TalkWorld& world, Chr* chr, uint32_t code) {
    return chr != nullptr && world.characterKind(chr) == Chr::Npc && world.characterCode(chr) == code;
}

// The first live non-player character with the code that is not the muted one.
uint32_t speakerFor(TalkWorld& world, uint32_t code, uint32_t muted) {
    if (code == 0) return 0;
    const int32_t count = world.characterCount();
    for (int32_t i = 0; i < count; ++i) {
        Chr* chr = world.characterAt(i);
        // A match carries the code itself, so a muted code finds nobody and the result is 0.
        if (code != muted && isTalkerOf(world, chr, code)) return code;
    }
    return 0;
}

uint32_t entrySpeakerColumn(int32_t entry) { return talkCodeOf(talkEntrySpeaker(entry)); }

// The first entry of that name; entries whose name this table does not know are passed over.
int32_t entryByName(const char* name) {
    // Entries without a known name read as "", so an empty name would otherwise match the first of
    // them.
    if (name == nullptr || name[0] == '\0') return -1;
    for (int32_t i = 0; i < kTalkEntryCount; ++i)
        if (std::strcmp(talkEntryName(i), name) == 0) return i;
    return -1;
}

std::string entryPath(int32_t entry) {
    return data::tlkPath(stringsLanguage() == TextLanguage::Japanese, talkEntryName(entry));
}

// Entries whose file was missing once: the file does not appear while the program runs.
std::bitset<kTalkEntryCount>& missingFiles() { return talkLinks().missingFiles; }

}  // namespace

TalkWorld* talkWorld() { return talkLinks().world; }
void setTalkWorld(TalkWorld* world) { talkLinks().world = world; }

bool talkWorldReady() {
    TalkLinks& links = talkLinks();
    // The missing world is logged once, since update() asks here at each pass.
    if (links.world != nullptr) return true;
    if (!links.missingWorldLogged) {
        links.missingWorldLogged = true;
        logLine("talk: no talk world is installed; talk operations do nothing");
    }
    return false;
}

void talkTrace(const std::string& line) {
    TalkLinks& links = talkLinks();
    // A negative traceLines means the environment has not been asked yet; the answer is then kept.
    // The variable counts as set even when its value is empty.
    if (links.traceLines < 0) links.traceLines = std::getenv("ZIMBREL_TALK_LOG") != nullptr ? 1 : 0;
    if (links.traceLines != 0) logLine("talk: " + line);
}

const char* talkEntryName(int32_t index) {
    // A negative index becomes a large unsigned one, so a single comparison covers both ends of
    // the range.
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kTalkEntryCount)) return "";
    if (const auto name = talkEntrySource().name) return name(index);
    return data::talkVoiceTable()[index].clip;
}

// Unlike speakerFor this also finds a muted character, so a speaker muted by its own talk can
// still be animated. Without a world it searches the live list directly.
Chr* talkFindNpc(const TalkManager&, uint32_t code) {
    TalkWorld* world = talkWorld();
    if (world == nullptr) {
        for (Chr* c : characterList().live)
            if (c->kind == Chr::Npc && c->tag == code) return c;
        return nullptr;
    }
    const int32_t count = world->characterCount();
    for (int32_t i = 0; i < count; ++i) {
        Chr* chr = world->characterAt(i);
        if (isTalkerOf(*world, chr, code)) return chr;
    }
    return nullptr;
}

void TalkManager::reset() {
    // resetTriggers leaves the four fields below alone, so a full reset clears them here.
    resetTriggers();
    voiceId = 0;
    textPiece = 0;
    commandWords.fill(0);
    commands.fill({});
}

// Drops the talk's state without running its commands or stopping its voice. A talk under way
// therefore has to go through end() first, which is why update() calls this last.
void TalkManager::resetTriggers() {
    triggersEnabled = 1;
    active = 0;
    speakerInView = 0;
    startedByCharacter = 0;
    silent = 0;
    speaker = 0;
    facingCharacter = 0;
    previousFacingCharacter = 0;
    hookCharacter = 0;
    mutedCharacter = 0;
    lastStorageCount = 0;
    voiceVolume = 0.0f;
    volumeCountdown = 0;
    cameraHeld = false;
    cameraEye = cameraRight = cameraUp = cameraBack = cameraTarget = {};
    delayCountdown = 15;
    entry = -1;
    triggerKind = -1;
    step = -1;
    readOffset = 0;
    state = Idle;
    slideStep = {};
    slideCharacter = 0;
    floorTalkDone = 0;
    periodicCountdown = 1800;
    roomClass = -1;
    floorValue = -1;
    followUpCountdown = -1;
    followUpSpeaker = 0;
    lastHp = 0;
    lastVt = 0;
    placeEntries.fill(-1);
    currentPlace = -1;
    item1 = 0;
    item1Value = 0;
    dwellCount = 0;
    dwellCharacter = 0;
    item2 = 0;
    item2Value = 0;
    storageFullNote = 1;
    tickCount = 0;
    scheduledCountdown = -1;
    speakerNameIndex = -1;
    textNumber = -1;
    cameraAllowed = 1;
}

// Success leaves the state at Loading with loaded set to 1; the header is not read until the next
// update() sees that mark. The caller sets active, speaker and triggerKind beforehand, and a
// failure clears them again.
void TalkManager::load(int32_t entryIndex) {
    if (!talkWorldReady()) return;
    state = Loading;
    entry = entryIndex;
    const bool known = static_cast<uint32_t>(entryIndex) < static_cast<uint32_t>(kTalkEntryCount);
    const bool named = known && talkEntryName(entryIndex)[0] != '\0';
    const bool missing = known && missingFiles().test(static_cast<size_t>(entryIndex));
    if (known && !named && !missing) logLine("talk: entry " + std::to_string(entryIndex) + " has no known name");
    // The file is asked for last, so an entry without a name or already marked missing causes no
    // read.
    loaded = named && !missing && talkWorld()->readTalkFile(entryPath(entryIndex), talkBytes) ? 1 : 0;
    if (loaded != 0) {
        talkTrace(std::string(talkEntryName(entryIndex)) + " starts (trigger " + std::to_string(triggerKind) + ")");
        return;
    }
    // A talk without its file ends at once, so that it cannot hold off every
    // other talk until the floor is left; the missing file was logged once.
    if (known) missingFiles().set(static_cast<size_t>(entryIndex));
    active = 0;
    state = Idle;
    entry = -1;
    speaker = 0;
    startedByCharacter = 0;
    triggerKind = -1;
}

void TalkManager::startByIndex(int32_t entryIndex, int32_t kind, int32_t byCharacter) {
    if (!talkWorldReady()) return;
    // Looked up before end(), whose closing commands may change mutedCharacter.
    const uint32_t found = speakerFor(*talkWorld(), entrySpeakerColumn(entryIndex), mutedCharacter);
    end();
    active = 1;
    startedByCharacter = byCharacter;
    triggerKind = kind;
    speaker = found;
    load(entryIndex);
}

// Reads the file and its header within the call instead of leaving the header to update(), so the
// talk is in the Talking state on return. The mute is not applied: speakerFor gets 0 as the muted
// code.
void TalkManager::startByName(const char* name) {
    if (!talkWorldReady()) return;
    TalkWorld& world = *talkWorld();
    end();
    active = 1;
    const int32_t index = entryByName(name);
    const uint32_t code = index >= 0 ? speakerFor(world, entrySpeakerColumn(index), 0) : 0;
    speaker = code;
    facingCharacter = code;
    previousFacingCharacter = code;
    startedByCharacter = 0;
    if (index < 0) return;  // stays active without entry: the triggers replace it
    entry = index;
    if (!world.readTalkFile(entryPath(index), talkBytes)) {
        // Ends at once, as a talk started by a trigger does (the world logged the path).
        active = 0;
        entry = -1;
        speaker = facingCharacter = previousFacingCharacter = 0;
        return;
    }
    talkTrace(std::string(name) + " starts by name");
    readOffset = 0;
    state = ReadingHeader;
    talkReadHeader(*this);
    freeTalkBytes();
    state = Talking;
}

void talkStartById(int32_t number) {
    for (int32_t i = 0; i < kTalkEntryCount; ++i) {
        const char* text = talkEntryNumber(i);
        // Empty number texts are skipped because atoi turns them into 0, which would match a
        // search for 0. The first entry with the number wins.
        if (text[0] == '\0' || std::atoi(text) != number) continue;
        std::array<char, 64> name{};
        std::strncpy(name.data(), talkEntryName(i), name.size() - 1);
        talkManager().startByName(name.data());
        return;
    }
}

bool talkRunning() {
    const TalkManager& talk = talkManager();
    return talk.active != 0 && talk.state != TalkManager::Idle;
}

// Order matters here: the commands and the closing animation need the speaker and the command
// list, the follow-up delay needs triggerKind, and stopping the voice depends on silent, so these
// are cleared only after their use. followUpSpeaker is left alone, as updateWindow may have just
// set it.
void TalkManager::end() {
    if (active == 0 || state < 3) return;
    if (!talkWorldReady()) return;
    TalkWorld& world = *talkWorld();
    talkTrace(std::string(talkEntryName(entry)) + " ends");
    // A talk ended before its first step still gets its step 0 commands. Moving to step 1 keeps
    // the mode 1 or 2 pass below from running them twice.
    if (step == 0) {
        runCommand(0);
        step = 1;
    }
    // Closing means updateWindow saw the voice finish; an end from any other place finds the state
    // at Talking and takes mode 2.
    if (state == Closing) runCommand(1);
    if (state == Talking) runCommand(2);
    if (Chr* chr = talkFindNpc(*this, speaker)) world.playBodyAnimation(chr, 1, "F01", 0.2f, 1.0f);
    voiceId = 0;
    textPiece = 0;
    commandWords.fill(0);
    commands.fill({});
    TextBoxes::instance().clear(kTalkManagerTalkBox);
    if (silent == 0) world.stopVoice();
    releaseCamera();
    step = -1;
    entry = -1;
    followUpCountdown = triggerKind == 9 ? 90 : -1;
    speaker = 0;
    active = 0;
    state = Idle;
    triggerKind = -1;
    world.setMusicLevel(1.0f, 4);
    silent = 0;
    voiceVolume = 1.0f;
    speakerNameIndex = -1;
    textNumber = -1;
}

// Passes on one call in eleven: after a volume is sent, the next ten calls just count down. Values
// below 0.3 are raised to 0.3.
void TalkManager::setVoiceVolume(float volume) {
    if (volumeCountdown > 0) {
        --volumeCountdown;
        return;
    }
    if (!talkWorldReady()) return;
    talkWorld()->setVoiceVolume(volume > 0.3f ? volume : 0.3f);
    volumeCountdown = 10;
}

// Swapping with an empty vector gives the memory back, which clear() need not do.
void TalkManager::freeTalkBytes() { std::vector<uint8_t>().swap(talkBytes); }

void TalkManager::update() {
    if (!talkWorldReady()) return;
    TalkWorld& world = *talkWorld();
    auto talkable = [&] {
        return world.isGameScene() && (world.floorFlags() & 1u) != 0 && !world.isEventRunning() &&
               world.isEventMode() == 0;
    };
    // load() ran in an earlier pass. The bytes are freed only after the header is read, since
    // headerWord reads straight from them.
    if (loaded != 0) {
        loaded = 0;
        readOffset = 0;
        if (talkable()) {
            state = ReadingHeader;
            talkReadHeader(*this);
            state = Talking;
        } else {
            state = Idle;
        }
        freeTalkBytes();
    }
    if (world.isSystemMessageOpen()) approachDelay = 0;
    if (delayCountdown > 0) --delayCountdown;
    // An open menu or a pause hides the box and leaves before the triggers and command steps, so
    // the talk stands still; delayCountdown has already been lowered by then.
    if (world.isGameScene() && (world.isItemMenuOpen() || world.isMenuOpen() || world.isPaused())) {
        TextBox& box = TextBoxes::instance().boxes[kTalkManagerTalkBox];
        box.hold = 1;
        box.visible = 0;
        return;
    }
    if (world.player() == nullptr) return;
    if (talkable() && delayCountdown <= 0 && triggersEnabled != 0) {
        if (state == ReadingHeader) return;
        dispatchTriggers();
        updateWindow();
        // updateWindow runs first, so a slide set by a command makes its first move in the same
        // pass. If the character is not found, the ticks stand still.
        Chr* sliding = slideTicks >= 0 ? talkFindNpc(*this, slideCharacter) : nullptr;
        if (sliding != nullptr) {
            alchemy::Vec3 p;
            world.position(sliding, p);
            world.setPosition(sliding, p + slideStep);
            if (--slideTicks < 0) slideStep = {};
        }
    } else if (active != 0 && state >= 3) {
        end();
    } else if (active == 0 && delayCountdown <= 0) {
        // Starts the wait over while talks are not allowed, so once they are, the triggers are
        // tried between the first and the fifteenth pass after that.
        delayCountdown = 15;
    }
    if (world.isEventMode() != 0) scheduledCountdown = -1;
    // Repeats while the floor bit is clear and so keeps delayCountdown at 15; the triggers are
    // tried on the fifteenth pass after the bit is set at the earliest.
    if (world.isGameScene() && (world.floorFlags() & 1u) == 0) resetTriggers();
}

void talkStep() {
    TalkManager& talk = talkManager();
    talk.update();
    // Copied after update(), so the floor bytes show the state this pass ended with.
    FloorInfo& info = floorInfo();
    info.stateBytes[kViewAvailableByte] = talk.talkViewAvailable() ? 1 : 0;
    info.stateBytes[kLoadingByte] = talk.state == TalkManager::Loading ? 1 : 0;
    info.stateBytes[kSilentByte] = talk.silent != 0 ? 1 : 0;
}

void TalkManager::updateWindow() {
    if (active == 0 || state == Closing) return;
    if (!talkWorldReady()) return;
    TalkWorld& world = *talkWorld();
    updateCamera();
    if (speakerNameIndex != -1) {
        TextPrinter& printer = TextPrinter::instance();
        const TalkWindowRect rect = talkWindowGeometry(0, static_cast<int32_t>(stringsLanguage()));
        printer.layer = 1;
        printer.scaleX = 9.28f;
        printer.scaleY = 10.98f;
        printer.depth = 3.5f;
        // The volume becomes the colour's top byte: 1.0 gives 64, or 0x40, and with the English
        // colour 0x40CCCCCC.
        printer.colour = (static_cast<uint32_t>(static_cast<int32_t>(voiceVolume * 64.0f)) << 24) + talkTextColour();
        printer.penX = rect.x;
        printer.penY = rect.y - 27.0f;
        printer.print("%s", stringsGet(365 + speakerNameIndex));
    }
    // Voice status 3 or 4 runs one step, while 6, 0 or 7 closes the talk; with other values the
    // talk waits. A silent talk ignores the voice and counts steps instead.
    if (talking() || silent != 0) {
        const int32_t voice = silent != 0 ? 0 : world.voiceStatus();
        if (silent != 0 || (state == Talking && (voice == 4 || voice == 3))) {
            runCommand(0);
            ++step;
            state = Talking;
            // Steps 0 to 5 run in six passes; the sixth raises step to 6 and ends the talk.
            if (silent != 0 && step > 5) end();
        } else if ((voice == 6 || voice == 0 || voice == 7) && state != Closing) {
            state = Closing;
            // Has to come before end(), which clears both speaker and triggerKind.
            if (speakerInView != 0 && triggerKind >= 0 && triggerKind <= 2) followUpSpeaker = speaker;
            end();
        }
    }
    TextBox& box = TextBoxes::instance().boxes[kTalkManagerTalkBox];
    box.hold = 0;
    box.visible = 1;
    if (cameraHeld) {
        if (Chr* chr = talkFindNpc(*this, speaker)) {
            alchemy::Vec3 f;
            world.facing(chr, f);
            world.setLightDirection(-f);
        }
    }
}

}  // namespace zimbrel::game

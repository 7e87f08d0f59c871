// The TLK file of a talk: its text block, the header words (voice, first text
// piece, reveal speed, layout, printed number, command words), the text window
// in text box 3 and the timed commands run step by step while the voice plays.
#include <cstring>

#include "data/byte_reader.h"
#include "data/tlk.h"
#include "game/shell/game_flags.h"
#include "game/shell/talk_flag_rank.h"
#include "game/shell/text_language.h"
#include "game/talk/talk_manager.h"
#include "game/ui2d/text_boxes.h"

namespace zimbrel::game {

namespace {

// Text box that setTextWindow fills and command kind 3 clears; talk_manager.cpp shows, hides and
// clears the same box through its own constant, so the two values must agree.
constexpr int kTalkBox = 3;
constexpr uint64_t kHeaderStart = 1028;
// Any word without a case in readHeaderWords ends the header, and 201 is such a word.
constexpr int32_t kHeaderEnd = 201;
constexpr int32_t kMaxHeaderEntries = 32769;
constexpr int32_t kLayoutCount = 12;

// clang-format off
constexpr TalkWindowRect kGeometry[kLayoutCount][2] = {
    {{36, 351, 320, 120},  {36, 351, 320, 120}},
    {{184, 160, 200, 200}, {184, 160, 200, 200}},
    {{380, 280, 100, 360}, {380, 80, 100, 360}},
    {{184, 208, 200, 100}, {184, 208, 200, 100}},
    {{193, 160, 200, 200}, {193, 160, 200, 200}},
    {{193, 208, 200, 100}, {193, 208, 200, 100}},
    {{193, 200, 200, 100}, {193, 200, 200, 100}},
    {{76, 200, 360, 100},  {76, 200, 360, 100}},
    {{157, 200, 200, 100}, {157, 200, 200, 100}},
    {{148, 200, 200, 100}, {148, 200, 200, 100}},
    {{32, 96, 448, 256},   {32, 96, 448, 256}},
    {{32, 96, 448, 256},   {32, 96, 448, 256}},
};
// clang-format on

// A layout from a file outside the table falls back to layout 0.
int32_t checkedLayout(int32_t layout) { return layout >= 0 && layout < kLayoutCount ? layout : 0; }

bool english() { return stringsLanguage() == TextLanguage::English; }

// The header word at the read position; past the end of the file it reads as the end mark.
int32_t headerWord(TalkManager& m) {
    const uint64_t at = m.readOffset;
    m.readOffset += 4;
    ++m.headerPosition;
    // The position has already moved on, so reads beyond the end keep giving 201 and the header
    // loop stops at the next tag.
    if (at + 4 > m.talkBytes.size()) return kHeaderEnd;
    return static_cast<int32_t>(data::loadLe32(m.talkBytes.data() + at));
}

// A tag is followed by its operands with no length given, so each case must take exactly its own
// count, or an operand is read as the next tag. The first 2 opens the header and a second 2 closes
// it: 2, 3, 57, 4, 0, 2 leaves voiceId 57 and textPiece 0. The loop limit counts tags, not words.
void readHeaderWords(TalkManager& m, TalkWorld& world) {
    bool begun = false;
    for (int32_t entries = 0; entries < kMaxHeaderEntries; ++entries) {
        const int32_t word = headerWord(m);
        switch (word) {
            case 2:
                if (begun) return;
                begun = true;
                break;
            case 3: m.voiceId = headerWord(m); break;
            case 4: m.textPiece = headerWord(m); break;
            case 7: m.textSpeed = headerWord(m); break;
            case 8: {
                // The operand is taken in every scene, since an unread one would become the next
                // tag; outside the game scene it is dropped.
                const int32_t layout = headerWord(m);
                if (world.isGameScene()) m.layout = checkedLayout(layout);
                break;
            }
            case 9: {
                const int32_t mode = headerWord(m);
                // Mode 0 prints the world's count of set flags, -1 leaves textNumber alone, and
                // other modes print the rank less the storage count: a rank of 30 with 12 in
                // storage gives 18.
                if (mode == 0) {
                    m.textNumber = world.countSetFlags();
                } else if (mode != -1) {
                    m.textNumber = static_cast<int32_t>(talkFlagRank(GameFlags::instance())) - world.storageCount();
                }
                break;
            }
            case 100:
                for (int32_t& w : m.commandWords) w = headerWord(m);
                break;
            default: return;  // the end mark or a word the header does not know
        }
    }
}

const char* entrySpeakerText(int32_t entry) { return talkEntrySpeaker(entry); }

// The name the "C24_V073" talk reads out: the first story name whose flag is set.
const char* c24Name() {
    const GameFlags& flags = GameFlags::instance();
    // String j belongs to flag j + 961, so strings 130 to 880 follow flags 1091 to 1841, and the
    // lowest set flag wins.
    for (int32_t j = 130; j <= 880; ++j)
        if (flags.test(static_cast<uint32_t>(j + 961))) return stringsGet(j);
    return "\x81\x40";  // a full-width space
}

// Box 3 with a text piece: placed by the layout, styled for the language and the game scene.
void setTextWindow(TalkManager& m, TalkWorld& world, int32_t piece, bool nameRule) {
    std::array<char, kTalkPieceBytes> text{};
    talkTextPiece(m.text.data(), piece, text.data());
    const std::string_view format(text.data());
    const TalkWindowRect r = talkWindowGeometry(m.layout, static_cast<int32_t>(stringsLanguage()));
    TextBoxes& boxes = TextBoxes::instance();
    // At most one value goes into the text. A number from the header comes before the name rule,
    // and -1 stands for no number.
    if (m.textNumber != -1) {
        boxes.set(r.x, r.y, r.width, r.height, kTalkBox, format, m.textNumber);
    } else if (nameRule && std::strcmp(talkEntryName(m.entry), "C24_V073") == 0) {
        boxes.set(r.x, r.y, r.width, r.height, kTalkBox, format, c24Name());
    } else {
        boxes.set(r.x, r.y, r.width, r.height, kTalkBox, format);
        if (m.layout == 2 && english()) boxes.boxes[kTalkBox].layout = 1;
    }
    TextBox& box = boxes.boxes[kTalkBox];
    talkTrace(std::string(talkEntryName(m.entry)) + " shows \"" + box.text.data() + "\"");
    box.revealStep = m.textSpeed;
    const bool game = world.isGameScene();
    if (game) {
        box.scale = 1.16f;
        box.sizeY = 1.22f;
    }
    box.colour = talkTextColour();
    // This speaker's English text takes back the enlargement made just above, so the test has to
    // come after it.
    if (talkCodeOf(entrySpeakerText(m.entry)) == talkCode("C18A") && english()) {
        box.proportional = 0;
        if (game) box.scale = box.sizeY = 1.0f;
    }
}

// The name lies in the three words after intA, first character in the low byte: 0x00313046 gives
// "F01". A name filling all 12 bytes has no zero at its end, so the length is searched for within
// the array.
std::string commandName12(const data::TlkCommand& c) {
    char bytes[12];
    const int32_t words[3] = {c.intB, c.intC, c.intD};
    for (int w = 0; w < 3; ++w)
        for (int i = 0; i < 4; ++i) bytes[4 * w + i] = static_cast<char>(static_cast<uint32_t>(words[w]) >> (8 * i));
    const void* zero = std::memchr(bytes, 0, sizeof bytes);
    return std::string(bytes, zero ? static_cast<const char*>(zero) - bytes : sizeof bytes);
}

}  // namespace

// clang-format off
const std::array<uint32_t, kTalkSpeakerCount> talkSpeakerCodes = {
    talkCode("C00A"), talkCode("C01A"), talkCode("C02A"), talkCode("C03A"), talkCode("C04A"), talkCode("C04B"),
    talkCode("C04E"), talkCode("C05A"), talkCode("C05B"), talkCode("C05C"), talkCode("C05D"), talkCode("C05E"),
    talkCode("C05F"), talkCode("C05G"), talkCode("C05H"), talkCode("C05I"), talkCode("C05J"), talkCode("C05K"),
    talkCode("C06A"), talkCode("C07A"), talkCode("C08A"), talkCode("C08B"), talkCode("C08C"), talkCode("C09A"),
    talkCode("C10A"), talkCode("C10B"), talkCode("C11A"), talkCode("C12A"), talkCode("C13A"), talkCode("C13B"),
    talkCode("C13C"), talkCode("C14A"), talkCode("C14B"), talkCode("C15A"), talkCode("C15B"), talkCode("C16A"),
    talkCode("C17A"), talkCode("C18A"), talkCode("C19A"), talkCode("C20A"), talkCode("C21A"), talkCode("C22A"),
    talkCode("C23A"), talkCode("C23B"), talkCode("C23C"), talkCode("C23D"), talkCode("C24A"), talkCode("C25A"),
    talkCode("C25B"), talkCode("C26A"), talkCode("C26B"), talkCode("C27A"),
};
// clang-format on

int32_t talkSpeakerIndex(uint32_t code) {
    // The table's order matters: updateWindow prints string 365 plus this index as the speaker's
    // name, so C00A takes 365 and C02A takes 367. An unlisted code gives -1, which shows no name.
    for (int32_t i = 0; i < kTalkSpeakerCount; ++i)
        if (talkSpeakerCodes[static_cast<size_t>(i)] == code) return i;
    return -1;
}

// The second column serves language 1 and differs from the first in layout 2 alone, where y is 80
// instead of 280.
TalkWindowRect talkWindowGeometry(int32_t layout, int32_t language) {
    return kGeometry[checkedLayout(layout)][language == 1 ? 1 : 0];
}

// The top byte stays 0 because updateWindow adds a byte made from the voice volume there.
uint32_t talkTextColour() { return english() ? 0xCCCCCCu : 0x7F7F7Fu; }

// Copies piece n of a text split by ';' into out, which must hold kTalkPieceBytes. Each separator
// passed wipes what was gathered so far: "AB;CD" with n = 1 gathers AB, drops it at the separator
// and ends with CD, while n = 0 stops there with AB. An n beyond the last piece gives the last
// piece.
void talkTextPiece(const char* text, int32_t n, char* out) {
    constexpr size_t kTextBytes = TalkManager::kTextBytes;
    constexpr size_t kOutLimit = 1038;
    std::memset(out, 0, kTalkPieceBytes);
    int32_t separators = 0;
    size_t o = 0;
    size_t i = 0;
    while (i < kTextBytes && o < kOutLimit) {
        out[o++] = text[i];
        // The separator is looked for one character ahead, so it is not copied itself, and the
        // step of 2 lands on the first character of the next piece.
        if (i + 1 < kTextBytes - 1 && text[i + 1] == ';') {
            ++separators;
            if (separators > n) break;
            std::memset(out, 0, kTalkPieceBytes);
            o = 0;
            i += 2;
            continue;
        }
        ++i;
    }
}

// Needs talkBytes still filled, so callers free them afterwards. voiceId, textPiece, textNumber
// and the command words are not preset here: without a header word for them they keep what they
// held before.
void talkReadHeader(TalkManager& m) {
    if (!talkWorldReady()) return;
    TalkWorld& world = *talkWorld();
    m.cameraAllowed = 1;
    m.followUpSpeaker = 0;
    m.step = 0;
    m.textSpeed = 1;
    m.layout = 0;
    m.followUpCountdown = -1;
    m.text.fill(0);
    // A file shorter than the text block leaves the text all zeros, and each piece then comes out
    // empty.
    if (m.talkBytes.size() >= TalkManager::kTextBytes)
        std::memcpy(m.text.data(), m.talkBytes.data(), TalkManager::kTextBytes);
    m.headerPosition = 0;
    m.readOffset = kHeaderStart;
    readHeaderWords(m, world);
    m.step = 0;
    m.openText();
}

void TalkManager::openText() {
    TalkWorld& world = *talkWorld();
    // A voice of -1 makes the talk silent: no window and no speaker name, but its commands still
    // run, for a few steps counted in updateWindow. With a voice the music drops to 0.3 until
    // end() raises it again.
    if (voiceId == -1) {
        silent = 1;
    } else {
        if (world.isPaused() || world.isItemMenuOpen())
            world.playVoiceHeld(voiceId);
        else
            world.playVoice(voiceId);
        world.setMusicLevel(0.3f, 4);
        silent = 0;
    }
    if (silent == 0) setTextWindow(*this, world, textPiece, true);
    speakerNameIndex = silent == 0 && world.isGameScene() ? talkSpeakerIndex(talkCodeOf(entrySpeakerText(entry))) : -1;
    loadCommands();
}

void TalkManager::loadCommands() {
    const std::vector<data::TlkCommand> decoded = data::decodeTlkCommands(commandWords);
    // Unused slots are zeroed, and runCommand takes their kind 0 as the end of the list; commands
    // beyond the array are dropped.
    commands.fill({});
    for (size_t i = 0; i < decoded.size() && i < commands.size(); ++i) commands[i] = decoded[i];
}

// Runs the commands due now. Mode 0 takes those whose arg equals the current step; mode 1 adds
// those marked -1, for a voice that has finished, and mode 2 those marked -2, for a talk ended
// while still in the Talking state. A command with arg 5 thus runs when step is 5, whatever the
// mode.
void TalkManager::runCommand(int32_t mode) {
    if (state == Loading || state == ReadingHeader) return;
    if (!talkWorldReady()) return;
    TalkWorld& world = *talkWorld();
    const bool game = world.isGameScene();
    for (size_t i = 0; i + 1 < commands.size(); ++i) {
        const data::TlkCommand& c = commands[i];
        if (c.kind == 0) break;
        const int32_t phase = c.arg;
        if (!(phase == step || (mode == 1 && phase == -1) || (mode == 2 && phase == -2))) continue;
        Chr* chr = talkFindNpc(*this, speaker);
        // Commands that act on the speaker are passed over when it is gone or outside the game
        // scene; the later commands still run.
        const bool withSpeaker = game && chr != nullptr;
        switch (c.kind) {
            case 1:
                if (withSpeaker) {
                    alchemy::Vec3 p;
                    world.position(chr, p);
                    const float at[4] = {p.x + c.floatA, p.y + c.floatB, p.z + c.floatC, 1.0f};
                    world.spawnEffect(c.intA, at);
                }
                break;
            case 2:
                // The name rule is off here, so a later piece of the "C24_V073" talk gets no name
                // put into it.
                if (silent == 0) setTextWindow(*this, world, c.intA, false);
                break;
            case 3: TextBoxes::instance().clear(kTalkBox); break;
            case 4:
            case 6:
            case 7:
                // Kinds 4, 6 and 7 become the second argument 0, 1 and 2. The two floats are
                // stored as tenths: 20 is passed on as 2.0.
                if (withSpeaker)
                    world.playBodyAnimation(chr, c.kind == 4 ? 0 : c.kind - 5, data::tlkCommandName(c),
                                            c.floatE / 10.0f, c.floatD / 10.0f);
                break;
            case 5:
                if (withSpeaker) world.startAction(chr, data::tlkCommandName(c));
                break;
            case 8:
                if (game) GameFlags::instance().set(static_cast<uint32_t>(c.intA));
                break;
            case 9:
                if (game) GameFlags::instance().clear(static_cast<uint32_t>(c.intA));
                break;
            case 10:
                // Only sets up the slide; update() moves the character by slideStep once per pass.
                // An intA of 2 gives three moves, as ticks 2, 1 and 0 each take one.
                if (withSpeaker) {
                    slideCharacter = speaker;
                    slideTicks = c.intA;
                    slideStep = {c.floatA, c.floatB, c.floatC};
                }
                break;
            // A window already shown stays where it is, so this must stand before the kind 2
            // command it is meant for.
            case 11: layout = checkedLayout(c.intA); break;
            case 12:
                if (game) {
                    // Zeroing first keeps the tail of a longer earlier name from showing behind a
                    // shorter one.
                    scheduledName.fill(0);
                    const std::string name = commandName12(c);
                    std::memcpy(scheduledName.data(), name.data(), name.size());
                    scheduledCountdown = c.intA;
                }
                break;
            case 13:
                if (game) GameCounters::instance().add(static_cast<uint32_t>(c.intA), 1);
                break;
            case 14:
                // startByIndex then finds no speaker for this code until resetTriggers clears the
                // field or another kind 14 command replaces it.
                if (withSpeaker) mutedCharacter = speaker;
                break;
            case 15:
                if (game) cameraAllowed = 0;
                break;
            default: break;
        }
    }
}

}  // namespace zimbrel::game

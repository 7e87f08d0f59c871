/*
 * Holds the options record and turns it into sound levels and a button map. A record is unpacked
 * from its saved bytes or filled with defaults, and apply then pushes it to the sound manager and
 * swaps pad bits until the map follows the assignment. The map is changed by exchanging bits
 * between actions, so a bit is neither lost nor doubled.
 */
#include "game/shell/game_config.h"

#include <algorithm>

#include "audio/sound_manager.h"
#include "game/shell/save_layout.h"

namespace zimbrel::game {

namespace {

constexpr std::array<uint32_t, ButtonMap::kActionCount> kDefaultButtons = {32, 64, 128, 16, 8, 2, 4, 1};
// Indexed by assignment position, not by action. Read through kPositionAction it gives the same
// bits as kDefaultButtons: position 0 stands for action 2, and both hold 128.
constexpr std::array<uint32_t, ButtonMap::kActionCount> kDefaultAssignment = {128, 64, 32, 16, 1, 2, 4, 8};

constexpr float kBgmLevels[] = {0.0f, 0.1f, 0.25f, 0.35f, 0.45f, 0.55f, 0.63f, 0.7f, 0.8f, 0.9f, 1.0f};
// Differs from the music levels only at steps 1 to 4; from step 5 up the two tables agree.
constexpr float kSeLevels[] = {0.0f, 0.2f, 0.28f, 0.38f, 0.47f, 0.55f, 0.63f, 0.7f, 0.8f, 0.9f, 1.0f};

// Offsets of the fields in the 60-byte record.
enum ConfigOffset : size_t {
    kInitMarker = 0,
    kModeWord = 4,
    kSoundMode = 8,
    kBgmStep = 12,
    kSeStep = 13,
    kVoiceStep = 14,
    kPadOptionFlag = 16,
    kAssignment = 20,
    kBrightnessStep = 52,
    kOptionBits = 56,
};

float levelOf(const float (&table)[GameConfig::kMaxStep + 1], uint32_t step) {
    // The steps come from saved bytes and can be as high as 255, so the index is capped before the
    // lookup.
    return table[std::min<uint32_t>(step, GameConfig::kMaxStep)];
}

// Which action each assignment position stands for.
constexpr int kPositionAction[ButtonMap::kActionCount] = {2, 1, 0, 3, 7, 5, 6, 4};

// Pairs 8 with 4 and 2 with 1. A bit that is not a shoulder button also falls to the default and
// gets 2.
int32_t partnerOf(int32_t bit) {
    switch (bit) {
        case 8: return 4;
        case 2: return 1;
        case 4: return 8;
        default: return 2;
    }
}

}  // namespace

float gameConfigBgmLevel(uint32_t step) { return levelOf(kBgmLevels, step); }
float gameConfigSeLevel(uint32_t step) { return levelOf(kSeLevels, step); }
// The voice steps share the sound-effect levels.
float gameConfigVoiceLevel(uint32_t step) { return levelOf(kSeLevels, step); }

// --- Button map --------------------------------------------------------------------

void ButtonMap::reset() { buttons = kDefaultButtons; }

void ButtonMap::swap(int32_t x, int32_t y, int32_t a, int32_t b) {
    auto entryOf = [this](int32_t bit) {
        auto it = std::find(buttons.begin(), buttons.end(), static_cast<uint32_t>(bit));
        return it == buttons.end() ? -1 : static_cast<int>(it - buttons.begin());
    };
    const int xEntry = entryOf(x);
    const int yEntry = entryOf(y);
    // Both entries are looked up before either is written, and a bit that no action holds leaves
    // the map as it was.
    if (xEntry < 0 || yEntry < 0) return;
    buttons[xEntry] = static_cast<uint32_t>(y);
    buttons[yEntry] = static_cast<uint32_t>(x);
    // The shoulder buttons move in pairs unless the two shoulder actions trade.
    if ((xEntry == 7 && yEntry != 5) || (xEntry == 5 && yEntry != 7)) {
        a = partnerOf(x);
        b = partnerOf(y);
    }
    // With no second pair given or derived the work ends here, and the check on action 4 below is
    // not made.
    if (a == -1) return;
    const int aEntry = entryOf(a);
    const int bEntry = entryOf(b);
    if (aEntry >= 0 && bEntry >= 0) {
        buttons[aEntry] = static_cast<uint32_t>(b);
        buttons[bEntry] = static_cast<uint32_t>(a);
    }
    // Moves bit 4 or 1 from action 4 over to action 6. In the example above entry 4 holds 1 and
    // entry 6 holds 2, so they end as 2 and 1.
    if (buttons[4] == 4 || buttons[4] == 1) std::swap(buttons[4], buttons[6]);
}

// --- Options record -------------------------------------------------------------

void GameConfig::fillDefaults() {
    modeWord = 1;
    soundMode = 0;
    bgmStep = 6;
    seStep = 9;
    voiceStep = 7;
    padOptionFlag = 0;
    brightnessStep = 10;
    optionBits = 0;
    assignment = kDefaultAssignment;
}

void GameConfig::apply() {
    ButtonMap& map = ButtonMap::instance();
    // Any marker but 1 means the fields cannot be used yet. Setting it to 1 afterwards keeps later
    // changes from being overwritten by the next apply.
    if (initMarker != 1) {
        fillDefaults();
        map.reset();
        initMarker = 1;
    }
    SoundManager& sound = soundManager();
    sound.setOutputMode(soundMode != 0 ? 1 : 0);
    sound.setBgmLevel(gameConfigBgmLevel(bgmStep));
    sound.setSeLevel(gameConfigSeLevel(seStep));
    sound.setVoiceLevel(gameConfigVoiceLevel(voiceStep));

    // The sense is inverted: a flag of 0 sets bit 0. The other bits of the word are kept.
    map.optionWord = (map.optionWord & ~1u) | (padOptionFlag == 0 ? 1u : 0u);

    // Each call reads the action's bit as the swaps before it left it.
    for (int position = 0; position < 6; ++position) {
        const int action = kPositionAction[position];
        map.swap(static_cast<int32_t>(map.buttons[action]), static_cast<int32_t>(assignment[position]), -1, -1);
    }
    // The last two positions go in one call as first and second pair, so that swap gets as far as
    // its check on action 4.
    map.swap(static_cast<int32_t>(map.buttons[6]), static_cast<int32_t>(assignment[6]),
             static_cast<int32_t>(map.buttons[4]), static_cast<int32_t>(assignment[7]));
}

void GameConfig::reset() {
    fillDefaults();
    // Any value other than 1 would do; the sound manager keeps its levels until apply runs.
    initMarker = 255;
    ButtonMap::instance().reset();
}

void GameConfig::saveBackup() { backup() = instance(); }

void GameConfig::restoreBackup() { instance() = backup(); }

void GameConfig::pack(uint8_t* out) const {
    // Zeroing first gives the bytes between the fields (1 to 3, 15 and 53 to 55) a fixed value.
    // The buffer must hold kRecordSize bytes.
    std::fill(out, out + kRecordSize, uint8_t{0});
    out[kInitMarker] = initMarker;
    savePutU32(out, kModeWord, modeWord);
    savePutU32(out, kSoundMode, soundMode);
    out[kBgmStep] = bgmStep;
    out[kSeStep] = seStep;
    out[kVoiceStep] = voiceStep;
    savePutU32(out, kPadOptionFlag, padOptionFlag);
    for (size_t i = 0; i < assignment.size(); ++i) savePutU32(out, kAssignment + 4 * i, assignment[i]);
    out[kBrightnessStep] = brightnessStep;
    savePutU32(out, kOptionBits, optionBits);
}

// Values are taken as stored; the marker is judged in apply and the volume steps are capped in
// levelOf.
void GameConfig::unpack(const uint8_t* in) {
    initMarker = in[kInitMarker];
    modeWord = saveGetU32(in, kModeWord);
    soundMode = saveGetU32(in, kSoundMode);
    bgmStep = in[kBgmStep];
    seStep = in[kSeStep];
    voiceStep = in[kVoiceStep];
    padOptionFlag = saveGetU32(in, kPadOptionFlag);
    for (size_t i = 0; i < assignment.size(); ++i) assignment[i] = saveGetU32(in, kAssignment + 4 * i);
    brightnessStep = in[kBrightnessStep];
    optionBits = saveGetU32(in, kOptionBits);
}

}  // namespace zimbrel::game

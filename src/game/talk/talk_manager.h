// The talk state of the process: which talk entry runs, whose it is, how far it
// has got, the loaded talk file with its header and commands, the talk camera
// and the trigger memories that decide when the next talk may start. Every
// operation reaches the game through the installed TalkWorld (talk_world.h);
// one that runs before the world is installed logs once and does nothing.
//
// The operations are spread over the units of this folder: the manager's life
// (talk_manager.cpp), the TLK file, its commands and the text window
// (talk_file.cpp), the triggers (talk_triggers.cpp) and the talk camera
// (talk_camera.cpp).
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "alchemy/vec3.h"
#include "data/tlk.h"
#include "game/talk/talk_conditions.h"
#include "game/talk/talk_world.h"

namespace zimbrel::game {

struct Chr;

// The talk camera: rows right, up, back (from the look-at point to the eye)
// and the eye; the fourth element of each row is not written.
struct TalkCameraRecord {
    std::array<float, 16> matrix{};
    uint8_t active = 0;
};

// The camera task's copy of the talk camera, one tick behind it.
struct TalkCameraSnapshot {
    std::array<float, 16> matrix{};
    uint8_t valid = 0;
};

struct TalkManager {
    // States of a talk; 3 and 4 count as talking wherever 3..5 are tested.
    enum State : int32_t { Idle = 0, Loading = 1, ReadingHeader = 2, Talking = 5, Closing = 6 };
    static constexpr int kCommandWords = 148;
    static constexpr int kCommandSlots = 33;
    static constexpr int kPlaceEntries = 128;
    static constexpr size_t kTextBytes = 1024;

    int32_t delayCountdown = 15;
    int32_t triggersEnabled = 1;
    int32_t active = 0;
    int32_t speakerInView = 0;
    int32_t startedByCharacter = 0;
    int32_t entry = -1;
    uint32_t speaker = 0;
    uint32_t facingCharacter = 0;
    uint32_t previousFacingCharacter = 0;
    uint32_t hookCharacter = 0;
    int32_t silent = 0;
    int32_t triggerKind = -1;
    float voiceVolume = 1.0f;
    int32_t volumeCountdown = 0;
    // The talk camera is held (the camera record below is on); its axes as placed.
    bool cameraHeld = false;
    alchemy::Vec3 cameraEye;
    alchemy::Vec3 cameraRight;
    alchemy::Vec3 cameraUp;
    alchemy::Vec3 cameraBack;
    alchemy::Vec3 cameraTarget;  // the look-at point, for the movement hooks' eye and target query
    alchemy::Vec3 savedLightDirection;
    int32_t headerPosition = 0;
    int32_t step = -1;
    uint32_t approachDelay = 0;
    std::array<char, kTextBytes> text{};
    int32_t textSpeed = 1;
    int32_t layout = 0;
    int32_t voiceId = 0;
    int32_t textPiece = 0;
    std::array<int32_t, kCommandWords> commandWords{};
    std::array<data::TlkCommand, kCommandSlots> commands{};
    int32_t slideTicks = 0;
    alchemy::Vec3 slideStep;
    uint32_t slideCharacter = 0;
    int32_t floorTalkDone = 0;
    int32_t periodicCountdown = 1800;
    int32_t roomClass = -1;
    int32_t floorValue = -1;
    int32_t followUpCountdown = -1;
    uint32_t followUpSpeaker = 0;
    int32_t lastHp = 0;
    int32_t lastVt = 0;
    std::array<int32_t, kPlaceEntries> placeEntries{};
    int32_t currentPlace = -1;
    TalkItemHandle item1 = 0;
    int32_t item1Value = 0;
    uint32_t dwellCount = 0;
    uint32_t dwellCharacter = 0;
    TalkItemHandle item2 = 0;
    int32_t item2Value = 0;
    int32_t storageFullNote = 1;
    int32_t tickCount = 0;
    std::array<char, 64> scheduledName{};
    int32_t scheduledCountdown = -1;
    uint32_t mutedCharacter = 0;
    int32_t lastStorageCount = 0;
    int32_t speakerNameIndex = -1;
    int32_t textNumber = -1;
    int32_t cameraAllowed = 1;
    int32_t state = Idle;
    std::vector<uint8_t> talkBytes;
    uint64_t readOffset = 0;
    uint8_t loaded = 0;

    TalkCameraRecord camera;
    TalkCameraSnapshot snapshot;

    void reset();
    void resetTriggers();
    void load(int32_t entryIndex);
    void startByIndex(int32_t entryIndex, int32_t kind, int32_t byCharacter);
    void startByName(const char* name);
    void end();
    void setVoiceVolume(float volume);
    void freeTalkBytes();
    void update();
    void updateWindow();

    // The TLK file, its commands and the text window.
    void openText();
    void loadCommands();
    void runCommand(int32_t mode);

    // Triggers.
    bool dispatchTriggers();
    bool checkApproach();
    bool selectNpcTalk();
    bool checkPlaces();
    bool checkHpLow();
    bool checkVtLow();
    TalkConditionContext conditionContext(TalkConditionContext& out);

    // The talk camera.
    void updateCamera();
    void placeCamera(TalkCameraRecord& out);
    void releaseCamera();
    bool talkViewAvailable();

    bool talking() const { return state >= 3 && state <= 5; }
};

// The world pointer, the condition hooks and the log-once memories of the talk system.
struct TalkLinks {
    TalkWorld* world = nullptr;
    TalkConditionHooks conditions;
    TalkEntrySource entries;
    bool installed = false;
    bool missingWorldLogged = false;
    std::bitset<kTalkEntryCount> unknownRowLogged;
    std::bitset<kTalkEntryCount> missingFiles;  // entries whose TLK file could not be read
    int8_t traceLines = -1;                     // ZIMBREL_TALK_LOG, read on first use
    // Item infos the last condition context pointed at.
    TalkItemInfo contextItem1;
    TalkItemInfo contextItem2;
};

TalkManager& talkManager();
TalkLinks& talkLinks();

// The entry's name; "" outside 0..1589.
const char* talkEntryName(int32_t index);
// The first live non-player character with that code, or null.
Chr* talkFindNpc(const TalkManager& manager, uint32_t code);
// Plays the first entry whose number text reads as `number` (nothing when none does).
void talkStartById(int32_t number);
// A talk holds the event player and the database pages: one loading or talking.
// A talk left active in the idle state (a name no entry has, or one loaded while
// the game could not talk) waits for the triggers to replace it and must not hold
// an event or a page for ever.
bool talkRunning();
// The talk's step, once per common tick after the event step: the update, then
// the floor information bytes the item menu and the status HUD read of the talk.
void talkStep();

// Reads the header of the loaded talk bytes, then opens the text and takes the commands.
void talkReadHeader(TalkManager& manager);
// Piece n of the ';'-separated text; out holds 1040 bytes.
void talkTextPiece(const char* text, int32_t n, char* out);
inline constexpr size_t kTalkPieceBytes = 1040;

// The 52 speaker codes; index i names string 365 + i and row i of the camera table.
inline constexpr int kTalkSpeakerCount = 52;
extern const std::array<uint32_t, kTalkSpeakerCount> talkSpeakerCodes;
// -1 when the code is none of them.
int32_t talkSpeakerIndex(uint32_t code);

struct TalkWindowRect {
    float x, y, width, height;
};
// Layouts 0..11 by text language (0 English, 1 Japanese); other layouts take layout 0.
TalkWindowRect talkWindowGeometry(int32_t layout, int32_t language);
// 0xCCCCCC for English, 0x7F7F7F for Japanese.
uint32_t talkTextColour();

// The talk camera's record and snapshot.
bool talkCameraActive();
bool talkCameraAxes(float back[3], float right[3]);
// The eye and the look-at point while the talk camera is on.
bool talkCameraEyeTarget(float eye[3], float target[3]);
void talkCameraTakeSnapshot();
bool talkCameraSnapshot(float out[16]);

// Talk memories the item rules note through the game access.
void talkMarkItemMemory(TalkItemHandle item);
void talkMarkMemoryYesNo(bool yes);
void talkMarkMemoryA();
void talkMarkMemoryB();
void talkNoteGivenItem(TalkItemHandle item, uint8_t value);
void talkNoteItemRank(int32_t value);

// True when a world is installed; logs once when not.
bool talkWorldReady();
// With ZIMBREL_TALK_LOG set, a line for each talk that starts and each text its window shows.
void talkTrace(const std::string& line);

}  // namespace zimbrel::game

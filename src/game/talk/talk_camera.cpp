// The talk camera: on the talk button, a camera in front of the speaker's face
// (per speaker its distance, height, look-at height and angle) replaces the
// game camera, the current light set turns onto the face and a short
// crossfade hides the cut. The camera task copies it once per tick for the view.
#include <cstring>

#include "game/chr/chr.h"
#include "game/floor/game_camera.h"
#include "game/talk/talk_manager.h"

namespace zimbrel::game {

namespace {

struct CameraRow {
    float distance;
    float height;
    float targetHeight;
    float angle;  // degrees
};

// By speaker index (talkSpeakerCodes).
// clang-format off
constexpr CameraRow kCameraTable[kTalkSpeakerCount] = {
    {0, 0, 0, 0},         {0, 0, 0, 0},         {250, 160, 125, -5},  {250, 155, 115, 5},   // C00A C01A C02A C03A
    {240, 160, 120, -10}, {180, 170, 160, 0},   {240, 160, 120, -10}, {250, 165, 125, 2},   // C04A C04B C04E C05A
    {250, 165, 125, -2},  {250, 165, 125, 0},   {250, 165, 125, 2},   {250, 165, 125, -2},  // C05B..C05E
    {250, 165, 125, 0},   {250, 165, 125, 2},   {250, 165, 125, -2},  {250, 165, 125, 0},   // C05F..C05I
    {250, 165, 125, 2},   {250, 165, 125, -2},  {300, 175, 140, -5},  {250, 150, 105, 10},  // C05J C05K C06A C07A
    {250, 170, 120, 5},   {250, 170, 120, -5},  {250, 170, 120, 10},  {250, 170, 120, 5},   // C08A C08B C08C C09A
    {240, 155, 150, 10},  {240, 155, 100, 10},  {250, 160, 105, 10},  {250, 160, 125, -5},  // C10A C10B C11A C12A
    {240, 160, 140, 10},  {240, 160, 90, -5},   {240, 160, 90, 5},    {230, 155, 85, 15},   // C13A C13B C13C C14A
    {230, 155, 85, -5},   {250, 170, 110, -15}, {250, 155, 90, 10},   {0, 0, 0, 0},         // C14B C15A C15B C16A
    {250, 155, 105, -5},  {0, 0, 0, 0},         {250, 155, 100, 15},  {250, 155, 115, 10},  // C17A C18A C19A C20A
    {250, 155, 115, -10}, {0, 0, 0, 0},         {250, 155, 105, 10},  {250, 155, 105, 5},   // C21A C22A C23A C23B
    {250, 155, 105, 0},   {250, 155, 105, -5},  {250, 155, 105, 10},  {0, 0, 0, 0},         // C23C C23D C24A C25A
    {0, 0, 0, 0},         {0, 0, 0, 0},         {0, 0, 0, 0},         {340, 185, 150, 5},   // C25B C26A C26B C27A
};
// clang-format on

constexpr float kDegrees = 0.017453292f;

bool cameraShy(uint32_t code) {
    return code == talkCode("C22A") || code == talkCode("C22B") || code == talkCode("C18A");
}

void putRow(std::array<float, 16>& m, int row, const alchemy::Vec3& v) {
    m[static_cast<size_t>(4 * row)] = v.x;
    m[static_cast<size_t>(4 * row + 1)] = v.y;
    m[static_cast<size_t>(4 * row + 2)] = v.z;
}

void copy3(float* out, const alchemy::Vec3& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

}  // namespace

bool TalkManager::talkViewAvailable() {
    TalkWorld* world = talkWorld();
    if (world == nullptr) return false;
    Chr* player = world->player();
    if (player == nullptr || world->isItemMenuOpen() || active == 0 || world->isFading() || world->optionFlag())
        return false;
    if (cameraAllowed == 0 || speakerInView == 0 || silent != 0 || speaker == 0) return false;
    const int32_t kind = world->characterKind(player);
    if ((kind == 0 || kind == 2) && world->hp(player) == 0) return false;
    return !cameraShy(speaker) && talking();
}

void TalkManager::updateCamera() {
    TalkWorld& world = *talkWorld();
    if (world.isPaused()) return;
    const bool pressed = (world.padPressed() & world.talkButton()) != 0;
    if (talkViewAvailable() && pressed && camera.active == 0) {
        placeCamera(camera);
        camera.active = 1;
        cameraHeld = true;
        world.lightDirection(savedLightDirection);
        world.requestCrossfade();
        return;
    }
    if (camera.active != 0 && (pressed || speakerInView == 0 || active == 0 || speaker == 0)) releaseCamera();
}

void TalkManager::releaseCamera() {
    if (camera.active == 0 && !cameraHeld) return;
    camera.active = 0;
    cameraHeld = false;
    if (TalkWorld* world = talkWorld()) {
        world->setLightDirection(savedLightDirection);
        world->requestCrossfade();
    }
}

void TalkManager::placeCamera(TalkCameraRecord& out) {
    TalkWorld& world = *talkWorld();
    Chr* chr = talkFindNpc(*this, speaker);
    if (chr == nullptr || !world.isFloorReady()) return;
    alchemy::Vec3 p;
    alchemy::Vec3 f;
    world.position(chr, p);
    world.facing(chr, f);
    alchemy::Vec3 eye = p + 300.0f * f + alchemy::Vec3{0.0f, 170.0f, 0.0f};
    alchemy::Vec3 target = p + alchemy::Vec3{0.0f, 170.0f, 0.0f};
    if (speakerNameIndex >= 0 && speakerNameIndex < kTalkSpeakerCount) {
        const CameraRow& row = kCameraTable[speakerNameIndex];
        alchemy::Vec3 offset{row.distance * f.x, row.distance * f.y + row.height, row.distance * f.z};
        vec3RotateY(row.angle * kDegrees, offset);
        const alchemy::Vec3 rowEye = p + offset;
        const alchemy::Vec3 rowTarget = p + alchemy::Vec3{0.0f, row.targetHeight, 0.0f};
        // A row of zeros would put the eye on the look-at point: such speakers
        // keep the placement of a speaker without a row.
        if (!(rowEye == rowTarget)) {
            eye = rowEye;
            target = rowTarget;
        }
    }
    alchemy::Vec3 back = eye - target;
    vec3Normalize(back);
    alchemy::Vec3 right{back.z, 0.0f, -back.x};
    vec3Normalize(right);
    alchemy::Vec3 up = vec3Cross(back, right);
    vec3Normalize(up);
    putRow(out.matrix, 0, right);
    putRow(out.matrix, 1, up);
    putRow(out.matrix, 2, back);
    putRow(out.matrix, 3, eye);
    cameraRight = right;
    cameraUp = up;
    cameraBack = back;
    cameraEye = eye;
    cameraTarget = target;
}

bool talkCameraActive() { return talkManager().camera.active != 0; }

bool talkCameraAxes(float back[3], float right[3]) {
    const TalkManager& m = talkManager();
    if (m.active == 0 || m.camera.active == 0) return false;
    copy3(back, m.cameraBack);
    copy3(right, m.cameraRight);
    return true;
}

bool talkCameraEyeTarget(float eye[3], float target[3]) {
    const TalkManager& m = talkManager();
    if (m.active == 0 || m.camera.active == 0) return false;
    copy3(eye, m.cameraEye);
    copy3(target, m.cameraTarget);
    return true;
}

void talkCameraTakeSnapshot() {
    TalkManager& m = talkManager();
    m.snapshot.valid = m.camera.active;
    if (m.snapshot.valid != 0) m.snapshot.matrix = m.camera.matrix;
}

bool talkCameraSnapshot(float out[16]) {
    const TalkManager& m = talkManager();
    if (m.snapshot.valid == 0) return false;
    std::memcpy(out, m.snapshot.matrix.data(), sizeof(float) * 16);
    return true;
}

}  // namespace zimbrel::game

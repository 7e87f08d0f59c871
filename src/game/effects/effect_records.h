// What the effects runtime reads in the raw records of ZM.EXI, decoded once
// when the archive is installed: the reader keeps the bytes, the runtime gives
// them their meaning for drawing and animating.
#pragma once

#include <cstdint>
#include <vector>

#include "alchemy/mat4.h"
#include "data/exi_file.h"

namespace zimbrel::game {

// Tracks of an object, by number.
enum EffectObjectTrack : int {
    kObjTranslateX = 0,  // 0-2 translation
    kObjScaleX = 3,      // 3-5 scale
    kObjRotateX = 6,     // 6-8 rotation in turns
    kObjColourR = 9,     // 9-11 colour
    kObjOpacity = 12,
    kObjUvOffsetU = 13,  // 13, 14 texture offset
    kObjUvScaleU = 15,   // 15, 16 texture scale
};

// Tracks of an emitter, by number.
enum EffectEmitterTrack : int {
    kEmitOffsetX = 0,         // 0-2 spawn offset
    kEmitScaleX = 3,          // 3-5 emitter scale
    kEmitRotateX = 6,         // 6-8 emitter rotation in turns
    kEmitParticleScaleX = 9,  // 9-11 particle scale
    kEmitAzimuth = 12,        // turns
    kEmitTilt = 13,           // turns
    kEmitRate = 15,           // particles per tick
    kEmitLifeScale = 16,
};

enum class EffectOrientation : uint8_t { Free = 0, Billboard = 0x10, Facing = 0x20, FacingToo = 0x30 };
enum class EffectUvMode : uint8_t { ScreenCopy = 8, SphereMap = 7 };  // others: the archive's coordinates
enum class EmitterShape : uint8_t { Point = 0, Box = 1, Sphere = 2, Ring = 3 };

struct EffectObjectInfo {
    uint8_t kind = 0;  // 0 for drawable objects
    int16_t life = 0;  // frames, when emitted as a particle
    uint16_t vertexCount = 0;
    uint8_t blend = 0;          // byte 6 bits 0-3
    uint8_t orientation = 0;    // byte 6 bits 4-6, kept in place (0x10, 0x20, 0x30)
    bool depthTest = false;     // byte 7 bit 0
    bool depthWrite = false;    // bit 1
    bool untextured = false;    // bit 2
    uint8_t uvMode = 0;         // bits 3-6
    bool turnedOffset = false;  // bit 7: the offset turns with the camera's yaw
    uint16_t primitive = 0;     // 1 triangle list, else strips of vertexCount
    uint16_t textureSource = 0;
    uint16_t uMin = 0, uMax = 0, vMin = 0, vMax = 0;
};

struct EffectEmitterInfo {
    uint8_t kind = 0;
    uint32_t particleObject = 0;
    uint8_t shape = 0;          // EmitterShape
    uint8_t directionMode = 0;  // 0: azimuth and tilt tracks, else away from the spawn offset
    uint16_t localFlag = 0;     // non-zero: particles follow the instance's placement
    float scaleJitter = 0.0f;
    float angleJitter = 0.0f;
    float rateJitter = 0.0f;
    float lifeJitter = 0.0f;
    float sizeMin = 0.0f;
    float sizeMax = 0.0f;
};

struct EffectSequenceInfo {
    alchemy::Mat4 placement = alchemy::kMat4Identity;
    bool targetIsEmitter = false;
    uint16_t target = 0;
    uint16_t startFrame = 0;
    uint16_t length = 0;
    float rate = 0.0f;
};

struct EffectInfo {
    int16_t endFrame = 0;
    int16_t sequenceCount = 0;
    uint32_t firstSequence = 0;
    int32_t loopRowCount = 0;  // 0 when the archive gives less than 1
    uint32_t firstLoopRow = 0;
};

struct EffectRecords {
    std::vector<EffectObjectInfo> objects;
    std::vector<EffectEmitterInfo> emitters;
    std::vector<EffectSequenceInfo> sequences;
    std::vector<EffectInfo> effects;
};

EffectRecords effectRecordsDecode(const data::ExiFile& exi);

}  // namespace zimbrel::game

/*
 * Turns the raw object, emitter, sequence and effect records of a loaded archive into the typed
 * structs the effects runtime draws and animates from. Each decoder reads fixed byte offsets of
 * one record and takes the references the archive reader has already resolved from its named
 * fields. effectRecordsDecode runs one decoder over each of the four tables and keeps nothing
 * between calls.
 */
#include "game/effects/effect_records.h"

namespace zimbrel::game {

namespace {

using data::DataSpan;

template <std::size_t N>
DataSpan rawSpan(const std::array<std::uint8_t, N>& raw) {
    return DataSpan(raw.data(), N);
}

EffectObjectInfo decodeObject(const data::ExiObject& o) {
    const DataSpan r = rawSpan(o.raw);
    EffectObjectInfo info;
    info.kind = r.u8(0);
    info.life = r.i16(2);
    info.vertexCount = o.vertexCount;
    const uint8_t byte6 = r.u8(6);
    const uint8_t byte7 = r.u8(7);
    // Both fields share byte 6 and its top bit is ignored: 0x21 gives blend 1 and orientation
    // 0x20, which is Facing without any shift.
    info.blend = byte6 & 0x0f;
    info.orientation = byte6 & 0x70;
    info.depthTest = (byte7 & 0x01) != 0;
    info.depthWrite = (byte7 & 0x02) != 0;
    info.untextured = (byte7 & 0x04) != 0;
    // For byte 7 = 0x3b the depth test and write are on, the texture is used, and these four bits
    // give 7, the sphere map.
    info.uvMode = (byte7 >> 3) & 0x0f;
    info.turnedOffset = (byte7 & 0x80) != 0;
    info.primitive = r.u16(12);
    info.textureSource = r.u16(14);
    info.uMin = r.u16(16);
    info.uMax = r.u16(18);
    info.vMin = r.u16(20);
    info.vMax = r.u16(22);
    return info;
}

EffectEmitterInfo decodeEmitter(const data::ExiEmitter& e) {
    const DataSpan r = rawSpan(e.raw);
    EffectEmitterInfo info;
    info.kind = r.u8(0);
    info.particleObject = e.objectRef;
    info.shape = r.u8(8);
    info.directionMode = r.u8(9);
    info.localFlag = r.u16(10);
    info.scaleJitter = r.f32(12);
    info.angleJitter = r.f32(16);
    info.rateJitter = r.f32(20);
    info.lifeJitter = r.f32(24);
    info.sizeMin = r.f32(28);
    info.sizeMax = r.f32(32);
    return info;
}

EffectSequenceInfo decodeSequence(const data::ExiSequence& s) {
    const DataSpan r = rawSpan(s.raw);
    EffectSequenceInfo info;
    for (int i = 0; i < 16; ++i) info.placement[i] = r.f32(static_cast<std::uint64_t>(4 * i));
    info.targetIsEmitter = s.emitter;
    info.target = s.index;
    info.startFrame = r.u16(68);
    info.length = r.u16(70);
    info.rate = r.f32(72);
    return info;
}

EffectInfo decodeEffect(const data::ExiEffect& e) {
    const DataSpan r = rawSpan(e.raw);
    EffectInfo info;
    info.endFrame = r.i16(24);
    info.sequenceCount = e.sequenceCount;
    info.firstSequence = e.sequenceRef;
    info.loopRowCount = e.rsqCount >= 1 ? e.rsqCount : 0;
    info.firstLoopRow = e.rsqIndex;
    return info;
}

// Gives one entry per record in the same order, so an index into a raw table also finds its
// decoded entry.
template <class Info, class Record, class Decode>
std::vector<Info> decodeAll(const std::vector<Record>& records, Decode&& decode) {
    std::vector<Info> out;
    out.reserve(records.size());
    for (const Record& r : records) out.push_back(decode(r));
    return out;
}

}  // namespace

EffectRecords effectRecordsDecode(const data::ExiFile& exi) {
    EffectRecords records;
    records.objects = decodeAll<EffectObjectInfo>(exi.objects, decodeObject);
    records.emitters = decodeAll<EffectEmitterInfo>(exi.emitters, decodeEmitter);
    records.sequences = decodeAll<EffectSequenceInfo>(exi.sequences, decodeSequence);
    records.effects = decodeAll<EffectInfo>(exi.effects, decodeEffect);
    return records;
}

}  // namespace zimbrel::game

// Writes the seed inputs of every fuzz target, made by the test fixtures' writers,
// into <folder>/<target>/: a fuzz run starts from valid files and mutates them.
//   fuzz_seeds <folder>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/act_writer.h"
#include "fixtures/aiseq_writer.h"
#include "fixtures/boot_exe_writer.h"
#include "fixtures/chr_files.h"
#include "fixtures/data_archive_writer.h"
#include "fixtures/enbaya_writer.h"
#include "fixtures/evt_writer.h"
#include "fixtures/exi_writer.h"
#include "fixtures/igb_anim_writer.h"
#include "fixtures/map_writers.h"
#include "fixtures/png_writer.h"
#include "fixtures/prm_writer.h"
#include "fixtures/pss_writer.h"
#include "fixtures/save_file_writer.h"
#include "fixtures/sound_archive_writer.h"
#include "fixtures/tlk_writer.h"
#include "fuzz_floor.h"

namespace {

using namespace zimbrel;
namespace fs = std::filesystem;

// Set once by main before a seeder runs. put makes one folder per target under it, while the
// scratch files of pngFile and movieSeeds lie directly in it, so they do not land among a target's
// seeds.
fs::path root;
// Counts calls of put that got through, not distinct files: a second put with the same target and
// name replaces the file and still adds one.
int written = 0;

// Each seed goes through here. The file is opened in binary and truncated, so a rerun into the
// same folder replaces old seeds byte for byte instead of adding to them. A failure throws, which
// leaves the count as it was.
void put(const std::string& target, const std::string& name, const std::string& bytes) {
    const fs::path dir = root / target;
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A stream that did not open is already in a failed state, so this test covers a failed open
    // as well as a failed write.
    if (!out) throw std::runtime_error("cannot write " + (dir / name).string());
    ++written;
}

// Turns a writer's byte container into the string put takes. The length comes from the iterator
// range, so zero bytes inside a file are kept.
template <class Bytes>
std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Lowest byte first, whatever the host's byte order: 3 becomes 03 followed by seven zero bytes.
// The cast keeps the low eight bits of each shifted value.
std::string le64(std::uint64_t v) {
    std::string s(8, '\0');
    for (int i = 0; i < 8; ++i) s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    return s;
}

// The smallest useful ACT file: one action with a single default command and one with just a name,
// everything else left to the fixture's defaults. The parser's target and the playing target both
// start from it.
test::ActFileDesc actSample() {
    test::ActFileDesc act;
    test::ActActionDesc wait;
    wait.commands = {test::ActCmndDesc{}};
    test::ActActionDesc attack;
    attack.name = "AT01";
    act.actions = {wait, attack};
    return act;
}

// Lets a command tree be written as nested calls: the operands are one command's raw bytes in
// order, and the children are finished commands that it takes over by move.
test::ActCmndDesc cmnd(const std::string& name, std::vector<std::uint8_t> operands,
                       std::vector<test::ActCmndDesc> children = {}) {
    test::ActCmndDesc c;
    c.name = name;
    c.operands = std::move(operands);
    c.children = std::move(children);
    return c;
}

// An enemy's actions whose commands reach the executor: an attack sweep, moves, a
// turn toward a point, flags, a spawn, invincibility and a position change.
test::ActFileDesc actCommandsSample() {
    using test::ActOperandBytes;
    test::ActFileDesc act;
    act.actions.clear();
    test::ActActionDesc wait;
    // SetFlag and ChkFlag carry the same pair, 700 and 1, so the check looks at the flag an
    // earlier command sets. Change both together, or the Invincib nested under the check may no
    // longer be reached.
    wait.commands = {
        cmnd("Initial", {}, {cmnd("AnmSet", ActOperandBytes().s4("M001")), cmnd("Move", ActOperandBytes().f(2).f(0))}),
        cmnd("Frame", ActOperandBytes().i(2), {cmnd("SetFlag", ActOperandBytes().i(700).i(1))}),
        cmnd("ChkFlag", ActOperandBytes().i(700).i(1), {cmnd("Invincib", ActOperandBytes().i(1))}),
        cmnd("End", ActOperandBytes().i(0))};
    test::ActActionDesc attack;
    attack.name = "AT01";
    // The operand chains are laid down in the order written, so both the order and the kind of
    // each call (i, f, s4, s8, S) make up the command's layout. HitEnd repeats the first operand
    // of Hit_a, 1.
    attack.commands = {cmnd("Frame", ActOperandBytes().i(1),
                            {cmnd("Hit_a", ActOperandBytes().i(1).f(40).i(2).i(0).i(5).i(3).f(1).S("Spine"))}),
                       cmnd("Frame", ActOperandBytes().i(4), {cmnd("HitEnd", ActOperandBytes().i(1))}),
                       cmnd("RotYPos", ActOperandBytes().f(100).f(0).f(300).f(10)),
                       cmnd("SetPos", ActOperandBytes().f(10).f(0).f(20).f(0)),
                       cmnd("Enemy", ActOperandBytes().s4("E01A").s8("WAIT").f(0).f(0).f(50).f(0).S("Head")),
                       cmnd("End", ActOperandBytes().i(1))};
    act.actions = {wait, attack};
    return act;
}

// A model whose clips play: a skeleton, a compressed stream of three bones, clips
// of stream and constant tracks bound to it, and one clip bound to another skeleton.
std::string animatedModel() {
    test::IgbBuilder b;
    // The number beside each name is the parent's index, -1 for a root, so b0, b1 and b2 form one
    // chain. The builder returns ids, so an object has to be made before another can refer to it.
    const int skeleton = test::igbSkeleton(b, "body", {{"b0", -1}, {"b1", 0}, {"b2", 1}}, {});
    const int other = test::igbSkeleton(b, "other", {{"x", -1}}, {});
    test::EnbayaSource keys;
    keys.boneCount = 3;
    keys.duration = 1.0f;
    // Nine keys, each with seven values for each of three bones, 21 in all: four for the rotation,
    // then three for the position. The count per key must agree with boneCount.
    for (int f = 0; f <= 8; ++f) {
        std::vector<int32_t> key;
        for (int bone = 0; bone < 3; ++bone) {
            // Half the rotation angle, as a quaternion needs. It grows with the key and the bone,
            // so each bone turns at its own rate. For key 8 and bone 2 it is 0.05 * 8 * 3 = 1.2,
            // which gives 3818 and 1484 with 4096 as one.
            const double half = 0.05 * f * (bone + 1);
            key.insert(key.end(), {0, 0, int32_t(std::lround(std::sin(half) * 4096)),
                                   int32_t(std::lround(std::cos(half) * 4096)), 100 * f, 4096 * bone, 0});
        }
        keys.keys.push_back(key);
    }
    const int source = test::igbEnbayaSource(
        b, {.stream = test::enbayaEncode(keys), .methods = std::vector<uint8_t>{1, 1, 0, 0}, .playMode = 1});
    const int binding = test::igbAnimationBinding(b, skeleton, {0, 1, 2});
    // The binding to the other skeleton comes first, so a reader that simply takes the first one
    // gets the wrong bones. The root's constant rotation has unit length (0.36 + 0.64 = 1), and
    // the other two tracks read tracks 0 and 2 of the shared stream.
    const int walk =
        test::igbAnimation(b, {.name = "M001",
                               .duration = 1'000'000'000,
                               .tracks = {{.name = "root",
                                           .constantQuaternion = std::array<float, 4>{0, 0.6f, 0, 0.8f},
                                           .constantTranslation = std::array<float, 3>{4, 5, 6}},
                                          {.name = "spine", .source = test::igbEnbayaTrackSource(b, 0, source)},
                                          {.name = "arm", .source = test::igbEnbayaTrackSource(b, 2, source)}},
                               .bindings = {test::igbAnimationBinding(b, other, {0}), binding},
                               .useTranslation = std::vector<uint32_t>{0b011}});
    // Uses the stream's remaining track, 1, so the two clips together touch all three. It shares
    // the source and the body's binding with the first clip and lasts half as long.
    const int turn =
        test::igbAnimation(b, {.name = "M002",
                               .duration = 500'000'000,
                               .tracks = {{.name = "spine", .source = test::igbEnbayaTrackSource(b, 1, source)}},
                               .bindings = {binding}});
    const int database = test::igbAnimationDatabase(b, {skeleton}, {});
    test::igbSetAnimationList(b, database, {walk, turn});
    test::igbInfoList(b, {database, test::igbActorInfo(b, database)});
    return text(b.bytes());
}

// A textured quad under a transform and a switch, a second quad with an indexed
// picture, and a skeleton: what the scene build, the textures and skinning read.
std::string texturedScene() {
    test::IgbBuilder b;
    // Four bytes a pixel: 2 * 2 * 4 = 16.
    const int image =
        test::igbImage(b, {.name = "brick", .width = 2, .height = 2, .pixels = std::vector<uint8_t>(16, 0x80)});
    const int texture = test::igbTextureAttr(b, {.image = image, .magFilter = 0, .minFilter = 5, .wrapS = 0});
    const int clut = test::igbClut(b, 4, 4, std::vector<uint8_t>(16, 0x40));
    // One index byte for each of the 4 * 2 pixels. The indices run from 0 to 3 and so stay inside
    // the palette's four entries.
    const int indexed = test::igbImage(b, {.name = "tile",
                                           .width = 4,
                                           .height = 2,
                                           .bitsDepth = 0,
                                           .bitsIdx = 8,
                                           .pixels = std::vector<uint8_t>{0, 1, 2, 3, 3, 2, 1, 0},
                                           .clut = clut});
    const int texture2 = test::igbTextureAttr(b, {.image = indexed});
    // Four vertices, and each array has to agree on that: 12 position and 12 normal floats, 16
    // colour bytes and 8 texture coordinates. The corners are in strip order, left and right by
    // turns.
    test::IgbVertexDesc quad;
    quad.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    quad.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    quad.colors = std::vector<uint8_t>(16, 0x80);
    quad.texCoords = {0, 0, 1, 0, 0, 1, 1, 1};
    // Each call makes its own attributes and vertex array from the same quad; only the name and
    // the texture differ.
    auto geometry = [&](const char* name, int tex) {
        const int bind = b.object("igTextureBindAttr", {{"_texture", test::igbRef(tex)}});
        const int enable = b.object("igTextureStateAttr", {{"_enabled", test::igbBool(true)}});
        return test::igbGeometry(b, name, {bind, enable, test::igbGeometryAttr(b, test::igbVertexArray(b, quad))});
    };
    const int first = test::igbTransform(b, "place", test::igbTranslate(10, 0, -2), {geometry("quad", texture)});
    const int second = test::igbSwitch(b, "pick", {geometry("tiled", texture2)}, 1u);
    test::igbSceneInfo(b, test::igbNode(b, "igGroup", "root", {first, second}));
    // Two bones and two matrices, one for each bone in the same order.
    const int skeleton = test::igbSkeleton(b, "body", {{"b0", -1, 0}, {"b1", 0, 1}},
                                           {test::igbIdentity(), test::igbTranslate(0, -1, 0)});
    test::igbAnimationDatabase(b, {skeleton}, {});
    return text(b.bytes());
}

// The PNG writer takes a path, so the picture goes through a scratch file that is read back and
// removed. The folder must exist by then; earlier calls of put in readerSeeds have made it.
std::string pngFile(int width, int height) {
    const fs::path scratch = root / "png_scratch.png";
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    // A repeating pattern that wraps at 256, so neighbouring bytes differ: byte 6 is 222, byte 7
    // is 259 - 256 = 3.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37);
    if (!test::writeRgbaPng(scratch, width, height, pixels)) throw std::runtime_error("cannot write a PNG");
    std::ifstream in(scratch, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(scratch);
    return bytes;
}

void readerSeeds() {
    put("act_fuzz", "two_actions", text(test::writeAct(actSample())));
    put("byte_reader_fuzz", "ascii_and_sjis", le64(3) + "NAME\0\x82\xa0\x82\xa2;END" + std::string(1, '\0'));
    put("cls_fuzz", "flat_block", text(test::writeCls(test::clsFlatBlock())));
    put("cls_fuzz", "one_face", text(test::writeCls()));
    const fixtures::DataArchive archive = fixtures::writeDataArchive(fixtures::sampleDataArchiveDesc());
    // The seed is the directory alone, with the size of the data file in front as eight bytes; the
    // data file's contents are not in it.
    put("data_archive_fuzz", "sample", le64(archive.bin.size()) + archive.dir);
    test::EnbayaSource anim;
    anim.boneCount = 2;
    anim.duration = 1.0f / 15;
    // Two bones of seven values make 14 a key. The values go from 0 up to 16 and down to -8, so
    // the encoder sees steps of both signs, +16 and -24.
    anim.keys = {std::vector<int32_t>(14, 0), std::vector<int32_t>(14, 16), std::vector<int32_t>(14, -8)};
    put("enbaya_fuzz", "two_bones", text(test::enbayaEncode(anim)));
    put("evt_fuzz", "text_script", text(test::writeEvt()));
    put("exi_fuzz", "sample", text(test::writeExi(test::exiSampleDesc())));
    put("exi_fuzz", "quad", text(test::writeExi(test::exiQuadEffectDesc())));
    put("fdt_fuzz", "floor", text(test::writeFdt()));
    put("rdt_fuzz", "room", text(test::writeRdt()));
    const std::string model = text(test::writeChrModel());
    put("igb_fuzz", "character", model);
    put("igb_scene_fuzz", "character", model);
    put("igb_scene_fuzz", "textured", texturedScene());
    put("anim_clip_fuzz", "character", model);
    put("anim_clip_fuzz", "animated", animatedModel());
    put("png_fuzz", "picture", pngFile(8, 4));
    put("png_fuzz", "dot", pngFile(1, 1));
    put("effects_play_fuzz", "sample", text(test::writeExi(test::exiSampleDesc())));
    put("effects_play_fuzz", "quad", text(test::writeExi(test::exiQuadEffectDesc())));
    const test::FloorFilesDesc floor = fuzz::fuzzFloor();
    // One room file is enough, as the floor's second room differs from the first only in its id.
    // This packing gives the table and the room 16-bit sizes, so neither may pass 65535 bytes; the
    // packing for floor_fuzz has 32 bits.
    put("dungeon_fuzz", "two_rooms",
        fuzz::packFloorFiles(test::writeFdt(floor.table), test::writeRdt(floor.rooms[0]),
                             test::writeCls(test::clsFlatBlock())));
    put("dungeon_fuzz", "one_face",
        fuzz::packFloorFiles(test::writeFdt(floor.table), test::writeRdt(floor.rooms[0]), test::writeCls()));
    put("floor_fuzz", "two_rooms",
        fuzz::packFloorWithModel(test::writeFdt(floor.table), test::writeRdt(floor.rooms[0]),
                                 test::writeCls(test::clsFlatBlock()), fuzz::fuzzRoomModel()));
    // Both tables go to one target with a single byte put in front of the file, 0 here and 3 for
    // the next.
    put("prm_fuzz", "prmchar", std::string(1, '\0') + text(test::writePrmChar({})));
    put("prm_fuzz", "prmitem", std::string(1, '\3') + text(test::writePrmItem({})));
    test::BootExeDesc exe;
    // Id 0 has a text in both languages and id 3 only in English, with a gap between them.
    exe.english = {{0, "Hello"}, {3, "Zimbrel"}};
    exe.japanese = {{0, "\x82\xa0"}};
    put("strings_fuzz", "boot", text(test::writeBootExe(exe)));
    test::TlkStreamDesc stream;
    stream.commands = {{101, {0, 17, 0, 0, 0}}, {108, {0, 3000}}, {103, {0}}};
    put("tlk_fuzz", "stream", text(test::writeTlk(stream)));
    put("settings_fuzz", "ini",
        "[keyboard]\ncross = SPACE, ENTER\n[aim]\nassist = on ; comment\nfps = 60\nmax_aspect = 2.3333\n");
    // The directory walk: a root of 2048 bytes holding "." and "..".
    std::string records;
    // An ISO 9660 directory record is 33 fixed bytes and then the name. With a one-byte name that
    // is 34, the length held in the first byte, which leads a reader on to the next record.
    for (int i = 0; i < 2; ++i) {
        std::string r(34, '\0');
        r[0] = 34;
        r[2] = 18;
        r[10] = 0x08;
        // The flag bit that marks a directory.
        r[25] = 2;
        r[32] = 1;
        // The standard names a directory itself with a byte 0 and its parent with a byte 1, not
        // with dots.
        r[33] = static_cast<char>(i);
        records += r;
    }
    // The explicit length 4 keeps the zero bytes, which would otherwise end the literal at once.
    // Lowest byte first they read 0x0800, or 2048.
    put("iso_reader_fuzz", "root", std::string("\0\x08\0\0", 4) + records);
}

void soundSeeds() {
    const fixtures::GameSoundArchiveDesc game = fixtures::gameSoundArchiveSample();
    put("sound_bank_fuzz", "bank", game.bankHeader);
    int n = 0;
    // Named by a running number in the order of the sample's list, not by the archive's own entry
    // number, which is not used here.
    for (const auto& [entry, bytes] : game.entries) put("sound_stream_fuzz", "entry" + std::to_string(n++), bytes);
    put("sound_system_fuzz", "game_archive", fixtures::writeGameSoundArchive(game));
}

void movieSeeds() {
    put("pss_movie_fuzz", "pattern", fixtures::pssMovie(1, 2));
    // The dub's walks: the European movie's length, that movie, then the USA one.
    const std::string europe = fixtures::pssMovie(1, 3);
    // One pair has a USA movie unlike the European one, the other has the same bytes twice, so
    // both outcomes of a comparison have a seed.
    for (const auto& [name, usa] :
         {std::pair{"other_sound", fixtures::pssMovie(1, 2)}, std::pair{"same_sound", europe}}) {
        std::string split(4, '\0');
        // The length, lowest byte first, tells where the first movie ends and the second begins:
        // 0x1234 would be stored as 34 12 00 00.
        for (int i = 0; i < 4; ++i) split[static_cast<size_t>(i)] = static_cast<char>(europe.size() >> (8 * i));
        put("pss_audio_fuzz", name, split + europe + usa);
    }
    // Real MPEG-2 pictures with movie sound, when the ffmpeg tool is there.
    const fs::path scratch = root / "pss_movie_scratch.mpg";
    fixtures::Mpeg2StreamDesc desc;
    desc.width = 32;
    desc.height = 32;
    desc.frames = 3;
    // An exception here costs only this seed: it is reported and caught before main could see it,
    // so the run goes on and still ends with success.
    try {
        const std::string video = fixtures::ffmpegMpeg2Stream(scratch, desc);
        fixtures::MovieSoundDesc sound;
        sound.body = fixtures::adpcmUnits(64, "\x0C\x1A", 7);
        // The sound takes the time stamp of the first video picture, so both streams start
        // together.
        put("pss_movie_fuzz", "pictures",
            fixtures::pssInjectSound(video, fixtures::movieSoundStream(sound), 512, fixtures::pssFirstVideoPts(video)));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz_seeds: no MPEG-2 seed: %s\n", e.what());
    }
    // Reached with or without an exception above. Removing a file that was never made is no error.
    fs::remove(scratch);
}

void gameSeeds() {
    test::AiSeqDesc ai;
    // Jumps may name a label before at() places it, as those to attack and wait do. Each of the
    // three blocks closes with its own end(), so none runs on into the next.
    test::AiProgram main;
    main.at("top")
        .jumpIfAction("AT01", "wait")
        .target(1)
        .steer(0.5f)
        .random(test::aiVar(0), 3)
        .jumpIf(test::aiVar(0), 1, 0, "attack")
        .play("WAIT")
        .end()
        .at("attack")
        .play("AT01")
        .end()
        .at("wait")
        .add(test::aiVar(1), 1)
        .end();
    // This sequence has a tag and a start program; the one after it has neither, so the defaults
    // are covered too.
    ai.sequences.push_back({.tag = "E01A", .main = main, .start = test::AiProgram().set(test::aiVar(2), 5).end()});
    ai.sequences.push_back({.main = test::AiProgram().play("WAIT").end()});
    put("ai_seq_fuzz", "enemy", text(test::writeAiSeq(ai)));

    test::EvtDesc event;
    // Each frame number is followed by the block that belongs to it, and the numbers rise: 0, 10,
    // 20. The last block ends the event, and evtEnd closes the list of operations itself.
    event.ops = {test::evtFrame(0),  test::evtBlock({test::evtShowText(0, 0), test::evtSetFlag(700)}),
                 test::evtFrame(10), test::evtBlock({test::evtShowText(1, 1), test::evtVoice(3)}),
                 test::evtFrame(20), test::evtBlock({test::evtEndEvent()}),
                 test::evtEnd()};
    put("event_play_fuzz", "texts_and_voice", text(test::writeEvt(event)));
    put("event_play_fuzz", "plain", text(test::writeEvt()));
    put("act_play_fuzz", "commands", text(test::writeAct(actCommandsSample())));
    put("act_play_fuzz", "two_actions", text(test::writeAct(actSample())));

    test::TlkStreamDesc commands;
    commands.commands = {{101, {0, 17, 0, 0, 0}}, {108, {0, 3000}}, {115, {0}}, {103, {1}}};
    // Ten words come first, then those of the stream's commands, then 201 as the last. The order
    // is part of the input, so new words must go in at the right place.
    std::vector<int32_t> header = {2, 3, 77, 4, 1, 7, 2, 8, 3, 9};
    for (int32_t w : test::tlkHeaderCommands(commands)) header.push_back(w);
    header.push_back(201);
    put("talk_fuzz", "two_pages", text(test::writeTlkFile({"HELLO;WORLD %d;THIRD", header})));

    test::SaveFileDesc save;
    test::SaveSlotDesc slot;
    slot.name = "HERO";
    slot.floor = slot.resumeFloor = 12;
    slot.flags = {736, 3083};
    slot.counters = {{16, 12}};
    slot.hp = 80;
    // The slot is copied, so the level set afterwards reaches only the second copy. Slot 1 keeps
    // its defaults and leaves a gap between the two filled ones.
    save.slots[0] = slot;
    slot.level = 7;
    save.slots[2] = slot;
    put("save_restore_fuzz", "two_slots", text(test::saveFileBytes(save)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    // Must come before the seeders, which build their paths from it.
    root = argv[1];
    try {
        // Goes first because its first put creates the folder, which the scratch files here and in
        // movieSeeds need. An exception that gets out of a seeder skips the rest, but the seeds
        // already written stay.
        readerSeeds();
        soundSeeds();
        movieSeeds();
        gameSeeds();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", e.what());
        return 1;
    }
    // The total is one lower when the MPEG-2 seed was passed over.
    std::printf("fuzz_seeds: %d seeds in %s\n", written, root.string().c_str());
    return 0;
}

// Writes the seed inputs of every fuzz target, made by the test fixtures' writers,
// into <folder>/<target>/: a fuzz run starts from valid files and mutates them.
//   fuzz_seeds <folder>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures/act_writer.h"
#include "fixtures/aiseq_writer.h"
#include "fixtures/boot_exe_writer.h"
#include "fixtures/chr_files.h"
#include "fixtures/data_archive_writer.h"
#include "fixtures/enbaya_writer.h"
#include "fixtures/evt_writer.h"
#include "fixtures/exi_writer.h"
#include "fixtures/map_writers.h"
#include "fixtures/prm_writer.h"
#include "fixtures/pss_writer.h"
#include "fixtures/save_file_writer.h"
#include "fixtures/sound_archive_writer.h"
#include "fixtures/tlk_writer.h"

namespace {

using namespace zimbrel;
namespace fs = std::filesystem;

fs::path root;
int written = 0;

void put(const std::string& target, const std::string& name, const std::string& bytes) {
    const fs::path dir = root / target;
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + (dir / name).string());
    ++written;
}

template <class Bytes>
std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string le64(std::uint64_t v) {
    std::string s(8, '\0');
    for (int i = 0; i < 8; ++i) s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    return s;
}

test::ActFileDesc actSample() {
    test::ActFileDesc act;
    test::ActActionDesc wait;
    wait.commands = {test::ActCmndDesc{}};
    test::ActActionDesc attack;
    attack.name = "AT01";
    act.actions = {wait, attack};
    return act;
}

void readerSeeds() {
    put("act_fuzz", "two_actions", text(test::writeAct(actSample())));
    put("byte_reader_fuzz", "ascii_and_sjis", le64(3) + "NAME\0\x82\xa0\x82\xa2;END" + std::string(1, '\0'));
    put("cls_fuzz", "flat_block", text(test::writeCls(test::clsFlatBlock())));
    put("cls_fuzz", "one_face", text(test::writeCls()));
    const fixtures::DataArchive archive = fixtures::writeDataArchive(fixtures::sampleDataArchiveDesc());
    put("data_archive_fuzz", "sample", le64(archive.bin.size()) + archive.dir);
    test::EnbayaSource anim;
    anim.boneCount = 2;
    anim.duration = 1.0f / 15;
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
    put("prm_fuzz", "prmchar", std::string(1, '\0') + text(test::writePrmChar({})));
    put("prm_fuzz", "prmitem", std::string(1, '\3') + text(test::writePrmItem({})));
    test::BootExeDesc exe;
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
    for (int i = 0; i < 2; ++i) {
        std::string r(34, '\0');
        r[0] = 34;
        r[2] = 18;
        r[10] = 0x08;
        r[25] = 2;
        r[32] = 1;
        r[33] = static_cast<char>(i);
        records += r;
    }
    put("iso_reader_fuzz", "root", std::string("\0\x08\0\0", 4) + records);
}

void soundSeeds() {
    const fixtures::GameSoundArchiveDesc game = fixtures::gameSoundArchiveSample();
    put("sound_bank_fuzz", "bank", game.bankHeader);
    int n = 0;
    for (const auto& [entry, bytes] : game.entries) put("sound_stream_fuzz", "entry" + std::to_string(n++), bytes);
    put("sound_system_fuzz", "game_archive", fixtures::writeGameSoundArchive(game));
}

void movieSeeds() {
    put("pss_movie_fuzz", "pattern", fixtures::pssMovie(1, 2));
    // Real MPEG-2 pictures with movie sound, when the ffmpeg tool is there.
    const fs::path scratch = root / "pss_movie_scratch.mpg";
    fixtures::Mpeg2StreamDesc desc;
    desc.width = 32;
    desc.height = 32;
    desc.frames = 3;
    try {
        const std::string video = fixtures::ffmpegMpeg2Stream(scratch, desc);
        fixtures::MovieSoundDesc sound;
        sound.body = fixtures::adpcmUnits(64, "\x0C\x1A", 7);
        put("pss_movie_fuzz", "pictures",
            fixtures::pssInjectSound(video, fixtures::movieSoundStream(sound), 512, fixtures::pssFirstVideoPts(video)));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz_seeds: no MPEG-2 seed: %s\n", e.what());
    }
    fs::remove(scratch);
}

void gameSeeds() {
    test::AiSeqDesc ai;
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
    ai.sequences.push_back({.tag = "E01A", .main = main, .start = test::AiProgram().set(test::aiVar(2), 5).end()});
    ai.sequences.push_back({.main = test::AiProgram().play("WAIT").end()});
    put("ai_seq_fuzz", "enemy", text(test::writeAiSeq(ai)));

    test::EvtDesc event;
    event.ops = {test::evtFrame(0),  test::evtBlock({test::evtShowText(0, 0), test::evtSetFlag(700)}),
                 test::evtFrame(10), test::evtBlock({test::evtShowText(1, 1), test::evtVoice(3)}),
                 test::evtFrame(20), test::evtBlock({test::evtEndEvent()}),
                 test::evtEnd()};
    put("event_play_fuzz", "texts_and_voice", text(test::writeEvt(event)));
    put("event_play_fuzz", "plain", text(test::writeEvt()));

    test::TlkStreamDesc commands;
    commands.commands = {{101, {0, 17, 0, 0, 0}}, {108, {0, 3000}}, {115, {0}}, {103, {1}}};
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
    root = argv[1];
    try {
        readerSeeds();
        soundSeeds();
        movieSeeds();
        gameSeeds();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", e.what());
        return 1;
    }
    std::printf("fuzz_seeds: %d seeds in %s\n", written, root.string().c_str());
    return 0;
}

// A talk file from arbitrary bytes, started by name next to its speaker and the
// player and run to its end (or for a bounded number of ticks) with the talk
// button pressed now and then: its header, commands, text pages, camera and
// voice, never a fault.
#include <cstdint>
#include <vector>

#include "fixtures/fake_talk_world.h"
#include "fuzz_check.h"
#include "game/app/session_control.h"
#include "game/talk/talk_conditions.h"
#include "game/talk/talk_manager.h"

namespace {

using namespace zimbrel;
using game::TalkConditionRow;

constexpr int32_t kEntry = 80;
constexpr int kMaxTicks = 900;  // half a minute of talk

void installEntry() {
    game::TalkEntrySource& source = game::talkEntrySource();
    source.name = [](int32_t e) { return e == kEntry ? "C03_V100" : ""; };
    source.number = [](int32_t e) { return e == kEntry ? "1234" : ""; };
    source.speaker = [](int32_t e) { return e == kEntry ? "C03A" : ""; };
    source.row = [](int32_t) { return TalkConditionRow{0, -1, -1, -1}; };
    source.story = [](const game::GameFlags&, int32_t e) { return e == kEntry; };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A clean game for each input: the last input's records go here, not at its end.
    game::gameSessionReset();
    game::test::FakeTalkWorld world;
    world.add(game::Chr::Npc, "C03A", {0, 0, 0});
    world.add(game::Chr::Player, "C01A", {0, 0, 100});
    world.files["DATA/TALK_EN/C03_V100.TLK"] = std::vector<uint8_t>(data, data + size);
    game::setTalkWorld(&world);
    game::TalkManager& talk = game::talkManager();
    talk.reset();
    installEntry();

    talk.startByName("C03_V100");
    for (int t = 0; t < kMaxTicks && talk.state != game::TalkManager::Idle; ++t) {
        world.pressed = t % 8 == 7 ? world.button : 0;
        world.voice = t % 64 < 32 ? 1 : 0;
        talk.update();
        talk.updateWindow();
        world.calls.clear();
    }
    talk.reset();
    game::setTalkWorld(nullptr);
    return 0;
}

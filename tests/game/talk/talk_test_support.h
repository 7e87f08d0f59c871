// What the talk tests share: the fake world installed on a clean session, the
// test's own talk entries, and a count of log lines.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <bitset>
#include <string>

#include "fixtures/fake_talk_world.h"
#include "game/app/session_control.h"
#include "game/talk/talk_manager.h"

namespace zimbrel::game::test {

// How many lines of a captured log begin with `prefix`.
inline int countLines(const std::string& log, const std::string& prefix) {
    int n = 0;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        if (log.compare(start, prefix.size(), prefix) == 0) ++n;
        start = end + 1;
    }
    return n;
}

// Talk entries of a test: every row kind 0 without speaker, name or story
// until a test fills what it needs; installed as the talk entry source.
struct TestEntries {
    std::array<TalkConditionRow, kTalkEntryCount> rows;
    std::array<std::string, kTalkEntryCount> names;
    std::array<std::string, kTalkEntryCount> numbers;
    std::array<std::string, kTalkEntryCount> speakers;
    std::bitset<kTalkEntryCount> story;

    static TestEntries& instance() {
        static TestEntries entries;
        return entries;
    }
    void clear() {
        rows.fill({0, -1, -1, -1});
        for (auto* texts : {&names, &numbers, &speakers})
            for (std::string& t : *texts) t.clear();
        story.reset();
    }
    // Entry e: its speaker, name and number, its row, and whether the story allows it.
    void put(int32_t e, const char* speaker, const char* name, TalkConditionRow row, bool allowed = true) {
        speakers[static_cast<size_t>(e)] = speaker;
        names[static_cast<size_t>(e)] = name;
        rows[static_cast<size_t>(e)] = row;
        story[static_cast<size_t>(e)] = allowed;
    }
    static void install() {
        instance().clear();
        TalkEntrySource& source = talkEntrySource();
        source.name = [](int32_t e) { return instance().names[static_cast<size_t>(e)].c_str(); };
        source.number = [](int32_t e) { return instance().numbers[static_cast<size_t>(e)].c_str(); };
        source.speaker = [](int32_t e) { return instance().speakers[static_cast<size_t>(e)].c_str(); };
        source.row = [](int32_t e) { return instance().rows[static_cast<size_t>(e)]; };
        source.story = [](const GameFlags&, int32_t e) { return instance().story.test(static_cast<size_t>(e)); };
    }
};

// A clean session with the fake world installed, the talk state reset and
// the test's own talk entries.
class TalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        gameSessionReset();
        setTalkWorld(&world);
        talkManager().reset();
        TestEntries::install();
    }
    void TearDown() override { gameSessionReset(); }

    FakeTalkWorld world;
    TestEntries& entries = TestEntries::instance();
    TalkManager& talk() { return talkManager(); }
};

}  // namespace zimbrel::game::test

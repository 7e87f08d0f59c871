// The action runner allocates nothing per tick, and reading an ACT file takes a
// handful of allocations however many commands it holds: a counting allocator
// around many ticks of a 50-command action and around one read.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "act_runner_rig.h"
#include "data/act.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

}  // namespace

// The replacement pair allocates with malloc and frees with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace zimbrel::test;

TEST(ActRunnerAlloc, TicksAllocateNothing) {
    // 50 commands: frame blocks with sounds, pad windows, movement and bare commands.
    std::vector<ActCmndDesc> commands;
    for (int i = 0; i < 10; ++i) {
        commands.push_back(frame(i, {se(i), cmd("Move", ActOperandBytes().f(1.0f).f(0.0f))}));
        commands.push_back(cmd("Pad", ActOperandBytes().i(0)));
        commands.push_back(cmd("PadEnd", ActOperandBytes().i(0), {se(99)}));
        commands.push_back(cmd("SEvol", ActOperandBytes().i(7).f(0.5f)));
        commands.push_back(cmd("CollsRes", ActOperandBytes().i(1), {se(5)}));
    }
    ASSERT_EQ(commands.size(), 50u);
    RunnerRig rig({actAction("LONG", commands)});
    rig.recording = false;
    rig.log.reserve(1);
    rig.pressed = 0x40;
    ASSERT_TRUE(rig.chr->runner.play("LONG"));
    counting = true;
    for (int t = 0; t < 300; ++t) rig.at(t);
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
}

TEST(ActRunnerAlloc, ReadingAFileTakesAHandfulOfAllocations) {
    // 200 actions of 7 commands, with texts too long for a string's own buffer.
    std::vector<ActActionDesc> actions;
    for (int a = 0; a < 200; ++a) {
        const ActCmndDesc hit = cmd("Track", ActOperandBytes().i(a).S("Bip01 R Forearm Twist Nub"));
        actions.push_back(
            actAction("A" + std::to_string(a), {frame(a, {hit, hit}), cmd("Move", ActOperandBytes().f(1).f(2)),
                                                cmd("Initial", {}, {cmd("AnmSet", ActOperandBytes().s4("M001"))})}));
    }
    const std::vector<uint8_t> bytes = writeAct(actFile(std::move(actions)));
    allocations = 0;
    counting = true;
    const auto file = zimbrel::data::readAct(bytes);
    counting = false;
    const long made = allocations.exchange(0);
    ASSERT_TRUE(file.has_value());
    ASSERT_EQ(file->actions.size(), 200u);
    // The arena and its first block or two, the action list and the copy of the bytes.
    EXPECT_LE(made, 6);
}

}  // namespace

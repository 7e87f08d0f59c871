/*
 * Drives the save data manager through its requests and compares the save file, the slot
 * summaries, the result code and the log with exact expected values. A request is only posted; a
 * poll starts it, a write then runs apart from the caller, and a later poll collects its result,
 * so tests that hold a write open must keep that order. Expected files are built from slot
 * descriptions by the test fixtures and compared byte for byte. Damaged files are read first, then
 * saved over, because the manager remembers what the read found and keeps a backup before it
 * replaces anything. The rest covers failing writes, leftover partial files, session and program
 * end, and how summary values are derived.
 */
#include "game/shell/save_data_manager.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "fixtures/save_file_writer.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_flags.h"
#include "game/shell/save_manager_rig.h"
#include "os.h"
#include "test_process.h"
#include "test_support.h"

namespace zimbrel::game {
namespace {

using test::Bytes;

// With no file present, the slots not saved must come out as the fixture's default empty slots,
// and the time in the file must be the fixed one. The check for ".partial" shows that the
// temporary file has gone once the save reports kDone.
TEST_F(SaveDataManagerTest, SaveOnANewFileWritesTheWholeFileByteForByte) {
    ASSERT_EQ(save(1), SaveDataManager::kDone);
    test::SaveFileDesc desc;
    desc.slots[1] = savedStateSlot();
    desc.time = kFixedTime;
    EXPECT_EQ(test::readWholeFile(file()), test::saveFileBytes(desc));
    EXPECT_FALSE(std::filesystem::exists(file().string() + ".partial"));

    // The summaries must already describe the new file after the save. Slot 1 is filled and its
    // neighbours still count as empty, so a save that marked the wrong slot would show here.
    const SaveData& summary = manager().summaries[1];
    EXPECT_EQ(summary.inUse, 1u);
    EXPECT_STREQ(summary.name, "HERO");
    EXPECT_EQ(summary.level, 1u);
    EXPECT_EQ(summary.floor, 91);
    EXPECT_EQ(summary.rankValue, 50u);
    EXPECT_EQ(Bytes(summary.saveTime, summary.saveTime + 6), Bytes(kFixedTime.begin(), kFixedTime.end()));
    EXPECT_EQ(manager().summaries[0].inUse, 0u);
    EXPECT_EQ(manager().summaries[2].inUse, 0u);
}

// The file on disk, not the state in memory, is the source for the slots that are not being saved.
// Slots 0 and 2 hold values that differ from the saved state, so writing the current state into
// them, or blanking them, would break the final comparison.
TEST_F(SaveDataManagerTest, SavingOneSlotKeepsTheOthersByteForByte) {
    test::SaveFileDesc before;
    test::SaveSlotDesc other;
    other.name = "FIRST";
    other.level = 7;
    other.resumeFloor = 120;
    other.flags = {1, 2, 3};
    other.saveTime = {1, 2, 3, 4, 5, 6};
    before.slots[0] = other;
    // The same description is reused, so slot 2 inherits level 7, floor 120, the flags and the
    // time from slot 0 and differs just in name and value8.
    other.name = "THIRD";
    other.value8 = 99;
    before.slots[2] = other;
    before.time = {1, 1, 1, 1, 1, 1};
    writeFile(test::saveFileBytes(before));
    // The file is sound, so this read gives kDone and the save below goes through without the
    // refusal that a damaged file brings.
    ASSERT_EQ(summaries(), SaveDataManager::kDone);
    EXPECT_STREQ(manager().summaries[0].name, "FIRST");

    ASSERT_EQ(save(1), SaveDataManager::kDone);
    // The expected file is the old one with two changes, slot 1 and the file's time; whatever else
    // differs is an error.
    test::SaveFileDesc after = before;
    after.slots[1] = savedStateSlot();
    after.time = kFixedTime;
    EXPECT_EQ(test::readWholeFile(file()), test::saveFileBytes(after));
}

// Gives the buffer a read leaves behind when it rejects a file: the first word, where the checksum
// is stored, becomes 0xFFFFFFFF and the other bytes stay as passed in.
Bytes markedDamaged(Bytes bytes) {
    test::putU32(bytes, 0, 0xFFFFFFFF);
    return bytes;
}

// Pins the result numbers as well as the log and the buffer: 0 for an accepted file, 2 for no
// file, 3 for a damaged or unreadable one. A wrong size leaves a zeroed buffer with the mark,
// while a bad checksum leaves the file's own bytes with the mark.
TEST_F(SaveDataManagerTest, EveryResultOfARead) {
    const Bytes good = test::saveFileBytes({});
    // A file whose bytes sum to zero is accepted whatever checksum it stores, here 0xDEADBEEF, and
    // its bytes reach the buffer unmarked.
    Bytes zeroSum(test::kSaveFileBytes, 0);
    test::putU32(zeroSum, 0, 0xDEADBEEF);
    // Flipping the low bit of byte 5000 raises the computed sum by one while the stored checksum
    // stays: the log must show 0x39 stored against 0x3A summed.
    Bytes badSum = good;
    badSum[5000] ^= 1;
    const std::string path = file().string();
    const std::string emptySlots = "save: slot 0 empty\nsave: slot 1 empty\nsave: slot 2 empty\n";
    // The two optionals carry different meanings. An absent "contents" is a missing file and an
    // empty one is a folder, so a file of zero bytes cannot be expressed here; the damaged-file
    // table further down covers it.
    struct ReadCase {
        const char* name;
        std::optional<Bytes> contents;  // none: no file; empty vector: a folder in its place
        int32_t result;
        std::string log;
        std::optional<Bytes> buffer;  // none: left as it was
    };
    // The sizes sit on both sides of the two limits: 128875 and 128877 bytes around the exact
    // 128876, then 257752 bytes, which is still reported by its exact count, and three times the
    // size, which is reported as "more than 257752".
    const ReadCase cases[] = {
        {"missing", std::nullopt, 2, "", std::nullopt},
        {"good", good, 0, "", good},
        {"zero sum with any stored checksum", zeroSum, 0, "", zeroSum},
        {"one byte short", Bytes(good.begin(), good.end() - 1), 3,
         "save: bad size " + path + "\nsave: the file holds 128875 bytes, 128876 expected\n" + emptySlots,
         markedDamaged(Bytes(test::kSaveFileBytes, 0))},
        {"one byte long",
         [&] {
             Bytes b = good;
             b.push_back(0);
             return b;
         }(),
         3, "save: bad size " + path + "\nsave: the file holds 128877 bytes, 128876 expected\n" + emptySlots,
         markedDamaged(Bytes(test::kSaveFileBytes, 0))},
        // Twice the size is read whole; past it the read stops at the bound.
        {"twice the size", Bytes(2 * test::kSaveFileBytes, 0), 3,
         "save: bad size " + path + "\nsave: the file holds 257752 bytes, 128876 expected\n" + emptySlots,
         markedDamaged(Bytes(test::kSaveFileBytes, 0))},
        {"past twice the size", Bytes(3 * test::kSaveFileBytes, 0), 3,
         "save: bad size " + path + "\nsave: the file holds more than 257752 bytes, 128876 expected\n" + emptySlots,
         markedDamaged(Bytes(test::kSaveFileBytes, 0))},
        {"bad checksum", badSum, 3,
         "save: checksum mismatch in " + path + ": stored 0x00000039, sum 0x0000003A\n" + emptySlots,
         markedDamaged(badSum)},
        {"a folder in its place", Bytes{}, 3, "save: cannot read " + path + "\n", std::nullopt},
    };
    // The folder is removed and made again for each case, since the previous one may have left a
    // file, or a folder under the file's name.
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(file().parent_path());
        std::filesystem::create_directories(file().parent_path());
        if (c.contents && c.contents->empty()) {
            std::filesystem::create_directories(file());
        } else if (c.contents) {
            test::writeWholeFile(file(), *c.contents);
        }
        // The buffer starts full of 0x11, so a read that should leave it alone can be told from
        // one that cleared it. The missing file and the folder are the two cases that expect this
        // pattern back.
        manager().buffer.assign(test::kSaveFileBytes, 0x11);
        std::string log;
        EXPECT_EQ(run([] { manager().requestRead(); }, &log), c.result);
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(manager().buffer, c.buffer.value_or(Bytes(test::kSaveFileBytes, 0x11)));
    }
}

// A pipe in the file's place would block a read for ever: it counts as unreadable.
TEST_F(SaveDataManagerTest, APipeInTheFilesPlaceIsNotOpened) {
    // Systems without named pipes skip the test, as there is nothing to put in the file's place.
    ZIMBREL_SKIP_WITHOUT_FIFOS();
    std::filesystem::create_directories(file().parent_path());
    ASSERT_TRUE(test::makeFifo(file()));
    std::string log;
    // The result and the log line match those of a folder in the file's place. If the manager
    // opened the pipe, the test would hang here instead of failing, because no writer ever
    // connects.
    EXPECT_EQ(run([] { manager().requestRead(); }, &log), SaveDataManager::kDamaged);
    EXPECT_EQ(log, "save: cannot read " + file().string() + "\n");
}

// Slots 0 and 2 in use as a save of this program writes them, slot 1 empty.
test::SaveFileDesc twoSlotFile() {
    // Builds the sound file from which the damaged ones are made. Slot 1 stays empty so that the
    // tests can save into it without touching a slot that was kept, and the clear mark is 1 so
    // that losing it is visible as 0.
    test::SaveFileDesc desc;
    test::SaveSlotDesc first;
    first.options = defaultOptionsBlock();
    first.name = "FIRST";
    first.level = 7;
    first.resumeFloor = 120;
    first.floor = 119;
    first.flags = {1, 2, 3};
    first.clockSeconds = 59;
    first.clockHours = 300;
    first.saveTime = {1, 2, 3, 4, 5, 6};
    desc.slots[0] = first;
    // The third slot starts as a copy of the first, so it shares the options, flags, floor 119 and
    // the clock. Its name, level, resume floor, counters and time differ, which shows up a mix-up
    // of the two slots.
    test::SaveSlotDesc third = first;
    third.name = "THIRD";
    third.level = 42;
    third.resumeFloor = 305;
    third.counters = {{1, 3}};
    third.saveTime = {59, 59, 23, 31, 12, 99};
    desc.slots[2] = third;
    desc.time = {1, 1, 1, 1, 1, 1};
    desc.clearMark = 1;
    return desc;
}

// A damaged file gives up the slots that still pass their checks: the page shows
// them, the first save over the file is refused, the next keeps the damaged file
// under a backup name and writes the kept slots beside the new one.
TEST_F(SaveDataManagerTest, DamagedFilesKeepTheSlotsThatPassTheirChecks) {
    // The helpers below each work on a fresh copy of this file. An inserted or removed byte shifts
    // everything behind it by one, while a changed word keeps the length and the positions.
    const Bytes whole = test::saveFileBytes(twoSlotFile());
    auto inserted = [&](size_t at) {
        Bytes b = whole;
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), uint8_t{0x5A});
        return b;
    };
    auto removed = [&](size_t at) {
        Bytes b = whole;
        b.erase(b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    // Writes a whole 32-bit word, lowest byte first, so up to four bytes change. A clock value of
    // 59 therefore sets the lowest byte and clears the three after it, and 59 << 8 sets the second
    // byte instead.
    auto changed = [&](size_t at, uint32_t value) {
        Bytes b = whole;
        test::putU32(b, at, value);
        return b;
    };
    const size_t slot0 = test::saveSlotStart(0);
    const size_t slot2 = test::saveSlotStart(2);
    // Says which used slots must survive, which clear mark must reach the new file, and a piece of
    // text that must occur somewhere in the read's log. Slot 1 needs no field, as it is empty in
    // the source file.
    struct DamagedCase {
        const char* name;
        Bytes damaged;
        bool slot0Kept, slot2Kept;
        uint32_t clearMark;
        const char* log;  // a line the read logs
    };
    // Shifted slots must still be found: a byte inserted at 10 moves both and both are kept, while
    // one inserted inside slot 0 spoils that slot but leaves slot 2 whole, one byte later. The
    // paired values mark the limits of the checks: 59 passes and 60 fails for seconds and minutes,
    // and 999 passes and 1000 fails for floors. A changed storage byte breaks just the file's
    // checksum, so both slots survive it.
    const DamagedCase cases[] = {
        {"one byte appended", inserted(whole.size()), true, true, 1, "save: slot 2 in use, kept\n"},
        {"last byte cut", removed(whole.size() - 1), true, true, 1, "save: slot 0 in use, kept\n"},
        {"a byte added in the header", inserted(10), true, true, 1,
         "save: slot 0 in use, kept (found 1 byte later than its place)\n"},
        {"a byte added in slot 0's flags", inserted(slot0 + 3000), false, true, 1,
         "save: slot 0 lost: it fails its checks\n"},
        {"a byte lost from slot 2's storage", removed(slot2 + 9000), true, false, 1,
         "save: slot 2 lost: it fails its checks\n"},
        {"a byte lost from the empty slot", removed(test::saveSlotStart(1) + 100), true, true, 1,
         "save: slot 2 in use, kept (found 1 byte earlier than its place)\n"},
        {"cut inside slot 2", Bytes(whole.begin(), whole.begin() + 100000), true, false, 0,
         "save: slot 2 lost: the file ends before it\n"},
        {"slot 2's level garbled", changed(slot2 + test::save_slot::kLevel, 0x12345), true, false, 1,
         "save: slot 2 lost: it fails its checks\n"},
        {"slot 2's first ranking row garbled", changed(slot2 + test::save_slot::kRanking + 40, 2), true, false, 1,
         "save: slot 2 lost: it fails its checks\n"},
        {"slot 2's play clock at 59 seconds", changed(slot2 + test::save_slot::kClock, 59), true, true, 1,
         "save: slot 2 in use, kept\n"},
        {"slot 2's play clock at 60 seconds", changed(slot2 + test::save_slot::kClock, 60), true, false, 1,
         "save: slot 2 lost: it fails its checks\n"},
        {"slot 2's play clock at 59 minutes", changed(slot2 + test::save_slot::kClock, 59 << 8), true, true, 1,
         "save: slot 2 in use, kept\n"},
        {"slot 2's play clock at 60 minutes", changed(slot2 + test::save_slot::kClock, 60 << 8), true, false, 1,
         "save: slot 2 lost: it fails its checks\n"},
        {"slot 2's resume floor at 999", changed(slot2 + test::save_slot::kResumeFloor, 999), true, true, 1,
         "save: slot 2 in use, kept\n"},
        {"slot 2's resume floor at 1000", changed(slot2 + test::save_slot::kResumeFloor, 1000), true, false, 1,
         "save: slot 2 lost: it fails its checks\n"},
        {"slot 2's floor at 999", changed(slot2 + test::save_slot::kFloor, 999), true, true, 1,
         "save: slot 2 in use, kept\n"},
        {"slot 2's floor at 1000", changed(slot2 + test::save_slot::kFloor, 1000), true, false, 1,
         "save: slot 2 lost: it fails its checks\n"},
        {"slot 2's first equipment at bag position 20", changed(slot2 + test::save_slot::kEquipment, 20), true, false,
         1, "save: slot 2 lost: it fails its checks\n"},
        // The word after the four equipment positions starts the last-added item record.
        {"slot 2's last-added item code SD01", changed(slot2 + test::save_slot::kLastAdded, 0x31304453), true, true, 1,
         "save: slot 2 in use, kept\n"},
        {"a byte changed in slot 0's storage", changed(slot0 + 5000, 0x77), true, true, 1,
         "save: checksum mismatch in "},
        {"an empty file", Bytes{}, false, false, 0, "save: slot 0 lost: the file ends before it\n"},
        {"only the clear mark left", Bytes{1, 0, 0, 0}, false, false, 1,
         "save: slot 0 lost: the file ends before it\n"},
    };
    // Backups lie in the same folder as the save file, so removing the folder also frees the first
    // backup name. Without that, a later case would not find its copy under kept(1).
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(file().parent_path());
        writeFile(c.damaged);
        std::string log;
        // Reading the summaries comes first: it reports the damage and decides which slots are
        // kept, and the save below builds on that.
        ASSERT_EQ(summaries(&log), SaveDataManager::kDamaged);
        EXPECT_NE(log.find(c.log), std::string::npos) << log;
        EXPECT_EQ(manager().summaries[0].inUse, c.slot0Kept ? 1u : 0u);
        EXPECT_EQ(manager().summaries[1].inUse, 0u);
        EXPECT_EQ(manager().summaries[2].inUse, c.slot2Kept ? 1u : 0u);
        if (c.slot2Kept) {
            EXPECT_STREQ(manager().summaries[2].name, "THIRD");
        }

        // The save goes to slot 1, which was empty, so slots 0 and 2 of the new file can only hold
        // what was rescued from the damaged one.
        ASSERT_EQ(saveOverDamaged(1, &log), SaveDataManager::kDone);
        EXPECT_EQ(log, "save: kept damaged file as " + kept(1).string() + "\n");
        // The backup holds the damaged bytes exactly as they were, including slots that were
        // judged lost, so nothing in them is destroyed by the save.
        EXPECT_EQ(test::readWholeFile(kept(1)), c.damaged);
        // The expected file starts from the undamaged one; lost slots are emptied, slot 1 gets the
        // saved state, and the time is the new save's. The clear mark comes from the table:
        // cutting the file at 100000 bytes loses it and gives 0, while the four-byte file still
        // yields 1.
        test::SaveFileDesc expected = twoSlotFile();
        if (!c.slot0Kept) expected.slots[0].reset();
        if (!c.slot2Kept) expected.slots[2].reset();
        expected.slots[1] = savedStateSlot();
        expected.time = kFixedTime;
        expected.clearMark = c.clearMark;
        Bytes written = test::saveFileBytes(expected);
        // With the length unchanged, the slots lie at their usual offsets and can be copied
        // straight across. In the files of another length a kept slot may have moved, but its own
        // bytes are unchanged, so the description already matches it.
        if (c.damaged.size() == whole.size()) {
            // A kept slot keeps whatever changed in it.
            for (const auto& [slot, keptHere] : {std::pair{slot0, c.slot0Kept}, std::pair{slot2, c.slot2Kept}}) {
                if (keptHere) std::copy_n(c.damaged.begin() + slot, test::kSaveSlotBytes, written.begin() + slot);
            }
            // Copying raw slot bytes makes the checksum computed for the description stale, so the
            // file is sealed again with the same time.
            test::saveFileSeal(written, kFixedTime);
        }
        EXPECT_EQ(test::readWholeFile(file()), written);
    }
}

// Every damaged file is kept under a name of its own while one is free; with ten
// kept, the oldest of them gives way, so that saving never stops for good.
TEST_F(SaveDataManagerTest, EarlierKeptFilesAreReplacedOnlyWhenAllNamesAreTaken) {
    // The plain ".bak" name without a number is not one of the ten. It must neither be chosen nor
    // overwritten, which is checked again after all the numbered names are taken.
    const std::filesystem::path older = file().string() + ".bak";
    std::filesystem::create_directories(file().parent_path());
    test::writeWholeFile(older, {1});
    // With number 1 taken, the first backup must go to number 2 and leave number 1 as it is.
    test::writeWholeFile(kept(1), {2});
    Bytes damaged = test::saveFileBytes(twoSlotFile());
    damaged.push_back(0);
    writeFile(damaged);
    ASSERT_EQ(summaries(), SaveDataManager::kDamaged);
    std::string log;
    ASSERT_EQ(saveOverDamaged(1, &log), SaveDataManager::kDone);
    EXPECT_EQ(log, "save: kept damaged file as " + kept(2).string() + "\n");
    EXPECT_EQ(test::readWholeFile(kept(2)), damaged);
    EXPECT_EQ(test::readWholeFile(older), Bytes{1});
    EXPECT_EQ(test::readWholeFile(kept(1)), Bytes{2});
    ASSERT_EQ(save(1, &log), SaveDataManager::kDone) << "a sound file is replaced without a question";
    EXPECT_EQ(log, "");

    // Ten kept: the one written longest ago gives way, whatever its number.
    const auto now = std::filesystem::file_time_type::clock::now();
    // Numbers 1 and 2 exist already, so files are written from 3 on. The ages then run from 19
    // hours for number 1 down to 10 hours for number 10, except number 4 at 100 hours. A rule that
    // picked the lowest or highest number would choose wrongly.
    for (int n = 1; n <= 10; ++n) {
        if (n >= 3) test::writeWholeFile(kept(n), {static_cast<uint8_t>(n)});
        // The time is set after the file is written, since writing would reset it to the present.
        std::filesystem::last_write_time(kept(n), now - std::chrono::hours(n == 4 ? 100 : 20 - n));
    }
    writeFile(damaged);
    ASSERT_EQ(summaries(), SaveDataManager::kDamaged);
    ASSERT_EQ(saveOverDamaged(1, &log), SaveDataManager::kDone);
    EXPECT_EQ(log, "save: 10 damaged files are kept in " + file().parent_path().string() +
                       " already; the oldest, BASLUS-48305_DATA.4.bak, gives way\n"
                       "save: kept damaged file as " +
                       kept(4).string() + "\n");
    // Number 4 now holds the damaged file, while numbers 3 and 5 to 10 still hold their single
    // byte. No eleventh name may appear, and no temporary copy may be left beside number 4.
    EXPECT_EQ(test::readWholeFile(kept(4)), damaged);
    for (int n = 3; n <= 10; ++n) {
        if (n != 4) {
            EXPECT_EQ(test::readWholeFile(kept(n)), Bytes{static_cast<uint8_t>(n)}) << n;
        }
    }
    EXPECT_EQ(test::readWholeFile(older), Bytes{1});
    EXPECT_FALSE(std::filesystem::exists(kept(11)));
    EXPECT_FALSE(std::filesystem::exists(kept(4).string() + ".partial"));
    EXPECT_EQ(manager().summaries[1].inUse, 1u) << "the new save is in place";

    // The next damaged start gives the next oldest: number 1 now.
    writeFile(damaged);
    // Number 4 has just been rewritten and is now recent, so number 1, at 19 hours, is the oldest
    // left.
    ASSERT_EQ(summaries(), SaveDataManager::kDamaged);
    ASSERT_EQ(saveOverDamaged(1, &log), SaveDataManager::kDone);
    EXPECT_NE(log.find("the oldest, BASLUS-48305_DATA.1.bak, gives way"), std::string::npos) << log;
}

// Backup names that hold something other than a file are never given way: they are
// the player's. With all ten such, the damaged file is not replaced, and the log says
// where they lie.
TEST_F(SaveDataManagerTest, BackupNamesHoldingFoldersNeverGiveWay) {
    std::filesystem::create_directories(file().parent_path());
    // The ten folders use up the numbered names while giving the manager no file that it could
    // replace.
    for (int n = 1; n <= 10; ++n) std::filesystem::create_directories(kept(n));
    Bytes damaged = test::saveFileBytes(twoSlotFile());
    damaged.push_back(0);
    writeFile(damaged);
    ASSERT_EQ(summaries(), SaveDataManager::kDamaged);
    std::string log;
    // When no backup can be made, the save itself must fail. Going on would destroy the one copy
    // of the damaged file.
    EXPECT_EQ(saveOverDamaged(1, &log), SaveDataManager::kWriteFailed);
    EXPECT_EQ(log, "save: cannot keep damaged file " + file().string() + ": every backup name in " +
                       file().parent_path().string() +
                       " is taken by something else than a file; not replaced until some are moved away\n");
    EXPECT_EQ(test::readWholeFile(file()), damaged);
    for (int n = 1; n <= 10; ++n) EXPECT_TRUE(std::filesystem::is_directory(kept(n)));
}

// A backup that fails partway (a full disk) leaves nothing under a backup name, where
// a cut copy would have counted as one of the ten and never been replaced; the log
// gives the failing write's own reason. The next save keeps the file whole under the
// name that stayed free.
TEST_F(SaveDataManagerTest, ABackupThatFailsPartwayLeavesNoPartOfIt) {
    Bytes damaged = test::saveFileBytes(twoSlotFile());
    damaged.push_back(0);
    // The backup is first written under this temporary name and takes its final name when
    // complete. That is why a failed copy can be removed without a trace under kept(1).
    const std::string partial = kept(1).string() + ".partial";
    // Both ways of failing must end alike; they differ in the reason that the log quotes. That
    // reason is the system's own message, so it is looked up and not spelled out here.
    struct Case {
        const char* name;
        bool sizeLimit;  // the system's limit on file size, else the disk fills after one chunk
        std::string reason;
    };
    const Case cases[] = {
        {"the disk fills after the first chunk", false, test::diskFullMessage()},
        {"the system's file size limit", true, std::system_category().message(EFBIG)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(file().parent_path());
        writeFile(damaged);
        ASSERT_EQ(summaries(), SaveDataManager::kDamaged);
        std::string log;
        int32_t result = 0;
        bool partWritten = false;
        int chunks = 0;  // the hook is copied for each question: its count lives here
        {
            // The limit lasts until the end of this block, so it is lifted before the files are
            // examined and before the second save, which has to succeed.
            std::optional<test::FileSizeLimit> limit;
            if (c.sizeLimit) {
                // The damaged file has 128877 bytes, so a limit of 100000 lets the copy begin and
                // stops it before the end.
                limit.emplace(100000);
                if (!limit->ok()) continue;  // this system has no limit on file size
            } else {
                // Faults are raised for writes to the backup's temporary file alone. The first
                // such write is let through with chunks at 0; at the second, chunks is 1, so the
                // size is checked for data already written and the write is then failed.
                os::setWriteFaultHook([&](const std::filesystem::path& p, os::WriteStep step) {
                    if (p.string() != partial || step != os::WriteStep::Write) return false;
                    partWritten = chunks > 0 && std::filesystem::file_size(p) > 0;
                    return ++chunks > 1;
                });
            }
            result = saveOverDamaged(1, &log);
            // The hook refers to variables of this loop pass and would also make the next backup
            // fail, so it is taken out before either can happen.
            os::setWriteFaultHook({});
        }
        if (!c.sizeLimit) {
            EXPECT_TRUE(partWritten) << "the copy failed before any of it was written";
        }
        EXPECT_EQ(result, SaveDataManager::kWriteFailed);
        EXPECT_EQ(log, "save: cannot keep damaged file " + file().string() + ": " + c.reason + "; not replaced\n");
        EXPECT_FALSE(std::filesystem::exists(kept(1)));
        EXPECT_FALSE(std::filesystem::exists(partial));
        EXPECT_EQ(test::readWholeFile(file()), damaged);

        // A plain save is enough now: the refusal was given before the failed attempt and is not
        // repeated. The damage is still remembered, so a backup is made before the file is
        // replaced.
        ASSERT_EQ(save(1, &log), SaveDataManager::kDone);
        EXPECT_EQ(log, "save: kept damaged file as " + kept(1).string() + "\n");
        EXPECT_EQ(test::readWholeFile(kept(1)), damaged);
    }
}

// A huge file in the save's place is moved to its backup name whole, not copied: the
// copy's time and disk would grow with whatever lies there.
TEST_F(SaveDataManagerTest, AHugeDamagedFileIsMovedToItsBackupName) {
    Bytes damaged = test::saveFileBytes(twoSlotFile());
    writeFile(damaged);
    // The copying limit is 64 MiB, 67108864 bytes, and this size is one byte more, the smallest
    // that must be moved. Growing the file keeps its first 128876 bytes, so the save at its start
    // is intact and the size alone makes it damaged.
    const std::uintmax_t huge = (64u << 20) + 1;
    std::filesystem::resize_file(file(), huge);  // sparse where the system allows
    ASSERT_EQ(summaries(), SaveDataManager::kDamaged);
    std::string log;
    ASSERT_EQ(saveOverDamaged(1, &log), SaveDataManager::kDone);
    EXPECT_EQ(log, "save: the damaged file " + file().string() + " holds " + std::to_string(huge) +
                       " bytes, more than the 67108864 copied; moved, not copied\nsave: kept damaged file as " +
                       kept(1).string() + "\n");
    // The full size under the backup name shows that the file was not cut to fit, and the new file
    // is back to the normal save size.
    EXPECT_EQ(std::filesystem::file_size(kept(1)), huge);
    EXPECT_EQ(manager().summaries[1].inUse, 1u) << "the new save is in place";
    EXPECT_EQ(std::filesystem::file_size(file()), damaged.size());
}

// A folder cannot be kept as a damaged file, so the save must fail even after the refusal has been
// given once, and the folder must still be there afterwards.
TEST_F(SaveDataManagerTest, AFileThatCannotBeReadIsNeverReplaced) {
    std::filesystem::create_directories(file());  // in the file's place: exists, cannot be read
    ASSERT_EQ(summaries(), SaveDataManager::kDamaged);
    std::string log;
    EXPECT_EQ(saveOverDamaged(0, &log), SaveDataManager::kWriteFailed);
    EXPECT_NE(log.find("save: cannot keep damaged file " + file().string()), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::is_directory(file()));
}

TEST_F(SaveDataManagerTest, AWriteThatFailsMidwayLeavesTheOldFile) {
    test::SaveFileDesc desc;
    desc.slots[2] = savedStateSlot();
    const Bytes old = test::saveFileBytes(desc);
    writeFile(old);
    // Reading a sound file first ensures that the failure below comes from the write and not from
    // the refusal over a damaged file.
    ASSERT_EQ(summaries(), SaveDataManager::kDone);

    // The system refuses file growth past 4 KiB: the write fails part way through.
    std::string log;
    int32_t result = 0;
    {
        // The limit of 4096 bytes is far below the 128876 that a save needs. It ends with this
        // block, so it cannot affect later steps.
        test::FileSizeLimit limit(4096);
        if (!limit.ok()) GTEST_SKIP() << "this system has no limit on file size";
        result = save(0, &log);
    }

    EXPECT_EQ(result, SaveDataManager::kWriteFailed);
    EXPECT_NE(log.find("save: cannot write "), std::string::npos) << log;
    // The old file survives because new data goes to the ".partial" file first, and that file is
    // removed when its write fails.
    EXPECT_EQ(test::readWholeFile(file()), old);
    EXPECT_FALSE(std::filesystem::exists(file().string() + ".partial"));

    // A folder that cannot be made fails the same way.
    manager().setDirectory(file());
    EXPECT_EQ(save(0), SaveDataManager::kWriteFailed);
    EXPECT_EQ(test::readWholeFile(file()), old);
}

// A kill in the last moment of a save can leave "<file>.partial" holding a whole
// save, newer than the file: the start names it in one line and changes neither.
TEST_F(SaveDataManagerTest, AnUnfinishedSavesPartialFileIsNamedAtStart) {
    // The partial file holds one more slot than the file itself, so the two can be told apart if
    // one were copied or renamed over the other.
    test::SaveFileDesc older;
    older.slots[0] = savedStateSlot();
    writeFile(test::saveFileBytes(older));
    test::SaveFileDesc newer = older;
    newer.slots[1] = savedStateSlot();
    const Bytes whole = test::saveFileBytes(newer);
    const std::filesystem::path partial = file().string() + ".partial";
    const std::string named = "save: " + partial.string() + " was left by a save that did not finish";
    struct Case {
        const char* name;
        std::optional<Bytes> bytes;  // none: a folder in its place
        std::string line;            // empty: no line
    };
    // Whether the leftover is a whole save decides the advice in the line: only a whole one is
    // worth renaming. A folder under that name cannot come from a save and gives no line.
    const Case cases[] = {
        {"whole", whole,
         named + "; it holds a whole save file, which may be newer than BASLUS-48305_DATA (rename it to "
                 "BASLUS-48305_DATA to use it). The next save replaces it.\n"},
        {"cut short", Bytes(whole.begin(), whole.begin() + 5000),
         named + "; it is not a whole save file. The next save replaces it.\n"},
        {"a folder", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        // The previous case may have left a file or a folder under this name, and remove_all deals
        // with both.
        std::filesystem::remove_all(partial);
        if (c.bytes) {
            test::writeWholeFile(partial, *c.bytes);
        } else {
            std::filesystem::create_directory(partial);
        }
        testing::internal::CaptureStderr();
        manager().reportUnfinishedWrite();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line) << c.name;
        // Reporting must not change anything on disk, so both files are compared with what was put
        // there.
        EXPECT_EQ(test::readWholeFile(file()), test::saveFileBytes(older)) << c.name;
        if (c.bytes) EXPECT_EQ(test::readWholeFile(partial), *c.bytes) << c.name;
    }
    std::filesystem::remove_all(partial);
    testing::internal::CaptureStderr();
    manager().reportUnfinishedWrite();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no partial file, no line";
}

// A request posted while a write is in flight waits for it and runs after it.
TEST_F(SaveDataManagerTest, RequestsPostedDuringAWriteWaitForIt) {
    // The gate holds the write open. The poll starts the write, and waiting until it is held makes
    // certain that it is in flight when the second request arrives; without that wait the outcome
    // would depend on thread timing.
    WriteGate gate;
    manager().requestSaveSlot(0);
    manager().poll();
    gate.waitUntilHeld();
    testing::internal::CaptureStderr();
    manager().requestSaveSlot(2);
    manager().poll();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "save: request 3 waits for the write in flight\n");
    EXPECT_EQ(manager().pending, SaveDataManager::kSaveSlot);

    gate.open();
    manager().waitForWrite();
    // One poll does both steps, so "pending" is kSaveSlot again, this time for slot 2. A second
    // wait and poll are needed to collect that write.
    manager().poll();  // collects the first write and starts the second
    EXPECT_EQ(manager().pending, SaveDataManager::kSaveSlot);
    manager().waitForWrite();
    manager().poll();
    EXPECT_EQ(manager().pending, 0);
    EXPECT_EQ(manager().result, SaveDataManager::kDone);
    // Both slots must be in the file: the second write has to build on the result of the first, or
    // slot 0 would be missing.
    test::SaveFileDesc desc;
    desc.slots[0] = savedStateSlot();
    desc.slots[2] = savedStateSlot();
    desc.time = kFixedTime;
    EXPECT_EQ(test::readWholeFile(file()), test::saveFileBytes(desc));
}

// Ending the session waits for a write in flight, so that quitting never cuts a save short.
TEST_F(SaveDataManagerTest, EndingTheSessionWaitsForTheSaveInFlight) {
    WriteGate gate;
    manager().requestSaveSlot(1);
    manager().poll();
    gate.waitUntilHeld();
    // The reset blocks until the write is done, so the gate has to be opened from another thread;
    // opening it after the call on this one would never be reached. The thread is joined before
    // the gate goes out of scope.
    std::thread opener([&gate] { gate.open(); });
    testing::internal::CaptureStderr();
    gameSessionReset();
    opener.join();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "save: waiting for the save in flight\n");
    test::SaveFileDesc desc;
    desc.slots[1] = savedStateSlot();
    desc.time = kFixedTime;
    EXPECT_EQ(test::readWholeFile(file()), test::saveFileBytes(desc));
}

// Runs that repeat tick for tick wait in the poll that starts a write.
TEST_F(SaveDataManagerTest, ARepeatableRunFinishesTheWriteInItsPoll) {
    // With this set, a single poll starts the write, waits for it and collects it. The result and
    // the summary are therefore ready without waitForWrite or a second poll.
    manager().finishWritesInPoll = true;
    manager().requestSaveSlot(0);
    manager().poll();
    EXPECT_EQ(manager().pending, 0);
    EXPECT_EQ(manager().result, SaveDataManager::kDone);
    EXPECT_EQ(manager().summaries[0].inUse, 1u);
}

// The program ends before the next poll: a save asked for and not started yet is
// written, behind a write in flight, and both are on the disk when it returns.
TEST_F(SaveDataManagerTest, EndingTheProgramWritesTheSaveAskedFor) {
    WriteGate gate;
    manager().requestSaveSlot(0);
    manager().poll();
    gate.waitUntilHeld();
    testing::internal::CaptureStderr();
    // This request is posted but not polled, so slot 2 is merely asked for while slot 0 is being
    // written. finishBeforeEnd has to complete both, in that order.
    manager().requestSaveSlot(2);
    std::thread opener([&gate] { gate.open(); });
    manager().finishBeforeEnd();
    opener.join();
    // The captured log is fetched to end the capture and is not compared.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(manager().pending, 0);
    EXPECT_EQ(manager().result, SaveDataManager::kDone);
    test::SaveFileDesc desc;
    desc.slots[0] = savedStateSlot();
    desc.slots[2] = savedStateSlot();
    desc.time = kFixedTime;
    EXPECT_EQ(test::readWholeFile(file()), test::saveFileBytes(desc));
    EXPECT_FALSE(manager().finishWritesInPoll) << "only for this one poll";

    // Nothing else asked for runs then: a load waits for a poll that never comes.
    manager().requestLoadSlot(0);
    manager().finishBeforeEnd();
    EXPECT_EQ(manager().pending, SaveDataManager::kLoadSlot);
}

TEST_F(SaveDataManagerTest, ClearMarkClearSlotLoadAndDelete) {
    // Flag 673 decides the mark at the time of a save. Once a save has set it to 1, a later save
    // with the flag cleared must leave it at 1, so the mark belongs to the file and does not
    // follow the current flags.
    GameFlags::instance().set(673);
    ASSERT_EQ(save(0), SaveDataManager::kDone);
    EXPECT_EQ(manager().clearMark, 1u);
    GameFlags::instance().clear(673);
    ASSERT_EQ(save(1), SaveDataManager::kDone);
    EXPECT_EQ(manager().clearMark, 1u);
    EXPECT_EQ(manager().summaries[0].inUse, 1u);

    // Clearing a slot empties that one alone; slot 1 must stay in use, since the load below reads
    // it.
    ASSERT_EQ(run([] { manager().requestClearSlot(0); }), SaveDataManager::kDone);
    EXPECT_EQ(manager().summaries[0].inUse, 0u);
    EXPECT_EQ(manager().summaries[1].inUse, 1u);

    // The live flags and counters are wiped first, so flag 3083 and the 12 in counter word 16 can
    // only come from the loaded slot.
    GameFlags::instance().clearAll();
    GameCounters::instance().clearAll();
    ASSERT_EQ(run([] { manager().requestLoadSlot(1); }), SaveDataManager::kDone);
    EXPECT_TRUE(GameFlags::instance().test(3083));
    EXPECT_EQ(GameCounters::instance().words[16], 12u);

    std::string log;
    // Slot numbers just outside 0..2 are refused on both sides. The result depends on the request:
    // a load reports kDamaged and a save reports kWriteFailed.
    EXPECT_EQ(run([] { manager().requestLoadSlot(3); }, &log), SaveDataManager::kDamaged);
    EXPECT_EQ(log, "save: slot 3 outside 0..2 ignored\n");
    EXPECT_EQ(run([] { manager().requestSaveSlot(-1); }), SaveDataManager::kWriteFailed);

    // Deleting also clears what was held in memory, the summaries and the buffer, so that no slot
    // from the removed file is still shown.
    ASSERT_EQ(run([] { manager().requestDeleteFile(); }), SaveDataManager::kDone);
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_EQ(manager().summaries[1].inUse, 0u);
    EXPECT_EQ(manager().buffer, Bytes(test::kSaveFileBytes, 0));
    EXPECT_EQ(run([] { manager().requestDeleteFile(); }), SaveDataManager::kDone);  // missing file: no error
    EXPECT_EQ(summaries(), SaveDataManager::kNoFile);

    // Once a damaged file is deleted there is nothing left to ask about: the next save is written.
    writeFile(Bytes(100, 1));
    // A hundred bytes is far too short for a save file, so the read reports damage. After the
    // delete, the first save succeeds where it would otherwise have been refused.
    ASSERT_EQ(summaries(), SaveDataManager::kDamaged);
    ASSERT_EQ(run([] { manager().requestDeleteFile(); }), SaveDataManager::kDone);
    EXPECT_EQ(save(0), SaveDataManager::kDone);
}

// The result is -1 while there is no answer and 1 once the check has completed. Posting the
// request does not answer it; the poll does, and clearCheck brings back -1.
TEST_F(SaveDataManagerTest, StorageCheckCompletesOnePollLater) {
    EXPECT_EQ(manager().checkResult(), -1);
    manager().requestCheck();
    EXPECT_EQ(manager().checkResult(), -1);
    manager().poll();
    EXPECT_EQ(manager().checkResult(), 1);
    manager().clearCheck();
    EXPECT_EQ(manager().checkResult(), -1);

    // A check taken back before its poll never completes.
    manager().requestCheck();
    manager().clearCheck();
    manager().poll();
    EXPECT_EQ(manager().checkResult(), -1);
}

// Pins how three summary values are derived from the slot. The floor is the resume floor modulo
// 100, so 318 gives 18 and 400 gives 0. The area kind comes from the range in which the resume
// floor lies, and the game level from a run of flags.
TEST_F(SaveDataManagerTest, SummaryFields) {
    struct SummaryCase {
        const char* name;
        uint32_t resumeFloor;
        std::vector<uint32_t> flags;
        int32_t areaKind;
        int32_t floor;
        int32_t gameLevel;
    };
    // Kind 1 covers 99 to 299, and kind 2 covers 301 to 307, 311 to 317 and 321 to 327. From 400
    // to 499 the kind is 3 plus the unbroken run of flags from 919: 919, 920 and 922 give 5, since
    // 921 is missing, but eight flags give 10, not 11. The game level counts the run from 1265 in
    // the same way and stops at 4.
    const SummaryCase cases[] = {
        {"main dungeon", 150, {}, 1, 50, 0},
        {"side dungeon", 305, {1265, 1266, 1268}, 2, 5, 2},
        {"between side dungeons", 318, {}, 0, 18, 0},
        {"deep dungeon with 919 and 920", 450, {919, 920, 922}, 5, 50, 0},
        {"deep dungeon without 919", 499, {920}, 3, 99, 0},
        {"hub", 91, {1265, 1266, 1267, 1268}, 0, 91, 4},
        {"first main floor", 99, {}, 1, 99, 0},
        {"below the main dungeon", 98, {}, 0, 98, 0},
        {"last main floor", 299, {}, 1, 99, 0},
        {"past the main dungeon", 300, {}, 0, 0, 0},
        {"first side floor", 301, {}, 2, 1, 0},
        {"last of the first side dungeon", 307, {}, 2, 7, 0},
        {"past the first side dungeon", 308, {}, 0, 8, 0},
        {"before the second side dungeon", 310, {}, 0, 10, 0},
        {"second side dungeon", 311, {}, 2, 11, 0},
        {"last of the second side dungeon", 317, {}, 2, 17, 0},
        {"before the third side dungeon", 320, {}, 0, 20, 0},
        {"third side dungeon", 321, {}, 2, 21, 0},
        {"last of the third side dungeon", 327, {}, 2, 27, 0},
        {"past the third side dungeon", 328, {}, 0, 28, 0},
        {"below the deep dungeon", 399, {919}, 0, 99, 0},
        {"deep dungeon with 919 to 926", 400, {919, 920, 921, 922, 923, 924, 925, 926}, 10, 0, 0},
        {"past the deep dungeon", 500, {919}, 0, 0, 0},
        {"game level flags 1265 to 1269", 150, {1265, 1266, 1267, 1268, 1269}, 1, 50, 4},
    };
    for (const SummaryCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::SaveSlotDesc slot;
        slot.name = "ABCDEFGHIJKLMNOP";  // 16 bytes, no terminator
        slot.level = 12;
        slot.resumeFloor = c.resumeFloor;
        slot.flags = c.flags;
        // Counter 1 is the source of the "runs" value checked below.
        slot.counters = {{1, 33}};
        slot.value8 = 4;
        slot.saveTime = kFixedTime;
        test::SaveFileDesc desc;
        desc.slots[2] = slot;
        writeFile(test::saveFileBytes(desc));
        ASSERT_EQ(summaries(), SaveDataManager::kDone);
        const SaveData& s = manager().summaries[2];
        EXPECT_EQ(s.inUse, 1u);
        // The summary keeps 15 characters and a terminator, so the sixteenth letter, P, is
        // dropped. Without the terminator, building this string would read past the name.
        EXPECT_EQ(std::string(s.name), "ABCDEFGHIJKLMNO");
        EXPECT_EQ(s.runs, 33u);
        EXPECT_EQ(s.level, 12u);
        EXPECT_EQ(s.areaKind, c.areaKind);
        EXPECT_EQ(s.floor, c.floor);
        EXPECT_EQ(s.value8, 4u);
        EXPECT_EQ(s.m_gameLevel, c.gameLevel);
    }
}

}  // namespace
}  // namespace zimbrel::game

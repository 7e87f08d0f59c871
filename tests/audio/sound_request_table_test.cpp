// The built-in sound request rows: the game's sound-effect id n plays row n + 1.
#include "audio/sound_request_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace zimbrel::audio {
namespace {

// The rows as runs: "a-b sP:N" is synthesised with program P and notes N, N + 1, ...
// along the run; "a-b eE" streamed from archive entries E, E + 1, ...
constexpr const char* kRuns =
    "1 e29; 2-11 s0:13; 12-15 e30; 16 s1:115; 17 s0:23; 18-19 e34; 20 s1:116; 21-29 e36; 30 s0:24; 31 "
    "e45; 32 s1:117; 33-35 e46; 36 s1:118; 37-39 e49; 40 s0:25; 41 e52; 42-43 s0:27; 44-46 e53; 47 s0:30; "
    "48-51 e56; 52 s0:31; 53-54 e60; 55 s0:32; 56 e62; 57-68 s0:33; 69 s1:119; 70 s2:12; 71-72 e63; 73 "
    "s0:45; 74 e65; 75-106 s0:46; 107 e66; 108-127 s0:79; 128-137 s2:13; 138 e67; 139 s0:100; 140 e68; "
    "141-148 s0:102; 149 e69; 150-158 s0:111; 159-168 s1:12; 169 e70; 170-195 s1:22; 196 e71; 197-212 "
    "s1:49; 213 e72; 214-215 s1:65; 216-218 e73; 219 s1:67; 220-222 e76; 223 s1:68; 224-240 e79; 241-242 "
    "s1:69; 243-245 e96; 246-247 s2:23; 248 s1:71; 249 e99; 250 s2:45; 251 s1:72; 252-255 e101; 256-257 "
    "s2:25; 258 s2:46; 259-261 e106; 262 s2:27; 263-264 s2:47; 265 s1:73; 266-267 e111; 268 s2:49; 269 "
    "s1:74; 270-272 e114; 273-274 s1:75; 275-276 e117; 277 s2:40; 278 s2:50; 279 s1:77; 280-281 e121; 282 "
    "s1:78; 283-284 e123; 285 s1:79; 286 e125; 287 s2:28; 288 e126; 289 s1:80; 290 e127; 291 s2:29; 292 "
    "s2:41; 293 s2:30; 294-295 e128; 296-297 s1:81; 298 e130; 299 e161; 300 s2:31; 301 e131; 302 s1:83; "
    "303 e132; 304 s2:32; 305-307 e133; 308 s1:84; 309 s2:33; 310-312 e136; 313-316 s1:85; 317-318 e139; "
    "319-320 s1:89; 321 e141; 322 s2:52; 323 e143; 324-325 s2:34; 326 e144; 327 s2:42; 328 s2:36; 329-330 "
    "e145; 331 s2:37; 332 s2:43; 333 s2:53; 334-336 e148; 337-338 s1:91; 339-342 e151; 343 s1:93; 344 "
    "e155; 345-346 s1:94; 347-351 e156; 352-353 e162; 354 s1:96; 355-358 e164; 359-360 s1:97; 361 e168; "
    "362 s2:38; 363-364 s1:99; 365 e169; 366 s2:39; 367 s2:54; 368-370 s1:101; 371-372 e171; 373-375 "
    "s1:104; 376-379 e173; 380 s2:44; 381-385 e177; 386 s1:107; 387-388 e182; 389-391 s1:108; 392-393 "
    "e184; 394-397 s1:111";

// The durations of the synthesised rows, in row order.
constexpr const char* kSynthDurations =
    " "
    "10,3,4,5,5,1,8,5,2,13,26,6,6,3,5,3,1,2,6,7,6,9,6,5,6,6,7,7,7,7,7,7,10,7,23,8,3,5,3,3,3,7,4,14,9,30,26,25,6,10,10,"
    "5,2,13,7,4,8,4,10,3,20,5,4,4,20,6,10,23,3,21,10,3,16,3,28,7,3,2,6,9,12,13,2,3,4,5,34,25,21,15,22,12,23,23,31,18,"
    "25,14,26,6,29,23,17,22,12,24,15,25,2,4,4,3,4,5,5,6,4,6,3,5,6,6,13,13,9,1,10,18,31,11,11,12,18,15,9,8,10,11,26,4,6,"
    "4,15,25,33,27,23,28,19,28,28,1,4,5,4,3,9,5,9,3,3,4,7,2,12,7,32,4,7,4,8,6,5,5,5,3,5,3,6,8,12,14,22,5,4,11,30,26,8,"
    "14,23,11,20,15,6,23,8,18,4,7,5,7,4,10,3,18,8,17,6,5,39,18,24,25,9,3,4,14,24,10,17,5,4,5,8,21,10,29,7,5,11,4,12,6,"
    "3,3,7,3,23,10,15,12,41,29,18,45,7,15,6,6";

// What a run says about one row: program and note if synthesised, the archive entry if streamed,
// with program left at 0. Row 0 is in no run and keeps these defaults.
struct Expected {
    bool synth = false;
    uint32_t program = 0;
    uint32_t noteOrEntry = 0;
};

// Expands kRuns into one entry per row, indexed by row number. "2-11 s0:13" gives row 2 note 13
// and row 5 note 16, both in program 0; "12-15 e30" gives row 14 archive entry 32. The index is
// unchecked, so kRequestRows must exceed 397, the last row listed.
std::vector<Expected> expectedRows() {
    std::vector<Expected> rows(kRequestRows);
    std::istringstream in(kRuns);
    std::string range;
    std::string source;
    // Tokens are split at white space, so a literal of kRuns that ends inside a run needs its
    // trailing space, as between "31 " and "e45;".
    while (in >> range >> source) {
        if (source.back() == ';') source.pop_back();
        const auto dash = range.find('-');
        // Without a dash the count is npos, and substr takes the whole token.
        const int first = std::stoi(range.substr(0, dash));
        const int last = dash == std::string::npos ? first : std::stoi(range.substr(dash + 1));
        for (int row = first; row <= last; ++row) {
            Expected& e = rows[static_cast<std::size_t>(row)];
            e.synth = source[0] == 's';
            const auto colon = source.find(':');
            e.program = e.synth ? static_cast<uint32_t>(std::stoi(source.substr(1, colon - 1))) : 0;
            // A streamed source has no colon; its number starts right after the letter.
            const int start = std::stoi(source.substr(e.synth ? colon + 1 : 1));
            e.noteOrEntry = static_cast<uint32_t>(start + row - first);
        }
    }
    return rows;
}

bool listed(std::initializer_list<int> rows, int row) { return std::find(rows.begin(), rows.end(), row) != rows.end(); }

// Compares the table row by row with the runs, and with the lists below for what the runs leave
// out: priority, start mode and volume scale. A row in none of the lists must have the defaults,
// so changing one of these values in the table means changing its list too.
TEST(SoundRequestTable, EveryRowFollowsItsRun) {
    const std::vector<Expected> expected = expectedRows();
    std::vector<int> durations;
    std::istringstream in(kSynthDurations);
    // stoi skips the blank in front of the first number.
    for (std::string d; std::getline(in, d, ',');) durations.push_back(std::stoi(d));
    // The durations are indexed without a check below, so a wrong count has to end the test here.
    ASSERT_EQ(durations.size(), 250u);

    const auto& table = soundRequestTable();
    // Effect id n plays row n + 1, so id -1 lands here; a request for row 0 starts nothing.
    EXPECT_EQ(table[0].kind, 0u);
    EXPECT_EQ(table[0].sound, 0u);
    EXPECT_EQ(table[0].priority, 0);
    EXPECT_EQ(table[0].startMode, 0);
    std::size_t synthRows = 0;
    for (int row = 1; row < kRequestRows; ++row) {
        SCOPED_TRACE(row);
        const Expected& e = expected[static_cast<std::size_t>(row)];
        const SoundRequestRow& r = table[static_cast<std::size_t>(row)];
        int priority = 11;
        // Mode 2 lets a row that still plays restart in place on a later tick; mode 1 refuses it
        // until it has ended.
        int mode = e.synth ? 2 : 1;
        if (e.synth) {
            EXPECT_EQ(r.kind, kKindSynth);
            // The shift binds tighter than the or: row 16, "s1:115", gives 1 | 115 << 8 = 0x7301.
            EXPECT_EQ(r.sound, e.program | e.noteOrEntry << 8);
            EXPECT_EQ(r.group, 1);
            // The index counts synthesised rows only: rows 12-15 are streamed and take no
            // duration, so row 16 uses index 10, which holds 26.
            EXPECT_EQ(r.duration, durations[synthRows]);
            ++synthRows;
            if (listed({246, 256, 257, 262, 263, 268, 278, 287, 292, 293, 300, 324, 327, 332, 362, 366}, row)) {
                priority = 10, mode = 3;
            } else if (listed({250, 258, 264, 322, 333, 367}, row)) {
                mode = 3;
            } else if (row == 277) {
                priority = 10;
            }
        } else {
            EXPECT_EQ(r.kind, kKindStreamed);
            EXPECT_EQ(r.sound, e.noteOrEntry);
            EXPECT_EQ(r.group, 0);
            if (listed({12, 13, 19, 22, 23, 24, 25, 34, 35, 38, 39, 44, 45, 46, 50, 51, 53, 74, 213}, row)) {
                priority = 5, mode = 3;
            } else if (row == 31) {
                // Keeps mode 1, unlike the other rows of priority 5.
                priority = 5;
            } else if (listed({14,  252, 261, 267, 272, 276, 281, 284, 303, 312, 318, 329, 336,
                               339, 342, 344, 348, 352, 353, 355, 358, 372, 379, 385, 388},
                              row)) {
                priority = 10, mode = 3;
            } else if (listed({15, 216, 217, 220, 221, 224, 225, 227, 228, 229, 231, 232, 234, 235, 237, 238, 239, 240,
                               243},
                              row)) {
                mode = 3;
            } else if (row == 196 || row == 218) {
                priority = 99, mode = 3;
            }
        }
        EXPECT_EQ(r.priority, priority);
        EXPECT_EQ(r.startMode, mode);
        // Applies to both kinds: row 17 is synthesised, the other six reduced rows are streamed.
        const int scale = listed({17, 349, 350, 353, 355, 356}, row) ? 70 : row == 31 ? 90 : 100;
        EXPECT_EQ(r.volumeScale, scale);
    }
    // Ties the two constants together: every duration was used by exactly one row.
    EXPECT_EQ(synthRows, 250u);
}

TEST(SoundRequestTable, TheMusicAndVoiceRows) {
    const SoundRequestRow& bgm = soundBgmRow();
    const SoundRequestRow& voice = soundVoiceRow();
    for (const SoundRequestRow* r : {&bgm, &voice}) {
        EXPECT_EQ(r->sound, 25u << 8);  // program 0, note 25
        EXPECT_EQ(r->group, 0);
        EXPECT_EQ(r->duration, 10);
        EXPECT_EQ(r->volumeScale, 100);
    }
    EXPECT_EQ(bgm.kind, kKindBgm);
    EXPECT_EQ(bgm.priority, 11);
    EXPECT_EQ(bgm.startMode, 1);
    EXPECT_EQ(voice.kind, kKindVoice);
    // Among the effect rows only 196 and 218 reach this priority. Streamed effects and voices
    // compete for the same slots, where a sound of equal priority is not replaced.
    EXPECT_EQ(voice.priority, 99);
    EXPECT_EQ(voice.startMode, 3);
}

}  // namespace
}  // namespace zimbrel::audio

// When the install flushes, not only what: a folder's flush makes durable only the
// entries it held at that moment, so each new file's and folder's parent is flushed
// after the entry is there, and a file's own data before the rename that makes it
// final. Each flush is recorded with what stood in the executable's folder then.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fixtures/disc_image.h"
#include "fixtures/edition_discs.h"
#include "host/data_install.h"
#include "os.h"
#include "test_support.h"

namespace zimbrel {
namespace {

namespace fs = std::filesystem;

// One flush: the path flushed and every path that stood below the executable's
// folder at that moment, all relative to it and "/"-separated.
struct FlushMoment {
    std::string path;
    std::set<std::string> standing;
};

std::set<std::string> standingBelow(const fs::path& root) {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        out.insert(fs::relative(e.path(), root).generic_string());
    return out;
}

std::string flushParentOf(const std::string& path) {
    const std::string parent = fs::path(path).parent_path().generic_string();
    return parent.empty() ? "." : parent;
}

class InstallFlushOrder : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(exe);
        disc = fixtures::usaDisc({});
        fixtures::buildDiscImage(dir / "staging", image, disc.files, {});
        os::setWriteFaultHook([this](const fs::path& p, os::WriteStep step) {
            if (step == os::WriteStep::Sync)
                moments.push_back({fs::relative(p, exe).generic_string(), standingBelow(exe)});
            return false;
        });
        SetupProgress progress;
        std::string error;
        const bool ok = setupUsaData(image, exe, true, true, progress, error);
        os::setWriteFaultHook({});
        ASSERT_TRUE(ok) << error;
    }

    // Whether `path` was flushed at a moment when `when` held.
    template <typename When>
    bool flushedWhile(const std::string& path, When when) const {
        return std::any_of(moments.begin(), moments.end(),
                           [&](const FlushMoment& m) { return m.path == path && when(m.standing); });
    }

    test::TempDir dir;
    fs::path image = dir / "usa.iso";
    fs::path exe = dir / "game";
    fixtures::UsaDisc disc;
    std::vector<FlushMoment> moments;
};

// The data tree is written in assets.partial and made final by its rename to assets.
TEST_F(InstallFlushOrder, TheDataTreesFilesAndFoldersBeforeTheRenameTheRenameAfterIt) {
    const auto beforeRename = [](const std::set<std::string>& s) { return s.count("assets") == 0; };
    std::set<std::string> newEntries;  // every file and folder the tree gained
    for (const auto& f : disc.archive.files) {
        const std::string file = "assets.partial/" + f.outputPath;
        for (std::string p = file; p != "assets.partial"; p = flushParentOf(p)) newEntries.insert(p);
    }
    for (const std::string& entry : newEntries) {
        SCOPED_TRACE(entry);
        if (std::find_if(disc.archive.files.begin(), disc.archive.files.end(), [&](const auto& f) {
                return "assets.partial/" + f.outputPath == entry;
            }) != disc.archive.files.end())
            EXPECT_TRUE(flushedWhile(entry, beforeRename)) << "the file's data";
        EXPECT_TRUE(flushedWhile(flushParentOf(entry), [&](const std::set<std::string>& s) {
            return s.count(entry) == 1 && beforeRename(s);
        })) << "its parent, once it holds the entry";
    }
    EXPECT_TRUE(flushedWhile(".", [](const std::set<std::string>& s) {
        return s.count("assets") == 1 && s.count("assets.partial") == 0;
    })) << "the executable's folder, once the rename is in it";
}

// Each disc file is written as NAME.partial and made final by its rename to NAME;
// its folders are made on the way.
TEST_F(InstallFlushOrder, EachDiscFileBeforeItsRenameAndItsFolderAfterIt) {
    for (const std::string name :
         {"SLUS_483.05", "SOUND_EN/ZMBSOUND.SFS", "MOVIE_EN/OPENING.PSS", "MOVIE_EN/ENDING.PSS"}) {
        SCOPED_TRACE(name);
        const std::string file = "disc/" + name;
        const std::string partial = file + ".partial";
        EXPECT_TRUE(flushedWhile(partial, [&](const std::set<std::string>& s) {
            return s.count(partial) == 1 && s.count(file) == 0;
        })) << "the data, before the rename";
        EXPECT_TRUE(flushedWhile(flushParentOf(file), [&](const std::set<std::string>& s) {
            return s.count(file) == 1 && s.count(partial) == 0;
        })) << "its folder, once the rename is in it";
    }
    for (const std::string folder : {"disc", "disc/SOUND_EN", "disc/MOVIE_EN"}) {
        EXPECT_TRUE(
            flushedWhile(flushParentOf(folder), [&](const std::set<std::string>& s) { return s.count(folder) == 1; }))
            << folder << ": its parent, once it holds the new folder";
    }
}

}  // namespace
}  // namespace zimbrel

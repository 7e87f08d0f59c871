/*
 * Turns the directory table of a disc archive into a flat, checked list of files to extract,
 * without reading any file data. A walker follows the nested directory entries and appends one
 * plan entry per file, tagged with the number of its top-level tree. Once the whole table is
 * walked, a second pass works out each file's place in DATA.BIN and its output name; it has to
 * come later because members of later trees are located through the pack files listed in tree 0. A
 * last pass refuses two files with the same output name.
 */
#include "host/data_archive.h"

#include <map>
#include <set>

#include "data/byte_reader.h"
#include "host/file_names.h"

namespace zimbrel {

namespace {

// The directory table has exactly this many 32-byte entries; the trees use all
// but the last, which stays empty.
constexpr std::uint64_t kDirEntries = 1188;
constexpr std::uint64_t kDirEntrySize = 32;
constexpr std::uint64_t kTableBytes = kDirEntries * kDirEntrySize;
constexpr std::uint64_t kFileEntrySize = 28;
constexpr std::uint64_t kNameBytes = 16;
// Deeper nesting than this is a broken table, not a disc.
constexpr int kMaxDepth = 64;

const char* const kLayoutText = "DATA.DIR has an unexpected layout (not the Zimbrel USA disc?)";

// Recursive reader that appends to the caller's list as it goes, so after a failure the list still
// holds the files met so far. A failure only clears ok_, which nothing sets back, and the caller
// tests it after each tree.
class DataDirWalker {
public:
    DataDirWalker(std::span<const std::uint8_t> dir, std::vector<ExtractEntry>& out) : dir_(dir), out_(out) {}

    bool ok() const { return ok_; }
    void setTree(std::uint32_t tree) { tree_ = tree; }

    // A name that fills all 16 bytes has no terminator, hence the limit. The offset is not checked
    // here: callers make sure the bytes lie inside dir_.
    std::string nameAt(std::uint64_t offset) const {
        std::string name;
        for (std::uint64_t i = 0; i < kNameBytes && dir_[offset + i] != 0; ++i)
            name.push_back(static_cast<char>(dir_[offset + i]));
        return name;
    }

    std::uint32_t u32At(std::uint64_t offset) const { return data::loadLe32(dir_.data() + offset); }

    // Walks the subtree at `index` and returns the index after it (always past
    // `index`, so callers' loops advance even over a broken table).
    std::uint64_t walkDataDirTree(std::uint64_t index, const std::string& prefix, int depth) {
        if ((index + 1) * kDirEntrySize > kTableBytes || depth > kMaxDepth) return fail(index);
        const std::uint64_t entry = index * kDirEntrySize;
        const std::string name = nameAt(entry);
        if (!isSafeFileName(name)) return fail(index);
        const std::string full = prefix + name;

        // The span counts the entry itself and everything below it, so 1 means no subdirectories
        // and 0 is refused further down.
        const std::uint64_t span = u32At(entry + 20);
        const std::uint64_t fileCount = u32At(entry + 24);
        const std::uint64_t fileTable = u32At(entry + 28);
        for (std::uint64_t k = 0; k < fileCount; ++k) {
            const std::uint64_t record = fileTable + kFileEntrySize * k;
            // File records may lie beyond the fixed directory table, so they are checked against
            // the whole of dir_.
            if (record + kFileEntrySize > dir_.size()) return fail(index);
            const std::string fileName = nameAt(record);
            if (!isSafeFileName(fileName)) return fail(index);
            out_.push_back(ExtractEntry{full + "/" + fileName, u32At(record + 20), u32At(record + 24), tree_, 0, {}});
        }
        if (span == 0) return fail(index);

        // With index 5 and span 3 the children start at 6 and must end exactly at 8; a child that
        // returns 9 overruns its parent and fails the table.
        std::uint64_t child = index + 1;
        while (ok_ && child < index + span) child = walkDataDirTree(child, full + "/", depth + 1);
        if (child != index + span) ok_ = false;
        return index + span;
    }

private:
    std::uint64_t fail(std::uint64_t index) {
        ok_ = false;
        return index + 1;
    }

    std::span<const std::uint8_t> dir_;
    std::vector<ExtractEntry>& out_;
    std::uint32_t tree_ = 0;
    bool ok_ = true;
};

std::string firstComponent(const std::string& path) { return path.substr(0, path.find('/')); }

bool isDirectlyInRoot(const std::string& path) {
    const auto slash = path.find('/');
    return slash != std::string::npos && path.find('/', slash + 1) == std::string::npos;
}

bool failWith(std::string* errorText, std::string text) {
    if (errorText) *errorText = std::move(text);
    return false;
}

}  // namespace

bool planDataExtraction(std::span<const std::uint8_t> dataDir, std::uint64_t dataBinSize,
                        std::vector<ExtractEntry>& plan, std::string* errorText) {
    plan.clear();
    if (dataDir.size() < kTableBytes) return failWith(errorText, "DATA.DIR is too small");

    DataDirWalker walker(dataDir, plan);
    std::uint64_t index = 0;
    std::uint32_t tree = 0;
    while (index < kDirEntries && !walker.nameAt(index * kDirEntrySize).empty()) {
        walker.setTree(tree);
        index = walker.walkDataDirTree(index, "", 0);
        ++tree;
        if (!walker.ok()) return failWith(errorText, kLayoutText);
    }
    // The trees must fill entries 0 to 1186, so that the first empty name is at 1187; an earlier
    // gap is refused.
    if (index != kDirEntries - 1) return failWith(errorText, kLayoutText);
    // The rest of the program looks for DATA; anything else, or an archive with
    // nothing in it, is not a disc to install from.
    if (upperCaseName(walker.nameAt(0)) != "DATA" || plan.empty()) return failWith(errorText, kLayoutText);

    std::map<std::string, std::size_t> rootFiles;
    std::set<std::string> packNames;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const auto& e = plan[i];
        if (e.tree == 0) {
            // "DATA/A.BIN" is stored under "A.BIN", which is matched, case included, against the
            // root name of a pack's tree.
            if (isDirectlyInRoot(e.path)) rootFiles[e.path.substr(e.path.find('/') + 1)] = i;
        } else {
            packNames.insert(firstComponent(e.path));
        }
    }

    for (auto& e : plan) {
        if (e.tree > 0) {
            const auto pack = rootFiles.find(firstComponent(e.path));
            if (pack == rootFiles.end() ||
                std::uint64_t(plan[pack->second].size) < std::uint64_t(e.offset) + e.size)
                return failWith(errorText, "DATA.DIR pack entry out of range: " + e.path);
            // A member at 2048 in a pack stored at 100000 lies at 102048. The pack's raw offset is
            // used because its dataOffset may not be filled in yet.
            e.dataOffset = std::uint64_t(e.offset) + plan[pack->second].offset;
            e.outputPath = "PACKS/" + upperCaseName(e.path);
        } else {
            e.dataOffset = e.offset;
            e.outputPath = upperCaseName(e.path);
            // A main-tree file whose members a later tree lists gets a suffix, as in
            // "DATA/A.BIN.pack"; the members themselves go below "PACKS/A.BIN/".
            if (isDirectlyInRoot(e.path) && packNames.count(e.path.substr(e.path.find('/') + 1)))
                e.outputPath += ".pack";
        }
        if (dataBinSize < e.dataOffset + e.size) return failWith(errorText, "DATA.BIN is truncated (" + e.path + ")");
    }
    // Names that differ only in case end up as one file: the second copy would
    // overwrite the first and the install would still look complete.
    std::map<std::string, const ExtractEntry*> byOutput;
    for (const ExtractEntry& e : plan) {
        const auto [first, added] = byOutput.emplace(e.outputPath, &e);
        if (!added)
            return failWith(errorText,
                            "DATA.DIR lists two files under one name: " + first->second->path + " and " + e.path);
    }
    return true;
}

}  // namespace zimbrel

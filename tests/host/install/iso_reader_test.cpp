/*
 * Checks the ISO 9660 reader against images made on the spot: opening, listing folders, finding
 * paths, reading bytes, telling a disc's edition and picking the images out of a folder.
 * buildDiscImage makes the well-formed images, DiscImageBytes patches single records of such an
 * image, and RawImage lays out bare volume descriptors by hand. An image is opened first; findPath
 * or listDirectory then gives entries, and dataOffset with readAt turns an entry into bytes. The
 * broken images must give a false result or a short list, never a crash, an endless walk or a huge
 * buffer.
 */
#include "host/iso_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "fixtures/disc_image.h"
#include "test_process.h"
#include "test_support.h"

using zimbrel::DiscEdition;
using zimbrel::IsoEntry;
using zimbrel::IsoImage;
using zimbrel::fixtures::buildDiscImage;
using zimbrel::fixtures::DiscFile;
using zimbrel::fixtures::DiscImageBytes;
using zimbrel::test::TempDir;

namespace {

// Sorted, so that callers compare which names are there and not their order on the disc.
// Duplicates stay, which the test with a repeated directory block relies on.
std::vector<std::string> names(const std::vector<IsoEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.name);
    std::sort(out.begin(), out.end());
    return out;
}

// Allocates entry.size bytes before reading, so it suits only entries with honest sizes; the tests
// with inflated sizes call readAt themselves. A failed read is reported but does not end the test.
std::string readEntry(IsoImage& image, const IsoEntry& entry) {
    std::string bytes(entry.size, '\0');
    EXPECT_TRUE(image.readAt(image.dataOffset(entry), bytes.data(), bytes.size()));
    return bytes;
}

// A North American disc in miniature, built by xorriso.
class IsoReaderTest : public testing::Test {
protected:
    // The contents are picked for their edges: 4097 bytes is two 2048-byte blocks plus one byte,
    // so a read of OPENING.PSS must reach into a third block. The others cover a name without an
    // extension, folders three deep and a file of no bytes.
    void SetUp() override {
        buildDiscImage(dir / "src", imagePath,
                       std::vector<DiscFile>{{"SYSTEM.CNF", "BOOT2 = cdrom0:\\SLUS_483.05;1\r\n"},
                                             {"SLUS_483.05", std::string(5000, 'x')},
                                             {"README", "no extension"},
                                             {"MOVIE_EN/OPENING.PSS", std::string(4097, 'm')},
                                             {"MOVIE_EN/ENDING.PSS", "end"},
                                             {"A/B/C/DEEP.BIN", "deep bytes"},
                                             {"EMPTY.DAT", ""}});
        std::string error;
        // A fatal failure in SetUp keeps the test body from running, so no test works on an image
        // that did not open.
        ASSERT_TRUE(image.open(imagePath, &error)) << error;
    }

    // Stands before imagePath, whose initializer uses it, and is therefore destroyed after image.
    TempDir dir;
    std::filesystem::path imagePath = dir / "disc.iso";
    IsoImage image;
};

TEST_F(IsoReaderTest, ListsTheRootWithPlainNamesSizesAndKinds) {
    EXPECT_EQ(image.blockSize(), 2048u);
    EXPECT_EQ(image.fileSize(), std::filesystem::file_size(imagePath));
    auto root = image.listDirectory(image.root());
    // The comparison is exact: the ";1" version suffix, the dot that ends README on the disc and
    // the records for the folder itself and its parent must all be gone.
    EXPECT_EQ(names(root),
              (std::vector<std::string>{"A", "EMPTY.DAT", "MOVIE_EN", "README", "SLUS_483.05", "SYSTEM.CNF"}));
    for (const auto& e : root) {
        if (e.name == "A" || e.name == "MOVIE_EN") {
            EXPECT_TRUE(e.isDirectory) << e.name;
        } else {
            EXPECT_FALSE(e.isDirectory) << e.name;
        }
        if (e.name == "SLUS_483.05") {
            EXPECT_EQ(e.size, 5000u);
        }
        if (e.name == "EMPTY.DAT") {
            EXPECT_EQ(e.size, 0u);
        }
    }
}

TEST_F(IsoReaderTest, ResolvesPathsWithoutRegardToCase) {
    auto cnf = image.findPath("system.cnf");
    ASSERT_TRUE(cnf);
    // The entry carries the name as the disc spells it, not as the caller typed it.
    EXPECT_EQ(cnf->name, "SYSTEM.CNF");
    EXPECT_EQ(readEntry(image, *cnf), "BOOT2 = cdrom0:\\SLUS_483.05;1\r\n");

    auto movie = image.findPath("MOVIE_EN/OPENING.PSS");
    ASSERT_TRUE(movie);
    EXPECT_EQ(readEntry(image, *movie), std::string(4097, 'm'));

    auto deep = image.findPath("a/b/c/deep.bin");
    ASSERT_TRUE(deep);
    EXPECT_EQ(readEntry(image, *deep), "deep bytes");

    auto readme = image.findPath("README");  // README.;1 on the disc
    ASSERT_TRUE(readme);
    EXPECT_EQ(readEntry(image, *readme), "no extension");
}

TEST_F(IsoReaderTest, PathsThatFindNothing) {
    // Only a full match counts: no missing extension, no version suffix, no empty component from a
    // leading, trailing or lone slash, no "." or ".." steps, and no path that goes on through a
    // file.
    for (const char* path : {"SYSTEM", "SYSTEM.CNF;1", "MOVIE_EN/", "", "/SYSTEM.CNF", "..", "../SYSTEM.CNF",
                             "./SYSTEM.CNF", "A/B/MISSING", "MOVIE_EN/OPENING.PSS/X"}) {
        EXPECT_FALSE(image.findPath(path)) << path;
    }
}

TEST_F(IsoReaderTest, ReadsOnlyWhollyInsideTheFile) {
    char byte = 0;
    std::string all(image.fileSize(), '\0');
    EXPECT_TRUE(image.readAt(0, all.data(), all.size()));
    EXPECT_TRUE(image.readAt(image.fileSize() - 1, &byte, 1));
    // A read of no bytes may start exactly at the end, since offset plus length still equals the
    // file size; one byte more is refused on the next line.
    EXPECT_TRUE(image.readAt(image.fileSize(), &byte, 0));
    EXPECT_FALSE(image.readAt(image.fileSize(), &byte, 1));
    EXPECT_FALSE(image.readAt(image.fileSize() - 1, all.data(), 2));
    // In 64 bits this offset plus 2 comes to 1, and the next line's 1 plus length comes to 0. Both
    // sums would pass a plain comparison with the file size, so the bound has to be checked
    // without adding.
    EXPECT_FALSE(image.readAt(~std::uint64_t{0}, &byte, 2));  // offset + length wraps around
    EXPECT_FALSE(image.readAt(1, all.data(), ~std::uint64_t{0}));
}

TEST(IsoReader, DirectoryRecordsContinueInTheNextBlock) {
    TempDir dir;
    std::vector<DiscFile> files;
    // Each record takes at least 48 bytes (33 fixed, 14 for a name such as FILE0000.BIN;1, one of
    // padding), so a 2048-byte block holds at most 42 and 120 files need several blocks.
    for (int i = 0; i < 120; ++i) {
        char name[32];
        // The zero-padded number makes name order equal to number order, which lets the loop below
        // compare entries[i] without sorting.
        std::snprintf(name, sizeof name, "MANY/FILE%04d.BIN", i);
        files.push_back({name, std::to_string(i)});
    }
    buildDiscImage(dir / "src", dir / "many.iso", files);
    IsoImage image;
    ASSERT_TRUE(image.open(dir / "many.iso"));
    auto many = image.findPath("MANY");
    ASSERT_TRUE(many);
    // Guards the premise: in a directory of a single block the test would pass without ever
    // crossing a boundary.
    ASSERT_GT(many->size, 2048u);  // the records fill more than one block
    auto entries = image.listDirectory(*many);
    // Fatal, because the loop below indexes 120 entries.
    ASSERT_EQ(entries.size(), 120u);
    for (int i = 0; i < 120; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "FILE%04d.BIN", i);
        EXPECT_EQ(entries[i].name, name);
        EXPECT_EQ(readEntry(image, entries[i]), std::to_string(i));
    }
}

// The edition is told by the boot executable in the root.
TEST(IsoReader, EditionByBootExecutable) {
    struct Case {
        const char* label;
        // The cases with two boot files list the lower-ranked edition first, so taking the first
        // one given would fail. The ranking is North America, then Europe, then Japan.
        std::vector<std::string> roots;
        DiscEdition edition;
    };
    const Case cases[] = {
        {"north_america", {"SLUS_483.05"}, DiscEdition::NorthAmerica},
        {"europe", {"SLES_690.27"}, DiscEdition::Europe},
        {"japan", {"SLPM_713.58"}, DiscEdition::Japan},
        {"north_america_before_europe", {"SLES_690.27", "SLUS_483.05"}, DiscEdition::NorthAmerica},
        {"europe_before_japan", {"SLPM_713.58", "SLES_690.27"}, DiscEdition::Europe},
        {"none", {"SLUS_999.99"}, DiscEdition::None},
        {"boot_in_subfolder", {"SUB/SLUS_483.05"}, DiscEdition::None},
    };
    TempDir dir;
    for (const auto& c : cases) {
        // SYSTEM.CNF names no executable here, so the answer can only come from the files in the
        // root.
        std::vector<DiscFile> files{{"SYSTEM.CNF", "x"}};
        for (const auto& r : c.roots) files.push_back({r, "boot"});
        auto image = dir / (std::string(c.label) + ".iso");
        buildDiscImage(dir / c.label, image, files);
        EXPECT_EQ(zimbrel::imageEdition(image), c.edition) << c.label;
    }
    EXPECT_EQ(zimbrel::imageEdition(dir / "missing.iso"), DiscEdition::None);
    // 40000 bytes reach past sector 16, which ends at 34816, so the file is refused for what it
    // holds there and not for being short.
    zimbrel::test::writeFile(dir / "text.iso", std::string(40000, 't'));
    EXPECT_EQ(zimbrel::imageEdition(dir / "text.iso"), DiscEdition::None);
}

// Hand-made images for the descriptor scan.
class RawImage {
public:
    // All sectors start as zeros, so whatever a test does not set reads as zero.
    explicit RawImage(std::size_t sectors) : bytes_(sectors * 2048, '\0') {}

    // Writes the type byte, the identifier in bytes 1 to 5 and the version. Sectors are not
    // range-checked, so the number must be below the count given to the constructor. Returns the
    // image itself so that calls can be chained.
    RawImage& descriptor(std::size_t sector, std::uint8_t type) {
        auto* d = at(sector);
        d[0] = static_cast<char>(type);
        std::copy_n("CD001", 5, d + 1);
        d[6] = 1;
        return *this;
    }
    // Sets only the low-byte-first half of each two-way number: a block size of 4096 becomes the
    // bytes 0x00 0x10. The big-endian halves stay zero.
    RawImage& primary(std::size_t sector, std::uint16_t blockSize = 2048) {
        descriptor(sector, 1);
        auto* d = at(sector);
        d[128] = static_cast<char>(blockSize & 0xFF);
        d[129] = static_cast<char>(blockSize >> 8);
        // The root directory's record starts at byte 156 of the descriptor, with its extent 2
        // bytes in and its size 10 bytes in. Block 20 lies inside the 30-sector images and holds
        // only zeros, which is enough for a test of opening.
        put32(d + 158, 20);
        put32(d + 166, 2048);
        return *this;
    }
    void save(const std::filesystem::path& p) const { zimbrel::test::writeFile(p, bytes_); }
    // The pointer leads into bytes_, so it is valid only as long as this very object; a copy has
    // its own bytes.
    char* at(std::size_t sector) { return bytes_.data() + sector * 2048; }
    // Low byte first, whatever the host's byte order: 20 is stored as 20, 0, 0, 0.
    static void put32(char* p, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (8 * i));
    }

private:
    std::string bytes_;
};

TEST(IsoReader, DescriptorScan) {
    struct Case {
        const char* label;
        // Held by value: the chained builders return a reference to a temporary, which is copied
        // in here before it goes away.
        RawImage image;
        bool opens;
    };
    const Case cases[] = {
        {"primary_at_16", RawImage(30).primary(16), true},
        {"boot_record_then_primary", RawImage(30).descriptor(16, 0).primary(17), true},
        {"terminator_first", RawImage(30).descriptor(16, 255).primary(17), false},
        {"no_identifier_at_16", RawImage(30).primary(17), false},
        // "CD001" with one letter off, at its start, middle and end.
        {"identifier_first_letter_off",
         [] {
             // The identifier fills bytes 1 to 5 of the sector, so indexes 1, 3 and 5 in these
             // three cases are its first, middle and last letters.
             RawImage r(30);
             r.primary(16).at(16)[1] = 'X';
             return r;
         }(),
         false},
        {"identifier_middle_letter_off",
         [] {
             RawImage r(30);
             r.primary(16).at(16)[3] = 'X';
             return r;
         }(),
         false},
        {"identifier_last_letter_off",
         [] {
             RawImage r(30);
             r.primary(16).at(16)[5] = '2';
             return r;
         }(),
         false},
        {"primary_at_63",
         [] {
             // 70 sectors, so that the scan's limit decides and not the file's end. Descriptors of
             // type 2 in every sector from 16 on keep the scan going; a primary one is still found
             // in sector 63, but not in sector 64 in the next case.
             RawImage r(70);
             for (int s = 16; s < 63; ++s) r.descriptor(s, 2);
             r.primary(63);
             return r;
         }(),
         true},
        {"primary_at_64",
         [] {
             RawImage r(70);
             for (int s = 16; s < 64; ++s) r.descriptor(s, 2);
             r.primary(64);
             return r;
         }(),
         false},
        {"block_size_4096", RawImage(30).primary(16, 4096), false},
        {"shorter_than_17_sectors", RawImage(16), false},
        {"primary_in_cut_sector",
         [] {
             // 17 sectors are numbers 0 to 16, so after the one descriptor in sector 16 the scan
             // looks for the next beyond the end of the file.
             RawImage r(17);
             r.descriptor(16, 2);
             return r;
         }(),
         false},
    };
    TempDir dir;
    for (const auto& c : cases) {
        // The label doubles as the file name, which the expected message quotes.
        auto path = dir / (std::string(c.label) + ".iso");
        c.image.save(path);
        IsoImage image;
        std::string error;
        EXPECT_EQ(image.open(path, &error), c.opens) << c.label;
        if (!c.opens) {
            // Each kind of refusal gives the same message, whether the identifier, the block size
            // or the length is at fault.
            EXPECT_EQ(error, std::string(c.label) +
                                 ".iso is not an ISO 9660 disc image (a 2048-byte-sector .iso is required)");
        }
    }
}

// The message names the image's file, not its folder, and says why it could not be opened.
TEST(IsoReader, OpenFailureNamesOnlyTheFileAndTheReason) {
    TempDir dir;
    IsoImage image;
    std::string error;
    EXPECT_FALSE(image.open(dir / "sub" / "missing.iso", &error));
    EXPECT_EQ(error, "cannot open missing.iso: No such file or directory");
    // After a failed open the object can still be asked: it finds nothing and reads nothing.
    EXPECT_FALSE(image.findPath("ANYTHING"));
    char byte;
    EXPECT_FALSE(image.readAt(0, &byte, 1));

    std::filesystem::create_directory(dir / "folder.iso");
    EXPECT_FALSE(image.open(dir / "folder.iso", &error));
    EXPECT_EQ(error, "cannot open folder.iso: is a folder");

    // A named pipe with no writer would hold a plain open for ever.
    ZIMBREL_SKIP_WITHOUT_FIFOS();
    ASSERT_TRUE(zimbrel::test::makeFifo(dir / "pipe.iso"));
    EXPECT_FALSE(image.open(dir / "pipe.iso", &error));
    EXPECT_EQ(error, "cannot open pipe.iso: not a regular file");
    // imageEdition takes a path and not an opened image, so it is checked on its own for not
    // waiting at the pipe.
    EXPECT_EQ(zimbrel::imageEdition(dir / "pipe.iso"), zimbrel::DiscEdition::None);
}

// Broken images made from a good one: the reader must end cleanly.
class CraftedImageTest : public testing::Test {
protected:
    void SetUp() override {
        buildDiscImage(dir / "src", good,
                       std::vector<DiscFile>{{"SYSTEM.CNF", "cnf"},
                                             {"EVILNAME.BIN", "evil"},
                                             {"SUBDIR/INNER.BIN", "inner"},
                                             {"SUBDIR/OTHER.BIN", "other"}});
    }
    // Applies one edit to a fresh copy of the good image, so edits never add up between calls, and
    // leaves the result open in image for further checks. An empty path lists the root. A path
    // that is not found gives an empty list, the same as a folder that lists nothing.
    std::vector<IsoEntry> listAfter(const std::function<void(DiscImageBytes&)>& edit, const std::string& path) {
        DiscImageBytes bytes(good);
        edit(bytes);
        bytes.saveAs(crafted);
        EXPECT_TRUE(image.open(crafted));
        if (path.empty()) return image.listDirectory(image.root());
        auto entry = image.findPath(path);
        return entry ? image.listDirectory(*entry) : std::vector<IsoEntry>{};
    }

    TempDir dir;
    std::filesystem::path good = dir / "good.iso";
    std::filesystem::path crafted = dir / "crafted.iso";
    IsoImage image;
};

TEST_F(CraftedImageTest, HugeSizesAreNotReadOrAllocated) {
    // Only the size in SUBDIR's record changes; its real records are still in place. The listing
    // is nevertheless empty, for a directory whose claimed size does not fit is not listed in
    // part.
    auto entries = listAfter([](DiscImageBytes& b) { b.setSize(b.findRecord("SUBDIR"), 0xFFFFF000u); }, "SUBDIR");
    EXPECT_TRUE(entries.empty());
    auto pastEnd = listAfter([](DiscImageBytes& b) { b.setSize(b.findRecord("SUBDIR"), 8u << 20); }, "SUBDIR");
    EXPECT_TRUE(pastEnd.empty());

    // A file with an impossible size is still listed; only reading it fails.
    auto evil = listAfter([](DiscImageBytes& b) { b.setSize(b.findRecord("EVILNAME.BIN;1"), 0xFFFFFFFFu); }, "");
    auto it = std::find_if(evil.begin(), evil.end(), [](const IsoEntry& e) { return e.name == "EVILNAME.BIN"; });
    ASSERT_NE(it, evil.end());
    std::vector<char> small(16);
    // The buffer has 16 bytes and the length asked for is 4 GiB less one, so the refusal must come
    // before anything is written to it.
    EXPECT_FALSE(image.readAt(image.dataOffset(*it), small.data(), it->size));

    // This block number times 2048 is close to 8 TiB, far past the end of the image.
    auto far = listAfter([](DiscImageBytes& b) { b.setExtent(b.findRecord("SUBDIR"), 0xFFFFFFF0u); }, "SUBDIR");
    EXPECT_TRUE(far.empty());
}

TEST_F(CraftedImageTest, DirectoryLoopsStayFinite) {
    // SUBDIR points back at the root: listing it lists the root, and paths through it end.
    auto entries = listAfter(
        [](DiscImageBytes& b) {
            auto sub = b.findRecord("SUBDIR");
            // The root's extent and, below, its size are taken from the primary descriptor in
            // sector 16. Both go into SUBDIR's record, so that it describes the root completely.
            auto root = b.le32(16 * 2048 + 158);
            b.setExtent(sub, root);
            b.setSize(sub, b.le32(16 * 2048 + 166));
        },
        "SUBDIR");
    EXPECT_EQ(names(entries), (std::vector<std::string>{"EVILNAME.BIN", "SUBDIR", "SYSTEM.CNF"}));
    // Each SUBDIR leads to the root again, so the lookup takes one step for each component and
    // ends with the path.
    EXPECT_TRUE(image.findPath("SUBDIR/SUBDIR/SUBDIR/SYSTEM.CNF"));
}

TEST_F(CraftedImageTest, MalformedRecordsEndTheListing) {
    // A record that runs past the directory's end ends the listing; records before it stay.
    auto cut = listAfter(
        [](DiscImageBytes& b) {
            auto sub = b.findRecord("SUBDIR");
            auto other = b.findRecord("OTHER.BIN;1");
            // The directory now ends 34 bytes into OTHER.BIN's record. That covers the 33 fixed
            // bytes and one letter of the name but not the whole record, so checking only that the
            // fixed part fits would not be enough.
            b.setSize(sub, static_cast<std::uint32_t>(other - std::uint64_t(b.extent(sub)) * 2048 + 34));
        },
        "SUBDIR");
    EXPECT_EQ(names(cut), (std::vector<std::string>{"INNER.BIN"}));
    // A record shorter than its fixed part ends it too.
    auto shortRecord =
        listAfter([](DiscImageBytes& b) { b.bytes()[b.findRecord("OTHER.BIN;1")] = char(20); }, "SUBDIR");
    // A record's first byte is its length, and 20 is less than the 33 bytes that come before any
    // name.
    EXPECT_EQ(names(shortRecord), (std::vector<std::string>{"INNER.BIN"}));
}

TEST_F(CraftedImageTest, ZeroLengthRecordsSkipToTheNextBlock) {
    // A zero byte where a block's first record should be: the walk moves on a
    // whole block (here to the directory's end) instead of staying put.
    auto entries = listAfter(
        [](DiscImageBytes& b) {
            auto sub = b.findRecord("SUBDIR");
            // This is the length byte of the directory's own first record. INNER.BIN and OTHER.BIN
            // still stand behind it in the same block, but the skip passes over them.
            b.bytes()[std::uint64_t(b.extent(sub)) * 2048] = 0;
        },
        "SUBDIR");
    EXPECT_TRUE(entries.empty());

    // A directory of two blocks whose second block holds records again after the
    // padding of the first.
    auto twice = listAfter(
        [](DiscImageBytes& b) {
            auto sub = b.findRecord("SUBDIR");
            std::uint64_t start = std::uint64_t(b.extent(sub)) * 2048;
            std::string block = b.bytes().substr(start, 2048);
            // Replaces 2048 bytes with 2048, so nothing later in the image moves and the other
            // extents stay right.
            b.bytes().replace(start + 2048, 2048, block);
            b.setSize(sub, 2 * 2048);
        },
        "SUBDIR");
    // The copied block also repeats the records for the folder itself and its parent; they are
    // left out in the second block as in the first.
    EXPECT_EQ(names(twice), (std::vector<std::string>{"INNER.BIN", "INNER.BIN", "OTHER.BIN", "OTHER.BIN"}));
}

TEST_F(CraftedImageTest, NamesAreHandedOutAsStored) {
    // Unsafe names are the callers' to reject; the reader neither hides nor resolves them.
    auto entries =
        listAfter([](DiscImageBytes& b) { b.renameRecord(b.findRecord("EVILNAME.BIN;1"), "../../EVIL.B;1"); }, "");
    // The new name is as long as the old one, 14 characters with the suffix, so the record and
    // those after it stay well-formed.
    EXPECT_NE(std::find_if(entries.begin(), entries.end(), [](const IsoEntry& e) { return e.name == "../../EVIL.B"; }),
              entries.end());
    EXPECT_FALSE(image.findPath("../../EVIL.B"));  // "/" splits it into components that do not exist
}

TEST(FindDiscImages, LargestFirstThenByName) {
    TempDir dir;
    // Gives a file its size without content: the search goes by name, kind and size and does not
    // ask whether a file holds an ISO image.
    auto sized = [&](const char* name, std::uint64_t size) {
        zimbrel::test::writeFile(dir / name, "");
        std::filesystem::resize_file(dir / name, size);  // sparse
    };
    sized("b.iso", 1ull << 30);
    sized("a.ISO", 3ull << 30);
    sized("e.iso", 5000);
    sized("d2.iso", 5000);
    // The files that must be left out are the largest, so one taken by mistake would come first.
    // Their 4 GiB would also become 0 if a size were cut to 32 bits.
    sized("c.iso.bak", 4ull << 30);
    sized("noext", 4ull << 30);
    sized(".iso", 4ull << 30);  // a hidden file without an extension
    std::filesystem::create_directory(dir / "d.iso");
    // The extension counts in either case, the folder d.iso is left out, and the two files of 5000
    // bytes come in name order although e.iso was made first.
    std::vector<std::filesystem::path> expected{dir / "a.ISO", dir / "b.iso", dir / "d2.iso", dir / "e.iso"};
    EXPECT_EQ(zimbrel::findDiscImages(dir.path()), expected);
    // A folder that does not exist gives an empty list and no exception.
    EXPECT_TRUE(zimbrel::findDiscImages(dir / "missing").empty());
}

}  // namespace

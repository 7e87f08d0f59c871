/*
 * Fills the game's text lists from the boot executable, an ELF image, and hands texts out by id
 * and language. Loading goes from the file's bytes to the loadable segments, through them to a
 * pointer table at a fixed console address, and from each accepted pointer to its text. The PC
 * wording is applied when a text is fetched, so the stored English list keeps what the executable
 * holds. One table is shared by the process; stringsLoad fills it on first use unless a table that
 * has already been read was installed before.
 */
#include "data/string_table.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base_folders.h"
#include "file_status.h"
#include "path_text.h"
#include "platform/log.h"

namespace zimbrel::data {

namespace {

constexpr const char* kBootExecutableName = "SLUS_483.05";
constexpr std::uint64_t kMinElfSize = 53;  // more than a bare 52-byte ELF header
constexpr std::uint32_t kLoadableSegment = 1;

struct OverrideRow {
    std::int32_t id;
    const char* text;
};

// PC wording for the console's memory-card messages; ids ascending.
constexpr OverrideRow kEnglishOverrides[] = {
    {363, "No save data was found."},
    {457, "Save data error!\nPlease check the save folder\nand try again.\n\n"},
    {460, "Insufficient free space\nto create save data.\n\n"},
    {463, "Checking save data.\n\n"},
    {464, "Do not close the game or\nturn off the computer.\n"},
    {465, "The Zimbrel save data\nmay be corrupted.\n\n"},
    {467, "No Zimbrel save file\nwas found.\n\n"},
    {468, "Would you like to create one?\n"},
    {469, "Creating save data.\n\n"},
    {470, "Do not close the game or\nturn off the computer."},
    {471, "Save data created.\n"},
    {472, "Could not create save data!\n\nPlease check the save folder.\n\n"},
    {474, "Checking save data.\n\n"},
    {475, "Do not close the game or\nturn off the computer."},
    {476, "The save data could not\nbe accessed."},
    {477, "Checking save data.\n\n"},
    {478, "Do not close the game or\nturn off the computer."},
    {479, "Load game file %d?\n\n"},
    {481, "Loading game file %d.\n\n"},
    {482, "Do not close the game or\nturn off the computer.\n"},
    {484, "The save data could not\nbe accessed.\n\n"},
    {486, "No Zimbrel save data\nwas found.\n\n"},
    {488, "Zimbrel game file %d\nwas not found.\n\n"},
    {490, "The Zimbrel save data\nmay be corrupted.\n\n"},
    {492, "Load failed.\n\nCheck the save data and\nplease try again.\n\n"},
    {494, "No Zimbrel save file\nwas found.\n\n"},
    {496, "Checking save data.\n\n"},
    {497, "Do not close the game or\nturn off the computer.\n"},
    {498, "No Zimbrel save data\nwas found.\n\n"},
    {499, "Create Zimbrel save data?\n"},
    {500, "No Zimbrel save data\nwas found.\n\n"},
    {502, "The save data could not\nbe accessed.\n\n"},
    {505, "Insufficient free space\nto create save data.\n\n"},
    {508, "Saving Zimbrel save data.\n\n"},
    {509, "Do not close the game or\nturn off the computer."},
    {511, "Save game file %d data?\n\n"},
    {513, "Zimbrel game file %d data\nalready exists.\n\n"},
    {515, "The Zimbrel save data\nis corrupt.\n\n"},
    {518, "Save data error!\nPlease check the save folder\nand try again.\n\n"},
    {520, "Saving game file %d data.\n\n"},
    {521, "Do not close the game or\nturn off the computer.\n"},
    {523, "The save data could not\nbe accessed.\n\n"},
    {526, "Insufficient free space\nto create save data.\n\n"},
    {529, "The save data\nmay be corrupted.\n\n"},
    {531, "Save failed!\n\nCheck the save folder\nand please try again.\n\n"},
    {570, "Do not close the game.\n"},
};

// Only the size in the file is kept, so an address in the part of a segment that exists in memory
// alone is not found.
struct Segment {
    std::uint32_t offset = 0;
    std::uint32_t vaddr = 0;
    std::uint32_t filesz = 0;
};

// The loadable segments of a 32-bit little-endian ELF image, in header order.
class ElfImage {
public:
    explicit ElfImage(DataSpan image) : image_(image) {}

    // Fails only on a short file or a wrong magic number. Segments are appended, so call it once
    // per object.
    bool read() {
        static constexpr std::uint8_t kMagic[4] = {0x7F, 'E', 'L', 'F'};
        // The size test also covers the three fixed header reads below, the last of which ends at
        // byte 46.
        if (image_.size() < kMinElfSize || !std::equal(kMagic, kMagic + 4, image_.data())) return false;
        const std::uint64_t phoff = image_.u32(28);
        const std::uint64_t phentsize = image_.u16(42);
        const std::uint32_t phnum = image_.u16(44);
        for (std::uint32_t i = 0; i < phnum; ++i) {
            const std::uint64_t h = phoff + i * phentsize;
            // A program header that lies outside the file or is of another type is skipped, so
            // read() can succeed with no segments at all.
            if (!image_.has(h, 4) || image_.u32(h) != kLoadableSegment) continue;
            // Offset, virtual address and file size of the segment. A field cut off by the end of
            // the file counts as 0, and a file size of 0 makes the segment hold no address.
            segments_.push_back({wordOrZero(h + 4), wordOrZero(h + 8), wordOrZero(h + 16)});
        }
        return true;
    }

    // File offset of a console address: the first segment that holds it decides.
    std::optional<std::uint64_t> fileOffset(std::uint32_t address) const {
        // The end is added in 64 bits, so a segment near the top of the address space does not
        // wrap. With offset 0x1000 and vaddr 0x100000, address 0x100010 maps to 0x1010.
        for (const Segment& s : segments_)
            if (s.vaddr <= address && address < std::uint64_t{s.vaddr} + s.filesz)
                return std::uint64_t{s.offset} + (address - s.vaddr);
        return std::nullopt;
    }

    std::uint32_t wordOrZero(std::uint64_t at) const { return image_.has(at, 4) ? image_.u32(at) : 0; }

    // Text at a console address: up to a zero byte, the end of the file or the size limit.
    std::string textAt(std::uint32_t address) const {
        const auto at = fileOffset(address);
        // A segment can claim more bytes than the file has, so the offset is tested here;
        // otherwise the subtraction in the next line would wrap.
        if (!at || *at >= image_.size()) return {};
        const std::uint64_t room = std::min<std::uint64_t>(image_.size() - *at, StringTable::kMaxTextBytes);
        const auto* start = reinterpret_cast<const char*>(image_.data() + *at);
        // Without a zero byte the search stops at start + room, and the text is cut there.
        return std::string(start, std::find(start, start + room, '\0'));
    }

private:
    DataSpan image_;
    std::vector<Segment> segments_;
};

StringTable& processTable() {
    static StringTable table;
    return table;
}

}  // namespace

// A null result tells StringTable::get to use the executable's own text. Placeholders such as %d
// are returned unexpanded.
const char* stringsEnglishOverride(std::int32_t id) {
    for (const OverrideRow& row : kEnglishOverrides)
        if (row.id == id) return row.text;
    return nullptr;
}

bool StringTable::readExecutable(DataSpan image) {
    // Set before anything can fail, so stringsLoad does not try a bad file again on every call.
    attempted_ = true;
    // Old texts go first, so a failed read leaves empty lists and not those of an earlier
    // executable.
    for (std::string& text : english_) text.clear();
    for (std::string& text : japanese_) text.clear();
    ElfImage elf(image);
    // Only the start of the pointer table is required to be in a segment; the later slots are
    // tested one by one in the loop.
    if (!elf.read() || !elf.fileOffset(kPointerTableAddress)) return false;
    for (std::int32_t id = 0; id < kCount; ++id) {
        for (std::uint32_t language = 0; language < 2; ++language) {
            // Each id has 8 bytes, the English pointer and then the Japanese one: id 3 in Japanese
            // is at 0x437480 + 24 + 4 = 0x43749C.
            const std::uint32_t slot = kPointerTableAddress + 8 * static_cast<std::uint32_t>(id) + 4 * language;
            const auto at = elf.fileOffset(slot);
            if (!at || !image.has(*at, 4)) continue;
            const std::uint32_t pointer = image.u32(*at);
            // A pointer outside the text range, zero included, leaves this one text empty and the
            // loop goes on.
            if (pointer < kFirstTextAddress || pointer > kLastTextAddress) continue;
            (language == 0 ? english_ : japanese_)[id] = elf.textAt(pointer);
        }
    }
    return true;
}

bool StringTable::loadFile(const std::filesystem::path& path) {
    std::string reason;
    const std::optional<std::vector<std::uint8_t>> image = readWholeFile(path, &reason);
    // An unreadable file is passed on as an empty span, so the old texts are still cleared and the
    // attempt is still recorded.
    const bool ok = readExecutable(image ? DataSpan(*image) : DataSpan());
    if (ok) return true;
    // When the file was read, the fault lies in its content; otherwise the reason from
    // readWholeFile stands.
    if (image) reason = "no string table in it";
    logLine("strings: cannot read the string table from " + utf8Text(path) + ": " + reason);
    return false;
}

const char* StringTable::get(std::int32_t id, bool japanese) const {
    // An unknown id gives an empty string and not null, so the result can be used as text without
    // a test.
    if (id < 0 || id >= kCount) return "";
    if (japanese) return japanese_[id].c_str();
    // Replacements do not depend on the executable: id 363 has its English text even after a
    // failed load.
    if (const char* text = stringsEnglishOverride(id)) return text;
    return english_[id].c_str();
}

const StringTable& stringsLoad() {
    StringTable& table = processTable();
    // The result is ignored on purpose of the flag alone: after a failure the table is returned as
    // it is, with its lists empty.
    if (!table.attempted()) table.loadFile(discDir() / kBootExecutableName);
    return table;
}

// Copies the whole table, its attempted flag included, so a table that was never read would still
// let stringsLoad go to the disc folder. Pointers obtained from get() before this call must not be
// used afterwards.
void stringsInstall(const StringTable& table) { processTable() = table; }

std::int32_t stringsCount() { return StringTable::kCount; }

}  // namespace zimbrel::data

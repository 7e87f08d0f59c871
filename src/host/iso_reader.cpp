/*
 * Finds files inside a disc image and tells from them which edition it holds. open() locates the
 * descriptor that gives the block size and the root entry; findPath() then walks down from that
 * root, calling listDirectory() once per path component. Image data is read through
 * IsoImage::readAt(), which checks the range against the file size first. Directories are not
 * cached, so each lookup reads them again. findDiscImages() works on the folder alone and does not
 * open the images it lists.
 */
#include "host/iso_reader.h"

#include <algorithm>
#include <array>
#include <limits>
#include <system_error>

#include "data/byte_reader.h"
#include "host/install_paths.h"
#include "path_text.h"

namespace zimbrel {

namespace {

// Volume descriptors are looked for from sector 16 up to this one.
constexpr std::uint32_t kLastDescriptorSector = 63;
// A directory record holds 33 fixed bytes before its identifier.
constexpr std::uint32_t kRecordHeaderBytes = 33;
// No game disc has a directory anywhere near this; a crafted size beyond it is
// treated as unreadable rather than allocated.
constexpr std::uint32_t kMaxDirectoryBytes = 16u * 1024 * 1024;

char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Folds ASCII letters only; all other bytes must match exactly.
bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiUpper(a[i]) != asciiUpper(b[i])) return false;
    return true;
}

// The name reaches the log and a message box: escaped like every path there.
std::string notAnIsoText(const std::filesystem::path& path) {
    return pathText(path.filename()) + " is not an ISO 9660 disc image (a 2048-byte-sector .iso is required)";
}

}  // namespace

bool IsoImage::open(const std::filesystem::path& path, std::string* errorText) {
    // Reset first, so that a failed open leaves no root entry of an earlier image behind.
    fileSize_ = 0;
    blockSize_ = 0;
    root_ = IsoEntry{};

    std::string reason;
    if (!file_.open(path, &reason)) {
        if (errorText) *errorText = "cannot open " + pathText(path.filename()) + ": " + reason;
        return false;
    }
    fileSize_ = file_.size();

    if (!findPrimaryDescriptor()) {
        if (errorText) *errorText = notAnIsoText(path);
        return false;
    }
    return true;
}

// Reads one descriptor per sector until type 1, the primary one, turns up. The type 255
// terminator, a sector without the CD001 mark or the end of the file ends the search with false.
bool IsoImage::findPrimaryDescriptor() {
    std::array<std::uint8_t, kSectorSize> sector{};
    for (std::uint64_t n = 16; n <= kLastDescriptorSector; ++n) {
        // The whole sector must lie inside the file: sector 16 needs at least 17 * 2048 = 34816
        // bytes.
        if (fileSize_ < (n + 1) * kSectorSize) return false;
        if (!readAt(n * kSectorSize, sector.data(), sector.size())) return false;
        if (sector[1] != 'C' || sector[2] != 'D' || sector[3] != '0' || sector[4] != '0' || sector[5] != '1')
            return false;
        if (sector[0] == 1) {
            // The root's directory record starts at byte 156 of the descriptor, so 158 and 166 are
            // its extent and size, the same record offsets 2 and 10 that listDirectory() reads.
            blockSize_ = data::loadLe16(&sector[128]);
            root_.name.clear();
            root_.extent = data::loadLe32(&sector[158]);
            root_.size = data::loadLe32(&sector[166]);
            root_.isDirectory = true;
            // Other block sizes are refused, so after a successful open blockSize_ is 2048.
            return blockSize_ == kSectorSize;
        }
        if (sector[0] == 255) return false;
    }
    return false;
}

bool IsoImage::readAt(std::uint64_t offset, void* destination, std::uint64_t length) {
    if (!file_.isOpen()) return false;
    // Compared by subtraction because offset + length could wrap around; the first test keeps the
    // subtraction from going below zero. In a 4096-byte file a length of 2048 allows offsets up to
    // 2048.
    if (length > fileSize_ || offset > fileSize_ - length) return false;
    // Matters where size_t has 32 bits: the cast below would cut a longer length short.
    if (length > std::numeric_limits<std::size_t>::max()) return false;
    return file_.readAt(offset, destination, static_cast<std::size_t>(length));
}

std::vector<IsoEntry> IsoImage::listDirectory(const IsoEntry& directory) {
    std::vector<IsoEntry> entries;
    const std::uint32_t size = directory.size;
    // The block size is zero until a descriptor has been found, and the padding step below divides
    // by it.
    if (blockSize_ == 0 || size > kMaxDirectoryBytes) return entries;
    const std::uint64_t start = dataOffset(directory);
    // Checked before the buffer is allocated, so a size beyond the file costs no memory.
    if (size > fileSize_ || start > fileSize_ - size) return entries;

    std::vector<std::uint8_t> bytes(size, 0);
    if (!readAt(start, bytes.data(), size)) return entries;

    std::uint64_t pos = 0;
    while (pos < size) {
        const std::uint32_t length = bytes[pos];
        // A zero length byte means no further record in this block: from pos 2000 the walk goes to
        // (0 + 1) * 2048 = 2048.
        if (length == 0) {
            // The rest of this block is padding; the walk always moves on.
            pos = (pos / blockSize_ + 1) * blockSize_;
            continue;
        }
        const std::uint8_t* record = &bytes[pos];
        pos += length;
        // The record must end inside the directory and have room for one identifier byte, so at
        // least 34 bytes; this also keeps the fixed offsets read below in bounds.
        if (pos > size || length < kRecordHeaderBytes + 1) break;

        // The stated identifier length is capped by the record itself: a 40-byte record yields at
        // most 7 name bytes.
        const std::size_t nameLength = std::min<std::size_t>(length - kRecordHeaderBytes, record[32]);
        std::string name(reinterpret_cast<const char*>(record + kRecordHeaderBytes), nameLength);
        // One-byte identifiers 0 and 1 stand for the directory itself and its parent.
        if (name.size() == 1 && (name[0] == '\0' || name[0] == '\1')) continue;
        // The version is cut first, since only then is the dot last: "README.;1" becomes "README."
        // and then "README".
        if (auto semicolon = name.find(';'); semicolon != std::string::npos) name.resize(semicolon);
        if (!name.empty() && name.back() == '.') name.pop_back();

        entries.push_back(IsoEntry{std::move(name), data::loadLe32(record + 2), data::loadLe32(record + 10),
                                   (record[25] & 0x02) != 0});
    }
    return entries;
}

// Resolves one component per round; the first entry with a matching name wins. The last component,
// the one without a slash after it, is returned whether it is a file or a directory.
std::optional<IsoEntry> IsoImage::findPath(std::string_view path) {
    IsoEntry current = root_;
    for (;;) {
        const auto slash = path.find('/');
        const std::string_view component = path.substr(0, slash);
        std::optional<IsoEntry> match;
        for (auto& entry : listDirectory(current)) {
            if (sameNameIgnoringCase(entry.name, component)) {
                match = std::move(entry);
                break;
            }
        }
        if (!match) return std::nullopt;
        if (slash == std::string_view::npos) return match;
        current = std::move(*match);
        path.remove_prefix(slash + 1);
    }
}

DiscEdition imageEdition(const std::filesystem::path& path) {
    IsoImage image;
    if (!image.open(path)) return DiscEdition::None;
    if (image.findPath("SLUS_483.05")) return DiscEdition::NorthAmerica;
    if (image.findPath("SLES_690.27")) return DiscEdition::Europe;
    if (image.findPath("SLPM_713.58")) return DiscEdition::Japan;
    return DiscEdition::None;
}

std::vector<std::filesystem::path> findDiscImages(const std::filesystem::path& folder) {
    struct Found {
        std::filesystem::path path;
        std::uint64_t size;
    };
    std::vector<Found> found;
    std::error_code ec;
    // The error_code forms make a missing or unreadable folder give an empty list instead of an
    // exception.
    std::filesystem::directory_iterator it(folder, ec);
    // A listing that fails part-way keeps what it found so far.
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const auto& entry = *it;
        std::error_code typeError;
        if (!entry.is_regular_file(typeError)) continue;
        std::string extension = utf8Text(entry.path().extension());
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
        if (extension != ".iso") continue;
        std::error_code sizeError;
        std::uint64_t size = entry.file_size(sizeError);
        // An image whose size cannot be read stays in the list and sorts as the largest.
        if (sizeError) size = std::numeric_limits<std::uint64_t>::max();
        found.push_back({entry.path(), size});
    }
    // The name breaks ties, so the order of equal sizes does not depend on how the system lists
    // the folder.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.size != b.size) return a.size > b.size;
        return utf8Text(a.path.filename()) < utf8Text(b.path.filename());
    });
    std::vector<std::filesystem::path> paths;
    paths.reserve(found.size());
    for (auto& f : found) paths.push_back(std::move(f.path));
    return paths;
}

}  // namespace zimbrel

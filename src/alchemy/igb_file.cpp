/*
 * Turns the bytes of an IGB file into linked classes, directory slots, object records and memory
 * blocks, then answers lookups by slot number. parse hands one cursor to parseAll, and each
 * section reader starts where the previous one stopped, so the call order there is the file order.
 * Classes come first because directory entries and objects are both decoded against class field
 * lists; entries then become slots, and the object and memory sections follow in slot order. The
 * owning vectors keep the objects, blocks and externals alive, while slots and the lookup methods
 * hand out plain pointers into them. A failure surfaces as a false return from parse.
 */
#include "alchemy/igb_file.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "data/byte_reader.h"
#include "file_status.h"
#include "path_text.h"

namespace zimbrel::alchemy {

namespace {

// The reader's one failure path; it never leaves IgbFile::parse.
class ParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr uint32_t kMagic = 0x0000FADA;
// A file written in the other byte order holds the bytes 00 00 FA DA, which the little-endian
// reader sees as this value, so it can be told apart from a file that is no IGB at all.
constexpr uint32_t kMagicSwapped = 0xDAFA0000;
constexpr uint32_t kHeaderBytes = 48;
constexpr uint32_t kMinVersion = 4;
constexpr uint32_t kMaxVersion = 8;
constexpr uint32_t kStringTableVersion = 8;
constexpr uint32_t kDirectoryListsVersion = 5;  // external directories and info list place
// The flags share header word 11 with the version: flags in the top four bits, version in the low
// sixteen.
constexpr uint32_t kFlagInfoListPlace = 1u << 31;
constexpr uint32_t kFlagExternalDirectories = 1u << 30;
constexpr uint32_t kFlagSharedEntries = 1u << 29;
constexpr uint32_t kFlagMemoryPoolNames = 1u << 28;
// The record sizes below are the least space one item can take; the readers use them to reject an
// impossible count before reserving memory for it.
constexpr uint64_t kMetaFieldTypeRecordBytes = 12;
constexpr uint64_t kMetaObjectRecordBytes = 24;
constexpr uint64_t kFieldDescriptionBytes = 6;
constexpr uint64_t kRecordHeaderBytes = 8;
constexpr uint32_t kMaxClassDepth = 64;  // the library's deepest classes are about a dozen levels down

std::string hexOffset(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    // The size test must come first, since the subtraction would wrap for a text shorter than the
    // suffix.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Bytes up to the first zero (all of them when there is none).
std::string cutAtZero(const uint8_t* p, size_t n) {
    const uint8_t* end = std::find(p, p + n, uint8_t{0});
    return std::string(reinterpret_cast<const char*>(p), reinterpret_cast<const char*>(end));
}

}  // namespace

// Read position over the file's bytes; every read is checked against the end.
class IgbCursor {
public:
    // Keeps a reference only, so the vector must outlive the cursor and must not be resized while
    // pointers from take are in use.
    explicit IgbCursor(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

    uint64_t pos() const { return pos_; }
    uint64_t size() const { return bytes_.size(); }
    // Not checked here; a position past the end is caught by the next need.
    void seek(uint64_t pos) { pos_ = pos; }

    void need(uint64_t n) const {
        // Compares with what remains instead of adding, so a huge n cannot wrap around. The first
        // test protects that subtraction after a seek past the end. In a 100-byte file at position
        // 96, four bytes pass and five fail.
        if (pos_ > bytes_.size() || n > bytes_.size() - pos_)
            throw ParseError("truncated: need " + std::to_string(n) + " bytes at " + hexOffset(pos_));
    }
    const uint8_t* take(uint64_t n) {
        need(n);
        const uint8_t* p = bytes_.data() + pos_;
        pos_ += n;
        return p;
    }
    uint32_t readU32() { return data::loadLe32(take(4)); }

    // Fails unless the cursor stands exactly at a section's expected end.
    void expectEnd(uint64_t expected, const char* section) const {
        if (pos_ != expected)
            throw ParseError(std::string(section) + ": section end mismatch (at " + hexOffset(pos_) +
                             ", expected " + hexOffset(expected) + ")");
    }
    // Fails before allocating for `count` items unless each can take `minBytes` of what remains.
    void needItems(uint64_t count, uint64_t minBytes) const { need(count * minBytes); }

private:
    const std::vector<uint8_t>& bytes_;
    uint64_t pos_ = 0;
};

std::string_view IgbExternalEntry::nameToken() const {
    std::string_view k = key;
    // Without a separator the search yields npos and substr takes the whole key. The view points
    // into key, so it lasts only as long as this entry leaves it unchanged.
    return k.substr(0, k.find_first_of(" \t"));
}

std::unique_ptr<IgbFile> makeIgbFile() { return std::make_unique<IgbFile>(); }

bool IgbFile::load(const std::filesystem::path& filePath, std::string* error) {
    // Set before reading, so the path is known even when the load fails.
    path = filePath;
    std::string reason;
    std::optional<std::vector<uint8_t>> bytes = readWholeFile(filePath, &reason);
    if (!bytes) {
        if (error) *error = "cannot open " + utf8Text(filePath) + ": " + reason;
        return false;
    }
    return parse(std::move(*bytes), error);
}

// Expects a freshly made file object: the readers append to the member vectors and decodedFields_
// keeps counting. After a failure the members read so far stay filled, so only the return value
// tells whether they are complete.
bool IgbFile::parse(std::vector<uint8_t> input, std::string* error) {
    std::vector<uint8_t> bytes = std::move(input);
    bool ok = true;
    try {
        IgbCursor cursor(bytes);
        parseAll(cursor);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        ok = false;
    }
    // Swapping with an empty vector gives the memory back, which clear need not do. Nothing kept
    // points into these bytes, because field values and block data were copied out.
    std::vector<uint8_t>().swap(bytes);
    return ok;
}

void IgbFile::parseAll(IgbCursor& cursor) {
    // The header is twelve words. The first ten, kept in the header member, hold section sizes and
    // item counts; the last two are the magic and the version with its flags.
    if (cursor.size() < kHeaderBytes) throw ParseError("file too small");
    uint32_t words[12];
    for (uint32_t& w : words) w = cursor.readU32();
    if (words[10] != kMagic) {
        if (words[10] == kMagicSwapped) throw ParseError("big-endian IGB not supported");
        throw ParseError("bad magic " + hexOffset(words[10]));
    }
    version = words[11] & 0xFFFF;
    if (version > kMaxVersion) throw ParseError("unsupported version " + std::to_string(version));
    hasInfoListPlace = (words[11] & kFlagInfoListPlace) != 0;
    hasExternalDirectories = (words[11] & kFlagExternalDirectories) != 0;
    sharedEntries = (words[11] & kFlagSharedEntries) != 0;
    hasMemoryPoolNames = (words[11] & kFlagMemoryPoolNames) != 0;
    if (version < kMinVersion) throw ParseError("IGB version < 4 not supported");
    std::copy(words, words + 10, header.begin());

    // Below version 8 the table stays empty, so decodeObject rejects any string field holding a
    // non-negative index.
    if (version == kStringTableVersion) readStringTable(cursor);
    readMetaFieldTypes(cursor);
    readAlignments(cursor);
    readMetaObjects(cursor);
    if (version >= kDirectoryListsVersion && hasExternalDirectories) readExternalDirectories(cursor);
    if (hasMemoryPoolNames) readMemoryPoolNames(cursor);
    if (!sharedEntries) throw ParseError("non-shared directory entries (flag bit 29 clear) not supported");
    readEntries(cursor);
    readIndexBuffer(cursor);
    // A bare word with no section header around it. Its range is checked in checkReferences, once
    // the slots exist.
    if (version >= kDirectoryListsVersion && hasInfoListPlace) infoListPlace = int32_t(cursor.readU32());
    // Consumes no bytes, but must run before the object section: the slots decide which class each
    // record must have and how many records there are.
    makeSlots();
    readObjects(cursor);
    readMemoryBuffer(cursor);
    checkReferences();
}

void IgbFile::readStringTable(IgbCursor& cursor) {
    const uint64_t start = cursor.pos();
    const uint32_t size = cursor.readU32();
    const uint32_t count = cursor.readU32();
    // Each string costs at least its four-byte length word, so a count that passes here keeps the
    // two reserves in proportion to the file size.
    cursor.needItems(count, 4);
    strings.reserve(count);
    stringIsNull.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t length = cursor.readU32();
        const uint8_t* p = cursor.take(length);
        // Length zero means a null string, unlike length one, which is an empty string holding
        // just its terminator. Both vectors get an element in either case, so they stay parallel
        // and string indices remain valid.
        if (length == 0) {
            strings.emplace_back();
            stringIsNull.push_back(true);
            continue;
        }
        if (p[length - 1] != 0) throw ParseError("string not NUL terminated at " + hexOffset(cursor.pos()));
        // The stored length includes the terminator: "abc" is stored with length 4 and kept as
        // three characters.
        strings.emplace_back(reinterpret_cast<const char*>(p), length - 1);
        stringIsNull.push_back(false);
    }
    // The size word counts itself and the count word, hence the end is measured from start.
    cursor.expectEnd(start + size, "string table");
}

void IgbFile::readMetaFieldTypes(IgbCursor& cursor) {
    const uint64_t start = cursor.pos();
    const uint32_t count = header[9];
    cursor.needItems(count, kMetaFieldTypeRecordBytes);
    // All the fixed records come before the first name, so the lengths are held until the names
    // can be read.
    std::vector<uint32_t> lengths(count);
    for (uint32_t& length : lengths) {
        length = cursor.readU32();
        cursor.take(8);
    }
    metaFieldTypes.reserve(count);
    // The cursor moves by the full stored length even when the name ends earlier at a zero.
    // Position in this vector matters: classes and memory entries refer to types by index.
    for (uint32_t length : lengths) metaFieldTypes.push_back(cutAtZero(cursor.take(length), length));
    cursor.expectEnd(start + header[8], "metafield type list");
}

namespace {
// Size word, one stored word, count, the name lengths, then the names.
std::vector<std::string> readNameList(IgbCursor& cursor, const char* section) {
    const uint64_t start = cursor.pos();
    const uint32_t size = cursor.readU32();
    cursor.readU32();
    const uint32_t count = cursor.readU32();
    cursor.needItems(count, 4);
    std::vector<uint32_t> lengths(count);
    for (uint32_t& length : lengths) length = cursor.readU32();
    std::vector<std::string> names;
    names.reserve(count);
    for (uint32_t length : lengths) names.push_back(cutAtZero(cursor.take(length), length));
    cursor.expectEnd(start + size, section);
    return names;
}
}  // namespace

void IgbFile::readAlignments(IgbCursor& cursor) { alignments = readNameList(cursor, "alignment list"); }

void IgbFile::readExternalDirectories(IgbCursor& cursor) {
    externalDirectories = readNameList(cursor, "external directory list");
}

// Works in two passes, as the file stores all fixed records first and then, class by class, the
// name followed by its field descriptions. Parents are linked afterwards because a class may name
// one that comes later in the list.
void IgbFile::readMetaObjects(IgbCursor& cursor) {
    const uint64_t start = cursor.pos();
    const uint32_t count = header[3];
    cursor.needItems(count, kMetaObjectRecordBytes);
    std::vector<uint32_t> nameLengths(count);
    metaObjects.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        auto meta = std::make_unique<IgbMetaObject>();
        meta->listIndex = i;
        nameLengths[i] = cursor.readU32();
        meta->storedWord1 = cursor.readU32();
        meta->storedWord2 = cursor.readU32();
        meta->fieldCount = cursor.readU32();
        meta->parentIndex = int32_t(cursor.readU32());
        meta->slotCount = cursor.readU32();
        metaObjects.push_back(std::move(meta));
    }
    for (uint32_t i = 0; i < count; ++i) {
        IgbMetaObject& meta = *metaObjects[i];
        meta.name = cutAtZero(cursor.take(nameLengths[i]), nameLengths[i]);
        // Checked before the resize, so a false field count fails here and not in a large
        // allocation.
        cursor.needItems(meta.fieldCount, kFieldDescriptionBytes);
        meta.fields.resize(meta.fieldCount);
        for (IgbMetaField& field : meta.fields) {
            const uint8_t* p = cursor.take(kFieldDescriptionBytes);
            const uint16_t typeIndex = data::loadLe16(p);
            if (typeIndex >= metaFieldTypes.size()) throw ParseError("metafield type index out of range");
            field.typeName = metaFieldTypes[typeIndex];
            field.ordinal = data::loadLe16(p + 2);
            field.size = data::loadLe16(p + 4);
        }
    }
    linkMetaObjects();
    cursor.expectEnd(start + header[2], "metaobject list");
    // Must precede readEntries: makeSlots looks up entry fields by name, and the file's own field
    // descriptions carry only type, ordinal and size.
    applySchema();
}

void IgbFile::linkMetaObjects() {
    for (auto& meta : metaObjects) {
        // A negative index marks a root class, whose parent stays null.
        if (meta->parentIndex < 0) continue;
        if (uint32_t(meta->parentIndex) >= metaObjects.size()) throw ParseError("metaobject parent out of range");
        meta->parent = metaObjects[meta->parentIndex].get();
    }
    // Every class walk assumes the chain ends, so a loop is rejected here: each
    // chain is followed until a class already known to end, marking the way.
    enum : uint8_t { kUnseen, kOnPath, kEnds };
    std::vector<uint8_t> state(metaObjects.size(), kUnseen);
    for (auto& meta : metaObjects) {
        IgbMetaObject* c = meta.get();
        while (c && state[c->listIndex] == kUnseen) {
            state[c->listIndex] = kOnPath;
            c = c->parent;
        }
        // Finished walks turn their marks into kEnds, so kOnPath can only come from this walk.
        // With A under B and B under A, the walk marks both, returns to A and stops here.
        if (c && state[c->listIndex] == kOnPath) throw ParseError("metaobject parent loop");
        for (c = meta.get(); c && state[c->listIndex] == kOnPath; c = c->parent) state[c->listIndex] = kEnds;
    }
    // Class walks run once per object and per class; a crafted chain thousands of
    // classes deep would make them quadratic.
    std::vector<uint32_t> depth(metaObjects.size(), 0);
    std::vector<uint8_t> known(metaObjects.size(), 0);
    std::vector<IgbMetaObject*> path;
    for (auto& meta : metaObjects) {
        path.clear();
        IgbMetaObject* c = meta.get();
        for (; c && !known[c->listIndex]; c = c->parent) path.push_back(c);
        // Depths are filled in from the ancestor end of the path, starting from a known class or
        // from zero at a root. For T under S under root R this gives R 0, S 1, T 2; a later child
        // of S starts from the stored 1 and gets 2. A depth of 64 still passes.
        uint32_t d = c ? depth[c->listIndex] : 0;
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            if ((*it)->parent) ++d;
            if (d > kMaxClassDepth) throw ParseError("metaobject parent chain too deep");
            depth[(*it)->listIndex] = d;
            known[(*it)->listIndex] = 1;
        }
    }
}

void IgbFile::readMemoryPoolNames(IgbCursor& cursor) {
    const uint64_t start = cursor.pos();
    const uint32_t size = cursor.readU32();
    const uint32_t count = cursor.readU32();
    // These names have no stored lengths, so the terminator is the only sure byte of each.
    cursor.needItems(count, 1);
    memoryPoolNames.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t at = cursor.pos();
        // Taking zero bytes checks the position and yields a pointer without moving; the cursor
        // advances once the terminator is found.
        const uint8_t* p = cursor.take(0);
        // The search is bounded by the end of the file, not of the section; a name running past
        // the section is caught by expectEnd.
        const uint8_t* end = p + (cursor.size() - at);
        const uint8_t* zero = std::find(p, end, uint8_t{0});
        if (zero == end) throw ParseError("unterminated string at " + hexOffset(at));
        memoryPoolNames.emplace_back(reinterpret_cast<const char*>(p), reinterpret_cast<const char*>(zero));
        cursor.take(uint64_t(zero - p) + 1);
    }
    cursor.expectEnd(start + size, "memory pool names");
}

void IgbFile::readEntries(IgbCursor& cursor) {
    const uint64_t start = cursor.pos();
    const uint32_t count = header[1];
    cursor.needItems(count, kRecordHeaderBytes);
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        auto entry = std::make_unique<IgbObject>();
        entry->file = this;
        // Entries use the same record format as data objects, but no directory has named their
        // class yet, so false lets the record itself decide it.
        decodeObject(cursor, *entry, false);
        entries.push_back(std::move(entry));
    }
    cursor.expectEnd(start + header[0], "entry buffer");
}

void IgbFile::readIndexBuffer(IgbCursor& cursor) {
    const uint64_t start = cursor.pos();
    const uint32_t size = cursor.readU32();
    // Keeps the unsigned subtraction below from wrapping, as the size includes the two words
    // already read.
    if (size < 8) throw ParseError("index buffer size");
    const uint32_t count = cursor.readU32();
    // The item number comes from the size, and the stored count must agree with it. An odd size
    // rounds down and then fails the end check: size 13 gives two items ending at 12.
    const uint32_t n = (size - 8) / 2;
    const uint8_t* p = cursor.take(uint64_t(n) * 2);
    indexBuffer.resize(n);
    for (uint32_t i = 0; i < n; ++i) indexBuffer[i] = data::loadLe16(p + 2 * i);
    cursor.expectEnd(start + size, "index buffer");
    if (count != n) throw ParseError("index count mismatch");
}

// A slot number is a position in the index buffer, and the value there picks the entry describing
// it. Several slots may pick the same entry, yet each gets its own object, external or block.
void IgbFile::makeSlots() {
    slots.resize(indexBuffer.size());
    for (uint32_t j = 0; j < indexBuffer.size(); ++j) {
        const uint16_t e = indexBuffer[j];
        if (e >= entries.size()) throw ParseError("index entry out of range");
        const IgbObject& entry = *entries[e];
        const IgbMetaObject* cls = entry.metaObject;
        IgbEntry& slot = slots[j];
        if (igbClassIsA(cls, "igObjectDirEntry")) {
            IgbMetaObject* objectClass = nullptr;
            // The class index wins when it is present and not negative; otherwise the class is
            // searched for by name, and the first match is used.
            const int32_t metaIndex = entry.getInt("_typeMetaIndex", -1);
            if (metaIndex >= 0) {
                if (uint32_t(metaIndex) >= metaObjects.size())
                    throw ParseError("object entry class index out of range");
                objectClass = metaObjects[metaIndex].get();
            } else {
                const std::string_view wanted = entry.getString("_typeMetaName");
                for (const auto& meta : metaObjects) {
                    if (meta->name == wanted) {
                        objectClass = meta.get();
                        break;
                    }
                }
                if (!objectClass) throw ParseError("object entry with unknown class");
            }
            // Only class and slot number are known at this point; readObjects fills in the fields
            // later.
            auto object = std::make_unique<IgbObject>();
            object->file = this;
            object->metaObject = objectClass;
            object->slotIndex = int32_t(j);
            slot.kind = IgbEntry::kObject;
            // The address stays good when the owning vector grows, since only the unique_ptr
            // moves.
            slot.object = object.get();
            ownedObjects.push_back(std::move(object));
        } else if (igbClassIsA(cls, "igExternalDirEntry") || igbClassIsA(cls, "igExternalInfoEntry") ||
                   igbClassIsA(cls, "igExternalIndexedEntry")) {
            auto external = std::make_unique<IgbExternalEntry>();
            external->slotIndex = j;
            external->className = cls->name;
            external->key = entry.getString("_key");
            external->infoName = entry.getString("_infoName");
            external->directoryIndex = entry.getInt("_directoryIndex", -1);
            external->directoryName = entry.getString("_directoryName");
            external->entryName = entry.getString("_entryName");
            external->entryIndex = entry.getInt("_entryIndex", -1);
            slot.kind = IgbEntry::kExternal;
            slot.external = external.get();
            ownedExternals.push_back(std::move(external));
        } else if (igbClassIsA(cls, "igMemoryDirEntry")) {
            auto block = std::make_unique<IgbMemoryBlock>();
            block->slotIndex = j;
            block->size = entry.getUInt("_memSize", 0);
            const int32_t typeIndex = entry.getInt("_memTypeIndex", -1);
            // An unusable type or alignment index just leaves the name empty, while a bad class
            // index above fails the whole file.
            if (typeIndex >= 0 && uint32_t(typeIndex) < metaFieldTypes.size())
                block->typeName = metaFieldTypes[typeIndex];
            const int32_t alignmentIndex = entry.getInt("_alignmentTypeIndex", -1);
            if (alignmentIndex >= 0 && uint32_t(alignmentIndex) < alignments.size())
                block->alignmentName = alignments[alignmentIndex];
            block->refCounted = entry.getBool("_refCounted", false);
            slot.kind = IgbEntry::kMemory;
            slot.memoryBlock = block.get();
            ownedMemoryBlocks.push_back(std::move(block));
        } else {
            throw ParseError("unsupported directory entry class " + cls->name);
        }
    }
}

void IgbFile::readObjects(IgbCursor& cursor) {
    const uint64_t start = cursor.pos();
    objects.reserve(ownedObjects.size());
    // Records carry no slot number, so they are matched to slots purely by order. The true flag
    // makes decodeObject compare each record's class with the one the directory gave.
    for (IgbEntry& slot : slots) {
        if (slot.kind != IgbEntry::kObject) continue;
        decodeObject(cursor, *slot.object, true);
        objects.push_back(slot.object);
    }
    cursor.expectEnd(start + header[4], "object buffer");
}

void IgbFile::readMemoryBuffer(IgbCursor& cursor) {
    const uint64_t start = cursor.pos();
    memoryBlocks.reserve(ownedMemoryBlocks.size());
    externals.reserve(ownedExternals.size());
    for (IgbEntry& slot : slots) {
        if (slot.kind == IgbEntry::kMemory) {
            IgbMemoryBlock& block = *slot.memoryBlock;
            block.fileOffset = cursor.pos();
            const uint8_t* p = cursor.take(block.size);
            block.data.assign(p, p + block.size);
            memoryBlocks.push_back(&block);
            // Blocks start at multiples of four counted from the section start, not from the file
            // start: after a 10-byte first block the next begins at 12.
            const uint64_t aligned = start + ((cursor.pos() - start + 3) & ~uint64_t{3});
            // Clamped because the file may end right after the last block, without its padding.
            cursor.seek(std::min(aligned, cursor.size()));
        } else if (slot.kind == IgbEntry::kExternal) {
            externals.push_back(slot.external);
        }
    }
    const uint64_t end = start + header[6];
    if (cursor.pos() > end) throw ParseError("memory buffer overrun");
    // Up to three bytes of slack are accepted as padding: with the cursor at 40, an end of 43
    // passes and 44 fails.
    if (end > cursor.pos() + 3) throw ParseError("memory buffer: unread bytes");
    if (end > cursor.size()) throw ParseError("memory buffer past end of file");
    // The check above guarantees that this cannot wrap.
    trailingBytes = cursor.size() - end;

    const uint64_t slotCount = slots.size();
    for (IgbMemoryBlock* block : memoryBlocks) {
        // A block whose size is not a whole number of words keeps only its raw data, with refs
        // left empty.
        if (!igbIsReferenceType(block->typeName) || block->size % 4 != 0) continue;
        block->refs.resize(block->size / 4);
        for (size_t i = 0; i < block->refs.size(); ++i) {
            const int32_t word = int32_t(data::loadLe32(block->data.data() + 4 * i));
            if (word >= 0 && uint64_t(word) >= slotCount) throw ParseError("reference to slot out of range");
            // Every negative word is folded into -1, the single value for no reference.
            block->refs[i] = word < 0 ? -1 : word;
        }
    }
}

// Covers the references inside data objects and the info list place; those in memory blocks were
// checked while being read. The value -1 passes, and a valid slot may still be of another kind
// than a caller expects.
void IgbFile::checkReferences() const {
    const int64_t slotCount = int64_t(slots.size());
    for (const IgbObject* object : objects) {
        for (const IgbField& field : object->fields) {
            if (field.refIndex >= slotCount) throw ParseError("reference to slot out of range");
            for (int32_t ref : field.refs)
                if (ref >= slotCount) throw ParseError("reference to slot out of range");
        }
    }
    if (infoListPlace >= slotCount) throw ParseError("info list place out of range");
}

void IgbFile::decodeObject(IgbCursor& cursor, IgbObject& target, bool objectMode) {
    // Kept because the stored record size counts from here, including the two header words.
    const uint64_t recordStart = cursor.pos();
    const uint32_t metaIndex = cursor.readU32();
    const uint32_t recordSize = cursor.readU32();
    // Built only on failure: a floor's files hold thousands of records.
    auto where = [&] { return "record at " + hexOffset(recordStart); };
    if (metaIndex >= metaObjects.size()) throw ParseError(where() + ": metaobject index out of range");
    IgbMetaObject* cls = metaObjects[metaIndex].get();
    if (!objectMode) {
        target.metaObject = cls;
    } else if (cls != target.metaObject) {
        throw ParseError(where() + ": class " + cls->name + " but directory says " + target.metaObject->name);
    }
    // Zero-sized fields cost no bytes; without this bound a tiny file could ask
    // for billions of field records.
    decodedFields_ += cls->fields.size();
    // The total runs over entries and data objects together, and is tested before the fields are
    // allocated.
    if (decodedFields_ > cursor.size()) throw ParseError(where() + ": more fields than the file has bytes");

    target.fields.resize(cls->fields.size());
    for (size_t i = 0; i < cls->fields.size(); ++i) {
        const IgbMetaField& meta = cls->fields[i];
        IgbField& field = target.fields[i];
        // Points into the class's field vector, which therefore must not be resized from now on.
        field.meta = &meta;
        const uint8_t* p = cursor.take(meta.size);
        field.bytes.assign(p, p + meta.size);
        // Skips the padding to the next multiple of four: a size of 5 skips 3, 6 skips 2 and 8
        // skips none.
        cursor.take((0u - meta.size) & 3u);
        if (meta.typeName == kIgbStringType) {
            int32_t index = meta.size >= 4 ? int32_t(data::loadLe32(p)) : -1;
            if (index >= 0 && uint32_t(index) >= strings.size()) throw ParseError("string index out of range");
            // A null string becomes -1 too, so it looks the same as a field without a string.
            if (index >= 0 && stringIsNull[index]) index = -1;
            field.stringIndex = index < 0 ? -1 : index;
        } else if (igbIsReferenceType(meta.typeName)) {
            const size_t n = meta.size / 4;
            // One plain reference goes to refIndex. An array type uses refs even for a single
            // element, and so does any other reference type whose size is not exactly one word's
            // worth; a 12-byte field gives three.
            if (!endsWith(meta.typeName, "ArrayMetaField") && n == 1) {
                const int32_t word = int32_t(data::loadLe32(p));
                field.refIndex = word < 0 ? -1 : word;
            } else {
                field.refs.resize(n);
                for (size_t k = 0; k < n; ++k) {
                    const int32_t word = int32_t(data::loadLe32(p + 4 * k));
                    field.refs[k] = word < 0 ? -1 : word;
                }
            }
        }
    }
    if (cursor.pos() != recordStart + recordSize)
        throw ParseError(where() + " (" + cls->name + "): fields end does not match record size");
}

IgbObject* IgbFile::objectAt(int32_t slot) const {
    const IgbEntry* entry = entryAt(slot);
    return entry && entry->kind == IgbEntry::kObject ? entry->object : nullptr;
}

IgbMemoryBlock* IgbFile::memoryAt(int32_t slot) const {
    const IgbEntry* entry = entryAt(slot);
    return entry && entry->kind == IgbEntry::kMemory ? entry->memoryBlock : nullptr;
}

const IgbEntry* IgbFile::entryAt(int32_t slot) const {
    // The sign is tested before the cast, so a stored -1 can be passed straight in and yields
    // null, which objectAt and memoryAt pass on.
    if (slot < 0 || uint32_t(slot) >= slots.size()) return nullptr;
    return &slots[slot];
}

std::vector<IgbObject*> IgbFile::objectsOfClass(std::string_view className) const {
    std::vector<IgbObject*> found;
    for (IgbObject* object : objects)
        if (igbClassIsA(object->metaObject, className)) found.push_back(object);
    return found;
}

// Follows _data to its slot and takes the words of the memory block there. A missing link on the
// way gives an empty list, not an error.
std::vector<int32_t> IgbFile::refIndices(const IgbObject* object) const {
    if (!object) return {};
    const IgbField* data = object->findField("_data");
    if (!data) return {};
    const IgbMemoryBlock* block = memoryAt(data->refIndex);
    if (!block) return {};
    // Without a _count field the whole block is used. A count above the block's length is cut: for
    // four references, 3 gives the first three and 9 gives four. Entries of -1 are kept.
    const int32_t count = object->getInt("_count", int32_t(block->refs.size()));
    if (count <= 0) return {};
    const size_t n = std::min(size_t(count), block->refs.size());
    return std::vector<int32_t>(block->refs.begin(), block->refs.begin() + n);
}

std::vector<IgbObject*> IgbFile::refList(const IgbObject* object) const {
    std::vector<IgbObject*> list;
    // Dropped slots close up the list: slots 5, -1, 7 give at most two objects. Code that pairs
    // lists by position needs refIndices instead.
    for (int32_t slot : refIndices(object))
        if (IgbObject* target = objectAt(slot)) list.push_back(target);
    return list;
}

}  // namespace zimbrel::alchemy

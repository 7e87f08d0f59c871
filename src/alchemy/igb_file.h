// The IGB file container: a whole file read into its classes, directory slots,
// object records and memory blocks. Immutable once loaded.
#pragma once

#include "alchemy/igb_object.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zimbrel::alchemy {

class IgbCursor;

// A slot's raw bytes (kind 1).
struct IgbMemoryBlock {
    uint32_t slotIndex = 0;
    uint32_t size = 0;
    std::string typeName;       // empty when the entry's type index is out of range
    std::string alignmentName;  // empty when the entry's alignment index is out of range
    bool refCounted = false;
    uint64_t fileOffset = 0;
    std::vector<uint8_t> data;
    std::vector<int32_t> refs;  // slot numbers, for blocks of a reference type
};

// A slot that points into another file or directory (kind 2).
struct IgbExternalEntry {
    uint32_t slotIndex = 0;
    std::string className;
    std::string key;
    std::string infoName;
    int32_t directoryIndex = -1;
    std::string directoryName;
    std::string entryName;
    int32_t entryIndex = -1;

    // The key up to its first blank or tab.
    std::string_view nameToken() const;
};

// One directory slot; only the pointer that matches the kind is set.
struct IgbEntry {
    static constexpr uint32_t kObject = 0;
    static constexpr uint32_t kMemory = 1;
    static constexpr uint32_t kExternal = 2;

    uint32_t kind = kObject;
    IgbObject* object = nullptr;
    IgbMemoryBlock* memoryBlock = nullptr;
    IgbExternalEntry* external = nullptr;
};

class IgbFile {
public:
    IgbFile() = default;
    IgbFile(const IgbFile&) = delete;
    IgbFile& operator=(const IgbFile&) = delete;

    // Reads and parses the whole file; false with the message in *error on failure.
    bool load(const std::filesystem::path& path, std::string* error = nullptr);
    // Parses a whole file held in memory; the bytes are released before it returns.
    bool parse(std::vector<uint8_t> bytes, std::string* error = nullptr);

    IgbObject* objectAt(int32_t slot) const;
    IgbMemoryBlock* memoryAt(int32_t slot) const;
    const IgbEntry* entryAt(int32_t slot) const;
    // Every data object, in slot order, whose class is or derives from the named one.
    std::vector<IgbObject*> objectsOfClass(std::string_view className) const;
    // The slot numbers of an object's _data / _count list pair.
    std::vector<int32_t> refIndices(const IgbObject* object) const;
    // The data objects at those slot numbers; other slots are dropped.
    std::vector<IgbObject*> refList(const IgbObject* object) const;

    // Names every field of every class from the built-in schema.
    void applySchema();

    std::filesystem::path path;
    uint32_t version = 0;
    bool hasInfoListPlace = false;
    bool hasExternalDirectories = false;
    bool sharedEntries = false;
    bool hasMemoryPoolNames = false;
    std::array<uint32_t, 10> header{};
    std::vector<std::string> strings;
    std::vector<bool> stringIsNull;
    std::vector<std::string> metaFieldTypes;
    std::vector<std::string> alignments;
    std::vector<std::unique_ptr<IgbMetaObject>> metaObjects;
    std::vector<std::string> externalDirectories;
    std::vector<std::string> memoryPoolNames;
    std::vector<std::unique_ptr<IgbObject>> entries;
    std::vector<uint16_t> indexBuffer;
    int32_t infoListPlace = -1;
    std::vector<IgbEntry> slots;
    std::vector<std::unique_ptr<IgbObject>> ownedObjects;
    std::vector<std::unique_ptr<IgbMemoryBlock>> ownedMemoryBlocks;
    std::vector<std::unique_ptr<IgbExternalEntry>> ownedExternals;
    std::vector<IgbObject*> objects;
    std::vector<IgbMemoryBlock*> memoryBlocks;
    std::vector<IgbExternalEntry*> externals;
    uint64_t trailingBytes = 0;

private:
    void parseAll(IgbCursor& cursor);
    void readStringTable(IgbCursor& cursor);
    void readMetaFieldTypes(IgbCursor& cursor);
    void readAlignments(IgbCursor& cursor);
    void readMetaObjects(IgbCursor& cursor);
    void linkMetaObjects();
    void readExternalDirectories(IgbCursor& cursor);
    void readMemoryPoolNames(IgbCursor& cursor);
    void readEntries(IgbCursor& cursor);
    void readIndexBuffer(IgbCursor& cursor);
    void makeSlots();
    void readObjects(IgbCursor& cursor);
    void readMemoryBuffer(IgbCursor& cursor);
    void checkReferences() const;
    void decodeObject(IgbCursor& cursor, IgbObject& target, bool objectMode);

    uint64_t decodedFields_ = 0;
};

// A new, empty file.
std::unique_ptr<IgbFile> makeIgbFile();

}  // namespace zimbrel::alchemy

// Classes, objects and field values of a loaded IGB file, with the typed getters
// through which everything else reads a field by name with a default.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zimbrel::alchemy {

class IgbFile;

// The description of one field of a class: its metafield type, ordinal and
// size in an object record, and the name the built-in schema gave it.
struct IgbMetaField {
    std::string typeName;
    uint16_t ordinal = 0;
    uint16_t size = 0;
    std::string name;
    std::string schemaType;  // empty when the name was generated, not taken from the schema
};

// One class of a file (a metaobject).
struct IgbMetaObject {
    uint32_t listIndex = 0;
    std::string name;
    uint32_t storedWord1 = 0;  // kept as read, not interpreted
    uint32_t storedWord2 = 0;
    uint32_t fieldCount = 0;
    int32_t parentIndex = -1;
    IgbMetaObject* parent = nullptr;
    uint32_t slotCount = 0;  // field ordinals of the class, inherited ones included
    std::vector<IgbMetaField> fields;
};

// One field value of an object record.
struct IgbField {
    const IgbMetaField* meta = nullptr;
    std::vector<uint8_t> bytes;  // as stored, filler excluded
    int32_t stringIndex = -1;
    int32_t refIndex = -1;
    std::vector<int32_t> refs;

    // The value by the size rule of IgbObject::getUInt (0 for 0 or 3 bytes).
    uint32_t uintValue() const;
};

// One object record: a data object in a slot, or a directory-entry record (slot -1).
class IgbObject {
public:
    IgbFile* file = nullptr;
    IgbMetaObject* metaObject = nullptr;
    int32_t slotIndex = -1;
    std::vector<IgbField> fields;

    const std::string& className() const;

    const IgbField* findField(std::string_view name) const;
    bool getBool(std::string_view name, bool defaultValue) const;
    float getFloat(std::string_view name, float defaultValue) const;
    int32_t getInt(std::string_view name, int32_t defaultValue) const;
    uint32_t getUInt(std::string_view name, uint32_t defaultValue) const;
    int64_t getInt64(std::string_view name, int64_t defaultValue) const;
    // Copies the field's first n 32-bit words; false (out untouched) when it is
    // missing or holds fewer than n whole words.
    bool getInts(std::string_view name, int32_t* out, size_t n) const;
    // The slot number of a single reference; -1 when missing or not a single reference.
    int32_t getRef(std::string_view name) const;
    // A view into the file's string table; empty for a missing, non-string or null string.
    std::string_view getString(std::string_view name) const;
};

// True when the class or one of its ancestors has exactly that name.
bool igbClassIsA(const IgbMetaObject* cls, std::string_view name);

// True for the seven metafield types whose values are slot numbers.
bool igbIsReferenceType(std::string_view typeName);

inline constexpr std::string_view kIgbStringType = "igStringMetaField";

}  // namespace zimbrel::alchemy

/*
 * Gives typed, by-name access to the raw field bytes of a loaded object, and answers questions
 * about class ancestry and field types. The getters all go through findField, and the numeric ones
 * then decode little-endian bytes by the stored length rather than by the declared type. A default
 * stands in for a missing field only: one that is present but too short gives zero or false.
 */
#include "alchemy/igb_object.h"

#include "alchemy/igb_file.h"
#include "data/byte_reader.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zimbrel::alchemy {

namespace {

constexpr std::array<std::string_view, 7> kReferenceTypes = {
    "igObjectRefMetaField",      "igMemoryRefMetaField",      "igRawRefMetaField", "igObjectRefArrayMetaField",
    "igMemoryRefArrayMetaField", "igRawRefArrayMetaField",    "igRefMetaField",
};

}  // namespace

bool igbIsReferenceType(std::string_view typeName) {
    return std::find(kReferenceTypes.begin(), kReferenceTypes.end(), typeName) != kReferenceTypes.end();
}

bool igbClassIsA(const IgbMetaObject* cls, std::string_view name) {
    for (; cls; cls = cls->parent)
        if (cls->name == name) return true;
    return false;
}

uint32_t IgbField::uintValue() const {
    const uint8_t* p = bytes.data();
    switch (bytes.size()) {
    case 0:
    case 3: return 0;
    case 1: return p[0];
    case 2: return data::loadLe16(p);
    // Four bytes or more: a longer field gives its first 32 bits, so an 8-byte value loses its
    // upper half.
    default: return data::loadLe32(p);
    }
}

const std::string& IgbObject::className() const {
    static const std::string none;
    return metaObject ? metaObject->name : none;
}

const IgbField* IgbObject::findField(std::string_view name) const {
    for (const IgbField& field : fields)
        if (field.meta && field.meta->name == name) return &field;
    return nullptr;
}

bool IgbObject::getBool(std::string_view name, bool defaultValue) const {
    const IgbField* field = findField(name);
    if (!field) return defaultValue;
    return !field->bytes.empty() && field->bytes[0] != 0;
}

float IgbObject::getFloat(std::string_view name, float defaultValue) const {
    const IgbField* field = findField(name);
    if (!field) return defaultValue;
    if (field->bytes.size() < 4) return 0.0f;
    return data::loadLeF32(field->bytes.data());
}

int32_t IgbObject::getInt(std::string_view name, int32_t defaultValue) const {
    const IgbField* field = findField(name);
    if (!field) return defaultValue;
    const uint32_t raw = field->uintValue();
    switch (field->bytes.size()) {
    // Narrow values are sign-extended: a single byte 0xFF is -1 here but 255 from getUInt.
    case 1: return int8_t(raw);
    case 2: return int16_t(raw);
    default: return int32_t(raw);
    }
}

uint32_t IgbObject::getUInt(std::string_view name, uint32_t defaultValue) const {
    const IgbField* field = findField(name);
    return field ? field->uintValue() : defaultValue;
}

int64_t IgbObject::getInt64(std::string_view name, int64_t defaultValue) const {
    const IgbField* field = findField(name);
    if (!field) return defaultValue;
    if (field->bytes.size() >= 8) {
        return int64_t(data::loadLe64(field->bytes.data()));
    }
    // Shorter fields go through getInt to keep their sign; the 0 is never used, as the field is
    // known to exist.
    return getInt(name, 0);
}

bool IgbObject::getInts(std::string_view name, int32_t* out, size_t n) const {
    const IgbField* field = findField(name);
    // Checked before the first write, so out is filled whole or not at all. Dividing the size
    // avoids an overflow from a large n.
    if (!field || field->bytes.size() / 4 < n) return false;
    for (size_t i = 0; i < n; ++i) out[i] = int32_t(data::loadLe32(field->bytes.data() + 4 * i));
    return true;
}

int32_t IgbObject::getRef(std::string_view name) const {
    const IgbField* field = findField(name);
    return field ? field->refIndex : -1;
}

std::string_view IgbObject::getString(std::string_view name) const {
    const IgbField* field = findField(name);
    if (!field || !file || field->meta->typeName != kIgbStringType) return {};
    const int32_t index = field->stringIndex;
    // stringIsNull is read at the same index as strings, so the two must stay equally long.
    if (index < 0 || uint32_t(index) >= file->strings.size() || file->stringIsNull[index]) return {};
    return file->strings[index];
}

}  // namespace zimbrel::alchemy

// The built-in class table of the scene-graph library: it gives the fields of a
// file's classes their names, which the files themselves do not carry.
#pragma once

#include <span>
#include <string_view>

namespace zimbrel::alchemy {

struct IgbSchemaField {
    const char* name;
    const char* typeName;
};

// One class row. Field row i names ordinal (slot count of the parent in the file) + i.
struct IgbSchemaClass {
    const char* name;
    const char* parent;  // null for igObject and for rows whose parent is not recorded
    std::span<const IgbSchemaField> fields;
};

// The row with exactly that name, or null.
const IgbSchemaClass* igbSchemaFind(std::string_view className);
// Every row, sorted by name in byte order.
std::span<const IgbSchemaClass> igbSchemaClasses();

}  // namespace zimbrel::alchemy

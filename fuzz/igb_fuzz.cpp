// Any byte string given to the IGB reader parses or fails with a message; a parsed
// file's lists and references are walked to catch out-of-range slots.
#include "alchemy/igb_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto file = zimbrel::alchemy::makeIgbFile();
    std::string error;
    if (!file->parse(std::vector<uint8_t>(data, data + size), &error)) return 0;
    for (const auto* object : file->objects) {
        for (const auto* child : file->refList(object)) (void)child->getString("_name");
        for (const auto& field : object->fields) (void)file->entryAt(field.refIndex);
    }
    (void)file->objectsOfClass("igNode");
    return 0;
}

// libFuzzer target: the ACT reader on arbitrary bytes, as given and padded to
// the 2048-byte multiple the reader insists on.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "data/act.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zimbrel::data;
    std::string error;
    auto file = readAct(DataSpan(data, size), &error);
    if (!file && error.empty()) std::abort();

    std::vector<std::uint8_t> padded(data, data + size);
    padded.resize((size + 2047) / 2048 * 2048);
    error.clear();
    file = readAct(DataSpan(padded), &error);
    if (file ? !error.empty() : error.empty()) std::abort();
    if (file && file->bytes.size() != padded.size()) std::abort();
    return 0;
}

// ISO directory walking over arbitrary directory records: a fixed primary volume
// descriptor whose root directory (its size from the first 4 input bytes) starts
// at sector 18, where the rest of the input lies.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/iso_reader.h"

namespace {

void walk(zimbrel::IsoImage& image, const zimbrel::IsoEntry& dir, int depth, int& budget) {
    if (depth > 4) return;
    for (const auto& e : image.listDirectory(dir)) {
        if (--budget < 0) return;
        if (e.isDirectory) {
            walk(image, e, depth + 1, budget);
        } else if (e.size <= (1u << 20)) {
            std::vector<char> bytes(e.size);
            image.readAt(image.dataOffset(e), bytes.data(), bytes.size());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint32_t rootSize = 2048;
    if (size >= 4) {
        std::memcpy(&rootSize, data, 4);
        data += 4;
        size -= 4;
    }
    std::vector<std::uint8_t> image(18 * 2048 + size + 2048, 0);
    std::uint8_t* pvd = &image[16 * 2048];
    pvd[0] = 1;
    std::memcpy(pvd + 1, "CD001", 5);
    pvd[128] = 0x00;
    pvd[129] = 0x08;
    const std::uint32_t rootExtent = 18;
    std::memcpy(pvd + 158, &rootExtent, 4);
    std::memcpy(pvd + 166, &rootSize, 4);
    if (size) std::memcpy(&image[18 * 2048], data, size);

    static int fd = memfd_create("iso", 0);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, image.data(), image.size(), 0) != static_cast<ssize_t>(image.size()))
        return 0;
    zimbrel::IsoImage iso;
    if (!iso.open("/proc/self/fd/" + std::to_string(fd))) __builtin_trap();
    int budget = 2000;
    walk(iso, iso.root(), 0, budget);
    iso.findPath("A/B/C");
    iso.findPath("");
    return 0;
}

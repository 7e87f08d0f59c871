// A PNG texture of the installed data from arbitrary bytes, read as the texture
// bank and the wide art read theirs: our header check, then the decoder, then the
// conversion to RGBA for the upload. A picture comes out with the size its header
// gave, within the largest side, or none does; never a fault.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "game/ui2d/texture_bank.h"
#include "raylib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int fd = [] {
        SetTraceLogLevel(LOG_NONE);
        return memfd_create("png", 0);
    }();
    if (ftruncate(fd, 0) != 0 || (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))) return 0;

    Image image = zimbrel::game::textureLoadPng("/proc/self/fd/" + std::to_string(fd));
    if (image.data == nullptr) return 0;
    FUZZ_CHECK(size >= 24);
    const int width = int(std::uint32_t(data[16]) << 24 | std::uint32_t(data[17]) << 16 | data[18] << 8 | data[19]);
    const int height = int(std::uint32_t(data[20]) << 24 | std::uint32_t(data[21]) << 16 | data[22] << 8 | data[23]);
    FUZZ_CHECK(image.width == width && image.height == height);
    FUZZ_CHECK(width <= zimbrel::game::TextureBank::kMaxImageSide &&
               height <= zimbrel::game::TextureBank::kMaxImageSide);
    ImageFormat(&image, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    FUZZ_CHECK(image.data != nullptr && image.format == PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    const auto* pixels = static_cast<const std::uint8_t*>(image.data);
    volatile std::uint8_t last = pixels[std::size_t(image.width) * std::size_t(image.height) * 4 - 1];
    (void)last;
    UnloadImage(image);
    return 0;
}

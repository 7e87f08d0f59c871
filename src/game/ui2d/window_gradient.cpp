/*
 * Paints a small texture on the CPU and hands it to the texture bank. Creation clears the pixels
 * and draws the fixed bar once; each step then repaints only the border ring and uploads the slot.
 * A slot of -1 means no texture is held, and makes stepping and releasing do nothing.
 */
#include "game/ui2d/window_gradient.h"

#include <algorithm>

#include "game/ui2d/texture_bank.h"

namespace zimbrel::game {

namespace {

constexpr uint32_t kBarRgb = 196;             // (196, 0, 0)
constexpr uint32_t kRingRgb = 255 | 68 << 8;  // (255, 68, 0)
constexpr int kLastPhase = 254;

uint32_t pixel(uint32_t rgb, uint32_t alpha) { return rgb | alpha << 24; }

// The triangle wave of the band: p up to 126, then down again (0..128).
uint32_t ringAlpha(int p) { return static_cast<uint32_t>(p < 127 ? p : 255 - p); }

// Wraps to 0 and not to the remainder: 254 + 2 and 252 + 4 both give 0, so even phases stay even.
int nextPhase(int p, int by) { return p + by > kLastPhase ? 0 : p + by; }

}  // namespace

void WindowGradient::create() {
    if (slot != -1) return;
    TextureBank& bank = TextureBank::instance();
    int created = bank.createDynamic(kSide, kSide);
    if (created < 0) return;
    slot = created;
    uint32_t* pixels = bank.pixels(slot);
    std::fill(pixels, pixels + kSide * kSide, 0u);
    // Alpha climbs 0, 8, .. 128 over x 0..16, then falls 120, 112, .. 8 over x 17..31.
    for (int i = 0; i <= 16; ++i) pixels[i] = pixel(kBarRgb, static_cast<uint32_t>(8 * i));
    for (int i = 0; i <= 14; ++i) pixels[17 + i] = pixel(kBarRgb, static_cast<uint32_t>(120 - 8 * i));
    step();
}

void WindowGradient::step() {
    if (slot == -1) return;
    TextureBank& bank = TextureBank::instance();
    uint32_t* pixels = bank.pixels(slot);
    if (!pixels) return;
    int p = phase;
    auto put = [&](int x, int y) {
        pixels[y * kSide + x] = pixel(kRingRgb, ringAlpha(p));
        p = nextPhase(p, 2);
    };
    // Clockwise from the left end of row 1, which leaves the bar in row 0 alone. Corners are
    // written twice and the later value stays.
    for (int x = 0; x < kSide; ++x) put(x, 1);
    for (int y = 1; y < kSide; ++y) put(kSide - 1, y);
    for (int x = kSide - 1; x >= 0; --x) put(x, kSide - 1);
    for (int y = kSide - 1; y >= 1; --y) put(0, y);
    phase = nextPhase(phase, 4);
    bank.upload(slot);
}

void WindowGradient::release() {
    if (slot == -1) return;
    TextureBank& bank = TextureBank::instance();
    if (bank.isLoaded(slot)) bank.unload(slot);
    slot = -1;
}

}  // namespace zimbrel::game

// Short names of the PC inputs bound to a pad button, for the 2D layer's
// button prompts ("Press Enter" instead of the console's Start glyph).
#pragma once

#include <cstdint>
#include <string>

namespace zimbrel {

// The label of the first key (else the first mouse input) bound to the pad
// button of that single bit; null for other bits, for unbound buttons and
// while the player is on a gamepad. The text stays valid until the next call
// for the same button.
const char* padButtonKeyLabel(uint32_t padBit);

// "" for 0, the table's label, a digit or letter, "F1".."F12", "Num0".."Num9",
// else "?".
std::string keyLabel(int32_t keyCode);
// "LMB" .. "Wheel-" for mouse codes 1..9, else "".
std::string mouseLabel(int32_t mouseCode);

}  // namespace zimbrel

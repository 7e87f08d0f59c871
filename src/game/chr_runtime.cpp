/*
 * Answers with a null runtime view, so callers must test the pointer.
 */
#include "game/chr_runtime.h"

namespace zimbrel::game {

ChrGameRuntime* chrGameRuntime() { return nullptr; }

}  // namespace zimbrel::game

#include "game/chr/chr_runtime.h"

namespace zimbrel::game {

namespace {
ChrGameRuntime*& installed() {
    static ChrGameRuntime* view = nullptr;
    return view;
}
}  // namespace

ChrGameRuntime* chrGameRuntime() { return installed(); }
void setChrGameRuntime(ChrGameRuntime* view) { installed() = view; }

}  // namespace zimbrel::game

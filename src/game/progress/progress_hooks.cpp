#include "game/progress/progress_hooks.h"

namespace zimbrel::game {

ProgressHooks& progressHooks() {
    static ProgressHooks hooks;
    return hooks;
}

}  // namespace zimbrel::game

#include "host/dev_tick_actions.h"

namespace zimbrel {

void devActionsAfterTick(MainOptions&) {}
void scriptedInputAfterTick(MainOptions&) {}
PointerFrame scriptedPointerFrame(const MainOptions&, uint64_t) { return PointerFrame{}; }

}  // namespace zimbrel

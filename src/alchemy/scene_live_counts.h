// The process-wide counters of live scene GPU objects (a developer read-out);
// sceneLiveCounts in igb_texture.h reports them.
#pragma once

namespace zimbrel::alchemy {

void sceneLiveTextureAdd(int delta);
void sceneLiveMeshAdd(int delta);

}  // namespace zimbrel::alchemy

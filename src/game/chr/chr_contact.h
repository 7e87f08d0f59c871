// Characters do not walk through each other: which characters block others
// like a wall, and the soft push a moving body gets away from the characters
// it overlaps.
#pragma once

namespace zimbrel::game {

struct Chr;
struct Phys;

bool chrIsSolidBody(const Chr& chr);
// The push hook of moving bodies: true and the body's push written when its
// character overlaps others.
bool chrContactPush(Phys& body);

}  // namespace zimbrel::game

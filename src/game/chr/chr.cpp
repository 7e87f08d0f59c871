/*
 * Holds the small operations on a character record: finding it again by id, the priority rule for
 * reaction requests, its world matrices and its collision entry. Both matrix functions go through
 * frameMatrix and differ in the frame, scale and position they pass. collBodyOf hands out pointers
 * into the character, so its result must not outlive it.
 */
#include "game/chr/chr.h"

namespace zimbrel::game {

ChrHandle::ChrHandle(const Chr* chr) : id_(chr != nullptr ? chr->id : 0) {}

Chr* ChrHandle::get() const {
    // Id 0 marks an empty handle. A character flagged as removed but not yet purged is still
    // found.
    if (id_ == 0) return nullptr;
    for (const std::unique_ptr<Chr>& owned : characterList().owners)
        if (owned->id == id_) return owned.get();
    return nullptr;
}

bool ChrReaction::request(int32_t newState, int32_t newValue, int32_t newPriority) {
    // An equal priority replaces the old request: with 5 running, 4 is refused while 5 and 6 are
    // taken.
    if (positivePriorityRuns() && newPriority < priority) return false;
    requested = newState;
    value = newValue;
    priority = requestedPriority = newPriority;
    return true;
}

// The priority drops to 0 at once, so the next request is accepted whatever its priority, while
// state and current stay as they are.
void ChrReaction::finish() {
    end = 1;
    requested = 0;
    value = priority = requestedPriority = 0;
}

Chr::Chr() = default;

// The object data goes first: its owner may still look at the character.
Chr::~Chr() { object.reset(); }

void chrListPurge() { characterList().purge(); }

namespace {

alchemy::Mat4 frameMatrix(const OrientFrame& f, const std::array<float, 3>& scale, const alchemy::Vec3& position) {
    alchemy::Mat4 m;
    const alchemy::Vec3* axes[3] = {&f.right, &f.up, &f.forward};
    for (int r = 0; r < 3; ++r) {
        m[r * 4 + 0] = axes[r]->x * scale[static_cast<size_t>(r)];
        m[r * 4 + 1] = axes[r]->y * scale[static_cast<size_t>(r)];
        m[r * 4 + 2] = axes[r]->z * scale[static_cast<size_t>(r)];
        m[r * 4 + 3] = 0.0f;
    }
    m[12] = position.x;
    m[13] = position.y;
    m[14] = position.z;
    m[15] = 1.0f;
    return m;
}

}  // namespace

alchemy::Mat4 chrWorldMatrix(const Chr& chr) {
    return frameMatrix(chr.frame, chr.scale, chr.overrideActive != 0 ? chr.overridePosition : chr.frame.position);
}

bool chrAuxModelMatrix(const Chr& chr, alchemy::Mat4& out) {
    // The empty test must come before front(), which is undefined on an empty vector. When this
    // returns false, out is left unwritten.
    if (!chr.auxModel || !chr.auxModel->animated() || chr.auxModel->parts.empty() ||
        !chr.auxModel->parts.front().scene) {
        return false;
    }
    const std::array<float, 3> tiny{0.01f, 0.01f, 0.01f};
    out = frameMatrix(chr.auxFrame, chr.auxTiny != 0 ? tiny : chr.auxScale, chr.auxFrame.position);
    return true;
}

bool chrHasFixedBody(uint32_t tag) {
    const char t[4] = {static_cast<char>(tag), static_cast<char>(tag >> 8), static_cast<char>(tag >> 16),
                       static_cast<char>(tag >> 24)};
    const std::string_view t3(t, 3);
    const std::string_view t4(t, 4);
    // Three characters cover every variant, so C02B matches through C02, but C04B matches nothing
    // because C04 is listed by variant.
    return t3 == "C02" || t3 == "C03" || t3 == "C05" || t3 == "C22" || t4 == "C04A" || t4 == "C04D" || t4 == "C04E" ||
           t4 == "C25B";
}

CollBody collBodyOf(Chr& chr) {
    CollBody body;
    body.chr = &chr;
    body.phys = &chr.body;
    body.position = &chr.frame.position;
    body.right = &chr.frame.right;
    body.forward = &chr.frame.forward;
    body.tagLetter = static_cast<char>(chr.tag & 0xFF);
    body.cell = chr.cell;
    body.cellColumn = chr.cellColumn;
    body.cellRow = chr.cellRow;
    return body;
}

}  // namespace zimbrel::game

// The per-object data of a world object. For now what the presentation
// snapshots read and what the objects placed by items (class 23) keep; the
// object classes and their behaviour come with the world objects.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace zimbrel::game {

struct TrapObject;

struct ObjData {
    static constexpr uint8_t kClassAnimated = 18;  // carries an animation time of its own
    static constexpr uint8_t kClassTask = 23;      // placed by another object or by an item
    static constexpr int kWorkWords = 128;

    uint8_t objClass = 0;
    uint32_t flags = 0;  // the object's flag word; bit 0 clear: not yet done
    bool modelShown = false;
    bool hidden = false;
    std::array<float, 3> scale{1.0f, 1.0f, 1.0f};
    std::array<float, 3> position{0.0f, 0.0f, 0.0f};
    std::array<std::array<float, 3>, 3> axes{{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
    int64_t animTime = 0;
    uint32_t taskId = 0;  // class 23: the placed task's routine id
    std::array<int32_t, kWorkWords> iwork{};
    std::shared_ptr<TrapObject> trap;  // an item trap's record, applied on its first tick
};

}  // namespace zimbrel::game

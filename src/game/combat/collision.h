// Floor collision: the collision meshes of rooms and connector pieces prepared
// for queries, the active set that bodies and rays are tested against, and the
// ray cast. For now the least the floor loading needs: a set records only the
// mesh it was built from, making one active keeps it for the queries to come,
// and a ray cast hits nothing; the queries come with the collision issue.
#pragma once

#include <memory>

#include "data/cls_file.h"

namespace zimbrel::game {

class CollisionSet {
public:
    explicit CollisionSet(const data::ClsFile& mesh) : mesh_(&mesh) {}
    const data::ClsFile* mesh() const { return mesh_; }

private:
    const data::ClsFile* mesh_;  // owned by the Dungeon, which outlives the set
};

// The mesh prepared for queries.
std::unique_ptr<CollisionSet> collisionBuildSet(const data::ClsFile& mesh);
// Makes the set the one queries run against; null: none.
void collisionSetActive(CollisionSet* set);
CollisionSet* collisionActiveSet();
// Sweeps a sphere from start along vector; true on a hit, with its distance when asked.
bool collisionRayCast(const float* start, const float* vector, float radius, float* hitDistance);

}  // namespace zimbrel::game

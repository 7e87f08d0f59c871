/*
 * Collects the floor triangles of a dungeon, renders the casters into a map seen from above, and
 * subtracts that map from the floor in the frame. buildReceiverMesh fills the triangle list that
 * renderReceivers reads. renderCasters picks the map's centre, which renderReceivers uses again to
 * turn world x and z into map coordinates, so the casters must be drawn first. The ready flag ties
 * the two: tick clears it, a completed caster pass sets it, and without it no receivers are drawn.
 */
#include "game/render/post/shadow_pass.h"

#include <algorithm>
#include <cmath>

#include "alchemy/scene_render.h"
#include "game/chr/chr.h"
#include "game/chr/chr_tag.h"
#include "game/floor/dungeon.h"
#include "game/floor/floor_rules.h"
#include "game/render/chr_draw.h"
#include "game/render/model_shadow.h"
#include "game/render/post/post_config.h"
#include "game/render/post/post_shader.h"
#include "game/render/post/post_target.h"
#include "rlgl.h"

namespace zimbrel::game::post {

namespace {

constexpr int32_t kMapSize = 256;
constexpr float kMapHalfExtent = 256.0f;  // world units from the centre to the map's edge
// This is the half extent of 256 plus the largest jitter of 3, so a triangle just outside the map
// that a shifted draw brings onto its edge is still sent.
constexpr float kReceiverReach = 259.0f;  // triangles overlapping this square are sent
// Keeps the receivers from tying in the depth test with floor drawn at the height of the collision
// surface.
constexpr float kReceiverLift = 0.15f;

constexpr uint8_t kReceiverPieceKinds = 15;

// Floor faces take shadows; walls, doors, edges and steps do not.
bool isReceiverFace(const data::ClsFace& face) {
    char second = face.attr[0];
    char third = face.attr[1];
    char fourth = face.attr[2];
    return face.type == 'F' && second != 'W' && second != 'D' && third != 'D' && third != 'E' && fourth != 'S';
}

// Vertices are written out per face and not shared, because each one is moved along the normal of
// its own face.
void appendRoom(std::vector<float>& out, const data::ClsFile& mesh, float ox, float oy, float oz) {
    for (const data::ClsFace& face : mesh.faces) {
        if (!isReceiverFace(face) || face.normal >= mesh.vectors.size()) continue;
        const data::ClsVec3& n = mesh.vectors[face.normal];
        for (uint32_t corner : face.corners) {
            if (corner >= mesh.vertices.size()) continue;
            const data::ClsVec3& v = mesh.vertices[corner];
            out.push_back(ox + v.x + kReceiverLift * n.x);
            out.push_back(oy + v.y + kReceiverLift * n.y);
            out.push_back(oz + v.z + kReceiverLift * n.z);
        }
    }
}

// Unlike in a room, the face attributes are not looked at, and the lift goes straight up. Only the
// position is applied to the mesh.
void appendProp(std::vector<float>& out, const data::ClsFile& mesh, const std::array<float, 3>& at) {
    for (const data::ClsFace& face : mesh.faces) {
        if (face.type != 'F') continue;
        for (uint32_t corner : face.corners) {
            if (corner >= mesh.vertices.size()) continue;
            const data::ClsVec3& v = mesh.vertices[corner];
            out.push_back(at[0] + v.x);
            out.push_back(at[1] + v.y + kReceiverLift);
            out.push_back(at[2] + v.z);
        }
    }
}

// Looking straight down (a rotation of -pi/2 about x) from (x, height, z):
// the map's up is world -z.
alchemy::Mat4 lightCamera(float x, float height, float z) {
    // The first three rows are the camera's axes in world space. It looks along minus the third
    // row, which is (0, 1, 0), so the view goes down.
    alchemy::Mat4 m;
    m.m = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, x, height, z, 1};
    return m;
}

// Fades the silhouettes out toward the map's edge: nothing is taken off
// within 96 texels of the centre, 128 / 255 at the edge.
void drawEdgeFade() {
    const PostColour inner = postColour(0, 0, 0, 1, kPostColourScale);
    const PostColour outer = postColour(1, 1, 1, 1, kPostColourScale);
    // Inner and outer points alternate, and the last pair repeats the first so that the ring
    // closes.
    const float strip[10][2] = {{-96, -96}, {-128, -128}, {96, -96}, {128, -128}, {96, 96},
                                {128, 128}, {-96, 96},   {-128, 128}, {-96, -96}, {-128, -128}};
    PostVertex vertices[24];
    // Triangle k takes points k, k + 1 and k + 2, so ten points give eight triangles, or 24
    // vertices.
    for (int k = 0; k < 8; ++k) {
        for (int i = 0; i < 3; ++i) {
            int p = k + i;
            bool isOuter = (p % 2) == 1;
            vertices[k * 3 + i] = PostVertex{strip[p][0], strip[p][1], 0, 0, 0, isOuter ? outer : inner};
        }
    }
    PostDrawParams params;
    params.blendMode = kPostBlendSubtract;
    params.matrix = postOrtho(-127.5f, 128.5f, 128.5f, -127.5f, -1.0f, 1.0f);  // texel centres, y down
    postShader().drawTriangles(vertices, 24, params);
}

}  // namespace

ShadowPass& shadowPass() {
    static ShadowPass pass;
    return pass;
}

void ShadowPass::tick() {
    ready = false;
    if (!enabled) return;
    tickCounter += 1;
    // The first tick gives 3.0, the second 2.75, the third 3.0 again.
    jitter = (tickCounter % 2 != 0) ? 3.0f : 2.75f;
}

void ShadowPass::buildReceiverMesh(const Dungeon& dungeon) {
    receivers.clear();
    int32_t roomCount = std::clamp(dungeon.roomCount, 0, Dungeon::kMaxRooms);
    // Such a floor contributes its first room alone, placed at the origin.
    if (!floorIsOrdinary(dungeon.floor)) {
        if (roomCount > 0 && dungeon.rooms[0].collision) appendRoom(receivers, *dungeon.rooms[0].collision, 0, 0, 0);
    } else {
        for (int32_t i = 0; i < roomCount; ++i) {
            const DungeonRoom& room = dungeon.rooms[i];
            if (!room.collision || !room.placed()) continue;
            // Rooms lie on a grid of 1600 units: column 2, row 1 puts the origin at (3300, 0,
            // 1700).
            appendRoom(receivers, *room.collision, room.column * 1600.0f + 100.0f, 0.0f, room.row * 1600.0f + 100.0f);
        }
    }
    // Connector pieces 0 to 14 receive shadows; the blocked-door caps do not.
    for (const PieceInstance& piece : dungeon.pieceInstances) {
        if (piece.piece >= kReceiverPieceKinds) continue;
        const PieceSlot& slot = dungeon.pieceSlots[piece.piece];
        if (slot.collision) appendProp(receivers, *slot.collision, piece.position);
    }
}

void ShadowPass::renderCasters(alchemy::SceneRenderer& renderer, const alchemy::Mat4& cameraMatrix,
                               float height, const DrawCallback& draw, uint32_t framebuffer, int32_t width,
                               int32_t frameHeight) {
    if (!enabled || !postPassEnabled('s') || !postShader().ready()) return;

    // 512 units ahead of the eye, on the ground plane.
    centreX = cameraMatrix[12] - 512.0f * cameraMatrix[8];
    // Row 2 points backward, hence the minus: an eye at z 1000 looking level along -z centres the
    // map on z 488. The height part is dropped, so a camera tilted down by 60 degrees has its
    // centre just 256 units ahead.
    centreZ = cameraMatrix[14] - 512.0f * cameraMatrix[10];
    lightHeight = height;

    PostTarget& map = postTargets().shadow;
    map.ensure(kMapSize, kMapSize, true);
    alchemy::Mat4 lightView;
    if (!alchemy::mat4Inverse(lightView, lightCamera(centreX, lightHeight, centreZ))) return;
    // The map shows what lies between 10 and 700 units below the light, at 2 world units per
    // texel.
    alchemy::Mat4 lightProjection = postOrtho(-kMapHalfExtent, kMapHalfExtent, -kMapHalfExtent, kMapHalfExtent,
                                              10.0f, 700.0f);

    map.clear(0, 0, 0, 255);
    // Fog from 0 to 1 turns everything white; the scissor keeps a black border.
    renderer.setFog(true, {1.0f, 1.0f, 1.0f, 1.0f}, 0.0f, 1.0f);
    // Enabled after the clear, which must reach the border too. Lookups outside the map clamp to
    // that border, and its black subtracts nothing.
    rlEnableScissorTest();
    rlScissor(1, 1, kMapSize - 2, kMapSize - 2);
    renderer.beginFrame(lightView, lightProjection);
    // The casters leave the map's alpha at the 255 of the clear.
    rlColorMask(true, true, true, false);

    shadowCasterPassBegin();
    for (int pass = 0; pass < 2; ++pass) {
        shadowTakeNonCharacterDrawn(true);
        draw(renderer, pass);
        // World objects take part even when the caller's casters left them out.
        if (!shadowTakeNonCharacterDrawn(true)) {
            for (Chr* chr : characterList().live) {
                if (chr->kind > Chr::Enemy) chrDrawLerp(*chr, renderer, pass, 1.0f);
            }
        }
    }
    shadowCasterPassEnd();

    renderer.endFrame();
    // Geometry still queued has to be drawn here, while the scissor and the colour mask apply to
    // it.
    rlDrawRenderBatchActive();
    rlDisableScissorTest();
    rlColorMask(true, true, true, true);

    drawEdgeFade();
    postShaderFinish();
    postDump(map, "shadow");
    postBindTarget(framebuffer, width, frameHeight);
    // Set last, so a call that returned early does not mark the map as ready.
    ready = true;
}

void ShadowPass::renderReceivers(const alchemy::Mat4& view, const alchemy::Mat4& projection) {
    const PostTarget& map = postTargets().shadow;
    if (!enabled || !ready || receivers.empty() || map.texture == 0) return;

    PostDrawParams params;
    params.texture = map.texture;
    params.blendMode = kPostBlendSubtractFixed;
    params.fix = 3;
    params.alphaTest = true;
    params.colourMask = {true, true, true, false};
    params.depthTest = true;
    alchemy::mat4Multiply(params.matrix, view, projection);
    const PostColour colour = postColour(0.75f, 0.75f, 0.75f, 1.0f, kPostColourScale);

    const float j = jitter;
    const float offsets[5][2] = {{-j, -j}, {j, -j}, {-j, j}, {j, j}, {0, 0}};
    const float left = centreX - kMapHalfExtent;
    const float top = centreZ - kMapHalfExtent;
    std::vector<PostVertex> batch;
    batch.reserve(receivers.size() / 3);
    // The triangles stay in place and only their map lookup shifts. A point well inside a shadow
    // is darkened by all five draws and one near its edge by fewer, which gives the soft edge.
    for (const auto& offset : offsets) {
        batch.clear();
        for (size_t t = 0; t + 9 <= receivers.size(); t += 9) {
            const float* tri = &receivers[t];
            float minX = std::min({tri[0], tri[3], tri[6]});
            float maxX = std::max({tri[0], tri[3], tri[6]});
            float minZ = std::min({tri[2], tri[5], tri[8]});
            float maxZ = std::max({tri[2], tri[5], tri[8]});
            if (maxX < centreX - kReceiverReach || minX > centreX + kReceiverReach ||
                maxZ < centreZ - kReceiverReach || minZ > centreZ + kReceiverReach) {
                continue;
            }
            for (int v = 0; v < 3; ++v) {
                float x = tri[v * 3];
                float y = tri[v * 3 + 1];
                float z = tri[v * 3 + 2];
                // At the map's centre u is 0.5, and a jitter of 3 units moves the lookup by 1.5
                // texels. The other coordinate is flipped because the map's up is -z: the smallest
                // z lies at 1.
                float u = (x + offset[0] - left) / 512.0f;
                float vv = 1.0f - (z + offset[1] - top) / 512.0f;
                batch.push_back(PostVertex{x, y, z, u, vv, colour});
            }
        }
        postShader().drawTriangles(batch.data(), static_cast<int32_t>(batch.size()), params);
    }
    postShaderFinish();
    rlEnableDepthTest();
}

}  // namespace zimbrel::game::post

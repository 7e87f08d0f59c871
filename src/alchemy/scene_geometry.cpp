// The draw-state attributes of a scene walk and the conversion of geometry
// attributes into meshes.
#include "alchemy/igb_file.h"
#include "alchemy/igb_read.h"
#include "alchemy/igb_scene.h"
#include "alchemy/igb_texture.h"

#include "rlgl.h"

#include <algorithm>
#include <cstring>

namespace zimbrel::alchemy {

namespace {

constexpr uint64_t kMaxVertices = 65535;  // indices are 16-bit

// Component slots of a vertex array's _vdata block.
constexpr uint64_t kPositionSlot = 0;
constexpr uint64_t kNormalSlot = 1;
constexpr uint64_t kColorSlot = 2;
constexpr uint64_t kTexCoordSlot = 11;

bool isA(const IgbObject& object, std::string_view className) { return igbClassIsA(object.metaObject, className); }

// Nothing is checked here: the caller must know that data holds count x 4 bytes.
std::vector<float> floatsOf(const std::vector<uint8_t>& data, uint64_t count) {
    std::vector<float> out(count);
    for (uint64_t i = 0; i < count; ++i) out[i] = data::loadLeF32(data.data() + i * 4);
    return out;
}

}  // namespace

// The code is the position in the table: 4 gives RL_SRC_ALPHA and 5 RL_ONE_MINUS_SRC_ALPHA. A code
// outside 0 to 11 gives RL_ONE.
int blendFactorToGl(int32_t code) {
    static constexpr int kFactors[] = {
        RL_ZERO,      RL_ONE,           RL_SRC_COLOR,           RL_ONE_MINUS_SRC_COLOR,
        RL_SRC_ALPHA, RL_ONE_MINUS_SRC_ALPHA, RL_DST_ALPHA,     RL_ONE_MINUS_DST_ALPHA,
        RL_DST_COLOR, RL_ONE_MINUS_DST_COLOR, RL_SRC_ALPHA_SATURATE, RL_CONSTANT_COLOR,
    };
    if (code < 0 || code >= int32_t(std::size(kFactors))) return RL_ONE;
    return kFactors[code];
}

// Folds one attribute into the walk's state. State attributes overwrite fields of drawState, while
// geometry attributes turn into meshes at once through addGeometry, which copies the state as it
// stands. An attribute therefore affects only geometry applied after it. The first class test that
// matches wins.
void IgbScene::applyAttribute(const IgbObject& a, GraphWalkState& state, const IgbObject& node) {
    DrawState& d = state.drawState;
    // An attribute without _unitID counts as unit 0. Only the texture branches look at this; other
    // units leave the state as it was.
    const bool unitZero = a.getInt("_unitID", 0) == 0;
    if (isA(a, "igGeometryAttr")) {
        addGeometry(node, a, state);
    } else if (isA(a, "igGeometrySetAttr")) {
        if (a.getBool("_drawState", true)) {
            const std::vector<const IgbObject*> list = refEntries(ref(a, "_geometryAttrList"));
            // The whole list is charged before any entry is visited, so a refused charge skips
            // every geometry in it.
            if (spend(kListEntryCost * list.size(), "geometry list of slot " + std::to_string(a.slotIndex)))
                for (const IgbObject* geometry : list)
                    if (isA(*geometry, "igGeometryAttr")) addGeometry(node, *geometry, state);
        }
    } else if (isA(a, "igTextureBindAttr")) {
        if (!unitZero) return;
        // A bind that resolves to nothing still replaces the earlier texture with null, so the
        // previous image does not carry over. Its name is noted once in missingTextures, unless it
        // is empty.
        auto [texture, name] = findBoundTexture(a.getRef("_texture"));
        d.texture = texture;
        d.textureName = name;
        if (!texture && !name.empty() &&
            std::find(missingTextures.begin(), missingTextures.end(), name) == missingTextures.end())
            missingTextures.push_back(name);
    } else if (isA(a, "igTextureStateAttr")) {
        if (unitZero) d.texturingOn = a.getBool("_enabled", true);
    } else if (isA(a, "igBlendStateAttr")) {
        d.blendingOn = a.getBool("_enabled", false);
    } else if (isA(a, "igBlendFunctionAttr")) {
        // The defaults 4 and 5 are source alpha and one minus source alpha in blendFactorToGl's
        // table.
        d.blendSource = a.getInt("_src", 4);
        d.blendDestination = a.getInt("_dst", 5);
    } else if (isA(a, "igAlphaStateAttr")) {
        d.alphaTestOn = a.getBool("_enabled", false);
    } else if (isA(a, "igAlphaFunctionAttr")) {
        d.alphaFunction = a.getInt("_func", 7);
        d.alphaReference = a.getFloat("_refValue", 0.0f);
    } else if (isA(a, "igDepthWriteStateAttr")) {
        d.depthWriteOn = a.getBool("_enabled", true);
    } else if (isA(a, "igCullFaceAttr")) {
        d.cullingOn = a.getBool("_enabled", false);
        d.cullMode = a.getInt("_mode", 0);
    } else if (isA(a, "igColorAttr")) {
        igbReadFloat4(a, "_color", d.color);
    } else if (isA(a, "igTextureMatrixStateAttr")) {
        if (unitZero) d.textureMatrixOn = a.getBool("_enabled", false);
    } else if (isA(a, "igTextureMatrixAttr")) {
        if (unitZero) igbReadMatrix(a, "_m", d.textureMatrix);
    } else if (isA(a, "igMaterialAttr")) {
        igbReadFloat4(a, "_diffuse", d.diffuse);
        igbReadFloat4(a, "_ambient", d.ambient);
        igbReadFloat4(a, "_emission", d.emission);
    } else if (isA(a, "igMaterialModeAttr")) {
        d.materialMode = a.getInt("_mode", 3);
    } else if (isA(a, "igLightingStateAttr")) {
        d.lightingOn = a.getBool("_enabled", true);
    } else if (isA(a, "igColorMaskAttr")) {
        d.colorMask = {a.getBool("_red", true), a.getBool("_green", true), a.getBool("_blue", true),
                       a.getBool("_alpha", true)};
    }
    // Anything else (vertex blend state, fog state, ...) does not change how meshes are drawn.
}

// Resolves a slot in one of two ways: a texture object in this source is looked up by source and
// slot, an external reference by its name. The sets are searched in order and the first hit wins.
// A null texture with a name means the image was not found; a null texture with an empty name
// means there is no name to report.
std::pair<const IgbTexture*, std::string> IgbScene::findBoundTexture(int32_t slot) const {
    const IgbEntry* entry = source_->entryAt(slot);
    if (!entry) return {nullptr, {}};
    if (entry->kind == IgbEntry::kObject && entry->object && isA(*entry->object, "igTextureAttr")) {
        std::string name;
        if (const IgbObject* image = ref(*entry->object, "_image")) name = std::string(image->getString("_pNameString"));
        for (const IgbTextureSet* set : textureSets_)
            if (const IgbTexture* texture = set ? set->findBySource(*source_, slot) : nullptr) return {texture, name};
        return {nullptr, name};
    }
    if (entry->kind == IgbEntry::kExternal && entry->external) {
        std::string name(entry->external->nameToken());
        for (const IgbTextureSet* set : textureSets_)
            if (const IgbTexture* texture = set ? set->findByName(name) : nullptr) return {texture, name};
        return {nullptr, name};
    }
    return {nullptr, {}};
}

// Builds one mesh in stages: state snapshot, vertex components, blend data, then triangle indices.
// The mesh joins meshes only on the last line, so an early return drops it whole. Bulk vertex and
// index data is charged through spend before it is copied or reserved.
void IgbScene::addGeometry(const IgbObject& node, const IgbObject& attribute, const GraphWalkState& state) {
    if (allowanceSpent_) return;
    const IgbObject* vertexArray = ref(attribute, "_vertexArray");
    if (!vertexArray) return;
    if (ref(attribute, "_indexArray")) {
        warn("indexed geometry (igGeometryAttr._indexArray) not supported, slot " + std::to_string(attribute.slotIndex));
        return;
    }

    SceneMesh mesh;
    mesh.name = std::string(node.getString("_name"));
    // An unnamed node in slot 12 gives "geometry12".
    if (mesh.name.empty()) mesh.name = "geometry" + std::to_string(node.slotIndex);
    mesh.nodeIndex = node.slotIndex;
    mesh.vertexArrayIndex = vertexArray->slotIndex;
    mesh.primitiveType = attribute.getInt("_primType", 4);
    mesh.drawState = state.drawState;
    mesh.baseMatrix = state.current;
    mesh.switchConditions = state.switchConditions;
    mesh.transformIndex = state.animatedTransform;
    mesh.localMatrix = state.localMatrix;
    mesh.parentMatrix = state.parentMatrix;
    mesh.bonePalette = state.blendPalette;
    const std::string where = "geometry slot " + std::to_string(attribute.slotIndex);
    if (!spend(sizeof(SceneMesh) + mesh.name.size() + sizeof(SwitchCondition) * mesh.switchConditions.size() +
                   sizeof(int32_t) * mesh.bonePalette.size(),
               where))
        return;
    Mat4 inverse;
    // With row vectors, current = boneOffset x boneSelectMatrix, so the offset is current x
    // inverse. If the matrix cannot be inverted, the mesh keeps its default bone fields.
    if (state.boneSelect >= 0 && mat4Inverse(inverse, state.boneSelectMatrix)) {
        mesh.boneIndex = state.boneSelect;
        mat4Multiply(mesh.boneOffset, state.current, inverse);
    }

    const uint64_t n = vertexArray->getUInt("_numVerts", 0);
    if (const IgbMemoryBlock* vdata = source_->memoryAt(vertexArray->getRef("_vdata")); vdata && n > 0) {
        // Each slot is a 32-bit reference to a memory block. A slot past the end of a short _vdata
        // counts as an absent component, without a warning.
        const uint64_t slots = vdata->data.size() / 4;
        // copies: positions and normals are held again skinned.
        auto component = [&](uint64_t slot, uint64_t bytesPerVertex, uint64_t copies,
                             const char* what) -> const std::vector<uint8_t>* {
            if (slot >= slots || allowanceSpent_) return nullptr;
            const IgbMemoryBlock* block = source_->memoryAt(int32_t(data::loadLe32(vdata->data.data() + slot * 4)));
            if (!block) return nullptr;
            // Dividing the size avoids multiplying n, which comes from the file and is not yet
            // bounded. A 100-byte position block gives 100 / 12 = 8, so 8 vertices pass and 9 are
            // refused.
            if (block->data.size() / bytesPerVertex < n) {
                warn("vertex array slot " + std::to_string(vertexArray->slotIndex) + ": " + what + " block of " +
                     std::to_string(block->data.size()) + " bytes is too short for " + std::to_string(n) + " vertices");
                return nullptr;
            }
            // The block holds n vertices, so the product cannot overflow.
            if (!spend(n * bytesPerVertex * copies, where)) return nullptr;
            return &block->data;
        };
        if (auto* p = component(kPositionSlot, 12, 2, "position")) mesh.positions = floatsOf(*p, 3 * n);
        if (auto* p = component(kNormalSlot, 12, 2, "normal")) mesh.normals = floatsOf(*p, 3 * n);
        if (auto* p = component(kColorSlot, 4, 1, "colour"))
            mesh.colors.assign(p->begin(), p->begin() + int64_t(4 * n));
        if (auto* p = component(kTexCoordSlot, 8, 1, "texture coordinate")) mesh.texCoords = floatsOf(*p, 2 * n);
    }
    // Positions are the one required component; normals, colours and texture coordinates may stay
    // empty. Past this line n is above 0, which the divisions by n below depend on.
    if (mesh.positions.empty() || allowanceSpent_) return;

    const IgbMemoryBlock* weights = source_->memoryAt(vertexArray->getRef("_blendWeights"));
    const IgbMemoryBlock* indices = source_->memoryAt(vertexArray->getRef("_blendIndices"));
    const uint64_t w = weights ? weights->data.size() : 0;
    const uint64_t i = indices ? indices->data.size() : 0;
    // Weights are 4-byte floats and indices single bytes, and both must give the same count of 1
    // to 4 per vertex. For n = 100, 1200 weight bytes and 300 index bytes give 1200 / 400 = 300 /
    // 100 = 3. Missing blocks count as 0 and fail the test, as does a mismatch; the mesh then goes
    // on without blend data.
    if (w % (4 * n) == 0 && i % n == 0 && w / (4 * n) == i / n && i / n >= 1 && i / n <= 4) {
        const uint64_t k = i / n;
        // Each influence costs 5 bytes: a 4-byte weight and a 1-byte index.
        if (!spend(5 * k * n, where)) return;
        mesh.weightsPerVertex = int32_t(k);
        mesh.blendWeights = floatsOf(weights->data, k * n);
        mesh.blendIndices.assign(indices->data.begin(), indices->data.begin() + int64_t(k * n));
        // Blend data without a bone palette is kept but does not make the mesh skinned.
        mesh.skinned = !mesh.bonePalette.empty();
    }

    // Type 3 is read below as separate triangles, type 4 as strips.
    if (mesh.primitiveType != 3 && mesh.primitiveType != 4) {
        warn("unsupported primitive type " + std::to_string(mesh.primitiveType));
        return;
    }
    // Past this check the highest index is 65534, so the uint16_t casts in addTriangle lose
    // nothing.
    if (n > kMaxVertices) {
        warn("vertex array too large for 16-bit indices: " + std::to_string(n));
        return;
    }

    auto samePosition = [&](uint64_t a, uint64_t b) {
        const float* p = &mesh.positions[a * 3];
        const float* q = &mesh.positions[b * 3];
        return p[0] == q[0] && p[1] == q[1] && p[2] == q[2];  // NaN never equals
    };
    // Drops triangles with no area because two corners share an index or a position, as strips
    // produce when they repeat vertices. The range test must come first, because samePosition
    // reads the positions unchecked.
    auto addTriangle = [&](uint64_t a, uint64_t b, uint64_t c) {
        if (a >= n || b >= n || c >= n || a == b || b == c || a == c) return;
        if (samePosition(a, b) || samePosition(b, c) || samePosition(a, c)) return;
        mesh.indices.insert(mesh.indices.end(), {uint16_t(a), uint16_t(b), uint16_t(c)});
    };

    const uint64_t start = attribute.getUInt("_offset", 0);
    // The most triangles the range can give, reserved once: no regrowth while adding.
    const uint64_t span = n > start ? n - start : 0;
    // For 10 vertices from 0, a list gives at most 10 / 3 x 3 = 9 indices and a strip 3 x 8 = 24.
    // One unbroken strip is the upper bound, since each further strip spends two vertices before
    // its first triangle.
    const uint64_t mostIndices = mesh.primitiveType == 3 ? span / 3 * 3 : 3 * (span > 2 ? span - 2 : 0);
    if (!spend(sizeof(uint16_t) * mostIndices, where)) return;
    mesh.indices.reserve(size_t(mostIndices));
    if (mesh.primitiveType == 3) {
        // One or two vertices left over at the end form no triangle: 10 vertices give 3 triangles
        // and leave the last unused.
        for (uint64_t v = start; v + 2 < n; v += 3) addTriangle(v, v + 1, v + 2);
    } else {
        // _stripLengths takes precedence over _primLengths; with neither, the whole remaining
        // range is one strip.
        const IgbObject* lengthsObject = ref(attribute, "_stripLengths");
        if (!lengthsObject) lengthsObject = ref(attribute, "_primLengths");
        std::vector<uint64_t> lengths;
        if (lengthsObject) {
            const IgbMemoryBlock* block = source_->memoryAt(lengthsObject->getRef("_lengthData"));
            // The stated count is cut to the entries the block really holds, and to 0 without a
            // block, so the reads stay inside it.
            const uint64_t count = std::min<uint64_t>(lengthsObject->getUInt("_numStrips", 0), block ? block->data.size() / 4 : 0);
            for (uint64_t s = 0; s < count; ++s) lengths.push_back(data::loadLe32(block->data.data() + s * 4));
        } else {
            lengths.push_back(start <= n ? n - start : 0);
        }
        uint64_t m = start;
        for (uint64_t length : lengths) {
            if (m >= n) break;  // every later strip lies past the vertex range
            // A strip shorter than 3 gives nothing, and one that runs past the vertices is cut at
            // n.
            for (uint64_t v = m + 2; v < m + length && v < n; ++v) {
                // Every second triangle swaps its last two corners to keep the same winding.
                // Parity counts from the strip's own start: a strip of 5 from vertex 10 gives (10,
                // 11, 12), (11, 13, 12), (12, 13, 14).
                if ((v - m) % 2 == 0)
                    addTriangle(v - 2, v - 1, v);
                else
                    addTriangle(v - 2, v, v - 1);
            }
            m += length;
        }
    }
    // A mesh whose triangles were all dropped is still added, with no indices.
    meshes.push_back(std::move(mesh));
}

}  // namespace zimbrel::alchemy

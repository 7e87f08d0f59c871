/*
 * Turns the texture attributes of an IGB file into GPU textures and keeps them findable until
 * their set is destroyed. igbLoadTextures checks images against a byte allowance, decodes them,
 * has igbCreateTexture join an image and its mips into one upload, then stamps the record with its
 * source before filing it in the set. The set owns the records, and its two maps hold plain
 * pointers to them. Creation raises a live count that the set's destructor lowers, so the two have
 * to stay paired.
 */
#include "alchemy/igb_texture.h"

#include "alchemy/igb_file.h"
#include "alchemy/igb_image.h"
#include "alchemy/scene_live_counts.h"

#include "path_text.h"
#include "platform/log.h"
#include "rlgl.h"

#include <algorithm>

namespace zimbrel::alchemy {

namespace {

int liveTextures = 0;
int liveMeshes = 0;

}  // namespace

void sceneLiveTextureAdd(int delta) { liveTextures += delta; }
void sceneLiveMeshAdd(int delta) { liveMeshes += delta; }

void sceneLiveCounts(int& textures, int& meshes) {
    textures = liveTextures;
    meshes = liveMeshes;
}

// Magnification has no use for mip levels, so the codes that pick the nearest texel within a level
// (0, 2 and 4) all collapse to plain nearest. Other codes, including the default 1, give linear.
int textureMagFilterGl(int32_t code) {
    switch (code) {
    case 0:
    case 2:
    case 4: return RL_TEXTURE_FILTER_NEAREST;
    default: return RL_TEXTURE_FILTER_LINEAR;
    }
}

// GL treats a texture with one level as incomplete under a mip filter, so codes 2 to 5 lose their
// between-level part when hasMips is false. Code 4, for example, blends the nearest texels of two
// levels, but becomes plain nearest without mips.
int textureMinFilterGl(int32_t code, bool hasMips) {
    switch (code) {
    case 0: return RL_TEXTURE_FILTER_NEAREST;
    case 2: return hasMips ? RL_TEXTURE_FILTER_MIP_NEAREST : RL_TEXTURE_FILTER_NEAREST;
    case 3: return hasMips ? RL_TEXTURE_FILTER_LINEAR_MIP_NEAREST : RL_TEXTURE_FILTER_LINEAR;
    case 4: return hasMips ? RL_TEXTURE_FILTER_NEAREST_MIP_LINEAR : RL_TEXTURE_FILTER_NEAREST;
    case 5: return hasMips ? RL_TEXTURE_FILTER_MIP_LINEAR : RL_TEXTURE_FILTER_LINEAR;
    default: return RL_TEXTURE_FILTER_LINEAR;
    }
}

int textureWrapGl(int32_t code) {
    return code == 0 || code == 2 ? RL_TEXTURE_WRAP_CLAMP : RL_TEXTURE_WRAP_REPEAT;
}

// ---------------------------------------------------------------------------

IgbTextureSet::~IgbTextureSet() {
    for (auto& texture : textures_) {
        // An id of 0 marks an upload that failed and was not counted, so skipping it keeps the
        // live count balanced.
        if (texture->id == 0) continue;
        sceneLiveTextureAdd(-1);
        rlUnloadTexture(texture->id);
        texture->id = 0;
    }
}

const IgbTexture* IgbTextureSet::findBySource(const IgbFile& file, int objectIndex) const {
    const auto it = bySource_.find(igbTextureSourceKey(file, objectIndex));
    return it == bySource_.end() ? nullptr : it->second;
}

const IgbTexture* IgbTextureSet::findByName(std::string_view name) const {
    const auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

const IgbTexture& IgbTextureSet::add(IgbTexture texture) {
    // Each record has its own allocation, so the pointers in the maps and those handed to callers
    // survive growth of the vector.
    textures_.push_back(std::make_unique<IgbTexture>(std::move(texture)));
    IgbTexture* record = textures_.back().get();
    if (!record->name.empty()) byName_.emplace(record->name, record);
    // This must spell the key exactly as igbTextureSourceKey does, so sourcePath and objectIndex
    // have to be final before add is called. A record replaced here stays in textures_ and is
    // still unloaded with the set.
    bySource_[record->sourcePath + "#" + std::to_string(record->objectIndex)] = record;
    return *record;
}

std::string igbTextureSourceKey(const IgbFile& file, int objectIndex) {
    return utf8Text(file.path) + "#" + std::to_string(objectIndex);
}

// ---------------------------------------------------------------------------

IgbTexture igbCreateTexture(const DecodedImage& image, const std::vector<DecodedImage>& mips,
                            const TextureSampling& sampling) {
    IgbTexture texture;
    texture.width = image.width;
    texture.height = image.height;
    texture.name = image.name;

    // The upload reads level k at the base size halved k times (at least 1), so
    // the chain stops at the first mip image of any other size.
    std::vector<uint8_t> buffer = image.pixels;
    uint32_t w = image.width, h = image.height;
    for (const DecodedImage& mip : mips) {
        if (mip.width == 0 || mip.height == 0) break;
        // The expected size is halved before the comparison: a 64 x 16 base needs mips of 32 x 8,
        // 16 x 4, 8 x 2, 4 x 1, 2 x 1 and 1 x 1. The byte count is checked too, because the levels
        // lie back to back in the buffer and one short level would shift all later ones.
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
        if (mip.width != w || mip.height != h || mip.pixels.size() != uint64_t(w) * h * 4) break;
        buffer.insert(buffer.end(), mip.pixels.begin(), mip.pixels.end());
        ++texture.levelCount;
    }

    texture.id = rlLoadTexture(buffer.data(), int(image.width), int(image.height),
                               RL_PIXELFORMAT_UNCOMPRESSED_R8G8B8A8, texture.levelCount);
    // A failed upload still returns the record with its size and name, but with id 0 and outside
    // the live count.
    if (texture.id == 0) return texture;
    sceneLiveTextureAdd(1);
    const bool hasMips = texture.levelCount >= 2;
    rlTextureParameters(texture.id, RL_TEXTURE_MAG_FILTER, textureMagFilterGl(sampling.magFilter));
    rlTextureParameters(texture.id, RL_TEXTURE_MIN_FILTER, textureMinFilterGl(sampling.minFilter, hasMips));
    rlTextureParameters(texture.id, RL_TEXTURE_WRAP_S, textureWrapGl(sampling.wrapS));
    rlTextureParameters(texture.id, RL_TEXTURE_WRAP_T, textureWrapGl(sampling.wrapT));
    return texture;
}

namespace {

// The RGBA bytes an image object announces, before anything is decoded; 0 for one
// the decoder refuses for its size.
uint64_t announcedBytes(const IgbObject& image) {
    const uint32_t width = image.getUInt("_px", 0);
    const uint32_t height = image.getUInt("_py", 0);
    if (width > kMaxIgbImageSide || height > kMaxIgbImageSide) return 0;
    // Widened before multiplying, so the product is not cut to 32 bits; 128 x 64 announces 32768
    // bytes.
    return uint64_t(width) * height * 4;
}

}  // namespace

int igbLoadTextures(IgbTextureSet& set, const IgbFile& file, std::vector<std::string>* warnings) {
    int created = 0;
    uint64_t left = kMaxIgbTextureBytes;
    bool logged = false;
    // Takes an image's bytes from what is left; false when they do not fit, the first
    // time with a line in the log.
    auto afford = [&](const IgbObject& image, const std::string& label) {
        const uint64_t bytes = announcedBytes(image);
        // A refused image takes nothing, so a smaller one later in the file can still fit. An
        // accepted one is charged before decoding and gets nothing back if the decoder then fails.
        if (bytes <= left) {
            left -= bytes;
            return true;
        }
        const std::string line = label + ": image of " + std::to_string(image.getUInt("_px", 0)) + " x " +
                                 std::to_string(image.getUInt("_py", 0)) +
                                 " texels refused: with it the file's textures would decode to more than " +
                                 std::to_string(kMaxIgbTextureBytes) + " bytes";
        if (!logged) logLine("textures " + utf8Text(file.path) + ": " + line);
        logged = true;
        if (warnings) warnings->push_back(line);
        return false;
    };
    for (const IgbObject* attr : file.objectsOfClass("igTextureAttr")) {
        const std::string label = "igTextureAttr#" + std::to_string(attr->slotIndex);
        const IgbObject* imageObject = file.objectAt(attr->getRef("_image"));
        if (!imageObject) {
            if (warnings) warnings->push_back(label + " without _image");
            continue;
        }
        if (!afford(*imageObject, label)) continue;
        std::string error;
        const auto image = igbDecodeImage(*imageObject, &error);
        if (!image) {
            if (warnings) warnings->push_back(label + ": " + error);
            continue;
        }
        std::vector<DecodedImage> mips;
        for (const IgbObject* mipObject : file.refList(file.objectAt(attr->getRef("_imageMipMaps")))) {
            if (!igbClassIsA(mipObject->metaObject, "igImage")) continue;
            // Stops the list instead of skipping the entry: later mips are of no use once a level
            // is absent. The base image and the mips gathered so far are still uploaded.
            if (!afford(*mipObject, label)) break;
            // A mip that fails to decode is left out without a warning; the size check in
            // igbCreateTexture then ends the chain at the gap.
            if (auto mip = igbDecodeImage(*mipObject, nullptr)) mips.push_back(std::move(*mip));
        }
        TextureSampling sampling;
        sampling.magFilter = attr->getInt("_magFilter", 1);
        sampling.minFilter = attr->getInt("_minFilter", 1);
        sampling.wrapS = attr->getInt("_wrapS", 1);
        sampling.wrapT = attr->getInt("_wrapT", 1);

        IgbTexture texture = igbCreateTexture(*image, mips, sampling);
        // Set before add, which builds the by-source key from these two fields.
        texture.sourcePath = utf8Text(file.path);
        texture.objectIndex = attr->slotIndex;
        set.add(std::move(texture));
        ++created;
    }
    return created;
}

}  // namespace zimbrel::alchemy

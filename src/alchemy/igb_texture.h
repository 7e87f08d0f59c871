// GPU textures made from the igTextureAttr objects of an IGB file, filed in a set
// that scenes search by source object or by image name.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zimbrel::alchemy {

class IgbFile;
struct DecodedImage;

struct IgbTexture {
    uint32_t id = 0;  // GPU texture, 0 = none
    uint32_t width = 0;
    uint32_t height = 0;
    int levelCount = 1;  // 1 + mip images used
    std::string name;    // the image's _pNameString
    std::string sourcePath;
    int objectIndex = -1;  // slot of the igTextureAttr in its file
};

// The IGB filter and wrap codes of an igTextureAttr.
struct TextureSampling {
    int32_t magFilter = 1;
    int32_t minFilter = 1;
    int32_t wrapS = 1;
    int32_t wrapT = 1;
};

// GL values for the IGB codes.
int textureMagFilterGl(int32_t code);
int textureMinFilterGl(int32_t code, bool hasMips);
int textureWrapGl(int32_t code);

class IgbTextureSet {
public:
    IgbTextureSet() = default;
    // Deletes every GPU texture; scenes that point at these textures must be gone first.
    ~IgbTextureSet();
    IgbTextureSet(const IgbTextureSet&) = delete;
    IgbTextureSet& operator=(const IgbTextureSet&) = delete;

    const IgbTexture* findBySource(const IgbFile& file, int objectIndex) const;
    const IgbTexture* findByName(std::string_view name) const;

    // Takes the texture and files it under its name (first one wins) and its source (last one wins).
    const IgbTexture& add(IgbTexture texture);

    // In load order; the records stay where they are while the set lives.
    const std::vector<std::unique_ptr<IgbTexture>>& textures() const { return textures_; }

private:
    std::vector<std::unique_ptr<IgbTexture>> textures_;
    std::map<std::string, IgbTexture*, std::less<>> byName_;
    std::map<std::string, IgbTexture*, std::less<>> bySource_;
};

// The key of a texture object in the by-source map: the file's path, '#', the slot.
std::string igbTextureSourceKey(const IgbFile& file, int objectIndex);

// The most pixel bytes one file's textures decode to: the console's 32 MB filled with
// 4-bit texels widens to 256 MB of RGBA. Attributes can share one image and mip lists
// repeat one, and each use decodes a copy: past this the rest are refused.
inline constexpr uint64_t kMaxIgbTextureBytes = uint64_t{256} << 20;

// Decodes every igTextureAttr of the file and appends one texture per decodable one
// to the set. Returns how many were created; failures add a line to warnings, and
// those past kMaxIgbTextureBytes also one to the log, naming the file.
int igbLoadTextures(IgbTextureSet& set, const IgbFile& file, std::vector<std::string>* warnings);

// One GPU texture from an image and its mip images (the chain ends at the first mip
// that is empty or not half the size of the level before it).
IgbTexture igbCreateTexture(const DecodedImage& image, const std::vector<DecodedImage>& mips,
                            const TextureSampling& sampling);

// The live GPU textures made for IGB files and the live mesh vertex arrays.
void sceneLiveCounts(int& textures, int& meshes);

}  // namespace zimbrel::alchemy

/*
 * Turns renderer materials into entries of the document's materials, textures, images and samplers
 * arrays. MaterialOf builds a material from stage 0 of the renderer's record and asks TextureOf
 * for its picture; TextureOf pairs an image from ImageOf with a sampler from SamplerOf. Each of
 * the four keeps the indices it made in a map, so a repeated request returns the earlier index
 * instead of appending again. The indices are positions in the document's arrays, so entries must
 * not be moved or removed while they are in use.
 */
#include "model/gltf_materials.h"

#include "model/gltf_png.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr char GLTF_PNG_TYPE[] = "image/png";
constexpr char GLTF_DEFAULT_MATERIAL[] = "default";
constexpr char GLTF_ALPHA_BLEND[] = "BLEND";
constexpr char GLTF_ALPHA_MASK[] = "MASK";
constexpr int32_t CHECKER_TEXTURE = 0;

struct FilterRow {
    uint8_t minification;
    uint8_t mip;
    int filter; // TINYGLTF_TEXTURE_FILTER_*
};

// Minification with its mip filter; a stage without mip levels filters within the picture.
constexpr FilterRow MINIFICATION_FILTERS[] = {
    {TEXF_POINT, TEXF_NONE, TINYGLTF_TEXTURE_FILTER_NEAREST},
    {TEXF_POINT, TEXF_POINT, TINYGLTF_TEXTURE_FILTER_NEAREST_MIPMAP_NEAREST},
    {TEXF_POINT, TEXF_LINEAR, TINYGLTF_TEXTURE_FILTER_NEAREST_MIPMAP_LINEAR},
    {TEXF_LINEAR, TEXF_NONE, TINYGLTF_TEXTURE_FILTER_LINEAR},
    {TEXF_LINEAR, TEXF_POINT, TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_NEAREST},
    {TEXF_LINEAR, TEXF_LINEAR, TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR},
};

// A minification or magnification code as point or linear filtering; anisotropic filtering is
// linear to glTF.
uint8_t PointOrLinear(uint8_t filter)
{
    // TEXF_NONE sorts below TEXF_POINT and so counts as point too.
    return filter <= TEXF_POINT ? TEXF_POINT : TEXF_LINEAR;
}

int MinificationFilter(const MaterialStage& stage)
{
    // A mip filter above linear counts as linear, as the table has no row beyond it.
    uint8_t mip = std::min<uint8_t>(stage.mipFilter, TEXF_LINEAR);
    for (const FilterRow& row : MINIFICATION_FILTERS) {
        if (row.minification == PointOrLinear(stage.minFilter) && row.mip == mip)
            return row.filter;
    }
    return TINYGLTF_TEXTURE_FILTER_LINEAR;
}

int MagnificationFilter(const MaterialStage& stage)
{
    return PointOrLinear(stage.magFilter) == TEXF_POINT ? TINYGLTF_TEXTURE_FILTER_NEAREST
                                                           : TINYGLTF_TEXTURE_FILTER_LINEAR;
}

int Wrap(uint8_t address)
{
    switch (address) {
    case TADDRESS_MIRROR:
        return TINYGLTF_TEXTURE_WRAP_MIRRORED_REPEAT;
    case TADDRESS_CLAMP:
        return TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE;
    // Modes without a glTF counterpart, such as border, repeat as well.
    default:
        return TINYGLTF_TEXTURE_WRAP_REPEAT;
    }
}

// A texture's name without its folders and extension, "materials\walls\brick.tth" -> "brick",
// as glTF text.
std::string TextureStem(const Image& image)
{
    // The length is bounded because a name that fills its array has no terminator.
    std::string_view name(image.name, strnlen(image.name, Image::NAME_CAPACITY));
    size_t separator = name.find_last_of("\\/");
    if (separator != std::string_view::npos)
        name.remove_prefix(separator + 1);
    // Only the last extension goes, "brick.dds.tth" -> "brick.dds"; without a dot rfind gives npos
    // and the whole name stays. The folders are cut before this, so a dot in a folder name cannot
    // shorten the result.
    return GltfText(name.substr(0, name.rfind('.')));
}

} // namespace

// Both references are kept, so the document and the stores must outlive this object.
GltfMaterials::GltfMaterials(GltfDocument& document, Scene& stores) : document(document), stores(stores) {}

int GltfMaterials::MaterialOf(int32_t material)
{
    if (auto known = materials.find(material); known != materials.end())
        return known->second;
    tinygltf::Material made;
    made.name = material == 0 ? GLTF_DEFAULT_MATERIAL : "material " + std::to_string(material);
    made.pbrMetallicRoughness.baseColorFactor = {1.0, 1.0, 1.0, 1.0};
    // The preview lights its materials without any shine.
    made.pbrMetallicRoughness.metallicFactor = 0.0;
    made.pbrMetallicRoughness.roughnessFactor = 1.0;
    // A material without a record stays plain white under the name given above, and still gets a
    // valid index.
    if (const Material* record = stores.materials.Get(material)) {
        const MaterialStage& stage = record->stages[0];
        made.pbrMetallicRoughness.baseColorTexture.index = TextureOf(stage);
        if (const Image* image = stage.texture != CHECKER_TEXTURE ? stores.textures.Find(stage.texture) : nullptr)
            made.name = TextureStem(*image);
        made.doubleSided = (record->flags & MAT_TWO_SIDED) != 0;
        // Blending is tested before alpha testing: glTF has one alpha mode per material, so a
        // material with both flags becomes BLEND and carries no cutoff.
        if ((record->flags & MAT_ALPHA_BLEND) != 0) {
            made.alphaMode = GLTF_ALPHA_BLEND;
        } else if ((record->flags & MAT_ALPHA_TEST) != 0) {
            made.alphaMode = GLTF_ALPHA_MASK;
            // The reference counts in 255ths, glTF's cutoff from 0 to 1: 128 gives about 0.502.
            made.alphaCutoff = record->alphaReference / 255.0;
        }
    }
    document.Asset().materials.push_back(made);
    int index = static_cast<int>(document.Asset().materials.size() - 1);
    materials.emplace(material, index);
    return index;
}

int GltfMaterials::TextureOf(const MaterialStage& stage)
{
    // The checker pattern stands for a texture that is missing: there is nothing to embed.
    if (stage.texture == -1 || stage.texture == CHECKER_TEXTURE)
        return -1;
    int image = ImageOf(stage.texture);
    if (image == -1)
        return -1;
    // Asked for only once the image exists, so a stage without a picture leaves no unused sampler
    // behind.
    int sampler = SamplerOf(stage);
    // The 0 is a placeholder, replaced below when the pair is new. One picture drawn with two
    // samplers gives two textures that share the image.
    auto [entry, added] = textures.emplace(std::make_pair(image, sampler), 0);
    if (added) {
        tinygltf::Texture texture;
        texture.source = image;
        texture.sampler = sampler;
        document.Asset().textures.push_back(texture);
        entry->second = static_cast<int>(document.Asset().textures.size() - 1);
    }
    return entry->second;
}

int GltfMaterials::ImageOf(int32_t handle)
{
    // The -1 is entered before the work starts, so a picture that fails is remembered and not
    // encoded again.
    auto [entry, added] = images.emplace(handle, -1);
    if (!added)
        return entry->second;
    Image* picture = stores.textures.Find(handle);
    std::vector<uint8_t> png = picture != nullptr ? EncodeImagePng(*picture) : std::vector<uint8_t>();
    if (png.empty())
        return -1;
    tinygltf::Image image;
    // The PNG has bytes only when the picture was found, so the pointer is not null here.
    image.name = TextureStem(*picture);
    image.mimeType = GLTF_PNG_TYPE;
    image.bufferView = document.AddView(png, 0);
    document.Asset().images.push_back(image);
    entry->second = static_cast<int>(document.Asset().images.size() - 1);
    return entry->second;
}

int GltfMaterials::SamplerOf(const MaterialStage& stage)
{
    // The key holds every stage field the sampler is made from; a further field that affects the
    // sampler must join it, or stages that differ there would share one.
    SamplerKey key = {stage.minFilter, stage.magFilter, stage.mipFilter, stage.addressU, stage.addressV};
    auto [entry, added] = samplers.emplace(key, 0);
    if (added) {
        tinygltf::Sampler sampler;
        sampler.minFilter = MinificationFilter(stage);
        sampler.magFilter = MagnificationFilter(stage);
        sampler.wrapS = Wrap(stage.addressU);
        sampler.wrapT = Wrap(stage.addressV);
        document.Asset().samplers.push_back(sampler);
        entry->second = static_cast<int>(document.Asset().samplers.size() - 1);
    }
    return entry->second;
}

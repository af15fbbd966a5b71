/*
 * Builds a glTF asset in memory and writes it as a single binary file. Data flows from AddFloats
 * and AddIndices through AddAccessor to AddView, which appends the bytes to buffer 0. Each Add
 * method that creates an item returns its index, which other items use to refer to it, so a child
 * has to be added before the parent that lists it. Nodes show up in the scene only when
 * AddRootNode or a parent node names them.
 */
#include "model/gltf_document.h"

#include "foundation/latin1_text.h"

#include "version.h"

#include <algorithm>
#include <limits>
#include <sstream>

namespace {

constexpr char GLTF_VERSION[] = "2.0";
constexpr size_t GLTF_VIEW_ALIGNMENT = 4;

int ComponentsOf(int type)
{
    return tinygltf::GetNumComponentsInType(static_cast<uint32_t>(type));
}

bool WriteGlb(platform::FileWriter& files, const tinygltf::Model& asset, const std::string& path)
{
    tinygltf::TinyGLTF writer;
    std::ostringstream stream;
    // The two flags turn pretty printing off and the binary form on.
    if (!writer.WriteGltfSceneToStream(&asset, stream, false, true))
        return false;
    // The whole file is put together in memory first, so a failed conversion never reaches the
    // writer.
    const std::string bytes = std::move(stream).str();
    return files.WriteWhole(path, bytes.data(), bytes.size());
}

} // namespace

std::string GltfText(std::string_view text)
{
    return Latin1ToUtf8(text);
}

GltfDocument::GltfDocument()
{
    asset.asset.version = GLTF_VERSION;
    asset.asset.generator = std::string("Vaultpeek ") + VAULTPEEK_VERSION;
    // AddView and AddRootNode index buffer 0 and scene 0 without a check, so both must exist from
    // the start.
    asset.buffers.emplace_back();
    asset.scenes.emplace_back();
    asset.defaultScene = 0;
}

int GltfDocument::AddView(std::span<const uint8_t> bytes, int target)
{
    std::vector<unsigned char>& data = asset.buffers[0].data;
    // Rounds the length up to a multiple of 4, filling with zeros: 5 bytes become (5 + 3) / 4 * 4
    // = 8, and 8 stay 8.
    data.resize((data.size() + GLTF_VIEW_ALIGNMENT - 1) / GLTF_VIEW_ALIGNMENT * GLTF_VIEW_ALIGNMENT);
    tinygltf::BufferView view;
    view.buffer = 0;
    // Taken after the padding and before the insert, so it is where these bytes begin.
    view.byteOffset = data.size();
    view.byteLength = bytes.size();
    view.target = target;
    // The bytes are copied, so the caller's span need only last for the call.
    data.insert(data.end(), bytes.begin(), bytes.end());
    asset.bufferViews.push_back(view);
    return static_cast<int>(asset.bufferViews.size() - 1);
}

int GltfDocument::AddAccessor(std::span<const uint8_t> bytes, size_t count, int type, int componentType, int target)
{
    tinygltf::Accessor accessor;
    accessor.bufferView = AddView(bytes, target);
    accessor.byteOffset = 0;
    accessor.count = count;
    accessor.type = type;
    accessor.componentType = componentType;
    asset.accessors.push_back(accessor);
    return static_cast<int>(asset.accessors.size() - 1);
}

int GltfDocument::AddFloats(std::span<const float> values, int type, int target, bool bounds)
{
    const size_t components = static_cast<size_t>(ComponentsOf(type));
    // Whole elements only: 7 floats of a three-part type make 2 elements, and the last float is
    // left out.
    const size_t count = values.size() / components;
    std::span<const float> used = values.first(count * components);
    int index = AddAccessor({reinterpret_cast<const uint8_t*>(used.data()), used.size_bytes()}, count, type,
                            TINYGLTF_COMPONENT_TYPE_FLOAT, target);
    if (bounds && count > 0) {
        // Fetched after AddAccessor, whose push_back may move the accessors.
        tinygltf::Accessor& accessor = asset.accessors[index];
        // Starting from the opposite extremes lets the first number replace both. A NaN changes
        // neither, as its comparisons are false.
        accessor.minValues.assign(components, std::numeric_limits<double>::max());
        accessor.maxValues.assign(components, std::numeric_limits<double>::lowest());
        for (size_t i = 0; i < count * components; ++i) {
            // Values run element by element, so i % components picks the part: with three parts,
            // value 4 belongs to y.
            double value = values[i];
            accessor.minValues[i % components] = std::min(accessor.minValues[i % components], value);
            accessor.maxValues[i % components] = std::max(accessor.maxValues[i % components], value);
        }
    }
    return index;
}

int GltfDocument::AddIndices(std::span<const uint16_t> indices)
{
    return AddAccessor({reinterpret_cast<const uint8_t*>(indices.data()), indices.size_bytes()}, indices.size(),
                       TINYGLTF_TYPE_SCALAR, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                       TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
}

int GltfDocument::AddNode(tinygltf::Node node)
{
    asset.nodes.push_back(std::move(node));
    return static_cast<int>(asset.nodes.size() - 1);
}

void GltfDocument::AddRootNode(int node)
{
    asset.scenes[0].nodes.push_back(node);
}

bool GltfDocument::Write(platform::FileWriter& files, const std::string& path) const
{
    // A buffer must hold at least one byte: an asset without data has none.
    if (asset.buffers[0].data.empty()) {
        // Write is const, so the buffer is removed from a copy.
        tinygltf::Model withoutBuffer = asset;
        withoutBuffer.buffers.clear();
        return WriteGlb(files, withoutBuffer, path);
    }
    return WriteGlb(files, asset, path);
}

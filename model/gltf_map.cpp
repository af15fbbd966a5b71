/*
 * Writes a loaded map as one glTF scene with up to three root nodes: the world, its static props
 * and its entities. The world is split into one mesh per material, while placed models go through
 * PlacedModels, so that many nodes can share a mesh. Names and paths come from the map's lumps and
 * are matched to the instances of the stores by position, so both must keep the same order.
 * Materials and meshes collect in one document, written at the end.
 */
#include "model/gltf_map.h"

#include "model/gltf_axes.h"
#include "model/gltf_document.h"
#include "model/gltf_materials.h"
#include "model/gltf_meshes.h"
#include "model/gltf_placements.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace {

// The world is taken from model slot 0, so the map has to be loaded into emptied stores.
constexpr int32_t MAP_MODEL = 0;
constexpr char STATIC_PROPS_NODE[] = "static props";
constexpr char ENTITIES_NODE[] = "entities";

// The meshes of the models placed in the map, each made once. A model is known by the path the
// lumps name it with, so that a prop and an entity of one file share it, or else by its index.
class PlacedModels {
public:
    PlacedModels(GltfDocument& document, GltfMaterials& materials, const Scene& stores)
        : document(document), materials(materials), stores(stores)
    {
    }

    int MeshOf(int32_t modelIndex, const std::string& path)
    {
        const Model* model = stores.models.Get(modelIndex);
        // Comes before the cache, so an instance whose model did not load gets no mesh and leaves
        // no entry under its path.
        if (model == nullptr || !model->InUse())
            return -1;
        // Without a path the key is the index, as in "#7"; the mark sets it apart from a file
        // named "7".
        std::string key = path.empty() ? "#" + std::to_string(modelIndex) : PathKey(path);
        // One look-up both finds and reserves the entry. The mesh is built only when the key is
        // new, and a result of -1 is remembered too, so an empty model is not built again.
        auto [entry, added] = meshes.emplace(key, -1);
        if (added)
            entry->second = AddGltfMesh(document, materials, ModelPrimitives(stores, *model),
                                        GltfText(path.empty() ? std::string(model->name) : path), 0);
        return entry->second;
    }

private:
    // Paths compare without regard to case or separator.
    static std::string PathKey(std::string path)
    {
        // "Models\Crate.MDL" becomes "models/crate.mdl". The cast to unsigned char is needed
        // because tolower is undefined for negative values.
        for (char& c : path)
            c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return path;
    }

    // References only: the document, materials and stores must outlive this object.
    GltfDocument& document;
    GltfMaterials& materials;
    const Scene& stores;
    std::map<std::string, int> meshes;
};

// The world's primitives, one group per material in the order the meshes first use them.
std::vector<std::vector<GltfPrimitiveSource>> WorldGroups(const Scene& stores, const Model& world)
{
    std::vector<std::vector<GltfPrimitiveSource>> groups;
    for (GltfPrimitiveSource& source : ModelPrimitives(stores, world)) {
        auto same = [&source](const std::vector<GltfPrimitiveSource>& group) {
            // front() is valid because a group is created with its first primitive and never
            // emptied.
            return group.front().material == source.material;
        };
        auto group = std::find_if(groups.begin(), groups.end(), same);
        if (group == groups.end())
            groups.push_back({std::move(source)});
        else
            group->push_back(std::move(source));
    }
    return groups;
}

int AddWorld(GltfDocument& document, GltfMaterials& materials, const Scene& stores, const Model& world)
{
    tinygltf::Node root;
    root.name = GltfText(world.name);
    for (const std::vector<GltfPrimitiveSource>& group : WorldGroups(stores, world)) {
        // A copy, not a reference: adding the mesh below works on the same materials and may move
        // them.
        std::string name = document.Asset().materials[materials.MaterialOf(group.front().material)].name;
        tinygltf::Node node;
        node.name = name;
        node.mesh = AddGltfMesh(document, materials, group, name, 0);
        // A group that gives no mesh gets no node.
        if (node.mesh != -1)
            root.children.push_back(document.AddNode(std::move(node)));
    }
    // Added after its children, since it lists their indices.
    return document.AddNode(std::move(root));
}

// A group node with one child a placed instance, named from names (or after its model when the
// lumps name fewer) and showing the mesh of the model of paths. -1 without instances.
int AddInstances(GltfDocument& document, PlacedModels& models, const Scene& stores,
                 std::span<const SceneInstance> instances, const std::vector<std::string>& names,
                 const std::vector<std::string>& paths, const char* groupName)
{
    if (instances.empty())
        return -1;
    tinygltf::Node group;
    group.name = groupName;
    for (size_t i = 0; i < instances.size(); ++i) {
        const SceneInstance& instance = instances[i];
        const Model* model = stores.models.Get(instance.modelIndex);
        // Past the end of the list the path is empty, and MeshOf then goes by the model index.
        std::string path = i < paths.size() ? paths[i] : std::string();
        tinygltf::Node node;
        node.name = GltfText(i < names.size() ? names[i] : model != nullptr ? std::string(model->name) : std::string());
        // The instance matrix is mirrored into glTF's axes, then laid out by columns. It is stored
        // whole, so no split into rotation and scale is needed.
        std::array<float, 16> matrix = ColumnMajor(GltfMatrix(instance.matrix));
        node.matrix.assign(matrix.begin(), matrix.end());
        // With -1 the node stays in the file without a mesh, keeping the name and place of a model
        // that did not load.
        node.mesh = models.MeshOf(instance.modelIndex, path);
        group.children.push_back(document.AddNode(std::move(node)));
    }
    return document.AddNode(std::move(group));
}

} // namespace

bool WriteMapGltf(platform::FileWriter& files, FileSystem& fileSystem, Scene& stores,
                  const std::string& path, const std::string& mapFolder)
{
    const Model* world = stores.models.Get(MAP_MODEL);
    if (world == nullptr || !world->InUse())
        return false;
    GltfDocument document;
    GltfMaterials materials(document, stores);
    // Shared by both AddInstances calls below, so a model used as a prop and as an entity is
    // written once.
    PlacedModels models(document, materials, stores);
    MapPlacements placements = ReadMapPlacements(fileSystem, mapFolder);
    document.AddRootNode(AddWorld(document, materials, stores, *world));
    // Props have no names of their own, so their model paths serve as node names too.
    int props = AddInstances(document, models, stores, stores.instances.Statics(), placements.propModels,
                             placements.propModels, STATIC_PROPS_NODE);
    // Entity nodes are named by class, while the model path still picks the mesh.
    int entities = AddInstances(document, models, stores, stores.instances.Dynamics(), placements.entityClasses,
                                placements.entityModels, ENTITIES_NODE);
    for (int group : {props, entities}) {
        // A map without props or without entities gets no empty group node.
        if (group != -1)
            document.AddRootNode(group);
    }
    return document.Write(files, path);
}

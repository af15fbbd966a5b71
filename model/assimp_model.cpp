/*
 * Brings a model file into the renderer stores through Assimp. LoadAssimpModel gives an importer
 * its file access, lets Import read and check the scene, then passes the scene to the builder
 * steps in order: materials, skeleton, meshes, animations. Each later step uses what earlier ones
 * returned, so the order is fixed. The scene belongs to the importer and lives only as long as it
 * does. The extension table serves the two lookups that tell whether and how a name is read.
 */
#include "model/assimp_model.h"

#include "foundation/bounded_string.h"
#include "model/assimp_builder.h"
#include "model/assimp_file_system.h"
#include "model/texture_search.h"
#include "platform/real_path.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <exception>

namespace {

// AssimpFormatOf returns the first row whose extension matches, so an extension needs one row
// only. Several extensions may share a format name, as ase and ask do.
constexpr AssimpFormat ASSIMP_FORMATS[] = {
    {"md3", "Quake 3 MD3"},
    {"md2", "Quake 2 MD2"},
    {"mdl", "Quake or Half-Life MDL"},
    {"mdc", "Return to Castle Wolfenstein MDC"},
    {"iqm", "Inter-Quake Model"},
    {"obj", "Wavefront OBJ"},
    {"ase", "3D Studio ASCII Scene"},
    {"ask", "3D Studio ASCII Scene"},
    {"smd", "Valve SMD"},
    {"vta", "Valve VTA"},
    {"b3d", "Blitz3D"},
    {"ms3d", "Milkshape 3D"},
    {"3ds", "3D Studio"},
    {"dae", "Collada"},
    {"fbx", "Autodesk FBX"},
    {"ply", "Stanford PLY"},
    {"lwo", "LightWave Object"},
    {"lws", "LightWave Scene"},
    {"x", "DirectX binary or compressed"},
    {"gltf", "glTF"},
    {"glb", "binary glTF"},
    {"3d", "Unreal 3D"},
    {"ac", "AC3D"},
    {"cob", "Caligari TrueSpace"},
    {"csm", "CharacterStudio Motion"},
    {"hmp", "3D GameStudio terrain"},
    {"irrmesh", "Irrlicht mesh"},
    {"irr", "Irrlicht scene"},
    {"nff", "Neutral File Format"},
    {"off", "Object File Format"},
    {"ogex", "Open Game Engine Exchange"},
    {"q3o", "Quick3D object"},
    {"q3s", "Quick3D scene"},
    {"stl", "Stereolithography"},
    {"ter", "Terragen terrain"},
    {"xgl", "XGL"},
    {"zgl", "compressed XGL"},
    {"x3d", "X3D"},
    {"3mf", "3D Manufacturing Format"},
    {"amf", "Additive Manufacturing Format"},
    {"blend", "Blender"},
    {"dxf", "AutoCAD DXF"},
    {"sib", "Silo"},
    {"m3d", "Model 3D"},
};

// Where the loader's steps leave a scene: in the renderer's left-handed space, triangles only,
// every mesh within one renderer mesh, at most four weights a vertex.
constexpr unsigned ASSIMP_STEPS = aiProcess_ConvertToLeftHanded | aiProcess_Triangulate | aiProcess_SortByPType |
                                  aiProcess_JoinIdenticalVertices | aiProcess_GenSmoothNormals |
                                  aiProcess_LimitBoneWeights | aiProcess_SplitLargeMeshes |
                                  aiProcess_ValidateDataStructure;
constexpr int ASSIMP_VERTEX_LIMIT = 65535;
// A triangle takes three indices, so 21845 triangles give exactly 65535 indices, the most one
// renderer mesh holds.
constexpr int ASSIMP_TRIANGLE_LIMIT = 65535 / 3;
constexpr int ASSIMP_WEIGHT_LIMIT = 4;

// From the last '.' among the first 260 characters, as the other model kinds are found.
std::string_view ExtensionOf(std::string_view name)
{
    name = name.substr(0, std::min(name.size(), PATH_CAPACITY));
    // The name is also cut at its first NUL. Without one, find gives npos and the minimum keeps
    // the whole length.
    name = name.substr(0, std::min(name.size(), name.find('\0')));
    size_t dot = name.rfind('.');
    // A separator after the last dot means that the dot belongs to a folder: "set.v2/model" has no
    // extension, while "set.v2/model.obj" has "obj".
    if (dot == std::string_view::npos || name.find_first_of("\\/", dot) != std::string_view::npos)
        return {};
    return name.substr(dot + 1);
}

// The model's name in the table: the file name without its folders.
std::string ModelNameOf(std::string_view name)
{
    size_t separator = name.find_last_of("\\/");
    return std::string(separator == std::string_view::npos ? name : name.substr(separator + 1));
}

// Returns a scene with a root node and at least one mesh, or null with the reason in error. The
// caller must not free the scene, because the importer owns it.
const aiScene* Import(Assimp::Importer& importer, const char* name, LoadError& error)
{
    // ReadFile runs the steps itself, so these properties must be set before it. Each one tunes a
    // step in ASSIMP_STEPS: the split of large meshes, the weight limit and the sort by primitive
    // type.
    importer.SetPropertyInteger(AI_CONFIG_PP_SLM_VERTEX_LIMIT, ASSIMP_VERTEX_LIMIT);
    importer.SetPropertyInteger(AI_CONFIG_PP_SLM_TRIANGLE_LIMIT, ASSIMP_TRIANGLE_LIMIT);
    importer.SetPropertyInteger(AI_CONFIG_PP_LBW_MAX_WEIGHTS, ASSIMP_WEIGHT_LIMIT);
    // Triangulate leaves points and lines as they are. The sort by primitive type puts them in
    // meshes of their own and this setting drops those, so that only triangles reach the builder.
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    // A Quake 3 player's lower, upper and head parts are files of their own, each shown alone:
    // Assimp 5.2 joins them with tags scaled eight times over.
    importer.SetPropertyBool(AI_CONFIG_IMPORT_MD3_HANDLE_MULTIPART, false);
    const aiScene* scene = nullptr;
    // Anything derived from std::exception that the import throws becomes a refusal here, so
    // callers see one kind of failure.
    try {
        scene = importer.ReadFile(name, ASSIMP_STEPS);
    } catch (const std::exception& thrown) {
        error.Refuse(LOAD_DAMAGED, "Assimp: %s", thrown.what());
        return nullptr;
    }
    // A null scene carries Assimp's own reason. A scene that was read but has no root or no meshes
    // is refused under a different code, since the file itself was readable.
    if (scene == nullptr)
        error.Refuse(LOAD_DAMAGED, "Assimp: %s", importer.GetErrorString());
    else if (scene->mRootNode == nullptr || scene->mNumMeshes == 0)
        error.Refuse(LOAD_NOTHING_DRAWN, "Assimp: the file holds no meshes");
    else
        return scene;
    return nullptr;
}

} // namespace

// The result points into the constant table, so it stays valid for the whole run and is not to be
// freed. A name without an extension gives an empty one, which matches no row.
const AssimpFormat* AssimpFormatOf(std::string_view name)
{
    std::string_view extension = ExtensionOf(name);
    for (const AssimpFormat& format : ASSIMP_FORMATS) {
        if (platform::EqualsIgnoreCase(extension, format.extension))
            return &format;
    }
    return nullptr;
}

std::string AssimpLoaderText(std::string_view name)
{
    std::string importer(ExtensionOf(name));
    // The parameter is an unsigned char because toupper is undefined for negative values, which a
    // plain char above 127 could become.
    std::transform(importer.begin(), importer.end(), importer.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return "loaded through Assimp (" + importer + " importer)";
}

int32_t LoadAssimpModel(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                        LoadError& error)
{
    if (context.stores == nullptr || context.fileSystem == nullptr || name == nullptr) {
        error.Refuse(LOAD_NO_ROOM, "no renderer stores and file system to load the model with");
        return -1;
    }
    // A local importer frees the scene and the file access when this function returns, so nothing
    // kept in the stores may point into the scene.
    Assimp::Importer importer;
    // The importer owns its file access.
    importer.SetIOHandler(new AssimpFileSystem(*context.fileSystem, name, bytes, size));
    const aiScene* scene = Import(importer, name, error);
    if (scene == nullptr)
        return -1;
    Scene& stores = *context.stores;
    TextureSearch textures(context, name);
    // Materials and skeleton come first because the meshes refer to both.
    std::vector<int32_t> materials = BuildAssimpMaterials(stores, *scene, textures, name, error);
    AssimpSkeleton skeleton = BuildAssimpSkeleton(stores, *scene);
    int32_t model = BuildAssimpMeshes(stores, *scene, ModelNameOf(name).c_str(), materials, skeleton, error);
    // The skeleton was made before the model was claimed, so it is given back here; no model will
    // come to use it.
    if (model < 0) {
        error.Refuse(LOAD_NO_ROOM, "the model table is full");
        stores.skeletons.Free(skeleton.skeleton);
        return -1;
    }
    // Animations come last because they need the model index, and the bones' display tips are
    // taken from the vertices of its meshes.
    BuildAssimpAnimations(stores, *scene, skeleton, model, error);
    return model;
}

/*
 * Writes one model as a text .x file and, on request, its textures as TGA files in the same
 * folder. WriteModelX builds the whole text in memory, mesh by mesh from the model's first row,
 * and saves it in one call. While the materials are written, TextureNameOf collects the images
 * they name in a TextureExport, and these are saved only after the text has been. Writable has to
 * pass a mesh before AddMesh sees it, since the functions below AddMesh use the layout without a
 * null check.
 */
#include "model/x_writer.h"

#include "foundation/bounded_string.h"
#include "image/tga.h"
#include "model/x_skeleton_text.h"
#include "model/x_text.h"
#include "scene/scene.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace {

constexpr char X_MISSING_TEXTURE[] = "Missing.tga";
constexpr int32_t X_CHECKER_HANDLE = 0;
constexpr char X_TEXTURE_EXTENSION[] = ".tga";
constexpr uint32_t X_MESH_DEPTH = 1;

// Where the textures of one file go and which Images they are.
struct TextureExport {
    // When off, texture names keep their own extension and no image is collected.
    bool enabled = false;
    // Empty or ending in a separator, because file names are appended to it directly.
    std::string folder;
    std::map<std::string, Image*> files; // file name -> Image, each saved once
};

// Copies the bytes because a vertex element may lie at an address not aligned for floats.
Vector3 ReadVector(const uint8_t* at)
{
    Vector3 v;
    std::memcpy(&v, at, sizeof(v));
    return v;
}

// The part of a name after its last slash or backslash, without characters that would end
// the quoted string.
std::string LastComponent(const char* name)
{
    // The length is bounded so that a name filling its whole array without a terminator is not
    // read past its end.
    std::string_view full(name, strnlen(name, Image::NAME_CAPACITY));
    size_t separator = full.find_last_of("\\/");
    // "textures\wall.dds" gives "wall.dds"; a name ending in a separator gives an empty string,
    // which TextureNameOf treats as no texture.
    std::string component(separator == std::string_view::npos ? full : full.substr(separator + 1));
    std::erase(component, '"');
    return component;
}

// Notes an Image for saving under a file name, the first one given for that name.
void NoteExport(TextureExport& exports, const std::string& name, Image* image)
{
    // A null image is passed over here, though the material still gets the name.
    if (exports.enabled && image != nullptr)
        exports.files.emplace(name, image);
}

// The name a Material gives for its subset's texture; with exports the Image is noted for
// saving under that name. A subset without a texture of its own names the checker texture,
// saved as well, so that other programs show what the preview shows.
std::string TextureNameOf(Scene& stores, int32_t material, TextureExport& exports)
{
    int32_t handle = stores.materials.StageTexture(material, 0);
    // No texture (-1), the checker itself and a handle that finds nothing all end with an empty
    // name and so take the branch below.
    Image* image = handle != -1 && handle != X_CHECKER_HANDLE ? stores.textures.Find(handle) : nullptr;
    std::string name = image != nullptr ? LastComponent(image->name) : std::string();
    if (name.empty()) {
        NoteExport(exports, X_MISSING_TEXTURE, stores.textures.Find(X_CHECKER_HANDLE));
        return X_MISSING_TEXTURE;
    }
    if (!exports.enabled)
        return name;
    // Exported images are saved as TGA whatever they were loaded from, so the last extension is
    // replaced: "wall.dds" becomes "wall.tga" and "a.b.dds" becomes "a.b.tga".
    size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    name += X_TEXTURE_EXTENSION;
    NoteExport(exports, name, image);
    return name;
}

void AddVertices(XText& text, const SceneMesh& mesh, uint32_t d)
{
    std::span<const uint8_t> bytes = mesh.VertexBytes();
    uint8_t offset = mesh.Layout()->offsets[ELEMENT_POSITION];
    text.Printf("%s%u;\r\n", Indent(d + 1), mesh.vertexCount);
    for (uint32_t v = 0; v < mesh.vertexCount; ++v) {
        // The vertex number is widened before the multiplication, so the byte offset of a large
        // mesh does not wrap at 32 bits.
        Vector3 p = ReadVector(bytes.data() + static_cast<size_t>(v) * mesh.stride + offset);
        // The ';' after z closes the vector; the character after it separates list entries, ','
        // between them and a second ';' after the last.
        text.Printf("%s%.6f; %.6f; %.6f;%c\r\n", Indent(d + 1), Finite(p.x), Finite(p.y), Finite(p.z),
                    v + 1 == mesh.vertexCount ? ';' : ',');
    }
}

// Serves both the mesh and its normals. The leading 3 on each line is the corner count, and
// indices left over after the last full triangle are dropped: 8 indices give 2 faces.
void AddFaces(XText& text, std::span<const uint16_t> indices, const char* indent)
{
    size_t faces = indices.size() / 3;
    text.Printf("%s%zu;\r\n", indent, faces);
    for (size_t f = 0; f < faces; ++f)
        text.Printf("%s3; %u,%u,%u;%c\r\n", indent, indices[3 * f], indices[3 * f + 1], indices[3 * f + 2],
                    f + 1 == faces ? ';' : ',');
}

void AddNormals(XText& text, const SceneMesh& mesh, uint32_t d)
{
    std::span<const uint8_t> bytes = mesh.VertexBytes();
    uint8_t offset = mesh.Layout()->offsets[ELEMENT_NORMAL];
    const char* k = Indent(d + 1);
    text.Printf("\r\n%sMeshNormals\r\n%s{\r\n%s\t%u;\r\n", k, k, k, mesh.vertexCount);
    for (uint32_t v = 0; v < mesh.vertexCount; ++v) {
        Vector3 n = ReadVector(bytes.data() + static_cast<size_t>(v) * mesh.stride + offset);
        text.Printf("%s\t%.6f; %.6f; %.6f;%c\r\n", k, Finite(n.x), Finite(n.y), Finite(n.z),
                    v + 1 == mesh.vertexCount ? ';' : ',');
    }
    // There is one normal per vertex in vertex order, so the faces of the normals are the mesh's
    // own index list again.
    AddFaces(text, mesh.Indices(), Indent(d + 2));
    text.Printf("%s}\r\n", k);
}

void AddTexCoords(XText& text, const SceneMesh& mesh, uint32_t d)
{
    std::span<const uint8_t> bytes = mesh.VertexBytes();
    uint8_t offset = mesh.Layout()->offsets[ELEMENT_TEXCOORD0];
    const char* k = Indent(d + 1);
    text.Printf("\r\n%sMeshTextureCoords\r\n%s{\r\n%s\t%u;\r\n", k, k, k, mesh.vertexCount);
    for (uint32_t v = 0; v < mesh.vertexCount; ++v) {
        float uv[2];
        std::memcpy(uv, bytes.data() + static_cast<size_t>(v) * mesh.stride + offset, sizeof(uv));
        text.Printf("%s\t%.6f; %.6f;%c\r\n", k, Finite(uv[0]), Finite(uv[1]), v + 1 == mesh.vertexCount ? ';' : ',');
    }
    text.Printf("%s}\r\n", k);
}

// The colours are the same for each material; only the texture name varies. It stands between
// quotes, which is why LastComponent removes any quote from it.
void AddMaterial(XText& text, const std::string& texture, uint32_t d)
{
    const char* j = Indent(d + 2);
    text.Printf("\r\n%sMaterial\r\n%s{\r\n%s\t1.000000; 1.000000; 1.000000; 0.000000;;\r\n%s\t1.000000;\r\n"
                "%s\t0.000000; 0.000000; 0.000000;;\r\n%s\t0.000000; 0.000000; 0.000000;;\r\n\r\n",
                j, j, j, j, j, j);
    text.Printf("%s\tTextureFilename\r\n%s\t{\r\n%s\t\t\"", j, j, j);
    text.Add(texture);
    text.Printf("\";\r\n%s\t}\r\n%s}\r\n", j, j);
}

// Subsets without triangles are left out: a face list cannot name them.
void AddMaterialList(XText& text, Scene& stores, const SceneMesh& mesh, TextureExport& exports,
                     uint32_t d)
{
    std::vector<const Subset*> drawn;
    // Summed in 64 bits, as several 32-bit counts together can exceed 32 bits.
    uint64_t faces = 0;
    for (const Subset& subset : mesh.Subsets()) {
        if (subset.triangleCount > 0) {
            drawn.push_back(&subset);
            faces += subset.triangleCount;
        }
    }
    if (drawn.empty())
        return;
    const char* k = Indent(d + 1);
    text.Printf("\r\n%sMeshMaterialList\r\n%s{\r\n%s\t%zu;\r\n%s\t%llu;\r\n", k, k, k, drawn.size(), k,
                static_cast<unsigned long long>(faces));
    // Writes one material number per triangle, matched to the faces by position, so the subsets
    // must follow the order of the index list. Numbers count drawn subsets only: subsets of 2, 0
    // and 1 triangles give two materials and the list 0, 0, 1.
    for (size_t s = 0; s < drawn.size(); ++s) {
        // Starts at 1 because the subset's last triangle is written after the loop, where the
        // separator may have to end the whole list.
        for (uint32_t t = 1; t < drawn[s]->triangleCount; ++t)
            text.Printf("%s\t%zu,\r\n", k, s);
        text.Printf("%s\t%zu%c\r\n", k, s, s + 1 == drawn.size() ? ';' : ',');
    }
    // Must keep the order of drawn, since the numbers above index these materials.
    for (const Subset* subset : drawn)
        AddMaterial(text, TextureNameOf(stores, subset->material, exports), d);
    text.Printf("%s}\r\n", k);
}

// A mesh without float positions, vertices or triangles has nothing a .x Mesh could hold.
bool Writable(const SceneMesh& mesh)
{
    const VertexLayout* layout = mesh.Layout();
    // The null test has to come first; the later terms and the functions that write the mesh rely
    // on it.
    return layout != nullptr && layout->Has(ELEMENT_POSITION) && mesh.vertexCount > 0 && mesh.Indices().size() >= 3;
}

void AddMesh(XText& text, Scene& stores, const SceneMesh& mesh, uint32_t number, int32_t skeleton,
             TextureExport& exports)
{
    const uint32_t d = X_MESH_DEPTH;
    text.Printf("\r\n%sMesh LOD0_MESH%u\r\n%s{\r\n", Indent(d), number, Indent(d));
    AddVertices(text, mesh, d);
    AddFaces(text, mesh.Indices(), Indent(d + 1));
    if (mesh.Layout()->Has(ELEMENT_NORMAL))
        AddNormals(text, mesh, d);
    if (mesh.Layout()->Has(ELEMENT_TEXCOORD0))
        AddTexCoords(text, mesh, d);
    AddMaterialList(text, stores, mesh, exports, d);
    // Skin weights belong inside the Mesh braces, while the bone frames follow the closing brace
    // as siblings of the mesh.
    if (skeleton != -1)
        AddSkinWeights(text, stores.skeletons, skeleton, mesh, d);
    text.Printf("%s}\r\n", Indent(d));
    if (skeleton != -1)
        AddFrameHierarchy(text, stores.skeletons, skeleton, d);
}

std::string TextureFolderOf(const std::string& path)
{
    // Keeps the separator: "out/tank/tank.x" gives "out/tank/". A path without one gives an empty
    // folder, so textures are then saved under their bare names.
    size_t separator = path.substr(0, std::min(path.size(), PATH_CAPACITY)).find_last_of("\\/");
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

} // namespace

bool WriteModelX(platform::FileWriter& files, Scene& stores, const std::string& path, int32_t modelIndex,
                 bool exportTextures)
{
    Model* model = stores.models.Get(modelIndex);
    // The row count is tested because rows[0] is read below; a refused model leaves no file
    // behind.
    if (model == nullptr || !model->InUse() || model->rowCount == 0)
        return false;
    TextureExport exports;
    exports.enabled = exportTextures;
    if (exportTextures)
        exports.folder = TextureFolderOf(path);
    // An index without a skeleton record becomes -1, the one value the later tests look for.
    int32_t skeleton = stores.skeletons.Get(model->skeleton) != nullptr ? model->skeleton : -1;
    XText text;
    text.AddHeader();
    text.Add("Frame SCENE_ROOT\r\n{");
    const ModelRow& row = model->rows[0];
    for (uint32_t i = 0; i < row.entryCount; ++i) {
        const SceneMesh* mesh = stores.meshes.Get(row.entries[i].meshIndex);
        // The number is the entry's place in the row, so a skipped mesh leaves a gap: with the
        // second of three unwritable, the names are LOD0_MESH1 and LOD0_MESH3.
        if (mesh != nullptr && Writable(*mesh))
            AddMesh(text, stores, *mesh, i + 1, skeleton, exports);
    }
    // Closes SCENE_ROOT first, so that the animation set stands at the top level of the file.
    text.Add("}\r\n");
    if (skeleton != -1)
        AddAnimationSet(text, stores.skeletons, skeleton);
    if (!files.WriteWhole(path, text.Text().data(), text.Text().size()))
        return false;
    // The list is empty when textures are not exported. The return value speaks for the .x file
    // alone, not for these images.
    for (const auto& [name, image] : exports.files)
        SaveTga(files, image, (exports.folder + name).c_str(), 0);
    return true;
}

#include "foundation/little_endian.h"
#include "vfs/drivers/drivers.h"
#include "vfs/drivers/fixed_part.h"
#include "vfs/drivers/member_bounds.h"
#include "vfs/drivers/sequential_reader.h"

#include <array>
#include <cstring>
#include <span>
#include <string>
#include <utility>

namespace {

constexpr size_t BSP_IDENT_SIZE = 8; // the ident and the version
constexpr size_t BSP_FIRST_LUMP = 8;
constexpr size_t BSP_LUMP_LENGTH = 4;
constexpr char BSP_HEADER_MEMBER_EXTENSION[] = ".blm";

// The member name of each lump of a Source map, by lump index.
constexpr std::array<const char*, 64> SOURCE_LUMP_NAMES = {
    "Entities.txt", "Planes.bin", "TextureData.bin", "Vertices.bin",
    "Visibility.bin", "Nodes.bin", "TextureInfo.bin", "Faces.bin",
    "Lighting.bin", "Occlusion.bin", "Leaves.bin", "Empty1.bin",
    "Edges.bin", "SurfaceEdges.bin", "Models.bin", "WorldLights.bin",
    "LeafFaces.bin", "LeafBrushes.bin", "Brushes.bin", "BrushSides.bin",
    "Areas.bin", "AreaPortals.bin", "Portals.bin", "Clusters.bin",
    "PortalVerts.bin", "ClusterPortals.bin", "DispInfo.bin", "OriginalFaces.bin",
    "Empty2.bin", "PhysicsCollide.bin", "VertexNormals.bin", "VertexNormalIndices.bin",
    "DispLightMapAlphas.bin", "DispVertices.bin", "DispLightMapSamplePos.bin", "Game.bin",
    "LeafWater.bin", "Primatives.bin", "PrimativeVertices.bin", "PrimativeIndices.bin",
    "PackFile.zip", "ClipPortalVertices.bin", "CubeMaps.bin", "TextureStrings.txt",
    "TextureStringTable.bin", "Overlays.bin", "LeafMinDistToWater.bin", "FaceMacroTextureInfo.bin",
    "DispTriangles.bin", "PhysicsCollideSurface.bin", "Reserved1.bin", "Reserved2.bin",
    "Reserved3.bin", "Reserved4.bin", "Reserved5.bin", "Reserved6.bin",
    "Reserved7.bin", "Reserved8.bin", "Reserved9.bin", "Reserved10.bin",
    "Reserved11.bin", "Reserved12.bin", "Reserved13.bin", "Reserved14.bin",
};

// And of a Quake 3 map.
constexpr std::array<const char*, 17> QUAKE3_LUMP_NAMES = {
    "Entities.txt", "Shaders.bin", "Planes.bin", "Nodes.bin", "Leaves.bin", "LeafFaces.bin",
    "LeafBrushes.bin", "Models.bin", "Brushes.bin", "BrushSides.bin", "Vertices.bin", "MeshVertices.bin",
    "Effects.bin", "Faces.bin", "Lightmaps.bin", "LightGrid.bin", "Visibility.bin",
};

// The map formats shown as folders of their lumps: the ident, the one version read (0 for
// every version), the header's size (ident, version, the lump records and for Source the
// map revision) and each lump record's size (offset, length, and for Source version and fourCC).
struct BspLumpLayout {
    const char* ident;
    uint32_t version;
    uint32_t headerSize;
    size_t recordSize;
    std::span<const char* const> lumpNames;
};

constexpr BspLumpLayout BSP_LUMP_LAYOUTS[] = {
    {"VBSP", 0, 1036, 16, SOURCE_LUMP_NAMES},
    {"IBSP", 46, 144, 8, QUAKE3_LUMP_NAMES},
};

const BspLumpLayout* LayoutOf(const std::vector<uint8_t>& header)
{
    for (const BspLumpLayout& layout : BSP_LUMP_LAYOUTS) {
        if (header.size() >= BSP_IDENT_SIZE && std::memcmp(header.data(), layout.ident, 4) == 0)
            return &layout;
    }
    return nullptr;
}

// The map's file name up to its last '.', followed by ".blm"; a name without a '.'
// keeps all of it.
std::string HeaderMemberName(const std::string& mapPath)
{
    size_t separator = mapPath.find_last_of("\\/");
    std::string name = separator == std::string::npos ? mapPath : mapPath.substr(separator + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name + BSP_HEADER_MEMBER_EXTENSION;
}

// One open map: a folder of its lumps, one file per non-empty lump, and one file holding
// the header, named after the map.
class BspLumpPack final : public OpenPack {
public:
    BspLumpPack(platform::RealFile file, std::vector<uint8_t> header, std::string headerName)
        : OpenPack(std::move(file), std::move(header)), headerName(std::move(headerName))
    {
    }

    void List(const AddEntryFn& addEntry, LoadError& damage) override;

private:
    std::string headerName;
};

// Shows a Source or Quake 3 map as a folder of its lumps.
class BspLumpFormat final : public PackFormat {
public:
    BspLumpFormat() : PackFormat(".bsp") {}

protected:
    bool ReadHeader(const platform::RealFile& file, std::vector<uint8_t>& header, LoadError& refusal) const override;
    std::unique_ptr<OpenPack> Adopt(const std::string& path, platform::RealFile file,
                                    std::vector<uint8_t> header) const override
    {
        return std::make_unique<BspLumpPack>(std::move(file), std::move(header), HeaderMemberName(path));
    }
};

bool BspLumpFormat::ReadHeader(const platform::RealFile& file, std::vector<uint8_t>& header, LoadError& refusal) const
{
    if (!ReadFixedPart(file, PartPlace::Start, BSP_IDENT_SIZE, "map ident and version", header, refusal))
        return false;
    const BspLumpLayout* layout = LayoutOf(header);
    if (layout == nullptr) {
        refusal.Refuse(LOAD_NOT_RECOGNISED, "the file does not begin with the map ident \"VBSP\" or \"IBSP\"");
        return false;
    }
    uint32_t version = ReadU32(header.data() + 4);
    if (layout->version != 0 && version != layout->version) {
        refusal.Refuse(LOAD_UNSUPPORTED, "%s version %u is not read (only %u is, Quake 3's)", layout->ident, version,
                       layout->version);
        return false;
    }
    return ReadFixedPart(file, PartPlace::Start, layout->headerSize, "map header", header, refusal);
}

void BspLumpPack::List(const AddEntryFn& addEntry, LoadError& damage)
{
    const std::vector<uint8_t>& header = Header();
    const BspLumpLayout* layout = LayoutOf(header);
    if (layout == nullptr || header.size() < layout->headerSize)
        return;
    addEntry(PackEntry{headerName, 0, layout->headerSize, layout->headerSize});
    uint64_t fileSize = File().Size();
    for (size_t i = 0; i < layout->lumpNames.size(); ++i) {
        const uint8_t* record = &header[BSP_FIRST_LUMP + layout->recordSize * i];
        uint32_t offset = ReadU32(record);
        uint32_t length = ReadU32(record + BSP_LUMP_LENGTH);
        if (length == 0)
            continue;
        uint32_t size = MemberSizeInFile(layout->lumpNames[i], offset, length, fileSize, damage);
        addEntry(PackEntry{layout->lumpNames[i], offset, size, size});
    }
}

} // namespace

std::unique_ptr<PackFormat> CreateBspLumpDriver()
{
    return std::make_unique<BspLumpFormat>();
}

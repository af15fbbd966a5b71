#include "foundation/little_endian.h"
#include "vfs/drivers/drivers.h"
#include "vfs/drivers/fixed_part.h"
#include "vfs/drivers/member_bounds.h"
#include "vfs/drivers/sequential_reader.h"

#include <array>
#include <cstring>
#include <string>
#include <utility>

namespace {

// The map header: ident, version, 64 lump records (offset, length, version, fourCC) and
// the map revision.
constexpr uint32_t BSP_HEADER_SIZE = 1036;
constexpr char BSP_IDENT[] = "VBSP";
constexpr size_t BSP_FIRST_LUMP = 8;
constexpr size_t BSP_LUMP_RECORD_SIZE = 16;
constexpr size_t BSP_LUMP_LENGTH = 4;
constexpr char BSP_HEADER_MEMBER_EXTENSION[] = ".blm";

// The member name of each lump, by lump index.
constexpr std::array<const char*, 64> BSP_LUMP_NAMES = {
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

// Shows a Source map as a folder of its lumps.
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
    if (!ReadFixedPart(file, PartPlace::Start, BSP_HEADER_SIZE, "map header", header, refusal))
        return false;
    if (std::memcmp(header.data(), BSP_IDENT, std::strlen(BSP_IDENT)) != 0) {
        refusal.Refuse(LOAD_NOT_RECOGNISED, "the file does not begin with the map ident \"%s\"", BSP_IDENT);
        return false;
    }
    return true;
}

void BspLumpPack::List(const AddEntryFn& addEntry, LoadError& damage)
{
    const std::vector<uint8_t>& header = Header();
    addEntry(PackEntry{headerName, 0, BSP_HEADER_SIZE, BSP_HEADER_SIZE});
    uint64_t fileSize = File().Size();
    for (size_t i = 0; i < BSP_LUMP_NAMES.size(); ++i) {
        const uint8_t* record = &header[BSP_FIRST_LUMP + BSP_LUMP_RECORD_SIZE * i];
        uint32_t offset = ReadU32(record);
        uint32_t length = ReadU32(record + BSP_LUMP_LENGTH);
        if (length == 0)
            continue;
        uint32_t size = MemberSizeInFile(BSP_LUMP_NAMES[i], offset, length, fileSize, damage);
        addEntry(PackEntry{BSP_LUMP_NAMES[i], offset, size, size});
    }
}

} // namespace

std::unique_ptr<PackFormat> CreateBspLumpDriver()
{
    return std::make_unique<BspLumpFormat>();
}

#pragma once

#include "render/gpu/device.h"
#include "render/shader_registry.h"
#include "scene/line_sink.h"
#include "scene/matrix.h"

#include <array>
#include <cstdint>
#include <memory>

// One end of a line in the layout of "vs20_Untextured": position and D3DCOLOR.
struct LineVertex {
    Vector3 position;
    uint32_t colour = 0;
};

struct LineBatch {
    uint8_t vertexShader = SHADER_NONE;
    uint8_t pixelShader = SHADER_NONE;
    std::unique_ptr<gpu::VertexBuffer> vertexBuffer;
    uint32_t capacity = 0; // lines
    uint32_t lineCount = 0;
    uint32_t stride = sizeof(LineVertex);
    uint32_t positionOffset = 0;
    uint32_t colourOffset = 12;
    LineVertex* mapped = nullptr;
};

constexpr uint32_t LINE_COLOUR_AXIS_X = 0xFFFF0000;
constexpr uint32_t LINE_COLOUR_AXIS_Y = 0xFF00FF00;
constexpr uint32_t LINE_COLOUR_AXIS_Z = 0xFF0000FF;

// Debug lines of one frame in two batches, batch 0 depth-tested and batch 1 drawn on top,
// each drawn with one call. All lines of a frame share the matrix given to Begin.
class LineBatcher : public LineSink {
public:
    static constexpr uint32_t LINE_BATCH_COUNT = 2;
    static constexpr uint32_t LINE_BATCH_CAPACITY = 32768;
    static constexpr uint32_t SPHERE_RINGS = 11;
    static constexpr uint32_t SPHERE_LINES = 200;

    LineBatcher(gpu::Device& device, ShaderRegistry& shaders);

    // Fills the unit sphere, finds the shaders and creates both buffers.
    bool Init();
    // Sets the line matrix and empties both batches.
    void Begin(const Matrix44& matrix);
    // Each add is refused whole (false) unless the batch keeps below its capacity.
    bool AddLine(const Vector3& a, uint32_t colourA, const Vector3& b, uint32_t colourB, bool onTop) override;
    bool AddAxes(const Vector3& p, float size, bool onTop) override;
    bool AddBox(const Vector3& minimum, const Vector3& maximum, uint32_t colour, bool onTop);
    // False for a radius of 0 or below.
    bool AddSphere(const Vector3& centre, float radius, uint32_t colour, bool onTop);
    // Draws batch 0, then batch 1 with the depth test always passing.
    void Flush();
    void Shutdown();

    const LineBatch& Batch(uint32_t index) const { return batches[index]; }
    const Vector3& UnitSpherePoint(uint32_t ring, uint32_t point) const { return unitSphere[ring][point]; }

    uint32_t batchCount = 0;
    Matrix44 lineMatrix = Matrix44::Identity();

private:
    // The batch's next 2n vertices, or null when they do not fit or it cannot be mapped.
    LineVertex* Reserve(bool onTop, uint32_t lines);
    void FillUnitSphere();

    gpu::Device& device;
    ShaderRegistry& shaders;
    std::array<LineBatch, LINE_BATCH_COUNT> batches;
    Vector3 unitSphere[SPHERE_RINGS][SPHERE_RINGS] = {};
};

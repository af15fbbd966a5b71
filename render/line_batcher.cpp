/*
 * Collects coloured debug lines straight into mapped vertex buffers and draws them per batch. Init
 * must succeed first; then a frame runs Begin, any number of adds, and Flush. The add methods
 * obtain space from Reserve and fill it through PutLine, while Flush unmaps the buffers and issues
 * the draws. The matrix given to Begin reaches the shader through a callback registered in Init.
 */
#include "render/line_batcher.h"

#include "render/shader_programs.h"

#include <cmath>
#include <cstring>

namespace {

// The 32-bit constants of the unit sphere: pi / 10, pi and pi / 5.
constexpr float SPHERE_RING_STEP = 0.31415927f;
constexpr float SPHERE_HALF_TURN = 3.1415927f;
constexpr float SPHERE_POINT_STEP = 0.62831855f;

// Indices into batches. Flush draws in index order, so the on-top lines have to be the last batch.
constexpr uint32_t LINE_BATCH_DEPTH_TESTED = 0;
constexpr uint32_t LINE_BATCH_ON_TOP = 1;

// Takes the pointer by reference and moves it on two vertices, so successive calls fill a
// reservation without gaps.
void PutLine(LineVertex*& at, const Vector3& a, uint32_t colourA, const Vector3& b, uint32_t colourB)
{
    *at++ = {a, colourA};
    *at++ = {b, colourB};
}

} // namespace

LineBatcher::LineBatcher(gpu::Device& device, ShaderRegistry& shaders) : device(device), shaders(shaders)
{
}

// Ring i runs from pole to pole: y is -1 at i = 0, 0 at i = 5 and 1 at i = 10. Within a ring the
// angle goes from -pi to pi, so points 0 and 10 coincide and the ring closes without wrapping the
// index.
void LineBatcher::FillUnitSphere()
{
    for (uint32_t i = 0; i < SPHERE_RINGS; ++i) {
        float phi = static_cast<float>(i) * SPHERE_RING_STEP - SPHERE_HALF_TURN;
        for (uint32_t j = 0; j < SPHERE_RINGS; ++j) {
            float lambda = static_cast<float>(j) * SPHERE_POINT_STEP - SPHERE_HALF_TURN;
            unitSphere[i][j] = {std::cos(lambda) * std::sin(phi), std::cos(phi), std::sin(lambda) * std::sin(phi)};
        }
    }
}

bool LineBatcher::Init()
{
    FillUnitSphere();
    uint8_t vertexShader = shaders.Find("vs20_Untextured", SHADER_VERTEX_BASE);
    // The callback captures this and reads lineMatrix when it runs, not when it is registered. The
    // batcher must therefore stay alive and in place for as long as the registry may call it. It
    // returns 4 for the four registers the matrix fills.
    uint8_t pixelShader = shaders.RegisterPixelShader("ps20_Untextured", ShaderProgramSource("ps20_Untextured"),
                                                      [this](float* scratch) {
                                                          std::memcpy(scratch, lineMatrix.m, sizeof(lineMatrix.m));
                                                          return 4u;
                                                      });
    bool created = vertexShader != SHADER_NONE && pixelShader != SHADER_NONE;
    for (LineBatch& batch : batches) {
        batch = LineBatch{};
        batch.vertexShader = vertexShader;
        batch.pixelShader = pixelShader;
        batch.capacity = LINE_BATCH_CAPACITY;
        // Two vertices per line: at a stride of 16 bytes, 32768 lines take 1 MiB per batch.
        batch.vertexBuffer = gpu::VertexBuffer::Create(static_cast<size_t>(batch.stride) * LINE_BATCH_CAPACITY * 2);
        created = created && batch.vertexBuffer != nullptr;
    }
    // Set even when something failed; Reserve still refuses a batch that has no buffer.
    batchCount = LINE_BATCH_COUNT;
    return created;
}

// Flush leaves the line counts as they are, so without this call the next Flush would draw the old
// lines again.
void LineBatcher::Begin(const Matrix44& matrix)
{
    lineMatrix = matrix;
    for (LineBatch& batch : batches)
        batch.lineCount = 0;
}

LineVertex* LineBatcher::Reserve(bool onTop, uint32_t lines)
{
    if (batchCount == 0)
        return nullptr;
    LineBatch& batch = batches[onTop ? LINE_BATCH_ON_TOP : LINE_BATCH_DEPTH_TESTED];
    // Mapped on the first add and kept so until Flush; later adds reuse the pointer.
    if (batch.mapped == nullptr && batch.vertexBuffer)
        batch.mapped = reinterpret_cast<LineVertex*>(batch.vertexBuffer->Lock());
    // The comparison is strict, so a batch holds at most 32767 lines. A sphere of 200 fits after
    // 32567 lines but not after 32568.
    if (batch.mapped == nullptr || batch.lineCount + lines >= batch.capacity)
        return nullptr;
    LineVertex* at = batch.mapped + static_cast<size_t>(batch.lineCount) * 2;
    // The lines count as present from here on, so the caller must write every vertex it reserved.
    batch.lineCount += lines;
    return at;
}

bool LineBatcher::AddLine(const Vector3& a, uint32_t colourA, const Vector3& b, uint32_t colourB, bool onTop)
{
    LineVertex* at = Reserve(onTop, 1);
    if (at == nullptr)
        return false;
    PutLine(at, a, colourA, b, colourB);
    return true;
}

bool LineBatcher::AddAxes(const Vector3& p, float size, bool onTop)
{
    LineVertex* at = Reserve(onTop, 3);
    if (at == nullptr)
        return false;
    PutLine(at, p, LINE_COLOUR_AXIS_X, p + Vector3{size, 0.0f, 0.0f}, LINE_COLOUR_AXIS_X);
    PutLine(at, p, LINE_COLOUR_AXIS_Y, p + Vector3{0.0f, size, 0.0f}, LINE_COLOUR_AXIS_Y);
    PutLine(at, p, LINE_COLOUR_AXIS_Z, p + Vector3{0.0f, 0.0f, size}, LINE_COLOUR_AXIS_Z);
    return true;
}

// Twelve edges: four around the top, four uprights, four around the bottom. The count given to
// Reserve must match the PutLine calls.
bool LineBatcher::AddBox(const Vector3& minimum, const Vector3& maximum, uint32_t colour, bool onTop)
{
    LineVertex* at = Reserve(onTop, 12);
    if (at == nullptr)
        return false;
    const float x0 = minimum.x, z0 = minimum.z;
    const float x1 = maximum.x, z1 = maximum.z;
    auto ring = [&](float y) {
        PutLine(at, {x0, y, z0}, colour, {x1, y, z0}, colour);
        PutLine(at, {x0, y, z0}, colour, {x0, y, z1}, colour);
        PutLine(at, {x1, y, z0}, colour, {x1, y, z1}, colour);
        PutLine(at, {x0, y, z1}, colour, {x1, y, z1}, colour);
    };
    const float y0 = minimum.y, y1 = maximum.y;
    ring(y1);
    PutLine(at, {x0, y1, z0}, colour, {x0, y0, z0}, colour);
    PutLine(at, {x0, y1, z1}, colour, {x0, y0, z1}, colour);
    PutLine(at, {x1, y1, z0}, colour, {x1, y0, z0}, colour);
    PutLine(at, {x1, y1, z1}, colour, {x1, y0, z1}, colour);
    ring(y0);
    return true;
}

bool LineBatcher::AddSphere(const Vector3& centre, float radius, uint32_t colour, bool onTop)
{
    // Written as a negation so that NaN is refused too.
    if (!(radius > 0.0f))
        return false;
    LineVertex* at = Reserve(onTop, SPHERE_LINES);
    if (at == nullptr)
        return false;
    // Both loops stop one short because each point links to its neighbour in the next ring and in
    // its own: 10 * 10 * 2 gives SPHERE_LINES. The last ring needs no lines of its own, being a
    // single point at the pole.
    for (uint32_t i = 0; i + 1 < SPHERE_RINGS; ++i) {
        for (uint32_t j = 0; j + 1 < SPHERE_RINGS; ++j) {
            Vector3 p = centre + unitSphere[i][j] * radius;
            PutLine(at, p, colour, centre + unitSphere[i + 1][j] * radius, colour);
            PutLine(at, p, colour, centre + unitSphere[i][j + 1] * radius, colour);
        }
    }
    return true;
}

void LineBatcher::Flush()
{
    for (uint32_t b = 0; b < batchCount; ++b) {
        LineBatch& batch = batches[b];
        // Comes before the empty check, so a batch emptied by Begin while mapped is unmapped as
        // well.
        if (batch.mapped != nullptr) {
            batch.vertexBuffer->Unlock();
            batch.mapped = nullptr;
        }
        if (batch.lineCount == 0)
            continue;
        // The pixel shader's callback replaces c0..c3 with the line matrix after the vertex
        // shader's callback wrote the current world-view-projection there.
        shaders.Bind(batch.vertexShader);
        shaders.Bind(batch.pixelShader);
        device.SetStreamSource(0, batch.vertexBuffer.get(), 0, batch.stride);
        if (b == LINE_BATCH_ON_TOP)
            device.SetRenderState(gpu::RS_ZFUNC, gpu::CMP_ALWAYS);
        device.DrawPrimitive(gpu::PT_LINELIST, 0, batch.lineCount);
        // Sets less-or-equal rather than the earlier value, so code that wants another depth
        // comparison must set it again after Flush.
        if (b == LINE_BATCH_ON_TOP)
            device.SetRenderState(gpu::RS_ZFUNC, gpu::CMP_LESSEQUAL);
    }
}

// With batchCount at 0, Reserve refuses further lines and Flush does nothing until Init runs
// again. The mapped pointers are cleared because their buffers are gone.
void LineBatcher::Shutdown()
{
    for (LineBatch& batch : batches) {
        batch.vertexBuffer.reset();
        batch.mapped = nullptr;
        batch.lineCount = 0;
    }
    batchCount = 0;
}

/*
 * Checks gpu::Device, which offers Direct3D 9 style calls on top of OpenGL, from its stored state
 * up to the pixels it draws. The tests named GpuDevice need no GL context; those on the
 * GpuDeviceGl fixture draw and read back. Most drawing tests build a DrawRig, clear, begin a
 * scene, choose a set of programs, draw and end the scene before reading pixels. Vertex data is
 * given in clip space, as the rig loads an identity matrix, so expected pixels can be worked out
 * by hand: clip 0 is pixel 512.
 */
#include <epoxy/gl.h>

#include "gl_test_context.h"

#include "render/gpu/device.h"
#include "render/shader_programs.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t SIDE = gpu::Device::BACK_BUFFER_SIDE;

// Layout of "vs20_Untextured": float position and D3DCOLOR.
struct ColourVertex {
    // The members must keep this order and size: the colour's offset of 12 is written into the
    // declaration below, and sizeof, 16 bytes, serves as the stride.
    float x, y, z;
    uint32_t colour;
};

const gpu::VertexElement COLOUR_ELEMENTS[] = {
    {0, gpu::DECLTYPE_FLOAT3, gpu::DECLUSAGE_POSITION},
    {12, gpu::DECLTYPE_D3DCOLOR, gpu::DECLUSAGE_COLOR},
};

// Layout of "vs20_Orthographic": four normalised shorts and a normalised short pair.
const gpu::VertexElement OVERLAY_ELEMENTS[] = {
    {0, gpu::DECLTYPE_SHORT4N, gpu::DECLUSAGE_POSITION},
    {8, gpu::DECLTYPE_SHORT2N, gpu::DECLUSAGE_TEXCOORD},
};

// Four rows of four floats, uploaded as four constant registers. A translation goes into the last
// row, as points are multiplied as row vectors.
const float IDENTITY_ROWS[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

template <typename T>
std::unique_ptr<gpu::VertexBuffer> BufferOf(const std::vector<T>& items)
{
    // The items must not be empty: Create gives null for zero bytes, and the Lock below would then
    // go through a null pointer.
    auto buffer = gpu::VertexBuffer::Create(items.size() * sizeof(T));
    std::memcpy(buffer->Lock(), items.data(), items.size() * sizeof(T));
    buffer->Unlock();
    return buffer;
}

// A device with the untextured and the overlay programs, drawing with the identity matrix.
struct DrawRig {
    // The device is declared first, so it is destroyed last, after the declarations and shaders
    // made from it.
    gpu::Device device;
    std::unique_ptr<gpu::VertexDeclaration> colourDeclaration;
    std::unique_ptr<gpu::VertexDeclaration> overlayDeclaration;
    std::unique_ptr<gpu::Shader> untextured;
    std::unique_ptr<gpu::Shader> untexturedPixels;
    std::unique_ptr<gpu::Shader> overlay;
    std::unique_ptr<gpu::Shader> fullBright;

    DrawRig()
    {
        // A GL context must be current by now, or Attach fails. Failures are reported with EXPECT
        // because ASSERT cannot be used in a constructor, so a test goes on with a rig that did
        // not attach.
        EXPECT_TRUE(device.Attach());
        colourDeclaration = device.CreateVertexDeclaration(COLOUR_ELEMENTS);
        overlayDeclaration = device.CreateVertexDeclaration(OVERLAY_ELEMENTS);
        untextured = device.CreateVertexShader(ShaderProgramSource("vs20_Untextured"));
        untexturedPixels = device.CreatePixelShader(ShaderProgramSource("ps20_Untextured"));
        overlay = device.CreateVertexShader(ShaderProgramSource("vs20_Orthographic"));
        fullBright = device.CreatePixelShader(ShaderProgramSource("ps20_Tex0FullBright"));
        EXPECT_TRUE(untextured && untexturedPixels && overlay && fullBright);
        device.SetVertexShaderConstantF(0, IDENTITY_ROWS, 4);
    }

    // Declaration and both shaders are changed together, as they only fit each other. Call this
    // again after DrawFullOverlay, which leaves the overlay set in place.
    void UseColourPrograms()
    {
        device.SetVertexDeclaration(colourDeclaration.get());
        device.SetVertexShader(untextured.get());
        device.SetPixelShader(untexturedPixels.get());
    }

    void UseOverlayPrograms()
    {
        device.SetVertexDeclaration(overlayDeclaration.get());
        device.SetVertexShader(overlay.get());
        device.SetPixelShader(fullBright.get());
    }

    // Expects UseColourPrograms to have been called, since the stride is that of ColourVertex. The
    // result is handed back so that a test can also expect a refusal.
    gpu::Result DrawTriangles(gpu::VertexBuffer& buffer, uint32_t triangles)
    {
        device.SetStreamSource(0, &buffer, 0, sizeof(ColourVertex));
        return device.DrawPrimitive(gpu::PT_TRIANGLELIST, 0, triangles);
    }

    // The whole view covered by the texture of stage 0.
    void DrawFullOverlay()
    {
        UseOverlayPrograms();
        // Each row is x, y, z, w and then the texture pair. As normalised shorts 32767 stands for
        // 1, so the corners run from 0 to 1 and w is 1. The four corners form a strip of two
        // triangles, and each row takes 12 bytes, the stride used below.
        const int16_t vertices[4][6] = {
            {0, 0, 0, 32767, 0, 0},
            {32767, 0, 0, 32767, 32767, 0},
            {0, 32767, 0, 32767, 0, 32767},
            {32767, 32767, 0, 32767, 32767, 32767},
        };
        // This buffer lives only until the function returns, so the next draw has to set its own
        // stream, as both draw helpers do.
        auto buffer = gpu::VertexBuffer::Create(sizeof(vertices));
        std::memcpy(buffer->Lock(), vertices, sizeof(vertices));
        buffer->Unlock();
        device.SetStreamSource(0, buffer.get(), 0, 12);
        EXPECT_EQ(device.DrawPrimitive(gpu::PT_TRIANGLESTRIP, 0, 2), gpu::GPU_OK);
    }

    std::vector<uint32_t> Frame() { return ReadPixels(*device.BackBuffer()); }
};

// Two triangles covering the clip-space rectangle at depth z, clockwise on the screen.
std::vector<ColourVertex> Rectangle(float x0, float y0, float x1, float y1, float z, uint32_t colour)
{
    // Lower left, upper left, upper right is clockwise with y pointing up. The device culls
    // counter-clockwise triangles by default, so the other order would draw nothing.
    return {
        {x0, y0, z, colour}, {x0, y1, z, colour}, {x1, y1, z, colour},
        {x0, y0, z, colour}, {x1, y1, z, colour}, {x1, y0, z, colour},
    };
}

// Gives the drawing tests a suite name of their own, so that only they are skipped when there is
// no GL context.
class GpuDeviceGl : public GlTest {};

} // namespace

TEST(GpuDevice, DetachedDeviceKeepsStateAndCountsCalls)
{
    gpu::Device device;
    EXPECT_FALSE(device.Attached());
    // These are the values a new device starts with, before anything is set and without a context.
    EXPECT_EQ(device.GetRenderState(gpu::RS_CULLMODE), gpu::CULL_CCW);
    EXPECT_EQ(device.GetRenderState(gpu::RS_ZFUNC), gpu::CMP_LESSEQUAL);
    EXPECT_EQ(device.GetSamplerState(2, gpu::SAMP_ADDRESSU), gpu::TADDRESS_WRAP);
    EXPECT_EQ(device.GetSamplerState(2, gpu::SAMP_MIPFILTER), gpu::TEXF_NONE);

    device.SetRenderState(gpu::RS_ZFUNC, gpu::CMP_ALWAYS);
    device.SetSamplerState(1, gpu::SAMP_MINFILTER, gpu::TEXF_LINEAR);
    device.SetVertexShaderConstantF(0, IDENTITY_ROWS, 4);
    device.SetStreamSource(0, nullptr, 0, 0);
    // Without a context a draw is only counted and reports success, even with no stream set. Clear
    // and BeginScene below fail instead.
    EXPECT_EQ(device.DrawPrimitive(gpu::PT_LINELIST, 0, 3), gpu::GPU_OK);
    EXPECT_EQ(device.GetRenderState(gpu::RS_ZFUNC), gpu::CMP_ALWAYS);
    EXPECT_EQ(device.GetSamplerState(1, gpu::SAMP_MINFILTER), gpu::TEXF_LINEAR);
    const gpu::DeviceCallCounts& counts = device.Counts();
    EXPECT_EQ(counts.renderStates, 1u);
    EXPECT_EQ(counts.samplerStates, 1u);
    EXPECT_EQ(counts.constantUploads, 1u);
    EXPECT_EQ(counts.streams, 1u);
    EXPECT_EQ(counts.draws, 1u);
    // Five calls were counted one by one above, yet StateCalls gives 3: it is not the sum of all
    // the counts.
    EXPECT_EQ(counts.StateCalls(), 3u);

    // Without a context nothing can be drawn or read.
    EXPECT_EQ(device.Clear(gpu::CLEAR_TARGET, 0, 1.0f, 0), gpu::GPU_FAILED);
    EXPECT_EQ(device.BeginScene(), gpu::GPU_FAILED);
    EXPECT_EQ(device.CreateRenderTarget(16, 16), nullptr);
    EXPECT_EQ(device.BackBuffer(), nullptr);
    device.ResetCounts();
    EXPECT_EQ(device.Counts().StateCalls(), 0u);
}

TEST(GpuDevice, BuffersHoldZeroedMemoryAndRefuseNoBytes)
{
    // Buffers are made without a device or a context, so these checks run anywhere. A size of zero
    // gives null, which callers have to expect.
    EXPECT_EQ(gpu::VertexBuffer::Create(0), nullptr);
    EXPECT_EQ(gpu::IndexBuffer::Create(0), nullptr);
    auto buffer = gpu::VertexBuffer::Create(40);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->Size(), 40u);
    uint8_t* bytes = buffer->Lock();
    // Lock hands out the buffer's own memory and not a copy, so what is written through it is what
    // Data shows.
    EXPECT_EQ(bytes, buffer->Data());
    for (size_t i = 0; i < buffer->Size(); ++i)
        EXPECT_EQ(bytes[i], 0) << i;
}

TEST(GpuDevice, DeclarationsRefuseRepeatedUsagesAndUnknownTypes)
{
    struct Case {
        std::vector<gpu::VertexElement> elements;
        bool made;
    };
    // An empty list is allowed. A usage may appear once, whatever the types and offsets of its
    // elements are, and a type value the device does not know refuses the whole declaration.
    const Case cases[] = {
        {{}, true},
        {{COLOUR_ELEMENTS[0], COLOUR_ELEMENTS[1]}, true},
        {{{0, gpu::DECLTYPE_SHORT4N, gpu::DECLUSAGE_POSITION}, {8, gpu::DECLTYPE_FLOAT3, gpu::DECLUSAGE_POSITION}},
         false},
        {{{0, gpu::DECLTYPE_SHORT2N, gpu::DECLUSAGE_TEXCOORD}, {4, gpu::DECLTYPE_FLOAT2, gpu::DECLUSAGE_TEXCOORD}},
         false},
        {{{0, static_cast<gpu::DeclType>(3), gpu::DECLUSAGE_POSITION}}, false},
    };
    // The device is never attached: a declaration is checked when it is made, with or without a
    // context.
    gpu::Device device;
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto declaration = device.CreateVertexDeclaration(cases[i].elements);
        EXPECT_EQ(declaration != nullptr, cases[i].made) << "case " << i;
        // Only a declaration that was made can be asked for its elements, and it must have kept
        // all of them.
        if (declaration) {
            EXPECT_EQ(declaration->Elements().size(), cases[i].elements.size());
        }
    }
}

TEST_F(GpuDeviceGl, QueryTellsWhetherAContextIsCurrent)
{
    gpu::ContextInfo info = gpu::Device::QueryContext();
    EXPECT_TRUE(info.current);
    EXPECT_TRUE(info.gl33);
    EXPECT_GE(info.maxTextureSize, 2048u);
    // The info is a snapshot, so it has to be queried again after the context is released.
    SharedGlContext()->DoneCurrent();
    info = gpu::Device::QueryContext();
    EXPECT_FALSE(info.current);
    EXPECT_FALSE(info.gl33);
    gpu::Device device;
    // A failed Attach does no lasting harm: the same device attaches below once the context is
    // current again. That also puts the shared context back for the tests that follow.
    EXPECT_FALSE(device.Attach());
    ASSERT_TRUE(SharedGlContext()->MakeCurrent());
    EXPECT_TRUE(device.Attach());
}

TEST_F(GpuDeviceGl, ClearFillsTheWholeBackBuffer)
{
    DrawRig rig;
    ASSERT_NE(rig.device.BackBuffer(), nullptr);
    EXPECT_EQ(rig.device.BackBuffer()->Width(), SIDE);
    EXPECT_EQ(rig.device.BackBuffer()->Height(), SIDE);
    for (uint32_t colour : {0xFF000000u, 0xFFCECECEu, 0xFF123456u, 0xFFFFFFFFu}) {
        // No scene has been begun, so a clear must work on its own and not only between BeginScene
        // and EndScene.
        ASSERT_EQ(rig.device.Clear(gpu::CLEAR_TARGET | gpu::CLEAR_ZBUFFER, colour, 1.0f, 0), gpu::GPU_OK);
        std::vector<uint32_t> pixels = rig.Frame();
        ASSERT_EQ(pixels.size(), size_t{SIDE} * SIDE);
        EXPECT_TRUE(ColourNear(PixelAt(pixels, 0, 0), colour));
        // The first and the last pixel together show that the clear reaches the borders of the
        // buffer and is not limited to a smaller area.
        EXPECT_TRUE(ColourNear(PixelAt(pixels, SIDE - 1, SIDE - 1), colour));
        EXPECT_TRUE(ColourNear(PixelAt(pixels, 300, 700), colour));
    }
}

TEST_F(GpuDeviceGl, TrianglesLandWhereTheMatrixPutsThemTopRowFirst)
{
    DrawRig rig;
    rig.device.Clear(gpu::CLEAR_TARGET | gpu::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(rig.device.BeginScene(), gpu::GPU_OK);
    rig.UseColourPrograms();
    // The upper left quarter of the view, moved right by half the view through the matrix.
    auto buffer = BufferOf(Rectangle(-1.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0xFFFF8000));
    // The 1 at the start of the last row adds 1 to x. The rectangle from -1 to 0 therefore lands
    // on 0 to 1, the upper right quarter; a matrix read by columns would not move it this way.
    const float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};
    rig.device.SetVertexShaderConstantF(0, moved, 4);
    EXPECT_EQ(rig.DrawTriangles(*buffer, 2), gpu::GPU_OK);
    rig.device.EndScene();
    std::vector<uint32_t> pixels = rig.Frame();
    // Pixel (768, 256) is clip (0.5, 0.5), the middle of the moved rectangle. The next two checks
    // rule out a rectangle that stayed in place and a picture that is upside down.
    EXPECT_TRUE(ColourNear(PixelAt(pixels, 768, 256), 0xFFFF8000));
    EXPECT_TRUE(ColourNear(PixelAt(pixels, 256, 256), 0xFF000000));
    EXPECT_TRUE(ColourNear(PixelAt(pixels, 768, 768), 0xFF000000));
}

TEST_F(GpuDeviceGl, CullingRemovesTheNamedWindingAsSeenOnTheScreen)
{
    struct Case {
        // The cull mode names the winding that is removed, so CULL_CCW keeps clockwise triangles.
        // Both windings are tried with each mode.
        uint32_t cull;
        bool clockwise;
        bool drawn;
    };
    const Case cases[] = {
        {gpu::CULL_NONE, true, true}, {gpu::CULL_NONE, false, true}, {gpu::CULL_CCW, true, true},
        {gpu::CULL_CCW, false, false}, {gpu::CULL_CW, true, false}, {gpu::CULL_CW, false, true},
    };
    DrawRig rig;
    for (const Case& c : cases) {
        rig.device.Clear(gpu::CLEAR_TARGET | gpu::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        rig.device.BeginScene();
        rig.UseColourPrograms();
        rig.device.SetRenderState(gpu::RS_CULLMODE, c.cull);
        // Lower left, top, lower right is clockwise on the screen. Swapping the last two corners
        // turns the winding round but covers the same area, so one sample point serves both.
        std::vector<ColourVertex> triangle = {
            {-0.5f, -0.5f, 0.5f, 0xFFFFFFFF}, {0.0f, 0.5f, 0.5f, 0xFFFFFFFF}, {0.5f, -0.5f, 0.5f, 0xFFFFFFFF}};
        if (!c.clockwise)
            std::swap(triangle[1], triangle[2]);
        auto buffer = BufferOf(triangle);
        rig.DrawTriangles(*buffer, 1);
        rig.device.EndScene();
        std::vector<uint32_t> pixels = rig.Frame();
        // Row 600 is clip y = 1 - 1200 / 1024, about -0.17, which lies inside a triangle reaching
        // from -0.5 to 0.5.
        EXPECT_TRUE(ColourNear(PixelAt(pixels, 512, 600), c.drawn ? 0xFFFFFFFF : 0xFF000000))
            << "cull " << c.cull << (c.clockwise ? " clockwise" : " counter-clockwise");
    }
}

TEST_F(GpuDeviceGl, DepthTestKeepsTheNearerSurfaceUnlessItAlwaysPasses)
{
    DrawRig rig;
    // The comparison is set again in each round because render states stay on the device from one
    // scene to the next.
    for (uint32_t compare : {gpu::CMP_LESSEQUAL, gpu::CMP_ALWAYS}) {
        rig.device.Clear(gpu::CLEAR_TARGET | gpu::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        rig.device.BeginScene();
        rig.UseColourPrograms();
        rig.device.SetRenderState(gpu::RS_ZFUNC, compare);
        auto nearer = BufferOf(Rectangle(-1, -1, 1, 1, 0.2f, 0xFF0000FF));
        // The farther rectangle is drawn second on purpose. In the opposite order the nearer one
        // would win under both comparisons and the test would show nothing.
        auto farther = BufferOf(Rectangle(-0.5f, -0.5f, 0.5f, 0.5f, 0.8f, 0xFFFF0000));
        rig.DrawTriangles(*nearer, 2);
        rig.DrawTriangles(*farther, 2);
        rig.device.EndScene();
        std::vector<uint32_t> pixels = rig.Frame();
        EXPECT_TRUE(ColourNear(PixelAt(pixels, 512, 512), compare == gpu::CMP_ALWAYS ? 0xFFFF0000 : 0xFF0000FF));
        // Pixel 100 is clip -0.8, outside the smaller rectangle, so the nearer colour stays there
        // whichever comparison is set.
        EXPECT_TRUE(ColourNear(PixelAt(pixels, 100, 100), 0xFF0000FF));
    }
}

TEST_F(GpuDeviceGl, TextureFormatsSampleAsDirect3DDoes)
{
    struct Case {
        PixelFormat format;
        std::vector<uint8_t> pixel; // one pixel, or one 4 x 4 block
        uint32_t expected;          // A8R8G8B8
    };
    const Case cases[] = {
        {PF_ARGB8888, {0x30, 0x60, 0x90, 0xC0}, 0xC0906030},
        {PF_XRGB8888, {0x30, 0x60, 0x90, 0x00}, 0xFF906030},
        {PF_RGB565, {0x00, 0xFC}, 0xFFFF8100},
        {PF_ARGB1555, {0x1F, 0xC1}, 0xFF8442FF},
        {PF_ARGB4444, {0x4C, 0xF8}, 0xFF8844CC},
        {PF_L8, {0x80}, 0xFF808080},
        {PF_V8U8, {0x40, 0xC0}, 0xFF8000FF},
        {PF_RGBA16F, {0x00, 0x38, 0x00, 0x34, 0x00, 0x3C, 0x00, 0x3C}, 0xFF8040FF},
        // Red and blue, index 0 everywhere.
        {PF_DXT1, {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0}, 0xFFFF0000},
        // Three-colour block, index 3 everywhere: transparent black, as Direct3D samples it.
        {PF_DXT1, {0x1F, 0x00, 0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF}, 0x00000000},
        {PF_DXT3, {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0xE0, 0x07, 0x00, 0x00, 0, 0, 0, 0}, 0x8800FF00},
        {PF_DXT5, {200, 100, 0, 0, 0, 0, 0, 0, 0x1F, 0x00, 0x00, 0x00, 0, 0, 0, 0}, 0xC80000FF},
    };
    DrawRig rig;
    for (const Case& c : cases) {
        Image image("format");
        ASSERT_TRUE(image.Create(c.format, 4, 4)) << int(c.format);
        ASSERT_EQ(image.storage, STORAGE_TEXTURE);
        LockedLevel locked;
        ASSERT_TRUE(image.Lock(0, locked));
        // A 4 x 4 image in a block format is a single block, so its bytes are copied in one go.
        // Other formats are filled pixel by pixel, with the size of a pixel taken from the length
        // of the case's bytes.
        if (IsBlockFormat(c.format)) {
            std::memcpy(locked.bits, c.pixel.data(), c.pixel.size());
        } else {
            // Rows are found through the pitch, which need not be equal to four pixels.
            for (uint32_t y = 0; y < 4; ++y) {
                for (uint32_t x = 0; x < 4; ++x)
                    std::memcpy(locked.bits + y * locked.pitch + x * c.pixel.size(), c.pixel.data(), c.pixel.size());
            }
        }
        // The level is unlocked before the image is bound and drawn, so the draw finds finished
        // pixels.
        image.Unlock(0);
        rig.device.Clear(gpu::CLEAR_TARGET | gpu::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        rig.device.BeginScene();
        // The image is freed at the end of each round while it is still bound; the device then
        // empties the stage, so the next round starts without it.
        rig.device.SetTexture(0, &image);
        EXPECT_EQ(rig.device.GetTexture(0), &image);
        rig.DrawFullOverlay();
        rig.device.EndScene();
        std::vector<uint32_t> pixels = rig.Frame();
        uint32_t pixel = PixelAt(pixels, 512, 512);
        EXPECT_TRUE(ColourNear(pixel, c.expected)) << "format " << int(c.format);
        // ColourNear looks at red, green and blue only, so alpha needs a check of its own. It
        // matters here: formats without alpha must read as opaque, and the transparent block must
        // give 0.
        EXPECT_NEAR(static_cast<int>(pixel >> 24), static_cast<int>(c.expected >> 24), 2) << "format " << int(c.format);
    }
}

TEST_F(GpuDeviceGl, ChangedPixelsAndBytesReachTheNextDraw)
{
    DrawRig rig;
    Image image("changing");
    ASSERT_TRUE(image.Create(PF_ARGB8888, 2, 2));
    LockedLevel locked;
    // The same image is used for both colours. The second round fails if the device keeps the
    // pixels it took over for the first draw.
    for (uint32_t colour : {0xFF00FF00u, 0xFFFF00FFu}) {
        ASSERT_TRUE(image.Lock(0, locked));
        // The four pixels are written as one run, which fits only as long as the two rows of 8
        // bytes follow each other without a gap.
        for (uint32_t i = 0; i < 4; ++i)
            std::memcpy(locked.bits + i * 4, &colour, 4);
        image.Unlock(0);
        rig.device.Clear(gpu::CLEAR_TARGET | gpu::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        rig.device.BeginScene();
        rig.device.SetTexture(0, &image);
        rig.DrawFullOverlay();
        rig.device.EndScene();
        EXPECT_TRUE(ColourNear(PixelAt(rig.Frame(), 10, 10), colour));
    }

    // A buffer rewritten between draws of one scene: each draw sees the bytes of its time.
    auto buffer = BufferOf(Rectangle(-1, -1, 0, 1, 0.5f, 0xFFFF0000));
    rig.device.Clear(gpu::CLEAR_TARGET | gpu::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    rig.device.BeginScene();
    rig.UseColourPrograms();
    rig.DrawTriangles(*buffer, 2);
    std::vector<ColourVertex> right = Rectangle(0, -1, 1, 1, 0.5f, 0xFF0000FF);
    // The new rectangle has the same six vertices' worth of bytes, so it fits the buffer. It is
    // written between two draws of one scene, before EndScene.
    std::memcpy(buffer->Lock(), right.data(), right.size() * sizeof(ColourVertex));
    buffer->Unlock();
    rig.DrawTriangles(*buffer, 2);
    rig.device.EndScene();
    std::vector<uint32_t> pixels = rig.Frame();
    // Red on the left comes from the bytes before the rewrite, blue on the right from those after
    // it. If the draws read the buffer only at the end of the scene, the left half would be black.
    EXPECT_TRUE(ColourNear(PixelAt(pixels, 200, 500), 0xFFFF0000));
    EXPECT_TRUE(ColourNear(PixelAt(pixels, 800, 500), 0xFF0000FF));
}

TEST_F(GpuDeviceGl, DrawsReachingPastTheirBuffersAreRefused)
{
    DrawRig rig;
    auto vertices = BufferOf(Rectangle(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF));
    auto indices = gpu::IndexBuffer::Create(6 * 2);
    const uint16_t inRange[6] = {0, 1, 2, 3, 4, 5};
    std::memcpy(indices->Lock(), inRange, sizeof(inRange));
    indices->Unlock();
    rig.device.Clear(gpu::CLEAR_TARGET | gpu::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    rig.device.BeginScene();
    rig.UseColourPrograms();
    rig.device.SetStreamSource(0, vertices.get(), 0, sizeof(ColourVertex));
    rig.device.SetIndices(indices.get());
    // The last two arguments are the first index and the number of triangles: two triangles from
    // index 0 use up the six indices exactly.
    EXPECT_EQ(rig.device.DrawIndexedPrimitive(gpu::PT_TRIANGLELIST, 0, 0, 6, 0, 2), gpu::GPU_OK);
    // Starting at index 3, two triangles need indices 3 to 8, but the buffer ends at 5.
    EXPECT_EQ(rig.device.DrawIndexedPrimitive(gpu::PT_TRIANGLELIST, 0, 0, 6, 3, 2), gpu::GPU_FAILED);
    // A base vertex of 1 is added to each index, so index 5 asks for a seventh vertex out of six.
    EXPECT_EQ(rig.device.DrawIndexedPrimitive(gpu::PT_TRIANGLELIST, 1, 0, 6, 0, 2), gpu::GPU_FAILED);
    // Without indices the same limit holds: starting at vertex 1, six vertices reach one past the
    // end.
    EXPECT_EQ(rig.device.DrawPrimitive(gpu::PT_TRIANGLELIST, 1, 2), gpu::GPU_FAILED);
    const uint16_t outOfRange[6] = {0, 1, 2, 3, 4, 600};
    std::memcpy(indices->Lock(), outOfRange, sizeof(outOfRange));
    indices->Unlock();
    // The triangle asked for uses only the first three indices, 0, 1 and 2. The draw is refused
    // all the same, so an index of 600 further on in the buffer is enough.
    EXPECT_EQ(rig.device.DrawIndexedPrimitive(gpu::PT_TRIANGLELIST, 0, 0, 3, 0, 1), gpu::GPU_FAILED);
    rig.device.EndScene();
}

TEST_F(GpuDeviceGl, ObjectsOutliveTheirDeviceAndServeTheNextOne)
{
    // Buffer and image are made before there is any device, and each round builds a new rig and
    // destroys it. Nothing a device stored for them may stop the next one from using them.
    auto buffer = BufferOf(Rectangle(-1, -1, 1, 1, 0.5f, 0xFF20A040));
    auto image = std::make_unique<Image>("kept");
    ASSERT_TRUE(image->Create(PF_ARGB8888, 1, 1));
    for (int round = 0; round < 2; ++round) {
        DrawRig rig;
        rig.device.Clear(gpu::CLEAR_TARGET | gpu::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        rig.device.BeginScene();
        // The image goes to stage 1, which the untextured programs do not use. It is bound so that
        // the image, too, has been in the hands of a device that is then destroyed.
        rig.device.SetTexture(1, image.get());
        rig.UseColourPrograms();
        EXPECT_EQ(rig.DrawTriangles(*buffer, 2), gpu::GPU_OK);
        rig.device.EndScene();
        EXPECT_TRUE(ColourNear(PixelAt(rig.Frame(), 512, 512), 0xFF20A040)) << "round " << round;
    }
    // A texture freed while bound leaves the stage empty.
    DrawRig rig;
    rig.device.SetTexture(0, image.get());
    EXPECT_EQ(rig.device.GetTexture(0), image.get());
    // The device must not keep a pointer to the freed image, so the stage has to read as null and
    // not as the old address.
    image.reset();
    EXPECT_EQ(rig.device.GetTexture(0), nullptr);
}

TEST_F(GpuDeviceGl, RenderTargetsTakeTheDrawingAndReadBackOnTheirOwn)
{
    DrawRig rig;
    // The back buffer gets a colour of its own first, so that the last check can tell whether
    // drawing into the target touched it.
    rig.device.Clear(gpu::CLEAR_TARGET | gpu::CLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    std::unique_ptr<gpu::RenderTarget> target = rig.device.CreateRenderTarget(256, 256);
    ASSERT_NE(target, nullptr);
    rig.device.SetRenderTarget(target.get());
    EXPECT_EQ(rig.device.GetRenderTarget(), target.get());
    rig.device.Clear(gpu::CLEAR_TARGET | gpu::CLEAR_ZBUFFER, 0x00CECECE, 1.0f, 0);
    rig.device.BeginScene();
    rig.UseColourPrograms();
    auto buffer = BufferOf(Rectangle(-1, 0, 0, 1, 0.5f, 0xFFFFFFFF));
    rig.DrawTriangles(*buffer, 2);
    rig.device.EndScene();
    // Null means the back buffer, and GetRenderTarget then returns that buffer and not null.
    rig.device.SetRenderTarget(nullptr);
    EXPECT_EQ(rig.device.GetRenderTarget(), rig.device.BackBuffer());

    LockedLevel locked;
    ASSERT_TRUE(target->LockRect(locked));
    EXPECT_EQ(locked.width, 256u);
    // 256 pixels of 4 bytes each. The offsets below use this pitch to step from row to row.
    EXPECT_EQ(locked.pitch, 1024u);
    uint32_t topLeft = 0;
    uint32_t bottomRight = 0;
    // The locked bits are plain bytes, so a pixel is copied into a word and not read through a
    // cast pointer. Pixel (10, 10) lies in the drawn upper left quarter, (200, 200) in the cleared
    // part.
    std::memcpy(&topLeft, locked.bits + 10 * locked.pitch + 10 * 4, 4);
    std::memcpy(&bottomRight, locked.bits + 200 * locked.pitch + 200 * 4, 4);
    target->UnlockRect();
    EXPECT_TRUE(ColourNear(topLeft, 0xFFFFFFFF));
    EXPECT_TRUE(ColourNear(bottomRight, 0x00CECECE));
    EXPECT_TRUE(ColourNear(PixelAt(rig.Frame(), 10, 10), 0xFF0000FF));
}

TEST_F(GpuDeviceGl, PresentScalesIntoTheHostFramebufferAndReportsLoss)
{
    // Raw GL calls stand in for a host program that owns the framebuffer to present into. Its 200
    // x 100 size differs from the square back buffer in both width and proportions, so presenting
    // has to scale.
    GLuint colour = 0;
    GLuint framebuffer = 0;
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 200, 100);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    {
        DrawRig rig;
        // The device is told the framebuffer's name and size but does not own it; the test deletes
        // it itself at the end.
        rig.device.SetPresentTarget(framebuffer, 200, 100);
        rig.device.Clear(gpu::CLEAR_TARGET | gpu::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        rig.device.BeginScene();
        rig.UseColourPrograms();
        auto buffer = BufferOf(Rectangle(-1, -1, 0, 1, 0.5f, 0xFF00FF00));
        rig.DrawTriangles(*buffer, 2);
        rig.device.EndScene();
        EXPECT_EQ(rig.device.Present(), gpu::GPU_OK);

        uint8_t left[4] = {};
        uint8_t right[4] = {};
        // glReadPixels takes its pixels from whatever is bound for reading, so the host
        // framebuffer is bound first. Column 20 lies in the green left half of 200 columns and
        // column 180 in the right half; in BGRA order, byte 1 is green.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glReadPixels(20, 50, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, left);
        glReadPixels(180, 50, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, right);
        EXPECT_EQ(left[1], 255);
        EXPECT_EQ(right[1], 0);

        // A lost device reports the loss from Present, although the same call succeeded just
        // before.
        rig.device.MarkLost();
        EXPECT_EQ(rig.device.Present(), gpu::GPU_DEVICE_LOST);
    }
    // The rig is gone by now, as its block has ended, so the framebuffer is deleted only after the
    // device presenting into it.
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &colour);
}

TEST_F(GpuDeviceGl, ProgramsMadeBeforeAttachingCompileWithIt)
{
    gpu::Device device;
    // Without an attached device nothing is compiled yet, so even the broken source gives a shader
    // object.
    auto vertex = device.CreateVertexShader(ShaderProgramSource("vs20_Untextured"));
    auto pixel = device.CreatePixelShader(ShaderProgramSource("ps20_Untextured"));
    auto broken = device.CreatePixelShader("void main() { this is not GLSL }");
    ASSERT_TRUE(vertex && pixel && broken);
    // A context is current, so it is the broken shader that makes this fail: attaching compiles
    // the shaders made earlier and refuses if one of them does not compile.
    EXPECT_FALSE(device.Attach());
    // Freeing the broken shader takes it out of the device's reckoning, and the next Attach
    // succeeds with the other two.
    broken.reset();
    ASSERT_TRUE(device.Attach());
    // Once the device is attached, a source is compiled at creation, so the error shows at once as
    // null.
    EXPECT_EQ(device.CreatePixelShader("void main() { neither is this }"), nullptr);
    auto declaration = device.CreateVertexDeclaration(COLOUR_ELEMENTS);
    // No rig is used here, so the matrix, declaration and shaders are set by hand. The draw shows
    // that shaders made before attaching work like those made after it.
    device.SetVertexShaderConstantF(0, IDENTITY_ROWS, 4);
    device.Clear(gpu::CLEAR_TARGET | gpu::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device.BeginScene();
    device.SetVertexDeclaration(declaration.get());
    device.SetVertexShader(vertex.get());
    device.SetPixelShader(pixel.get());
    auto buffer = BufferOf(Rectangle(-1, -1, 1, 1, 0.5f, 0xFF336699));
    device.SetStreamSource(0, buffer.get(), 0, sizeof(ColourVertex));
    EXPECT_EQ(device.DrawPrimitive(gpu::PT_TRIANGLELIST, 0, 2), gpu::GPU_OK);
    device.EndScene();
    EXPECT_TRUE(ColourNear(PixelAt(ReadPixels(*device.BackBuffer()), 512, 512), 0xFF336699));
}

#pragma once

#include "image/image.h"
#include "image/sampler_codes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

// A small device with the semantics of Direct3D 9 that the renderer relies on, carried out on
// OpenGL 3.3 core in whatever context is current. Managed buffers and textures keep their
// content in memory and give the device a copy when they are used, so loading, converting and
// exporting work without any GL context; a device that is not attached to a context records
// state and counts calls but draws nothing.
namespace gpu {

class Device;

enum Result : uint8_t {
    GPU_OK = 0,
    GPU_FAILED = 1,
    GPU_DEVICE_LOST = 2,
};

// Render states and their values, numbered as in Direct3D 9.
enum RenderState : uint8_t {
    RS_ZENABLE,
    RS_FILLMODE,
    RS_ZFUNC,
    RS_CULLMODE,
    RS_ALPHATESTENABLE,
    RS_ALPHAFUNC,
    RS_ALPHAREF,
    RS_ALPHABLENDENABLE,
    RS_SRCBLEND,
    RS_DESTBLEND,
    RS_COUNT,
};

constexpr uint32_t ZB_FALSE = 0;
constexpr uint32_t ZB_TRUE = 1;

constexpr uint32_t FILL_POINT = 1;
constexpr uint32_t FILL_WIREFRAME = 2;
constexpr uint32_t FILL_SOLID = 3;

constexpr uint32_t CULL_NONE = 1;
constexpr uint32_t CULL_CW = 2;
constexpr uint32_t CULL_CCW = 3;

constexpr uint32_t CMP_NEVER = 1;
constexpr uint32_t CMP_LESS = 2;
constexpr uint32_t CMP_EQUAL = 3;
constexpr uint32_t CMP_LESSEQUAL = 4;
constexpr uint32_t CMP_GREATER = 5;
constexpr uint32_t CMP_NOTEQUAL = 6;
constexpr uint32_t CMP_GREATEREQUAL = 7;
constexpr uint32_t CMP_ALWAYS = 8;

constexpr uint32_t BLEND_ZERO = 1;
constexpr uint32_t BLEND_ONE = 2;
constexpr uint32_t BLEND_SRCCOLOR = 3;
constexpr uint32_t BLEND_INVSRCCOLOR = 4;
constexpr uint32_t BLEND_SRCALPHA = 5;
constexpr uint32_t BLEND_INVSRCALPHA = 6;
constexpr uint32_t BLEND_DESTALPHA = 7;
constexpr uint32_t BLEND_INVDESTALPHA = 8;
constexpr uint32_t BLEND_DESTCOLOR = 9;
constexpr uint32_t BLEND_INVDESTCOLOR = 10;
constexpr uint32_t BLEND_SRCALPHASAT = 11;

enum SamplerState : uint8_t {
    SAMP_ADDRESSU,
    SAMP_ADDRESSV,
    SAMP_MAGFILTER,
    SAMP_MINFILTER,
    SAMP_MIPFILTER,
    SAMP_COUNT,
};

// The sampler codes are the images subsystem's, which materials are made with.
using ::TADDRESS_CLAMP;
using ::TADDRESS_MIRROR;
using ::TADDRESS_WRAP;
using ::TEXF_ANISOTROPIC;
using ::TEXF_LINEAR;
using ::TEXF_NONE;
using ::TEXF_POINT;

enum PrimitiveType : uint8_t {
    PT_LINELIST = 2,
    PT_TRIANGLELIST = 4,
    PT_TRIANGLESTRIP = 5,
};

constexpr uint32_t CLEAR_TARGET = 1;
constexpr uint32_t CLEAR_ZBUFFER = 2;

// Vertex element types and usages, numbered as in Direct3D 9. A usage is also the attribute
// location that the programs read it from.
enum DeclType : uint8_t {
    DECLTYPE_FLOAT2 = 1,
    DECLTYPE_FLOAT3 = 2,
    DECLTYPE_D3DCOLOR = 4, // bytes B, G, R, A, normalised
    DECLTYPE_UBYTE4 = 5,
    DECLTYPE_UBYTE4N = 8,
    DECLTYPE_SHORT2N = 9,
    DECLTYPE_SHORT4N = 10,
};

enum DeclUsage : uint8_t {
    DECLUSAGE_POSITION = 0,
    DECLUSAGE_BLENDWEIGHT = 1,
    DECLUSAGE_BLENDINDICES = 2,
    DECLUSAGE_NORMAL = 3,
    DECLUSAGE_TEXCOORD = 5,
    DECLUSAGE_TANGENT = 6,
    DECLUSAGE_BINORMAL = 7,
    DECLUSAGE_COLOR = 10,
};

// One element of stream 0, usage index 0.
struct VertexElement {
    uint16_t offset = 0;
    DeclType type = DECLTYPE_FLOAT3;
    DeclUsage usage = DECLUSAGE_POSITION;
};

// Anything that holds GL objects. The device that uses it tracks it, so either side may go
// first: a dying holder hands its GL names to the device, which deletes them at the start of
// the next scene or clear (when its context is surely current), and a dying device deletes the
// GL objects of the holders that outlive it; those make new ones when a device uses them again.
class DeviceObject {
public:
    DeviceObject() = default;
    DeviceObject(const DeviceObject&) = delete;
    DeviceObject& operator=(const DeviceObject&) = delete;
    virtual ~DeviceObject() = default;

protected:
    friend class Device;
    // Hands the GL names to the owner and leaves it; every holder calls it from its destructor.
    void Detach();
    // Hands the GL names to the owner for deletion and forgets them.
    virtual void QueueDeletes() = 0;

    Device* owner = nullptr;
};

// A managed vertex or index buffer: the bytes in memory are the truth (zero at creation); the
// device copies them before it draws from them after an Unlock.
class Buffer : public DeviceObject {
public:
    // The whole buffer for writing; stays valid until the buffer is destroyed.
    uint8_t* Lock() { return bytes.get(); }
    // Ends a write: the device copy is refreshed before the next draw.
    void Unlock() { ++revision; }
    const uint8_t* Data() const { return bytes.get(); }
    size_t Size() const { return size; }

protected:
    bool Allocate(size_t byteCount);
    void QueueDeletes() override;

private:
    friend class Device;
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
    uint32_t revision = 1;
    uint32_t uploadedRevision = 0;
    size_t uploadedBytes = 0;
    uint32_t glName = 0;
};

class VertexBuffer : public Buffer {
public:
    ~VertexBuffer() override;
    // Null when the size is 0 or the memory cannot be had.
    static std::unique_ptr<VertexBuffer> Create(size_t byteCount);
};

// 16-bit indices.
class IndexBuffer : public Buffer {
public:
    ~IndexBuffer() override;
    static std::unique_ptr<IndexBuffer> Create(size_t byteCount);

private:
    friend class Device;
    // The smallest and largest index, as of rangeRevision: draws that would reach past the
    // vertex buffer are refused.
    uint32_t rangeRevision = 0;
    uint16_t smallestIndex = 0;
    uint16_t largestIndex = 0;
};

class VertexDeclaration : public DeviceObject {
public:
    ~VertexDeclaration() override;
    std::span<const VertexElement> Elements() const { return elements; }

private:
    friend class Device;
    void QueueDeletes() override {}
    std::vector<VertexElement> elements;
};

// A vertex or pixel program in GLSL 330 (the device adds the version line and its prelude).
class Shader : public DeviceObject {
public:
    enum Kind : uint8_t { VERTEX, PIXEL };
    ~Shader() override;
    Kind ShaderKind() const { return kind; }

private:
    friend class Device;
    void QueueDeletes() override;
    Kind kind = VERTEX;
    std::string source;
    uint32_t glName = 0;
    uint32_t serial = 0;
};

// The device copy of a texture Image, kept in Image::deviceTexture; the Image's pixels are the
// truth and are uploaded again whenever its pixelRevision moves on.
class Texture : public DeviceTexture, public DeviceObject {
public:
    explicit Texture(Image& source) : image(source) {}
    ~Texture() override;
    Image& SourceImage() const { return image; }

private:
    friend class Device;
    void QueueDeletes() override;
    Image& image;
    uint32_t glName = 0;
    uint32_t uploadedRevision = 0;
};

// A render target in device memory, 32-bit A8R8G8B8, that can be locked for reading.
class RenderTarget : public DeviceObject {
public:
    ~RenderTarget() override;
    uint32_t Width() const { return width; }
    uint32_t Height() const { return height; }
    // Reads the pixels into memory: A8R8G8B8 words, top row first, no gaps between rows. The
    // bits may be changed and stay valid until UnlockRect; nothing is written back.
    bool LockRect(LockedLevel& locked);
    void UnlockRect();

private:
    friend class Device;
    void QueueDeletes() override;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t framebuffer = 0;
    uint32_t colour = 0;
    std::vector<uint8_t> lockedPixels;
};

// Calls made to the device since the last ResetCounts.
struct DeviceCallCounts {
    uint32_t renderStates = 0;
    uint32_t samplerStates = 0;
    uint32_t textures = 0;
    uint32_t declarations = 0;
    uint32_t shaders = 0;
    uint32_t streams = 0;         // stream sources and index buffers
    uint32_t constantUploads = 0; // SetVertexShaderConstantF
    uint32_t draws = 0;

    // Calls that change device state, constant uploads and draws aside.
    uint32_t StateCalls() const { return renderStates + samplerStates + textures + declarations + shaders + streams; }
};

// What the current GL context offers.
struct ContextInfo {
    bool current = false;        // a GL context is current on this thread
    bool gl33 = false;           // desktop OpenGL 3.3 or later (core or compatibility profile)
    uint32_t maxTextureSize = 0; // GL_MAX_TEXTURE_SIZE
    bool s3tc = false;           // DXT1/3/5 uploads
};

class Device {
public:
    static constexpr uint32_t BACK_BUFFER_SIDE = 1024;
    static constexpr uint32_t STAGE_COUNT = 4;
    static constexpr uint32_t CONSTANT_REGISTERS = 256;
    static constexpr uint32_t PROGRAM_CONSTANTS = 8; // c0..c7 reach the programs

    Device();
    // Destroy the device where its context is current (or after the context is gone).
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    static ContextInfo QueryContext();

    // Attaches to the GL context current on this thread: creates the 1024 x 1024 back buffer
    // with its 16-bit depth buffer and compiles the programs made so far. False when there is
    // no desktop OpenGL 3.3 context or a GL object cannot be made.
    bool Attach();
    bool Attached() const { return gl != nullptr; }
    // The framebuffer Present scales the back buffer into (a widget's default framebuffer);
    // a size of 0 presents nowhere.
    void SetPresentTarget(uint32_t framebuffer, uint32_t width, uint32_t height);
    // The host reports that its context was lost: the next Present gives GPU_DEVICE_LOST.
    void MarkLost() { lost = true; }

    std::unique_ptr<VertexDeclaration> CreateVertexDeclaration(std::span<const VertexElement> elements);
    // Null when an attached device cannot compile the source.
    std::unique_ptr<Shader> CreateVertexShader(const char* source);
    std::unique_ptr<Shader> CreatePixelShader(const char* source);
    // Needs an attached device.
    std::unique_ptr<RenderTarget> CreateRenderTarget(uint32_t width, uint32_t height);

    void SetRenderState(RenderState state, uint32_t value);
    uint32_t GetRenderState(RenderState state) const { return state < RS_COUNT ? renderStates[state] : 0; }
    void SetSamplerState(uint32_t stage, SamplerState state, uint32_t value);
    uint32_t GetSamplerState(uint32_t stage, SamplerState state) const
    {
        return stage < STAGE_COUNT && state < SAMP_COUNT ? samplerStates[stage][state] : 0;
    }
    // A texture Image (null unbinds); the renderer sets each Image it draws with here.
    void SetTexture(uint32_t stage, Image* image);
    // The Image bound to the stage, null when none (or when it was freed since).
    const Image* GetTexture(uint32_t stage) const;
    void SetVertexDeclaration(const VertexDeclaration* declaration);
    void SetVertexShader(const Shader* shader);
    void SetPixelShader(const Shader* shader);
    void SetVertexShaderConstantF(uint32_t startRegister, const float* values, uint32_t registerCount);
    void SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride);
    void SetIndices(IndexBuffer* buffer);
    // Null means the back buffer; the viewport becomes the whole target.
    void SetRenderTarget(RenderTarget* target);
    RenderTarget* GetRenderTarget() { return currentTarget; }
    RenderTarget* BackBuffer() { return backBuffer.get(); }

    Result Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil);
    Result BeginScene();
    Result EndScene();
    // Scales the back buffer into the present target; GPU_DEVICE_LOST once the host lost its
    // context or GL reports a reset.
    Result Present();
    Result DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount);
    Result DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                                uint32_t startIndex, uint32_t primitiveCount);

    const DeviceCallCounts& Counts() const { return counts; }
    void ResetCounts() { counts = {}; }

private:
    friend class DeviceObject;
    friend class Buffer;
    friend class Shader;
    friend class Texture;
    friend class RenderTarget;
    struct Program;
    struct GlState;

    enum GlKind : uint8_t {
        GL_KIND_BUFFER,
        GL_KIND_TEXTURE,
        GL_KIND_SHADER,
        GL_KIND_PROGRAM,
        GL_KIND_FRAMEBUFFER,
        GL_KIND_RENDERBUFFER,
    };

    void Track(DeviceObject* object);
    void Forget(DeviceObject* object);
    // Queues a GL name for deletion at the next scene or clear and sets it to 0; a name of 0
    // has nothing to delete.
    void DeferDelete(GlKind kind, uint32_t& name);
    void DeletePending();
    // The programs, whatever is queued and the device's own objects; the context must be current.
    void DeleteGlObjects();
    std::unique_ptr<Shader> CreateShader(Shader::Kind kind, const char* source);
    bool CompileShader(Shader& shader);
    bool MakeTarget(RenderTarget& target, uint32_t targetWidth, uint32_t targetHeight);
    void ResetGlState();
    void ApplyDirtyState();
    void BindBuffer(uint32_t target, uint32_t name);
    bool UploadBuffer(Buffer& buffer, uint32_t target, size_t neededBytes);
    bool UploadTexture(Texture& texture, uint32_t stage);
    bool IndicesFit(IndexBuffer& buffer, int32_t baseVertex);
    Program* CurrentProgram();
    bool PrepareDraw(size_t vertexBytes);

    bool lost = false;
    bool inScene = false;
    ContextInfo context;
    std::array<uint32_t, RS_COUNT> renderStates = {};
    std::array<std::array<uint32_t, SAMP_COUNT>, STAGE_COUNT> samplerStates = {};
    std::array<Texture*, STAGE_COUNT> textures = {};
    const VertexDeclaration* declaration = nullptr;
    const Shader* vertexShader = nullptr;
    const Shader* pixelShader = nullptr;
    std::array<float, CONSTANT_REGISTERS * 4> constants = {};
    uint32_t constantsRevision = 1;
    VertexBuffer* stream = nullptr;
    uint32_t streamOffset = 0;
    uint32_t streamStride = 0;
    IndexBuffer* indices = nullptr;
    std::unique_ptr<RenderTarget> backBuffer;
    RenderTarget* currentTarget = nullptr;
    uint32_t presentFramebuffer = 0;
    uint32_t presentWidth = 0;
    uint32_t presentHeight = 0;
    // GL-side state; exists while the device is attached.
    std::unique_ptr<GlState> gl;
    std::unordered_set<DeviceObject*> objects;
    std::vector<std::pair<GlKind, uint32_t>> pendingDeletes;
    uint32_t nextShaderSerial = 1;
    DeviceCallCounts counts;
};

} // namespace gpu

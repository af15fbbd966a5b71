/*
 * Carries out Direct3D 9 style device calls with desktop OpenGL 3.3. The setters only record
 * values and mark them dirty; a draw checks its ranges, then PrepareDraw picks the linked program,
 * sends what changed and uploads the buffers and textures it needs. Attach must succeed with a GL
 * context current before anything is drawn, though shaders, declarations and states may be set up
 * earlier. BeginScene, and a Clear outside a scene, set all GL state afresh because the host
 * shares the context, and Present scales the back buffer into the host's framebuffer. GL names to
 * be deleted wait in a list that is emptied at such a reset or when the GL objects go.
 */
#include <epoxy/gl.h>

#include "render/gpu/device.h"

#include "render/gpu/gl_values.h"
#include "render/gpu/program_preludes.h"
#include "render/gpu/texture_formats.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace gpu {
namespace {

// Direct3D's defaults for a device with an automatic depth buffer.
constexpr std::array<uint32_t, RS_COUNT> DEVICE_DEFAULT_RENDER_STATES = {
    ZB_TRUE,       // RS_ZENABLE
    FILL_SOLID,    // RS_FILLMODE
    CMP_LESSEQUAL, // RS_ZFUNC
    CULL_CCW,      // RS_CULLMODE
    0,             // RS_ALPHATESTENABLE
    CMP_ALWAYS,    // RS_ALPHAFUNC
    0,             // RS_ALPHAREF
    0,             // RS_ALPHABLENDENABLE
    BLEND_ONE,     // RS_SRCBLEND
    BLEND_ZERO,    // RS_DESTBLEND
};

// Entries are looked up by SamplerState value, so their order has to follow that enumeration.
constexpr std::array<uint32_t, SAMP_COUNT> DEVICE_DEFAULT_SAMPLER_STATES = {
    TADDRESS_WRAP, // SAMP_ADDRESSU
    TADDRESS_WRAP, // SAMP_ADDRESSV
    TEXF_POINT,    // SAMP_MAGFILTER
    TEXF_POINT,    // SAMP_MINFILTER
    TEXF_NONE,     // SAMP_MIPFILTER
};

constexpr uint32_t DEVICE_ATTRIBUTE_LOCATIONS = 16;
// One bit for each state, so a count of 5 would give binary 11111. The masks are 32 bits wide,
// which the number of states has to stay below.
constexpr uint32_t DEVICE_ALL_RENDER_STATES = (1u << RS_COUNT) - 1;
constexpr uint32_t DEVICE_ALL_SAMPLER_STATES = (1u << SAMP_COUNT) - 1;
// Marks a cached GL binding as unknown.
constexpr GLuint DEVICE_UNKNOWN_BINDING = std::numeric_limits<GLuint>::max();

// Compiles the prelude and the source as one text, in that order, so the source can use what the
// prelude declares. Returns 0 when the shader cannot be made or does not compile, and leaves no GL
// object behind in that case.
GLuint CompileProgramStage(GLenum stage, const char* prelude, const std::string& source)
{
    GLuint shader = glCreateShader(stage);
    if (shader == 0)
        return 0;
    const GLchar* texts[2] = {prelude, source.c_str()};
    glShaderSource(shader, 2, texts, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Blocks of 4 pixels needed to cover a side, rounded up: 5 pixels take 2 blocks. A side of 0 still
// counts as one block.
uint32_t BlockCount(uint32_t side)
{
    return side < 4 ? 1 : (side + 3) / 4;
}

void SetCapability(GLenum capability, bool enabled)
{
    if (enabled)
        glEnable(capability);
    else
        glDisable(capability);
}

} // namespace

// A linked pair of shaders with the uniform values last sent to it. GL keeps uniform values per
// program, so what was sent has to be remembered here and not once for the whole device.
struct Device::Program {
    GLuint name = 0;
    GLint constantsLocation = -1;
    GLint alphaFunctionLocation = -1;
    GLint alphaReferenceLocation = -1;
    uint32_t constantsRevision = 0;
    GLint alphaFunction = -1;
    // A draw computes a reference from 0 to 255, so -1 matches none of them and forces the first
    // upload.
    GLfloat alphaReference = -1.0f;
};

// Everything that exists only while a context is attached: the device's own GL names, the linked
// programs, and a cache of what is bound now. A null gl pointer is how the other methods tell that
// the device is not attached.
struct Device::GlState {
    GLuint vertexArray = 0;
    std::array<GLuint, STAGE_COUNT> samplers = {};
    GLuint depthBuffer = 0;
    // Keyed by the vertex shader's serial in the upper 32 bits and the pixel shader's in the
    // lower. An entry whose name is 0 marks a pair that cannot be used.
    std::unordered_map<uint64_t, Program> programs;
    GLuint boundProgram = DEVICE_UNKNOWN_BINDING;
    std::array<GLuint, STAGE_COUNT> boundTextures = {};
    GLuint boundArrayBuffer = DEVICE_UNKNOWN_BINDING;
    GLuint boundElementBuffer = DEVICE_UNKNOWN_BINDING;
    // The buffer the attribute pointers were set from. glVertexAttribPointer captures the buffer
    // bound at that moment, so binding another one later does not redirect them.
    GLuint layoutBuffer = DEVICE_UNKNOWN_BINDING;
    // Bit n is set while attribute location n is enabled in the vertex array.
    uint32_t enabledAttributes = 0;
    bool layoutDirty = true;
    bool targetDirty = true;
    uint32_t dirtyRenderStates = DEVICE_ALL_RENDER_STATES;
    std::array<uint32_t, STAGE_COUNT> dirtySamplerStates = {};
    // Whether the context can tell of a reset (a lost device).
    bool reportsResets = false;
};

// Makes no GL call, so a device can be built before any context exists.
Device::Device()
{
    renderStates = DEVICE_DEFAULT_RENDER_STATES;
    for (auto& stage : samplerStates)
        stage = DEVICE_DEFAULT_SAMPLER_STATES;
}

// Objects may outlive the device, so each loses its owner here instead of keeping a dangling
// pointer. They queue their deletes before DeleteGlObjects empties the list, and an attached
// device needs its context current at this point.
Device::~Device()
{
    for (DeviceObject* object : objects) {
        object->QueueDeletes();
        object->owner = nullptr;
    }
    objects.clear();
    if (gl)
        DeleteGlObjects();
}

ContextInfo Device::QueryContext()
{
    ContextInfo info;
    // libepoxy answers 0 when no context is current.
    int version = epoxy_gl_version();
    info.current = version != 0;
    if (!info.current)
        return info;
    // libepoxy gives the version as ten times the major plus the minor number, so 33 means 3.3.
    // OpenGL ES is refused whatever its version.
    info.gl33 = epoxy_is_desktop_gl() && version >= 33;
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    info.maxTextureSize = static_cast<uint32_t>(std::max(maxTextureSize, 0));
    info.s3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    return info;
}

// Creates the GL side of the device and may be called again without effect once it has succeeded.
// A failure undoes everything and leaves the device unattached, so a later call can try again.
bool Device::Attach()
{
    if (gl)
        return true;
    context = QueryContext();
    if (!context.gl33)
        return false;
    gl = std::make_unique<GlState>();
    // glGetGraphicsResetStatus is core from OpenGL 4.5 and otherwise comes with this extension;
    // Present calls it only when this flag is set.
    gl->reportsResets = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_KHR_robustness");
    glGenVertexArrays(1, &gl->vertexArray);
    glGenSamplers(STAGE_COUNT, gl->samplers.data());
    glGenRenderbuffers(1, &gl->depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, gl->depthBuffer);
    // The storage has to exist before MakeTarget attaches it, or the framebuffer would not be
    // complete.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, BACK_BUFFER_SIDE, BACK_BUFFER_SIDE);
    backBuffer = std::make_unique<RenderTarget>();
    Track(backBuffer.get());
    bool made = MakeTarget(*backBuffer, BACK_BUFFER_SIDE, BACK_BUFFER_SIDE);
    // Shaders created before the context was there hold only their source, so they are compiled
    // now. After the first failure the others are not tried.
    for (DeviceObject* object : objects) {
        if (auto* shader = dynamic_cast<Shader*>(object))
            made = made && CompileShader(*shader);
    }
    currentTarget = backBuffer.get();
    if (!made) {
        // gl has to live until DeleteGlObjects has run, because deleting the queued names goes
        // through it; only then is it dropped.
        backBuffer.reset();
        for (DeviceObject* object : objects)
            object->QueueDeletes();
        DeleteGlObjects();
        gl.reset();
        currentTarget = nullptr;
        return false;
    }
    ResetGlState();
    return true;
}

// Only records where Present should copy to. A width or height of 0 makes Present skip the copy.
void Device::SetPresentTarget(uint32_t framebuffer, uint32_t width, uint32_t height)
{
    presentFramebuffer = framebuffer;
    presentWidth = width;
    presentHeight = height;
}

// Registers the object without owning it. An object that belonged to another device is detached
// from that one first, so it has one owner at a time.
void Device::Track(DeviceObject* object)
{
    if (object->owner == this)
        return;
    object->Detach();
    object->owner = this;
    objects.insert(object);
}

// Clears each slot that points to the object, so that no later draw reads through a dangling
// pointer. A cleared stream, declaration or shader makes draws fail until a new one is set.
void Device::Forget(DeviceObject* object)
{
    objects.erase(object);
    if (object == stream)
        stream = nullptr;
    if (object == indices)
        indices = nullptr;
    if (object == declaration)
        declaration = nullptr;
    for (Texture*& texture : textures) {
        if (texture != nullptr && static_cast<DeviceObject*>(texture) == object)
            texture = nullptr;
    }
    // Drawing falls back to the back buffer, unless that is the object being forgotten.
    if (object == currentTarget)
        currentTarget = backBuffer.get() == object ? nullptr : backBuffer.get();
    if (auto* shader = dynamic_cast<Shader*>(object)) {
        if (shader == vertexShader)
            vertexShader = nullptr;
        if (shader == pixelShader)
            pixelShader = nullptr;
        if (gl) {
            // A program is of no use once either of its shaders is gone. Both halves of the key
            // can be compared with the one serial because vertex and pixel shaders draw their
            // serials from the same counter.
            std::erase_if(gl->programs, [&](const auto& entry) {
                bool uses = (entry.first >> 32) == shader->serial || (entry.first & 0xFFFFFFFFu) == shader->serial;
                if (uses && entry.second.name != 0)
                    pendingDeletes.emplace_back(GL_KIND_PROGRAM, entry.second.name);
                return uses;
            });
        }
    }
    if (gl) {
        gl->layoutDirty = true;
        gl->targetDirty = true;
    }
}

// Queues the name instead of deleting it, since no GL call is made here. The caller's copy is set
// to 0, so the same name cannot be queued twice; 0 itself is ignored.
void Device::DeferDelete(GlKind kind, uint32_t& name)
{
    if (name != 0)
        pendingDeletes.emplace_back(kind, name);
    name = 0;
}

// Without an attached context the names simply stay queued.
void Device::DeletePending()
{
    if (!gl || pendingDeletes.empty())
        return;
    for (const auto& [kind, name] : pendingDeletes) {
        switch (kind) {
        case GL_KIND_BUFFER:
            glDeleteBuffers(1, &name);
            break;
        case GL_KIND_TEXTURE:
            glDeleteTextures(1, &name);
            break;
        case GL_KIND_SHADER:
            glDeleteShader(name);
            break;
        case GL_KIND_PROGRAM:
            glDeleteProgram(name);
            break;
        case GL_KIND_FRAMEBUFFER:
            glDeleteFramebuffers(1, &name);
            break;
        case GL_KIND_RENDERBUFFER:
            glDeleteRenderbuffers(1, &name);
            break;
        }
    }
    pendingDeletes.clear();
    // GL may hand the freed names out again, so no cached binding can be trusted.
    gl->boundProgram = DEVICE_UNKNOWN_BINDING;
    gl->boundTextures.fill(DEVICE_UNKNOWN_BINDING);
    gl->boundArrayBuffer = DEVICE_UNKNOWN_BINDING;
    gl->boundElementBuffer = DEVICE_UNKNOWN_BINDING;
    gl->layoutBuffer = DEVICE_UNKNOWN_BINDING;
    // Pointers captured from a deleted buffer must be set again even if its successor gets the
    // same name, which a comparison of names would not notice.
    gl->layoutDirty = true;
}

// The programs join the queue first so that one DeletePending covers them too. This leaves gl
// itself in place, with names that are no longer valid, so the caller has to drop it.
void Device::DeleteGlObjects()
{
    for (auto& [key, program] : gl->programs)
        DeferDelete(GL_KIND_PROGRAM, program.name);
    DeletePending();
    glDeleteSamplers(STAGE_COUNT, gl->samplers.data());
    glDeleteVertexArrays(1, &gl->vertexArray);
    glDeleteRenderbuffers(1, &gl->depthBuffer);
}

// A shader that already has a GL name counts as compiled. After a failure the name stays 0, which
// CurrentProgram takes as a pair that cannot be linked.
bool Device::CompileShader(Shader& shader)
{
    if (shader.glName != 0)
        return true;
    bool vertex = shader.kind == Shader::VERTEX;
    shader.glName = CompileProgramStage(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER,
                                        vertex ? VERTEX_PROGRAM_PRELUDE : PIXEL_PROGRAM_PRELUDE, shader.source);
    return shader.glName != 0;
}

std::unique_ptr<VertexDeclaration> Device::CreateVertexDeclaration(std::span<const VertexElement> elements)
{
    // Direct3D refuses a declaration that gives one usage twice or a type it does not know.
    uint32_t usages = 0;
    for (const VertexElement& element : elements) {
        // The usage is checked against the limit before it is used as a shift, which needs a count
        // below 32. For two elements of usage 3, the first sets bit 3 and the second finds it set,
        // so the declaration is refused.
        if (AttributeFormatOf(element.type) == nullptr || element.usage >= DEVICE_ATTRIBUTE_LOCATIONS ||
            (usages & (1u << element.usage)) != 0)
            return nullptr;
        usages |= 1u << element.usage;
    }
    auto created = std::make_unique<VertexDeclaration>();
    created->elements.assign(elements.begin(), elements.end());
    Track(created.get());
    return created;
}

std::unique_ptr<Shader> Device::CreateVertexShader(const char* source)
{
    return CreateShader(Shader::VERTEX, source);
}

std::unique_ptr<Shader> Device::CreatePixelShader(const char* source)
{
    return CreateShader(Shader::PIXEL, source);
}

// Before Attach only the source is kept and the result is not yet known to compile; Attach then
// compiles it and fails if it cannot. With a context attached, a shader that does not compile
// gives null at once.
std::unique_ptr<Shader> Device::CreateShader(Shader::Kind kind, const char* source)
{
    if (source == nullptr)
        return nullptr;
    auto created = std::make_unique<Shader>();
    created->kind = kind;
    created->source = source;
    // Serials are not handed out again when a shader goes, unlike addresses or GL names, so a
    // cached program cannot be mistaken for that of a newer shader.
    created->serial = nextShaderSerial++;
    Track(created.get());
    if (gl && !CompileShader(*created))
        return nullptr;
    return created;
}

// Unlike shaders and declarations, a target cannot be prepared before Attach, because its storage
// is made right here.
std::unique_ptr<RenderTarget> Device::CreateRenderTarget(uint32_t width, uint32_t height)
{
    if (!gl)
        return nullptr;
    auto created = std::make_unique<RenderTarget>();
    Track(created.get());
    if (!MakeTarget(*created, width, height))
        return nullptr;
    return created;
}

// Gives the target its colour storage and framebuffer. The size is checked before any GL name is
// made; if the framebuffer turns out incomplete, the names stay in the target and the caller has
// to discard it.
bool Device::MakeTarget(RenderTarget& target, uint32_t targetWidth, uint32_t targetHeight)
{
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSide);
    if (targetWidth == 0 || targetHeight == 0 || targetWidth > static_cast<uint32_t>(maxSide) ||
        targetHeight > static_cast<uint32_t>(maxSide))
        return false;
    target.width = targetWidth;
    target.height = targetHeight;
    glGenRenderbuffers(1, &target.colour);
    glBindRenderbuffer(GL_RENDERBUFFER, target.colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, static_cast<GLsizei>(targetWidth),
                          static_cast<GLsizei>(targetHeight));
    glGenFramebuffers(1, &target.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target.colour);
    // Every target draws with the one depth buffer, as Direct3D keeps its depth surface
    // when the render target changes; a target larger than it draws without depth.
    if (targetWidth <= BACK_BUFFER_SIDE && targetHeight <= BACK_BUFFER_SIDE)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, gl->depthBuffer);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // The new framebuffer is still bound, so the current target has to be bound again before the
    // next draw.
    gl->targetDirty = true;
    return complete;
}

// The value is kept even when no context is attached, and Attach sends all of them. Calls with an
// unknown state are counted but change nothing. The alpha test states have no GL call of their own
// and reach the shader as uniforms in PrepareDraw.
void Device::SetRenderState(RenderState state, uint32_t value)
{
    ++counts.renderStates;
    if (state >= RS_COUNT)
        return;
    renderStates[state] = value;
    if (gl)
        gl->dirtyRenderStates |= 1u << state;
}

void Device::SetSamplerState(uint32_t stage, SamplerState state, uint32_t value)
{
    ++counts.samplerStates;
    if (stage >= STAGE_COUNT || state >= SAMP_COUNT)
        return;
    samplerStates[stage][state] = value;
    if (gl)
        gl->dirtySamplerStates[stage] |= 1u << state;
}

// Binds the image's device texture, which the image owns and which is made on first use. Pixels
// are not sent here but at the next draw, so changes made to the image in between are still picked
// up. A null image, or one not stored as a texture, empties the stage.
void Device::SetTexture(uint32_t stage, Image* image)
{
    ++counts.textures;
    if (stage >= STAGE_COUNT)
        return;
    if (image == nullptr || image->storage != STORAGE_TEXTURE) {
        textures[stage] = nullptr;
        return;
    }
    auto* texture = dynamic_cast<Texture*>(image->deviceTexture.get());
    if (texture == nullptr) {
        image->deviceTexture = std::make_unique<Texture>(*image);
        texture = static_cast<Texture*>(image->deviceTexture.get());
    }
    Track(texture);
    textures[stage] = texture;
}

const Image* Device::GetTexture(uint32_t stage) const
{
    if (stage >= STAGE_COUNT || textures[stage] == nullptr)
        return nullptr;
    return &textures[stage]->SourceImage();
}

void Device::SetVertexDeclaration(const VertexDeclaration* newDeclaration)
{
    ++counts.declarations;
    declaration = newDeclaration;
    if (gl)
        gl->layoutDirty = true;
}

void Device::SetVertexShader(const Shader* shader)
{
    ++counts.shaders;
    // A shader of the wrong kind is treated like null, and draws then fail until a fitting one is
    // set.
    vertexShader = shader != nullptr && shader->kind == Shader::VERTEX ? shader : nullptr;
}

void Device::SetPixelShader(const Shader* shader)
{
    ++counts.shaders;
    pixelShader = shader != nullptr && shader->kind == Shader::PIXEL ? shader : nullptr;
}

void Device::SetVertexShaderConstantF(uint32_t startRegister, const float* values, uint32_t registerCount)
{
    ++counts.constantUploads;
    // The room left is found by subtraction, since adding start and count could overflow. With 100
    // registers, start 98 takes a count of 2 but not 3; a call that does not fit is dropped whole.
    if (values == nullptr || startRegister >= CONSTANT_REGISTERS || registerCount > CONSTANT_REGISTERS - startRegister)
        return;
    std::memcpy(constants.data() + size_t{startRegister} * 4, values, size_t{registerCount} * 4 * sizeof(float));
    // Programs compare this number with the one they last saw, so each sends the constants again
    // when it is next used.
    ++constantsRevision;
}

// Only stream 0 is supported, and other numbers are counted and ignored. Offset and stride are not
// checked until a draw knows how many vertices it reads.
void Device::SetStreamSource(uint32_t streamNumber, VertexBuffer* buffer, uint32_t offset, uint32_t stride)
{
    ++counts.streams;
    if (streamNumber != 0)
        return;
    if (buffer != nullptr)
        Track(buffer);
    stream = buffer;
    streamOffset = offset;
    streamStride = stride;
    if (gl)
        gl->layoutDirty = true;
}

void Device::SetIndices(IndexBuffer* buffer)
{
    ++counts.streams;
    if (buffer != nullptr)
        Track(buffer);
    indices = buffer;
}

void Device::SetRenderTarget(RenderTarget* target)
{
    if (target != nullptr)
        Track(target);
    // Null selects the back buffer, which is itself null before Attach.
    currentTarget = target != nullptr ? target : backBuffer.get();
    if (gl)
        gl->targetDirty = true;
}

// Brings GL to a known state without relying on anything left by earlier code: it empties the
// delete queue, marks all cached state unknown or dirty, sets the fixed state and then applies the
// recorded states. It needs gl to exist.
void Device::ResetGlState()
{
    DeletePending();
    gl->dirtyRenderStates = DEVICE_ALL_RENDER_STATES;
    gl->dirtySamplerStates.fill(DEVICE_ALL_SAMPLER_STATES);
    gl->boundProgram = DEVICE_UNKNOWN_BINDING;
    gl->boundTextures.fill(DEVICE_UNKNOWN_BINDING);
    gl->boundArrayBuffer = DEVICE_UNKNOWN_BINDING;
    gl->boundElementBuffer = DEVICE_UNKNOWN_BINDING;
    gl->layoutDirty = true;
    gl->targetDirty = true;
    // The host may have changed any of these since the last frame.
    glBindVertexArray(gl->vertexArray);
    // A bound sampler object overrides the texture's own filter and wrap settings, so the recorded
    // stage states apply to whatever texture is bound there.
    for (uint32_t stage = 0; stage < STAGE_COUNT; ++stage)
        glBindSampler(stage, gl->samplers[stage]);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_FRAMEBUFFER_SRGB);
    glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    // Both masks also limit glClear, so a mask left off by the host would keep Clear from working.
    // No render state changes them, which is why setting them here is enough.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glDepthRange(0.0, 1.0);
    glBlendEquation(GL_FUNC_ADD);
    glCullFace(GL_BACK);
    ApplyDirtyState();
}

// Sends only the states marked dirty and clears their marks. A state changed several times between
// draws therefore costs one GL call, with its last value.
void Device::ApplyDirtyState()
{
    if (gl->targetDirty && currentTarget != nullptr) {
        glBindFramebuffer(GL_FRAMEBUFFER, currentTarget->framebuffer);
        glViewport(0, 0, static_cast<GLsizei>(currentTarget->width), static_cast<GLsizei>(currentTarget->height));
        gl->targetDirty = false;
    }
    uint32_t dirty = gl->dirtyRenderStates;
    gl->dirtyRenderStates = 0;
    auto changed = [dirty](RenderState state) { return (dirty & (1u << state)) != 0; };
    if (changed(RS_ZENABLE))
        SetCapability(GL_DEPTH_TEST, renderStates[RS_ZENABLE] != ZB_FALSE);
    if (changed(RS_FILLMODE))
        glPolygonMode(GL_FRONT_AND_BACK, PolygonMode(renderStates[RS_FILLMODE]));
    if (changed(RS_ZFUNC))
        glDepthFunc(CompareFunction(renderStates[RS_ZFUNC]));
    if (changed(RS_CULLMODE)) {
        // Direct3D names the winding that is culled as seen on the screen.
        uint32_t cull = renderStates[RS_CULLMODE];
        // Any value other than the two windings turns culling off.
        bool culls = cull == CULL_CW || cull == CULL_CCW;
        SetCapability(GL_CULL_FACE, culls);
        // ResetGlState has GL cull back faces, so the front face is set to the winding opposite to
        // the culled one.
        if (culls)
            glFrontFace(cull == CULL_CW ? GL_CCW : GL_CW);
    }
    if (changed(RS_ALPHABLENDENABLE))
        SetCapability(GL_BLEND, renderStates[RS_ALPHABLENDENABLE] != 0);
    // One GL call takes both factors, so a change of either sends both.
    if (changed(RS_SRCBLEND) || changed(RS_DESTBLEND))
        glBlendFunc(BlendFactor(renderStates[RS_SRCBLEND]), BlendFactor(renderStates[RS_DESTBLEND]));
    for (uint32_t stage = 0; stage < STAGE_COUNT; ++stage) {
        uint32_t samplerDirty = gl->dirtySamplerStates[stage];
        if (samplerDirty == 0)
            continue;
        gl->dirtySamplerStates[stage] = 0;
        const auto& states = samplerStates[stage];
        GLuint sampler = gl->samplers[stage];
        // GL folds the minification and mipmap filters into one setting, so a change of either
        // rebuilds it from both.
        if ((samplerDirty & ((1u << SAMP_MINFILTER) | (1u << SAMP_MIPFILTER))) != 0)
            glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                                static_cast<GLint>(MinificationFilter(states[SAMP_MINFILTER], states[SAMP_MIPFILTER])));
        if ((samplerDirty & (1u << SAMP_MAGFILTER)) != 0)
            glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                                static_cast<GLint>(MagnificationFilter(states[SAMP_MAGFILTER])));
        if ((samplerDirty & (1u << SAMP_ADDRESSU)) != 0)
            glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressMode(states[SAMP_ADDRESSU])));
        if ((samplerDirty & (1u << SAMP_ADDRESSV)) != 0)
            glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressMode(states[SAMP_ADDRESSV])));
    }
}

// Clears the current render target. Inside a scene the GL state is known and only changes are
// applied; outside one the host may have altered it, so all of it is set again. The last parameter
// is ignored.
Result Device::Clear(uint32_t flags, uint32_t colour, float z, uint32_t)
{
    if (!gl)
        return GPU_FAILED;
    if (inScene)
        ApplyDirtyState();
    else
        ResetGlState();
    GLbitfield mask = 0;
    if ((flags & CLEAR_TARGET) != 0) {
        // The colour is packed as alpha, red, green, blue from the top byte down: 0xFF336699 gives
        // red 51 / 255 = 0.2, green 0.4, blue 0.6 and alpha 1.
        glClearColor(static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
                     static_cast<float>((colour >> 8) & 0xFF) / 255.0f, static_cast<float>(colour & 0xFF) / 255.0f,
                     static_cast<float>(colour >> 24) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & CLEAR_ZBUFFER) != 0) {
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (mask != 0)
        glClear(mask);
    return GPU_OK;
}

// Scenes do not nest: a second call before EndScene fails and leaves the open scene as it is.
Result Device::BeginScene()
{
    if (!gl || inScene)
        return GPU_FAILED;
    ResetGlState();
    inScene = true;
    return GPU_OK;
}

Result Device::EndScene()
{
    if (!gl || !inScene)
        return GPU_FAILED;
    inScene = false;
    return GPU_OK;
}

// Copies the back buffer to the host's framebuffer, stretched to the recorded size. Once a reset
// has been seen the loss is remembered, and each later call reports it without asking GL again.
Result Device::Present()
{
    if (!gl)
        return GPU_FAILED;
    if (lost || (gl->reportsResets && glGetGraphicsResetStatus() != GL_NO_ERROR)) {
        lost = true;
        return GPU_DEVICE_LOST;
    }
    if (presentWidth != 0 && presentHeight != 0 && backBuffer) {
        // A blit obeys the scissor test, so it has to be off or only part of the picture would
        // arrive.
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, backBuffer->framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, presentFramebuffer);
        glBlitFramebuffer(0, 0, BACK_BUFFER_SIDE, BACK_BUFFER_SIDE, 0, 0, static_cast<GLint>(presentWidth),
                          static_cast<GLint>(presentHeight), GL_COLOR_BUFFER_BIT, GL_LINEAR);
        // The host's framebuffer is left bound for reading and drawing alike, so the device's own
        // target must be bound again before it draws.
        glBindFramebuffer(GL_FRAMEBUFFER, presentFramebuffer);
        gl->targetDirty = true;
    }
    glFlush();
    return GPU_OK;
}

// Skips the GL call when the name is already bound. Any target other than GL_ARRAY_BUFFER is taken
// to be the element buffer, so only these two may be passed.
void Device::BindBuffer(uint32_t target, uint32_t name)
{
    GLuint& bound = target == GL_ARRAY_BUFFER ? gl->boundArrayBuffer : gl->boundElementBuffer;
    if (bound == name)
        return;
    glBindBuffer(target, name);
    bound = name;
}

// Brings the first neededBytes of the buffer up to date in GL and leaves it bound. If one draw
// needs 300 bytes and the next 500, the second copies only the 200 bytes from 300 on; a draw that
// then needs 400 copies nothing. A new revision starts again from byte 0.
bool Device::UploadBuffer(Buffer& buffer, uint32_t target, size_t neededBytes)
{
    Track(&buffer);
    if (buffer.glName == 0) {
        glGenBuffers(1, &buffer.glName);
        BindBuffer(target, buffer.glName);
        // Storage is reserved at full size once, without data, so later copies can fill it piece
        // by piece without moving it.
        glBufferData(target, static_cast<GLsizeiptr>(buffer.size), nullptr, GL_DYNAMIC_DRAW);
        buffer.uploadedBytes = 0;
        buffer.uploadedRevision = 0;
        gl->layoutDirty = true;
    } else {
        BindBuffer(target, buffer.glName);
    }
    if (buffer.uploadedRevision != buffer.revision) {
        buffer.uploadedRevision = buffer.revision;
        buffer.uploadedBytes = 0;
    }
    // Only the part a draw reads is copied, so a large buffer with a few lines in it stays cheap.
    neededBytes = std::min(neededBytes, buffer.size);
    if (neededBytes > buffer.uploadedBytes) {
        glBufferSubData(target, static_cast<GLintptr>(buffer.uploadedBytes),
                        static_cast<GLsizeiptr>(neededBytes - buffer.uploadedBytes),
                        buffer.bytes.get() + buffer.uploadedBytes);
        buffer.uploadedBytes = neededBytes;
    }
    return buffer.glName != 0;
}

// Makes the GL texture match the image's pixels and returns false when the stage should have no
// texture. An up-to-date texture returns early without being bound, so the caller has to see to
// the binding.
bool Device::UploadTexture(Texture& texture, uint32_t stage)
{
    Image& image = texture.image;
    if (image.storage != STORAGE_TEXTURE || !image.pixels || image.width == 0 || image.height == 0)
        return false;
    if (texture.glName != 0 && texture.uploadedRevision == image.pixelRevision)
        return true;
    const TextureFormat* format = TextureFormatOf(image.format);
    if (format == nullptr)
        return false;
    glActiveTexture(GL_TEXTURE0 + stage);
    if (texture.glName == 0) {
        glGenTextures(1, &texture.glName);
        glBindTexture(GL_TEXTURE_2D, texture.glName);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        // Only level 0 is supplied. Limiting the range to it keeps the texture complete even when
        // a mipmap filter is chosen.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, format->swizzle);
    } else {
        glBindTexture(GL_TEXTURE_2D, texture.glName);
    }
    // The binding was made without going through PrepareDraw's comparison, so the cache is updated
    // by hand.
    gl->boundTextures[stage] = texture.glName;
    texture.uploadedRevision = image.pixelRevision;
    const GLsizei width = static_cast<GLsizei>(image.width);
    const GLsizei height = static_cast<GLsizei>(image.height);
    std::span<const uint8_t> bytes = image.LevelBytes(0);
    // The host may have left other unpack settings, which would make GL read the rows at wrong
    // places.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (format->compressed && context.s3tc) {
        // Whole blocks are counted even at the edges: a 5 by 5 image with 8-byte blocks needs 2 *
        // 2 * 8 = 32 bytes.
        size_t blockBytes = size_t{BlockCount(image.width)} * BlockCount(image.height) * BlockBytes(image.format);
        if (bytes.size() < blockBytes)
            return false;
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, format->internalFormat, width, height, 0,
                               static_cast<GLsizei>(blockBytes), bytes.data());
        return true;
    }
    // Without S3TC support in the context the image is decoded here and sent uncompressed, at four
    // bytes a pixel.
    if (format->compressed) {
        uint32_t decodedWidth = 0;
        uint32_t decodedHeight = 0;
        std::unique_ptr<uint8_t[]> decoded = image.DecodeToArgb(0, decodedWidth, decodedHeight);
        if (!decoded)
            return false;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(decodedWidth),
                     static_cast<GLsizei>(decodedHeight), 0, GL_BGRA, GL_UNSIGNED_BYTE, decoded.get());
        return true;
    }
    uint32_t pitch = image.LevelPitch(0);
    size_t rowBytes = size_t{image.width} * format->bytesPerPixel;
    // GL takes the row length in pixels, so the pitch must be a whole number of them. The last row
    // needs no padding: 3 pixels of 4 bytes with a pitch of 16 and 2 rows need 16 + 12 = 28 bytes.
    // The height is not 0 here, so height - 1 does not wrap.
    if (pitch < rowBytes || pitch % format->bytesPerPixel != 0 ||
        bytes.size() < size_t{pitch} * (image.height - 1) + rowBytes)
        return false;
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / format->bytesPerPixel));
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format->internalFormat), width, height, 0, format->pixelFormat,
                 format->pixelType, bytes.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return true;
}

// Finds or links the program for the two current shaders, which must both be set. Returns null for
// a pair that cannot be linked. The pointer stays valid while other programs are added, because an
// unordered_map does not move its elements.
Device::Program* Device::CurrentProgram()
{
    // Vertex serial 3 with pixel serial 5 gives the key 0x300000005.
    uint64_t key = uint64_t{vertexShader->serial} << 32 | pixelShader->serial;
    auto found = gl->programs.find(key);
    if (found != gl->programs.end())
        return found->second.name != 0 ? &found->second : nullptr;
    // A pair that does not link is remembered as such, so it is not tried at every draw.
    Program& program = gl->programs[key];
    if (vertexShader->glName == 0 || pixelShader->glName == 0)
        return nullptr;
    GLuint name = glCreateProgram();
    glAttachShader(name, vertexShader->glName);
    glAttachShader(name, pixelShader->glName);
    glLinkProgram(name);
    GLint linked = GL_FALSE;
    glGetProgramiv(name, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        glDeleteProgram(name);
        return nullptr;
    }
    program.name = name;
    program.constantsLocation = glGetUniformLocation(name, PROGRAM_CONSTANTS_UNIFORM);
    program.alphaFunctionLocation = glGetUniformLocation(name, PROGRAM_ALPHA_FUNCTION_UNIFORM);
    program.alphaReferenceLocation = glGetUniformLocation(name, PROGRAM_ALPHA_REFERENCE_UNIFORM);
    // glUniform1i writes to the program in use, so this one has to be made current before its
    // samplers are set.
    glUseProgram(name);
    gl->boundProgram = name;
    for (uint32_t stage = 0; stage < STAGE_COUNT; ++stage) {
        GLint sampler = glGetUniformLocation(name, PROGRAM_SAMPLER_UNIFORMS[stage]);
        // The location is -1 when the shader does not use that sampler. The stage numbers are set
        // just once, because the program keeps them.
        if (sampler >= 0)
            glUniform1i(sampler, static_cast<GLint>(stage));
    }
    return &program;
}

// Tells whether the buffer's indices, moved by baseVertex, stay inside the vertex stream. The
// smallest and largest index are found once per revision over the whole buffer, so an index
// outside the drawn part can refuse the draw too. The caller must have checked that a stream is
// set and its stride is not 0.
bool Device::IndicesFit(IndexBuffer& buffer, int32_t baseVertex)
{
    if (buffer.rangeRevision != buffer.revision) {
        const size_t count = buffer.size / 2;
        uint16_t smallest = std::numeric_limits<uint16_t>::max();
        uint16_t largest = 0;
        for (size_t i = 0; i < count; ++i) {
            uint16_t index = 0;
            std::memcpy(&index, buffer.bytes.get() + i * 2, 2);
            smallest = std::min(smallest, index);
            largest = std::max(largest, index);
        }
        buffer.smallestIndex = count == 0 ? 0 : smallest;
        buffer.largestIndex = largest;
        buffer.rangeRevision = buffer.revision;
    }
    // An offset beyond the end leaves 0 bytes instead of wrapping round to a huge number.
    const size_t streamBytes = stream->size - std::min<size_t>(streamOffset, stream->size);
    const int64_t vertexCount = static_cast<int64_t>(streamBytes / streamStride);
    // With 100 vertices and a largest index of 49, a baseVertex of 50 reaches vertex 99 and fits,
    // while 51 reaches 100 and does not. The sums are 64-bit so that they cannot overflow.
    return int64_t{buffer.smallestIndex} + baseVertex >= 0 && int64_t{buffer.largestIndex} + baseVertex < vertexCount;
}

// Brings GL in line with the recorded state for one draw, and needs a stream to be set. The
// program is made current before its uniforms are sent, and the buffers get their GL names before
// the vertex layout refers to them. vertexBytes says how much of the stream the draw may read from
// its start.
bool Device::PrepareDraw(size_t vertexBytes)
{
    if (vertexShader == nullptr || pixelShader == nullptr || declaration == nullptr || currentTarget == nullptr)
        return false;
    Program* program = CurrentProgram();
    if (program == nullptr)
        return false;
    if (gl->boundProgram != program->name) {
        glUseProgram(program->name);
        gl->boundProgram = program->name;
    }
    if (program->constantsLocation >= 0 && program->constantsRevision != constantsRevision) {
        glUniform4fv(program->constantsLocation, PROGRAM_CONSTANTS, constants.data());
        program->constantsRevision = constantsRevision;
    }
    // The core profile has no fixed alpha test, so the shader is told the comparison to make; 0
    // stands for a disabled test.
    GLint alphaFunction = renderStates[RS_ALPHATESTENABLE] != 0 ? static_cast<GLint>(renderStates[RS_ALPHAFUNC]) : 0;
    if (program->alphaFunctionLocation >= 0 && program->alphaFunction != alphaFunction) {
        glUniform1i(program->alphaFunctionLocation, alphaFunction);
        program->alphaFunction = alphaFunction;
    }
    // Only the low byte counts, so 0x180 becomes 128.
    GLfloat alphaReference = static_cast<GLfloat>(renderStates[RS_ALPHAREF] & 0xFF);
    if (program->alphaReferenceLocation >= 0 && program->alphaReference != alphaReference) {
        glUniform1f(program->alphaReferenceLocation, alphaReference);
        program->alphaReference = alphaReference;
    }
    ApplyDirtyState();
    for (uint32_t stage = 0; stage < STAGE_COUNT; ++stage) {
        Texture* texture = textures[stage];
        // UploadTexture may already have bound the texture and updated the cache, in which case
        // the comparison below finds nothing left to do. A stage without a usable texture is bound
        // to 0, so it does not keep the one from an earlier draw.
        GLuint name = texture != nullptr && UploadTexture(*texture, stage) ? texture->glName : 0;
        if (gl->boundTextures[stage] != name) {
            glActiveTexture(GL_TEXTURE0 + stage);
            glBindTexture(GL_TEXTURE_2D, name);
            gl->boundTextures[stage] = name;
        }
    }
    if (!UploadBuffer(*stream, GL_ARRAY_BUFFER, vertexBytes))
        return false;
    if (indices != nullptr && !UploadBuffer(*indices, GL_ELEMENT_ARRAY_BUFFER, indices->size))
        return false;
    if (gl->layoutDirty || gl->layoutBuffer != stream->glName) {
        // The stream must be the bound array buffer, because each pointer set below captures it.
        BindBuffer(GL_ARRAY_BUFFER, stream->glName);
        uint32_t enabled = 0;
        for (const VertexElement& element : declaration->elements) {
            const AttributeFormat* format = AttributeFormatOf(element.type);
            // The element's offset is added to the stream's, so 64 and 12 start the attribute at
            // byte 76. The format is not null, since CreateVertexDeclaration refuses unknown
            // types.
            glVertexAttribPointer(element.usage, format->size, format->component, format->normalised,
                                  static_cast<GLsizei>(streamStride),
                                  reinterpret_cast<const void*>(uintptr_t{streamOffset} + element.offset));
            enabled |= 1u << element.usage;
        }
        for (uint32_t location = 0; location < DEVICE_ATTRIBUTE_LOCATIONS; ++location) {
            uint32_t bit = 1u << location;
            // Only differences are sent: going from locations 0, 1 and 2 to 0 and 2 disables just
            // location 1.
            if ((enabled & bit) != 0 && (gl->enabledAttributes & bit) == 0)
                glEnableVertexAttribArray(location);
            else if ((enabled & bit) == 0 && (gl->enabledAttributes & bit) != 0)
                glDisableVertexAttribArray(location);
        }
        gl->enabledAttributes = enabled;
        gl->layoutBuffer = stream->glName;
        gl->layoutDirty = false;
    }
    return true;
}

// Counts the call, then does nothing and reports success when the device is not attached or there
// is nothing to draw. A draw that reads past the stream is refused before GL sees it.
Result Device::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount)
{
    ++counts.draws;
    if (!gl || primitiveCount == 0)
        return GPU_OK;
    const uint32_t vertices = PrimitiveVertices(type, primitiveCount);
    if (stream == nullptr || streamStride == 0)
        return GPU_FAILED;
    // First byte after the last vertex read: with offset 0, start 10, 6 vertices and a stride of
    // 20 it is 320. The sum is 64-bit so that large arguments cannot wrap and pass the check, and
    // it also limits how much is uploaded.
    const uint64_t end = uint64_t{streamOffset} + (uint64_t{startVertex} + vertices) * streamStride;
    if (end > stream->size || !PrepareDraw(static_cast<size_t>(end)))
        return GPU_FAILED;
    glDrawArrays(PrimitiveMode(type), static_cast<GLint>(startVertex), static_cast<GLsizei>(vertices));
    return GPU_OK;
}

// The two unnamed parameters are ignored; IndicesFit works out the index range from the buffer's
// contents instead.
Result Device::DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t, uint32_t, uint32_t startIndex,
                                    uint32_t primitiveCount)
{
    ++counts.draws;
    if (!gl || primitiveCount == 0)
        return GPU_OK;
    const uint32_t count = PrimitiveVertices(type, primitiveCount);
    if (stream == nullptr || streamStride == 0 || indices == nullptr)
        return GPU_FAILED;
    // Indices take 2 bytes each, so a start of 6 and a count of 6 need 24 bytes.
    if ((uint64_t{startIndex} + count) * 2 > indices->size || !IndicesFit(*indices, baseVertex))
        return GPU_FAILED;
    // The whole stream is uploaded, since the vertices read depend on the indices and not on a
    // simple end position.
    if (!PrepareDraw(stream->size))
        return GPU_FAILED;
    // With an element buffer bound, the pointer argument is a byte offset into it. GL adds
    // baseVertex to each index itself, so the stored indices stay unchanged.
    glDrawElementsBaseVertex(PrimitiveMode(type), static_cast<GLsizei>(count), GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(uintptr_t{startIndex} * 2), baseVertex);
    return GPU_OK;
}

} // namespace gpu

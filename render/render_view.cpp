/*
 * Runs the renderer's life and its frames. CreateDevice checks the graphics context, attaches the
 * device and fills the stores, while StartOffline fills the stores alone and AttachDevice can join
 * them to a context later. Tick moves the animation on from the clock and calls DrawFrame, which
 * draws the flat preview first and the model over it; a false result makes Tick rebuild device and
 * stores. The transforms are shared state: SetTransforms changes them between draws, and the
 * constant callbacks registered in CreateStores read them when they are called.
 */
#include "render/render_view.h"

#include "foundation/bounded_string.h"
#include "platform/message_sink.h"
#include "render/shader_programs.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace {

constexpr const char* RENDER_MESSAGE_CAPTION = "Error!";
constexpr const char* RENDER_MESSAGE_NO_DEVICE = "This Program Requires Direct X 9.0c";
constexpr const char* RENDER_MESSAGE_NO_SHADERS = "This Program Requires Pixel Shader 2.0";
constexpr const char* RENDER_MESSAGE_DEVICE_FAILED = "Error Creating Direct X 9.0 Device.";
constexpr const char* RENDER_MESSAGE_STORES_FAILED = "Error Initialising Renderer.";

constexpr uint32_t RENDER_MODEL_BOX_COLOUR = 0xFF00FF00;
constexpr uint32_t RENDER_MESH_BOX_COLOUR = 0xFF008000;
constexpr uint32_t RENDER_SPHERE_COLOUR = 0xFF0000FF;
constexpr float RENDER_STATIC_AXES = 0.5f;
constexpr float RENDER_DYNAMIC_AXES = 0.75f;
constexpr const char* RENDER_OVERLAY_FACE = "Verdana";
constexpr uint32_t RENDER_OVERLAY_POINTS = 32;
constexpr uint32_t RENDER_OVERLAY_QUADS = 16;
// The view pixels that the checker backdrop's texture coordinates 0..1 span ("ps20_Checker").
constexpr float RENDER_BACKDROP_EXTENT = 4096.0f;

// Direction of the light of the lit programs, and the turn of the skinned programs' light.
constexpr float RENDER_LIGHT_DIRECTION[4] = {0.0f, 0.5f, -1.0f, 0.0f};
constexpr float RENDER_SKINNED_LIGHT_ANGLE = 5.7595868f;

// Every message of the device's creation goes through a buffer of 256 characters.
void ShowRenderMessage(const char* text)
{
    char message[256];
    CopyBounded(message, sizeof(message) - 1, text);
    platform::ShowMessage(RENDER_MESSAGE_CAPTION, message);
}

uint32_t WriteRows(float* scratch, const Matrix44& matrix, uint32_t rows)
{
    std::memcpy(scratch, matrix.m, size_t{rows} * 4 * sizeof(float));
    return rows;
}

// c0..c3 the world-view-projection, c4..c6 the world, c7 the light direction.
uint32_t WriteLitConstants(float* scratch, const RenderTransforms& transforms, const float (&light)[4])
{
    // Four rows take floats 0 to 15 and three rows 16 to 27, so the light starts at 28, and 32
    // floats make 8 constants.
    WriteRows(scratch, transforms.currentWorldViewProjection, 4);
    WriteRows(scratch + 16, transforms.currentWorld, 3);
    std::memcpy(scratch + 28, light, sizeof(light));
    return 8;
}

uint32_t SteadyMilliseconds()
{
    auto elapsed = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

} // namespace

RendererStores::RendererStores()
    : programs(device, shaders), materialStates(device, programs, materials, textures),
      drawer(device, programs, materialStates, materials, meshes, models), lines(device, programs),
      overlay(device, programs, materialStates, textures)
{
}

RenderView::RenderView() : clock(SteadyMilliseconds)
{
}

RenderView::~RenderView()
{
    DestroyDevice();
}

bool RenderView::Start()
{
    return CreateDevice();
}

// No context is checked and nothing is attached, so DrawFrame returns false until AttachDevice has
// run. Tick answers that false by rebuilding the stores, so AttachDevice has to come before Tick
// if what the stores hold is to be kept.
bool RenderView::StartOffline()
{
    DestroyDevice();
    renderer = std::make_unique<RendererStores>();
    return CreateStores();
}

void RenderView::Shutdown()
{
    DestroyDevice();
}

// The values are kept here as well as passed on, because a device made later takes them from these
// members in AttachToContext.
void RenderView::SetPresentTarget(uint32_t framebuffer, uint32_t width, uint32_t height)
{
    presentFramebuffer = framebuffer;
    presentWidth = width;
    presentHeight = height;
    if (renderer)
        renderer->device.SetPresentTarget(framebuffer, width, height);
}

bool RenderView::CreateDevice()
{
    if (!CheckContext())
        return false;
    renderer = std::make_unique<RendererStores>();
    // The limits go in before CreateStores, which already makes a texture for the overlay's
    // glyphs.
    TakeTextureLimits();
    if (!AttachToContext())
        return false;
    if (!CreateStores()) {
        ShowRenderMessage(RENDER_MESSAGE_STORES_FAILED);
        return false;
    }
    renderer->device.SetRenderState(gpu::RS_ZENABLE, gpu::ZB_TRUE);
    return true;
}

// Without stores this is a full CreateDevice, and with an attached device nothing happens. Stores
// made by StartOffline are kept and joined to the current context, so what was loaded into them
// survives.
bool RenderView::AttachDevice()
{
    if (!renderer)
        return CreateDevice();
    if (renderer->device.Attached())
        return true;
    if (!CheckContext())
        return false;
    TakeTextureLimits();
    if (!AttachToContext())
        return false;
    renderer->device.SetRenderState(gpu::RS_ZENABLE, gpu::ZB_TRUE);
    return true;
}

void RenderView::TakeTextureLimits()
{
    gpu::ContextInfo context = gpu::Device::QueryContext();
    RendererValues& values = renderer->textures.Renderer();
    values.maxTextureWidth = std::min(context.maxTextureSize, RendererValues::TEXTURE_SIDE_LIMIT);
    values.maxTextureHeight = values.maxTextureWidth;
}

bool RenderView::CheckContext()
{
    gpu::ContextInfo context = gpu::Device::QueryContext();
    if (!context.current) {
        ShowRenderMessage(RENDER_MESSAGE_NO_DEVICE);
        return false;
    }
    if (!context.gl33) {
        ShowRenderMessage(RENDER_MESSAGE_NO_SHADERS);
        return false;
    }
    return true;
}

bool RenderView::AttachToContext()
{
    if (!renderer->device.Attach()) {
        ShowRenderMessage(RENDER_MESSAGE_DEVICE_FAILED);
        return false;
    }
    renderer->device.SetPresentTarget(presentFramebuffer, presentWidth, presentHeight);
    return true;
}

bool RenderView::CreateStores()
{
    RendererStores& stores = *renderer;
    // Every store is attempted, so that the registrations keep their fixed order and indices.
    bool made = stores.Init();
    auto matrix = [this](float* scratch) { return WriteRows(scratch, currentWorldViewProjection, 4); };
    auto lit = [this](float* scratch) { return WriteLitConstants(scratch, *this, RENDER_LIGHT_DIRECTION); };
    auto skinnedLit = [this](float* scratch) {
        // The sine is about -0.5 and the cosine about 0.866, so the light is (-0.5, 0, -0.866, 0),
        // of length 1.
        const float light[4] = {std::sin(RENDER_SKINNED_LIGHT_ANGLE), 0.0f, -std::cos(RENDER_SKINNED_LIGHT_ANGLE),
                                0.0f};
        return WriteLitConstants(scratch, *this, light);
    };
    const ConstantsCallback callbacks[] = {matrix, lit, skinnedLit};
    // CreatePrograms stands on the left so that it runs even when Init failed; the other way
    // round, && would skip it.
    made = stores.programs.CreatePrograms() && made;
    // program.constants is an index into the array above: 0 the matrix alone, 1 lit, 2 skinned and
    // lit. The order there and the numbers in the program list have to agree.
    for (const VertexProgramInfo& program : VertexPrograms())
        stores.programs.SetConstants(stores.shaders.Find(program.name, SHADER_VERTEX_BASE), callbacks[program.constants]);
    stores.materialStates.Init();
    currentWorldViewProjection = Matrix44::Identity();
    // Both results go into variables first, so a failed overlay does not keep the lines from being
    // initialised.
    bool overlayMade = stores.overlay.Init(RENDER_OVERLAY_QUADS, RENDER_OVERLAY_FACE, RENDER_OVERLAY_POINTS);
    bool linesMade = stores.lines.Init();
    return made && overlayMade && linesMade;
}

// Does nothing without a renderer, so Shutdown and then the destructor may both call it. The
// overlay and the lines hold on to the device and the programs, so they go first; the device
// itself goes with the renderer at the end.
void RenderView::DestroyDevice()
{
    if (!renderer)
        return;
    RendererStores& stores = *renderer;
    stores.overlay.Shutdown();
    stores.lines.Shutdown();
    stores.Shutdown();
    stores.programs.Shutdown();
    renderer.reset();
}

// The new stores hold just what CreateStores registers, so models and textures loaded earlier are
// gone. The count grows even when CreateDevice fails.
void RenderView::RecoverDevice()
{
    DestroyDevice();
    CreateDevice();
    ++recoveries;
}

uint8_t RenderView::FrameFlags() const
{
    uint8_t flags = 0;
    if (showBoundingBox)
        flags |= FRAME_BOUNDING_BOX;
    if (showBoundingSphere)
        flags |= FRAME_BOUNDING_SPHERE;
    if (showTransforms)
        flags |= FRAME_TRANSFORMS;
    if (showBones)
        flags |= FRAME_BONES;
    if (showUnusedBones)
        flags |= FRAME_UNUSED_BONES;
    // The two hide flags are inverted settings, so flags of 0 draw the static and dynamic
    // instances and no helper lines.
    if (!showStatic)
        flags |= FRAME_HIDE_STATIC;
    if (!showDynamic)
        flags |= FRAME_HIDE_DYNAMIC;
    return flags;
}

void RenderView::Tick()
{
    SetViewFromEye(eye);
    SetModelRotation(angles);
    AdvanceAnimation();
    uint8_t flags = FrameFlags();
    if (renderer)
        renderer->device.SetRenderState(gpu::RS_FILLMODE, wireframe ? gpu::FILL_WIREFRAME : gpu::FILL_SOLID);
    if (!DrawFrame(flags))
        RecoverDevice();
}

void RenderView::PlayAnimation(int32_t animation)
{
    currentAnimation = animation;
    animationFrame = 0;
    animationStart = clock();
}

// Falls back to the default for a rate of 0, because NextAnimationFrameDelay divides by the rate.
uint32_t RenderView::AnimationRate() const
{
    uint32_t rate = renderer ? renderer->skeletons.FrameRate(currentAnimation) : 0;
    return rate != 0 ? rate : DEFAULT_ANIMATION_RATE;
}

// ShownModel returns null without a renderer, so it has to be tested before the skeletons are
// asked. An animation of one frame does not count as playing.
bool RenderView::AnimationPlaying()
{
    return currentAnimation != -1 && ShownModel() != nullptr && renderer->skeletons.FrameCount(currentAnimation) > 1;
}

void RenderView::AdvanceAnimation()
{
    if (!AnimationPlaying())
        return;
    uint64_t elapsed = clock() - animationStart;
    // Counted from the start time rather than tick by tick, so a slow frame skips poses instead of
    // slowing the motion. After 1234 ms at 30 a second, 37 frames have passed; in an animation of
    // 20 that is frame 17. AnimationPlaying has ruled out a count of 0.
    animationFrame = static_cast<uint32_t>(elapsed * AnimationRate() / 1000 %
                                           renderer->skeletons.FrameCount(currentAnimation));
}

uint32_t RenderView::NextAnimationFrameDelay() const
{
    uint64_t elapsed = clock() - animationStart;
    uint64_t rate = AnimationRate();
    // The first millisecond at which the frame count since the start has grown by one.
    uint64_t next = elapsed * rate / 1000 + 1;
    // Rounded up, as the frame has not changed a millisecond earlier. At 40 ms and 30 a second one
    // frame has passed, the second is due at (2000 + 29) / 30 = 67 ms, and the delay is 27; it is
    // at least 1.
    uint64_t due = (next * 1000 + rate - 1) / rate;
    return static_cast<uint32_t>(due - elapsed);
}

bool RenderView::DrawFrame(uint8_t flags)
{
    if (!renderer || !renderer->device.Attached())
        return false;
    gpu::Device& device = renderer->device;
    device.Clear(gpu::CLEAR_TARGET | gpu::CLEAR_ZBUFFER, clearColour, 1.0f, 0);
    if (device.BeginScene() == gpu::GPU_OK) {
        DrawPreview();
        DrawModel(flags);
        device.EndScene();
        ++renderer->textures.Renderer().frameCounter;
    }
    // Present runs even when BeginScene failed, since its result is what tells of a lost device;
    // its other errors do not make this return false.
    return device.Present() != gpu::GPU_DEVICE_LOST;
}

// Goes from quad 0 to its material, to the texture in stage 0, to the image; a break on the way,
// or an image with a side of 0, means no preview. Needs a renderer, which PreviewSizes and
// DrawFrame check first.
const Image* RenderView::PreviewImage()
{
    Render2d& overlay = renderer->overlay;
    if (overlay.quadCount == 0 || overlay.quads[0].material == -1)
        return nullptr;
    const Material* material = renderer->materials.Get(overlay.quads[0].material);
    const Image* image = material != nullptr ? renderer->textures.Find(material->stages[0].texture) : nullptr;
    return image != nullptr && image->width != 0 && image->height != 0 ? image : nullptr;
}

PictureView RenderView::PreviewSizes()
{
    const Image* image = renderer ? PreviewImage() : nullptr;
    return {image != nullptr ? image->width : 0, image != nullptr ? image->height : 0, static_cast<float>(viewWidth),
            static_cast<float>(viewHeight)};
}

void RenderView::DrawPreview()
{
    const Image* image = PreviewImage();
    if (image == nullptr)
        return;
    Render2d& overlay = renderer->overlay;
    OverlayQuad& quad = overlay.quads[0];
    const PictureView sizes = PreviewSizes();
    const PictureRectangle shown = PlacePicture(picture, sizes);
    if (shown.x1 <= shown.x0)
        return;
    // Fractions of the view and of the textures, so within 0..1; past the checker's extent
    // its last squares run on.
    auto units = [](float fraction) {
        return static_cast<int16_t>(std::clamp(std::trunc(fraction * Render2d::UNIT), 0.0f, float{Render2d::UNIT}));
    };
    quad.x0 = units(shown.x0);
    quad.y0 = units(shown.y0);
    // The far corners are the near ones and the size, so that the size in units does not
    // depend on where the picture lies.
    quad.x1 = static_cast<int16_t>(quad.x0 + units(shown.x1 - shown.x0));
    quad.y1 = static_cast<int16_t>(quad.y0 + units(shown.y1 - shown.y0));
    quad.s0 = units(shown.s0);
    quad.t0 = units(shown.t0);
    quad.s1 = units(shown.s1);
    quad.t1 = units(shown.t1);
    if (alphaCheckerMaterial != -1) {
        // The checker's squares stay put on the view: its coordinates are view pixels.
        OverlayQuad backdrop = quad;
        backdrop.material = alphaCheckerMaterial;
        // In a view 800 pixels wide, a left edge at 0.25 is pixel 200, and 200 / 4096 gives 1599
        // units.
        backdrop.s0 = units(shown.x0 * sizes.viewWidth / RENDER_BACKDROP_EXTENT);
        backdrop.t0 = units(shown.y0 * sizes.viewHeight / RENDER_BACKDROP_EXTENT);
        backdrop.s1 = units(shown.x1 * sizes.viewWidth / RENDER_BACKDROP_EXTENT);
        backdrop.t1 = units(shown.y1 * sizes.viewHeight / RENDER_BACKDROP_EXTENT);
        // Drawn before the picture, whose transparent parts then blend over it.
        overlay.DrawQuad(backdrop);
    }
    overlay.Draw();
}

// The view is multiplied into the world matrix here, and the view passed on is the identity. An
// instance with index -1 still gets its axes. The transforms are left changed, for the caller to
// set again.
void RenderView::DrawInstances(std::span<const SceneInstance> list, float axesSize, bool showAxes)
{
    for (const SceneInstance& instance : list) {
        if (instance.modelIndex != -1) {
            Matrix44 placed = Matrix44::Multiply(Matrix44::FromAffine(instance.matrix), modelRotation);
            Matrix44 world = Matrix44::Multiply(placed, viewMatrix);
            SetTransforms(world, Matrix44::Identity(), projection);
            renderer->drawer.DrawModel(instance.modelIndex, {}, 0);
            renderer->drawer.DrawModel(instance.modelIndex, {}, 1);
        }
        // The axes take the instance's own translation, since the lines already have the model's
        // matrix from Begin.
        if (showAxes)
            renderer->lines.AddAxes(instance.matrix.Translation(), axesSize, false);
    }
}

Model* RenderView::ShownModel()
{
    if (!renderer || currentModel < 0 || currentModel >= static_cast<int32_t>(ModelTable::MODEL_TABLE_CAPACITY))
        return nullptr;
    Model* model = renderer->models.Get(currentModel);
    return model != nullptr && model->InUse() ? model : nullptr;
}

void RenderView::DrawModel(uint8_t flags)
{
    RendererStores& stores = *renderer;
    Model* model = ShownModel();
    if (model == nullptr)
        return;
    SetTransforms(modelRotation, viewMatrix, projection);
    // The lines take the model's matrix now, before DrawInstances changes the transforms; they are
    // collected from here on, until Flush at the end.
    stores.lines.Begin(currentWorldViewProjection);
    std::vector<Matrix43> skin;
    const bool animated = currentAnimation != -1;
    // A frame beyond the animation's end (another animation was chosen) poses its first.
    const uint32_t frame = animationFrame < stores.skeletons.FrameCount(currentAnimation) ? animationFrame : 0;
    if (animated)
        skin = stores.skeletons.ComputeSkinMatrices(currentAnimation, frame);
    stores.drawer.DrawModel(currentModel, skin, 0);
    skin.clear();
    if ((flags & FRAME_BOUNDING_BOX) != 0) {
        if (!model->BoxComputed())
            model->ComputeBounds();
        const ModelRow& row = model->rows[0];
        if (row.entryCount > 1) {
            for (uint32_t i = 0; i < row.entryCount; ++i) {
                if (const SceneMesh* mesh = stores.meshes.Get(row.entries[i].meshIndex))
                    stores.lines.AddBox(mesh->boxMinimum, mesh->boxMaximum, RENDER_MESH_BOX_COLOUR, false);
            }
        }
        stores.lines.AddBox(model->boxMinimum, model->boxMaximum, RENDER_MODEL_BOX_COLOUR, false);
    }
    if ((flags & FRAME_BOUNDING_SPHERE) != 0) {
        // A radius of 0 or less counts as not yet computed.
        if (model->sphereRadius <= 0.0f)
            model->ComputeBounds();
        stores.lines.AddSphere(model->sphereCentre, model->sphereRadius, RENDER_SPHERE_COLOUR, false);
    }
    const bool showAxes = (flags & FRAME_TRANSFORMS) != 0;
    if ((flags & FRAME_HIDE_STATIC) == 0)
        DrawInstances(stores.instances.Statics(), RENDER_STATIC_AXES, showAxes);
    if ((flags & FRAME_HIDE_DYNAMIC) == 0)
        DrawInstances(stores.instances.Dynamics(), RENDER_DYNAMIC_AXES, showAxes);
    // Unused bones are an addition to this drawing: their flag alone does not bring it about.
    if ((flags & (FRAME_TRANSFORMS | FRAME_BONES)) != 0 && animated)
        stores.skeletons.Draw(currentAnimation, frame, showAxes,
                              (flags & FRAME_BONES) != 0, (flags & FRAME_UNUSED_BONES) != 0, stores.lines);
    // DrawInstances may have replaced the transforms, so they are set again for the model's second
    // pass.
    SetTransforms(modelRotation, viewMatrix, projection);
    stores.drawer.DrawModel(currentModel, {}, 1);
    stores.lines.Flush();
}

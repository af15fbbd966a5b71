#pragma once

#include "render/camera.h"
#include "render/gpu/device.h"
#include "render/line_batcher.h"
#include "render/material_states.h"
#include "render/mesh_drawer.h"
#include "render/picture_placement.h"
#include "render/render2d.h"
#include "render/shader_registry.h"
#include "render/transforms.h"
#include "scene/bounding_sphere.h"
#include "scene/scene.h"

#include <cstdint>
#include <functional>
#include <memory>

// What RenderView::DrawFrame draws besides the model and the flat preview.
enum FrameFlag : uint8_t {
    FRAME_BOUNDING_SPHERE = 0x01,
    FRAME_BOUNDING_BOX = 0x02,
    FRAME_TRANSFORMS = 0x04,
    FRAME_BONES = 0x08,
    FRAME_UNUSED_BONES = 0x10,
    FRAME_HIDE_STATIC = 0x40,
    FRAME_HIDE_DYNAMIC = 0x80,
};

// What the view shows: the flat preview of a picture, a model, or a map.
enum ViewMode : int32_t {
    VIEW_MODE_TEXTURE = 0,
    VIEW_MODE_MODEL = 1,
    VIEW_MODE_MAP = 2,
};

// What a left-button drag does.
enum DragMode : int32_t {
    DRAG_NONE = 0,
    DRAG_PAN = 1,
    DRAG_ROTATE = 2,
    DRAG_ZOOM = 3,
};

// The scene the view shows and the device objects that draw it; they live and die together.
struct RendererStores : Scene {
    RendererStores();

    gpu::Device device;
    ShaderRegistry programs;
    MaterialStates materialStates;
    MeshDrawer drawer;
    LineBatcher lines;
    Render2d overlay;
};

// The preview renderer: device, stores, camera and the frame. It draws in whatever OpenGL 3.3
// context is current when its device operations run; the host makes its context current
// around Start, Tick, DrawFrame and Shutdown.
class RenderView : public Camera, public RenderTransforms {
public:
    // Frames a second of an animation whose file gives no rate.
    static constexpr uint32_t DEFAULT_ANIMATION_RATE = 24;
    static constexpr float VIEW_NEAR_PLANE = 1.0f;
    static constexpr float VIEW_FAR_PLANE = 750.0f;
    // The share of the view's shorter side that a framed model's bounding sphere fills.
    static constexpr float FRAMED_SHARE = 0.9f;
    // What one pixel of a drag does, and how close and far the eye may go. A pan moves the
    // picture with the pointer at the depth of the framed sphere's centre.
    static constexpr float TURN_PER_PIXEL = 0.01f;
    static constexpr float ZOOM_PER_PIXEL = 0.1f;
    static constexpr float NEAREST_EYE_Z = -5.0f;
    static constexpr float FARTHEST_EYE_Z = -1000.0f;
    // One notch of the mouse wheel forward brings the eye this much nearer (a factor).
    static constexpr float WHEEL_ZOOM_PER_NOTCH = 0.9f;

    RenderView();
    ~RenderView();
    RenderView(const RenderView&) = delete;
    RenderView& operator=(const RenderView&) = delete;

    // Creates the device in the current context, with all stores; shows the device messages.
    bool Start();
    // The stores on a device without a GL context, so that the view's scene is loaded and
    // converted before the host has a context: the registrations are those of Start, and
    // nothing is drawn.
    bool StartOffline();
    // Gives the stores of StartOffline the GL context now current, with the checks and messages
    // of CreateDevice; the stores and what they hold stay. Without stores, CreateDevice.
    bool AttachDevice();
    void Shutdown();
    bool CreateDevice();
    void DestroyDevice();
    // Destroys and creates the device again: only material 0, the checker texture and the
    // glyph atlas survive. Counted in recoveries, so that the host can make its objects again.
    void RecoverDevice();
    // The framebuffer each frame's back buffer is scaled into (a widget's default framebuffer).
    void SetPresentTarget(uint32_t framebuffer, uint32_t width, uint32_t height);

    // One frame: camera, the animation's frame by the clock, flags from the switches, fill
    // mode, and DrawFrame (recovering when it fails).
    void Tick();
    // False without a device or when the device was lost.
    bool DrawFrame(uint8_t flags);
    uint8_t FrameFlags() const;

    // The drawing area's new size: the projection and the fit of flat previews follow it.
    void OnSize(uint32_t width, uint32_t height);
    // Left button pressed: Shift pans, Ctrl zooms, otherwise the model turns; nothing in texture
    // mode. True when this press begins a drag (none was active).
    bool OnLeftButtonDown(bool shift, bool control);
    // The pointer moved by (dx, dy) pixels during a drag.
    void OnDrag(int32_t dx, int32_t dy);
    void OnLeftButtonUp();
    // The wheel turned by this many notches (forward positive): nearer or farther within the
    // limits of a zoom drag; nothing in texture mode.
    void OnWheel(float notches);
    // Frames a sphere: centred, filling FRAMED_SHARE of the view's shorter side, unturned. A
    // sphere of no radius gives the camera as at start.
    void FrameSphere(const Sphere& sphere);
    // Frames the last sphere again.
    void ResetCamera();

    // Plays an animation (-1 none) from its first frame, at its file's frame rate.
    void PlayAnimation(int32_t animation);
    // Whether frames change as time goes: a model shown with an animation of several frames.
    bool AnimationPlaying();
    // Milliseconds from now until the playing animation's next frame is due.
    uint32_t NextAnimationFrameDelay() const;
    // The flat preview, in the view's pixels as OnSize gives them: the wheel's notches zoom
    // about (x, y), a drag moves the picture with the pointer, a scale of view pixels a
    // picture pixel, and the fit to the view. Each is for texture mode; without a picture
    // nothing changes.
    void ZoomPicture(float notches, float x, float y);
    void PanPicture(float dx, float dy);
    void ScalePicture(float scale);
    void FitPicture();
    // The preview's picture with the view's size; a picture of 0 x 0 when none is shown.
    PictureView PreviewSizes();

    // Null before the device exists and after it is destroyed.
    RendererStores* Renderer() { return renderer.get(); }

    int32_t viewMode = VIEW_MODE_TEXTURE;
    int32_t dragMode = DRAG_NONE;
    uint32_t recoveries = 0;
    int32_t currentModel = -1;
    int32_t currentAnimation = -1;
    // The frame of the animation DrawFrame poses; one beyond the animation's end poses frame 0.
    uint32_t animationFrame = 0;
    // When the animation began to play, by the clock.
    uint32_t animationStart = 0;
    // The sphere the camera frames, and whether the camera is still as framed: a resize then
    // frames it anew, for the view's new proportions.
    Sphere framedSphere;
    bool framed = false;
    uint32_t clearColour = 0xFFF0F0F0;
    bool showBoundingBox = true;
    bool showBoundingSphere = true;
    bool showTransforms = false;
    bool showBones = true;
    bool showUnusedBones = false;
    bool wireframe = false;
    bool showStatic = true;
    bool showDynamic = true;
    // Where the flat preview lies, and the material of the checker drawn under it (-1: none).
    PicturePlacement picture;
    int32_t alphaCheckerMaterial = -1;

    // Milliseconds of a steady clock; replaceable so that animation timing can be checked.
    std::function<uint32_t()> clock;

private:
    bool CheckContext();
    // The stores' cache makes its textures within the limits of the current context.
    void TakeTextureLimits();
    bool AttachToContext();
    bool CreateStores();
    void DrawPreview();
    const Image* PreviewImage();
    void DrawModel(uint8_t flags);
    void DrawInstances(std::span<const SceneInstance> list, float axesSize, bool showAxes);
    void AdvanceAnimation();
    uint32_t AnimationRate() const;
    // The model shown, when it is in use.
    Model* ShownModel();
    Vector3 FramingEye() const;

    std::unique_ptr<RendererStores> renderer;
    uint32_t presentFramebuffer = 0;
    uint32_t presentWidth = 0;
    uint32_t presentHeight = 0;
};

#pragma once

#include "image/texture_cache.h"
#include "render/camera.h"
#include "render/gpu/device.h"
#include "render/line_batcher.h"
#include "render/material_table.h"
#include "render/mesh_table.h"
#include "render/model_table.h"
#include "render/render2d.h"
#include "render/scene_instances.h"
#include "render/shader_registry.h"
#include "render/skeleton_table.h"
#include "render/transforms.h"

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

// The device and every store made with it; they live and die together.
struct RendererStores {
    RendererStores();

    gpu::Device device;
    ShaderRegistry shaders;
    TextureCache textures;
    MaterialTable materials;
    SceneInstances instances;
    MeshTable meshes;
    ModelTable models;
    SkeletonTable skeletons;
    LineBatcher lines;
    Render2d overlay;
};

// The preview renderer: device, stores, camera and the frame. It draws in whatever OpenGL 3.3
// context is current when its device operations run; the host makes its context current
// around Start, Tick, DrawFrame and Shutdown.
class RenderView : public Camera, public RenderTransforms {
public:
    static constexpr uint32_t ANIMATION_TICKS_PER_FRAME = 32;
    static constexpr uint32_t FRAME_RATE_PERIOD = 1000; // milliseconds

    RenderView();
    ~RenderView();
    RenderView(const RenderView&) = delete;
    RenderView& operator=(const RenderView&) = delete;

    // Creates the device in the current context, with all stores; shows the device messages.
    bool Start();
    // The stores on a device without a GL context, for loading, converting and exporting:
    // the registrations are those of Start, and nothing is drawn.
    bool StartOffline();
    void Shutdown();
    bool CreateDevice();
    void DestroyDevice();
    // Destroys and creates the device again: only material 0, the checker texture and the
    // glyph atlas survive.
    void RecoverDevice();
    // The framebuffer each frame's back buffer is scaled into (a widget's default framebuffer).
    void SetPresentTarget(uint32_t framebuffer, uint32_t width, uint32_t height);

    // One frame: camera, flags from the switches, fill mode, DrawFrame (recovering when it
    // fails) and the frame rate.
    void Tick();
    // False without a device or when the device was lost.
    bool DrawFrame(uint8_t flags);
    uint8_t FrameFlags() const;

    // Null before the device exists and after it is destroyed.
    RendererStores* Renderer() { return renderer.get(); }

    int32_t currentModel = -1;
    int32_t currentAnimation = -1;
    uint32_t animationTick = 0;
    uint32_t clearColour = 0xFFF0F0F0;
    bool showBoundingBox = true;
    bool showBoundingSphere = true;
    bool showTransforms = false;
    bool showBones = true;
    bool showUnusedBones = false;
    bool wireframe = false;
    bool showStatic = true;
    bool showDynamic = true;

    // Frame rate: the frames counted in the last measured second, and its text ("FPS: %d"),
    // which goes to the title sink (the desktop program's window title) once a second.
    uint32_t frameRate = 0;
    uint32_t lastRateUpdate = 0;
    uint32_t lastRateFrameCounter = 0;
    std::function<void(const char* title)> titleSink;
    // Milliseconds of a steady clock; replaceable so that the frame rate can be checked.
    std::function<uint32_t()> clock;

private:
    bool CreateStores();
    void DrawPreview();
    void DrawModel(uint8_t flags);
    void DrawInstances(std::span<const SceneInstance> list, float axesSize, bool showAxes);
    void UpdateFrameRate();

    std::unique_ptr<RendererStores> renderer;
    uint32_t presentFramebuffer = 0;
    uint32_t presentWidth = 0;
    uint32_t presentHeight = 0;
};

/*
 * Draws a model or a picture through the live view into an offscreen target, shrinks the result to
 * a quarter of each side and encodes it into a record. The painter first points the view at the
 * content with ShowModel or ShowPicture; RenderThumbnail then sets its own camera, target and
 * colours, which ViewStateKeeper puts back however the drawing ends. The view's current model and
 * animation and the preview material are not put back: they stay as the painter left them.
 */
#include "render/thumbnail_render.h"

#include "image/texture_cache.h"
#include "render/render_view.h"

namespace {

constexpr uint32_t THUMBNAIL_TARGET_SIDE = THUMBNAIL_DRAWN_SIDE;
constexpr uint32_t THUMBNAIL_SHRINK_SHIFT = 2; // 256 / 4 = 64
constexpr Vector3 THUMBNAIL_EYE = {0.0f, 5.0f, -70.0f};
constexpr Vector3 THUMBNAIL_ANGLES = {-0.47188804f, 0.0f, 0.0f};
constexpr uint32_t THUMBNAIL_CLEAR_COLOUR = 0x00CECECE;
constexpr uint32_t THUMBNAIL_PROJECTION_SIDE = 1024;
constexpr float THUMBNAIL_NEAR_PLANE = 1.0f;
constexpr float THUMBNAIL_FAR_PLANE = 750.0f;
constexpr uint32_t SKELETON_ANIMATION_SHIFT = 16;

// What drawing a thumbnail changes on the view, put back when it goes.
class ViewStateKeeper {
public:
    // Initialising camera from the view copies only its Camera part. The initialisers run before
    // the body, so the members hold the picture and checker material from before the body replaces
    // them.
    ViewStateKeeper(RenderView& view, gpu::Device& device)
        : view(view), device(device), camera(view), clearColour(view.clearColour), picture(view.picture),
          alphaCheckerMaterial(view.alphaCheckerMaterial), fillMode(device.GetRenderState(gpu::RS_FILLMODE)),
          target(device.GetRenderTarget())
    {
        // A thumbnail shows the whole picture, on the thumbnail's own background.
        view.picture = PicturePlacement();
        view.alphaCheckerMaterial = -1;
    }

    ~ViewStateKeeper()
    {
        // A saved back buffer is set again as null, any other target by its pointer.
        device.SetRenderTarget(target == device.BackBuffer() ? nullptr : target);
        device.SetRenderState(gpu::RS_FILLMODE, fillMode);
        view.clearColour = clearColour;
        view.picture = picture;
        view.alphaCheckerMaterial = alphaCheckerMaterial;
        // The cast assigns the Camera part alone; RenderView as a whole cannot be assigned.
        static_cast<Camera&>(view) = camera;
    }

    ViewStateKeeper(const ViewStateKeeper&) = delete;
    ViewStateKeeper& operator=(const ViewStateKeeper&) = delete;

private:
    RenderView& view;
    gpu::Device& device;
    Camera camera;
    uint32_t clearColour;
    PicturePlacement picture;
    int32_t alphaCheckerMaterial;
    uint32_t fillMode;
    gpu::RenderTarget* target;
};

} // namespace

bool RenderThumbnail(RenderView& view, ThumbnailRecord& record)
{
    RendererStores* stores = view.Renderer();
    if (stores == nullptr)
        return false;
    std::unique_ptr<gpu::RenderTarget> target =
        stores->device.CreateRenderTarget(THUMBNAIL_TARGET_SIDE, THUMBNAIL_TARGET_SIDE);
    if (!target)
        return false;
    // Made after the target, so that the view draws into its own target again before the
    // thumbnail's goes.
    ViewStateKeeper keeper(view, stores->device);
    view.SetViewFromEye(THUMBNAIL_EYE);
    view.SetModelRotation(THUMBNAIL_ANGLES);
    stores->device.SetRenderTarget(target.get());
    stores->device.SetRenderState(gpu::RS_FILLMODE, gpu::FILL_SOLID);
    view.clearColour = THUMBNAIL_CLEAR_COLOUR;
    view.SetProjection(THUMBNAIL_PROJECTION_SIDE, THUMBNAIL_PROJECTION_SIDE, THUMBNAIL_NEAR_PLANE,
                       THUMBNAIL_FAR_PLANE);
    LockedLevel locked;
    // Flags of 0 leave out the bounding shapes, axes and bones, whatever the view's switches say.
    // The target is locked only once the frame has been drawn.
    if (!view.DrawFrame(0) || !target->LockRect(locked))
        return false;
    // The filter reads each block of sixteen pixels before it writes their mean at or before them.
    BoxDownsample(locked.bits, locked.pitch, locked.bits, locked.pitch, locked.width, locked.height,
                  THUMBNAIL_SHRINK_SHIFT);
    // The shrunken picture now lies in the top left corner of the locked pixels, still at the full
    // picture's pitch. It must be encoded before the unlock, as the record is made from those
    // pixels.
    EncodeThumbnailRecord(locked.bits, locked.pitch, record);
    target->UnlockRect();
    return true;
}

ViewThumbnailPainter::ViewThumbnailPainter(RenderView& view, const LoadContext& images, const PreviewMaterial& preview,
                                           ModelLoader loadModel)
    : view(view), images(images), preview(preview), loadModel(std::move(loadModel))
{
}

bool ViewThumbnailPainter::PaintModel(const std::string& path, ThumbnailRecord& record, LoadError& error)
{
    // The error comes from loading only: when the drawing fails, the result is false and error
    // stays as ShowModel left it.
    return ShowModel(path, error) && RenderThumbnail(view, record);
}

bool ViewThumbnailPainter::PaintPicture(const std::string& path, ThumbnailPicture& picture, ThumbnailRecord& record,
                                        LoadError& error)
{
    TextureCache* cache = images.textures;
    // ShowPicture uses the cache without a test of its own, so a null one has to stop here.
    if (cache == nullptr)
        return false;
    // A folder of large textures would otherwise fill the cache with their pixels.
    const int32_t handle = cache->HashName(path.c_str());
    const bool cachedBefore = cache->Find(handle) != nullptr;
    bool painted = ShowPicture(path, picture, error) && RenderThumbnail(view, record);
    // Only a texture this call brought in is released, also when painting failed; one that was
    // cached earlier may be in use elsewhere and stays.
    if (!cachedBefore)
        cache->Release(handle);
    return painted;
}

void ViewThumbnailPainter::HidePicture()
{
    if (preview.materials != nullptr)
        preview.materials->SetStageTexture(preview.materialIndex, 0, -1);
}

bool ViewThumbnailPainter::ShowPicture(const std::string& path, ThumbnailPicture& picture, LoadError& error)
{
    view.currentModel = -1;
    view.currentAnimation = -1;
    // A file that is no picture leaves the material's texture as it was: it must not be the
    // previous file's.
    HidePicture();
    if (preview.materials == nullptr || preview.materialIndex == -1)
        return false;
    TextureCache& cache = *images.textures;
    int32_t handle = cache.HashName(path.c_str());
    if (cache.Find(handle) == nullptr) {
        // The error found while decoding is the starting value, which CacheDecoded may then
        // replace. The picture's image is moved from, so the caller cannot count on it afterwards;
        // when the texture is already cached, picture stays untouched.
        error = picture.error;
        handle = CacheDecoded(images, path.c_str(), picture.decoded, std::move(picture.image), error);
    }
    Image* image = cache.Find(handle);
    // The handle may come from the name or from CacheDecoded, so both paths are checked here,
    // before the material is given the texture.
    if (handle <= 0 || image == nullptr)
        return false;
    preview.materials->SetShader(preview.materialIndex, preview.shader);
    preview.materials->SetStageTexture(preview.materialIndex, 0, handle);
    PreparePreviewStage(preview, preview.materialIndex, *image, handle);
    return true;
}

bool ViewThumbnailPainter::ShowModel(const std::string& path, LoadError& error)
{
    HidePicture();
    // Without a loader the model is -1 and error is left alone, which ends in the same failure as
    // a model that did not load.
    view.currentModel = loadModel ? loadModel(path, error) : -1;
    view.currentAnimation = -1;
    RendererStores* stores = view.Renderer();
    const Model* model = stores != nullptr ? stores->models.Get(view.currentModel) : nullptr;
    if (model == nullptr || !model->InUse()) {
        // An index that leads to no model in use is cleared, so that the view does not keep it.
        view.currentModel = -1;
        return false;
    }
    const Skeleton* skeleton = stores->skeletons.Get(model->skeleton);
    if (skeleton != nullptr && skeleton->animationCount > 0) {
        // The skeleton's index goes into the bits from 16 up and the low 16 bits stay zero:
        // skeleton 3 gives 3 * 65536 = 196608. The shift is done unsigned, before the conversion
        // to the signed field.
        view.currentAnimation = static_cast<int32_t>(static_cast<uint32_t>(model->skeleton) << SKELETON_ANIMATION_SHIFT);
        // RenderThumbnail calls DrawFrame directly and not Tick, so the frame is set here instead
        // of by the clock, and a model's thumbnail does not depend on when it is made.
        view.animationFrame = 0;
    }
    return true;
}

#pragma once

#include "image/image_dispatch.h"
#include "image/thumbnail_build.h"
#include "image/thumbnail_record.h"

#include <cstdint>
#include <functional>
#include <string>

class RenderView;

// Draws the view with the state its caller left (the flat preview of the preview material, the
// current model) into a 256 x 256 target, from the thumbnail camera over the thumbnail
// background, filled solid, then shrinks the picture by four and reduces it to a record. The
// view's camera, projection, clear colour, fill mode and render target come back afterwards,
// whatever happened. False when there is no device or the frame cannot be drawn or read.
bool RenderThumbnail(RenderView& view, ThumbnailRecord& record);

// Draws the files of BuildThumbnailCaches in a view: an image as the flat preview of the
// preview material with no model over it, a model with its skeleton's first animation and no
// picture behind it. A picture whose name the cache holds is drawn as cached; any other goes
// into the cache for its thumbnail and is released after it.
class ViewThumbnailPainter : public ThumbnailPainter {
public:
    // Loads a model into the view's stores, their model tables emptied first, scaled into the
    // 65-unit display box and centred; the model index, or -1 with the reason.
    using ModelLoader = std::function<int32_t(const std::string& path, LoadError& error)>;

    // Pictures go into the images' TextureCache, the one the view's materials name.
    ViewThumbnailPainter(RenderView& view, const LoadContext& images, const PreviewMaterial& preview,
                         ModelLoader loadModel);
    bool PaintModel(const std::string& path, ThumbnailRecord& record, LoadError& error) override;
    bool PaintPicture(const std::string& path, ThumbnailPicture& picture, ThumbnailRecord& record,
                      LoadError& error) override;

private:
    bool ShowPicture(const std::string& path, ThumbnailPicture& picture, LoadError& error);
    bool ShowModel(const std::string& path, LoadError& error);
    void HidePicture();

    RenderView& view;
    LoadContext images;
    PreviewMaterial preview;
    ModelLoader loadModel;
};

/*
 * Passes the flat preview's zoom, pan and scale to free functions that change picture, with sizes
 * fetched anew from PreviewSizes on each call.
 */
#include "render/render_view.h"

#include <cmath>

void RenderView::ZoomPicture(float notches, float x, float y)
{
    ZoomPictureAbout(picture, PreviewSizes(), std::pow(PicturePlacement::ZOOM_PER_NOTCH, notches), x, y);
}

void RenderView::PanPicture(float dx, float dy)
{
    ::PanPicture(picture, PreviewSizes(), dx, dy);
}

void RenderView::ScalePicture(float scale)
{
    ::ScalePicture(picture, PreviewSizes(), scale);
}

void RenderView::FitPicture()
{
    picture = PicturePlacement();
}

/*
 * Moves and scales a loaded model into the preview's box by building one matrix and applying it to
 * the model, its instances and its skeleton roots alike, so that the three stay aligned. It
 * changes the stores in place.
 */
#include "model/display_fit.h"

#include <algorithm>
#include <cmath>

Sphere FitModelForDisplay(Scene& stores, int32_t modelIndex)
{
    Model* model = stores.models.Get(modelIndex);
    if (model == nullptr || !model->InUse())
        return {};
    if (!model->BoxComputed())
        model->ComputeBounds();
    if (!model->BoxComputed())
        return {};
    Vector3 extent = model->boxMaximum - model->boxMinimum;
    float longest = std::max({extent.x, extent.y, extent.z});
    // A longest side of 130 gives scale 0.5; a zero or non-finite one gives 1, avoiding the
    // division.
    float scale = longest > 0.0f && std::isfinite(longest) ? DISPLAY_BOX_SIDE / longest : 1.0f;
    Vector3 centre = (model->boxMinimum + model->boxMaximum) * 0.5f;
    Matrix43 fit = Matrix43::Identity();
    for (int axis = 0; axis < 3; ++axis)
        fit.m[axis][axis] = scale;
    // Row 3 is the translation, applied after scaling, so the centre is scaled too.
    fit.m[3][0] = -centre.x * scale;
    fit.m[3][1] = -centre.y * scale;
    fit.m[3][2] = -centre.z * scale;
    model->Transform(fit);
    if (!stores.instances.Statics().empty() || !stores.instances.Dynamics().empty())
        stores.instances.TransformAll(fit);
    if (stores.skeletons.Get(model->skeleton) != nullptr)
        stores.skeletons.TransformRoots(model->skeleton, fit);
    // Half the fitted box's diagonal.
    float radius = Length(extent) * scale * 0.5f;
    return {{}, std::isfinite(radius) ? radius : 0.0f};
}

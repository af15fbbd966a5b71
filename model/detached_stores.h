#pragma once

#include "model/model_stores.h"

#include <memory>

// The renderer stores on a device without any GL context, with the same shader registrations
// (and so the same shader and material indices) as the view's. Loading, converting and
// describing models need no more; nothing is drawn.
class DetachedStores {
public:
    DetachedStores();
    ~DetachedStores();
    DetachedStores(const DetachedStores&) = delete;
    DetachedStores& operator=(const DetachedStores&) = delete;

    // False when a store could not be set up.
    bool Valid() const { return valid; }
    RendererStores& Stores() { return *stores; }

private:
    std::unique_ptr<RendererStores> stores;
    bool valid = false;
};

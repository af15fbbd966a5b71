#pragma once

#include "render/render_view.h"

#include <array>

// The display switches of the view that are kept in the settings, under these names.
struct ViewSwitchSetting {
    const char* name;
    bool fallback;
    bool RenderView::*field;
};

enum : int {
    VIEW_SWITCH_BOUNDING_SPHERE = 0,
    VIEW_SWITCH_BOUNDING_BOX = 1,
    VIEW_SWITCH_WIREFRAME = 2,
    VIEW_SWITCH_BONES = 3,
    VIEW_SWITCH_TRANSFORMS = 4,
    VIEW_SWITCH_UNUSED_BONES = 5,
    VIEW_SWITCH_COUNT = 6,
};

// In the order they are saved at exit.
constexpr std::array<ViewSwitchSetting, VIEW_SWITCH_COUNT> VIEW_SWITCH_SETTINGS = {{
    {"ShowBoundingSphere", true, &RenderView::showBoundingSphere},
    {"ShowBoundingBox", true, &RenderView::showBoundingBox},
    {"RenderWireFrame", false, &RenderView::wireframe},
    {"Skeleton_ShowBones", true, &RenderView::showBones},
    {"Skeleton_ShowTransforms", false, &RenderView::showTransforms},
    {"Skeleton_ShowUnusedBones", false, &RenderView::showUnusedBones},
}};

using ViewSwitches = std::array<bool, VIEW_SWITCH_COUNT>;

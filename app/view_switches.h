#pragma once

#include <array>

// The display switches of the view, kept in the settings under these names.
enum : int {
    VIEW_SWITCH_BOUNDING_SPHERE = 0,
    VIEW_SWITCH_BOUNDING_BOX = 1,
    VIEW_SWITCH_WIREFRAME = 2,
    VIEW_SWITCH_BONES = 3,
    VIEW_SWITCH_TRANSFORMS = 4,
    VIEW_SWITCH_UNUSED_BONES = 5,
    VIEW_SWITCH_COUNT = 6,
};

struct ViewSwitchSetting {
    const char* name;
    bool fallback;
};

// In the order they are saved at exit.
constexpr std::array<ViewSwitchSetting, VIEW_SWITCH_COUNT> VIEW_SWITCH_SETTINGS = {{
    {"ShowBoundingSphere", true},
    {"ShowBoundingBox", true},
    {"RenderWireFrame", false},
    {"Skeleton_ShowBones", true},
    {"Skeleton_ShowTransforms", false},
    {"Skeleton_ShowUnusedBones", false},
}};

using ViewSwitches = std::array<bool, VIEW_SWITCH_COUNT>;

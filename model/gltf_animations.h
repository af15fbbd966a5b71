#pragma once

#include "model/gltf_document.h"
#include "model/gltf_skeleton.h"
#include "scene/skeleton_table.h"

#include <cstdint>

// Animations without a frame rate of their own run at the .x writer's 24 frames a second.
constexpr uint32_t GLTF_DEFAULT_FRAME_RATE = 24;

// One glTF animation per animation of the skeleton after its bind pose, named as it is, each
// frame k a key at k / frame rate seconds: the translation and rotation of every joint, and
// its scale where some frame scales it. Animations without frames are left out.
void AddGltfAnimations(GltfDocument& document, const SkeletonTable& skeletons, int32_t skeleton,
                       const GltfSkeleton& joints);

#pragma once

#include "model/gltf_document.h"
#include "scene/skeleton_table.h"

#include <cstdint>
#include <vector>

// A skeleton's bones as glTF joint nodes, posed as in its bind pose, and the skin over them.
// The joints' own axes are chosen so that they turn by rotations alone: a bind pose that
// mirrors (Doom 3's) keeps the renderer's axes, with the mirror into glTF's on the root joints
// and in the inverse bind matrices; any other takes glTF's mirrored axes.
struct GltfSkeleton {
    std::vector<int> joints; // the node of each bone, in bone order
    // The node above every joint, the skin's skeleton: the root bone's, or with several root
    // bones a node holding them; -1 without a skin.
    int root = -1;
    int skin = -1;
    Matrix43 jointAxes = Matrix43::Identity(); // the identity, or the mirror of glTF's axes
};

// Empty when the skeleton does not exist or has no bind pose (frame 0 of animation 0).
GltfSkeleton AddGltfSkeleton(GltfDocument& document, const SkeletonTable& skeletons, int32_t skeleton);

// A bone's transform relative to its parent in one frame of an animation after the bind pose,
// as its glTF joint node holds it; the frame's matrices are relative to the parents already.
Matrix43 GltfJointFrame(const Skeleton& skeleton, const GltfSkeleton& joints, const Matrix43* frame, uint32_t bone);

#pragma once

#include "model/x_text.h"
#include "scene/mesh_table.h"
#include "scene/skeleton_table.h"

#include <cstdint>
#include <string>

// The parts of a .x model file that a skeleton adds: a mesh's skin weights, the frame
// hierarchy after each mesh and the animation set at the end of the file.

// The name of a bone as a .x frame name: characters other than letters, digits, '_' and '-'
// become '_', and a bone without a name is "Bone" and its number.
std::string BoneFrameName(const SkeletonTable& skeletons, int32_t skeleton, uint32_t bone);

// XSkinMeshHeader and one SkinWeights per bone that some vertex of the mesh uses; nothing when
// the mesh's layout has no blend indices or weights.
void AddSkinWeights(XText& text, const SkeletonTable& skeletons, int32_t skeleton, const SceneMesh& mesh,
                    uint32_t depth);
// Every root bone's frame, bone 0 first, with its children nested below it.
void AddFrameHierarchy(XText& text, const SkeletonTable& skeletons, int32_t skeleton, uint32_t depth);
// The keys of one animation for every bone: animation 7, or the last one of a skeleton with
// fewer; nothing for a skeleton with only its bind pose or an empty animation.
void AddAnimationSet(XText& text, const SkeletonTable& skeletons, int32_t skeleton);

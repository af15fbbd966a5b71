#pragma once

#include "foundation/load_error.h"
#include "scene/matrix.h"
#include "scene/scene.h"

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

struct aiNode;
struct aiScene;
class TextureSearch;

// The hand-over of a scene Assimp imported to the renderer stores, in three steps: its
// materials, its skeleton with the animations, its meshes. The scene is in the renderer's
// left-handed space already.

// One renderer material per scene material, index for index: stage 0 holds the diffuse (or
// base colour) texture found through the search or embedded in the file (named
// "MODEL/embedded N.EXT"), -1 for a material that names none.
std::vector<int32_t> BuildAssimpMaterials(Scene& stores, const aiScene& scene, const TextureSearch& textures,
                                          const std::string& modelPath, LoadError& error);

// The nodes that the meshes' bones name, with the nodes between them and the scene's root,
// as bones of one skeleton; parents come before their children.
struct AssimpSkeleton {
    int32_t skeleton = -1;
    std::vector<const aiNode*> bones;
    std::unordered_map<std::string, uint32_t> boneOfName;
    std::vector<Matrix43> bind; // each bone's world matrix at rest
};

// The skeleton (none when no mesh has bones) with room for "Base Frame" and every animation.
AssimpSkeleton BuildAssimpSkeleton(Scene& stores, const aiScene& scene);

// The bones' display tips from the model's vertices, then "Base Frame" (the bind pose) and
// every animation of the scene sampled at 24 frames a second, each frame's matrices relative
// to the parent bone (a root's in the model's space).
void BuildAssimpAnimations(Scene& stores, const aiScene& scene, const AssimpSkeleton& skeleton,
                           int32_t model, LoadError& error);

// Claims the model and writes every triangle mesh the node tree places, at its node's world
// matrix (a skinned one at its bones'), into as few renderer meshes as their 65535 vertices
// and indices and 255 subsets allow, one subset per scene mesh. The model index or -1.
int32_t BuildAssimpMeshes(Scene& stores, const aiScene& scene, const char* modelName,
                          std::span<const int32_t> materials, const AssimpSkeleton& skeleton, LoadError& error);

#pragma once

#include "foundation/load_error.h"

#include <cstdint>
#include <string>
#include <string_view>

class Image;
struct TextureSurfaces;
struct BspMapSummary;
struct Quake3MapSummary;
struct ModelSummary;
enum ModelKind : int32_t;
struct SoundFormat;

// Why a file cannot be shown, in the words the command line's info uses.
constexpr const char* PREVIEW_UNREADABLE = "the file cannot be read";
constexpr const char* PREVIEW_UNDECODABLE = "the picture cannot be decoded";
constexpr const char* PREVIEW_MODEL_FAILED = "the model cannot be loaded";
constexpr const char* PREVIEW_MAP_FAILED = "the map cannot be loaded";
constexpr const char* PREVIEW_SOUND_FAILED = "the sound cannot be decoded";

// The status line under the view, for the file named: "PNG image, PF_ARGB8888, 64 x 64".
std::string ImageStatusText(std::string_view name, const Image& image);
// "WAV sound, 16-bit PCM, 2 channels, 22050 Hz, 1.5 s".
std::string SoundStatusText(const SoundFormat& format);
// "Bloodlines MDL model: 1 mesh, 24 vertices, 12 triangles", for a file of the name and kind.
std::string ModelStatusText(std::string_view name, ModelKind kind, const ModelSummary& summary);
// "Source BSP map, version 17: 6 faces, 5 props, 2 entity models".
std::string MapStatusText(const BspMapSummary& summary, uint32_t entityModels);
// "Quake 3 BSP map: 537 faces, 21 patches, 3 models".
std::string Quake3MapStatusText(const Quake3MapSummary& summary);
// What a model's status line adds while an animation plays, frames counted from 1 for people:
// frame 2 of 10 gives "animation idle, frame 3 of 10".
std::string AnimationStatusText(std::string_view animation, uint32_t frame, uint32_t frames);
// A layer of a VTF or DDS file as its menu names it: "frame 1", "face +X" or "frame 1, face +X";
// levels and frames are counted from 0, as the formats count them.
std::string LayerName(const TextureSurfaces& surfaces, uint32_t layer);
// What the status line adds for the surface shown of a file with several: "mip 2 of 9, 64 x 64",
// "mip 0 of 7, frame 1 of 4, 64 x 64" or "face -Y, 32 x 32" (the counts of one are left out).
std::string SurfaceStatusText(const TextureSurfaces& surfaces, uint32_t mip, uint32_t layer);
// "Name.vtf cannot be shown: the picture cannot be decoded", and the loader's own words when
// it gave them: "Name.png cannot be shown: the picture cannot be decoded (PNG: CRC error in
// chunk IDAT)".
std::string FailureStatusText(std::string_view name, const char* state, const std::string& reason);
// A loaded model's counts and, when its loader passed over something, the first thing: "...;
// warning: line 57: mesh face count missing", and "(and 3 more on the Info page)" after it when
// there are more.
std::string WithWarnings(std::string status, const LoadError& error);
// What the Info page shows of a preview: its status line, then "warning: TEXT" a line for each
// thing its loader passed over, the first ten and "warning: and N more" after them.
std::string InfoPageText(const std::string& status, const LoadError& error);

/*
 * Builds the text shown about a previewed file from summaries that are already loaded; nothing
 * here opens a file. The functions keep no state and return new strings, so they can be combined:
 * a base status comes first, and surface, animation or warning text is added to it.
 * SurfaceStatusText uses LayerName, so the status line names a layer by the same rule as other
 * callers of LayerName.
 */
#include "app/preview_status.h"

#include "image/image_description.h"
#include "image/texture_surfaces.h"
#include "model/bsp_map.h"
#include "model/load_model_file.h"
#include "model/model_summary.h"
#include "model/quake3_map.h"
#include "sound/sound_dispatch.h"

namespace {

// "1 mesh", "2 meshes".
std::string Counted(uint32_t count, const char* one, const char* many)
{
    // Both forms are passed in because plurals such as "vertices" and "patches" are irregular; 0
    // takes the plural.
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

std::string ImageStatusText(std::string_view name, const Image& image)
{
    // The type comes from the name's extension alone, while the format and size come from the
    // decoded image.
    return std::string(ImageTypeName(ImageTypeOfExtension(ImageExtensionOf(name)))) + " image, " +
           PixelFormatName(image.format) + ", " + std::to_string(image.width) + " x " + std::to_string(image.height);
}

std::string SoundStatusText(const SoundFormat& format)
{
    // The length is worked out from frames and rate: 33075 frames at 22050 Hz make 1.5 s.
    return std::string(SoundTypeName(format.type)) + " sound, " + format.codec + ", " +
           Counted(format.channels, "channel", "channels") + ", " + std::to_string(format.sampleRate) + " Hz, " +
           SoundLengthText(format.frames, format.sampleRate) + " s";
}

std::string ModelStatusText(std::string_view name, ModelKind kind, const ModelSummary& summary)
{
    return ModelFormatName(name, kind) + " model: " +
           Counted(summary.meshes, "mesh", "meshes") + ", " + Counted(summary.vertices, "vertex", "vertices") + ", " +
           Counted(summary.triangles, "triangle", "triangles");
}

std::string MapStatusText(const BspMapSummary& summary, uint32_t entityModels)
{
    // The entity models are not part of the map's summary, so the caller counts them and passes
    // the number in.
    return std::string("Source BSP map, version ") + BspVersionName(summary.version) + ": " +
           Counted(summary.faces, "face", "faces") + ", " + Counted(summary.props, "prop", "props") + ", " +
           Counted(entityModels, "entity model", "entity models");
}

std::string Quake3MapStatusText(const Quake3MapSummary& summary)
{
    return "Quake 3 BSP map: " + Counted(summary.faces, "face", "faces") + ", " +
           Counted(summary.patches, "patch", "patches") + ", " + Counted(summary.models, "model", "models");
}

std::string AnimationStatusText(std::string_view animation, uint32_t frame, uint32_t frames)
{
    return "animation " + std::string(animation) + ", frame " + std::to_string(frame + 1) + " of " +
           std::to_string(frames);
}

std::string LayerName(const TextureSurfaces& surfaces, uint32_t layer)
{
    if (surfaces.faces.empty())
        return "frame " + std::to_string(layer);
    // Layers run through all faces of one frame before the next frame. With 6 faces, layer 8 is
    // the face at index 2 (8 % 6) of frame 1 (8 / 6).
    std::string face = std::string("face ") + surfaces.faces[layer % surfaces.faces.size()];
    return surfaces.frames > 1 ? "frame " + std::to_string(layer / surfaces.faces.size()) + ", " + face : face;
}

std::string SurfaceStatusText(const TextureSurfaces& surfaces, uint32_t mip, uint32_t layer)
{
    std::string text;
    if (surfaces.mipLevels > 1)
        text = "mip " + std::to_string(mip) + " of " + std::to_string(surfaces.mipLevels) + ", ";
    if (surfaces.Layers() > 1) {
        text += LayerName(surfaces, layer);
        // The total can follow only a bare frame number; with faces the layer's name ends in the
        // face, where "of 4" would read as a count of faces.
        if (surfaces.faces.empty())
            text += " of " + std::to_string(surfaces.frames);
        text += ", ";
    }
    // The size is that of the chosen level, not of the whole picture, and it is given even when
    // both counts are one.
    return text + std::to_string(surfaces.MipWidth(mip)) + " x " + std::to_string(surfaces.MipHeight(mip));
}

std::string FailureStatusText(std::string_view name, const char* state, const std::string& reason)
{
    std::string text = std::string(name) + " cannot be shown: " + state;
    // The reason is optional: a loader that gave none leaves no empty brackets behind.
    return reason.empty() ? text : text + " (" + reason + ")";
}

std::string WithWarnings(std::string status, const LoadError& error)
{
    // Returning here also guards the front() below, which needs at least one warning.
    if (!error.Warned())
        return status;
    status += "; warning: " + error.warnings.front();
    // The first warning is already in the text, so 4 warnings give "and 3 more".
    size_t more = error.WarningCount() - 1;
    return more == 0 ? status : status + " (and " + std::to_string(more) + " more on the Info page)";
}

std::string InfoPageText(const std::string& status, const LoadError& error)
{
    std::string text = status + "\n";
    for (const std::string& warning : ShownWarnings(error))
        text += "warning: " + warning + "\n";
    return text;
}

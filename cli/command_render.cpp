/*
 * Draws one texture, model or map into a square picture and writes it as a PNG, to a file or to
 * standard output. RunRender turns the arguments into a RenderRequest, which the later steps read.
 * DrawRequest loads the source into the view's stores, by a texture path or a model path, and
 * DrawToPng then draws the view into an offscreen target. The shared OpenGL context has to exist
 * before the view starts, and the view is shut down after drawing has ended. A source that does
 * not load ends the command before any output is written.
 */
#include "cli/command.h"
#include "cli/output_arguments.h"
#include "cli/png_output.h"
#include "cli/shared_context.h"
#include "cli/standard_output.h"
#include "image/image_dispatch.h"
#include "model/display_fit.h"
#include "model/load_model_file.h"
#include "model/model_stores.h"
#include "model/model_summary.h"
#include "model/x_export.h"
#include "platform/real_path.h"
#include "render/preview_material.h"
#include "render/render_view.h"
#include "vfs/path_kind.h"

#include <charconv>
#include <cmath>
#include <ostream>

namespace {

constexpr char RENDER_SIZE_OPTION[] = "--size";
constexpr char RENDER_YAW_OPTION[] = "--yaw";
constexpr char RENDER_ANIMATION_OPTION[] = "--animation";
constexpr char RENDER_FRAME_OPTION[] = "--frame";

constexpr uint32_t RENDER_DEFAULT_SIZE = 256;
// Both limits are themselves allowed: 16 and 2048 pass, 15 and 2049 are refused.
constexpr uint32_t RENDER_SMALLEST_SIZE = 16;
constexpr uint32_t RENDER_LARGEST_SIZE = 2048;
constexpr float RENDER_RADIANS_PER_DEGREE = 0.017453292f;

// The thumbnail camera: eye, turn of the model about Y, background, depth range.
constexpr Vector3 RENDER_EYE = {0.0f, 5.0f, -70.0f};
// In radians, about -27 degrees; it applies only when no yaw is given, so --yaw 0 is not the same
// as leaving the option out.
constexpr float RENDER_DEFAULT_YAW = -0.47188804f;
constexpr uint32_t RENDER_CLEAR_COLOUR = 0x00CECECE;
constexpr float RENDER_NEAR_PLANE = 1.0f;
constexpr float RENDER_FAR_PLANE = 750.0f;

// What the arguments ask for; an option that is not given leaves its default standing.
struct RenderRequest {
    std::string path;
    std::string output;
    uint32_t size = RENDER_DEFAULT_SIZE;
    // Held in radians, while the option is given in degrees; ParseRequest converts.
    float yaw = RENDER_DEFAULT_YAW;
    // Empty means that no animation was named, which ChooseAnimation takes as the first one.
    std::string animation;
    uint32_t frame = 0;
};

// Reads the whole text as one number. "256" passes, but "256px" stops at the p and fails, as do an
// empty text, a leading space and a value too large for the type. The value may have been changed
// even when the result is false, as "256px" still stores 256.
template <typename Number>
bool ParseNumber(const std::string& text, Number& value)
{
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end;
}

bool ParseRequest(CommandContext& context, const std::vector<std::string>& arguments, RenderRequest& request)
{
    OutputArguments parsed;
    if (!ParseOutputArguments(context, CommandNamed("render"), arguments,
                              {RENDER_SIZE_OPTION, RENDER_YAW_OPTION, RENDER_ANIMATION_OPTION, RENDER_FRAME_OPTION},
                              parsed))
        return false;
    // Collects the verdict on all values, so that a bad one is answered once, with the usage line,
    // at the end.
    bool fits = parsed.paths.size() == 1;
    request.path = parsed.paths.front();
    request.output = parsed.outputFolder;
    if (auto size = parsed.options.find(RENDER_SIZE_OPTION); size != parsed.options.end())
        fits = fits && ParseNumber(size->second, request.size) && request.size >= RENDER_SMALLEST_SIZE &&
               request.size <= RENDER_LARGEST_SIZE;
    if (auto yaw = parsed.options.find(RENDER_YAW_OPTION); yaw != parsed.options.end()) {
        // The text is read as degrees first: --yaw 90 becomes about 1.5708. The finite test is
        // needed because from_chars also accepts "inf" and "nan". After a bad value the yaw is
        // still overwritten, which does no harm since the request is then refused.
        float degrees = 0.0f;
        fits = fits && ParseNumber(yaw->second, degrees) && std::isfinite(degrees);
        request.yaw = degrees * RENDER_RADIANS_PER_DEGREE;
    }
    if (auto frame = parsed.options.find(RENDER_FRAME_OPTION); frame != parsed.options.end())
        fits = fits && ParseNumber(frame->second, request.frame);
    if (auto animation = parsed.options.find(RENDER_ANIMATION_OPTION); animation != parsed.options.end())
        request.animation = animation->second;
    if (!fits)
        ReportUsage(context, CommandNamed("render"));
    return fits;
}

// "vaultpeek-cli: WHAT PATH: REASON" for a load that gave nothing to draw, then
// "vaultpeek-cli: warning: TEXT" for each thing the load passed over (the first ten, and
// "and N more" after them).
void ReportNothingDrawn(CommandContext& context, const char* what, const std::string& path, const LoadError& error)
{
    context.err << "vaultpeek-cli: " << what << " " << path;
    if (error.Failed())
        context.err << ": " << error.text;
    context.err << "\n";
    for (const std::string& warning : ShownWarnings(error))
        context.err << "vaultpeek-cli: warning: " << warning << "\n";
}

// The flat preview of a picture: the preview material on the full-view quad.
bool ShowTexture(const LoadContext& loads, RendererStores& stores, const std::string& path, LoadError& error)
{
    PreviewMaterial preview = CreatePreviewMaterial(stores);
    int32_t material = LoadPreviewTexture(loads, preview, path.c_str(), true, error);
    // A material id alone is not enough: its stage 0 must also hold a texture, with an id above
    // zero.
    return material != -1 && stores.materials.StageTexture(material, 0) > 0;
}

// Packs the skeleton into the upper 16 bits and the animation's index into the lower 16: skeleton
// 3, index 2 gives 3 * 65536 + 2 = 196610. An index of 65536 or more would run into the skeleton's
// bits.
int32_t AnimationId(int32_t skeleton, uint32_t index)
{
    return static_cast<int32_t>(static_cast<uint32_t>(skeleton) << 16 | index);
}

// Lists the names for the error message, separated by commas; an animation without a name shows as
// "?" so that it still has its place in the list.
std::string AnimationNames(const RendererStores& stores, const Skeleton& record, int32_t skeleton)
{
    std::string names;
    for (uint32_t i = 0; i < record.animationCount; ++i)
        names += (names.empty() ? "" : ", ") +
                 std::string(stores.skeletons.AnimationName(AnimationId(skeleton, i)).value_or("?"));
    return names;
}

// The index of the animation of that name, ignoring case; the animation count when none has it.
uint32_t AnimationIndex(const RendererStores& stores, const Skeleton& record, int32_t skeleton,
                        const std::string& name)
{
    // The first match wins when two animations share a name. One without a name compares as empty
    // text, which matches nothing here because ChooseAnimation calls this only with a name that is
    // not empty.
    uint32_t index = 0;
    while (index < record.animationCount &&
           !platform::EqualsIgnoreCase(stores.skeletons.AnimationName(AnimationId(skeleton, index)).value_or(""), name))
        ++index;
    return index;
}

// The animation and frame the skeleton is shown in: the first animation unless one is named.
bool ChooseAnimation(CommandContext& context, RenderView& view, const RendererStores& stores, int32_t skeleton,
                     const RenderRequest& request)
{
    // Set before the early returns, so that a model without animations is drawn with none
    // selected.
    view.currentAnimation = -1;
    const Skeleton* record = stores.skeletons.Get(skeleton);
    if (record == nullptr || record->animationCount == 0) {
        // Without animations only the default request can be met: a named animation or a frame
        // above 0 is an error, frame 0 is not.
        if (!request.animation.empty() || request.frame > 0) {
            context.err << "vaultpeek-cli: " << request.path << " has no animations\n";
            return false;
        }
        return true;
    }
    uint32_t index = request.animation.empty() ? 0 : AnimationIndex(stores, *record, skeleton, request.animation);
    // The count is at least 1 here, so the default index 0 never equals it; equality means the
    // name was not found.
    if (index == record->animationCount) {
        context.err << "vaultpeek-cli: no animation " << request.animation << " (animations: "
                    << AnimationNames(stores, *record, skeleton) << ")\n";
        return false;
    }
    int32_t animation = AnimationId(skeleton, index);
    uint32_t frames = stores.skeletons.FrameCount(animation);
    // Frames count from 0: of 30 frames, 29 is the last and 30 is refused. Frame 0 is let through
    // without asking the count.
    if (request.frame > 0 && request.frame >= frames) {
        context.err << "vaultpeek-cli: frame " << request.frame << " does not exist (" << frames << " frames)\n";
        return false;
    }
    view.currentAnimation = animation;
    view.animationFrame = request.frame;
    return true;
}

// A model or map, fitted into the preview's box as the browser does. One without a triangle to
// draw is a failure too.
bool ShowModel(CommandContext& context, RenderView& view, RendererStores& stores, const RenderRequest& request)
{
    LoadError error;
    int32_t model = LoadModelSource(StoresContext(context.fileSystem, stores, context.mapRoots), request.path, error);
    if (model < 0) {
        ReportNothingDrawn(context, "cannot load the model", request.path, error);
        return false;
    }
    if (DrawableTriangles(stores, model) == 0) {
        // The load succeeded, so the error has no reason of its own yet; this gives the report one
        // to print.
        error.Refuse(LOAD_NOTHING_DRAWN, "it holds no triangles to draw");
        ReportNothingDrawn(context, "nothing to draw in", request.path, error);
        return false;
    }
    FitModelForDisplay(stores, model);
    view.currentModel = model;
    // Comes last because the skeleton is known only from the loaded model; a refusal here still
    // stops the command before drawing.
    return ChooseAnimation(context, view, stores, stores.models.Get(model)->skeleton, request);
}

// Draws one frame into a target of the requested size and writes it.
bool DrawToPng(RenderView& view, RendererStores& stores, const RenderRequest& request, platform::FileWriter& files)
{
    std::unique_ptr<gpu::RenderTarget> target = stores.device.CreateRenderTarget(request.size, request.size);
    if (!target)
        return false;
    view.eye = RENDER_EYE;
    view.angles = {request.yaw, 0.0f, 0.0f};
    view.SetViewFromEye(view.eye);
    view.SetModelRotation(view.angles);
    view.clearColour = RENDER_CLEAR_COLOUR;
    view.SetProjection(request.size, request.size, RENDER_NEAR_PLANE, RENDER_FAR_PLANE);
    // The target is bound only while the frame is drawn. It is unbound before the result is looked
    // at, so the device keeps no pointer to it on the failing return, where the target is
    // destroyed.
    stores.device.SetRenderTarget(target.get());
    bool drawn = view.DrawFrame(0);
    stores.device.SetRenderTarget(nullptr);
    LockedLevel locked;
    if (!drawn || !target->LockRect(locked))
        return false;
    // The pixels are read straight from the locked memory, so the file is written before the
    // unlock. The result is kept aside so that a failed write unlocks too.
    bool written = WritePngFile(files, request.output, reinterpret_cast<const uint32_t*>(locked.bits), locked.width,
                                locked.height);
    target->UnlockRect();
    return written;
}

// Loads what the path names into the view's stores and draws it.
int DrawRequest(CommandContext& context, RenderView& view, const RenderRequest& request)
{
    RendererStores& stores = *view.Renderer();
    // The kind is chosen by the file name, images first; a name that is neither image nor model is
    // refused.
    if (HasImageExtension(request.path)) {
        LoadError error;
        if (!ShowTexture(StoresContext(context.fileSystem, stores, context.mapRoots), stores, request.path, error)) {
            ReportNothingDrawn(context, "cannot read the picture", request.path, error);
            return EXIT_FAILED;
        }
    } else if (!IsModelFileName(request.path)) {
        context.err << "vaultpeek-cli: not a texture, model or map: " << request.path << "\n";
        return EXIT_FAILED;
    } else if (!ShowModel(context, view, stores, request)) {
        return EXIT_FAILED;
    }
    // The picture goes where the user names it, as any file would, or to standard output.
    platform::RealFileWriter realFiles;
    StandardOutputWriter standardOutput(context.out, context.fileSystem.TempFolderPath());
    bool toStandardOutput = request.output == STANDARD_OUTPUT_NAME;
    // The cast gives both branches the common base type, since two different writer classes could
    // not stand in one conditional expression.
    if (!DrawToPng(view, stores, request,
                   toStandardOutput ? static_cast<platform::FileWriter&>(standardOutput) : realFiles)) {
        context.err << "vaultpeek-cli: cannot write " << request.output << "\n";
        return EXIT_FAILED;
    }
    return EXIT_OK;
}

} // namespace

int RunRender(CommandContext& context, const std::vector<std::string>& arguments)
{
    RenderRequest request;
    if (!ParseRequest(context, arguments, request))
        return EXIT_USAGE;
    // Trailing separators are dropped for this check only; the message and the load use the path
    // as given.
    if (ClassifyPath(context.fileSystem, TrimTrailingSeparators(request.path), false) == PathKind::Missing) {
        ReportMissing(context, request.path);
        return EXIT_USAGE;
    }
    if (SharedContext() == nullptr) {
        context.err << "vaultpeek-cli: no OpenGL context to draw in\n";
        return EXIT_FAILED;
    }
    RenderView view;
    if (!view.Start()) {
        context.err << "vaultpeek-cli: the renderer cannot start\n";
        return EXIT_FAILED;
    }
    // The status is held so that the view shuts down after a failure as well; the render target
    // made in DrawToPng is already destroyed by then.
    int status = DrawRequest(context, view, request);
    view.Shutdown();
    return status;
}

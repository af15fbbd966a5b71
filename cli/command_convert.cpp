/*
 * Converts the files named on the command line into the formats of CONVERT_TARGETS. The arguments
 * pick the targets, a scene is prepared if one of them needs it, and the resulting load context is
 * handed to each target's conversion function. A run then goes one of two ways: a single file goes
 * to standard output, or each path is put on a clipboard that is pasted once per target into the
 * output folder. The counts of those pastes gather in one PasteResult, which gives the summary and
 * the exit status.
 */
#include "cli/command.h"
#include "cli/interrupt.h"
#include "cli/json_output.h"
#include "cli/output_arguments.h"
#include "cli/progress_bar.h"
#include "cli/standard_output.h"
#include "image/targa_export.h"
#include "model/gltf_export.h"
#include "model/model_stores.h"
#include "model/x_export.h"
#include "platform/real_file.h"
#include "sound/wav_export.h"
#include "vfs/clipboard.h"
#include "vfs/converted_paste.h"
#include "vfs/paste_target.h"
#include "vfs/path_kind.h"

#include <algorithm>
#include <memory>
#include <ostream>

namespace {

constexpr char CONVERT_TARGET_OPTION[] = "--to";


// One kind of output file, converted with the run's context; a conversion that loads models
// needs a scene in it. Targets that are not chosen by default are written only
// when --to names them.
struct ConvertTarget {
    const char* name;
    PasteConversion (*conversion)(const LoadContext& context);
    bool needsScene;
    bool byDefault;
};

// The order matters: targets are pasted in it, standard output uses the first that accepts the
// file, and the message for an unknown --to lists them in it.
const ConvertTarget CONVERT_TARGETS[] = {
    {"tga", TargaConversion, false, true},
    {"x", ModelConversion, true, true},
    {"gltf", GltfConversion, true, false},
    {"wav", WavConversion, false, false},
};

// "tga, x" of the targets given.
std::string TargetNames(const std::vector<const ConvertTarget*>& targets)
{
    std::string names;
    for (const ConvertTarget* target : targets)
        names += (names.empty() ? "" : ", ") + std::string(target->name);
    return names;
}

std::vector<const ConvertTarget*> EveryTarget()
{
    std::vector<const ConvertTarget*> targets;
    for (const ConvertTarget& target : CONVERT_TARGETS)
        targets.push_back(&target);
    return targets;
}

// The target that --to names (the default ones without it); false for an unknown name.
bool ChooseTargets(const OutputArguments& parsed, std::vector<const ConvertTarget*>& chosen)
{
    auto option = parsed.options.find(CONVERT_TARGET_OPTION);
    for (const ConvertTarget& target : CONVERT_TARGETS) {
        // Without --to the rows marked as default are chosen, tga and x. --to gltf chooses gltf
        // alone, and --to png matches no row, which leaves the list empty and returns false.
        if (option == parsed.options.end() ? target.byDefault : option->second == target.name)
            chosen.push_back(&target);
    }
    return !chosen.empty();
}

// Pastes the clipboard once for each target, adding to the totals; whether any target
// accepted a name.
bool PasteEveryTarget(const Clipboard& clipboard, const std::vector<const ConvertTarget*>& targets,
                      const LoadContext& loads, PasteTarget& output, ProgressBar& progress, PasteResult& total)
{
    bool accepted = false;
    for (const ConvertTarget* target : targets) {
        PasteConversion conversion = target->conversion(loads);
        // One accepted name is enough, so the scan stops there and is skipped for later targets.
        // The paste below still runs for every target: for a file that only x takes, accepted
        // stays false at tga and turns true at x.
        for (size_t i = 0; i < clipboard.clipboard.size() && !accepted; ++i)
            accepted = ConversionTakes(clipboard, i, conversion);
        AddPasteResult(PasteConverted(clipboard, output, conversion, &progress), total);
    }
    return accepted;
}

// convert FILE -o -: the one file through the first target that takes it, to standard output.
int ConvertToStandardOutput(CommandContext& context, const OutputArguments& parsed,
                            const std::vector<const ConvertTarget*>& targets, const LoadContext& loads)
{
    std::string path = TrimTrailingSeparators(parsed.paths.front());
    PathKind kind = ClassifyPath(context.fileSystem, path, false);
    if (parsed.paths.size() != 1 || IsListable(kind)) {
        context.err << "vaultpeek-cli: only one file is converted to standard output\n";
        return EXIT_USAGE;
    }
    if (kind == PathKind::Missing) {
        ReportMissing(context, path);
        return EXIT_USAGE;
    }
    for (const ConvertTarget* target : targets) {
        PasteConversion conversion = target->conversion(loads);
        if (!conversion.accepts(path))
            continue;
        StandardOutputWriter output(context.out, context.fileSystem.TempFolderPath());
        LoadError error;
        // The first target that takes the file decides the result; when its conversion fails, no
        // later target is tried.
        if (conversion.convert(output, path, STANDARD_OUTPUT_NAME, error))
            return EXIT_OK;
        context.err << "vaultpeek-cli: cannot convert: " << path << ": " << error.text << "\n";
        return EXIT_FAILED;
    }
    context.err << "vaultpeek-cli: cannot convert: " << path << ": no conversion of this run (" << TargetNames(targets)
                << ") takes files of its type\n";
    return EXIT_FAILED;
}

} // namespace

int RunConvert(CommandContext& context, const std::vector<std::string>& arguments)
{
    const Command& command = CommandNamed("convert");
    std::vector<std::string> rest = arguments;
    // std::erase removes every copy of a flag, wherever it stands, and returns how many there
    // were, so repeating one is harmless and the parser below sees neither.
    bool skipExisting = std::erase(rest, SKIP_EXISTING_FLAG) > 0;
    bool json = std::erase(rest, JSON_FLAG) > 0;
    OutputArguments parsed;
    if (!ParseOutputArguments(context, command, rest, {CONVERT_TARGET_OPTION}, parsed))
        return EXIT_USAGE;
    std::vector<const ConvertTarget*> targets;
    if (!ChooseTargets(parsed, targets)) {
        // Reached only when --to was given, since the default targets are never empty, so the
        // lookup finds an existing entry.
        context.err << "vaultpeek-cli: unknown conversion: " << parsed.options[CONVERT_TARGET_OPTION]
                    << " (known: " << TargetNames(EveryTarget()) << ")\n";
        return EXIT_USAGE;
    }
    bool toStandardOutput = parsed.outputFolder == STANDARD_OUTPUT_NAME;
    if (!toStandardOutput && !platform::CreateFolderTree(parsed.outputFolder)) {
        context.err << "vaultpeek-cli: cannot create the folder " << parsed.outputFolder << "\n";
        return EXIT_FAILED;
    }
    // The scene shared by the conversions that load models.
    std::unique_ptr<Scene> scene;
    // This much serves the conversions that need no scene: with --to tga or --to wav the loop
    // below leaves it unchanged.
    LoadContext loads;
    loads.fileSystem = &context.fileSystem;
    loads.mapRoots = &context.mapRoots;
    for (const ConvertTarget* target : targets) {
        // One scene serves the whole run and is made at first need. This function owns it, so it
        // outlives every conversion made from loads.
        if (!target->needsScene || scene)
            continue;
        scene = std::make_unique<Scene>();
        if (!scene->Init()) {
            context.err << "vaultpeek-cli: cannot prepare the " << target->name << " conversion\n";
            return EXIT_FAILED;
        }
        loads = StoresContext(context.fileSystem, *scene, context.mapRoots);
    }
    // Returns before the clipboard and the summary are made, so --json and --skip-existing have no
    // effect on this way.
    if (toStandardOutput)
        return ConvertToStandardOutput(context, parsed, targets, loads);
    Clipboard clipboard(context.fileSystem);
    PasteTarget output(parsed.outputFolder, 1,
                       skipExisting ? platform::ExistingFiles::Keep : platform::ExistingFiles::Replace);
    ProgressBar progress(context.err, context.errIsTerminal);
    InterruptAsCancel interrupt;
    PasteResult total;
    bool missing = false;
    // A missing path is reported and passed over so that the rest still convert; a cancelled paste
    // ends the loop before the next path.
    for (size_t i = 0; i < parsed.paths.size() && !total.cancelled; ++i) {
        const std::string& given = parsed.paths[i];
        PathKind kind = clipboard.CopyPath(given);
        if (kind == PathKind::Missing) {
            ReportMissing(context, given);
            missing = true;
            continue;
        }
        bool accepted = PasteEveryTarget(clipboard, targets, loads, output, progress, total);
        // A file named on its own that nothing converts is a failure; in folders such files
        // are passed over.
        if (!accepted && !IsListable(kind)) {
            context.err << "vaultpeek-cli: cannot convert: " << given << ": no conversion of this run ("
                        << TargetNames(targets) << ") takes files of its type\n";
            // Counted here so that the summary and the exit status show the failure.
            ++total.failed;
        }
    }
    ReportPasteSummary(context, total, "written", "written", json);
    return PasteStatus(total, missing);
}

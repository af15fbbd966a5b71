#include "vfs/converted_paste.h"

#include "foundation/load_error.h"
#include "platform/output_folder.h"
#include "vfs/paste_target.h"
#include "vfs/safe_path.h"

#include <algorithm>
#include <new>

namespace {

std::string FolderOf(const std::string& path)
{
    size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

// The output names of the accepted names, by clipboard index. Sources already of the output
// kind claim their own names first, so that "x.tga" stays "x.tga" beside "x.png.tga".
std::vector<std::string> ClaimOutputs(const Clipboard& clipboard, PasteTarget& target,
                                      const PasteConversion& conversion, const std::vector<bool>& taken)
{
    std::vector<std::string> outputs(clipboard.clipboard.size());
    for (bool keepsItsName : {true, false}) {
        for (size_t i = 0; i < outputs.size(); ++i) {
            const std::string& name = clipboard.clipboard[i];
            std::string safe = SafeRelativePath(name);
            std::string wanted = ReplaceExtension(safe, conversion.extension);
            if (taken[i] && (wanted == safe) == keepsItsName && !safe.empty())
                outputs[i] = target.Claim(wanted, safe + conversion.extension);
        }
    }
    return outputs;
}

// What became of one accepted name.
enum class Converted {
    Whole,
    Failed,
    Kept, // a file of an earlier run has its output's name
};

// Converts one name to its output.
Converted ConvertOne(const Clipboard& clipboard, size_t index, const std::string& relative, PasteTarget& target,
                     const PasteConversion& conversion, CopyProgress* progress, PasteResult& result)
{
    const std::string& name = clipboard.clipboard[index];
    std::string safe = result.SafeName(progress, name, target.Folder());
    if (safe.empty())
        return Converted::Failed;
    std::string reason;
    if (!target.Output().CreateFolders(FolderOf(relative), reason)) {
        result.Note(progress, name, reason, true);
        return Converted::Failed;
    }
    if (target.Output().Existing() == platform::ExistingFiles::Keep && target.Output().HoldsFile(relative))
        return Converted::Kept;
    std::string storedName = clipboard.StoredNameOf(index);
    if (!storedName.empty())
        result.NoteConfined(progress, name, storedName, target.Folder());
    if (relative != ReplaceExtension(safe, conversion.extension))
        result.Note(progress, name, "another file of this run has its name; written as " + relative, false);
    target.Output().TakeRefusal();
    std::string source = clipboard.clipboardFolder + "/" + name;
    LoadError error;
    bool converted = conversion.convert(target.Output(), source, JoinOutputPath(target.Folder(), relative), error);
    // Readers take damaged bytes as they come: the output of a damaged source is no faithful
    // copy, and the damage is the first cause of a refusal.
    std::string damage = clipboard.DamageOfName(index);
    if (converted && damage.empty())
        return Converted::Whole;
    if (converted) {
        result.Note(progress, name, damage + "; converted from its bytes as they read", true);
        return Converted::Failed;
    }
    // A refused write says why; otherwise the damage, or the reader or loader that refused the source.
    reason = target.Output().TakeRefusal();
    if (reason.empty())
        reason = !damage.empty() ? damage : error.text;
    result.Note(progress, name, reason.empty() ? "cannot be converted" : reason, true);
    return Converted::Failed;
}

} // namespace

std::string ReplaceExtension(const std::string& name, const char* extension)
{
    size_t separator = name.find_last_of("\\/");
    size_t dot = name.rfind('.');
    // A dot in a folder name does not count: "a.b\readme" has its dot at 1 and its separator at 3,
    // so the extension is appended.
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return name + extension;
    return name.substr(0, dot) + extension;
}

PasteResult PasteConverted(const Clipboard& clipboard, const std::string& target, const PasteConversion& conversion,
                           CopyProgress* progress)
{
    PasteTarget run(target);
    return PasteConverted(clipboard, run, conversion, progress);
}

bool ConversionTakes(const Clipboard& clipboard, size_t index, const PasteConversion& conversion)
{
    const std::string& name = clipboard.clipboard[index];
    return conversion.accepts(name) &&
           (!conversion.recognises || conversion.recognises(clipboard.clipboardFolder + "/" + name));
}

PasteResult PasteConverted(const Clipboard& clipboard, PasteTarget& target, const PasteConversion& conversion,
                           CopyProgress* progress)
{
    PasteResult result;
    std::vector<bool> taken(clipboard.clipboard.size());
    for (size_t i = 0; i < taken.size(); ++i)
        taken[i] = ConversionTakes(clipboard, i, conversion);
    auto accepted = static_cast<uint32_t>(std::count(taken.begin(), taken.end(), true));
    if (accepted == 0)
        return result;
    if (progress != nullptr)
        progress->Begin(conversion.title, accepted);
    std::vector<std::string> outputs = ClaimOutputs(clipboard, target, conversion, taken);
    target.Output().TakeReplaced();
    for (size_t i = 0; i < outputs.size(); ++i) {
        const std::string& name = clipboard.clipboard[i];
        if (!taken[i])
            continue;
        // A cancel is seen between files: a conversion writes its files whole or not at all.
        if (progress != nullptr && progress->Cancelled()) {
            result.cancelled = true;
            break;
        }
        if (progress != nullptr)
            progress->Step(name);
        Converted converted = Converted::Failed;
        try {
            converted = ConvertOne(clipboard, i, outputs[i], target, conversion, progress, result);
        } catch (const std::bad_alloc&) {
            result.Note(progress, name, "not enough memory", true);
        }
        result.replaced += target.Output().TakeReplaced();
        if (converted == Converted::Kept)
            ++result.skipped;
        else
            ++(converted == Converted::Whole ? result.copied : result.failed);
    }
    if (progress != nullptr)
        progress->End();
    return result;
}

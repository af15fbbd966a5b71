#pragma once

#include "vfs/clipboard.h"
#include "vfs/converted_paste.h"

#include <cstdint>
#include <functional>
#include <string>

class FileSystem;
class PasteTarget;
class ProgressDialog;
class QWidget;

enum class OverwriteAnswer {
    ReplaceAll,
    SkipExisting,
    Cancel,
};

// Asked once per paste when files it would write exist already: how many there are and where.
using OverwriteQuestion = std::function<OverwriteAnswer(uint32_t existing, const std::string& folder)>;

// How one paste command writes a clipboard name.
struct PasteWay {
    std::string title;
    // The output of a name below the target, '/'-separated; empty for a name passed over.
    std::function<std::string(const std::string& name)> output;
    // Writes the one name of a clipboard into the target.
    std::function<PasteResult(Clipboard& one, PasteTarget& target, CopyProgress* progress)> write;
};

// Paste: every name unchanged, with its folders.
PasteWay PlainPasteWay();
// Paste As Targa, Paste As D3d .x, Paste As glTF: the names a conversion accepts, under its
// extension.
PasteWay ConvertedPasteWay(const PasteConversion& conversion);

struct PasteRun {
    PasteResult result;
    uint32_t skipped = 0;   // existing files left as they were
    uint32_t notPasted = 0; // names left when Cancel stopped the run
    bool declined = false;  // the overwrite question was answered Cancel: nothing was written
};

// Writes the clipboard's names below a real folder, one at a time, never outside it. With a
// progress window, its Cancel (and Escape) stops the run after the file being written, and the
// program is repainted between files. Before anything is written, the question decides about
// the files that exist already.
PasteRun RunPaste(FileSystem& fileSystem, const Clipboard& clipboard, const std::string& folder,
                  const PasteWay& way, const OverwriteQuestion& ask, ProgressDialog* progress, QWidget* owner);

// "N files written, M failed", with what was skipped and what Cancel left.
std::string PasteSummary(const PasteRun& run);
// The summary, then every file that was not written with its reason, then the other notes.
std::string PasteReport(const PasteRun& run, const std::string& folder);

// "1 file to be pasted exists in FOLDER already.", "N files to be pasted exist in ...".
std::string OverwriteQuestionText(uint32_t existing, const std::string& folder);
// The question as a message box: "Replace all", "Skip existing", "Cancel".
OverwriteAnswer AskOverwrite(QWidget* owner, uint32_t existing, const std::string& folder);

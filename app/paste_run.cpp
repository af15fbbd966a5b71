/*
 * Writes the names of a clipboard below a folder on disk, one file at a time, and puts the outcome
 * into words. A PasteWay supplies two functions: one predicts the output of a name, which settles
 * the order and finds the files already there, and the other does the writing. RunPaste puts the
 * overwrite question before it writes anything, then merges the result of each file into one
 * PasteRun. PasteSummary and PasteReport work from that finished PasteRun alone.
 */
#include "app/paste_run.h"

#include "app/progress_dialog.h"
#include "platform/message_sink.h"
#include "platform/real_file.h"
#include "vfs/paste_target.h"
#include "vfs/safe_path.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace {

// What a paste says about its files goes into its result, which the report lists.
class QuietProgress : public CopyProgress {
public:
    // RunPaste steps the visible bar itself, once per file, so what a single write reports about
    // its own progress is dropped.
    void Begin(const std::string&, uint32_t) override {}
    void Step(const std::string&) override {}
    void End() override {}
    void Note(const std::string&, const std::string&) override {}
};

void Merge(PasteResult& into, PasteResult&& from)
{
    into.copied += from.copied;
    into.failed += from.failed;
    into.madeSafe.insert(into.madeSafe.end(), from.madeSafe.begin(), from.madeSafe.end());
    into.notes.insert(into.notes.end(), from.notes.begin(), from.notes.end());
}

std::string Count(uint32_t count, const std::string& thing)
{
    // Only an "s" is added, so the thing must have a regular plural: 1 gives "1 file", 0 gives "0
    // files".
    return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

// The clipboard indices to write, in order: names that keep their own name claim it first, as
// a conversion does when it claims every output of a run at once ("x.tga" beside "x.png.tga").
std::vector<size_t> PasteOrder(const Clipboard& clipboard, const PasteWay& way, std::vector<std::string>& outputs)
{
    std::vector<size_t> order;
    // The outputs run parallel to the clipboard, with an empty entry for a name passed over, so
    // one index serves both lists in RunPaste.
    outputs.assign(clipboard.clipboard.size(), std::string());
    for (size_t i = 0; i < outputs.size(); ++i)
        outputs[i] = way.output(clipboard.clipboard[i]);
    for (bool keepsItsName : {true, false}) {
        for (size_t i = 0; i < outputs.size(); ++i) {
            // A name with an output passes this test in exactly one of the two rounds. If "a.png"
            // at 0 and "a.tga" at 1 both give "a.tga", the first round takes 1 and the second
            // takes 0.
            if (!outputs[i].empty() && (outputs[i] == SafeRelativePath(clipboard.clipboard[i])) == keepsItsName)
                order.push_back(i);
        }
    }
    return order;
}

} // namespace

PasteRun RunPaste(FileSystem& fileSystem, const Clipboard& clipboard, const std::string& folder,
                  const PasteWay& way, const OverwriteQuestion& ask, ProgressDialog* progress, QWidget* owner)
{
    PasteRun run;
    std::vector<std::string> outputs;
    std::vector<size_t> order = PasteOrder(clipboard, way, outputs);
    auto exists = [&](size_t index) { return platform::IsFileSpelled(JoinOutputPath(folder, outputs[index])); };
    uint32_t existing = static_cast<uint32_t>(std::count_if(order.begin(), order.end(), exists));
    if (existing > 0) {
        OverwriteAnswer answer = ask(existing, folder);
        if (answer == OverwriteAnswer::Cancel) {
            run.declined = true;
            return run;
        }
        if (answer == OverwriteAnswer::SkipExisting) {
            // ReplaceAll has no branch of its own: it leaves the order whole, and the existing
            // files are written like the rest.
            std::erase_if(order, exists);
            run.skipped = existing;
        }
    }
    // Nothing was accepted or everything was skipped; the progress window is not opened for an
    // empty run.
    if (order.empty())
        return run;

    PasteTarget target(folder);
    QuietProgress quiet;
    platform::MessagesHeldBack listedInstead;
    if (progress != nullptr) {
        progress->Open(owner, way.title, true);
        progress->SetRange(0, static_cast<int>(order.size()));
        progress->SetPosition(0);
        progress->SetStep(1);
    }
    for (size_t k = 0; k < order.size(); ++k) {
        const std::string& name = clipboard.clipboard[order[k]];
        if (progress != nullptr) {
            // Cancel is seen between files, so that every file written is whole.
            QCoreApplication::processEvents();
            if (progress->cancelled) {
                // The file at k has not been started, so it counts as left: Cancel seen at k = 2
                // of 5 gives 3.
                run.notPasted = static_cast<uint32_t>(order.size() - k);
                break;
            }
            progress->SetItemText(name);
            // Lets the new item text be painted. A click on Cancel made meanwhile stays queued and
            // is delivered by the unrestricted call at the top of the next round.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        // The write function takes a whole clipboard, so each name gets one of its own, with the
        // folder of the full clipboard carried over.
        Clipboard one(fileSystem);
        one.clipboardFolder = clipboard.clipboardFolder;
        one.AddFile(name, "");
        Merge(run.result, way.write(one, target, &quiet));
        if (progress != nullptr)
            progress->Step();
    }
    if (progress != nullptr)
        progress->Close();
    return run;
}

PasteWay PlainPasteWay()
{
    return {"Copy Files", [](const std::string& name) { return SafeRelativePath(name); },
            [](Clipboard& one, PasteTarget& target, CopyProgress* progress) { return one.Paste(target, progress); }};
}

PasteWay ConvertedPasteWay(const PasteConversion& conversion)
{
    // Both functions hold their own copy of the conversion, so the PasteWay may outlive the
    // reference passed in. An unaccepted name gets an empty output, which keeps it out of the
    // order.
    return {conversion.title,
            [conversion](const std::string& name) {
                return conversion.accepts(name) ? ReplaceExtension(SafeRelativePath(name), conversion.extension)
                                                : std::string();
            },
            [conversion](Clipboard& one, PasteTarget& target, CopyProgress* progress) {
                return PasteConverted(one, target, conversion, progress);
            }};
}

std::string PasteSummary(const PasteRun& run)
{
    if (run.declined)
        return "Paste cancelled: nothing was written";
    // With 3 copied, 1 failed, 2 skipped and 4 not pasted: "3 files written, 1 failed, 2 existing
    // files skipped; cancelled, 4 files not pasted".
    std::string summary = Count(run.result.copied, "file") + " written, " + std::to_string(run.result.failed) + " failed";
    if (run.skipped != 0)
        summary += ", " + Count(run.skipped, "existing file") + " skipped";
    if (run.notPasted != 0)
        summary += "; cancelled, " + Count(run.notPasted, "file") + " not pasted";
    return summary;
}

std::string PasteReport(const PasteRun& run, const std::string& folder)
{
    std::string report = "Paste into " + folder + ": " + PasteSummary(run) + ".\n";
    // Two passes over the same notes, failures first; a heading is written only once its pass
    // meets a note, so an empty group leaves no heading.
    for (bool failures : {true, false}) {
        bool headed = false;
        for (const PasteNote& note : run.result.notes) {
            if (note.failed != failures)
                continue;
            if (!headed)
                report += failures ? "\nNot written:\n" : "\nNotes:\n";
            headed = true;
            report += "  " + note.name + ": " + note.text + "\n";
        }
    }
    return report;
}

std::string OverwriteQuestionText(uint32_t existing, const std::string& folder)
{
    return Count(existing, "file") + (existing == 1 ? " to be pasted exists in " : " to be pasted exist in ") + folder +
           " already.";
}

OverwriteAnswer AskOverwrite(QWidget* owner, uint32_t existing, const std::string& folder)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Paste"),
                    QString::fromStdString(OverwriteQuestionText(existing, folder)), QMessageBox::NoButton, owner);
    QPushButton* replace = box.addButton(QStringLiteral("Replace all"), QMessageBox::AcceptRole);
    QPushButton* skip = box.addButton(QStringLiteral("Skip existing"), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(skip);
    box.exec();
    // Both added buttons have the accept role, so the button itself is compared. Closing the box
    // or pressing Escape ends as Cancel.
    if (box.clickedButton() == replace)
        return OverwriteAnswer::ReplaceAll;
    return box.clickedButton() == skip ? OverwriteAnswer::SkipExisting : OverwriteAnswer::Cancel;
}

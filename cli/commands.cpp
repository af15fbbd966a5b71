/*
 * Holds the table of subcommands and the helpers they share for messages, results and exit codes.
 * The table joins each command's name and usage text to the function that runs it, and
 * CommandNamed and ReportUsage draw on it, so a usage message and the table cannot differ. The
 * commands that copy files add up their partial results with AddPasteResult, then print the total
 * and turn it into an exit code. The command table and the file type table are each built on first
 * use and shared from then on.
 */
#include "cli/command.h"

#include "cli/interrupt.h"
#include "cli/json_output.h"
#include "cli/pack_file_state.h"
#include "config/file_type_table.h"
#include "config/file_type_table_location.h"
#include "vfs/clipboard.h"

#include <algorithm>
#include <ostream>
#include <string_view>

// The handlers are declared here so that the table can hold pointers to them; a new command needs
// its declaration and its row.
int RunLs(CommandContext& context, const std::vector<std::string>& arguments);
int RunCat(CommandContext& context, const std::vector<std::string>& arguments);
int RunExtract(CommandContext& context, const std::vector<std::string>& arguments);
int RunConvert(CommandContext& context, const std::vector<std::string>& arguments);
int RunInfo(CommandContext& context, const std::vector<std::string>& arguments);
int RunRender(CommandContext& context, const std::vector<std::string>& arguments);
int RunThumbs(CommandContext& context, const std::vector<std::string>& arguments);
int RunVerify(CommandContext& context, const std::vector<std::string>& arguments);
int RunDiff(CommandContext& context, const std::vector<std::string>& arguments);
int RunFind(CommandContext& context, const std::vector<std::string>& arguments);
int RunMount(CommandContext& context, const std::vector<std::string>& arguments);
int RunThumbnail(CommandContext& context, const std::vector<std::string>& arguments);

// The table is built on the first call and lives until the program ends, so references into it,
// such as those CommandNamed returns, stay valid.
const std::vector<Command>& Commands()
{
    // Each row gives the name, the usage text, the description and the handler. The usage text
    // starts with the command's name, as ReportUsage puts only the program's name before it. A
    // renamed command must also be renamed where its name is passed to CommandNamed.
    static const std::vector<Command> commands = {
        {"ls", "ls [-l] [-R] [-0] [--json] PATH", "list a folder, a pack file or a folder inside pack files", RunLs},
        {"cat", "cat PATH...", "write files or members of pack files to standard output, one after another", RunCat},
        {"extract", "extract PATH... -o DIR [--with-dependencies] [--skip-existing] [--json]",
         "copy files, folders and pack files into DIR; with --with-dependencies each model or map with every file "
         "it reads; with --skip-existing (not with --with-dependencies) files already in DIR are left as they are "
         "(counted as skipped), where otherwise they are replaced (counted as replaced)",
         RunExtract},
        {"convert", "convert PATH... -o DIR|- [--to tga|x|gltf|wav] [--skip-existing] [--json]",
         "write the images of files, folders and pack files into DIR as Targa files, and the models and maps as "
         "DirectX .x files or, with --to gltf, binary glTF files; with --to wav the sounds as 16-bit PCM WAV "
         "files; with --skip-existing files already in DIR are "
         "left as they are (counted as skipped), where otherwise they are replaced (counted as replaced)",
         RunConvert},
        {"info", "info [--json] PATH",
         "tell what a file is: an image's format and size, a sound's codec, channels, rate and length, a model's "
         "meshes, materials and animations, a map's contents",
         RunInfo},
        {"render", "render PATH -o FILE.png|- [--size N] [--yaw DEGREES] [--animation NAME] [--frame K]",
         "draw a texture, model or map as the preview does and write the picture as a PNG file", RunRender},
        {"thumbs", "thumbs DIR [-R] [--json] | thumbs --sheet OUT.png DIR [--json]",
         "build the thumbnail caches of a folder (-R: and of every folder below it) as the desktop program does, or "
         "write a contact sheet of a folder's thumbnails",
         RunThumbs},
        {"verify", "verify PATH...",
         "read every member of every pack file below each PATH and name each damaged one with the reason", RunVerify},
        {"diff", "diff A B [--extract-changed DIR]",
         "compare two folders or pack files: + for a file only in B, - for one only in A, M for one changed; with "
         "--extract-changed the added and changed files of B are written into DIR",
         RunDiff},
        {"find", "find PATH [PATTERN...] [--regex] [-type f|d|p] [-size [+|-]N[k|M|G]] [-0] [--json]",
         "print every item below PATH, inside pack files and pack files inside them, whose name matches a "
         "pattern (* and ?, ignoring case) or, with --regex, whose path matches a regular expression",
         RunFind},
        {"mount", "mount [--no-nested] PATH MOUNTPOINT [-f] [-o OPTION,...]",
         "serve a folder, a pack file or a folder inside pack files as a read-only file system (FUSE) at "
         "MOUNTPOINT, pack files inside it as folders (--no-nested: as files); -f stays in the foreground, other "
         "FUSE options are passed on; fusermount3 -u MOUNTPOINT or Ctrl+C ends it",
         RunMount},
        {"thumbnail", "thumbnail -s SIZE INPUT OUTPUT",
         "write a PNG thumbnail of at most SIZE x SIZE pixels of a texture (with its alpha), model or map, as file "
         "managers ask a thumbnailer for one; nothing is written for a file that cannot be drawn",
         RunThumbnail},
    };
    return commands;
}

// The name must be one from the table, spelled exactly: the search result is dereferenced without
// a test for the end, so an unknown name is undefined behaviour. It is meant for names fixed in
// the code, not for what a user typed.
const Command& CommandNamed(const char* name)
{
    const std::vector<Command>& commands = Commands();
    // Going through string_view compares the characters; comparing two plain character pointers
    // would compare addresses.
    return *std::find_if(commands.begin(), commands.end(),
                         [name](const Command& command) { return std::string_view(command.name) == name; });
}

// The table is read once, on the first call, and later changes to its file are not seen in the
// same run. The language makes the initialisation of a local static happen once even when several
// threads get here together.
const FileTypeTable& LoadedFileTypes()
{
    // Loading needs a table that can be changed, so the lambda fills a local one and the shared
    // one can stay const.
    static const FileTypeTable fileTypes = [] {
        FileTypeTable table;
        table.Load(LocateFileTypeTable());
        return table;
    }();
    return fileTypes;
}

void ReportMissing(CommandContext& context, const std::string& path)
{
    context.err << "vaultpeek-cli: no such file or folder: " << path << "\n";
    ReportPackFileOnTheWay(context, path);
}

// Goes to the error stream, which keeps standard output for a command's own data. For verify it
// prints "usage: vaultpeek-cli verify PATH...".
void ReportUsage(CommandContext& context, const Command& command)
{
    context.err << "usage: vaultpeek-cli " << command.usage << "\n";
}

// Adds one result to a running total: 3 copied and then 2 copied make 5. The cancelled flag stays
// set once any result had it, whatever order they are added in.
void AddPasteResult(const PasteResult& result, PasteResult& total)
{
    total.copied += result.copied;
    total.failed += result.failed;
    total.replaced += result.replaced;
    total.skipped += result.skipped;
    total.cancelled = total.cancelled || result.cancelled;
}

// Prints the total as JSON or as one line of text. The key is used only for JSON and the words
// only for text, so a caller supplies both.
void ReportPasteSummary(CommandContext& context, const PasteResult& total, const char* copiedWords,
                        const char* copiedKey, bool json)
{
    if (json) {
        // The JSON form has all five keys even when they are zero, so that a reader need not test
        // for them.
        WriteJson(context.out, Json{{copiedKey, total.copied},
                                    {"failed", total.failed},
                                    {"replaced", total.replaced},
                                    {"skipped", total.skipped},
                                    {"cancelled", total.cancelled}});
        return;
    }
    context.out << total.copied << " " << copiedWords << ", " << total.failed << " failed";
    // The text names replaced and skipped files only when there are some. With the words "files
    // copied", 5 copied, none failed and 2 skipped give "5 files copied, 0 failed, 2 skipped".
    if (total.replaced != 0)
        context.out << ", " << total.replaced << " replaced";
    if (total.skipped != 0)
        context.out << ", " << total.skipped << " skipped";
    if (total.cancelled)
        context.out << ", cancelled";
    context.out << "\n";
}

// The order of the tests sets which outcome wins: a cancelled run with 3 failures returns
// EXIT_INTERRUPTED, and a missing path outranks failed files. Replaced and skipped files do not
// count against success.
int PasteStatus(const PasteResult& total, bool missing)
{
    if (total.cancelled)
        return EXIT_INTERRUPTED;
    if (missing)
        return EXIT_USAGE;
    return total.failed == 0 ? EXIT_OK : EXIT_FAILED;
}

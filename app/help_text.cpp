/*
 * Builds the help page as one string, with the two folders the caller passes set into otherwise
 * fixed text.
 */
#include "app/help_text.h"

// Both folders are inserted as they are, each on a line of its own, so a long path does not
// disturb the wrapped text around it.
std::string HelpText(const std::string& tempFolder, const std::string& thumbnailFolder)
{
    // Adjacent literals merge before any + is applied, so each + has a std::string on one side.
    // Splitting a run of literals with a + between two of them would not compile. Line breaks and
    // indents are part of the text.
    return "Vaultpeek 3.2 Alpha.\n"
           "\n"
           "This program is provided as it is, without warranty of any kind. Use it at your own risk.\n"
           "\n"
           "Usage\n"
           "  Browse folders and pack files in the folder tree; the files of the selected\n"
           "  folder show in the list. Select a text file to read it here.\n"
           "  Right-click a folder or pack file and pick Copy, then right-click a real folder and\n"
           "  pick Paste to copy the files out. Paste As Targa saves the copied textures as .tga\n"
           "  files, Paste As D3d .x the copied models and maps as DirectX .x files.\n"
           "  Ctrl+G hides or shows companion files (a model's .vvd and .vtx files, a texture's .ttz).\n"
           "  Ctrl+F finds files by name in the current folder; the results are shown here.\n"
           "\n"
           "  Pack files found inside other pack files are copied to\n"
           "    " + tempFolder + "\n"
           "  Thumbnail caches are kept in\n"
           "    " + thumbnailFolder + "\n"
           "\n"
           "  In the view, the left mouse button rotates the model, Shift with the left button\n"
           "  pans and Ctrl with the left button scales.\n"
           "\n"
           "Revision history\n"
           "  3.2  Runs on Linux with Qt 6. Folders and every pack file in one tree; the cloak;\n"
           "       Copy and Paste out of pack files; Paste As Targa and Paste As D3d .x.\n";
}

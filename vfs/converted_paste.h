#pragma once

#include "foundation/load_error.h"
#include "platform/file_writer.h"
#include "vfs/clipboard.h"

#include <functional>
#include <string>

class PasteTarget;

// One way of pasting clipboard files converted (Paste As Targa, Paste As D3d .x).
struct PasteConversion {
    const char* title;     // what the progress shows
    const char* extension; // replaces everything from the name's last '.', dot included
    // The names it converts; the others are passed over.
    bool (*accepts)(const std::string& name);
    // Writes the converted source at a real output path whose folder exists, through the
    // writer, which keeps every file below the target; false, with the reason in error, when
    // it cannot.
    std::function<bool(platform::FileWriter& files, const std::string& source, const std::string& output,
                       LoadError& error)>
        convert;
    // For the names that accepts takes on trust (a Doom sound lump has no extension): whether
    // the source's content is of the kind; the others are passed over. Empty: all are.
    std::function<bool(const std::string& source)> recognises = {};
};

// The name with everything from the last '.' of its last component replaced by the
// extension, or the extension appended when that component has no dot.
std::string ReplaceExtension(const std::string& name, const char* extension);

// Whether the conversion takes the clipboard name at that index: accepted, and recognised
// by content where the conversion looks at it.
bool ConversionTakes(const Clipboard& clipboard, size_t index, const PasteConversion& conversion);

// Converts every accepted clipboard name to the target folder under its new extension,
// recreating the clipboard's folders there, never outside it and never over a file the run
// wrote before (a second source of one output name keeps its own extension: "x.png.tga").
// copied counts the files written, failed the accepted names that were not, skipped those
// whose output a file of an earlier run keeps, replaced the files of earlier runs written
// over. A cancel is seen between two names.
PasteResult PasteConverted(const Clipboard& clipboard, PasteTarget& target, const PasteConversion& conversion,
                           CopyProgress* progress);
PasteResult PasteConverted(const Clipboard& clipboard, const std::string& target, const PasteConversion& conversion,
                           CopyProgress* progress);

/*
 * Formats walked items as text lines or JSON objects, and turns the state of the output stream
 * into an exit status.
 */
#include "cli/listed_output.h"

#include "cli/command.h"
#include "cli/member_facts.h"
#include "cli/shown_name.h"

#include <iomanip>
#include <ostream>

void PrintItemLine(std::ostream& out, const ItemLineStyle& style, const WalkedItem& item)
{
    if (style.sizes)
        out << std::setw(10) << (item.isFolder ? 0u : item.size) << " ";
    out << (style.nullEnded ? item.shown : ShownName(item.shown)) << (item.isFolder ? "/" : "");
    out << (style.nullEnded ? '\0' : '\n');
}

Json ItemJson(FileSystem& fileSystem, const WalkedItem& item)
{
    Json object;
    SetName(object, "path", item.shown);
    object["type"] = item.isPack ? "pack" : item.isFolder ? "folder" : "file";
    // An item that is both folder and pack keeps its size here, whereas PrintItemLine shows 0 for
    // it.
    object["size"] = item.isFolder && !item.isPack ? 0u : item.size;
    AddMemberFacts(fileSystem, item.member, object);
    return object;
}

int ListingStatus(std::ostream& out)
{
    // A closed pipe shows only once buffered text is written, so the flush must precede the test.
    out.flush();
    return out ? EXIT_OK : EXIT_CLOSED_OUTPUT;
}

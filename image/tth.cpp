/*
 * Decodes a picture split into a TTH container and a .ttz companion that holds the pixels, or a
 * plain VTF file under the same kind of name. DecodeTth wraps the context's file system in a
 * companion reader and leaves the rest to DecodeTthWith, which calls the reader at most once and
 * passes both byte ranges to the VTF decoder. A missing or unreadable companion yields
 * Decoded::Checker with LOAD_MISSING.
 */
#include "image/tth.h"

#include "foundation/little_endian.h"
#include "image/four_cc_format.h"
#include "image/vtf.h"
#include "vfs/file_system.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr uint32_t TTH_SMALLEST_FILE = 5;
constexpr char TTZ_EXTENSION[] = ".ttz";

} // namespace

void TthCompanionName(const char* name, char (&companion)[PATH_CAPACITY])
{
    CopyBounded(companion, PATH_CAPACITY - 1, name);
    // Only the last dot counts: a.b.tth becomes a.b.ttz, and a name without a dot just gains .ttz.
    if (char* dot = std::strrchr(companion, '.'))
        *dot = '\0';
    AppendBounded(companion, PATH_CAPACITY - 1, TTZ_EXTENSION);
}

Decoded DecodeTth(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size, Image& image,
                  LoadError& error)
{
    // Only a container needs the companion, so a plain VTF file still decodes without a file
    // system. The check also keeps the lambda below from dereferencing a null one.
    if (context.fileSystem == nullptr && bytes != nullptr && size >= TTH_SMALLEST_FILE && IsFourCc(bytes, "TTH")) {
        error.Refuse(LOAD_MISSING, "no file system to read the .ttz companion through");
        return Decoded::Checker;
    }
    auto readCompanion = [&context](const char* companionName) {
        TthCompanion companion;
        companion.size = context.fileSystem->FileSize(companionName);
        companion.found = companion.size != 0;
        if (companion.found) {
            // When the allocation or the read fails, found stays true and bytes null, which tells
            // an unreadable companion from an absent one.
            companion.bytes.reset(new (std::nothrow) uint8_t[companion.size]);
            if (companion.bytes &&
                !context.fileSystem->ReadIntoBuffer(companionName, companion.bytes.get(), companion.size))
                companion.bytes.reset();
        }
        return companion;
    };
    return DecodeTthWith(context, name, bytes, size, readCompanion, image, error);
}

Decoded DecodeTthWith(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                      const TthCompanionReader& readCompanion, Image& image, LoadError& error)
{
    if (bytes == nullptr || size < TTH_SMALLEST_FILE) {
        error.Refuse(LOAD_NOT_RECOGNISED, "TTH: the file is shorter than %u bytes", TTH_SMALLEST_FILE);
        return Decoded::Checker;
    }
    // A "tth" file may be a plain VTF file.
    if (!IsFourCc(bytes, "TTH"))
        return DecodeVtf(context, name, bytes, size, image, error);
    char companionName[PATH_CAPACITY];
    TthCompanionName(name, companionName);
    TthCompanion companion = readCompanion(companionName);
    if (!companion.found || companion.size == 0) {
        error.Refuse(LOAD_MISSING, "no .ttz companion beside %s", name);
        return Decoded::Checker;
    }
    if (!companion.bytes) {
        error.Refuse(LOAD_MISSING, "the .ttz companion %s cannot be read", companionName);
        return Decoded::Checker;
    }
    return DecodeVtfWithCompanion(context, name, bytes, size, {companion.bytes.get(), companion.size}, image, error);
}

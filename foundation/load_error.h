#pragma once

#include <cstdint>
#include <string>

// What kind of refusal it is, for programs that act on it; the text says it for people.
enum LoadErrorCode : uint8_t {
    LOAD_OK = 0,
    LOAD_NOT_RECOGNISED, // the content is not of the type its name says
    LOAD_UNSUPPORTED,    // a kind of the format that is not read
    LOAD_DAMAGED,        // the content ends early or contradicts itself
    LOAD_MISSING,        // the file, or one it needs (a companion, a lump), cannot be read
    LOAD_TOO_LARGE,      // beyond what the readers decode
    LOAD_NO_ROOM,        // a renderer table, the texture cache or memory is full
    LOAD_NOTHING_DRAWN,  // read, but nothing in it can be drawn
};

// Why a reader or loader refused a file, kept beside its result value (-1, null, false): a
// code and a short English text that names what was expected and where. A text reader that
// goes on past a line it cannot read keeps the first such line as a warning; the load stands.
struct LoadError {
    LoadErrorCode code = LOAD_OK;
    std::string text;
    std::string warning;

    bool Failed() const { return code != LOAD_OK; }
    // The first refusal stands: it is the one nearest the fault, and the callers that meet
    // the failure afterwards know less.
    void Refuse(LoadErrorCode refusal, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Only the first warning is kept: it is the first thing a reader passed over.
    void Warn(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // "line N: ..." for the line index as TextReader counts it (people count from 1).
    void WarnAtLine(uint32_t lineIndex, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // What a load inside this one said, as this one's warning: "NAME: text".
    void WarnAbout(const char* name, const LoadError& inner);
};

// The outcome of the last load of a path through the interfaces that take no LoadError (the
// design's LoadModelFile (name), LoadTexture (name, bytes, size) and the like), for the
// callers that only see -1, null or false: the refusal, or a load's warning; empty when the
// path's last such load was clean or there was none.
LoadError LastLoadError(const std::string& path);
// Keeps a load's outcome for LastLoadError.
void NoteLoadOutcome(const std::string& path, const LoadError& error);
// NoteLoadOutcome for a path that may be null, and the result as it stands: the last step of
// every wrapper.
template <typename Result>
Result Noted(const char* path, Result result, const LoadError& error)
{
    if (path != nullptr)
        NoteLoadOutcome(path, error);
    return result;
}

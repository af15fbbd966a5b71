#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
// code and a short English text that names what was expected and where. A reader that goes
// on past something it cannot read (a line, a material, a member) keeps a warning of it; the
// load stands. Warnings are kept in the order they come, up to WARNING_CAPACITY so that a
// hostile file cannot fill the memory with them; the rest are counted.
struct LoadError {
    static constexpr size_t WARNING_CAPACITY = 1000;

    LoadErrorCode code = LOAD_OK;
    std::string text;
    std::vector<std::string> warnings;
    size_t warningsLeftOut = 0; // beyond WARNING_CAPACITY

    bool Failed() const { return code != LOAD_OK; }
    bool Warned() const { return !warnings.empty(); }
    size_t WarningCount() const { return warnings.size() + warningsLeftOut; }
    // The first warning met; empty without one.
    std::string FirstWarning() const { return warnings.empty() ? std::string() : warnings.front(); }
    // The first refusal stands: it is the one nearest the fault, and the callers that meet
    // the failure afterwards know less.
    void Refuse(LoadErrorCode refusal, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void Warn(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // "line N: ..." for the line index as TextReader counts it (people count from 1).
    void WarnAtLine(uint32_t lineIndex, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // What a load inside this one said, its warnings and then its refusal, as this one's
    // warnings: "NAME: text" each.
    void WarnAbout(const char* name, const LoadError& inner);
    // The same at a line of this one's text: "line N: text" each.
    void WarnAtLineAbout(uint32_t lineIndex, const LoadError& inner);
    // The same without a prefix: what an inner load said stands as this one's own.
    void Adopt(const LoadError& inner);

private:
    // Whether one more warning is kept; one beyond the capacity is counted instead.
    bool Room();
    void Carry(const std::string& prefix, const LoadError& inner);
};

// How many warnings are shown to people, the first ones: a long list says no more than its
// start does.
constexpr size_t WARNINGS_SHOWN = 10;
// The warnings shown of a load, the first WARNINGS_SHOWN, and "and N more" after them when
// there are more.
std::vector<std::string> ShownWarnings(const LoadError& error);

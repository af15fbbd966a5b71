/*
 * Searches a folder or pack file and writes the items that pass the type, size and name tests, as
 * lines or as JSON. ParseRequest turns the arguments into a FindRequest, which PassesFilters and
 * NameMatcher then read for each item that WalkTree hands to the callback in RunFind. Arguments,
 * expressions and path are all checked before the walk, so a usage error comes with no results
 * written. Items are written as they are found and not collected first.
 */
#include "cli/command.h"
#include "cli/listed_output.h"
#include "cli/pack_file_state.h"
#include "cli/tree_walk.h"
#include "vfs/path_kind.h"

#include <fnmatch.h>

#include <charconv>
#include <optional>
#include <ostream>
#include <regex>
#include <string_view>

namespace {

constexpr char FIND_REGEX_FLAG[] = "--regex";
constexpr char FIND_TYPE_OPTION[] = "-type";
constexpr char FIND_SIZE_OPTION[] = "-size";

// The units a -size may end with, as powers of 1024.
struct SizeUnit {
    char letter;
    uint64_t bytes;
};

// Capital M and G have no small twins here: "10m" leaves an "m" behind the digits, and ParseSize
// refuses it.
constexpr SizeUnit SIZE_UNITS[] = {{'k', 1024}, {'K', 1024}, {'M', 1024 * 1024}, {'G', 1024 * 1024 * 1024}};

enum class SizeTest { Above, Below, Exactly };

struct FindRequest {
    std::string path;
    // Alternatives, of which one has to match; with none given, all names match.
    std::vector<std::string> patterns;
    bool regex = false;
    char type = 0; // 'f', 'd' or 'p'; 0 for any
    // Left empty without -size, which differs from a size of 0: "-size 0" asks for empty files.
    std::optional<uint64_t> size;
    SizeTest sizeTest = SizeTest::Exactly;
    bool json = false;
    ItemLineStyle style;
};

// "+N" (more than N bytes), "-N" (fewer) or "N", N perhaps ending in k, M or G.
bool ParseSize(std::string_view text, FindRequest& request)
{
    request.sizeTest = SizeTest::Exactly;
    // The sign comes off first, then the unit, so that digits alone are left. "+10k" becomes Above
    // with 10 * 1024 = 10240, and a file of exactly 10240 bytes does not pass.
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        request.sizeTest = text[0] == '+' ? SizeTest::Above : SizeTest::Below;
        text.remove_prefix(1);
    }
    uint64_t unit = 1;
    for (const SizeUnit& row : SIZE_UNITS) {
        if (!text.empty() && text.back() == row.letter) {
            unit = row.bytes;
            text.remove_suffix(1);
        }
    }
    uint64_t count = 0;
    // from_chars stops at the first character that is no digit and takes no sign for an unsigned
    // number. Comparing its end with the end of the text is what refuses "10x" and "+-5"; a sign
    // or unit without digits fails too.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return false;
    request.size = count * unit;
    return true;
}

// Options may stand before, between or after the words; the first word is the path and the others
// are patterns. A repeated -type or -size replaces the one before. An option that lacks its value
// falls through to the test for a leading dash and is refused, while a lone "-" counts as a word.
bool ParseRequest(const std::vector<std::string>& arguments, FindRequest& request)
{
    std::vector<std::string> words;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        bool hasValue = i + 1 < arguments.size();
        if (argument == FIND_REGEX_FLAG) {
            request.regex = true;
        } else if (argument == JSON_FLAG) {
            request.json = true;
        } else if (argument == "-0" || argument == "--null") {
            request.style.nullEnded = true;
        } else if (argument == FIND_TYPE_OPTION && hasValue) {
            const std::string& type = arguments[++i];
            if (type != "f" && type != "d" && type != "p")
                return false;
            request.type = type[0];
        } else if (argument == FIND_SIZE_OPTION && hasValue) {
            if (!ParseSize(arguments[++i], request))
                return false;
        } else if (argument.size() > 1 && argument[0] == '-') {
            return false;
        } else {
            words.push_back(argument);
        }
    }
    if (words.empty())
        return false;
    request.path = words.front();
    request.patterns.assign(words.begin() + 1, words.end());
    return true;
}

char TypeOf(const WalkedItem& item)
{
    // Asked before isFolder, so a pack is 'p' whatever isFolder says, and "-type d" leaves packs
    // out.
    if (item.isPack)
        return 'p';
    return item.isFolder ? 'd' : 'f';
}

// Whether the item passes the -type and -size filters; a folder has no size to pass.
bool PassesFilters(const FindRequest& request, const WalkedItem& item)
{
    char type = TypeOf(item);
    if (request.type != 0 && request.type != type)
        return false;
    if (!request.size)
        return true;
    // Comes before the comparison because a folder would otherwise be judged by whatever its size
    // field holds; even "-size -1k" finds no folders. Packs are compared like files.
    if (type == 'd')
        return false;
    switch (request.sizeTest) {
    case SizeTest::Above:
        return item.size > *request.size;
    case SizeTest::Below:
        return item.size < *request.size;
    case SizeTest::Exactly:
        return item.size == *request.size;
    }
    return false;
}

// Patterns name the last component and wildcards ignore case; regular expressions take
// the whole path below PATH.
class NameMatcher {
public:
    // Compiles the expressions once, ahead of the walk. A malformed one throws std::regex_error,
    // which RunFind catches.
    explicit NameMatcher(const FindRequest& request) : request(request)
    {
        if (request.regex) {
            for (const std::string& pattern : request.patterns)
                expressions.emplace_back(pattern, std::regex::ECMAScript | std::regex::icase);
        }
    }

    bool Matches(const std::string& shown) const
    {
        if (request.patterns.empty())
            return true;
        if (request.regex) {
            for (const std::regex& expression : expressions) {
                // regex_match wants the whole text covered: for "maps/e1m1.bsp" the expression
                // "e1m1" fails and ".*e1m1.*" matches.
                if (std::regex_match(shown, expression))
                    return true;
            }
            return false;
        }
        // "maps/e1m1.bsp" is cut to "e1m1.bsp", which "*.BSP" then matches. A name without a
        // separator is taken whole.
        size_t separator = shown.rfind('/');
        std::string name = separator == std::string::npos ? shown : shown.substr(separator + 1);
        for (const std::string& pattern : request.patterns) {
            if (::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0)
                return true;
        }
        return false;
    }

private:
    // A reference, not a copy: the request has to outlive the matcher and keep its patterns
    // unchanged.
    const FindRequest& request;
    std::vector<std::regex> expressions;
};

} // namespace

int RunFind(CommandContext& context, const std::vector<std::string>& arguments)
{
    FindRequest request;
    if (!ParseRequest(arguments, request)) {
        ReportUsage(context, CommandNamed("find"));
        return EXIT_USAGE;
    }
    // Optional so that the matcher can be built inside the try block and still be there for the
    // walk after it.
    std::optional<NameMatcher> matcher;
    try {
        matcher.emplace(request);
    } catch (const std::regex_error& error) {
        context.err << "vaultpeek-cli: not a regular expression: " << error.what() << "\n";
        return EXIT_USAGE;
    }
    // The trimmed path is used for the work, while the error messages repeat the path as it was
    // typed.
    std::string path = TrimTrailingSeparators(request.path);
    PathKind kind = ClassifyPath(context.fileSystem, path, true);
    if (kind == PathKind::Missing) {
        ReportMissing(context, request.path);
        return EXIT_USAGE;
    }
    ReportPackFileState(context, path, kind);
    if (!IsListable(kind)) {
        context.err << "vaultpeek-cli: not a folder or pack file: " << request.path << "\n";
        return EXIT_USAGE;
    }
    WalkTree(context.fileSystem, path, kind == PathKind::RealFolder, {true, true, false}, [&](const WalkedItem& item) {
        // An item passed over answers true so that the search goes on. After a written item the
        // answer is the state of the stream, which turns false once output fails, as when a pipe's
        // reader has gone.
        if (!PassesFilters(request, item) || !matcher->Matches(item.shown))
            return true;
        if (request.json)
            WriteJson(context.out, ItemJson(context.fileSystem, item));
        else
            PrintItemLine(context.out, request.style, item);
        return static_cast<bool>(context.out);
    });
    return ListingStatus(context.out);
}

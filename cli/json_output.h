#pragma once

#include <nlohmann/json.hpp>

#include <iosfwd>
#include <string_view>

// The command line's JSON: members in the order they are set.
using Json = nlohmann::ordered_json;

// The option that asks a command for JSON on standard output in place of its lines.
constexpr char JSON_FLAG[] = "--json";

// Sets object[key] to a name as its pack file or folder spells it. A name that is not valid
// UTF-8 is given as its Latin-1 reading, with its bytes as numbers in object[key + "_bytes"],
// so that a script can still name the file exactly.
void SetName(Json& object, std::string_view key, std::string_view name);

// One JSON value on a line of its own, in ASCII: every other character is a \u escape.
void WriteJson(std::ostream& out, const Json& value);

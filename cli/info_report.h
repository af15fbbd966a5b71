#pragma once

#include "cli/json_output.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

// What info says of a file: "name: value" lines written as they are found, or with --json
// one object written at the end. A field's JSON key is its line's name with '_' for each
// space ("mip levels" gives "mip_levels").
class InfoReport {
public:
    InfoReport(std::ostream& out, bool json) : out(out), json(json) {}

    void Field(std::string_view name, std::string_view text);
    void Field(std::string_view name, uint64_t number);
    // A path or a name as a pack file spells it: as it is on its line, as SetName gives it in JSON.
    void Name(std::string_view name, std::string_view spelling);
    // A line of its own in the text; in JSON key takes value, or nothing where key is empty.
    void Line(const std::string& line, std::string_view key, Json value);
    // An element of the JSON array of that name; its line in the text.
    void Item(std::string_view list, const std::string& line, Json element);
    // "warning: TEXT"; in JSON an element of "warnings".
    void Warning(const std::string& text);
    // The JSON object, when that was asked for.
    void Finish();

private:
    std::ostream& out;
    bool json;
    Json object = Json::object();
};

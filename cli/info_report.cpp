/*
 * Sends each fact either straight to the stream as a text line or into one JSON object, as the
 * json flag chooses. Both Field overloads go through Line, and Warning goes through Item. In JSON
 * mode nothing is written before Finish, so it has to be the last call.
 */
#include "cli/info_report.h"

#include <algorithm>
#include <ostream>

namespace {

std::string KeyOf(std::string_view name)
{
    std::string key(name);
    std::replace(key.begin(), key.end(), ' ', '_');
    return key;
}

} // namespace

void InfoReport::Field(std::string_view name, std::string_view text)
{
    Line(std::string(name) + ": " + std::string(text), KeyOf(name), text);
}

void InfoReport::Field(std::string_view name, uint64_t number)
{
    Line(std::string(name) + ": " + std::to_string(number), KeyOf(name), number);
}

void InfoReport::Name(std::string_view name, std::string_view spelling)
{
    if (json)
        SetName(object, KeyOf(name), spelling);
    else
        out << name << ": " << spelling << "\n";
}

void InfoReport::Line(const std::string& line, std::string_view key, Json value)
{
    // Setting a key again replaces its value, so a later line with the same key wins in JSON.
    if (!json)
        out << line << "\n";
    else if (!key.empty())
        object[std::string(key)] = std::move(value);
}

void InfoReport::Item(std::string_view list, const std::string& line, Json element)
{
    // A list not set before starts as null, which push_back turns into an array; a list that gets
    // no element has no key at all.
    if (json)
        object[std::string(list)].push_back(std::move(element));
    else
        out << line << "\n";
}

void InfoReport::Warning(const std::string& text)
{
    Item("warnings", "warning: " + text, text);
}

void InfoReport::Finish()
{
    if (json)
        WriteJson(out, object);
}

#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

// Members of equal names in one folder, as WAD files hold them (a DEMO1 in each of two
// places, every map's THINGS): the first keeps its name, the next ones are "NAME (2)",
// "NAME (3)". Names are compared without regard to case.
class NumberedNames {
public:
    // The name of the next member of that folder ("" for the top) and name.
    std::string Next(std::string_view folder, std::string_view name);

private:
    std::unordered_map<std::string, unsigned> seen;
};

#include "tools/sample/sample_parts.h"

bool WriteSamplePackFiles(const std::string&)
{
    return true;
}

#include "image/picture_budget.h"

#include "platform/message_sink.h"

#include <cinttypes>
#include <cstdio>

namespace {

constexpr char BUDGET_CAPTION[] = "Error";
constexpr size_t BUDGET_MESSAGE_CAPACITY = 512;

const char* Named(const char* name)
{
    return name != nullptr ? name : "";
}

} // namespace

bool PictureFitsBudget(const char* name, uint32_t width, uint32_t height)
{
    if (uint64_t{width} * height <= PICTURE_PIXEL_BUDGET)
        return true;
    char text[BUDGET_MESSAGE_CAPACITY];
    std::snprintf(text, sizeof text,
                  "%s: the picture is %" PRIu32 " x %" PRIu32 " pixels; pictures of more than %" PRIu64 " x %" PRIu64
                  " pixels (1 GiB) are not read",
                  Named(name), width, height, PICTURE_SIDE_BUDGET, PICTURE_SIDE_BUDGET);
    platform::ShowMessage(BUDGET_CAPTION, text);
    return false;
}

bool UnpackedDataFitsBudget(const char* name, uint64_t bytes)
{
    if (bytes <= PICTURE_BYTE_BUDGET)
        return true;
    char text[BUDGET_MESSAGE_CAPACITY];
    std::snprintf(text, sizeof text,
                  "%s: the picture unpacks to %" PRIu64 " bytes; pictures of more than 1 GiB are not read",
                  Named(name), bytes);
    platform::ShowMessage(BUDGET_CAPTION, text);
    return false;
}

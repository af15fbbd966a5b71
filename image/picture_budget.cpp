/*
 * Compares sizes with the fixed budgets and reports a refusal twice, to the user in a message and
 * to the caller through error. A size within the budget returns at once and leaves error
 * untouched. The overloads without an error pass a local one, so the user is still told.
 */
#include "image/picture_budget.h"

#include "platform/message_sink.h"

#include <cinttypes>
#include <cstdio>

namespace {

constexpr size_t BUDGET_MESSAGE_CAPACITY = 512;

// The user sees "NAME: " and the reason.
void TellUser(const char* name, const LoadError& error)
{
    char text[BUDGET_MESSAGE_CAPACITY];
    // A text that does not fit is cut at 511 characters; a null name is replaced because %s cannot
    // take one.
    std::snprintf(text, sizeof text, "%s: %s", name != nullptr ? name : "", error.text.c_str());
    platform::ShowRefusal(text);
}

} // namespace

bool PictureFitsBudget(const char* name, uint32_t width, uint32_t height, LoadError& error)
{
    // Widened before multiplying: in 32 bits 65536 x 65536 would wrap to 0 and pass. The area
    // alone counts, so 32768 x 8192 fits.
    if (uint64_t{width} * height <= PICTURE_PIXEL_BUDGET)
        return true;
    // Kept apart from error so that the user's message holds this reason alone.
    LoadError refusal;
    refusal.Refuse(LOAD_TOO_LARGE,
                   "the picture is %" PRIu32 " x %" PRIu32 " pixels; pictures of more than %" PRIu64 " x %" PRIu64
                   " pixels (1 GiB) are not read",
                   width, height, PICTURE_SIDE_BUDGET, PICTURE_SIDE_BUDGET);
    TellUser(name, refusal);
    error.Refuse(refusal.code, "%s", refusal.text.c_str());
    return false;
}

bool PictureFitsBudget(const char* name, uint32_t width, uint32_t height)
{
    LoadError error;
    return PictureFitsBudget(name, width, height, error);
}

bool UnpackedDataFitsBudget(const char* name, uint64_t bytes, LoadError& error)
{
    if (bytes <= PICTURE_BYTE_BUDGET)
        return true;
    LoadError refusal;
    refusal.Refuse(LOAD_TOO_LARGE, "the picture unpacks to %" PRIu64 " bytes; pictures of more than 1 GiB are not read",
                   bytes);
    TellUser(name, refusal);
    error.Refuse(refusal.code, "%s", refusal.text.c_str());
    return false;
}

bool UnpackedDataFitsBudget(const char* name, uint64_t bytes)
{
    LoadError error;
    return UnpackedDataFitsBudget(name, bytes, error);
}

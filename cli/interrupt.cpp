#include "cli/interrupt.h"

#include <atomic>
#include <csignal>
#include <iterator>

namespace {

constexpr int CANCELLING_SIGNALS[] = {SIGINT, SIGTERM};

// Set by the handler and read by the copy threads: it must need no lock.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void (*previous[std::size(CANCELLING_SIGNALS)])(int);

void OnInterrupt(int)
{
    interrupted = true;
}

} // namespace

InterruptAsCancel::InterruptAsCancel()
{
    interrupted = false;
    for (size_t i = 0; i < std::size(CANCELLING_SIGNALS); ++i)
        previous[i] = std::signal(CANCELLING_SIGNALS[i], OnInterrupt);
}

InterruptAsCancel::~InterruptAsCancel()
{
    for (size_t i = 0; i < std::size(CANCELLING_SIGNALS); ++i)
        std::signal(CANCELLING_SIGNALS[i], previous[i]);
}

bool Interrupted()
{
    return interrupted;
}

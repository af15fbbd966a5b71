#include "image/picture_decoders.h"

#include <new>
#include <system_error>
#include <utility>

namespace {

// Runs the decode; memory that runs out refuses the one picture instead of ending the thread.
ThumbnailPicture Attempt(const PictureDecoders::Decode& decode)
{
    try {
        return decode();
    } catch (const std::bad_alloc&) {
        ThumbnailPicture picture;
        picture.error.Refuse(LOAD_NO_ROOM, "not enough memory to decode the picture");
        return picture;
    }
}

} // namespace

PictureDecoders::PictureDecoders(unsigned threadCount, uint64_t byteBudget) : byteBudget(byteBudget)
{
    // Threads that cannot be had leave fewer, or none.
    try {
        for (unsigned i = 0; i < threadCount; ++i)
            threads.emplace_back(&PictureDecoders::Work, this);
    } catch (const std::system_error&) {
    }
}

PictureDecoders::~PictureDecoders()
{
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    available.notify_all();
    for (std::thread& thread : threads)
        thread.join();
}

void PictureDecoders::Submit(Decode decode, uint64_t bytes)
{
    auto slot = std::make_unique<Slot>();
    if (threads.empty()) {
        slot->picture = Attempt(decode);
        slot->done = true;
        std::lock_guard lock(mutex);
        slots.push_back(std::move(slot));
        ++begun;
        return;
    }
    slot->decode = std::move(decode);
    slot->bytes = bytes;
    {
        std::lock_guard lock(mutex);
        slots.push_back(std::move(slot));
    }
    available.notify_one();
}

ThumbnailPicture PictureDecoders::TakeOldest()
{
    std::unique_lock lock(mutex);
    finished.wait(lock, [&] { return slots.front()->done; });
    ThumbnailPicture picture = std::move(slots.front()->picture);
    slots.pop_front();
    --begun;
    return picture;
}

size_t PictureDecoders::Pending() const
{
    std::lock_guard lock(mutex);
    return slots.size();
}

bool PictureDecoders::MayBegin() const
{
    return begun < slots.size() && (bytesRunning == 0 || bytesRunning + slots[begun]->bytes <= byteBudget);
}

void PictureDecoders::Work()
{
    std::unique_lock lock(mutex);
    for (;;) {
        available.wait(lock, [&] { return stopping || MayBegin(); });
        if (stopping)
            return;
        Slot& slot = *slots[begun++];
        const uint64_t bytes = slot.bytes;
        bytesRunning += bytes;
        // One woken thread wakes the next while the budget lets more begin.
        if (MayBegin())
            available.notify_one();
        Decode decode = std::move(slot.decode);
        lock.unlock();
        ThumbnailPicture picture = Attempt(decode);
        lock.lock();
        slot.picture = std::move(picture);
        slot.done = true;
        bytesRunning -= bytes;
        // Only the oldest is waited for; the bytes let go let one more begin.
        if (&slot == slots.front().get())
            finished.notify_one();
        available.notify_one();
    }
}

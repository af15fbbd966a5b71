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

PictureDecoders::PictureDecoders(unsigned threadCount)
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

void PictureDecoders::Submit(Decode decode)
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

void PictureDecoders::Work()
{
    std::unique_lock lock(mutex);
    for (;;) {
        available.wait(lock, [&] { return stopping || begun < slots.size(); });
        if (stopping)
            return;
        Slot& slot = *slots[begun++];
        Decode decode = std::move(slot.decode);
        lock.unlock();
        ThumbnailPicture picture = Attempt(decode);
        lock.lock();
        slot.picture = std::move(picture);
        slot.done = true;
        finished.notify_all();
    }
}

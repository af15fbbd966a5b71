#pragma once

#include "image/thumbnail_picture.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A few threads that decode pictures ahead of the thread that draws them: decodes are taken
// back in the order they were handed out, each as soon as it is done, while the threads go on
// with the next. What a decode reads it holds itself: the file system stays with the thread
// that hands decodes out. Each decode weighs the bytes it reads, and decodes begin only while
// those of the decodes running stay within the budget (one at a time when one alone passes
// it). With no threads (none asked for, or none to be had) a decode runs as it is handed out.
class PictureDecoders {
public:
    using Decode = std::function<ThumbnailPicture()>;

    PictureDecoders(unsigned threadCount, uint64_t byteBudget);
    // Decodes not yet begun are dropped; those begun are waited for.
    ~PictureDecoders();
    PictureDecoders(const PictureDecoders&) = delete;
    PictureDecoders& operator=(const PictureDecoders&) = delete;

    void Submit(Decode decode, uint64_t bytes);
    // The oldest decode not yet taken, once it is done; none is left to take when it is called.
    ThumbnailPicture TakeOldest();
    // Decodes handed out and not yet taken.
    size_t Pending() const;

private:
    struct Slot {
        Decode decode;
        uint64_t bytes = 0;
        bool done = false;
        ThumbnailPicture picture;
    };

    void Work();
    // Whether the next slot may begin; with the mutex held.
    bool MayBegin() const;

    mutable std::mutex mutex;
    std::condition_variable available; // a decode to begin, or the end
    std::condition_variable finished;  // a decode done
    std::deque<std::unique_ptr<Slot>> slots; // oldest first
    size_t begun = 0;                        // slots at the front that have begun
    uint64_t byteBudget;
    uint64_t bytesRunning = 0;
    bool stopping = false;
    std::vector<std::thread> threads;
};

#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

// A few threads that run copies handed to them, so that many files are written at once.
// What they run touches nothing but its own files: the file system stays with the thread
// that hands the copies out. Each copy goes to the thread of its lane, in the order handed
// out, so that copies of one lane run one after another instead of waiting on each other. With no threads (none asked for, or none to be had) a copy runs as
// it is handed out. What a copy throws is kept for its Wait: it ends neither the thread nor
// the program.
class CopyPool {
public:
    explicit CopyPool(unsigned threadCount);
    ~CopyPool();
    CopyPool(const CopyPool&) = delete;
    CopyPool& operator=(const CopyPool&) = delete;

    // The ticket that Wait takes.
    size_t Submit(size_t lane, std::function<void()> work);
    // Returns once the work of the ticket has run: what it threw, null when it ran to its end.
    // Called by the one thread that hands the copies out.
    std::exception_ptr Wait(size_t ticket);

private:
    void Work(size_t thread);
    // Marks the ticket's work run, keeping what it threw; with the mutex held.
    void Finish(size_t ticket, std::exception_ptr failure);

    // The copies of one thread, and what wakes it when one comes.
    struct Lane {
        std::deque<std::pair<size_t, std::function<void()>>> work;
        std::condition_variable available;
    };

    std::mutex mutex;
    // Woken only when the ticket waited for has run, so that the threads do not wake the
    // waiting thread for every copy.
    std::condition_variable finished;
    std::optional<size_t> awaited;
    std::vector<Lane> lanes; // by thread
    std::vector<bool> done;  // by ticket
    std::unordered_map<size_t, std::exception_ptr> thrown; // by ticket, of the works that threw
    bool stopping = false;
    std::vector<std::thread> threads;
};

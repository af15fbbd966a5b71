/*
 * Runs submitted functions on threads that each serve their own queue, and hands back what they
 * threw by ticket. Submit queues the work, Work runs it with the mutex released, and Finish
 * records the outcome that Wait looks up. One mutex guards the queues and the records.
 */
#include "vfs/copy_pool.h"

#include <system_error>
#include <utility>

namespace {

// Runs the work and gives what it threw, so that no exception leaves a copy.
std::exception_ptr Attempt(const std::function<void()>& work)
{
    try {
        work();
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

} // namespace

CopyPool::CopyPool(unsigned threadCount) : lanes(threadCount)
{
    // Threads that cannot be had leave fewer, or none; their lanes go to the others.
    try {
        for (size_t i = 0; i < threadCount; ++i)
            threads.emplace_back(&CopyPool::Work, this, i);
    } catch (const std::system_error&) {
    }
}

CopyPool::~CopyPool()
{
    {
        std::lock_guard lock(mutex);
        // Set under the mutex, so a thread about to sleep cannot miss it.
        stopping = true;
    }
    for (Lane& lane : lanes)
        lane.available.notify_one();
    for (std::thread& thread : threads)
        thread.join();
}

size_t CopyPool::Submit(size_t lane, std::function<void()> work)
{
    std::unique_lock lock(mutex);
    // Tickets index done: after three submissions the next is 3.
    size_t ticket = done.size();
    done.push_back(false);
    if (threads.empty()) {
        lock.unlock();
        std::exception_ptr failure = Attempt(work);
        lock.lock();
        Finish(ticket, std::move(failure));
        return ticket;
    }
    // Divides by the threads that started: with three of four, lane 3 goes to thread 0.
    Lane& chosen = lanes[lane % threads.size()];
    chosen.work.emplace_back(ticket, std::move(work));
    lock.unlock();
    chosen.available.notify_one();
    return ticket;
}

std::exception_ptr CopyPool::Wait(size_t ticket)
{
    std::unique_lock lock(mutex);
    // Set under the mutex that Work holds when comparing, so the wake-up is not lost.
    awaited = ticket;
    finished.wait(lock, [&] { return done[ticket]; });
    awaited.reset();
    auto failure = thrown.find(ticket);
    return failure != thrown.end() ? failure->second : nullptr;
}

void CopyPool::Work(size_t thread)
{
    Lane& lane = lanes[thread];
    std::unique_lock lock(mutex);
    for (;;) {
        lane.available.wait(lock, [&] { return stopping || !lane.work.empty(); });
        // Empty here means stopping, so queued work still runs before the thread ends.
        if (lane.work.empty())
            return;
        auto [ticket, work] = std::move(lane.work.front());
        lane.work.pop_front();
        lock.unlock();
        std::exception_ptr failure = Attempt(work);
        lock.lock();
        Finish(ticket, std::move(failure));
        if (awaited == ticket)
            finished.notify_one();
    }
}

void CopyPool::Finish(size_t ticket, std::exception_ptr failure)
{
    done[ticket] = true;
    if (failure)
        thrown.emplace(ticket, std::move(failure));
}

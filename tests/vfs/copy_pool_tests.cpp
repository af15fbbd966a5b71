/*
 * Submits works that count and works that throw to a CopyPool, then checks that Wait returns the
 * exception of the very work it is asked about and null for the others. This is repeated with
 * zero, one and three threads.
 */
#include "vfs/copy_pool.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

namespace {

// What a work threw, in words; empty when it threw nothing.
std::string ThrownText(const std::exception_ptr& thrown)
{
    if (!thrown)
        return {};
    try {
        std::rethrow_exception(thrown);
    } catch (const std::exception& exception) {
        return exception.what();
    }
}

TEST(CopyPool, AWorkThatThrowsIsWaitedForAndItsExceptionIsTheWaitsWithOrWithoutThreads)
{
    for (unsigned threads : {0u, 1u, 3u}) {
        SCOPED_TRACE(threads);
        CopyPool pool(threads);
        int ran = 0;
        size_t before = pool.Submit(0, [&ran] { ++ran; });
        size_t faulty = pool.Submit(0, [] { throw std::runtime_error("the disk went away"); });
        size_t starved = pool.Submit(1, [] { throw std::bad_alloc(); });
        size_t after = pool.Submit(0, [&ran] { ++ran; });
        EXPECT_EQ(ThrownText(pool.Wait(faulty)), "the disk went away");
        // The text of std::bad_alloc differs between standard libraries, so it is taken from a
        // fresh object.
        EXPECT_EQ(ThrownText(pool.Wait(starved)), std::bad_alloc().what());
        EXPECT_FALSE(pool.Wait(before));
        EXPECT_FALSE(pool.Wait(after));
        // Both counting works have been waited for by now.
        EXPECT_EQ(ran, 2) << "the works after the one that threw run too";
    }
}

} // namespace

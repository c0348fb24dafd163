// ctest-label: thread
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/cstring.h"

namespace
{

// Copies of one string handed to several threads share a block; each thread copies, changes and
// drops its own strings, so the count of the shared block is touched from all of them at once.
TEST(CStringThreads, SharedBlocksSurviveConcurrentCopiesAndWrites)
{
    const CString shared("a text that every thread starts from");
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&shared, &failures, t] {
            for (int i = 0; i < 20000; ++i) {
                CString mine = shared;
                CString other = mine;
                mine.SetAt(0, static_cast<char>('A' + t));
                other += "!";
                if (mine[0] != 'A' + t || other.GetLength() != shared.GetLength() + 1 || shared[0] != 'a')
                    ++failures[t];
            }
        });
    }
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(failures[t], 0) << t;
    EXPECT_STREQ(shared, "a text that every thread starts from");
}

} // namespace

// ctest-label: thread
// The shared read-only pieces of address parsing (the user-information pattern, the extension
// table) are built on first use; first use may come from several threads at once.
#include "core/base/url.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

TEST(UrlThreads, FirstUseFromManyThreadsAtOnce)
{
    std::atomic<int> ready{0};
    std::atomic<int> wrong{0};
    const int kThreads = 8;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            ++ready;
            while (ready.load() < kThreads) {
            }
            for (int i = 0; i < 200; ++i) {
                CUrl url("http://User:Pw@Host.Example:81/d/../e/f.jpg?x", theDefaultUrl, false);
                CBuf text = url.GetText();
                if (std::string(text.GetText()) != "http://User:Pw@host.example:81/e/f.jpg?x")
                    ++wrong;
                if (!IsCommonBinaryExtension("jpg?x") || IsCommonBinaryExtension("htm"))
                    ++wrong;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

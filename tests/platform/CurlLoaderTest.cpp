/*
 * Checks both outcomes of loading libcurl at run time: with an unusable library the curl calls
 * return their own failure values and the reason can be read, and with the real one a handle can
 * be made.
 */
#include <gtest/gtest.h>

#include <string>

#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>

#include "platform/CurlLoader.h"

// Each case runs in a process of its own: the library is opened once per
// process, on its first use.
TEST(CurlLoader, ALibraryThatCannotBeUsedFailsEveryCallAndSaysWhy)
{
    // This style starts the test binary afresh for the child instead of only forking, so no
    // library opened earlier is inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case { const char* name; const char* file; const char* reason; };
    const Case cases[] = {
        {"missing", "/nonexistent/libcurl.so.4", "could not be loaded: /nonexistent/libcurl.so.4"},
        {"another library", "libz.so.1", "\\(libz.so.1\\) lacks functions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The library name must be set before the first curl call. The child exits with 0 either
        // way, so the verdict travels in the printed word, which the pattern requires to be
        // "failed".
        EXPECT_EXIT(
            {
                tw::SetCurlLibraryForTests(c.file);
                const std::string problem = tw::CurlProblem();
                const bool failed = curl_easy_init() == nullptr && curl_multi_init() == nullptr
                                    && curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_FAILED_INIT
                                    && curl_slist_append(nullptr, "x") == nullptr
                                    && problem == curl_easy_strerror(CURLE_FAILED_INIT);
                fprintf(stderr, "%s %s\n", failed ? "failed" : "worked", problem.c_str());
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), std::string("failed the network library .*") + c.reason);
    }
}

TEST(CurlLoader, TheRealLibraryLoads)
{
    EXPECT_EQ(tw::CurlProblem(), "");
    CURL* easy = curl_easy_init();
    ASSERT_NE(easy, nullptr);
    curl_easy_cleanup(easy);
}

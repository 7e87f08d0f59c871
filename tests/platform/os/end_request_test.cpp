// The system's requests to end the program: caught and marked, never fatal.
#include <gtest/gtest.h>

#include <csignal>

#include "os.h"

#ifndef _WIN32
#include <signal.h>
#endif

namespace zimbrel {
namespace {

using os::EndRequest;

int settled = 0;
void countSettle() { ++settled; }

class EndRequestTest : public testing::Test {
protected:
    // Every test starts from no request and no settle, whatever ran before it.
    void SetUp() override {
        os::requestEnd(EndRequest::None);
        settled = 0;
    }
    void TearDown() override {
        os::requestEnd(EndRequest::None);
#ifndef _WIN32
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal, SIG_DFL);
#endif
    }
};

// Each signal is marked as its own request, and the process lives on; the first
// request of several is the one kept.
TEST_F(EndRequestTest, SignalsAreMarkedNotFatal) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no such signals";
#else
    os::installEndRequestHandlers(&countSettle);
    struct Case {
        int signal;
        EndRequest request;
        const char* name;
    };
    for (const Case& c : {Case{SIGTERM, EndRequest::Terminate, "SIGTERM"},
                          Case{SIGINT, EndRequest::Interrupt, "SIGINT"}, Case{SIGHUP, EndRequest::Hangup, "SIGHUP"}}) {
        os::requestEnd(EndRequest::None);
        ASSERT_EQ(::raise(c.signal), 0);
        EXPECT_EQ(os::endRequest(), c.request) << c.name;
        EXPECT_STREQ(os::endRequestName(os::endRequest()), c.name);
        ::raise(SIGHUP);
        EXPECT_EQ(os::endRequest(), c.request) << "the first request stays";
    }
    EXPECT_EQ(settled, 0) << "a signal never runs the settle function";
#endif
}

// A signal the program was started ignoring (nohup) stays ignored.
TEST_F(EndRequestTest, ASignalIgnoredAtTheStartStaysIgnored) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no such signals";
#else
    std::signal(SIGHUP, SIG_IGN);
    os::installEndRequestHandlers(&countSettle);
    ::raise(SIGHUP);
    EXPECT_EQ(os::endRequest(), EndRequest::None);
    ::raise(SIGTERM);
    EXPECT_EQ(os::endRequest(), EndRequest::Terminate);
#endif
}

// The end of the session marks its request and settles on the calling thread at once,
// since the process may be gone as soon as the window procedure returns.
TEST_F(EndRequestTest, TheEndOfTheSessionSettlesAtOnce) {
    os::installEndRequestHandlers(&countSettle);
    os::endSessionNow();
    EXPECT_EQ(settled, 1);
    EXPECT_EQ(os::endRequest(), EndRequest::SessionEnd);
    EXPECT_STREQ(os::endRequestName(EndRequest::SessionEnd), "end of session");
}

}  // namespace
}  // namespace zimbrel

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/StepGate.h"

namespace {

constexpr char kVariable[] = "STEP_GATE_TEST";

// What can be read from fd without waiting.
std::string Pending(int fd) {
    std::string got;
    char buffer[256];
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) got.append(buffer, n);
    ::fcntl(fd, F_SETFL, flags);
    return got;
}

// A variable that names no socket leaves the gate closed: a step never touches that descriptor.
TEST(StepGate, OpensOnlyOnAnInheritedSocket) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    for (const std::string& value : {std::to_string(pipeFds[1]), std::string("2"),
                                     std::string("x5"), std::string("99999"), std::string("")}) {
        SCOPED_TRACE(value);
        ::setenv(kVariable, value.c_str(), 1);
        Platform::OpenStepGate(kVariable);
        EXPECT_EQ(std::getenv(kVariable), nullptr);
        Platform::PassStep("write", "/a/file");  // returns at once
        EXPECT_EQ(Pending(pipeFds[0]), "");
        EXPECT_NE(::fcntl(pipeFds[1], F_GETFD), -1);  // nor closes it
    }
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

// Through an open gate a step is told and waits for its answer; once the test's end is gone
// the gate is closed for good.
TEST(StepGate, AStepWaitsForItsAnswerUntilTheTestGoes) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ::setenv(kVariable, std::to_string(pair[1]).c_str(), 1);
    Platform::OpenStepGate(kVariable);
    EXPECT_EQ(std::getenv(kVariable), nullptr);
    EXPECT_EQ(::fcntl(pair[1], F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);  // no child takes it

    std::atomic<bool> passed{false};
    std::thread step([&] {
        Platform::PassStep("rename", "/a/file");
        passed = true;
    });
    char line[64] = {};
    ASSERT_GT(::read(pair[0], line, sizeof line - 1), 0);  // the step is told, then waits
    EXPECT_STREQ(line, "rename\t/a/file\n");
    EXPECT_FALSE(passed);
    const char go = 1;
    ASSERT_EQ(::write(pair[0], &go, 1), 1);
    step.join();
    EXPECT_TRUE(passed);

    ::close(pair[0]);
    Platform::PassStep("remove", "/a/folder");  // the test has gone: the gate closes
    Platform::PassStep("remove", "/a/folder");  // and stays closed
    EXPECT_EQ(::fcntl(pair[1], F_GETFD), -1);   // its descriptor closed with it
}

}  // namespace

// cmake/run-gtest, which every test program runs through: a program that ends inside a test must
// fail even with status 0, and the status of one that ran its tests through is kept.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The status stays -1 when the wrapper could not be started or was ended by a signal, so it cannot
// be mistaken for an exit status.
struct WrapperRun {
    int status = -1;
    std::string output;
};

// This program, re-run on one test through the wrapper.
WrapperRun RunThroughWrapper(const std::string& test) {
    WrapperRun run;
    const char* source = std::getenv("LOBBY_SOURCE_DIR");
    if (source == nullptr) return run;
    const std::string script = std::string(source) + "/cmake/run-gtest";
    std::error_code ec;
    const std::string program = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    const std::string filter = "--gtest_filter=" + test;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return run;
    // Written out before the fork, so that the child does not inherit a copy of unwritten output.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeEnds[1], 1);
        dup2(pipeEnds[1], 2);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        execlp("bash", "bash", script.c_str(), program.c_str(), filter.c_str(),
               "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
        // Reached if bash cannot be started. _exit keeps the child from running this program's
        // exit handlers.
        _exit(127);
    }
    // With this copy of the writing end open, the loop below would never see the end of the
    // output.
    close(pipeEnds[1]);
    char buffer[4096];
    ssize_t n;
    // Read to the end before waiting: a child that fills the pipe would block, and waitpid with
    // it.
    while ((n = read(pipeEnds[0], buffer, sizeof(buffer))) > 0) {
        run.output.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeEnds[0]);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    }
    return run;
}

// Disabled, so that a normal run passes over it; the wrapper's run enables it by flag and filter.
// _exit flushes nothing, hence the flush before it.
TEST(RunGtest, DISABLED_EndsTheProgramInsideATest) {
    std::fflush(nullptr);
    _exit(0);
}
TEST(RunGtest, DISABLED_EndsTheProgramWithAnError) {
    std::fflush(nullptr);
    _exit(3);
}
TEST(RunGtest, DISABLED_Passes) { SUCCEED(); }
TEST(RunGtest, DISABLED_Fails) { FAIL() << "on purpose"; }

TEST(RunGtest, AProgramThatEndsInsideATestFails) {
    if (std::getenv("LOBBY_SOURCE_DIR") == nullptr) GTEST_SKIP() << "run through ctest";
    const WrapperRun quiet = RunThroughWrapper("RunGtest.DISABLED_EndsTheProgramInsideATest");
    // The program itself ended with 0; the wrapper turns that into 1.
    EXPECT_EQ(quiet.status, 1);
    EXPECT_NE(quiet.output.find("the program ended before its tests did (status 0)"),
              std::string::npos)
        << quiet.output;
    // An end with an error keeps its own status.
    EXPECT_EQ(RunThroughWrapper("RunGtest.DISABLED_EndsTheProgramWithAnError").status, 3);
}

TEST(RunGtest, AProgramThatRanItsTestsKeepsItsStatus) {
    if (std::getenv("LOBBY_SOURCE_DIR") == nullptr) GTEST_SKIP() << "run through ctest";
    const WrapperRun passed = RunThroughWrapper("RunGtest.DISABLED_Passes");
    EXPECT_EQ(passed.status, 0) << passed.output;
    EXPECT_EQ(passed.output.find("ended before"), std::string::npos) << passed.output;
    // A failed test is a run that went through: 1 is the test program's own status, and the
    // wrapper passes it on.
    EXPECT_EQ(RunThroughWrapper("RunGtest.DISABLED_Fails").status, 1);
}

}  // namespace

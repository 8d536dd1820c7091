// The step gate: points of a program's work on disk (a file written to, renamed into place, a
// folder removed) at which a test can hold the program, so that a kill lands exactly there.
// Closed in every run but a test's: the test opens it for a program it starts by handing it one
// end of a socket pair, whose descriptor number the environment variable names. Through an open
// gate each step is told to the test as one line "<what>\t<path>\n", and the step waits for one
// byte in answer (or for the kill). A closed gate costs one load per step.
#pragma once

#include <string_view>

namespace Platform {

// The variable through which a test opens Refreshkit's gate.
inline constexpr char kRefreshkitStepsVariable[] = "REFRESHKIT_TEST_STEPS";

// From main, before any thread starts: opens the gate when variable names an inherited
// descriptor of a socket, and removes variable from the environment, so that the programs this
// one starts never take the socket for theirs. Once.
void OpenStepGate(const char* variable);

// Any thread: through an open gate tells the step and waits for the answer; one step at a time.
// A gate whose test has gone closes for good.
void PassStep(std::string_view what, std::string_view path);

}  // namespace Platform

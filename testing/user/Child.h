// UserTest::CChild: a program the user-level run starts, as a process of its own with its output
// in a log file, whose exit status the run reads. Killed (SIGKILL) by the destructor when it still
// runs, so that a failed run leaves nothing behind. One thread uses it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace UserTest {

class CChild {
  public:
    CChild() = default;
    ~CChild();
    CChild(const CChild&) = delete;
    CChild& operator=(const CChild&) = delete;

    // Starts program with args, this process's environment with the "NAME=value" entries of env
    // put in (an entry "NAME=" takes NAME out), standard output and error appended to log.
    bool Start(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& env, const std::string& log);
    pid_t Pid() const { return m_pid; }
    bool Running();
    // The exit status once it has ended within limit (-1 for a signal); nullopt when it still
    // runs.
    std::optional<int> Wait(std::chrono::milliseconds limit);
    // Sends signal and waits for the end.
    void Stop(int signal);

  private:
    pid_t m_pid = 0;
    std::optional<int> m_status;
};

}  // namespace UserTest

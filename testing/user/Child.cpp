/*
 * Runs a program as a child process in a process group of its own and collects its exit status.
 * Start builds the environment and the argument list and spawns the child, Wait polls for its end,
 * and Running and Stop are built on Wait. They share the process id, 0 while nothing has been
 * started, and the status, which stays empty until the end has been seen.
 */
#include "testing/user/Child.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <thread>

extern char** environ;

namespace UserTest {

CChild::~CChild() {
    if (m_pid != 0 && !m_status) Stop(SIGKILL);
}

bool CChild::Start(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& env, const std::string& log) {
    // Keyed by name, so that an entry of env replaces the inherited one instead of standing beside
    // it.
    std::map<std::string, std::string> values;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        values[entry.substr(0, entry.find('='))] = entry;
    }
    for (const std::string& entry : env) {
        const std::string name = entry.substr(0, entry.find('='));
        // Only the name and its equals sign: "LANG=" has 5 characters and its name 4, so LANG is
        // taken out.
        if (entry.size() == name.size() + 1) {
            values.erase(name);
        } else {
            values[name] = entry;
        }
    }
    std::vector<std::string> envText;
    for (const auto& [name, entry] : values) envText.push_back(entry);
    // The pointers lead into the strings of envText, so they are taken only once that vector is
    // full: growing it could move the strings.
    std::vector<char*> envp;
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argText = {program};
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argText) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // The actions run in the order they were added, so output is already the log when error is
    // made a copy of it.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own: the web engine's helpers go with it when it is killed.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const int spawned =
        posix_spawn(&m_pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // After a failed spawn the id's content is unspecified, and the other methods take 0 for "no
    // child".
    if (spawned != 0) m_pid = 0;
    m_status.reset();
    return m_pid != 0;
}

bool CChild::Running() { return m_pid != 0 && !Wait(std::chrono::milliseconds(0)); }

std::optional<int> CChild::Wait(std::chrono::milliseconds limit) {
    // An ended child can be collected by waitpid only once, so later calls answer from the stored
    // status.
    if (m_pid == 0 || m_status) return m_status;
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(m_pid, &status, WNOHANG);
        if (ended == m_pid) {
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return m_status;
        }
        // The clock is read after the child was asked, so a limit of 0 still asks once.
        if (ended < 0 || std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void CChild::Stop(int signal) {
    if (m_pid == 0 || m_status) return;
    // A negative id addresses the whole process group, whose id is the child's own.
    kill(-m_pid, signal);
    kill(m_pid, signal);
    if (!Wait(std::chrono::seconds(20))) {
        kill(-m_pid, SIGKILL);
        Wait(std::chrono::seconds(20));
    }
}

}  // namespace UserTest

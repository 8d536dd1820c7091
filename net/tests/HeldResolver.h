// A name server for tests: it answers from a table, and holds the answer to one name until the
// test releases it, as a slow name server does. A held look-up also ends by itself after a
// bound, so that a test whose thread is blocked by it fails instead of hanging. Thread-safe; the
// resolver it hands out may outlive it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/HostName.h"

namespace LobbyTest {

class HeldResolver {
  public:
    static constexpr auto kBound = std::chrono::seconds(5);

    // answers: host to dotted text (a host not in it resolves to ""); held: the name to hold.
    HeldResolver(std::map<std::string, std::string> answers, std::string held)
        : m_state(std::make_shared<State>()) {
        m_state->answers = std::move(answers);
        m_state->held = std::move(held);
    }
    ~HeldResolver() { Release(); }

    Platform::HostResolver Resolver() const {
        return [state = m_state](const std::string& host) {
            std::unique_lock lock(state->lock);
            state->asked.push_back(host);
            state->threads.insert(std::this_thread::get_id());
            if (host == state->held) {
                state->holding = true;
                state->changed.notify_all();
                state->changed.wait_for(lock, kBound, [&] { return state->released; });
                state->holding = false;
                state->answeredInTime = state->released;
            }
            const auto found = state->answers.find(host);
            return found != state->answers.end() ? found->second : std::string();
        };
    }

    void SetAnswer(const std::string& host, const std::string& dotted) {
        std::lock_guard lock(m_state->lock);
        m_state->answers[host] = dotted;
    }
    // The held name is being looked up now and has no answer yet.
    bool Holding() const {
        std::lock_guard lock(m_state->lock);
        return m_state->holding;
    }
    // The held look-up ended by the test's release, not by the bound.
    bool AnsweredInTime() const {
        std::lock_guard lock(m_state->lock);
        return m_state->answeredInTime;
    }
    void Release() {
        std::lock_guard lock(m_state->lock);
        m_state->released = true;
        m_state->changed.notify_all();
    }
    std::vector<std::string> Asked() const {
        std::lock_guard lock(m_state->lock);
        return m_state->asked;
    }
    // Whether the calling thread ever asked.
    bool AskedOnThisThread() const {
        std::lock_guard lock(m_state->lock);
        return m_state->threads.count(std::this_thread::get_id()) != 0;
    }

  private:
    struct State {
        std::mutex lock;
        std::condition_variable changed;
        std::map<std::string, std::string> answers;
        std::string held;
        bool holding = false;
        bool released = false;
        bool answeredInTime = false;
        std::vector<std::string> asked;
        std::set<std::thread::id> threads;
    };
    std::shared_ptr<State> m_state;
};

}  // namespace LobbyTest

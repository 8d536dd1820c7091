/*
 * Turns one line of text into a ControlCommand and applies it to the running platform.
 * ParseControl splits the line into words, picks the verb and hands the longer verbs to a parser
 * of their own; nothing on the platform changes until the whole line has been accepted.
 * CControl::Run then switches on the verb, and the how of an answer becomes an Override through
 * ScriptOf. A line that ran is added to the journal, while a failed one gives false with its
 * reason in why.
 */
#include "testing/peer/Control.h"

#include <charconv>
#include <climits>
#include <sstream>
#include <vector>

#include "testing/peer/AnswerBodies.h"

namespace Peer {

namespace {

using Verb = ControlCommand::Verb;
using How = ControlCommand::How;

constexpr Server kAllServers[] = {Server::kConfig, Server::kAuth, Server::kLobby, Server::kSignUp,
                                  Server::kGame};

// Matches the name exactly as ServerName spells it. kConfig counts as unknown unless configToo is
// set, and server keeps its old value when the result is false.
bool ServerOf(const std::string& name, bool configToo, Server& server) {
    for (Server s : kAllServers) {
        if (name == ServerName(s) && (configToo || s != Server::kConfig)) {
            server = s;
            return true;
        }
    }
    return false;
}

// A decimal number from low to high.
bool NumberOf(const std::string& text, long long low, long long high, long long& value) {
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, value);
    // The test of at against end refuses trailing characters, so 12x fails although from_chars
    // reads 12 from it. value may already be overwritten when the range test fails, so it means
    // something only after true.
    return ec == std::errc() && at == end && !text.empty() && value >= low && value <= high;
}

bool BytesOf(const std::string& hex, std::string& bytes) {
    // Two digits make a byte, so an odd count is refused. The longest text taken is 65534 digits,
    // or 32767 bytes, the most a signed 16-bit body length can state.
    if (hex.size() % 2 != 0 || hex.size() / 2 > static_cast<size_t>(INT16_MAX)) return false;
    bytes.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        const auto [at, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        // from_chars stops at the first character that is no hex digit, so 4G would read as 4;
        // demanding that both characters were consumed refuses it.
        if (ec != std::errc() || at != hex.data() + i + 2) return false;
        bytes.push_back(static_cast<char>(value));
    }
    return true;
}

bool ParseAnswer(const std::vector<std::string>& w, ControlCommand& out, std::string& why) {
    // Stays as it is for *, where the number test is skipped. The size test leads the condition
    // because the indexes after it rely on it.
    long long id = CLocalPlatform::kAnyMessage;
    if (w.size() < 4 || !ServerOf(w[1], false, out.server) ||
        (w[2] != "*" && !NumberOf(w[2], 1, INT16_MAX, id))) {
        why = "answer <server> <id|*> <how>";
        return false;
    }
    out.id = static_cast<int>(id);
    const std::string& how = w[3];
    // Only result takes a fifth word, its code. With "answer auth 5 none 7" the how is recognised,
    // but the line then fails on five words against four.
    const size_t words = how == "result" ? 5 : 4;
    long long result = 0;
    if (how == "usual") {
        out.how = How::kUsual;
    } else if (how == "none") {
        out.how = How::kNone;
    } else if (how == "close") {
        out.how = How::kClose;
    } else if (how == "reset") {
        out.how = How::kReset;
    } else if (how == "result" && w.size() == 5 && NumberOf(w[4], INT_MIN, INT_MAX, result)) {
        out.how = How::kResult;
        out.result = static_cast<int>(result);
    } else {
        why = "answer's how: usual, none, close, reset or result <code>";
        return false;
    }
    if (w.size() != words) {
        why = "answer: words after its how";
        return false;
    }
    return true;
}

bool ParseSend(const std::vector<std::string>& w, ControlCommand& out, std::string& why) {
    long long id = 0;
    // Unlike the id of an answer, a sent id may be zero or negative, down to the lowest 16-bit
    // value. Without a fourth word the body stays empty, as ParseControl has reset the command.
    if (w.size() < 3 || w.size() > 4 || !ServerOf(w[1], false, out.server) ||
        !NumberOf(w[2], INT16_MIN, INT16_MAX, id) || (w.size() == 4 && !BytesOf(w[3], out.body))) {
        why = "send <server> <id> [<hex body>]";
        return false;
    }
    out.id = static_cast<int>(id);
    return true;
}

bool HostBehaviour(const std::vector<std::string>& w, ControlCommand& out) {
    // front() needs no test for an empty word, because the words were read with >>, which yields
    // none.
    if (w.size() < 3 || (w[1] != "*" && w[1].front() != '/')) return false;
    out.path = w[1];
    const std::string& how = w[2];
    // The behaviour is left as default-constructed, the same value that clear sets.
    if (how == "usual") return w.size() == 3;
    long long value = 0;
    if (w.size() != 4 || !NumberOf(w[3], 0, INT_MAX, value)) return false;
    Testing::CHttpHost::Behaviour& b = out.behaviour;
    // Every number was already held to the range 0 to INT_MAX; a status must also have three
    // digits, so status 99 runs through the chain to its last branch and fails.
    if (how == "status" && value >= 100 && value <= 999) {
        b.status = static_cast<int>(value);
    } else if (how == "delay") {
        b.delay = std::chrono::milliseconds(value);
    } else if (how == "reset") {
        b.resetAfter = value;
    } else if (how == "stall") {
        b.stallAfter = value;
    } else if (how == "length") {
        b.announce = value;
    } else {
        return false;
    }
    return true;
}

bool ParseRaw(const std::vector<std::string>& w, ControlCommand& out, std::string& why) {
    if (w.size() == 3 && ServerOf(w[1], false, out.server) && BytesOf(w[2], out.body)) return true;
    why = "raw <server> <hex bytes>";
    return false;
}

bool ParseHost(const std::vector<std::string>& w, ControlCommand& out, std::string& why) {
    if (HostBehaviour(w, out)) return true;
    why = "host <path|*> usual | status|delay|reset|stall|length <number>";
    return false;
}

Override ScriptOf(const ControlCommand& c) {
    switch (c.how) {
        case How::kNone:
            return [](const Incoming&) { return Reply{}; };
        case How::kClose:
            return [](const Incoming&) { return Reply{{}, true}; };
        case How::kReset:
            return [](const Incoming&) { return Reply{{}, false, true}; };
        case How::kResult:
            // The code is captured by value because the script runs after the command it came
            // from, a local of Run, is gone.
            return [code = c.result](const Incoming& in) {
                return Reply{{Result(in.frame.type, code)}};
            };
        case How::kUsual:
            break;
    }
    // No script: the world answers, whatever a script of every message says.
    return {};
}

}  // namespace

bool ParseControl(const std::string& line, ControlCommand& out, std::string& why) {
    // A fresh command keeps the values of an earlier line out of this one. After a failure out may
    // be half filled and must not be run.
    out = ControlCommand{};
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string word; in >> word;) w.push_back(word);
    if (w.empty()) {
        why = "an empty line";
        return false;
    }
    const std::string& verb = w[0];
    if (verb == "refuse" || verb == "listen" || verb == "drop") {
        out.verb = verb == "refuse"   ? Verb::kRefuse
                   : verb == "listen" ? Verb::kListen
                                      : Verb::kDrop;
        // drop passes false for configToo, so "drop config" fails while "refuse config" and
        // "listen config" are taken.
        if (w.size() == 2 && ServerOf(w[1], out.verb != Verb::kDrop, out.server)) return true;
        why = verb + " <server>";
        return false;
    }
    if (verb == "answer") {
        out.verb = Verb::kAnswer;
        return ParseAnswer(w, out, why);
    }
    if (verb == "send") {
        out.verb = Verb::kSend;
        return ParseSend(w, out, why);
    }
    if (verb == "raw") {
        out.verb = Verb::kRaw;
        return ParseRaw(w, out, why);
    }
    if (verb == "host") {
        out.verb = Verb::kHost;
        return ParseHost(w, out, why);
    }
    // With further words clear does not match here and ends as an unknown command.
    if (verb == "clear" && w.size() == 1) {
        out.verb = Verb::kClear;
        return true;
    }
    why = "unknown command: " + line;
    return false;
}

bool CControl::Run(const std::string& line, std::string& why) {
    ControlCommand c;
    if (!ParseControl(line, c, why)) return false;
    switch (c.verb) {
        case Verb::kRefuse:
        case Verb::kListen:
            m_platform.SetRefusing(c.server, c.verb == Verb::kRefuse);
            break;
        case Verb::kAnswer:
            m_platform.SetOverride(c.server, c.id, ScriptOf(c));
            break;
        case Verb::kSend:
        case Verb::kRaw: {
            // Frames and raw bytes both go to the last connection of this list. With none open the
            // command fails before its journal entry is made.
            const std::vector<int> open = m_platform.OpenConns(c.server);
            if (open.empty()) {
                why = std::string("no open connection of ") + ServerName(c.server);
                return false;
            }
            if (c.verb == Verb::kSend) {
                m_platform.Send(c.server, open.back(), MakeFrame(c.id, c.body));
            } else {
                m_platform.SendBytes(c.server, open.back(), c.body);
            }
            break;
        }
        case Verb::kDrop:
            for (int conn : m_platform.OpenConns(c.server)) m_platform.Close(c.server, conn);
            break;
        case Verb::kHost:
            if (c.path == "*") {
                m_platform.Host().SetDefaultBehaviour(c.behaviour);
            } else {
                m_platform.Host().SetBehaviour(c.path, c.behaviour);
                // Remembered so that clear can find the path again; the set holds a path once
                // however often it is given.
                m_hostPaths.insert(c.path);
            }
            break;
        case Verb::kClear:
            m_platform.ClearOverrides();
            // Takes in kConfig as well, since refuse accepts it too.
            for (Server s : kAllServers) m_platform.SetRefusing(s, false);
            m_platform.Host().SetDefaultBehaviour({});
            for (const std::string& path : m_hostPaths) m_platform.Host().SetBehaviour(path, {});
            m_hostPaths.clear();
            break;
    }
    // Reached only by commands that ran. The journal's format escapes the blanks of the line, so
    // "drop auth" is written as line=drop%20auth.
    m_platform.Journal().Add(JournalEntry{"platform", 0, 0, "CONTROL", {}}.Add("line", line));
    return true;
}

}  // namespace Peer

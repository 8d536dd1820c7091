// A stand-in for the updater program in the update tests, started by the proxy as "Refreshkit"
// or "Moltwing" in a test's program folder. It connects to the lobby's pipe like the updater,
// writes one line per thing it sees to "standin.log" in the program folder ($REFRESHKIT_HOME),
// and answers as the updater does:
//   a module request: a result, $UPDATER_STANDIN_RESULT (0 by default; "none" answers nothing);
//   a download request (kind 1): records the package in "Update/Config.ini" and answers
//     $UPDATER_STANDIN_LOBBY_RESULT (0 by default; "none" answers nothing);
//   an install request (kind 2): waits for the lobby to close the pipe, as the copy does;
//   a quit request: ends.
// With $UPDATER_STANDIN_WAIT set it connects only once "standin.go" exists in the folder.
// It never runs longer than 60 s.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "ipc/UpdateMsg.h"
#include "update/tests/standin/PipeFrames.h"

namespace {

std::string g_folder;

void Log(const std::string& line) {
    std::ofstream out(g_folder + "standin.log", std::ios::app | std::ios::binary);
    out << line << '\n';
}

std::string Env(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : fallback;
}

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool Answer(int fd, const std::string& message) {
    return PipeFrames::Write(fd, PipeFrames::kData, message);
}

}  // namespace

int main(int argc, char** argv) {
    g_folder = Env("REFRESHKIT_HOME", "./");
    if (g_folder.back() != '/') g_folder += '/';
    std::string start = "start " + BaseName(argv[0]);
    for (int i = 1; i < argc; ++i) start += std::string(" ") + argv[i];
    Log(start);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    if (std::getenv("UPDATER_STANDIN_WAIT") != nullptr) {
        while (::access((g_folder + "standin.go").c_str(), F_OK) != 0) {
            if (std::chrono::steady_clock::now() > deadline) return 4;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    const int fd = PipeFrames::Connect(Env("UPDATER_STANDIN_SOCKET", ""));
    if (fd < 0) {
        Log("noconnect");
        return 3;
    }
    PipeFrames::Write(fd, PipeFrames::kHello,
                      PipeFrames::HelloPayload(static_cast<uint32_t>(::getpid())));
    const std::string moduleResult = Env("UPDATER_STANDIN_RESULT", "0");
    const std::string lobbyResult = Env("UPDATER_STANDIN_LOBBY_RESULT", "0");
    for (;;) {
        uint16_t type = 0;
        std::string payload;
        const PipeFrames::Read r = PipeFrames::ReadFrame(fd, 100, type, payload);
        if (r == PipeFrames::Read::kClosed) {
            Log("closed");
            return 0;
        }
        if (r == PipeFrames::Read::kTimeout) {
            if (std::chrono::steady_clock::now() > deadline) return 5;
            continue;
        }
        if (type == PipeFrames::kHello) {
            Log("hello");
            continue;
        }
        UpdateMsgHeader header;
        if (!ReadUpdateMsgHeader(payload.data(), payload.size(), header)) continue;
        const char* data = payload.data();
        const size_t size = payload.size();
        if (UpdMsgAddServer m; DecodeUpdateMsg(data, size, m)) {
            Log("server " + m.address + " " + std::to_string(m.group) + " " +
                std::to_string(m.second));
        } else if (UpdMsgSetLowercaseKeys m; DecodeUpdateMsg(data, size, m)) {
            Log("lowercase " + std::to_string(m.flag));
        } else if (UpdMsgUpdateModule m; DecodeUpdateMsg(data, size, m)) {
            Log("module " + m.key);
            if (moduleResult != "none") {
                UpdMsgModuleResult answer;
                answer.key = m.key;
                answer.name = m.name;
                answer.result = std::atoi(moduleResult.c_str());
                answer.text = "stand-in";
                Answer(fd, EncodeUpdateMsg(answer));
            }
        } else if (UpdMsgUpdateLobby m; DecodeUpdateMsg(data, size, m)) {
            Log("lobby " + std::to_string(m.kind) + " " + std::to_string(m.followUp) + " " +
                std::to_string(m.stay) + " [" + m.catalogueVersion + "] " + m.lobbyProgram);
            if (m.kind == 1 && lobbyResult != "none") {
                const int result = std::atoi(lobbyResult.c_str());
                if (result == 0) {
                    ::mkdir((g_folder + "Update").c_str(), 0755);
                    std::ofstream(g_folder + "Update/Config.ini", std::ios::binary)
                        << "[VERSION]\r\nUpdate=1\r\n";
                }
                UpdMsgLobbyResult answer;
                answer.result = result;
                answer.text = "stand-in";
                Answer(fd, EncodeUpdateMsg(answer));
            }
        } else if (UpdMsgQuit m; DecodeUpdateMsg(data, size, m)) {
            Log("quit " + std::to_string(m.argument));
            return 0;
        } else if (UpdMsgSetWindowPos m; DecodeUpdateMsg(data, size, m)) {
            Log("window " + std::to_string(m.insertAfter) + " " + std::to_string(m.x) + " " +
                std::to_string(m.y) + " " + std::to_string(m.width) + " " +
                std::to_string(m.height) + " " + std::to_string(m.flags));
        } else {
            Log("other " + std::to_string(header.id));
        }
    }
}

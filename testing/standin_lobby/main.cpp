// StandinLobby: a stand-in for the lobby's end of the updater's pipe, for tests and the demo.
// It serves the pipe "KWEF.Refreshkit.Upgrade", prints what the updater sends and sends what it
// is told, one line each, fields separated by tabs.
//
// Scripted by a test on standard input:
//   server <address> <group> <second> | lowercase <flag> | skin <set> | quit
//   module <key> <name> <local folder> <net folder> <temp folder>
//   lobby <kind> <lobby program>          the lobby package, as the lobby asks for it
//   pos <insert after> <x> <y> <cx> <cy> <flags> | hello (a second hello frame)
//   close (the channel) | exit (or the end of the input)
// and printing on standard output:
//   ready | connected <pid> | module-result <key> <name> <result> <text>
//   lobby-result <result> <text> | error <code> | other <id>
//
// The demo: "StandinLobby --demo <folder>" writes the module "Demo" below <folder>, serves the
// folder over HTTP on loopback, and once the updater is there announces the server, asks for
// the module, prints the result, asks the updater to quit and ends (0 when the module came).
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ipc/Channel.h"
#include "ipc/UpdateMsg.h"
#include "testing/HttpHost.h"
#include "testing/UpdateModule.h"

namespace {

std::mutex g_outputLock;
// An updater is at the other end of the pipe.
std::atomic<bool> g_linked{false};

void Print(const std::vector<std::string>& fields) {
    std::lock_guard<std::mutex> lock(g_outputLock);
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += '\t';
        line += fields[i];
    }
    std::cout << line << std::endl;
}

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t')) fields.push_back(field);
    return fields;
}

int Number(const std::vector<std::string>& fields, size_t index) {
    return index < fields.size() ? std::atoi(fields[index].c_str()) : 0;
}

std::string Field(const std::vector<std::string>& fields, size_t index) {
    return index < fields.size() ? fields[index] : std::string();
}

template <class Msg>
void Send(IPC::IChannel* channel, const Msg& msg) {
    const std::string bytes = EncodeUpdateMsg(msg);
    channel->Send(bytes.data(), static_cast<int>(bytes.size()));
}

// What the demo does on its own; empty for a scripted run.
struct Demo {
    std::string serverUrl;
    std::atomic<int> result{-1};
    std::mutex lock;
    std::condition_variable done;
};

class Listener : public IPC::IListener {
  public:
    explicit Listener(Demo* demo) : m_demo(demo) {}

    void OnMessageReceived(IPC::IChannel* channel, const char* data, int length) override {
        const size_t size = length > 0 ? static_cast<size_t>(length) : 0;
        UpdateMsgHeader header;
        if (!ReadUpdateMsgHeader(data, size, header)) {
            Print({"other", "short"});
            return;
        }
        UpdMsgModuleResult module;
        UpdMsgLobbyResult lobby;
        if (DecodeUpdateMsg(data, size, module)) {
            Print({"module-result", module.key, module.name, std::to_string(module.result),
                   module.text});
            if (m_demo != nullptr) {
                Send(channel, UpdMsgQuit{});
                std::lock_guard<std::mutex> lock(m_demo->lock);
                m_demo->result = module.result;
                m_demo->done.notify_all();
            }
        } else if (DecodeUpdateMsg(data, size, lobby)) {
            Print({"lobby-result", std::to_string(lobby.result), lobby.text});
        } else {
            Print({"other", std::to_string(header.id)});
        }
    }

    void OnChannelConnected(IPC::IChannel* channel, int pid) override {
        g_linked = true;
        Print({"connected", std::to_string(pid)});
        if (m_demo == nullptr) return;
        Send(channel, UpdMsgAddServer{m_demo->serverUrl, 1, 0});
        Send(channel, UpdMsgSetLowercaseKeys{1});
        UpdMsgUpdateModule module;
        module.name = "演示游戏";
        module.key = "Demo";
        module.localFolder = "games\\Demo\\";
        module.netFolder = "Update/Demo/";
        module.tempFolder = "Update\\Demo\\";
        Send(channel, module);
    }

    void OnChannelError(IPC::IChannel*, int error) override {
        g_linked = false;
        Print({"error", std::to_string(error)});
        if (m_demo == nullptr) return;
        std::lock_guard<std::mutex> lock(m_demo->lock);
        if (m_demo->result < 0) m_demo->result = 1;  // the updater went without an answer
        m_demo->done.notify_all();
    }

  private:
    Demo* m_demo;
};

// Runs one command line; false for "exit".
bool Command(IPC::IChannel*& channel, const std::vector<std::string>& f) {
    const std::string verb = Field(f, 0);
    if (verb == "exit") return false;
    if (channel == nullptr) return true;
    if (verb == "server") {
        Send(channel, UpdMsgAddServer{Field(f, 1), Number(f, 2), Number(f, 3)});
    } else if (verb == "lowercase") {
        Send(channel, UpdMsgSetLowercaseKeys{Number(f, 1)});
    } else if (verb == "skin") {
        Send(channel, UpdMsgSetSkin{Number(f, 1)});
    } else if (verb == "quit") {
        Send(channel, UpdMsgQuit{});
    } else if (verb == "module") {
        UpdMsgUpdateModule msg;
        msg.key = Field(f, 1);
        msg.name = Field(f, 2);
        msg.localFolder = Field(f, 3);
        msg.netFolder = Field(f, 4);
        msg.tempFolder = Field(f, 5);
        Send(channel, msg);
    } else if (verb == "lobby") {
        UpdMsgUpdateLobby msg;
        msg.name = "游戏大厅更新包";
        msg.key = "Lobby";
        msg.netFolder = "Update/Lobby/";
        msg.tempFolder = "Update\\Lobby\\";
        msg.kind = Number(f, 1);
        msg.followUp = msg.kind == 2 ? 1 : 0;
        msg.lobbyProgram = Field(f, 2);
        Send(channel, msg);
    } else if (verb == "pos") {
        Send(channel, UpdMsgSetWindowPos{Number(f, 1), Number(f, 2), Number(f, 3), Number(f, 4),
                                         Number(f, 5), static_cast<uint32_t>(Number(f, 6))});
    } else if (verb == "hello") {
        auto hello = std::make_unique<IPC::Message>(
            IPC::Message::kRoutingId, IPC::Message::kTypeHello, IPC::Message::kPriority);
        const uint32_t pid = static_cast<uint32_t>(::getpid());
        hello->SetSequence(IPC::NextSequence());
        hello->Append(&pid, sizeof pid);
        channel->SendMessage(std::move(hello));
    } else if (verb == "close") {
        channel->Close();
    }
    return true;
}

// The demo's module: a few files of a small game.
bool WriteDemoModule(const std::string& folder) {
    std::vector<Testing::ListedFile> files = {
        {"", "Demo.so", std::string(4096, 'd')},
        {"room\\", "config.ini", "[room]\r\nname=演示\r\n"},
        {"room\\sound\\", "start.ogg", std::string(2048, 's')},
    };
    return !Testing::WriteModule(folder + "/Update/Demo", "Demo", files, {}, true).empty();
}

}  // namespace

int main(int argc, char** argv) {
    std::unique_ptr<Demo> demo;
    std::unique_ptr<Testing::CHttpHost> host;
    if (argc == 3 && std::string(argv[1]) == "--demo") {
        demo = std::make_unique<Demo>();
        if (!WriteDemoModule(argv[2])) {
            std::cerr << "StandinLobby: cannot write the demo module below " << argv[2] << "\n";
            return 2;
        }
        host = std::make_unique<Testing::CHttpHost>(argv[2]);
        if (!host->Start()) {
            std::cerr << "StandinLobby: cannot serve " << argv[2] << "\n";
            return 2;
        }
        demo->serverUrl = host->Url("");
        Print({"host", demo->serverUrl});
    } else if (argc != 1) {
        std::cerr << "usage: StandinLobby [--demo <folder>]\n";
        return 2;
    }

    if (IPC::Initialize("KWEF.Refreshkit.Server") == 0) return 2;
    Listener listener(demo.get());
    IPC::IChannel* channel = IPC::CreateChannel("KWEF.Refreshkit.Upgrade", &listener, 0);
    if (channel == nullptr || channel->Connect() == 0) {
        std::cerr << "StandinLobby: the pipe is taken or cannot be made\n";
        IPC::Shutdown();
        return 2;
    }
    Print({"ready"});

    int code = 0;
    if (demo) {
        std::unique_lock<std::mutex> lock(demo->lock);
        demo->done.wait(lock, [&] { return demo->result >= 0; });
        code = demo->result == 0 ? 0 : 1;
        lock.unlock();
        // Let the quit request reach the updater before the pipe goes.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } else {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (!Command(channel, Split(line))) break;
        }
    }
    // As the lobby leaves: what it sent last reaches the updater before the pipe goes.
    if (g_linked) channel->Flush(5000);
    channel->Close();
    channel->Release();
    IPC::Shutdown();
    return code;
}

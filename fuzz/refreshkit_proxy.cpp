// The lobby's updater proxy takes whatever the updater sends: arbitrary payloads and result
// messages for any key, mixed with requests, connections and breaks of the pipe in any order.
// Nothing may crash, at most three modules may be pending, every report names its modules, and
// no request is reported more than once.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzFolder.h"
#include "ipc/UpdateMsg.h"
#include "testing/ZipWriter.h"
#include "update/RefreshkitProxy.h"

namespace {

// Holds keys from the catalogue, one that differs from its entry only in case, and two the
// catalogue lacks, "Lobby" and the empty key. The % 8 in the fuzz loop must follow the size of
// this table.
const char* const kKeys[] = {"Chess", "chess", "Common", "Sound", "Go", "Solo", "Lobby", ""};

// Chess requires Common and Sound, which makes three modules and is the largest set here; Go
// shares Common with it, and Solo requires nothing. A larger set would need the pending limit
// checked in the loop to change as well.
const char kCatalogue[] =
    "<modules>"
    "<module key=\"Chess\"><versions checksum=\"c\"/><reqmodules>"
    "<module key=\"Common\"><versions checksum=\"m\"/></module>"
    "<module key=\"Sound\"><versions checksum=\"s\"/></module></reqmodules></module>"
    "<module key=\"Go\"><versions checksum=\"g\"/><reqmodules>"
    "<module key=\"Common\"><versions checksum=\"m\"/></module></reqmodules></module>"
    "<module key=\"Solo\"><versions checksum=\"o\"/></module>"
    "</modules>";

// Counts one report per call, however many module results it carries, so the total can be compared
// with the number of accepted requests.
struct Listener : Refreshkit::IRefreshkitListener {
    void OnModulesUpdated(const std::vector<UpdateModuleResult>& results) override {
        if (results.empty()) __builtin_trap();
        ++reports;
    }
    void OnLobbyUpdateFailed(int, const std::string&) override {}
    int reports = 0;
};

std::string g_zip;

}  // namespace

// Runs once before the inputs. The catalogue archive is written and closed here, so each input can
// load it from g_zip without building it again.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string home = Fuzz::Folder("fuzz-proxy") + "/";
    ::setenv("LOBBY_HOME", home.c_str(), 1);
    g_zip = home + "versioncombine.zip";
    testzip::Writer zip(g_zip);
    zip.Add("versioncombine.xml", kCatalogue);
    if (!zip.Close()) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Refreshkit::RefreshkitProxy proxy;
    Listener listener;
    proxy.SetListener(&listener);
    proxy.SetLowerCaseKeys(size > 0 ? data[0] & 1 : 0);
    // The catalogue is fixed and valid, so failing to load it is a fault of the setup or the
    // loader, not of the input.
    if (proxy.LoadVersionCombine(g_zip) != 1) std::abort();
    // Requests that returned 0, the upper bound for the listener's reports.
    int accepted = 0;
    // Byte 0 was already used for the key case setting.
    size_t at = 1;
    // Yields 0 once the input is used up, so a step cut off midway still completes and the loop
    // then ends.
    const auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    while (at < size) {
        switch (next() % 6) {
            case 0: {
                const char* key = kKeys[next() % 8];
                // Without a connection there is no updater to start: 5.
                if (proxy.RequestModuleUpdate("", key, next() & 1) == 0) ++accepted;
                break;
            }
            case 1:
                proxy.OnPipeConnected(::getpid());  // an updater that stays alive
                break;
            case 2:
                proxy.OnPipeError(next());
                break;
            case 3: {
                const size_t length = next();
                // Clamps the payload to what remains: a length byte of 200 with 5 bytes left
                // passes 5. A length of 0 sends an empty message.
                const size_t take = length < size - at ? length : size - at;
                proxy.OnPipeMessage(reinterpret_cast<const char*>(data + at),
                                    static_cast<int>(take));
                at += take;
                break;
            }
            case 4: {
                // A properly encoded message gets past decoding, which random payloads seldom do,
                // and may name a module that was never requested.
                UpdMsgModuleResult result;
                result.key = kKeys[next() % 8];
                result.result = next() % 4;
                result.text = "t";
                const std::string message = EncodeUpdateMsg(result);
                proxy.OnPipeMessage(message.data(), static_cast<int>(message.size()));
                break;
            }
            default: {
                UpdMsgLobbyResult result;
                result.result = next() % 3;
                const std::string message = EncodeUpdateMsg(result);
                proxy.OnPipeMessage(message.data(), static_cast<int>(message.size()));
                // An odd byte also cancels everything, with the next byte as argument, right after
                // the lobby result.
                if (next() & 1) proxy.CancelAll(next());
                break;
            }
        }
        // Checked after every step, so a failure points to the operation that caused it.
        if (proxy.GetPendingModuleCount() > 3 || proxy.GetPendingModuleCount() < 0) {
            __builtin_trap();
        }
        // Fewer reports than accepted requests is fine, as some may still be pending; more would
        // mean one was reported twice.
        if (listener.reports > accepted) __builtin_trap();
    }
    return 0;
}

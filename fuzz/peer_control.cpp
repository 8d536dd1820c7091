// The local platform's failure script on arbitrary lines: a line is a command or names a fault,
// and a command keeps to what a frame's length and the host can carry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "testing/peer/Control.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    Peer::ControlCommand command;
    std::string why;
    if (!Peer::ParseControl(line, command, why)) {
        if (why.empty()) std::abort();
        return 0;
    }
    if (!why.empty()) std::abort();
    if (command.id < INT16_MIN || command.id > INT16_MAX) std::abort();
    if (command.body.size() > static_cast<size_t>(INT16_MAX)) std::abort();
    const Testing::CHttpHost::Behaviour& b = command.behaviour;
    if (b.status != 0 && (b.status < 100 || b.status > 999)) std::abort();
    if (b.delay.count() < 0) std::abort();
    return 0;
}

/*
 * Runs a callback on a short-lived thread that first gives up three file-permission capabilities
 * through raw capget and capset calls, and reports whether the callback ran.
 */
#include "testing/Privilege.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace Testing {

namespace {

bool DropFileOverride() {
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0;  // the calling thread
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        // Each element of data covers 32 capabilities: CAP_FOWNER is 3, so it is bit 3 of element
        // 0.
        const unsigned bit = 1u << (cap % 32);
        data[cap / 32].effective &= ~bit;
        data[cap / 32].permitted &= ~bit;
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

bool RunWithoutFileOverride(const std::function<void()>& fn) {
    bool ran = false;
    std::thread worker([&] {
        if (!DropFileOverride()) return;
        ran = true;
        fn();
    });
    // ran needs no atomic, because join orders the worker's write before the read below.
    worker.join();
    return ran;
}

}  // namespace Testing

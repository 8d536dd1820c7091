/*
 * Asks the platform layer for the adapter's address, logs the outcome and returns the text
 * unchanged, even when empty.
 */
#include "net/MacAdress.h"

#include "base/LogThread.h"
#include "platform/MacAddress.h"

std::string GetMacAdress() {
    const std::string mac = Platform::AdapterMacAddress();
    if (mac.empty()) {
        LogFormat(LOG_ERROR, "GetMacAdress 获取mac失败, lenum.length = %d", 0);
    } else {
        LogFormat(LOG_INFO, "GetMacAdress, macadress = %s", mac.c_str());
    }
    return mac;
}

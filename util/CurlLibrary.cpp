/*
 * Shares one loaded libcurl among all leases in the process. Under one lock, the first lease opens
 * the library, looks up its functions and runs the global set-up, and the last to end undoes this.
 * The function table lives in the shared state, so pointers taken from a lease are good only while
 * a lease lives.
 */
#include "util/CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>

#include "base/LogThread.h"
#include "util/LoadedLibrary.h"

namespace {

constexpr char kCurlLibrary[] = "libcurl.so.4";

struct Curl {
    std::mutex lock;
    CLoadedLibrary library;
    CurlApi api{};
    int leases = 0;
};

Curl& TheCurl() {
    static Curl* curl = new Curl();  // never destroyed: a lease may end during static teardown
    return *curl;
}

bool FindFunctions(CLoadedLibrary& l, CurlApi& a) {
    return l.Find(a.global_init, "curl_global_init") &&
           l.Find(a.global_cleanup, "curl_global_cleanup") &&
           l.Find(a.easy_init, "curl_easy_init") && l.Find(a.easy_setopt, "curl_easy_setopt") &&
           l.Find(a.easy_perform, "curl_easy_perform") &&
           l.Find(a.easy_getinfo, "curl_easy_getinfo") &&
           l.Find(a.easy_cleanup, "curl_easy_cleanup") &&
           l.Find(a.easy_strerror, "curl_easy_strerror");
}

}  // namespace

CCurlLease::CCurlLease() {
    Curl& curl = TheCurl();
    std::lock_guard<std::mutex> guard(curl.lock);
    // Loaded and set up by the first lease.
    if (!curl.library.IsOpen()) {
        if (!curl.library.Open(kCurlLibrary)) return;
        // Closing on failure leaves nothing half set up and no lease counted, so the next lease
        // tries again from the start.
        if (!FindFunctions(curl.library, curl.api) ||
            curl.api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            Log("libcurl cannot be set up", LOG_ERROR);
            curl.library.Close();
            return;
        }
    }
    ++curl.leases;
    m_api = &curl.api;
}

CCurlLease::~CCurlLease() {
    if (m_api == nullptr) return;
    Curl& curl = TheCurl();
    std::lock_guard<std::mutex> guard(curl.lock);
    if (--curl.leases > 0) return;
    curl.api.global_cleanup();
    curl.library.Close();
}

bool IsCurlLoaded() {
    // RTLD_NOLOAD loads nothing, but a handle it returns adds a reference, which dlclose must
    // drop.
    void* handle = dlopen(kCurlLibrary, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

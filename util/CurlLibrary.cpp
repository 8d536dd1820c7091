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
    bool kept = false;  // a resolver may still run in it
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
    // Loaded and set up by the first lease, or still from a kept one.
    if (!curl.library.IsOpen()) {
        if (!curl.library.Open(kCurlLibrary)) return;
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
    if (--curl.leases > 0 || curl.kept) return;
    curl.api.global_cleanup();
    curl.library.Close();
}

bool MayLeaveResolverRunning(CURLcode code, curl_off_t lookupMicros) {
    return (code == CURLE_OPERATION_TIMEDOUT || code == CURLE_ABORTED_BY_CALLBACK) &&
           lookupMicros == 0;
}

void CCurlLease::TransferEnded(CURL* handle, CURLcode code) const {
    if (m_api == nullptr) return;
    curl_off_t lookup = 0;
    if (m_api->easy_getinfo(handle, CURLINFO_NAMELOOKUP_TIME_T, &lookup) != CURLE_OK) lookup = 0;
    if (!MayLeaveResolverRunning(code, lookup)) return;
    Curl& curl = TheCurl();
    std::lock_guard<std::mutex> guard(curl.lock);
    curl.kept = true;
}

bool IsCurlLoaded() {
    void* handle = dlopen(kCurlLibrary, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

// libcurl, loaded only while downloads need it. A CCurlLease holds the library for as long as it
// lives: the first lease loads it and sets it up (curl_global_init), the last one to end lets it
// go again (curl_global_cleanup, and the library with what it pulled in is unmapped; the TLS
// libraries it set up stay, as they pin themselves). The lobby downloads its configuration at
// start-up and a picture now and then; in between it holds none of libcurl's memory.
//
// A transfer given up while its host's name may still be resolving (a time-out or a cancel)
// leaves libcurl's resolver thread to finish on its own: after one, the library stays loaded to
// the end of the process. Any thread.
#pragma once

#include <curl/curl.h>

// The functions of libcurl the program calls.
struct CurlApi {
    decltype(&curl_global_init) global_init;
    decltype(&curl_global_cleanup) global_cleanup;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_strerror) easy_strerror;
};

class CCurlLease {
  public:
    CCurlLease();
    ~CCurlLease();
    CCurlLease(const CCurlLease&) = delete;
    CCurlLease& operator=(const CCurlLease&) = delete;

    // The functions; null when libcurl does not load or cannot be set up (logged).
    const CurlApi* Api() const { return m_api; }
    explicit operator bool() const { return m_api != nullptr; }
    const CurlApi* operator->() const { return m_api; }

    // Tells how a transfer made under this lease on handle ended: one that may leave the
    // resolver running keeps the library loaded.
    void TransferEnded(CURL* handle, CURLcode code) const;

  private:
    const CurlApi* m_api = nullptr;
};

// Whether a transfer that ended with code, its name lookup done after lookupMicros (0: never
// done), may have left libcurl's resolver thread running: given up before the lookup was done.
bool MayLeaveResolverRunning(CURLcode code, curl_off_t lookupMicros);
// Whether the process has libcurl loaded now (tests).
bool IsCurlLoaded();

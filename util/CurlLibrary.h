// libcurl, loaded only while a program's own transfers need it (the updater's; the lobby's
// downloads go through the download helper, util/Download.h). A CCurlLease holds the library for
// as long as it lives: the first lease loads it and sets it up (curl_global_init), the last one
// to end lets it go again (curl_global_cleanup, and the library with what it pulled in is
// unmapped; the TLS libraries it set up stay, as they pin themselves). Any thread.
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

  private:
    const CurlApi* m_api = nullptr;
};

// Whether the process has libcurl loaded now (tests).
bool IsCurlLoaded();

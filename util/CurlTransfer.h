// One download over libcurl's functions, as the download helper (util/fetch/) makes them, and the
// options every transfer of the system gets (the updater's too): http, https and ftp only, for
// redirects too, no signals, the time-outs given, and an HTTP answer other than 2xx counted as
// failed. It logs nothing: the outcome and its reason tell. Any thread; a handle belongs to one.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "util/CurlLibrary.h"
#include "util/Download.h"
#include "util/FetchStream.h"

// Sets the protocol limit, no signals and the time-outs on handle; false when the protocols
// cannot be limited, and then the handle must not be used.
bool ApplyCurlOptions(const CurlApi& curl, CURL* handle, const DownloadTimeouts& timeouts);
// After a completed transfer on handle: false when it was over HTTP or HTTPS and the answer's
// status (put in *status) was not 2xx; true for every other scheme.
bool IsSuccessfulCurlAnswer(const CurlApi& curl, CURL* handle, long* status);

// Fetches url, handing each piece of the body to body (whose false ends the transfer as
// failed). With maxBytes above 0 a body larger than that, announced or not, is kTooLarge. The
// reason of a failure is put in *reason.
FetchOutcome CurlTransfer(const CurlApi& curl, const std::string& url,
                          const DownloadTimeouts& timeouts, long long maxBytes,
                          const std::function<bool(const char*, size_t)>& body,
                          std::string* reason);

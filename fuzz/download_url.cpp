// Arbitrary bytes as a download server's address (announced over the pipe) and a remote path
// (from an update list), split at the first line feed. Nothing may crash, and an address that
// passes as a download server joins only to an http, https or ftp URL with a host.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "updater/Core/CurlFtpDownLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\n');
    const std::string server = input.substr(0, cut);
    const std::string remote = cut == std::string::npos ? std::string() : input.substr(cut + 1);
    const bool usable = CurlFtpDownLoader::IsDownloadServer(server);
    DownloadUrl url;
    const DownloadUrl::Result result = CurlFtpDownLoader::JoinUrl(server, remote, url);
    if (usable && result == DownloadUrl::kOk) {
        const bool scheme = url.url.rfind("http://", 0) == 0 || url.url.rfind("https://", 0) == 0 ||
                            url.url.rfind("ftp://", 0) == 0;
        if (!scheme || url.host.empty() || url.path.empty()) std::abort();
    }
    return 0;
}

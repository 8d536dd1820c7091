#include "platform/WebLink.h"

#include <QString>
#include <QUrl>

#include "base/LogThread.h"
#include "platform/Process.h"

namespace Platform {

bool IsWebUrl(std::string_view url) {
    if (url.empty() || url.front() == ' ' || url.back() == ' ') return false;
    const QUrl parsed(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())),
                      QUrl::StrictMode);
    if (!parsed.isValid() || parsed.isRelative()) return false;
    const QString scheme = parsed.scheme().toLower();
    return (scheme == "http" || scheme == "https") && !parsed.host().isEmpty();
}

bool OpenWebUrl(const std::string& url) {
    if (!IsWebUrl(url)) {
        // The text itself is not logged: a link may carry a user name or a token.
        Log("a link that is not a web address was not opened", LOG_WARN);
        return false;
    }
    // Not through the toolkit's desktop services: the browser gets the start environment.
    return StartBrowser(url);
}

}  // namespace Platform

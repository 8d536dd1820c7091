// IMailBox: what the main window asks of the mail page: the store of the logged-in account, the
// mails the lobby server sends and the claims it confirms, and the page's showing. CMailWnd
// implements it. User-interface thread only.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "data/MailInfo.h"
#include "protocol/CommonBodies.h"

class IMailBox {
  public:
    virtual ~IMailBox() = default;
    // After the lobby login, before any mail can arrive: the account's store, from an empty list.
    virtual void LoadMailStore(const std::string& account) = 0;
    virtual void AddMail(MailInfo header) = 0;
    virtual void WriteMailBody(int id, const std::string& body) = 0;
    virtual void WriteMailHeader(const MailInfo& header) = 0;
    virtual void SaveMailIndex() = 0;
    // Mails that arrived together: listed, and their files and the index written with one
    // flush to disk for all.
    virtual void StoreMails(const std::vector<ReceivedMail>& mails) = 0;
    // The server confirmed the claim of the mail's attachments.
    virtual void ClearAttachments(int id) = 0;
    // The page is chosen among the centre pages.
    virtual void ShowMailBox() = 0;
};

// Received mails into the box: each listed, its body and header written, the index saved, in
// one batch.
inline void StoreReceivedMails(IMailBox& box, const PlayerMailEntry* entries, int count) {
    std::vector<ReceivedMail> mails;
    mails.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        mails.push_back({MailInfoFromEntry(entries[i]), entries[i].content.Str()});
    }
    box.StoreMails(mails);
}
inline void StoreReceivedMail(IMailBox& box, const PlayerMailEntry& entry) {
    StoreReceivedMails(box, &entry, 1);
}

// IMailBox: what the main window asks of the mail page: the store of the logged-in account, the
// mails the lobby server sends and the claims it confirms, and the page's showing. CMailWnd
// implements it. User-interface thread only.
#pragma once

#include <string>

#include "lobby/protocol/CommonBodies.h"
#include "service/MailInfo.h"

class IMailBox {
  public:
    virtual ~IMailBox() = default;
    // After the lobby login, before any mail can arrive: the account's store, from an empty list.
    virtual void LoadMailStore(const std::string& account) = 0;
    virtual void AddMail(MailInfo header) = 0;
    virtual void WriteMailBody(int id, const std::string& body) = 0;
    virtual void WriteMailHeader(const MailInfo& header) = 0;
    virtual void SaveMailIndex() = 0;
    // The server confirmed the claim of the mail's attachments.
    virtual void ClearAttachments(int id) = 0;
    // The page is chosen among the centre pages.
    virtual void ShowMailBox() = 0;
};

// One received mail into the box: listed, its body and header written, the index saved.
inline void StoreReceivedMail(IMailBox& box, const PlayerMailEntry& entry) {
    const MailInfo header = MailInfoFromEntry(entry);
    box.AddMail(header);
    box.WriteMailBody(entry.mailId, entry.content.Str());
    box.WriteMailHeader(header);
    box.SaveMailIndex();
}

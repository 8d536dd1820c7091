// CMailStore: the local mails of one account, mail/<account>/ under the program directory: the
// index mail.ini ([mail] mails, the ids in list order), and per mail its header <id>.mail and its
// body <id>.html (GBK, as received). It holds the mail list the mail page shows, sorted by id,
// greatest first, one entry per id; every file it writes replaces the old one whole (a
// temporary file renamed into place). No operation reports a failure: a file that cannot be
// written is left as it was, a header that cannot be read is skipped, and the list goes on
// working from memory. The store tells the server nothing. User-interface thread only.
//
// The files are written and flushed to disk on a thread of their own while the user-interface
// thread goes on handling its events, and every operation returns once its files are in place.
// What is asked of the store meanwhile (a mail list that arrives, a mail opened) changes the list
// at once and waits with its files for the work under way: the files change in the order they
// were asked for, all of them before the first caller returns.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "data/MailInfo.h"
#include "util/Rect.h"
#include "util/ReplacingFile.h"

// One row of the mail list: the header (param1 and param2 0) and its display state.
struct MailEntry {
    MailInfo header;
    // 0 unchecked, 1 under the mouse, 2 pressed; 4, 5, 6 the same checked.
    int checkState = 0;
    Rect rowRect;
    Rect checkRect;
    bool IsChecked() const { return checkState >= 4; }
};

class CMailStore {
  public:
    // The store of account below programDir (ending in '/'): the list emptied, the folder and
    // its index made when missing (programDir's mail/ must exist), every listed header loaded.
    // Not while the store's files are being written.
    // The account becomes one folder name inside mail/ whatever it holds. The index is read
    // whole; an entry of it that is not a decimal id is skipped.
    void LoadMailStore(const std::string& programDir, const std::string& account);

    // The header into the list: an entry of the same id is replaced (its display state
    // cleared), otherwise one is added in its place. Writes nothing. Returns the
    // entry's index.
    size_t AddMail(MailInfo header);
    // <id>.mail with the header as given; <id>.html with the body's GBK form, at most 512 bytes.
    // These and the other writes return true also when they wait behind work under way.
    bool WriteMailHeader(const MailInfo& header) const;
    bool WriteMailBody(int id, const std::string& body) const;
    // mail.ini from the list.
    bool SaveMailIndex() const;
    // Mails that arrived together, as one mail at a time would leave them (each listed, its body
    // and its header as given written, the index saved), with one flush to disk for all: the
    // bodies and headers in their order, then the index, each file replaced whole. False when
    // the files could not be written; the list holds the mails all the same.
    bool StoreMails(const std::vector<ReceivedMail>& mails);
    // Tests: the step hook of the batches StoreMails commits.
    void SetBatchHook(CReplacingFiles::StepHook hook) { m_batchHook = std::move(hook); }
    // Deletes the mail's body, then its header, then its entry; false when it is not listed
    // (and no file is touched).
    bool RemoveMail(int id);
    void DeleteBodyFile(int id) const;
    void DeleteHeaderFile(int id) const;
    // An unread listed mail becomes read and its header is written: true; otherwise false.
    bool MarkRead(int id);
    // A listed mail loses its attachments and its header is written: true; false when it is
    // not listed.
    bool ClearAttachments(int id);

    // The entry's index, or -1.
    int Find(int id) const;
    int UnreadCount() const;
    const std::vector<MailEntry>& Mails() const { return m_mails; }
    std::vector<MailEntry>& Mails() { return m_mails; }
    // The store folder ("" before the first load, or for an empty account), with a trailing '/'.
    const std::string& Folder() const { return m_folder; }
    std::string IndexPath() const;
    std::string HeaderPath(int id) const;
    std::string BodyPath(int id) const;

    static constexpr size_t kMaxBodyBytes = 512;

  private:
    std::string IndexText() const;
    // Runs work (which touches files only) after the store's earlier disk work, off this thread;
    // its result, or true when it waits behind work under way.
    bool OnDisk(std::function<bool()> work) const;

    std::string m_folder;
    std::vector<MailEntry> m_mails;
    CReplacingFiles::StepHook m_batchHook;
    mutable std::deque<std::function<bool()>> m_disk;  // waiting to run
    mutable bool m_diskBusy = false;
};

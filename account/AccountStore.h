// CAccountStore: the five accounts the login window remembers, slot 0 the most recent, kept in
// set.lock [user] as "username0".."username4" and "password0".."password4". Every other section
// of the file (the main window's [lobby]) and every other key are left as they are.
//
// A remembered password digest is a login credential: in memory it is held open, on disk it is
// always stored protected for this user (Platform::Protect, upper-case hex). Reading, a value of
// exactly 32 hexadecimal characters is a digest that an older version stored in the clear and is
// used as it stands (the next write stores it protected); any other value is opened, and a value
// that does not open, or no usable key, reads as no digest. Without a usable key an account is
// remembered without its digest. No digest is ever logged.
//
// Writes set all ten keys at once through the lobby's INI writer; a failed write leaves the old
// file whole and the slots as they were changed in memory. User-interface thread.
#pragma once

#include <array>
#include <string>
#include <string_view>

struct RememberedAccount {
    std::string account;  // "" marks a free slot
    std::string passwordDigest;
};

class CAccountStore {
  public:
    static constexpr int kSlots = 5;
    using Slots = std::array<RememberedAccount, kSlots>;

    // The store of the set.lock file at path; empty until Load.
    explicit CAccountStore(std::string path);

    // Reads the ten keys; a missing file or key reads as an empty value.
    void Load();
    // Files account first with digest (may be empty), then every other remembered account in
    // slot order; the sixth and later are dropped. False, and nothing changed, for an account that
    // can be no account ("" or one holding a line break or NUL); false too when the file was not
    // written (the slots are changed all the same).
    bool Save(const std::string& account, const std::string& digest);
    // Empties the first slot whose account equals account, moves the others up from slot 0 in
    // their order and writes the file. False when the file was not written.
    bool Remove(const std::string& account);

    const Slots& Accounts() const { return m_slots; }
    const RememberedAccount& Slot(int i) const { return m_slots[static_cast<size_t>(i)]; }
    // The first slot whose account begins with text (byte for byte, case-sensitive); -1 none.
    int FindPrefix(std::string_view text) const;
    // The first slot whose account equals account exactly and that has a digest; -1 none.
    int FindWithDigest(std::string_view account) const;
    const std::string& Path() const { return m_path; }

    // The digest a stored value stands for, by the rules above; "" for none.
    static std::string ReadStoredDigest(std::string_view value);
    // What is written for a digest: its protected form, or "" when it is empty or cannot be
    // protected.
    static std::string StoredForm(const std::string& digest);

  private:
    bool Write() const;

    std::string m_path;
    Slots m_slots;
};

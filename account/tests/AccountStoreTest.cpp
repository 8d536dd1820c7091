/*
 * Exercises the store of five remembered accounts and their password digests, kept in the [user]
 * section of set.lock. Most tests change it through Save or Remove and then compare up to three
 * views: the slots in memory, a second store loaded from the same file, and the keys or raw bytes
 * on disk. The views can differ on purpose: without a usable key the running store keeps a digest
 * that the file does not get. The fixture gives the tests a program directory and key folder of
 * their own, so spoiling either harms nothing else.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "account/AccountStore.h"
#include "account/tests/AccountFixture.h"
#include "platform/Protect.h"
#include "util/Md5.h"

namespace AccountTest {
namespace {

// Three different digests, so that a test can tell which one moved to which slot. Each has 32 hex
// characters, which the size and cut-short checks below count on.
const std::string kDigestA = SaltedPasswordDigest("alpha-pass");
const std::string kDigestB = SaltedPasswordDigest("beta-pass");
const std::string kDigestC = SaltedPasswordDigest("gamma-pass");

class AccountStoreTest : public AccountHome {
  protected:
    // Free slots stay in the list as "", so an expected list gives all five positions and a gap or
    // a wrong shift shows.
    std::vector<std::string> Names(const CAccountStore& store) const {
        std::vector<std::string> names;
        for (const RememberedAccount& slot : store.Accounts()) names.push_back(slot.account);
        return names;
    }
    std::vector<std::string> Digests(const CAccountStore& store) const {
        std::vector<std::string> digests;
        for (const RememberedAccount& slot : store.Accounts()) {
            digests.push_back(slot.passwordDigest);
        }
        return digests;
    }
    // The store as a new window would read it from disk.
    CAccountStore Reread() const {
        CAccountStore store(SetLock());
        store.Load();
        return store;
    }
    // The whole file as text, to find a digest in the clear wherever it lies; a read by key would
    // see only the key asked for.
    std::string FileBytes() const { return home.Read("set.lock"); }
};

// One store runs through all steps, each of which states the full slots expected after it. For
// example, with u3, abd, abc in slots 0 to 2, saving abc again takes it out of slot 2 and puts it
// in slot 0, giving abc, u3, abd with no double entry.
TEST_F(AccountStoreTest, SavesNewestFirstDropsTheSixthAndKeepsAllTenKeys) {
    CAccountStore store(SetLock());
    store.Load();
    struct Step {
        std::string account, digest;
        std::vector<std::string> names;
        std::vector<std::string> digests;
    };
    const std::vector<Step> steps = {
        {"abc", kDigestA, {"abc", "", "", "", ""}, {kDigestA, "", "", "", ""}},
        {"abd", "", {"abd", "abc", "", "", ""}, {"", kDigestA, "", "", ""}},
        {"u3", kDigestB, {"u3", "abd", "abc", "", ""}, {kDigestB, "", kDigestA, "", ""}},
        // Saved again without the remember check: it moves up and loses its digest.
        {"abc", "", {"abc", "u3", "abd", "", ""}, {"", kDigestB, "", "", ""}},
        {"u4", "", {"u4", "abc", "u3", "abd", ""}, {"", "", kDigestB, "", ""}},
        {"u5", kDigestC, {"u5", "u4", "abc", "u3", "abd"}, {kDigestC, "", "", kDigestB, ""}},
        // The sixth distinct account pushes the oldest out.
        {"u6", "", {"u6", "u5", "u4", "abc", "u3"}, {"", kDigestC, "", "", kDigestB}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.account);
        EXPECT_TRUE(store.Save(step.account, step.digest));
        EXPECT_EQ(Names(store), step.names);
        EXPECT_EQ(Digests(store), step.digests);
        // Free slots must be written as empty keys too, so even the first save, with one account,
        // leaves ten keys.
        EXPECT_TRUE(HasAllUserKeys());
        const CAccountStore reread = Reread();
        EXPECT_EQ(Names(reread), step.names);
        EXPECT_EQ(Digests(reread), step.digests);
        const std::string bytes = FileBytes();
        // The digests of earlier steps are looked for as well, since a save moves them to other
        // slots and writes them again.
        for (const std::string& digest : {kDigestA, kDigestB, kDigestC}) {
            EXPECT_EQ(bytes.find(digest), std::string::npos) << "a digest in the clear";
        }
    }
}

TEST_F(AccountStoreTest, DigestsAreStoredProtectedInUpperCaseHex) {
    CAccountStore store(SetLock());
    store.Load();
    ASSERT_TRUE(store.Save("abc", kDigestA));
    const std::string stored = User("password0");
    // Nonce, tag and the 32 digest characters, twice as many hex digits.
    EXPECT_EQ(stored.size(), 2u * (24 + 16 + 32));
    EXPECT_EQ(stored.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    std::string opened;
    ASSERT_EQ(Platform::Unprotect(stored, Platform::ProtectForm::Hex, opened),
              Platform::UnprotectResult::Opened);
    EXPECT_EQ(opened, kDigestA);
    // Two saves of the same digest never write the same text.
    ASSERT_TRUE(store.Save("abc", kDigestA));
    // The account was already in slot 0 and stays there, so password0 is compared with its own
    // earlier text.
    EXPECT_NE(User("password0"), stored);
}

TEST_F(AccountStoreTest, ReadsEachStoredFormByItsRule) {
    const std::string protectedA =
        Platform::Protect(kDigestA, Platform::ProtectForm::Hex).value_or("");
    // A failed Protect has become "" by now; stopping here keeps the index 100 below inside the
    // string.
    ASSERT_FALSE(protectedA.empty());
    std::string tampered = protectedA;
    // Swaps one hex digit for another, so length and alphabet stay right and only opening the
    // value can show the change.
    tampered[100] = tampered[100] == 'A' ? 'B' : 'A';
    std::string lowerProtected = protectedA;
    for (char& c : lowerProtected) c = static_cast<char>(std::tolower(c));
    std::string lowerDigest = kDigestB;
    for (char& c : lowerDigest) c = static_cast<char>(std::tolower(c));
    struct Case {
        const char* what;
        std::string stored;
        std::string digest;
    };
    // A clear digest counts only with exactly 32 hex digits, hence the cases of 31 and 33, and
    // comes back in the letter case it was stored in. A protected value opens in either case and
    // gives the digest as it was protected. Everything else reads as "", so a clear password is
    // never taken for a digest.
    const std::vector<Case> cases = {
        {"empty", "", ""},
        {"protected", protectedA, kDigestA},
        {"protected, lower case", lowerProtected, kDigestA},
        {"legacy clear digest", kDigestB, kDigestB},
        {"legacy clear digest, lower case", lowerDigest, lowerDigest},
        {"31 hex digits", kDigestB.substr(0, 31), ""},
        {"33 hex digits", kDigestB + "0", ""},
        {"32 characters, one not hex", kDigestB.substr(0, 31) + "G", ""},
        {"tampered", tampered, ""},
        {"cut short", protectedA.substr(0, protectedA.size() - 2), ""},
        {"a clear password", "secret123", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CAccountStore::ReadStoredDigest(c.stored), c.digest) << c.what;
    }
}

TEST_F(AccountStoreTest, AValueProtectedUnderAnotherKeyReadsEmpty) {
    {
        // Holds only for this block: the save uses a key in the other folder, and the reread after
        // it looks in the fixture's own folder again. The name is stored unprotected and so
        // survives; only the digest is lost.
        ScopedEnv other("LOBBY_PROTECT_DIR", home.File("other-keys"));
        CAccountStore store(SetLock());
        ASSERT_TRUE(store.Save("abc", kDigestA));
    }
    const CAccountStore reread = Reread();
    EXPECT_EQ(reread.Slot(0).account, "abc");
    EXPECT_EQ(reread.Slot(0).passwordDigest, "");
}

TEST_F(AccountStoreTest, ALegacyDigestIsWrittenBackProtectedAtTheNextSave) {
    home.Write("set.lock", "[lobby]\r\nrespath=skin2\\\r\n[user]\r\nusername0=old\r\npassword0=" +
                               kDigestB + "\r\n");
    CAccountStore store(SetLock());
    store.Load();
    ASSERT_EQ(store.Slot(0).passwordDigest, kDigestB);
    // The new account pushes the old one to slot 1. Its digest must be protected on the way,
    // although this save was not about that account.
    ASSERT_TRUE(store.Save("new", ""));
    EXPECT_EQ(FileBytes().find(kDigestB), std::string::npos);
    EXPECT_EQ(User("username1"), "old");
    EXPECT_EQ(Reread().Slot(1).passwordDigest, kDigestB);
}

TEST_F(AccountStoreTest, LeavesEveryOtherSectionAndKeyAsItWas) {
    home.Write("set.lock",
               "[lobby]\r\nrespath=skin2\\\r\ntemppath=skin3\\\r\n[game]\r\nrespath=game\\r\\\r\n"
               "[user]\r\nusername0=abc\r\nextra=kept\r\n");
    CAccountStore store(SetLock());
    store.Load();
    ASSERT_TRUE(store.Save("xyz", kDigestA));
    EXPECT_EQ(IniReadString("lobby", "respath", SetLock()), "skin2\\");
    EXPECT_EQ(IniReadString("lobby", "temppath", SetLock()), "skin3\\");
    EXPECT_EQ(IniReadString("game", "respath", SetLock()), "game\\r\\");
    EXPECT_EQ(User("extra"), "kept");
    EXPECT_EQ(User("username0"), "xyz");
    EXPECT_EQ(User("username1"), "abc");
}

TEST_F(AccountStoreTest, RemovingCompactsTheSlotsAndWritesAllTenKeys) {
    CAccountStore store(SetLock());
    store.Load();
    // Saved in reverse, because the newest goes first: the slots end up as a, b, c. Only b has
    // kDigestB, so its digest can be seen to leave with it.
    for (const char* account : {"c", "b", "a"}) {
        ASSERT_TRUE(store.Save(account, account == std::string("b") ? kDigestB : kDigestC));
    }
    ASSERT_EQ(Names(store), (std::vector<std::string>{"a", "b", "c", "", ""}));
    ASSERT_TRUE(store.Remove("b"));
    EXPECT_EQ(Names(store), (std::vector<std::string>{"a", "c", "", "", ""}));
    EXPECT_EQ(Digests(store), (std::vector<std::string>{kDigestC, kDigestC, "", "", ""}));
    // User() gives "" for a missing key as well as for an empty one, so the presence of the keys
    // is checked apart from their values.
    EXPECT_TRUE(HasAllUserKeys());
    // Slot 2 held c before the removal. Were its keys left as they were, the next load would find
    // c twice.
    EXPECT_EQ(User("username2"), "");
    EXPECT_EQ(User("password2"), "");
    EXPECT_EQ(Names(Reread()), Names(store));
    EXPECT_EQ(Digests(Reread()), Digests(store));
    // A name that is not remembered changes nothing.
    ASSERT_TRUE(store.Remove("zzz"));
    EXPECT_EQ(Names(Reread()), (std::vector<std::string>{"a", "c", "", "", ""}));
}

TEST_F(AccountStoreTest, RemovingCompactsAHandEditedFileWithGaps) {
    home.Write("set.lock",
               "[user]\r\nusername0=\r\nusername1=p\r\nusername2=q\r\nusername3=\r\n"
               "username4=r\r\npassword4=" +
                   kDigestA + "\r\n");
    CAccountStore store(SetLock());
    store.Load();
    // Closes the gaps that were there before as well as the one it makes: p moves from slot 1 to 0
    // and r from slot 4 to 1, taking its digest along.
    ASSERT_TRUE(store.Remove("q"));
    EXPECT_EQ(Names(store), (std::vector<std::string>{"p", "r", "", "", ""}));
    EXPECT_EQ(Digests(Reread()), (std::vector<std::string>{"", kDigestA, "", "", ""}));
}

TEST_F(AccountStoreTest, WithoutAUsableKeyAccountsAreRememberedWithoutTheirDigests) {
    // A first save makes the key; then the key file is spoilt in one of two ways.
    enum class Spoil { WorldReadable, Link };
    for (const Spoil spoil : {Spoil::WorldReadable, Spoil::Link}) {
        SCOPED_TRACE(spoil == Spoil::Link ? "link" : "mode 0644");
        // The second round must start without the spoilt key and the file of the first, or its
        // first save could not make a usable key.
        std::filesystem::remove_all(home.File("keys"));
        std::filesystem::remove(SetLock());
        CAccountStore store(SetLock());
        ASSERT_TRUE(store.Save("abc", kDigestA));
        ASSERT_TRUE(std::filesystem::exists(KeyFile()));
        if (spoil == Spoil::WorldReadable) {
            ASSERT_EQ(::chmod(KeyFile().c_str(), 0644), 0);
        } else {
            // The link leads to the very key that worked a moment ago, so a refusal can only come
            // from the link, not from the key's contents.
            const std::string real = home.File("keys/real.key");
            std::filesystem::rename(KeyFile(), real);
            std::filesystem::create_symlink(real, KeyFile());
        }
        // What was stored no longer opens.
        EXPECT_EQ(Reread().Slot(0).passwordDigest, "");
        // A new save remembers the account, and no digest reaches the file.
        ASSERT_TRUE(store.Save("abd", kDigestB));
        EXPECT_EQ(User("username0"), "abd");
        EXPECT_EQ(User("password0"), "");
        // The save writes the older slot again too and cannot protect its digest either, so abc
        // keeps its name and an empty password.
        EXPECT_EQ(User("username1"), "abc");
        EXPECT_EQ(User("password1"), "");
        EXPECT_EQ(FileBytes().find(kDigestB), std::string::npos);
        // The window keeps the digest it was given for this run.
        EXPECT_EQ(store.Slot(0).passwordDigest, kDigestB);
    }
}

TEST_F(AccountStoreTest, AFileThatIsNoIniFileIsNeverOverwritten) {
    const std::string junk = "\x01\x02 not an ini file \xff";
    home.Write("set.lock", junk);
    CAccountStore store(SetLock());
    store.Load();
    EXPECT_FALSE(store.Save("abc", kDigestA));
    // Removing an unknown name from a readable file succeeds, so false here speaks of the file and
    // not of the name.
    EXPECT_FALSE(store.Remove("abc"));
    EXPECT_EQ(FileBytes(), junk);
}

TEST_F(AccountStoreTest, RefusesNamesThatCouldBreakTheirLine) {
    CAccountStore store(SetLock());
    ASSERT_TRUE(store.Save("abc", kDigestA));
    const std::string before = FileBytes();
    // Written as it stands, the second name would end its line after x and add a password0 line of
    // its own. The last one is given its length, 3, because a plain literal would stop at the zero
    // character and arrive as the valid name x.
    for (const std::string& bad : {std::string(""), std::string("x\r\npassword0=1"),
                                   std::string("x\ny"), std::string("x\0y", 3)}) {
        EXPECT_FALSE(store.Save(bad, kDigestB));
    }
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(Names(store), (std::vector<std::string>{"abc", "", "", "", ""}));
}

TEST_F(AccountStoreTest, FindsPrefixesAndRememberedDigestsInSlotOrder) {
    CAccountStore store(SetLock());
    ASSERT_TRUE(store.Save("abd", ""));
    ASSERT_TRUE(store.Save("abc", kDigestA));
    ASSERT_TRUE(store.Save("Abc", kDigestB));
    // Slots: Abc, abc, abd.
    struct Case {
        const char* text;
        int prefix;
        int withDigest;
    };
    // Both searches heed letter case. A prefix gives the first slot that starts with it: "ab" fits
    // abc in slot 1 before abd in slot 2. FindWithDigest wants the whole name and a stored digest,
    // so "abd" is found as a prefix but gives -1 there.
    const Case cases[] = {
        {"a", 1, -1}, {"ab", 1, -1}, {"abd", 2, -1},   {"abc", 1, 1},
        {"A", 0, -1}, {"Abc", 0, 0}, {"abcd", -1, -1}, {"b", -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store.FindPrefix(c.text), c.prefix) << c.text;
        EXPECT_EQ(store.FindWithDigest(c.text), c.withDigest) << c.text;
    }
}

TEST_F(AccountStoreTest, AMissingFileReadsAsFiveFreeSlots) {
    CAccountStore store(SetLock());
    store.Load();
    // Five empty strings: free slots are present and empty, and the list is not shorter for them.
    EXPECT_EQ(Names(store), (std::vector<std::string>(5)));
    EXPECT_EQ(store.FindPrefix("a"), -1);
}

TEST_F(AccountStoreTest, AccountNamesAreGbkOnDisk) {
    CAccountStore store(SetLock());
    ASSERT_TRUE(store.Save("玩家一", ""));
    // The three characters take nine bytes in the program's UTF-8 and six in GBK, two for each.
    // The reread must turn them back into the same UTF-8 text.
    EXPECT_NE(FileBytes().find("username0=\xCD\xE6\xBC\xD2\xD2\xBB"), std::string::npos);
    EXPECT_EQ(Reread().Slot(0).account, "玩家一");
}

}  // namespace
}  // namespace AccountTest

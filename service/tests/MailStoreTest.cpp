// The mail header file and the store on disk: the header's bytes against bytes laid out by hand,
// damaged headers, the index's rules, a second account's load, and what each write and delete
// leaves in the folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QMetaObject>
#include <QObject>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "data/MailInfo.h"
#include "protocol/CommonBodies.h"
#include "service/MailStore.h"
#include "testing/TcpPeer.h"
#include "testing/TempDir.h"
#include "util/CodePage.h"
#include "util/SkinIni.h"

namespace {

using testdir::ReadFile;
using testdir::WriteFile;

// Overwrites four bytes in place, lowest byte first, so 1700000000 (0x6553F100) becomes 00 F1 53
// 65. The string does not grow: at + 4 must lie within its size.
void Put32(std::string& bytes, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

// The time rises with the id, so a higher id is also the newer mail. The header has three item
// slots, so itemCount may be 3 at most; a count of 2 gives the pairs {200, 1} and {201, 2}.
MailInfo Mail(int id, int read = 0, int itemCount = 0) {
    MailInfo mail;
    mail.id = id;
    mail.title = "mail " + std::to_string(id);
    mail.sender = "系统";
    mail.time = 1700000000 + id;
    mail.read = read;
    mail.itemCount = itemCount;
    for (int i = 0; i < itemCount; ++i) mail.items[static_cast<size_t>(i)] = {200 + i, 1 + i};
    return mail;
}

// Encoding is checked against bytes placed by hand and not just by a round trip, which would also
// pass if writer and reader shared a wrong offset.
TEST(MailInfoFile, WritesTheFieldsAtTheirOffsetsAndReadsThemBack) {
    MailInfo mail;
    mail.id = 105;
    mail.title = "测试";
    mail.param1 = 7;
    mail.param2 = 8;
    mail.sender = "系统";
    mail.time = 1700000000;
    mail.read = 0;
    mail.itemCount = 2;
    mail.items[0] = {200, 3};
    mail.items[1] = {21, 1};

    // The size is 84 bytes up to the item pairs plus three pairs of 8. Starting from zeros also
    // demands that the encoder leaves the text padding and the unused third pair zero.
    std::string expected(108, '\0');
    Put32(expected, 0, 105);
    // Texts are stored in the ANSI code page, not in the UTF-8 the program holds, so lengths and
    // offsets count converted bytes.
    const std::string title = Utf8ToAnsi("测试");
    expected.replace(4, title.size(), title);
    Put32(expected, 40, 7);
    Put32(expected, 44, 8);
    const std::string sender = Utf8ToAnsi("系统");
    expected.replace(48, sender.size(), sender);
    Put32(expected, 72, 1700000000);
    Put32(expected, 76, 0);
    Put32(expected, 80, 2);
    Put32(expected, 84, 200);
    Put32(expected, 88, 3);
    Put32(expected, 92, 21);
    Put32(expected, 96, 1);

    const MailBytes bytes = EncodeMailInfo(mail);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
    MailInfo back;
    ASSERT_TRUE(DecodeMailInfo(expected, back));
    EXPECT_EQ(back, mail);
}

// The header comes from a file that may hold anything, so the decoder has to bound both the texts
// and the item count by itself instead of relying on a NUL or a sensible number.
TEST(MailInfoFile, DamagedHeadersReadBounded) {
    // Every text byte set, no NUL anywhere, and an item count of 7.
    std::string bytes(108, 'A');
    Put32(bytes, 0, 9);
    Put32(bytes, 80, 7);
    for (size_t i = 0; i < 3; ++i) {
        Put32(bytes, 84 + 8 * i, 300 + static_cast<uint32_t>(i));
        Put32(bytes, 88 + 8 * i, 5);
    }
    MailInfo mail;
    ASSERT_TRUE(DecodeMailInfo(bytes, mail));
    EXPECT_EQ(mail.id, 9);
    // With no NUL to end them, the texts stop at their own limits, 32 bytes for the title and 21
    // for the sender, and do not run on into the next field.
    EXPECT_EQ(mail.title, std::string(32, 'A'));
    EXPECT_EQ(mail.sender, std::string(21, 'A'));
    // The count of 7 is cut to the three pairs the header has room for; the last of them, at
    // offset 84 + 16, is still read.
    EXPECT_EQ(mail.itemCount, 3);
    EXPECT_EQ(mail.items[2], (MailItem{302, 5}));

    // A negative count empties the pairs; a file short of a header reads nothing.
    Put32(bytes, 80, static_cast<uint32_t>(-4));
    ASSERT_TRUE(DecodeMailInfo(bytes, mail));
    EXPECT_EQ(mail.itemCount, 0);
    EXPECT_EQ(mail.items[0], MailItem{});
    MailInfo untouched = Mail(1);
    // 100 bytes are fewer than the 108 of a header. The caller's mail must come back unchanged, so
    // a failed read cannot leave it half filled.
    EXPECT_FALSE(DecodeMailInfo(bytes.substr(0, 100), untouched));
    EXPECT_EQ(untouched, Mail(1));

    // A long Chinese title is cut on a character: 16 characters are 32 bytes.
    MailInfo longTitle = Mail(3);
    longTitle.title = "";
    for (int i = 0; i < 20; ++i) longTitle.title += "邮";
    // Encoding makes the cut: 20 characters would take 40 bytes. Decoding the result then shows
    // that what was kept still converts back.
    ASSERT_TRUE(DecodeMailInfo(
        [&] {
            const MailBytes b = EncodeMailInfo(longTitle);
            return std::string(b.begin(), b.end());
        }(),
        mail));
    // The length is taken after converting back to ANSI, since the field's limit counts those
    // bytes; the same 16 characters take 48 bytes in UTF-8.
    EXPECT_EQ(Utf8ToAnsi(mail.title).size(), 32u);
}

// An item that cannot be parsed keeps its place as an empty pair: "x:200:3,bad,y:21:1" gives a
// count of 3 with nothing in the second slot. A fourth item is dropped. The loop compares the
// first two pairs and the count, not the third pair.
TEST(MailInfoFile, BuildsTheHeaderOfAReceivedMail) {
    const struct {
        const char* attachment;
        int itemCount;
        MailItem first, second;
    } cases[] = {
        {"", 0, {}, {}},
        {"x:200:3", 1, {200, 3}, {}},
        {"x:200:3,bad,y:21:1", 3, {200, 3}, {}},
        {"a:1:1,b:2:2,c:3:3,d:4:4", 3, {1, 1}, {2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attachment);
        PlayerMailEntry entry{};
        entry.mailId = 5;
        entry.value3 = 7;
        entry.value4 = 8;
        entry.value5 = 1;
        entry.value6 = 1700000000;
        entry.sender = "系统";
        entry.title = "测试";
        entry.attachment = c.attachment;
        const MailInfo mail = MailInfoFromEntry(entry);
        EXPECT_EQ(mail.id, 5);
        EXPECT_EQ(mail.param1, 7);
        EXPECT_EQ(mail.param2, 8);
        EXPECT_EQ(mail.read, 1);
        EXPECT_EQ(mail.time, 1700000000);
        EXPECT_EQ(mail.title, "测试");
        EXPECT_EQ(mail.sender, "系统");
        EXPECT_EQ(mail.itemCount, c.itemCount);
        EXPECT_EQ(mail.items[0], c.first);
        EXPECT_EQ(mail.items[1], c.second);
    }
}

// Each test gets its own program directory with an empty mail folder. The Put helpers write files
// past the store, so a test can make the index and the headers disagree; the reading helpers look
// at the disk and not at the store's list.
class MailStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        program = dir.path() + "/";
        // The store makes an account's folder but not the mail folder above it; without this one,
        // its writes would fail.
        std::filesystem::create_directories(program + "mail");
    }
    std::string Store(const std::string& account) const {
        return program + "mail/" + account + "/";
    }
    // Leaves the index alone: a header written here stays unlisted until an index names its id.
    void PutHeader(const std::string& account, const MailInfo& mail) const {
        std::filesystem::create_directories(Store(account));
        const MailBytes bytes = EncodeMailInfo(mail);
        WriteFile(Store(account) + std::to_string(mail.id) + ".mail",
                  std::string(bytes.begin(), bytes.end()));
    }
    void PutIndex(const std::string& account, const std::string& ids) const {
        std::filesystem::create_directories(Store(account));
        WriteFile(Store(account) + "mail.ini", "[mail]\r\nmails=" + ids + "\r\n");
    }
    std::string Index(const std::string& account) const {
        std::string value;
        // The large bound lets an index of more than 1023 bytes come back whole, as the test with
        // two hundred mails needs.
        ReadProfileString("mail", "mails", Store(account) + "mail.ini", 1 << 20, value);
        return value;
    }
    static std::vector<int> Ids(const CMailStore& store) {
        std::vector<int> ids;
        for (const MailEntry& e : store.Mails()) ids.push_back(e.header.id);
        return ids;
    }
    // No file of the folder is a left-over temporary one.
    std::vector<std::string> Files(const std::string& account) const {
        std::vector<std::string> names;
        for (const auto& f : std::filesystem::directory_iterator(Store(account))) {
            names.push_back(f.path().filename().string());
        }
        // A directory is iterated in no particular order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    testdir::TempDir dir;
    std::string program;
};

// A mail is listed when the index names it and its header can be read. For "105,103,101" without a
// 103.mail the list is 105, 101, and the next save writes "105,101". In "7,abc,,3,4x" the entry 4x
// is refused as a whole although 4.mail exists, so it is not taken for 4.
TEST_F(MailStoreTest, TheIndexDecidesWhatIsListed) {
    const struct {
        const char* name;
        const char* index;  // null: no mail.ini
        std::vector<int> headers;
        std::vector<int> listed;
        const char* saved;
    } cases[] = {
        {"missing index", nullptr, {1}, {}, ""},
        {"header missing", "105,103,101", {105, 101}, {105, 101}, "105,101"},
        {"twice", "105,105", {105}, {105}, "105"},
        {"not decimal", "7,abc,,3,4x", {7, 3, 4}, {7, 3}, "7,3"},
        {"any order", "1,9,5", {1, 5, 9}, {9, 5, 1}, "9,5,1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's position in the table gives it an account of its own, a0, a1 and so on, so no
        // case sees another's files.
        const std::string account = std::string("a") + std::to_string(&c - cases);
        for (int id : c.headers) PutHeader(account, Mail(id));
        if (c.index != nullptr) PutIndex(account, c.index);
        CMailStore store;
        store.LoadMailStore(program, account);
        EXPECT_EQ(Ids(store), c.listed);
        // Entries dropped while loading stay in the file until a save; loading alone must not lose
        // them.
        EXPECT_EQ(IniReadString("mail", "mails", Store(account) + "mail.ini"),
                  c.index == nullptr ? "" : c.index)
            << "loading rewrote the index";
        ASSERT_TRUE(store.SaveMailIndex());
        EXPECT_EQ(Index(account), c.saved);
    }
}

TEST_F(MailStoreTest, AnIndexOfTwoHundredMailsLoadsWhole) {
    std::string ids;
    for (int id = 100000; id < 100200; ++id) {
        PutHeader("many", Mail(id));
        // Each id goes in front, which builds the index from highest to lowest. That is the order
        // a save writes, so the text can be compared unchanged at the end.
        ids = std::to_string(id) + (ids.empty() ? "" : ",") + ids;
    }
    // 200 ids of six digits and 199 commas make 1399 bytes; the check keeps the test beyond 1023
    // should its numbers change.
    ASSERT_GT(ids.size(), 1023u);
    PutIndex("many", ids);
    CMailStore store;
    store.LoadMailStore(program, "many");
    EXPECT_EQ(store.Mails().size(), 200u);
    ASSERT_TRUE(store.SaveMailIndex());
    EXPECT_EQ(Index("many"), ids);
}

TEST_F(MailStoreTest, ShortHeadersAreSkippedAndTheListCopyDropsTheParams) {
    MailInfo kept = Mail(2, 0, 1);
    kept.param1 = 7;
    kept.param2 = 8;
    PutHeader("x", kept);
    // The index names mail 1 too, but its file is 8 bytes short of a header, so it is left out and
    // mail 2 still loads.
    WriteFile(Store("x") + "1.mail", std::string(100, '\1'));
    PutIndex("x", "2,1");
    CMailStore store;
    store.LoadMailStore(program, "x");
    ASSERT_EQ(Ids(store), std::vector<int>{2});
    MailInfo listed = kept;
    listed.param1 = listed.param2 = 0;
    EXPECT_EQ(store.Mails()[0].header, listed);
}

TEST_F(MailStoreTest, ASecondAccountStartsFromAnEmptyList) {
    CMailStore store;
    store.LoadMailStore(program, "A");
    for (int id : {1, 2}) {
        store.AddMail(Mail(id));
        store.WriteMailHeader(Mail(id));
    }
    store.SaveMailIndex();
    // Loading replaces the list. If the mails of A stayed in it, the save below would write them
    // into the index of B.
    store.LoadMailStore(program, "B");
    store.AddMail(Mail(3));
    store.WriteMailHeader(Mail(3));
    store.SaveMailIndex();
    EXPECT_EQ(Ids(store), std::vector<int>{3});
    EXPECT_EQ(Index("B"), "3");
    EXPECT_EQ(Index("A"), "2,1");
}

// The account name becomes part of a path, so separators and dots in it must not lead out of the
// mail folder or deeper into it.
TEST_F(MailStoreTest, AnAccountNamesOneFolderInsideMail) {
    CMailStore store;
    for (const char* account : {"../b", "..", "a/b", "c\\d"}) {
        SCOPED_TRACE(account);
        store.LoadMailStore(program, account);
        ASSERT_FALSE(store.Folder().empty());
        // Resolving the path first matters: the text "mail/.." would seem to lie under mail, while
        // it names the program directory.
        const std::filesystem::path folder =
            std::filesystem::weakly_canonical(std::filesystem::path(store.Folder()));
        EXPECT_EQ(folder.parent_path(),
                  std::filesystem::weakly_canonical(std::filesystem::path(program + "mail")));
        EXPECT_TRUE(std::filesystem::is_directory(folder));
        // Loading by itself has made both the folder and an index file.
        EXPECT_TRUE(std::filesystem::exists(store.IndexPath()));
    }
    // This is where "../b" would have landed if it had been joined to the path as it stands.
    EXPECT_FALSE(std::filesystem::exists(program + "b"));
    store.LoadMailStore(program, "");
    EXPECT_TRUE(store.Folder().empty());
    EXPECT_FALSE(store.SaveMailIndex());
}

TEST_F(MailStoreTest, WritesMarksClaimsAndDeletesFiles) {
    CMailStore store;
    store.LoadMailStore(program, "w");
    MailInfo mail = Mail(105, 0, 2);
    mail.param1 = 7;
    mail.param2 = 8;
    store.AddMail(mail);
    ASSERT_TRUE(store.WriteMailBody(105, "<b>你好</b>" + std::string(600, 'z')));
    ASSERT_TRUE(store.WriteMailHeader(mail));
    ASSERT_TRUE(store.SaveMailIndex());
    const std::string body = ReadFile(Store("w") + "105.html");
    // In ANSI the marked-up greeting takes 11 bytes, so with the 600 letters the body has 611 and
    // is cut to 512.
    EXPECT_EQ(body.size(), 512u);
    EXPECT_EQ(body.substr(0, 11), Utf8ToAnsi("<b>你好</b>"));
    MailInfo onDisk;
    ASSERT_TRUE(DecodeMailInfo(ReadFile(Store("w") + "105.mail"), onDisk));
    EXPECT_EQ(onDisk, mail) << "the arrival keeps the params";

    // True means that the mail changed: the second call finds it read already, and mail 5 is not
    // in the list.
    EXPECT_TRUE(store.MarkRead(105));
    EXPECT_FALSE(store.MarkRead(105));
    EXPECT_FALSE(store.MarkRead(5));
    ASSERT_TRUE(DecodeMailInfo(ReadFile(Store("w") + "105.mail"), onDisk));
    EXPECT_EQ(onDisk.read, 1);
    // The list's copy has no params, and marking a mail writes that copy over the arrival's
    // header; the items are kept.
    EXPECT_EQ(onDisk.param1, 0);
    EXPECT_EQ(onDisk.param2, 0);
    EXPECT_EQ(onDisk.itemCount, 2);

    EXPECT_TRUE(store.ClearAttachments(105));
    ASSERT_TRUE(DecodeMailInfo(ReadFile(Store("w") + "105.mail"), onDisk));
    EXPECT_EQ(onDisk.itemCount, 0);
    // The pairs are emptied too, not merely hidden behind a count of 0.
    EXPECT_EQ(onDisk.items, (std::array<MailItem, 3>{}));
    EXPECT_EQ(Files("w"), (std::vector<std::string>{"105.html", "105.mail", "mail.ini"}));

    // A mail that is not listed deletes nothing, even when its files are there.
    PutHeader("w", Mail(9));
    EXPECT_FALSE(store.RemoveMail(9));
    EXPECT_TRUE(std::filesystem::exists(Store("w") + "9.mail"));
    EXPECT_TRUE(store.RemoveMail(105));
    EXPECT_TRUE(store.Mails().empty());
    // Removing 105 takes its header and body; the index file stays, and so does the header of 9,
    // which was put there without being listed.
    EXPECT_EQ(Files("w"), (std::vector<std::string>{"9.mail", "mail.ini"}));
}

TEST_F(MailStoreTest, AMailArrivingAgainReplacesItsEntry) {
    CMailStore store;
    store.LoadMailStore(program, "r");
    store.AddMail(Mail(5));
    store.AddMail(Mail(7));
    // Position 1 is mail 5, since 7 sorts before it. Its check state is set so that the
    // replacement can be seen to reset it.
    store.Mails()[1].checkState = 4;
    MailInfo newer = Mail(5, 1);
    newer.title = "newer";
    store.AddMail(newer);
    ASSERT_EQ(Ids(store), (std::vector<int>{7, 5}));
    EXPECT_EQ(store.Mails()[1].header.title, "newer");
    EXPECT_EQ(store.Mails()[1].checkState, 0);
    // The newer copy of 5 came read, which leaves 7 as the one unread mail.
    EXPECT_EQ(store.UnreadCount(), 1);
}

}  // namespace

namespace {

TEST_F(MailStoreTest, ASavedIndexHoldsTheListAlone) {
    // Junk, a second [mail] and a second key: the reader takes the first; the save writes the
    // list and nothing else, so the next load reads the same.
    PutHeader("d", Mail(1));
    PutHeader("d", Mail(2));
    // Both mails have headers on disk, so a reader that took the second key or the second section
    // would list mail 1 and fail the check.
    WriteFile(
        Store("d") + "mail.ini",
        "\x02junk\r\n[mail]\r\nmails=2\r\nmails=1\r\n[mail]\r\nmails=1\r\n[other]\r\nk=v\r\n");
    CMailStore store;
    store.LoadMailStore(program, "d");
    ASSERT_EQ(Ids(store), std::vector<int>{2});
    ASSERT_TRUE(store.SaveMailIndex());
    EXPECT_EQ(ReadFile(Store("d") + "mail.ini"), "[mail]\r\nmails=2\r\n");
    CMailStore again;
    again.LoadMailStore(program, "d");
    EXPECT_EQ(Ids(again), std::vector<int>{2});
}

}  // namespace

namespace {

// Calls that write files report failure, while those that change the list go on working and return
// true. After 6 is marked read, 4 is the one unread mail.
TEST(MailStoreWithoutFolder, WorksFromMemoryWhenMailIsMissing) {
    testdir::TempDir dir;
    const std::string program = dir.path() + "/";
    CMailStore store;
    store.LoadMailStore(program, "x");
    store.AddMail(Mail(4));
    store.AddMail(Mail(6));
    EXPECT_FALSE(store.WriteMailHeader(Mail(4)));
    EXPECT_FALSE(store.WriteMailBody(4, "body"));
    EXPECT_FALSE(store.SaveMailIndex());
    EXPECT_TRUE(store.MarkRead(6));
    EXPECT_EQ(store.UnreadCount(), 1);
    EXPECT_TRUE(store.RemoveMail(4));
    EXPECT_EQ(store.Mails().size(), 1u);
    // Nothing was made: the store folder needs the program's mail folder.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace

namespace {

std::vector<ReceivedMail> Arrivals(std::initializer_list<int> ids) {
    std::vector<ReceivedMail> mails;
    for (int id : ids) {
        // The remainder varies the items with the id: 101 gets two, 102 none and 103 one.
        MailInfo header = Mail(id, 0, id % 3);
        header.param1 = id;  // the arrival's header keeps the params, the list's copy drops them
        mails.push_back({header, "<p>正文" + std::to_string(id) + "</p>"});
    }
    return mails;
}

// A batch as one mail at a time leaves it: the list, each body and header, the index.
TEST_F(MailStoreTest, MailsArrivingTogetherAreStoredAsOneAtATime) {
    CMailStore store;
    store.LoadMailStore(program, "b");
    // Mail 50 gets no files here, just its place in the list and the index, so the folder listing
    // below does not show it.
    store.AddMail(Mail(50));
    ASSERT_TRUE(store.SaveMailIndex());
    std::vector<ReceivedMail> mails = Arrivals({101, 103, 102});
    mails.push_back(mails.front());  // the same mail again: its last copy wins
    mails.back().header.title = "again";
    // The batch holds 101 twice, so four arrivals become three entries, sorted in above the 50
    // that was there.
    ASSERT_TRUE(store.StoreMails(mails));
    EXPECT_EQ(Ids(store), (std::vector<int>{103, 102, 101, 50}));
    EXPECT_EQ(store.Mails()[2].header.title, "again");
    EXPECT_EQ(store.Mails()[2].header.param1, 0);
    EXPECT_EQ(Index("b"), "103,102,101,50");
    // Mail 101 is left out here because its header carries the title of the second copy; it is
    // checked by itself below.
    for (const ReceivedMail& mail : Arrivals({102, 103})) {
        const std::string id = std::to_string(mail.header.id);
        MailInfo onDisk;
        ASSERT_TRUE(DecodeMailInfo(ReadFile(Store("b") + id + ".mail"), onDisk)) << id;
        EXPECT_EQ(onDisk, mail.header) << id;
        EXPECT_EQ(ReadFile(Store("b") + id + ".html"), Utf8ToAnsi(mail.body)) << id;
    }
    MailInfo again;
    ASSERT_TRUE(DecodeMailInfo(ReadFile(Store("b") + "101.mail"), again));
    EXPECT_EQ(again.title, "again");
    EXPECT_EQ(Files("b"), (std::vector<std::string>{"101.html", "101.mail", "102.html", "102.mail",
                                                    "103.html", "103.mail", "mail.ini"}));
    // Without a folder the list holds them all the same.
    CMailStore memory;
    memory.LoadMailStore(program + "none/", "b");
    // The false result speaks for the files alone: both mails are in the list although nothing
    // could be written.
    EXPECT_FALSE(memory.StoreMails(Arrivals({1, 2})));
    EXPECT_EQ(Ids(memory), (std::vector<int>{2, 1}));
}

// The files are flushed on a thread of their own: the user-interface thread handles its events
// meanwhile, and what it asks of the store then comes to the disk after the batch.
TEST_F(MailStoreTest, ABatchIsFlushedWhileTheUserInterfaceThreadGoesOn) {
    CMailStore store;
    store.LoadMailStore(program, "t");
    const std::thread::id ui = std::this_thread::get_id();
    QObject receiver;
    // Set on the user-interface thread and polled from the flushing one, hence atomic.
    std::atomic<bool> handled{false};
    std::vector<std::thread::id> flushers;
    // The hook gets the number of files renamed so far and is called first with 0. It holds the
    // flushing thread there until the queued call has run, which can happen only if StoreMails
    // lets this thread handle events while it waits.
    store.SetBatchHook([&](size_t renamed) {
        flushers.push_back(std::this_thread::get_id());
        if (renamed != 0) return;
        // After the flush, before the renames: the user-interface thread opens mail 1.
        QMetaObject::invokeMethod(
            &receiver,
            [&] {
                // Mail 1 is in the list by now, but its batch header has not been renamed into
                // place. Were this write to reach the disk at once, the later rename would put the
                // unread header back over it.
                EXPECT_TRUE(store.MarkRead(1));
                handled = true;
            },
            Qt::QueuedConnection);
        EXPECT_TRUE(Testing::WaitUntil([&] { return handled.load(); }))
            << "the user-interface thread waited for the flush";
    });
    ASSERT_TRUE(store.StoreMails(Arrivals({1, 2})));
    EXPECT_TRUE(handled);
    ASSERT_FALSE(flushers.empty());
    for (const std::thread::id& id : flushers) EXPECT_NE(id, ui);
    // Every file in place when the call returns, the opened mail's header after the batch's.
    EXPECT_EQ(Index("t"), "2,1");
    MailInfo one;
    ASSERT_TRUE(DecodeMailInfo(ReadFile(Store("t") + "1.mail"), one));
    // A 1 here shows that the mark was written after the batch; mail 2 keeps the batch's unread
    // header.
    EXPECT_EQ(one.read, 1);
    MailInfo two;
    ASSERT_TRUE(DecodeMailInfo(ReadFile(Store("t") + "2.mail"), two));
    EXPECT_EQ(two.read, 0);
}

// The lobby dies while a batch of mails is stored, at every step of it: the store it leaves
// loads whole, with the mails it had or with all of the batch, and none of its files is cut.
// The batch's mails are shown only after the batch, so no mail that was shown is lost.
TEST_F(MailStoreTest, ALobbyThatDiesWhileStoringLeavesAWholeStore) {
    const std::vector<ReceivedMail> mails = Arrivals({201, 202, 203, 204, 205});
    // Five mails give 11 files, so the loop runs for 0 to 11 renames, 12 children in all.
    const size_t steps = 2 * mails.size() + 1;  // bodies and headers, then the index
    for (size_t dies = 0; dies <= steps; ++dies) {
        SCOPED_TRACE(testing::Message() << "dies after " << dies << " files");
        const std::string account = "crash" + std::to_string(dies);
        {
            CMailStore before;
            before.LoadMailStore(program, account);
            // Mail 7 is the store as it was before the batch. This store object is gone before the
            // fork, so the child works with one of its own.
            before.StoreMails(Arrivals({7}));
        }
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            CMailStore store;
            store.LoadMailStore(program, account);
            store.SetBatchHook([dies](size_t renamed) {
                // Ends the process on the spot, with no destructors or flushing, as a crash would.
                // The code 9 tells this end from a batch that ran through.
                if (renamed == dies) ::_exit(9);
            });
            store.StoreMails(mails);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        // A count that is never passed to the hook would let the child finish with 0, so this also
        // shows that each step from 0 to 11 was reached.
        ASSERT_EQ(WEXITSTATUS(status), 9);
        CMailStore after;
        after.LoadMailStore(program, account);
        // The index is renamed last and decides what is listed. After 10 renames all bodies and
        // headers of the batch are in place, yet the old index still names 7 alone; the eleventh
        // brings in the five at once.
        const std::vector<int> expected =
            dies == steps ? std::vector<int>{205, 204, 203, 202, 201, 7} : std::vector<int>{7};
        EXPECT_EQ(Ids(after), expected);
        for (const MailEntry& entry : after.Mails()) {
            const std::string id = std::to_string(entry.header.id);
            // Comparing the whole text, closing tag included, would show a body cut short by the
            // crash.
            EXPECT_EQ(ReadFile(Store(account) + id + ".html"),
                      "<p>" + Utf8ToAnsi("正文") + id + "</p>")
                << id;
        }
    }
}

}  // namespace

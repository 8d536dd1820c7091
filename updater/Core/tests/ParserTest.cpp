/*
 * Runs update tasks of kind 0 against small lists and checks the events they send, the files they
 * pick for update and the packages they read. A list is written below Update/, as an archive or as
 * plain XML, and StartTask hands it to a worker that reports through m_receiver. The tests
 * therefore wait for the terminal event before they look at the task's results. One table covers
 * accepted and refused lists, and the remaining tests cover encoding, unusable archives, missing
 * lists and cancelling.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "updater/Core/tests/TaskFixture.h"

namespace {

namespace fs = std::filesystem;
using tasktest::ListedFile;
using tasktest::ListXml;
using tasktest::LowerMd5;
using tasktest::TaskTest;

// The top folder has no name, so files directly in it have an empty folder. These strings and
// kUpperMd5 must be defined before kCases, which is built from them: globals of one file are
// initialised in order.
const std::string kHead = "<List Version=\"2\"><Directory>";
const std::string kTail = "</Directory></List>";

// Size and digest follow from the content unless a digest is passed in to force a mismatch. The
// name goes into the XML unescaped, so it must not hold quotes or markup.
std::string FileXml(const std::string& name, const std::string& content,
                    const char* md5 = nullptr) {
    return "<File Name=\"" + name + "\" Size=\"" + std::to_string(content.size()) +
           "\" ZipSize=\"10\" MD5=\"" + (md5 != nullptr ? md5 : LowerMd5(content)) +
           "\" ZipMD5=\"z\"/>";
}

struct ListCase {
    const char* what;
    std::string xml;
    // The code of the event that must end the task.
    int terminal;
    std::vector<std::string> toUpdate;  // folder + name of each file that needs an update
    // The form compared is name:size:digests with commas between the digests, as in "p1:5:d1,d2".
    std::vector<std::string> packages;  // name: digests
    // Expected text of the terminal event; cases that don't fail leave it out and get the empty
    // default.
    const char* text = "";
};

const std::string kUpperMd5 = [] {
    std::string hex = LowerMd5("same");
    // The cast keeps the argument in the range std::toupper accepts, as a negative char would be
    // undefined behaviour.
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}();

// Installed below "games/p/": "same" holds "same", "sub/deep.txt" holds "deep".
const ListCase kCases[] = {
    {"installed file matches", kHead + FileXml("same", "same") + kTail, TASKEVT_UP_TO_DATE, {}, {}},
    {"missing, other size, other digest",
     kHead + FileXml("none", "x") + FileXml("same", "same!") +
         FileXml("same", "same", "00000000000000000000000000000000") + kTail,
     TASKEVT_DONE,
     {"none", "same", "same"},
     {}},
    {"an upper-case digest never matches",
     kHead + FileXml("same", "same", kUpperMd5.c_str()) + kTail,
     TASKEVT_DONE,
     {"same"},
     {}},
    {"nested and nameless folders",
     kHead + "<Directory Name=\"sub\">" + FileXml("deep.txt", "deep") + "<Directory Name=\"a\">" +
         "<Directory Name=\"b\">" + FileXml("f", "1") + "</Directory></Directory>" + "<Directory>" +
         FileXml("g", "2") + "</Directory></Directory>" + "<Directory>" + FileXml("h", "3") +
         "</Directory>" + kTail,
     TASKEVT_DONE,
     {"sub\\a\\b\\f", "sub\\\\g", "h"},
     {}},
    {"a comment before the files hides nothing",
     kHead + "<!-- files -->" + FileXml("none", "x") + kTail,
     TASKEVT_DONE,
     {"none"},
     {}},
    {"other elements yield nothing",
     kHead + "<Note Name=\"n\">" + FileXml("inside", "x") + "</Note>" + FileXml("none", "x") +
         kTail,
     TASKEVT_DONE,
     {"none"},
     {}},
    {"packages: the first Package and every later sibling",
     kHead + FileXml("none", "x") +
         "<ZipPackages><Other Name=\"before\"/><Package Name=\"p1\" MD5=\"m1\" Size=\"5\">"
         "<Skip MD5=\"s\"/><File MD5=\"d1\"/><Any MD5=\"d2\"/></Package>"
         "<Thing Name=\"p2\" Size=\"7\"><File MD5=\"d3\"/></Thing></ZipPackages>" +
         kTail,
     TASKEVT_DONE,
     {"none"},
     {"p1:5:d1,d2", "p2:7:d3"}},
    {"packages outside the top folder are not read",
     "<List><ZipPackages><Package Name=\"p\"/></ZipPackages><Directory>" + FileXml("none", "x") +
         "</Directory></List>",
     TASKEVT_DONE,
     {"none"},
     {}},
    {"only a comment in the top folder",
     kHead + "<!-- none -->" + kTail,
     TASKEVT_UP_TO_DATE,
     {},
     {}},
    {"no top folder",
     "<List><File Name=\"a\"/></List>",
     TASKEVT_ERROR,
     {},
     {},
     "无法加载列表文件!"},
    {"an empty top folder", kHead + kTail, TASKEVT_ERROR, {}, {}, "无法加载列表文件!"},
    {"not XML", "<List><Directory>", TASKEVT_ERROR, {}, {}, "无法加载列表文件!"},
    {"a climbing file name",
     kHead + FileXml("..", "x") + kTail,
     TASKEVT_ERROR,
     {},
     {},
     "无法加载列表文件!"},
    {"a file name with a slash",
     kHead + FileXml("a/b", "x") + kTail,
     TASKEVT_ERROR,
     {},
     {},
     "无法加载列表文件!"},
    {"an absolute file name",
     kHead + FileXml("/etc", "x") + kTail,
     TASKEVT_ERROR,
     {},
     {},
     "无法加载列表文件!"},
    {"a file without a name",
     kHead + "<File Size=\"1\"/>" + kTail,
     TASKEVT_ERROR,
     {},
     {},
     "无法加载列表文件!"},
    {"a climbing folder name",
     kHead + "<Directory Name=\"..\">" + FileXml("f", "x") + "</Directory>" + kTail,
     TASKEVT_ERROR,
     {},
     {},
     "无法加载列表文件!"},
    {"a folder name with a backslash",
     kHead + "<Directory Name=\"a\\..\\..\">" + FileXml("f", "x") + "</Directory>" + kTail,
     TASKEVT_ERROR,
     {},
     {},
     "无法加载列表文件!"},
    {"a climbing package name",
     kHead + FileXml("none", "x") + "<ZipPackages><Package Name=\"../p\"/></ZipPackages>" + kTail,
     TASKEVT_ERROR,
     {},
     {},
     "无法加载列表文件!"},
};

TEST_F(TaskTest, ListsAreReadAndComparedWithTheInstallation) {
    // Installed once for the whole table, since tasks of kind 0 only compare. The three values are
    // folder, name and content.
    InstallFiles("games/p/", {{"", "same", "same"}, {"sub\\", "deep.txt", "deep"}});
    for (const ListCase& c : kCases) {
        SCOPED_TRACE(c.what);
        // Events of the previous case must go first, or its terminal event would be counted with
        // this one's.
        m_receiver->events.clear();
        m_receiver->messages.clear();
        WriteListZip("Update/P/", "P", c.xml);
        // Kind 0: read and compare only.
        const int id = StartTask("P", 0, "games\\p\\", "Update\\P\\");
        ASSERT_TRUE(m_receiver->WaitForTerminal());
        EXPECT_TRUE(m_receiver->OneTerminalLast());
        EXPECT_EQ(m_receiver->events.back().code, c.terminal);
        EXPECT_EQ(m_receiver->events.back().text, c.text);
        UpdateTask* task = m_manager->GetTask(id);
        std::vector<std::string> toUpdate;
        for (const UpdateFileEntry& e : task->GetFilesToUpdate()) {
            // The folder brings its own closing backslash. A nameless folder inside "sub" still
            // adds one, which gives two before "g", while a nameless one directly in the top
            // folder adds nothing and leaves plain "h".
            toUpdate.push_back(e.folder + e.name);
            EXPECT_EQ(e.needsUpdate, 1);
            EXPECT_EQ(e.isPackage, 0);
        }
        // Order and repeats count. In the second case "same" is listed with 5 bytes against the
        // installed 4, then with the right size but another digest, and both entries are returned.
        // A refused list must yield no files at all, even if its fault lies in a package after a
        // missing file.
        EXPECT_EQ(toUpdate, c.toUpdate);
        std::vector<std::string> packages;
        for (const auto& p : task->GetPackages()) {
            std::string digests;
            // For p1 this gives "d1,d2": the Skip element ahead of the first File is left out, but
            // Any after it counts.
            for (const std::string& d : p->fileDigests) digests += (digests.empty() ? "" : ",") + d;
            packages.push_back(p->name + ":" + std::to_string(p->size) + ":" + digests);
        }
        // What packages a refused list leaves in the task is not fixed by this test.
        if (c.terminal != TASKEVT_ERROR) {
            EXPECT_EQ(packages, c.packages);
        }
        // An installation that matches is marked with the digest of the list it was compared with.
        if (c.terminal == TASKEVT_UP_TO_DATE) {
            EXPECT_EQ(testdir::ReadFile(Path("games/p/version.check")), task->GetListDigest());
        }
        // Removed so that the next up-to-date case has to write its own file. Removing a file that
        // does not exist is no error here.
        fs::remove(Path("games/p/version.check"));
        m_manager->RemoveTask(id);
    }
}

TEST_F(TaskTest, ListsReadAsGbkAndDirectlyWithoutZip) {
    // A GBK list that is not zipped is the document itself.
    const std::vector<ListedFile> files = {{"图片\\", "头像.png", "png"}};
    const std::string xml = ListXml(files);
    ASSERT_TRUE(Write("Update/Gbk/Gbk.xml", xml));
    const int id = StartTask("Gbk", 0, "games\\gbk\\", "Update\\Gbk\\", "Gbk.xml");
    ASSERT_TRUE(m_receiver->WaitForTerminal());
    EXPECT_EQ(m_receiver->Codes(), (std::vector<int>{TASKEVT_FILE_COMPARED, TASKEVT_DONE}));
    // The event carries the bare name in UTF-8, while the folder is kept in the entry.
    EXPECT_EQ(m_receiver->events[0].text, "头像.png");
    const auto& toUpdate = m_manager->GetTask(id)->GetFilesToUpdate();
    ASSERT_EQ(toUpdate.size(), 1u);
    EXPECT_EQ(toUpdate[0].folder, "图片\\");
    EXPECT_EQ(toUpdate[0].md5, LowerMd5("png"));
    EXPECT_EQ(toUpdate[0].zipSize, 103);
    // The digest is taken over the list's bytes as they lie on disk.
    EXPECT_EQ(m_manager->GetTask(id)->GetListDigest(), LowerMd5(xml));

    // A list archive that does not unpack fails, whatever document an earlier task left.
    m_receiver->events.clear();
    ASSERT_TRUE(Write("Update/Stale/Stale.xml", xml));
    // Starts like a zip archive but holds no usable entry. The readable Stale.xml beside it would
    // let the task succeed if it were used instead.
    ASSERT_TRUE(Write("Update/Stale/Stale.xml.zip", "PK\x03\x04 damaged"));
    StartTask("Stale", 0, "games\\stale\\", "Update\\Stale\\");
    ASSERT_TRUE(m_receiver->WaitForTerminal());
    EXPECT_EQ(m_receiver->Codes(), (std::vector<int>{TASKEVT_ERROR}));
    EXPECT_EQ(m_receiver->events[0].text, "无法加载列表文件!");

    // A missing list fails with the same message as a broken one.
    m_receiver->events.clear();
    StartTask("Missing", 0, "games\\m\\", "Update\\Missing\\");
    ASSERT_TRUE(m_receiver->WaitForTerminal());
    EXPECT_EQ(m_receiver->Codes(), (std::vector<int>{TASKEVT_ERROR}));
    EXPECT_EQ(m_receiver->events[0].text, "无法加载列表文件!");
}

// The second listed file is a pipe, whose opening blocks the compare until the cancel is raised.
TEST_F(TaskTest, CancellingDuringTheCompareEndsWithOneCancelEvent) {
    // Opening a named pipe for reading blocks until someone opens it for writing, which holds the
    // worker at a known place.
    const std::string pipe = Path("games/c/pipe");
    fs::create_directories(Path("games/c"));
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    InstallFiles("games/c/", {{"", "first", "1"}});
    WriteListZip(
        "Update/C/", "C",
        kHead + FileXml("first", "1") + FileXml("pipe", "p") + FileXml("third", "3") + kTail);
    const int id = StartTask("C", 0, "games\\c\\", "Update\\C\\");
    UpdateTask* task = m_manager->GetTask(id);
    // Waits until "first" has been compared, so the cancel can't come before that event and the
    // expected sequence is fixed.
    ASSERT_TRUE(tasktest::WaitUntil([&] { return !m_receiver->events.empty(); }));
    // Once Stop has raised the flag, the pipe lets the worker on if it waits there; a worker
    // that saw the flag first never opens it, so the writer must not wait for a reader.
    std::atomic<bool> ended{false};
    std::thread opener([&] {
        while (!task->IsCancelled()) std::this_thread::yield();
        while (!ended) {
            // Without a reader, a non-blocking open for writing fails at once and the loop tries
            // again. Once the worker is waiting in its own open, this one succeeds and releases
            // it, and the close gives it end of file.
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
                return;
            }
            std::this_thread::yield();
        }
    });
    // The opener is already running, so a worker held at the pipe is let go even while this call
    // lasts.
    task->Stop();
    const bool terminal = m_receiver->WaitForTerminal();
    // Ends the opener if the worker never reached the pipe. Flag and join come before the ASSERT,
    // because a failed one returns from the test, and destroying a thread that was not joined
    // terminates the program.
    ended = true;
    opener.join();
    ASSERT_TRUE(terminal);
    EXPECT_TRUE(m_receiver->OneTerminalLast());
    // Neither the pipe nor "third" may report a comparison once the cancel is raised.
    EXPECT_EQ(m_receiver->Codes(), (std::vector<int>{TASKEVT_FILE_COMPARED, TASKEVT_CANCELLED}));
    EXPECT_EQ(m_receiver->events[1].text, "当前任务被取消!");
    // A cancelled compare must not mark the installation as checked.
    EXPECT_FALSE(fs::exists(Path("games/c/version.check")));
}

}  // namespace

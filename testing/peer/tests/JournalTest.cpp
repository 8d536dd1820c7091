/*
 * Checks the journal's text form and its use while the platform runs. Entries are formatted and
 * parsed back, with malformed lines refused. A live journal is then searched while another thread
 * adds to it, and copied to a file that is attached and detached midway.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "testing/peer/Journal.h"

namespace {

using namespace std::chrono_literals;

TEST(Journal, LinesReadBackToTheSameEntry) {
    Peer::JournalEntry entry{"game", 3, 60, "MSGGSCHAT", {}};
    entry.Add("text", "你好 world%20\n=x").Add("kind", 6).Add("empty", "").Add("digest", "ok");
    const std::string line = Peer::FormatJournalLine(entry);
    // Blank, percent sign and newline are escaped, so world%20 becomes world%2520 and reads back
    // unchanged. The UTF-8 text and an = inside a value stay as they are.
    EXPECT_EQ(line, "game 3 60 MSGGSCHAT text=你好%20world%2520%0A=x kind=6 empty= digest=ok");
    const auto back = Peer::ParseJournalLine(line);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, entry);
    EXPECT_EQ(back->Field("text"), "你好 world%20\n=x");
    EXPECT_TRUE(back->Has("empty"));
    EXPECT_FALSE(back->Has("absent"));
    // Field gives an empty string for a missing key as well as for an empty value; only Has tells
    // them apart.
    EXPECT_EQ(back->Field("absent"), "");
}

TEST(Journal, RefusesWhatIsNotAJournalLine) {
    const char* bad[] = {
        "",
        "game 3 60",                 // no name
        "game x 60 NAME",            // connection not a number
        "game 3 6o NAME",            // id not a number
        "game 3 60 NAME novalue",    // field without '='
        "game 3 60 NAME =value",     // field without a key
        "game 3 60 NAME a=%4",       // cut escape
        "game 3 60 NAME a=%zz",      // not hexadecimal
        "game 3 60 NAME a=%4a",      // lower-case escape is not written
        "game  3 60 NAME",           // empty word
        "game 3 60 NAME a=1 ",       // trailing blank
        "game 99999999999 60 NAME",  // out of range
    };
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(Peer::ParseJournalLine(line));
    }
    int skipped = 0;
    const auto entries =
        Peer::ParseJournal("auth 0 0 OPEN\r\nnoise\n\nlobby 1 2 MALFORMED reason=x\n", &skipped);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].Field("reason"), "x");
    // Only noise counts as skipped: the empty line is passed over silently, and the carriage
    // return after OPEN does no harm.
    EXPECT_EQ(skipped, 1);
}

TEST(Journal, WaitsForAMatchAddedLater) {
    Peer::CJournal journal;
    journal.Add({"auth", 0, 0, "OPEN", {}});
    std::thread later([&] {
        std::this_thread::sleep_for(20ms);
        journal.Add({"auth", 0, 10001, "MSGAUTHLOGIN", {}});
    });
    const long index = journal.WaitForIndex(Peer::Received("auth", 10001), 5s);
    later.join();
    // The index is the entry's place in the whole journal, where OPEN holds 0.
    EXPECT_EQ(index, 1);
    // Searching from behind it finds nothing, within the bound.
    EXPECT_FALSE(journal.WaitFor(Peer::Received("auth", 10001), 10ms, 2));
}

TEST(Journal, WritesEarlierAndLaterEntriesToItsFile) {
    Peer::CJournal journal;
    journal.Add({"platform", 0, 0, "READY", {}});
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // Attaching a file also writes the entries already held, so READY comes out first.
    journal.SetFile(file);
    journal.Add(Peer::JournalEntry{"config", 0, 0, "GET", {}}.Add("path", "/svr.ini"));
    // Detaching comes before the file is closed, and the OPEN added next must not appear in it.
    journal.SetFile(nullptr);
    journal.Add({"auth", 0, 0, "OPEN", {}});
    std::rewind(file);
    std::string text(4096, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fclose(file);
    EXPECT_EQ(text, "platform 0 0 READY\nconfig 0 0 GET path=/svr.ini\n");
}

}  // namespace

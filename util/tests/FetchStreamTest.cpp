/*
 * Checks the two formats that carry a fetch: a request as one text line of four numbers and a URL,
 * and the answer as typed records closed by an end record. FetchRequestLine writes the line and
 * ParseFetchRequest reads it back. Record bytes go into a CFetchRecordReader through Feed and come
 * out through Next until it returns false, when Broken tells a damaged stream from one that just
 * waits for more bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/FetchStream.h"

namespace {

TEST(FetchStream, RequestLinesGoAndComeBackOrAreRefused) {
    const FetchRequest sent{10, 1024, 15, 4 << 20,
                            "http://127.0.0.1:8080/cfg/config.ini?a=1&b=%20"};
    const std::string line = FetchRequestLine(sent);
    EXPECT_EQ(line, "10 1024 15 4194304 http://127.0.0.1:8080/cfg/config.ini?a=1&b=%20\n");
    FetchRequest read;
    // The parser takes the line without its newline, so the last character is cut off first.
    ASSERT_TRUE(ParseFetchRequest(std::string_view(line).substr(0, line.size() - 1), &read));
    EXPECT_EQ(read.connectTimeoutSeconds, 10);
    EXPECT_EQ(read.lowSpeedBytes, 1024);
    EXPECT_EQ(read.lowSpeedSeconds, 15);
    EXPECT_EQ(read.maxBytes, 4 << 20);
    EXPECT_EQ(read.url, sent.url);

    // A space or line break in the URL would blur where a field or the line ends, so the writer
    // refuses it by returning an empty string.
    for (const char* url : {"", "http://a/b c", "http://a/\nb", "http://a/\r", "http://a/\x7f"}) {
        EXPECT_EQ(FetchRequestLine(FetchRequest{1, 1, 1, 0, url}), "") << url;
    }
    EXPECT_EQ(FetchRequestLine(FetchRequest{-1, 1, 1, 0, "http://a/"}), "");
    EXPECT_EQ(FetchRequestLine(FetchRequest{1, 1, 1, -5, "http://a/"}), "");

    for (const char* bad : {"", "1 2 3 http://a/", "1 2 3 4", "1 2 3 4 ", "a 2 3 4 http://a/",
                            "1 2 3 -4 http://a/", "1  2 3 4 http://a/", "1 2 3 4 http://a/ b",
                            "99999999999999999999999 2 3 4 http://a/", "1 2 3 4x http://a/"}) {
        // The sevens and "kept" stand in the target beforehand, so a refused line that still wrote
        // its URL would show.
        FetchRequest untouched{7, 7, 7, 7, "kept"};
        EXPECT_FALSE(ParseFetchRequest(bad, &untouched)) << bad;
        EXPECT_EQ(untouched.url, "kept") << bad;
    }
}

// Records come out whole and in order however the bytes were split on the way.
TEST(FetchStream, RecordsAreCutFromAnySplit) {
    const std::string body(70000, 'x');
    const std::string stream = FetchRecord(kFetchBody, "first") + FetchRecord(kFetchBody, body) +
                               FetchRecord(kFetchBody, "") +
                               FetchEndRecord(FetchOutcome::kFailed, "HTTP status 404");
    // Step 1 cuts inside every record header, 4096 spreads the 70000-byte body over many feeds,
    // and the full size makes one Feed yield all four records.
    for (size_t step : {size_t{1}, size_t{3}, size_t{4096}, stream.size()}) {
        SCOPED_TRACE(step);
        CFetchRecordReader reader;
        std::vector<CFetchRecordReader::Record> records;
        for (size_t at = 0; at < stream.size(); at += step) {
            reader.Feed(stream.data() + at, std::min(step, stream.size() - at));
            CFetchRecordReader::Record record;
            while (reader.Next(&record)) records.push_back(record);
        }
        EXPECT_FALSE(reader.Broken());
        ASSERT_EQ(records.size(), 4u);
        EXPECT_EQ(records[0].payload, "first");
        EXPECT_EQ(records[1].payload, body);
        EXPECT_EQ(records[2].type, kFetchBody);
        EXPECT_EQ(records[2].payload, "");
        // Starts at the other outcome, so the check below fails if ReadEnd leaves it unwritten.
        FetchOutcome outcome = FetchOutcome::kDone;
        std::string reason;
        ASSERT_TRUE(CFetchRecordReader::ReadEnd(records[3], &outcome, &reason));
        EXPECT_EQ(outcome, FetchOutcome::kFailed);
        EXPECT_EQ(reason, "HTTP status 404");
    }
}

TEST(FetchStream, ABrokenStreamGivesNothingMore) {
    const std::string good = FetchRecord(kFetchBody, "ok");
    const struct {
        const char* name;
        // A record is a type byte, a four-byte length with the low byte first, then the payload:
        // 00 00 20 00 announces 2097152 bytes. Explicit sizes keep the zero bytes in the strings.
        std::string bytes;
    } cases[] = {
        {"unknown type", std::string("X\x01\0\0\0", 5) + "y"},
        {"payload over the bound", std::string("D\0\0\x20\0", 5)},
        {"end without its outcome", std::string("E\0\0\0\0", 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFetchRecordReader reader;
        // The record before the damage still comes out; the good one after it must not, as the
        // reader does not search for a new start.
        const std::string stream = good + c.bytes + good;
        reader.Feed(stream.data(), stream.size());
        CFetchRecordReader::Record record;
        EXPECT_TRUE(reader.Next(&record));
        EXPECT_FALSE(reader.Next(&record));
        EXPECT_TRUE(reader.Broken());
        reader.Feed(good.data(), good.size());
        EXPECT_FALSE(reader.Next(&record));
    }
    // An end of an outcome nobody knows is no end.
    CFetchRecordReader::Record unknown{kFetchEnd, std::string("\x07why", 4)};
    FetchOutcome outcome = FetchOutcome::kDone;
    std::string reason;
    EXPECT_FALSE(CFetchRecordReader::ReadEnd(unknown, &outcome, &reason));
    EXPECT_FALSE(CFetchRecordReader::ReadEnd({kFetchBody, "\x00"}, &outcome, &reason));
}

}  // namespace

// The reader on input the library did not write the way it writes it: line
// ends of either kind, files cut anywhere, two writers interleaved, binary
// garbage, and a file followed as it grows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "entries.h"
#include "trace_reader/lines.h"
#include "trace_reader/render.h"
#include "trace_reader/summary.h"

using namespace readertest;
using zelmic::trace_reader::max_line_bytes;

namespace {

// Two USB exchanges and a block-mode one, as the library writes them.
const std::vector<std::string> kTrace = {
    "III GET QUENVO_NO2_ADDITION ",
    ">>> 4F 34 12 E8 03 00 00 06 25 ",
    ">>> write OK, DeviceID = 3 ",
    ">>> read header OK, data length: 07 00 00 00 ",
    "<<< 10 21 32 43 54 65 76 ",
    "TTT 4 Ticks ",
    "my application's own line ",
    ">>> 42 ",
    ">>> write OK, DeviceID = 3 ",
    "+++ read frame header identifier 0x22 failed (timeout) ",
    "BT> 40 ",
    "BT< 00 00 00 00 E8 03 00 00 ",
};

std::string joined(const std::vector<std::string> &lines, const std::string &end)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + end;
    return text;
}

std::vector<std::string> rows(const std::vector<Entry> &entries)
{
    std::vector<std::string> out;
    for (const Entry &entry : entries)
        out.push_back(zelmic::trace_reader::text_row(entry));
    return out;
}

TEST(Reader, EitherLineEndReadsTheSame)
{
    const std::vector<Entry> crlf = read_text(joined(kTrace, "\r\n"));
    EXPECT_EQ(rows(read_text(joined(kTrace, "\n"))), rows(crlf));
    ASSERT_EQ(of_kind(crlf, Entry::Kind::exchange).size(), 3u);
    EXPECT_EQ(of_kind(crlf, Entry::Kind::line).size(), 1u);
    EXPECT_EQ(lines_taken(crlf), kTrace.size());
}

TEST(Reader, AFileCutAnywhereLosesNoLineAndEndsTheOpenExchangeIncomplete)
{
    const std::string text = joined(kTrace, "\r\n");
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        const std::string head = text.substr(0, cut);
        std::uint64_t lines = 0;
        for (char c : head)
            lines += c == '\n';
        if (!head.empty() && head.back() != '\n')
            ++lines;
        const std::vector<Entry> entries = read_text(head);
        ASSERT_EQ(lines_taken(entries), lines) << "cut at " << cut;
        ASSERT_TRUE(lines_missing(entries, lines).empty()) << "cut at " << cut;
    }
    // Cut in the middle of a byte of the first reply line: the line is shown
    // as it stands, and the exchange is there, open.
    const std::string mid = text.substr(0, text.find("43 54") + 4);
    const std::vector<Entry> entries = read_text(mid);
    const std::vector<Entry> lines = of_kind(entries, Entry::Kind::line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "<<< 10 21 32 43 5");
    EXPECT_TRUE(lines[0].unterminated);
    const std::vector<Entry> exchanges = of_kind(entries, Entry::Kind::exchange);
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_FALSE(exchanges[0].exchange.complete);
    EXPECT_EQ(exchanges[0].exchange.announced, 7u);
    EXPECT_NE(zelmic::trace_reader::text_row(exchanges[0]).find("incomplete"), std::string::npos);
}

TEST(Reader, TwoWritersInterleavedLoseNoLine)
{
    std::vector<std::string> mixed;
    for (std::size_t i = 0; i < kTrace.size(); ++i) {
        mixed.push_back(kTrace[i]);
        mixed.push_back(kTrace[kTrace.size() - 1 - i]);
    }
    const std::vector<Entry> entries = read_text(joined(mixed, "\r\n"));
    EXPECT_EQ(lines_taken(entries), mixed.size());
    EXPECT_TRUE(lines_missing(entries, mixed.size()).empty());
}

TEST(Reader, BinaryGarbageIsShownEscapedInBoundedPieces)
{
    std::mt19937 random(7);
    std::string garbage(3 * max_line_bytes + 100, '\0');
    for (char &c : garbage)
        c = static_cast<char>(random() % 256);
    // One long run without a line end, then the real trace.
    std::string run(2 * max_line_bytes + 5, 'x');
    run[0] = '\x01';
    const std::string text = garbage + "\n" + run + "\n" + joined(kTrace, "\r\n");
    const std::vector<Entry> entries = read_text(text);
    for (const Entry &entry : entries) {
        ASSERT_LE(entry.text.size(), max_line_bytes);
        const std::string shown = zelmic::trace_reader::printable(entry.text);
        for (unsigned char c : shown)
            ASSERT_TRUE(c >= 0x20 && c < 0x7F) << "unescaped byte " << int(c);
        EXPECT_NO_THROW((void)zelmic::trace_reader::json_object(entry).dump());
    }
    EXPECT_EQ(of_kind(entries, Entry::Kind::exchange).size(), 3u) << "the trace after the garbage still reads";
    std::size_t pieces = 0;
    for (const Entry &entry : entries)
        pieces += entry.cut;
    EXPECT_EQ(pieces, 3u) << "the run of 2 * max + 5 bytes comes in three pieces";
    EXPECT_EQ(zelmic::trace_reader::printable(run.substr(0, 3)), "\\x01xx");
}

TEST(Reader, SplitterHoldsOnlyTheUnfinishedLine)
{
    std::vector<std::string> got;
    zelmic::trace_reader::LineSplitter splitter(
        [&](const zelmic::trace_reader::RawLine &line) { got.emplace_back(line.text); });
    const std::string text = joined(kTrace, "\r\n");
    for (char c : text) // a byte at a time: every boundary falls inside a feed
        splitter.feed(&c, 1);
    EXPECT_FALSE(splitter.holding());
    splitter.feed("tail", 4);
    EXPECT_TRUE(splitter.holding());
    splitter.finish();
    std::vector<std::string> expected = kTrace;
    expected.push_back("tail");
    EXPECT_EQ(got, expected);
}

// "TTT 4 Ticks" is 4 milliseconds of the tick count: the row and the JSON
// say so in one word each, and the summary's JSON uses the same name.
TEST(Reader, DurationIsMillisecondsInTheRowAndTheJson)
{
    const std::vector<Entry> exchanges = of_kind(read_text(joined(kTrace, "\r\n")), Entry::Kind::exchange);
    ASSERT_FALSE(exchanges.empty());
    const std::string row = zelmic::trace_reader::text_row(exchanges[0]);
    EXPECT_EQ(row.substr(row.size() - 7), " | 4 ms") << row;
    const auto json = zelmic::trace_reader::json_object(exchanges[0]);
    EXPECT_EQ(json["duration_ms"], 4);
    EXPECT_FALSE(json.contains("ticks"));
    zelmic::trace_reader::Summary summary;
    summary.add(exchanges[0]);
    EXPECT_EQ(summary.json()["duration_ms"]["max"], 4);
    EXPECT_FALSE(summary.json().contains("ticks"));
}

TEST(Summary, CountsCommandsFailuresAndDurationPercentiles)
{
    std::vector<std::string> lines;
    for (int ticks = 1; ticks <= 100; ++ticks) {
        lines.insert(lines.end(), {">>> 42 ", ">>> write OK, DeviceID = 0 ", ">>> read header OK, data length: 00 00 00 00 ",
                                   "+++ Data length zero ", "<<< ", "TTT " + std::to_string(ticks) + " Ticks "});
    }
    lines.insert(lines.end(), {"+++ write frame header failed ", "garbage"});
    zelmic::trace_reader::Summary summary;
    for (const Entry &entry : read_text(joined(lines, "\r\n")))
        summary.add(entry);
    EXPECT_EQ(summary.percentile(50), 50u);
    EXPECT_EQ(summary.percentile(90), 90u);
    EXPECT_EQ(summary.percentile(99), 99u);
    const auto json = summary.json();
    EXPECT_EQ(json["exchanges"], 101);
    EXPECT_EQ(json["commands"]["ident"], 100);
    EXPECT_EQ(json["commands"]["other"], 1) << "the request that was never written";
    EXPECT_EQ(json["failures"]["+++ Data length zero"], 100);
    EXPECT_EQ(json["failures"]["+++ write frame header failed"], 1);
    EXPECT_EQ(json["other_lines"], 1);
    EXPECT_EQ(json["duration_ms"]["max"], 100);
}

class Follow : public testing::Test {
protected:
    void SetUp() override
    {
        directory_ = std::filesystem::temp_directory_path() /
                     ("zelmic-follow-" + std::to_string(std::random_device()()));
        std::filesystem::create_directory(directory_);
        path_ = (directory_ / "zelmicLog.txt").string();
    }
    void TearDown() override { std::filesystem::remove_all(directory_); }

    void append(const std::string &text) const
    {
        std::ofstream out(path_, std::ios::binary | std::ios::app);
        out << text;
    }

    std::filesystem::path directory_;
    std::string path_;
};

TEST_F(Follow, ReadsWhatIsAppendedAndStartsAgainWhenTheFileIsRestarted)
{
    const std::string text = joined(kTrace, "\r\n");
    const std::size_t half = text.find("TTT") + 2; // the first exchange's last line, cut
    std::vector<std::function<void()>> steps = {
        [&] {}, // the file does not exist yet
        [&] { append(text.substr(0, half)); },
        [&] { append(text.substr(half)); },
        [&] {
            std::filesystem::remove(path_);
            append(joined({"BT> 42 ", "BT< 00 00 00 00 34 12 "}, "\r\n"));
        },
    };
    std::vector<Entry> entries;
    std::size_t step = 0, waits = 0;
    zelmic::trace_reader::FollowHooks hooks;
    hooks.wait = [&] {
        ++waits;
        if (step < steps.size())
            steps[step++]();
    };
    hooks.stop = [&] { return step == steps.size() && waits > steps.size(); };
    zelmic::trace_reader::follow_file(path_, [&](const Entry &entry) { entries.push_back(entry); }, hooks);

    std::vector<Entry::Kind> got;
    for (const Entry &entry : entries)
        got.push_back(entry.kind);
    using K = Entry::Kind;
    EXPECT_EQ(got, (std::vector<K>{K::exchange, K::line, K::exchange, K::exchange, K::restart, K::exchange}));
    EXPECT_TRUE(entries[0].exchange.complete) << "the cut line waited for the rest of it";
    EXPECT_EQ(entries[0].exchange.duration_ms, 4u);
    EXPECT_EQ(entries[5].line, 1u) << "the new file's lines count from 1";
}

} // namespace

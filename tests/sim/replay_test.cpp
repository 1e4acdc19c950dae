// Replay, in-process: the recording format, which reply each request gets,
// the unmatched answer, and a trace file's replies put back on the line.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "recording.h"
#include "replay.h"
#include "serial_frame.h"
#include "usb_frame.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace zelmic::sim;

Recording load(const std::string &text, Framing trace_framing = Framing::usb)
{
    std::istringstream in(text);
    return load_replay(in, trace_framing);
}

TEST(Recording, ReadsBackWhatTheProxyWrites)
{
    const std::vector<RecordedExchange> exchanges = {
        {{0x42}, {0x22, 0x06, 0, 0, 0, 0, 0, 0, 0, 0x34, 0x12}, 12, 1},
        {{0x4F, 0x01}, {}, 20, std::nullopt},
    };
    std::string text = recording_header(Framing::serial);
    for (const RecordedExchange &exchange : exchanges)
        text += recording_line(exchange);
    EXPECT_EQ(text.substr(text.find("exchange")), "exchange at 12 after 1 request 42 reply 22 06 00 00 00 00 00 00 00 34 12\n"
                                                  "exchange at 20 after - request 4F 01 reply\n");
    const Recording recording = load(text);
    EXPECT_EQ(recording.framing, Framing::serial);
    ASSERT_EQ(recording.exchanges.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(recording.exchanges[i].request, exchanges[i].request);
        EXPECT_EQ(recording.exchanges[i].reply, exchanges[i].reply);
        EXPECT_EQ(recording.exchanges[i].at_ms, exchanges[i].at_ms);
        EXPECT_EQ(recording.exchanges[i].after_ms, exchanges[i].after_ms);
    }
}

TEST(Recording, NamesTheLineAtFault)
{
    // Each on line 3, after the first line and "link usb".
    const struct {
        std::string line;
        std::string message; // how the message begins
    } cases[] = {
        {"hello", "'link' or 'exchange' expected, got 'hello'"},
        {"exchange at x after 1 request 42 reply", "at: 'x' is not a number"},
        {"exchange at 99999999999999999999 after 1 request 42 reply", "at: 99999999999999999999 is out of range"},
        {"exchange at 1 after 1 request 4G reply", "a hex byte expected, got '4G'"},
        {"exchange at 1 after 1 request " + std::string(1000, 'x'), "a hex byte expected, got '" + std::string(40, 'x') + "...'"},
        // Once taken as no reply, or wrapped to 0.
        {"exchange at 1 after -5 request 42 reply", "after: '-5' is not a number (0 to 4294967295)"},
        {"exchange at 1 after 4294967296 request 42 reply", "after: 4294967296 is out of range (0 to 4294967295)"},
        // Once silently the one that counted.
        {"link serial", "a second link line (the first is line 2)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.substr(0, 60));
        try {
            load(std::string(recording_first_line) + "\nlink usb\n" + c.line + "\n");
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error &e) {
            EXPECT_EQ(std::string(e.what()).rfind("recording line 3: " + c.message, 0), 0u) << e.what();
        }
    }
    EXPECT_THROW(load(std::string(recording_first_line) + "\n"), std::runtime_error) << "no link";
}

TEST(Replay, RepliesInRecordedOrderAndRepeatsTheLastOne)
{
    Recording recording;
    recording.exchanges = {{{0x42}, {1}, 0, 5}, {{0x40}, {2}, 0, 6}, {{0x42}, {3}, 0, 7}};
    std::vector<std::string> reports;
    Replay replay(recording, {}, true, [&](const std::string &line) { reports.push_back(line); });
    std::vector<std::pair<Bytes, Response>> expected = {
        {{0x42}, {{1}, 5}}, {{0x40}, {{2}, 6}}, {{0x42}, {{3}, 7}}, {{0x42}, {{3}, 7}}, {{0x40}, {{2}, 6}}};
    for (const auto &[request, response] : expected) {
        const Response got = replay.answer(request);
        EXPECT_EQ(got.bytes, response.bytes);
        EXPECT_EQ(got.delay_ms, response.delay_ms) << "the delays are kept";
    }
    EXPECT_TRUE(reports.empty());
    Replay quick(recording, {}, false, nullptr);
    EXPECT_EQ(quick.answer({0x42}).delay_ms, 0u);
}

TEST(Replay, AnUnmatchedRequestIsReportedAndAnsweredAsAsked)
{
    for (Framing framing : {Framing::usb, Framing::serial}) {
        Recording recording;
        recording.framing = framing;
        recording.exchanges = {{{0x42}, {1}, 0, 0}};
        std::vector<std::string> reports;
        auto report = [&](const std::string &line) { reports.push_back(line); };
        EXPECT_TRUE(Replay(recording, {}, false, report).answer({0x4F, 0x01}).bytes.empty()) << "silence";
        const Response status = Replay(recording, {false, 0x105}, false, report).answer({0x4F, 0x01});
        const Bytes word = {0x05, 0x01, 0x00, 0x00};
        EXPECT_EQ(status.bytes, framing == Framing::usb ? quenvo::usb_frame::encode(word.data(), 4)
                                                        : quenvo::serial_frame::encode(word.data(), 4));
        ASSERT_EQ(reports.size(), 2u);
        EXPECT_EQ(reports[0], "no recorded reply for request 4F 01: no answer");
        EXPECT_EQ(reports[1], "no recorded reply for request 4F 01: status 261");
    }
}

TEST(ReplayOfATrace, PutsEachReplyBackOnTheLineAsTheTraceShowsIt)
{
    const std::string trace =
        // two stray bytes, then a whole reply
        ">>> 42 \r\n>>> write OK, DeviceID = 0 \r\n"
        "+++ read frame header failed (first byte not equal 0x22, got from device:) F0 \r\n"
        "+++ read frame header failed (first byte not equal 0x22, got from device:) F1 \r\n"
        ">>> read header OK, data length: 02 00 00 00 \r\n<<< AA BB \r\nTTT 3 Ticks \r\n"
        // a reply cut short
        ">>> 40 \r\n>>> write OK, DeviceID = 0 \r\n>>> read header OK, data length: 05 00 00 00 \r\n"
        "+++ read frame data failed (invalid length) 01 02 \r\n"
        // never sent: nothing to replay
        "+++ write frame header failed \r\n"
        // a reply longer than the caller's buffer
        ">>> 4F \r\n>>> write OK, DeviceID = 0 \r\n>>> read header OK, data length: 03 00 00 00 \r\n"
        "DataLength 3, maxBytesRead 1 \r\n+++ read frame data information: buffer size too small  \r\n"
        "<<< 01 \r\n+++ Reading additional data (not returned in buffer) \r\n<<< 02 03 \r\nTTT 0 Ticks \r\n"
        // block mode, for the serial framing
        "BT> 42 \r\nBT< 00 00 00 00 34 12 \r\n";
    const Recording usb = load(trace);
    EXPECT_EQ(usb.framing, Framing::usb);
    ASSERT_EQ(usb.exchanges.size(), 3u);
    EXPECT_EQ(usb.exchanges[0].request, Bytes{0x42});
    EXPECT_EQ(usb.exchanges[0].reply, (Bytes{0xF0, 0xF1, 0x22, 0x02, 0, 0, 0, 0xAA, 0xBB}));
    EXPECT_EQ(usb.exchanges[1].reply, (Bytes{0x22, 0x05, 0, 0, 0, 0x01, 0x02}));
    EXPECT_EQ(usb.exchanges[2].reply, (Bytes{0x22, 0x03, 0, 0, 0, 0x01, 0x02, 0x03}));

    const Recording serial = load(trace, Framing::serial);
    ASSERT_EQ(serial.exchanges.size(), 1u);
    const Bytes reply = {0, 0, 0, 0, 0x34, 0x12};
    EXPECT_EQ(serial.exchanges[0].reply, quenvo::serial_frame::encode(reply.data(), 6));

    EXPECT_THROW(load("just a line\r\n"), std::runtime_error) << "nothing to replay";
}

} // namespace

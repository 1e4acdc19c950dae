// Traces the library itself writes, through the scripted transport, read
// back into the exchanges and calls that made them: every path of the USB
// link (every "+++" line) and of the block-mode serial link.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "entries.h"
#include "trace_reader/decode.h"
#include "trace_reader/render.h"

using namespace commandtest;
using namespace readertest;
using zelmic::trace_reader::Exchange;
using zelmic::trace_reader::Failure;
using zelmic::trace_reader::Link;
using zelmic::trace_reader::RequestKind;

namespace {

class LibraryTrace : public CommandTest {
protected:
    // The trace so far, read back; every line must belong to an entry, and
    // none of the library's lines may be left outside an exchange.
    std::vector<Entry> entries() const
    {
        const std::string text = trace.contents();
        std::vector<Entry> read = read_text(text);
        EXPECT_EQ(lines_taken(read), trace.lines().size()) << text;
        for (const Entry &entry : of_kind(read, Entry::Kind::line))
            ADD_FAILURE() << "line " << entry.line << " outside any exchange: " << entry.text;
        return read;
    }

    // The one exchange of the trace.
    Exchange only_exchange() const
    {
        const std::vector<Entry> exchanges = of_kind(entries(), Entry::Kind::exchange);
        EXPECT_EQ(exchanges.size(), 1u) << trace.contents();
        return exchanges.empty() ? Exchange{} : exchanges.front().exchange;
    }
};

std::vector<Failure> kinds(const Exchange &exchange)
{
    std::vector<Failure> out;
    for (const auto &note : exchange.failures)
        out.push_back(note.kind);
    return out;
}

Bytes counting(std::size_t n, std::uint8_t first = 0x10)
{
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

// ---- every way a USB exchange ends ---------------------------------------

struct UsbPath {
    const char *name;
    std::function<void()> script;  // what the device does
    std::uint32_t capacity;        // of a raw exchange of the request 4F ... 06 25
    std::vector<Failure> failures; // the "+++" lines, in order
    std::int32_t result;
    bool device_known;             // the write OK line came
    Bytes reply, surplus;
};

void PrintTo(const UsbPath &path, std::ostream *os) { *os << path.name; }

const Bytes kRequest = command_request(0x2506);

class UsbPaths : public LibraryTrace, public testing::WithParamInterface<UsbPath> {};

TEST_P(UsbPaths, DecodeIntoTheExchangeThatWroteThem)
{
    const UsbPath &path = GetParam();
    path.script();
    Bytes reply(path.capacity + 1);
    std::uint32_t received = 0;
    const std::int32_t result = ZELMICSPI_TransceiveData(kUsb, kRequest.data(), static_cast<std::uint32_t>(kRequest.size()),
                                                         reply.data(), path.capacity, &received);
    ASSERT_EQ(result, path.result);

    const Exchange exchange = only_exchange();
    EXPECT_EQ(exchange.link, Link::usb);
    EXPECT_TRUE(exchange.complete);
    EXPECT_EQ(kinds(exchange), path.failures);
    EXPECT_EQ(exchange.result, path.result);
    EXPECT_EQ(exchange.device.has_value(), path.device_known);
    if (path.device_known) {
        EXPECT_EQ(exchange.device, kUsb);
    }
    EXPECT_EQ(exchange.reply.bytes, path.reply);
    EXPECT_EQ(exchange.surplus.bytes, path.surplus);
    EXPECT_EQ(exchange.duration_ms.has_value(), path.result == 0);
    if (path.failures.empty() || path.failures.front() != Failure::write_header) {
        EXPECT_EQ(exchange.request.bytes, kRequest);
    }
}

const Bytes kForty = counting(40);

INSTANTIATE_TEST_SUITE_P(
    EveryEnd, UsbPaths,
    testing::Values(
        UsbPath{"whole", [] { scripted::queue_usb(usb_frame({1, 2, 3})); }, 8, {}, 0, true, {1, 2, 3}, {}},
        UsbPath{"header_write_fails", [] { scripted::fail_usb_write(1); }, 8, {Failure::write_header}, -1, false, {},
                {}},
        UsbPath{"data_write_fails", [] { scripted::fail_usb_write(2); }, 8, {Failure::write_data}, -1, false, {}, {}},
        UsbPath{"lead_byte_read_error", [] { scripted::queue_usb_read_error(); }, 8, {Failure::lead_error}, -2, true,
                {}, {}},
        UsbPath{"no_reply", [] {}, 8, {Failure::lead_timeout}, -2, true, {}, {}},
        UsbPath{"length_read_error",
                [] {
                    scripted::queue_usb({0x22});
                    scripted::queue_usb_read_error();
                },
                8, {Failure::length_error}, -2, true, {}, {}},
        UsbPath{"length_short", [] { scripted::queue_usb({0x22, 0x05, 0x00}); }, 8, {Failure::length_short}, -2,
                true, {}, {}},
        UsbPath{"data_read_error",
                [] {
                    scripted::queue_usb(usb_frame_announcing(3, {}));
                    scripted::queue_usb_read_error();
                },
                8, {Failure::data_error}, -2, true, {}, {}},
        UsbPath{"data_short", [] { scripted::queue_usb(usb_frame_announcing(7, {1, 2, 3})); }, 8,
                {Failure::data_short}, -2, true, {}, {}},
        UsbPath{"empty_reply", [] { scripted::queue_usb(usb_frame({})); }, 8, {Failure::data_zero}, 0, true, {}, {}},
        UsbPath{"surplus_drained", [] { scripted::queue_usb(usb_frame(kForty)); }, 32,
                {Failure::buffer_small, Failure::surplus_read}, 0, true, Bytes(kForty.begin(), kForty.begin() + 32),
                Bytes(kForty.begin() + 32, kForty.end())},
        UsbPath{"surplus_read_error",
                [] {
                    scripted::queue_usb(usb_frame_announcing(40, Bytes(kForty.begin(), kForty.begin() + 32)));
                    scripted::queue_usb_read_error();
                },
                32, {Failure::buffer_small, Failure::surplus_error}, -2, true,
                Bytes(kForty.begin(), kForty.begin() + 32), {}},
        UsbPath{"surplus_short",
                [] { scripted::queue_usb(usb_frame_announcing(40, Bytes(kForty.begin(), kForty.begin() + 35))); }, 32,
                {Failure::buffer_small, Failure::surplus_short}, -2, true, Bytes(kForty.begin(), kForty.begin() + 32),
                {}},
        UsbPath{"no_room_at_all", [] { scripted::queue_usb(usb_frame({1, 2, 3, 4, 5})); }, 0,
                {Failure::buffer_small, Failure::data_zero, Failure::surplus_read}, 0, true, {}, {1, 2, 3, 4, 5}}),
    [](const testing::TestParamInfo<UsbPath> &param) { return std::string(param.param.name); });

TEST_F(LibraryTrace, FailureLinesKeepTheBytesThatArrived)
{
    scripted::queue_usb(usb_frame_announcing(7, {0xA1, 0xA2, 0xA3}));
    zelmicspi_record7 value;
    EXPECT_EQ(ZELMICSPI_GetO2Ref(kUsb, &value), -2);
    const Exchange exchange = only_exchange();
    ASSERT_EQ(exchange.failures.size(), 1u);
    EXPECT_EQ(exchange.failures[0].bytes, (Bytes{0xA1, 0xA2, 0xA3}));
    EXPECT_EQ(exchange.announced, 7u);
    EXPECT_EQ(exchange.call, "III GET QUENVO_O2REF");
    const std::string row = zelmic::trace_reader::text_row(of_kind(entries(), Entry::Kind::exchange).front());
    EXPECT_NE(row.find("+++ read frame data failed (invalid length) A1 A2 A3: the reply's data came short"),
              std::string::npos)
        << row;
    EXPECT_NE(row.find("result -2 (reply did not arrive)"), std::string::npos) << row;
}

TEST_F(LibraryTrace, StrayBytesBeforeTheLeadByteAreTheExchangesOwn)
{
    scripted::queue_usb(Bytes{0xF0, 0xF1, 0xF2} + usb_frame(status_reply(0)));
    const zelmicspi_record7 record = {{1, 2, 3, 4, 5, 6, 7}};
    EXPECT_EQ(ZELMICSPI_SetNO2Addition(kUsb, record), 0);
    const Exchange exchange = only_exchange();
    EXPECT_EQ(exchange.skipped.bytes, (Bytes{0xF0, 0xF1, 0xF2}));
    EXPECT_TRUE(exchange.failures.empty()) << "skipped bytes are kept apart from the failures";
    EXPECT_EQ(exchange.call, "III SET QUENVO_NO2_ADDITION");
    const auto request = zelmic::trace_reader::decode_request(exchange);
    EXPECT_TRUE(request.write);
    EXPECT_EQ(request.payload_length, 7u);
    EXPECT_EQ(zelmic::trace_reader::read_reply(exchange, request).status, 0);
}

TEST_F(LibraryTrace, LongRequestsAndRepliesAreJoinedAcrossTheirLines)
{
    for (std::size_t length : {10u, 11u, 20u, 25u}) {
        trace.restart();
        const Bytes request = counting(length);
        const Bytes reply_bytes = counting(length, 0x80);
        scripted::queue_usb(usb_frame(reply_bytes));
        Bytes reply(64);
        std::uint32_t received = 0;
        ASSERT_EQ(ZELMICSPI_TransceiveData(kUsb, request.data(), static_cast<std::uint32_t>(length), reply.data(), 64,
                                           &received),
                  0);
        const Exchange exchange = only_exchange();
        EXPECT_EQ(exchange.request.bytes, request) << length;
        EXPECT_EQ(exchange.reply.bytes, reply_bytes) << length;
    }
}

// ---- the calls behind the exchanges ---------------------------------------

TEST_F(LibraryTrace, EachCallIsNamedAndItsRequestDecoded)
{
    scripted::set_usb_responder([](std::uint32_t, const Bytes &request) -> Bytes {
        if (request == Bytes{0x42})
            return usb_frame(status_reply(5, {0x34, 0x12}));
        if (request == Bytes{0x40})
            return usb_frame(status_reply(0, le32(1000)));
        if (request.size() > 9)
            return usb_frame(Bytes{0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});
        return usb_frame({0x02, 0x10, 0x00, 0x20, 0x00});
    });
    std::uint16_t ident = 0;
    std::uint32_t serial = 0;
    std::int32_t value = 0;
    std::uint8_t leading = 0, list[8] = {};
    const std::uint8_t args[] = {0xAA, 0xBB};
    EXPECT_EQ(ZELMICSPI_GetIdent(kUsb, &ident), 5);
    EXPECT_EQ(ZELMICSPI_GetSerialNumber(kUsb, &serial), 0);
    EXPECT_EQ(ZELMICSPI_CallMethod(kUsb, &value, 0x1234, args, 2), 0);
    EXPECT_EQ(ZELMICSPI_GetBoxList(kUsb, &leading, list, 3), 0);
    EXPECT_EQ(ZELMICSPI_SetTimeout(kUsb, 1500), 0);

    const std::vector<Entry> all = entries();
    const std::vector<Entry> exchanges = of_kind(all, Entry::Kind::exchange);
    ASSERT_EQ(exchanges.size(), 4u);
    using zelmic::trace_reader::decode_request;
    using zelmic::trace_reader::read_reply;

    const Exchange &get_ident = exchanges[0].exchange;
    EXPECT_EQ(decode_request(get_ident).kind, RequestKind::ident);
    EXPECT_EQ(read_reply(get_ident, decode_request(get_ident)).status, 5);
    EXPECT_EQ(read_reply(get_ident, decode_request(get_ident)).value, 0x1234);

    const Exchange &get_serial = exchanges[1].exchange;
    EXPECT_EQ(decode_request(get_serial).kind, RequestKind::serial_number);
    EXPECT_EQ(read_reply(get_serial, decode_request(get_serial)).value, 1000);

    const Exchange &call = exchanges[2].exchange;
    EXPECT_EQ(call.call, "*** CallMethod");
    const auto method = decode_request(call);
    EXPECT_EQ(method.kind, RequestKind::command);
    EXPECT_EQ(method.code, 0x1234);
    EXPECT_FALSE(method.write);
    EXPECT_EQ(method.ident, kIdent);
    EXPECT_EQ(method.serial_number, kSerialNumber);
    EXPECT_EQ(method.payload_length, 2u);
    EXPECT_EQ(read_reply(call, method).value, 1);
    EXPECT_FALSE(read_reply(call, method).status) << "CallMethod's rule has no status word";

    const Exchange &boxes = exchanges[3].exchange;
    EXPECT_EQ(boxes.call, "III GET QUENVO_LIST_BOX");
    EXPECT_EQ(decode_request(boxes).name, "QUENVO_LIST_BOX");
    EXPECT_FALSE(read_reply(boxes, decode_request(boxes)).status);

    const std::vector<Entry> timeouts = of_kind(all, Entry::Kind::timeout);
    ASSERT_EQ(timeouts.size(), 1u);
    EXPECT_EQ(timeouts[0].milliseconds, 1500u);
}

TEST_F(LibraryTrace, ApplicationLinesAreShownAsTheyAreAndLeaveTheExchangeWhole)
{
    LogData(testsupport::utf16("my app").c_str(), nullptr, 0);
    // Another thread's line in the middle of the exchange.
    scripted::set_pause_hook([] {
        static bool once = false;
        if (!std::exchange(once, true))
            LogData(testsupport::utf16("meanwhile").c_str(), nullptr, 0);
    });
    scripted::queue_usb(usb_frame(counting(7)));
    zelmicspi_record7 value;
    EXPECT_EQ(ZELMICSPI_GetNO2Addition(kUsb, &value), 0);

    const std::string text = trace.contents();
    const std::vector<Entry> read = read_text(text);
    EXPECT_EQ(lines_taken(read), trace.lines().size());
    const std::vector<Entry> others = of_kind(read, Entry::Kind::line);
    ASSERT_EQ(others.size(), 2u) << text;
    EXPECT_EQ(others[0].text, "my app ");
    EXPECT_EQ(others[1].text, "meanwhile ");
    const std::vector<Entry> exchanges = of_kind(read, Entry::Kind::exchange);
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_TRUE(exchanges[0].exchange.complete);
    EXPECT_EQ(exchanges[0].exchange.reply.bytes, counting(7));
}

// ---- the serial link ------------------------------------------------------

TEST_F(LibraryTrace, BlockModeExchangesEndWithTheirReply)
{
    scripted::set_block_mode(true);
    scripted::queue_serial(counting(7), 0);
    scripted::queue_serial(counting(10), 0); // a reply that fills its line: the next line ends it
    scripted::queue_serial(counting(20), 0);
    scripted::queue_serial(Bytes{}, -104);
    zelmicspi_record7 value;
    Bytes reply(32);
    std::uint32_t received = 0;
    EXPECT_EQ(ZELMICSPI_GetO2Ref(kSerial, &value), 0);
    EXPECT_EQ(SimpleRead(kSerial, 0x2100, reply.data(), 32, &received), 0);
    EXPECT_EQ(SimpleRead(kSerial, 0x2100, reply.data(), 32, &received), 0);
    EXPECT_EQ(SimpleRead(kSerial, 0x2100, reply.data(), 32, &received), -104);

    const std::vector<Entry> exchanges = of_kind(entries(), Entry::Kind::exchange);
    ASSERT_EQ(exchanges.size(), 4u) << trace.contents();
    for (const Entry &entry : exchanges) {
        EXPECT_EQ(entry.exchange.link, Link::serial_block);
        EXPECT_TRUE(entry.exchange.complete);
        EXPECT_FALSE(entry.exchange.device) << "the serial trace names no handle";
        EXPECT_FALSE(entry.exchange.result) << "nor the transport's result";
    }
    EXPECT_EQ(exchanges[0].exchange.call, "III GET QUENVO_O2REF");
    EXPECT_EQ(exchanges[0].exchange.request.bytes, command_request(0x250E)) << "identity as the caller built it";
    EXPECT_EQ(exchanges[0].exchange.reply.bytes, counting(7));
    EXPECT_EQ(exchanges[1].exchange.reply.bytes, counting(10));
    EXPECT_EQ(exchanges[2].exchange.reply.bytes, counting(20));
    EXPECT_TRUE(exchanges[3].exchange.reply_seen);
    EXPECT_EQ(exchanges[3].exchange.reply.count, 0u);
}

TEST_F(LibraryTrace, ACallOutsideBlockModeHasNoExchangeToShow)
{
    scripted::queue_serial(counting(7), 0);
    zelmicspi_record7 value;
    EXPECT_EQ(ZELMICSPI_GetNO2Addition(kSerial, &value), 0);
    scripted::queue_usb(usb_frame(counting(4)));
    std::uint8_t serial[4];
    EXPECT_EQ(ZELMICSPI_GetSerialNumberBox(kUsb, serial), 0);

    const std::vector<Entry> read = entries();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].kind, Entry::Kind::call_only);
    EXPECT_EQ(read[0].text, "III GET QUENVO_NO2_ADDITION");
    EXPECT_EQ(read[1].kind, Entry::Kind::exchange);
    EXPECT_EQ(read[1].exchange.call, "III GET QUENVO_SERIAL") << "the next call's exchange is not taken for the first's";
}

} // namespace

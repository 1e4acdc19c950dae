// Identification and the command request: the identity every request
// carries, how identification replies fill it, and the bytes each command
// call puts on the wire.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>

#include "command_fixture.h"
#include "process/lifecycle.h"

using namespace commandtest;

namespace {

const zelmicspi_record7 kRecord = {{0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7}};
const Bytes kRecordBytes = {0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7};

// ---- the request of each command call ----

// SimpleRead of code into a 7-byte buffer.
std::function<void(std::uint32_t)> simple_read_of(std::uint32_t code)
{
    return [code](std::uint32_t h) {
        std::uint8_t buffer[7];
        std::uint32_t received = 0;
        SimpleRead(h, code, buffer, sizeof buffer, &received);
    };
}

struct RequestCase {
    const char *name;
    std::function<void(std::uint32_t handle)> call;
    Bytes request;
};

void PrintTo(const RequestCase &c, std::ostream *os) { *os << c.name; }

enum class Link { Usb, SerialBlockMode };

using RequestOnLink = std::tuple<RequestCase, Link>;

class RequestBytes : public CommandTest, public testing::WithParamInterface<RequestOnLink> {};

// In block mode the serial link passes the request through as built, so both
// links show the builder's bytes.
TEST_P(RequestBytes, GoOutAsBuilt)
{
    const auto &[c, link] = GetParam();
    const Bytes answer(8, 0);
    if (link == Link::Usb) {
        scripted::queue_usb(usb_frame(answer));
        c.call(kUsb);
        EXPECT_EQ(last_usb_request(), c.request);
    } else {
        scripted::set_block_mode(true);
        scripted::queue_serial(answer, 0);
        c.call(kSerial);
        EXPECT_EQ(last_serial_request(), c.request);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Identify, RequestBytes,
    testing::Combine(
        testing::Values(
            RequestCase{"SimpleRead", simple_read_of(0x2506),
                        {0x4F, 0x34, 0x12, 0xE8, 0x03, 0x00, 0x00, 0x06, 0x25}},
            RequestCase{"SimpleWrite", [](std::uint32_t h) { SimpleWrite(h, 0x2506, kRecordBytes.data(), 7); },
                        Bytes{0x4F, 0x34, 0x12, 0xE8, 0x03, 0x00, 0x00, 0x06, 0xA5} + kRecordBytes},
            RequestCase{"OnlyTheLow16BitsOfTheCodeAreSent", simple_read_of(0xABCD2506),
                        command_request(0x2506)},
            RequestCase{"ReadSendsBit15OfTheCodeUnchanged", simple_read_of(0xA506),
                        command_request(0xA506)},
            RequestCase{"SimpleReadWriteRead",
                        [](std::uint32_t h) {
                            std::uint8_t buffer[8];
                            std::uint32_t received = 0;
                            SimpleReadWrite(h, 0x2506, 0, nullptr, 0, buffer, sizeof buffer, &received);
                        },
                        command_request(0x2506)},
            RequestCase{"SimpleReadWriteWriteWithPayload",
                        [](std::uint32_t h) {
                            const std::uint8_t payload[] = {0x01, 0x02};
                            std::uint32_t received = 0;
                            SimpleReadWrite(h, 0x2506, 7, payload, 2, nullptr, 0, &received);
                        },
                        command_request(0xA506, {0x01, 0x02})},
            RequestCase{"SimpleReadWritePayloadWithoutDataIsZeros",
                        [](std::uint32_t h) {
                            std::uint32_t received = 0;
                            SimpleReadWrite(h, 0x2506, 0, nullptr, 3, nullptr, 0, &received);
                        },
                        command_request(0x2506, {0, 0, 0})},
            RequestCase{"CallMethodAddsNoWriteFlag",
                        [](std::uint32_t h) {
                            const std::uint8_t data[] = {0x0A, 0x0B, 0x0C};
                            std::int32_t value = 0;
                            ZELMICSPI_CallMethod(h, &value, 0x2605, data, 3);
                        },
                        command_request(0x2605, {0x0A, 0x0B, 0x0C})},
            RequestCase{"GetSerialNumberBox",
                        [](std::uint32_t h) {
                            std::uint8_t serial[4];
                            ZELMICSPI_GetSerialNumberBox(h, serial);
                        },
                        command_request(0x2100)},
            RequestCase{"GetNO2Addition",
                        [](std::uint32_t h) {
                            zelmicspi_record7 record;
                            ZELMICSPI_GetNO2Addition(h, &record);
                        },
                        command_request(0x2506)},
            RequestCase{"SetNO2Addition", [](std::uint32_t h) { ZELMICSPI_SetNO2Addition(h, kRecord); },
                        command_request(0xA506, kRecordBytes)},
            RequestCase{"GetO2Ref",
                        [](std::uint32_t h) {
                            zelmicspi_record7 record;
                            ZELMICSPI_GetO2Ref(h, &record);
                        },
                        command_request(0x250E)},
            RequestCase{"SetO2Ref", [](std::uint32_t h) { ZELMICSPI_SetO2Ref(h, kRecord); },
                        Bytes{0x4F, 0x34, 0x12, 0xE8, 0x03, 0x00, 0x00, 0x0E, 0xA5} + kRecordBytes},
            RequestCase{"GetBoxList",
                        [](std::uint32_t h) {
                            std::uint8_t leading = 0;
                            std::uint8_t list[6];
                            ZELMICSPI_GetBoxList(h, &leading, list, 3);
                        },
                        command_request(0x2604)}),
        testing::Values(Link::Usb, Link::SerialBlockMode)),
    [](const testing::TestParamInfo<RequestOnLink> &param) {
        return std::string(std::get<0>(param.param).name) +
               (std::get<1>(param.param) == Link::Usb ? "_Usb" : "_SerialBlockMode");
    });

// ---- the current identity ----

class Identity : public CommandTest {
protected:
    // The identity the next command request carries.
    Bytes stamped()
    {
        scripted::reset();
        scripted::queue_usb(usb_frame({}));
        std::uint8_t buffer[4];
        std::uint32_t received = 0;
        SimpleRead(kUsb, 0x2100, buffer, sizeof buffer, &received);
        const Bytes request = last_usb_request();
        return request.size() == 9 ? Bytes(request.begin() + 1, request.begin() + 7) : Bytes{};
    }

    static Bytes ident_reply(std::int32_t status, std::uint16_t ident)
    {
        return usb_frame(
            status_reply(status, {static_cast<std::uint8_t>(ident), static_cast<std::uint8_t>(ident >> 8)}));
    }
};

TEST_F(Identity, RequestsBeforeAnyIdentificationCarryZeros)
{
    // As the loader does it: the library's state starts afresh.
    zelmic::process::process_detach();
    zelmic::process::process_attach();
    EXPECT_EQ(stamped(), Bytes(6, 0));
}

TEST_F(Identity, TheLatestIdentificationWinsWhateverTheHandle)
{
    std::uint16_t ident = 0;
    std::uint32_t serial = 0;
    // Instrument A on USB id 1, then B on USB id 2; A's handle gets B's identity.
    scripted::queue_usb(ident_reply(0, 0xA1A1));
    scripted::queue_usb(usb_frame(status_reply(0, le32(0xA2A2A2A2))));
    scripted::queue_usb(ident_reply(0, 0xB1B1));
    scripted::queue_usb(usb_frame(status_reply(0, le32(0xB2B2B2B2))));
    ASSERT_EQ(ZELMICSPI_GetIdent(1, &ident), 0);
    ASSERT_EQ(ZELMICSPI_GetSerialNumber(1, &serial), 0);
    ASSERT_EQ(ZELMICSPI_GetIdent(2, &ident), 0);
    ASSERT_EQ(ZELMICSPI_GetSerialNumber(2, &serial), 0);
    scripted::queue_usb(usb_frame({}));
    std::uint8_t buffer[4];
    std::uint32_t received = 0;
    SimpleRead(1, 0x2100, buffer, sizeof buffer, &received);
    EXPECT_EQ(last_usb_request(), command_request(0x2100, {}, {0xB1, 0xB1, 0xB2, 0xB2, 0xB2, 0xB2}));

    // The two halves are set independently: ident from A, serial number from
    // B on the serial line.
    scripted::reset();
    scripted::queue_usb(ident_reply(0, 0xC1C1));
    ASSERT_EQ(ZELMICSPI_GetIdent(1, &ident), 0);
    scripted::queue_serial(status_reply(0, le32(0xD2D2D2D2)), 0);
    ASSERT_EQ(ZELMICSPI_GetSerialNumber(kSerial, &serial), 0);
    EXPECT_EQ(stamped(), (Bytes{0xC1, 0xC1, 0xD2, 0xD2, 0xD2, 0xD2}));
}

TEST_F(Identity, IdentIsStoredWhateverTheStatusWord)
{
    std::uint16_t ident = 0;
    scripted::queue_usb(ident_reply(5, 0x5678));
    EXPECT_EQ(ZELMICSPI_GetIdent(kUsb, &ident), 5);
    EXPECT_EQ(ident, 0x5678);
    EXPECT_EQ(stamped(), (Bytes{0x78, 0x56, 0xE8, 0x03, 0x00, 0x00}));
}

TEST_F(Identity, SerialNumberIsStoredWhateverTheStatusWord)
{
    std::uint32_t serial = 0;
    scripted::queue_usb(usb_frame(status_reply(-9, le32(0x01020304))));
    EXPECT_EQ(ZELMICSPI_GetSerialNumber(kUsb, &serial), 0);
    EXPECT_EQ(serial, 0x01020304u);
    EXPECT_EQ(stamped(), (Bytes{0x34, 0x12, 0x04, 0x03, 0x02, 0x01}));
}

TEST_F(Identity, LongerIdentReplyOnUsbIsCutAndAccepted)
{
    std::uint16_t ident = 0;
    scripted::queue_usb(usb_frame(status_reply(0, {0x78, 0x56, 0xEE, 0xEE})));
    EXPECT_EQ(ZELMICSPI_GetIdent(kUsb, &ident), 0);
    EXPECT_EQ(ident, 0x5678);
    EXPECT_EQ(scripted::usb_pending_bytes(), 0u) << "the two extra bytes are drained";
    EXPECT_EQ(stamped(), (Bytes{0x78, 0x56, 0xE8, 0x03, 0x00, 0x00}));
}

TEST_F(Identity, RequestsAreOneByteWithTheirReplySize)
{
    std::uint16_t ident = 0;
    std::uint32_t serial = 0;
    scripted::queue_serial(status_reply(0, {0, 0}), 0);
    scripted::queue_serial(status_reply(0, le32(0)), 0);
    ZELMICSPI_GetIdent(kSerial, &ident);
    ZELMICSPI_GetSerialNumber(kSerial, &serial);
    const auto calls = scripted::serial_calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].request, Bytes{0x42});
    EXPECT_EQ(calls[0].capacity, 6u);
    EXPECT_EQ(calls[1].request, Bytes{0x40});
    EXPECT_EQ(calls[1].capacity, 8u);
    EXPECT_TRUE(trace.lines().empty()) << "identification writes no line of its own";
}

// A failed identification leaves the caller's variable and the identity alone.
struct IdentifyFailure {
    const char *name;
    bool ident; // GetIdent, else GetSerialNumber
    std::uint32_t handle;
    std::function<void()> script;
    std::int32_t result;
};

void PrintTo(const IdentifyFailure &c, std::ostream *os) { *os << c.name; }

class IdentifyFailures : public Identity, public testing::WithParamInterface<IdentifyFailure> {};

TEST_P(IdentifyFailures, LeaveTheIdentityAsItWas)
{
    const IdentifyFailure &c = GetParam();
    c.script();
    std::uint16_t ident = 0x7777;
    std::uint32_t serial = 0x77777777;
    const std::int32_t result =
        c.ident ? ZELMICSPI_GetIdent(c.handle, &ident) : ZELMICSPI_GetSerialNumber(c.handle, &serial);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(ident, 0x7777);
    EXPECT_EQ(serial, 0x77777777u);
    EXPECT_EQ(stamped(), kStamp);
}

INSTANTIATE_TEST_SUITE_P(
    Identify, IdentifyFailures,
    testing::Values(
        IdentifyFailure{"IdentFiveBytes", true, kUsb, [] { scripted::queue_usb(usb_frame(Bytes(5, 0x11))); },
                        ZELMICSPI_ERR_LENGTH},
        IdentifyFailure{"IdentEmpty", true, kUsb, [] { scripted::queue_usb(usb_frame({})); }, ZELMICSPI_ERR_LENGTH},
        IdentifyFailure{"IdentTimeout", true, kUsb, [] {}, ZELMICSPI_ERR_READ},
        IdentifyFailure{"IdentHeaderWrite", true, kUsb, [] { scripted::fail_usb_write(1); }, ZELMICSPI_ERR_WRITE},
        IdentifyFailure{"IdentInvalidHandle", true, ZELMICSPI_INVALID_HANDLE, [] {}, ZELMICSPI_ERR_HANDLE},
        IdentifyFailure{"IdentSurplusLost", true, kUsb,
                        [] { scripted::queue_usb(usb_frame_announcing(8, Bytes(6, 0x11))); }, ZELMICSPI_ERR_READ},
        IdentifyFailure{"IdentSerialTransportResult", true, kSerial,
                        [] { scripted::queue_serial(Bytes(6, 0x11), -104); }, -104},
        IdentifyFailure{"IdentSerialClaimsMoreThanAskedFor", true, kSerial,
                        [] { scripted::queue_serial_claiming(Bytes(6, 0x11), 7); }, ZELMICSPI_ERR_LENGTH},
        IdentifyFailure{"SerialNumberSevenBytes", false, kUsb,
                        [] { scripted::queue_usb(usb_frame(Bytes(7, 0x11))); }, ZELMICSPI_ERR_LENGTH},
        IdentifyFailure{"SerialNumberTimeout", false, kUsb, [] {}, ZELMICSPI_ERR_READ},
        IdentifyFailure{"SerialNumberSerialTransportResult", false, kSerial,
                        [] { scripted::queue_serial(Bytes(8, 0x11), -104); }, -104},
        IdentifyFailure{"SerialNumberSerialShort", false, kSerial,
                        [] { scripted::queue_serial(Bytes(4, 0x11), 0); }, ZELMICSPI_ERR_LENGTH}),
    [](const testing::TestParamInfo<IdentifyFailure> &param) { return std::string(param.param.name); });

} // namespace

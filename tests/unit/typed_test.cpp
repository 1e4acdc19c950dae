// Typed setting calls: the three getters, the two setters and the box list,
// their "III" lines and how each judges its reply.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "command_fixture.h"

using namespace commandtest;

namespace {

// ---- getters ----

enum class Getter { SerialBox, NO2Addition, O2Ref };

struct GetterCase {
    const char *name;
    Getter getter;
    std::uint32_t handle;
    // Prepares the transport and runs inside the test, just before the call. An empty script
    // queues nothing, which makes the read time out.
    std::function<void()> script;
    std::int32_t result;
    Bytes value; // the caller's buffer afterwards; it held 0xEE bytes
};

void PrintTo(const GetterCase &c, std::ostream *os) { *os << c.name; }

// CommandTest is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second testing::Test base.
class Getters : public CommandTest, public testing::WithParamInterface<GetterCase> {
protected:
    static std::uint32_t size_of(Getter g) { return g == Getter::SerialBox ? 4 : 7; }

    static std::int32_t get(Getter g, std::uint32_t handle, Bytes &value)
    {
        // The buffer has exactly the size of the value, and its filler shows which bytes the call
        // left alone.
        value.assign(size_of(g), 0xEE);
        switch (g) {
        case Getter::SerialBox:
            return ZELMICSPI_GetSerialNumberBox(handle, value.data());
        case Getter::NO2Addition:
            // Viewing the buffer as a record lets one byte comparison serve all three getters.
            return ZELMICSPI_GetNO2Addition(handle, reinterpret_cast<zelmicspi_record7 *>(value.data()));
        case Getter::O2Ref:
            return ZELMICSPI_GetO2Ref(handle, reinterpret_cast<zelmicspi_record7 *>(value.data()));
        }
        // Reached only for a value outside the enumeration.
        return 0;
    }
};

TEST_P(Getters, AcceptExactlyTheValuesSize)
{
    const GetterCase &c = GetParam();
    c.script();
    Bytes value;
    EXPECT_EQ(get(c.getter, c.handle, value), c.result);
    // Checked after failures too, since a short reply leaves the bytes that did arrive in the
    // caller's buffer.
    EXPECT_EQ(value, c.value);
}

// Seven different values, none equal to the filler 0xEE, so a shifted or missing byte cannot pass.
const Bytes kSeven = {0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77};
const Bytes kUntouched7(7, 0xEE);

// Builds the buffer expected after a short reply: six bytes padded to 7 end in one untouched 0xEE.
Bytes padded(Bytes bytes, std::size_t size)
{
    bytes.resize(size, 0xEE);
    return bytes;
}

// A short reply is a length error, yet its bytes are delivered; a longer USB reply is cut and
// counts as success. On a time-out or a failed write the buffer stays untouched. On the serial
// link the transport's own result, here -9, is returned even with all seven bytes delivered, and a
// claimed length of 5 with only four bytes there is a length error.
INSTANTIATE_TEST_SUITE_P(
    Typed, Getters,
    testing::Values(
        GetterCase{"NO2AdditionSevenBytes", Getter::NO2Addition, kUsb, [] { scripted::queue_usb(usb_frame(kSeven)); },
                   0, kSeven},
        GetterCase{"NO2AdditionSixBytes", Getter::NO2Addition, kUsb,
                   [] { scripted::queue_usb(usb_frame({1, 2, 3, 4, 5, 6})); }, ZELMICSPI_ERR_LENGTH,
                   padded({1, 2, 3, 4, 5, 6}, 7)},
        GetterCase{"NO2AdditionLongerReplyIsCut", Getter::NO2Addition, kUsb,
                   [] { scripted::queue_usb(usb_frame(kSeven + Bytes{0x78, 0x79})); }, 0, kSeven},
        GetterCase{"NO2AdditionTimeout", Getter::NO2Addition, kUsb, [] {}, ZELMICSPI_ERR_READ, kUntouched7},
        GetterCase{"NO2AdditionHeaderWrite", Getter::NO2Addition, kUsb, [] { scripted::fail_usb_write(1); },
                   ZELMICSPI_ERR_WRITE, kUntouched7},
        GetterCase{"O2RefSevenBytes", Getter::O2Ref, kUsb, [] { scripted::queue_usb(usb_frame(kSeven)); }, 0,
                   kSeven},
        GetterCase{"O2RefEmpty", Getter::O2Ref, kUsb, [] { scripted::queue_usb(usb_frame({})); },
                   ZELMICSPI_ERR_LENGTH, kUntouched7},
        GetterCase{"O2RefSerialTransportResult", Getter::O2Ref, kSerial,
                   [] { scripted::queue_serial(kSeven, -9); }, -9, kSeven},
        GetterCase{"O2RefSerialSevenBytes", Getter::O2Ref, kSerial, [] { scripted::queue_serial(kSeven, 0); }, 0,
                   kSeven},
        GetterCase{"SerialBoxFourBytes", Getter::SerialBox, kUsb, [] { scripted::queue_usb(usb_frame({1, 2, 3, 4})); },
                   0, {1, 2, 3, 4}},
        GetterCase{"SerialBoxThreeBytes", Getter::SerialBox, kUsb, [] { scripted::queue_usb(usb_frame({1, 2, 3})); },
                   ZELMICSPI_ERR_LENGTH, {1, 2, 3, 0xEE}},
        GetterCase{"SerialBoxFiveBytesAreCut", Getter::SerialBox, kUsb,
                   [] { scripted::queue_usb(usb_frame({1, 2, 3, 4, 5})); }, 0, {1, 2, 3, 4}},
        GetterCase{"SerialBoxSerialClaimsMore", Getter::SerialBox, kSerial,
                   [] { scripted::queue_serial_claiming({1, 2, 3, 4}, 5); }, ZELMICSPI_ERR_LENGTH, {1, 2, 3, 4}}),
    [](const testing::TestParamInfo<GetterCase> &param) { return std::string(param.param.name); });

TEST_F(CommandTest, GetterTimeoutShowsItsLineThenTheLinks)
{
    zelmicspi_record7 record;
    EXPECT_EQ(ZELMICSPI_GetNO2Addition(kUsb, &record), ZELMICSPI_ERR_READ);
    // The call's own line comes before the link's. The write succeeded, so the time-out is
    // reported by the read of the frame header, and no reply line follows.
    EXPECT_EQ(lines(), (std::vector<std::string>{"III GET QUENVO_NO2_ADDITION ", ">>> 4F 34 12 E8 03 00 00 06 25 ",
                                                 ">>> write OK, DeviceID = 3 ",
                                                 "+++ read frame header identifier 0x22 failed (timeout) "}));
}

TEST_F(CommandTest, EachGetterNamesItself)
{
    std::uint8_t serial[4];
    zelmicspi_record7 record;
    scripted::set_block_mode(true);
    // One reply for each call below. All have seven bytes, but the serial number getter has room
    // for four, and its "BT<" line shows only those four.
    for (int i = 0; i < 3; ++i)
        scripted::queue_serial(Bytes(7, 0), 0);
    ZELMICSPI_GetSerialNumberBox(kSerial, serial);
    ZELMICSPI_GetNO2Addition(kSerial, &record);
    ZELMICSPI_GetO2Ref(kSerial, &record);
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "III GET QUENVO_SERIAL ", "BT> 4F 34 12 E8 03 00 00 00 21 ", "BT< 00 00 00 00 ",
                           "III GET QUENVO_NO2_ADDITION ", "BT> 4F 34 12 E8 03 00 00 06 25 ", "BT< 00 00 00 00 00 00 00 ",
                           "III GET QUENVO_O2REF ", "BT> 4F 34 12 E8 03 00 00 0E 25 ", "BT< 00 00 00 00 00 00 00 "}));
}

// ---- setters ----

struct SetterCase {
    const char *name;
    std::uint32_t handle;
    std::function<void()> script;
    std::int32_t result;
};

void PrintTo(const SetterCase &c, std::ostream *os) { *os << c.name; }

using SetterOfRecord = std::tuple<SetterCase, bool>;

// Each parameter pairs a case with a flag that picks the setter: true for O2Ref, false for
// NO2Addition.
class Setters : public CommandTest, public testing::WithParamInterface<SetterOfRecord> {};

TEST_P(Setters, AnswerAsAWriteDoes)
{
    const auto &[c, o2ref] = GetParam();
    c.script();
    const zelmicspi_record7 record = {{1, 2, 3, 4, 5, 6, 7}};
    EXPECT_EQ(o2ref ? ZELMICSPI_SetO2Ref(c.handle, record) : ZELMICSPI_SetNO2Addition(c.handle, record), c.result);
    // at(0) throws when nothing was traced, where an index would read past the end.
    EXPECT_EQ(trace.lines().at(0), o2ref ? "III SET QUENVO_O2REF " : "III SET QUENVO_NO2_ADDITION ");
}

// A status other than zero takes precedence over what goes wrong after it: with status 5 the
// result stays 5, whether the surplus is lost or the transport answers -9. With status 0 the later
// error comes through. A failed header write gives the length error here, unlike the getters,
// which return ZELMICSPI_ERR_WRITE. The eight cases run for both setters, sixteen tests in all.
INSTANTIATE_TEST_SUITE_P(
    Typed, Setters,
    testing::Combine(
        testing::Values(
            SetterCase{"ZeroStatus", kUsb, [] { scripted::queue_usb(usb_frame(status_reply(0))); }, 0},
            SetterCase{"StatusFive", kUsb, [] { scripted::queue_usb(usb_frame(status_reply(5))); }, 5},
            SetterCase{"ThreeBytes", kUsb, [] { scripted::queue_usb(usb_frame({0, 0, 0})); }, ZELMICSPI_ERR_LENGTH},
            SetterCase{"HeaderWriteFails", kUsb, [] { scripted::fail_usb_write(1); }, ZELMICSPI_ERR_LENGTH},
            SetterCase{"SurplusLostAfterZeroStatus", kUsb,
                       [] { scripted::queue_usb(usb_frame_announcing(40, status_reply(0, Bytes(29, 0)))); },
                       ZELMICSPI_ERR_READ},
            SetterCase{"SurplusLostAfterStatusFive", kUsb,
                       [] { scripted::queue_usb(usb_frame_announcing(40, status_reply(5, Bytes(29, 0)))); }, 5},
            SetterCase{"SerialTransportResultAfterZeroStatus", kSerial,
                       [] { scripted::queue_serial(status_reply(0), -9); }, -9},
            SetterCase{"SerialTransportResultAfterStatusFive", kSerial,
                       [] { scripted::queue_serial(status_reply(5), -9); }, 5}),
        testing::Bool()),
    [](const testing::TestParamInfo<SetterOfRecord> &param) {
        // The setter's name goes in front because each case occurs twice and test names must be
        // unique.
        return std::string(std::get<1>(param.param) ? "O2Ref_" : "NO2Addition_") + std::get<0>(param.param).name;
    });

TEST_F(CommandTest, SetO2RefSendsTheRecordUnchangedWithTheWriteFlag)
{
    scripted::queue_usb(usb_frame(status_reply(0)));
    // Includes 0x4F, the first byte of a request, and 0x22, the frame header identifier, which
    // must pass through as plain data, as must 0x00 and 0xFF.
    const zelmicspi_record7 record = {{0x00, 0xFF, 0x4F, 0x22, 0x80, 0x7F, 0x01}};
    ASSERT_EQ(ZELMICSPI_SetO2Ref(kUsb, record), 0);
    // The getter of the same setting sends 0E 25, that is 0x250E with the low byte first; the
    // setter's 0xA50E is that value with the top bit set.
    EXPECT_EQ(last_usb_request(), command_request(0xA50E, {0x00, 0xFF, 0x4F, 0x22, 0x80, 0x7F, 0x01}));
    EXPECT_EQ(lines()[0], "III SET QUENVO_O2REF ");
}

// ---- box list ----

class BoxList : public CommandTest {
protected:
    // Room for three entries of two bytes each. The filler here and in leading shows what a call
    // did not write.
    Bytes list = Bytes(6, 0xEE);
    std::uint8_t leading = 0xEE;
};

TEST_F(BoxList, LeadingByteApartAndTheEntriesAfterIt)
{
    // One leading byte and two entries, where three would fit. Unlike in the getters, a reply
    // below the capacity is a success, and the third entry keeps its filler.
    scripted::queue_usb(usb_frame({0x02, 0x10, 0x00, 0x20, 0x00}));
    EXPECT_EQ(ZELMICSPI_GetBoxList(kUsb, &leading, list.data(), 3), 0);
    EXPECT_EQ(leading, 0x02);
    EXPECT_EQ(list, (Bytes{0x10, 0x00, 0x20, 0x00, 0xEE, 0xEE}));
    EXPECT_EQ(lines().at(0), "III GET QUENVO_LIST_BOX ");
}

TEST_F(BoxList, LongerReplyIsCutToTheCapacity)
{
    // Nine bytes against a capacity of 2 * 3 + 1 = 7: the leading byte and three entries are kept,
    // 7 and 8 are dropped.
    scripted::queue_usb(usb_frame({0x03, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(ZELMICSPI_GetBoxList(kUsb, &leading, list.data(), 3), 0);
    EXPECT_EQ(leading, 0x03);
    EXPECT_EQ(list, (Bytes{1, 2, 3, 4, 5, 6}));
}

TEST_F(BoxList, CapacityZeroLeavesRoomForTheLeadingByteOnly)
{
    scripted::queue_usb(usb_frame({0x04, 1, 2}));
    EXPECT_EQ(ZELMICSPI_GetBoxList(kUsb, &leading, list.data(), 0), 0);
    EXPECT_EQ(leading, 0x04);
    EXPECT_EQ(list, Bytes(6, 0xEE));
    // The two bytes that had no room were still read off the link; left there, they would stand in
    // front of the next reply.
    EXPECT_EQ(scripted::usb_pending_bytes(), 0u);
}

TEST_F(BoxList, EmptyReplyTouchesNothing)
{
    scripted::queue_usb(usb_frame({}));
    // No bytes at all has its own error here, while a getter answers an empty reply with
    // ZELMICSPI_ERR_LENGTH.
    EXPECT_EQ(ZELMICSPI_GetBoxList(kUsb, &leading, list.data(), 3), ZELMICSPI_ERR_EMPTY);
    EXPECT_EQ(leading, 0xEE);
    EXPECT_EQ(list, Bytes(6, 0xEE));
}

TEST_F(BoxList, FailedExchangeTouchesNothing)
{
    // Seven bytes are announced and two arrive. Not even the leading byte, which did arrive, is
    // handed to the caller.
    scripted::queue_usb(usb_frame_announcing(7, {0x02, 0x10}));
    EXPECT_EQ(ZELMICSPI_GetBoxList(kUsb, &leading, list.data(), 3), ZELMICSPI_ERR_READ);
    EXPECT_EQ(leading, 0xEE);
    EXPECT_EQ(list, Bytes(6, 0xEE));
}

TEST_F(BoxList, SerialTransportResultIsReturned)
{
    scripted::queue_serial({0x02, 0x10, 0x00}, -9);
    EXPECT_EQ(ZELMICSPI_GetBoxList(kSerial, &leading, list.data(), 3), -9);
    // The reply's bytes are withheld when the transport reports an error; GetO2Ref, in contrast,
    // leaves them in the caller's buffer.
    EXPECT_EQ(leading, 0xEE);
}

// The capacity 2n + 1 as the serial link sends it, computed in 32 bits.
class BoxListCapacity : public BoxList,
                        public testing::WithParamInterface<std::pair<std::uint32_t, std::uint32_t>> {};

TEST_P(BoxListCapacity, AsksForTwoBytesAnEntryAndOne)
{
    const auto [entries, asked] = GetParam();
    // The leading byte alone is a valid reply, so the same script serves every capacity, down to
    // the smallest of 1.
    scripted::queue_serial({0x01}, 0);
    EXPECT_EQ(ZELMICSPI_GetBoxList(kSerial, &leading, list.data(), entries), 0);
    const auto calls = scripted::serial_calls();
    // Must hold before calls[0] is read.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].capacity, asked);
    // The request carries the capacity in its bytes 3 to 6, low byte first: three entries give 07
    // 00 00 00.
    EXPECT_EQ(Bytes(calls[0].request.begin() + 3, calls[0].request.begin() + 7), le32(asked));
    EXPECT_EQ(leading, 0x01);
}

// For 0x80000000 entries the doubling wraps to 0 in 32 bits, and adding one leaves a capacity of
// 1, the same as for no entries.
INSTANTIATE_TEST_SUITE_P(Typed, BoxListCapacity,
                         testing::Values(std::make_pair(0u, 1u), std::make_pair(3u, 7u),
                                         std::make_pair(0x80000000u, 1u)));

} // namespace

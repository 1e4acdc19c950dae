// The Telnet COM port option's client state machine: what it sends, what it
// takes out of the server's bytes, and what it answers.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "telnet_com_port.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace telnet = quenvo::telnet;
using telnet::Session;

// Telnet command bytes: IAC introduces each command, WILL, WONT, DO and DONT negotiate an option,
// and SB and SE enclose a subnegotiation.
constexpr std::uint8_t IAC = 255, WILL = 251, WONT = 252, DO = 253, DONT = 254, SB = 250, SE = 240;
// Option numbers, which follow a negotiation verb or SB. COM is the COM port control option of RFC
// 2217.
constexpr std::uint8_t COM = 44, ECHO_OPTION = 1, BINARY = 0;

// What one run of feed() yields: the line bytes left for the caller, and the Telnet answers that
// would go back to the server.
struct Received {
    Bytes data;
    Bytes replies;
};

// Feed the bytes in the pieces given, as they may arrive.
Received feed(Session &session, const std::vector<Bytes> &pieces)
{
    Received out;
    // Each piece is a copy because receive() works in place: it moves the line bytes to the front
    // of the buffer and returns their count. The session keeps any half-read command for the next
    // piece.
    for (Bytes piece : pieces) {
        const std::size_t n = session.receive(piece.data(), piece.size(), out.replies);
        out.data.insert(out.data.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return out;
}

TEST(TelnetComPort, EscapeDoublesEveryIac)
{
    // Three of the five bytes are 0xFF, so eight come out.
    const Bytes data{0x22, 0xFF, 0x00, 0xFF, 0xFF};
    Bytes out;
    telnet::escape(data.data(), data.size(), out);
    EXPECT_EQ(out, (Bytes{0x22, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(TelnetComPort, LineSettingsAndPurgeCommands)
{
    // 115200 is 00 01 C2 00; a rate with an FF byte has it doubled.
    const Bytes expected{IAC, SB, COM, 1, 0x00, 0x01, 0xC2, 0x00, IAC, SE, IAC, SB, COM, 2, 8, IAC, SE,
                         IAC, SB, COM, 3, 1, IAC, SE, IAC, SB, COM, 4, 1, IAC, SE, IAC, SB, COM, 5, 1, IAC, SE};
    // Five commands in a row: rate, data size 8, no parity, one stop bit, no flow control. Only
    // the rate takes four bytes, high byte first.
    EXPECT_EQ(telnet::line_settings(115200), expected);
    // The temporary's data() stays valid until the end of this full expression, so the call may
    // read it. The rate 00 00 FF 10 takes five bytes on the wire.
    const Bytes rate_with_iac = telnet::com_port_command(1, Bytes{0x00, 0x00, 0xFF, 0x10}.data(), 4);
    EXPECT_EQ(rate_with_iac, (Bytes{IAC, SB, COM, 1, 0x00, 0x00, 0xFF, 0xFF, 0x10, IAC, SE}));
    // The value is 1 for the first flag, 2 for the second and 3 for both.
    EXPECT_EQ(telnet::purge(true, false), (Bytes{IAC, SB, COM, 12, 1, IAC, SE}));
    EXPECT_EQ(telnet::purge(false, true), (Bytes{IAC, SB, COM, 12, 2, IAC, SE}));
    EXPECT_EQ(telnet::purge(true, true), (Bytes{IAC, SB, COM, 12, 3, IAC, SE}));
}

TEST(TelnetComPort, StartOffersBinaryGoAheadAndComPort)
{
    Session session;
    // Binary (0) and suppress go-ahead (3) are asked for in both directions, the COM port option
    // only as something this side will do. The option stays pending until the server answers.
    EXPECT_EQ(session.start(), (Bytes{IAC, WILL, 0, IAC, WILL, 3, IAC, WILL, COM, IAC, DO, 0, IAC, DO, 3}));
    EXPECT_EQ(session.com_port(), Session::ComPort::pending);
}

TEST(TelnetComPort, LineBytesComeOutWhateverTheCommandsAroundThem)
{
    struct Case {
        const char *what;
        std::vector<Bytes> pieces;
        Bytes data;
    };
    // The cut cases end a piece inside a command, so the parser state must survive between calls.
    // In the case with an FF inside, the first two of three IACs are one data byte and the third
    // ends the block with SE; pairing them otherwise would swallow the 7. The over-long block must
    // be skipped to its own SE, with none of its 100 bytes leaking out as data.
    const Case cases[] = {
        {"plain", {{1, 2, 3}}, {1, 2, 3}},
        {"a doubled IAC is one 0xFF", {{1, IAC, IAC, 2}}, {1, 0xFF, 2}},
        {"a doubled IAC cut between reads", {{1, IAC}, {IAC, 2}}, {1, 0xFF, 2}},
        {"FF FF FF FF is two", {{IAC, IAC, IAC, IAC}}, {0xFF, 0xFF}},
        {"NOP and go-ahead dropped", {{1, IAC, 241, 2, IAC, 249, 3}}, {1, 2, 3}},
        {"a negotiation cut in three", {{1, IAC}, {WILL}, {BINARY, 2}}, {1, 2}},
        {"NOTIFY-LINESTATE", {{5, IAC, SB, COM, 106, 0x60, IAC, SE, 6}}, {5, 6}},
        {"NOTIFY-MODEMSTATE cut", {{5, IAC, SB, COM}, {107, 0x30, IAC}, {SE, 6}}, {5, 6}},
        {"an FF inside a subnegotiation", {{IAC, SB, COM, 107, IAC, IAC, IAC, SE, 7}}, {7}},
        {"an over-long subnegotiation", {{IAC, SB, 99}, Bytes(100, 1), {IAC, SE, 8}}, {8}},
        {"a PURGE-DATA answer", {{IAC, SB, COM, 112, 1, IAC, SE}}, {}},
    };
    for (const Case &c : cases) {
        // A new session per case, so a command left open by one cannot affect the next.
        Session session;
        session.start();
        EXPECT_EQ(feed(session, c.pieces).data, c.data) << c.what;
    }
}

TEST(TelnetComPort, AnswersOnlyWhatChangesAnOption)
{
    struct Case {
        const char *what;
        Bytes from_server;
        Bytes replies;
        Session::ComPort com_port;
    };
    // Answering an agreement or a refusal that changes nothing could make both ends reply to each
    // other without end, so these expect silence. An answer is due when the server proposes
    // something new, or withdraws what was agreed: DO BINARY then DONT BINARY gives one WONT
    // BINARY.
    const Case cases[] = {
        {"agreement to our offers needs no answer", {IAC, DO, BINARY, IAC, WILL, BINARY, IAC, DO, COM}, {},
         Session::ComPort::agreed},
        {"an option offered by the server itself", {IAC, WILL, COM}, {IAC, DO, COM}, Session::ComPort::agreed},
        {"echo refused, once", {IAC, WILL, ECHO_OPTION, IAC, DO, ECHO_OPTION}, {IAC, DONT, ECHO_OPTION, IAC, WONT, ECHO_OPTION},
         Session::ComPort::pending},
        {"a refusal of our offer is not answered", {IAC, DONT, COM}, {}, Session::ComPort::refused},
        {"a repeated agreement is not answered", {IAC, DO, COM, IAC, DO, COM}, {}, Session::ComPort::agreed},
        {"an option switched off after agreement", {IAC, DO, BINARY, IAC, DONT, BINARY}, {IAC, WONT, BINARY},
         Session::ComPort::pending},
        {"a refusal of binary leaves the option open", {IAC, WONT, BINARY, IAC, DONT, BINARY}, {},
         Session::ComPort::pending},
    };
    for (const Case &c : cases) {
        Session session;
        // The offers must have been made first: they are what makes a later DO BINARY an agreement
        // rather than a new request.
        session.start();
        const Received got = feed(session, {c.from_server});
        EXPECT_EQ(got.replies, c.replies) << c.what;
        EXPECT_TRUE(got.data.empty()) << c.what;
        EXPECT_EQ(session.com_port(), c.com_port) << c.what;
    }
}

TEST(TelnetComPort, LineAnswersCheckedAgainstWhatWasAsked)
{
    // The server answers with the command number plus 100, so 101 confirms the rate; 00 00 25 80
    // is 9600.
    const Bytes rate_9600{IAC, SB, COM, 101, 0x00, 0x00, 0x25, 0x80, IAC, SE};
    const Bytes size_8{IAC, SB, COM, 102, 8, IAC, SE};
    const Bytes size_7{IAC, SB, COM, 102, 7, IAC, SE};
    const Bytes parity_none{IAC, SB, COM, 103, 1, IAC, SE};
    const Bytes stop_1{IAC, SB, COM, 104, 1, IAC, SE};

    Session session;
    // Three of the four answers are not enough; the stop size is still missing. No answer to the
    // flow control command is needed.
    feed(session, {rate_9600, size_8, parity_none});
    EXPECT_FALSE(session.line_answered());
    feed(session, {stop_1});
    EXPECT_TRUE(session.line_answered());
    EXPECT_TRUE(session.line_as_asked(9600));
    EXPECT_FALSE(session.line_as_asked(115200));

    // All four answers have come, but with 7 data bits: answered and as asked are separate
    // questions, and the right rate alone does not satisfy the second.
    Session seven_bits;
    feed(seven_bits, {rate_9600, size_7, parity_none, stop_1});
    EXPECT_TRUE(seven_bits.line_answered());
    EXPECT_FALSE(seven_bits.line_as_asked(9600));
}

} // namespace

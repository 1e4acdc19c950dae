// zelmic-sim: the analyser, played on the master side of a pseudo-terminal.
//
// The simulator opens a pty pair, sets the slave raw and serves the
// instrument's protocol on the master from a thread of its own. A client
// opens device_path() with the real transports (QUENVOUSB_Open or
// QUENVOSERIAL_Open) or with plain open/read/write, and talks to it as it
// would to the analyser on a cable.
//
// Between clients
//   A request frame left unfinished when its client closes the slave is
//   dropped when the next client opens it (see client_watch.h).
//
// Framing, both directions
//   usb     0x22, data length (4 bytes LE), data.
//   serial  the same followed by a CRC-16/CCITT-FALSE over length and data
//           (2 bytes LE). A request frame whose CRC does not match is dropped
//           unanswered, as a corrupted frame on a line would be.
//   Bytes before a lead byte are skipped. A usb request announcing more than
//   max_request_length data bytes is taken for line noise: its header is
//   dropped and the hunt for a lead byte goes on with the next byte.
//
// Requests and replies (reply = the data of the reply frame)
//   0x42 (one byte)   status word 0 (4 bytes LE), ident (2 bytes LE).
//   0x40 (one byte)   status word 0 (4 bytes LE), serial number (4 bytes LE).
//   0x4F command      0x4F, ident (2 LE), serial number (4 LE), command word
//                     (2 LE; bit 15 is the write flag, bits 0-14 the command
//                     code), payload.
//     write           a status word (4 bytes LE): 0 when accepted.
//     read, no payload  the value itself, no status word. A code that is
//                     neither typed nor in the store answers an empty reply.
//     read with payload  a method call: 8 bytes, the sum of the payload bytes
//                     as a signed 32-bit LE value (it wraps modulo 2^32),
//                     then the command code as 4 bytes LE.
//   Anything else     status_bad_request.
//
// Identity and reply capacity
//   On usb, and on serial in block mode, bytes 1-6 of a command request must
//   hold the instrument's ident and serial number; otherwise the answer is
//   status_identity_mismatch, for reads as for writes. On serial out of block
//   mode the library rewrites those bytes into a link class (byte 1), 0
//   (byte 2) and the reply capacity (bytes 3-6 LE): there identity is not
//   checked and no reply carries more data bytes than that capacity (the
//   extra_bytes fault aside, which is added after the cut).
//
// Typed values
//   0x2100 box serial       4 bytes, read only
//   0x2506 NO2 addition     7 bytes, read/write; a write must carry exactly 7
//   0x250E O2 reference     7 bytes, read/write; a write must carry exactly 7
//   0x2604 box list         read only: leading byte (the entry count), then
//                           2-byte LE entries
//   every other code        the store: a write keeps its payload (any length,
//                           empty included), a read returns it
//
// Threads: start(), stop() and the destructor belong to one owning thread;
// every other member may be called from any thread while the simulator runs.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "serving_thread.h"

namespace zelmic::sim {

enum class Framing { usb, serial };

// Non-zero status words the simulator answers. They lie apart from the
// library's -1 to -6 and the transports' -100 to -106, so a code that a call
// passes through still tells what the instrument objected to.
constexpr std::int32_t status_ok = 0;
constexpr std::int32_t status_bad_request = 0x101;       // not 0x42, 0x40 or a whole 9-byte 0x4F header
constexpr std::int32_t status_identity_mismatch = 0x102; // bytes 1-6 name another instrument
constexpr std::int32_t status_wrong_length = 0x103;      // write of a fixed-size value with another length
constexpr std::int32_t status_read_only = 0x104;         // write to 0x2100 or 0x2604

constexpr std::uint16_t cmd_box_serial = 0x2100;
constexpr std::uint16_t cmd_no2_addition = 0x2506;
constexpr std::uint16_t cmd_o2_reference = 0x250E;
constexpr std::uint16_t cmd_box_list = 0x2604;

constexpr std::uint32_t max_request_length = 1u << 20;

// The instrument's state. The defaults are deliberately unlike one another
// and unlike zero, so a test can tell which value came back.
struct Instrument {
    std::uint16_t ident = 0x1234;
    std::uint32_t serial_number = 1000;
    // 0x1A2B3C4D as 4 bytes LE.
    std::array<std::uint8_t, 4> box_serial{0x4D, 0x3C, 0x2B, 0x1A};
    std::array<std::uint8_t, 7> no2_addition{0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76};
    std::array<std::uint8_t, 7> o2_reference{0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5, 0x06};
    // Three boxes: 0x0111, 0x0222, 0x0333.
    std::vector<std::uint8_t> box_list{0x03, 0x11, 0x01, 0x22, 0x02, 0x33, 0x03};
    std::map<std::uint16_t, std::vector<std::uint8_t>> store;
};

// Misbehaviour, applied to every reply while set, in this order: delay, stray
// bytes, then the reply frame (cut by truncate_to or hang_up_mid_reply).
struct Faults {
    std::uint32_t stray_bytes = 0;  // bytes (never 0x22) sent before the reply frame
    std::uint32_t delay_ms = 0;     // wait before replying; stop() cuts it short
    std::int32_t truncate_to = -1;  // send only this many bytes of the reply frame, then nothing
    std::uint32_t extra_bytes = 0;  // reply data longer than asked by this many bytes (0xEE each;
                                    // the length field, and on serial the CRC, count them)
    bool no_reply = false;          // swallow the request, answer nothing
    bool hang_up_mid_reply = false; // send part of the reply frame (truncate_to bytes if that is
                                    // set, else the first half, at least one byte), then, once
                                    // the client has read them (or after 2 s), close the line:
                                    // the client's reads fail, and the simulator serves no more
};

// What a responder has the line carry for one request: the bytes as they go
// on the line (the whole reply frame, or as much of one as it wants sent),
// after a wait. No bytes: the request goes unanswered.
struct Response {
    std::vector<std::uint8_t> bytes;
    std::uint32_t delay_ms = 0; // stop() cuts it short
};

enum class Direction { received, sent };

struct Options {
    Framing framing = Framing::usb;
    bool block_mode = false; // serial only: requests carry the identity, not a capacity
    Instrument instrument;
    Faults faults;
    // When set, it answers every request in the instrument's place (a replay
    // of a recorded instrument), on the serving thread; faults do not apply.
    std::function<Response(const std::vector<std::uint8_t> &request)> responder;
    // When set, it is shown every chunk of bytes read from the line and
    // every one written to it, on the serving thread.
    std::function<void(Direction, const std::uint8_t *bytes, std::size_t length)> traffic;
};

class Simulator {
public:
    explicit Simulator(Options options);
    ~Simulator(); // stops
    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;

    // Opens the pty pair and starts serving. Throws std::runtime_error when
    // the pair can't be set up or the simulator is already running. After
    // stop() it may be started again, on a new pair with a new path.
    void start();
    // Stops serving and closes the master: a client still holding the slave
    // open sees its reads fail. Returns promptly even in the middle of a
    // delay or of a reply the client does not read. Idempotent.
    void stop();

    // The slave's path, for QUENVOUSB_Open / QUENVOSERIAL_Open; empty before
    // start().
    const std::string &device_path() const;

    // Thread-safe; they apply from the next request on.
    void set_faults(const Faults &faults);
    void set_block_mode(bool block_mode);
    void set_instrument(const Instrument &instrument);

    Instrument instrument() const; // snapshot, thread-safe

    // Requests the simulator has finished with since start(): answered, cut
    // short or swallowed. Frames dropped for a bad CRC or as noise do not
    // count. It moves once the reply is out, so it may trail the client's
    // read of that reply by a moment: wait_for_requests() bridges that.
    std::uint64_t requests_served() const;
    // Waits until requests_served() reaches count; false on time-out or when
    // the simulator stops serving first.
    bool wait_for_requests(std::uint64_t count, std::chrono::milliseconds timeout) const;
    // The data of the latest request frame, as it arrived.
    std::vector<std::uint8_t> last_request() const;
    // True once the hang-up fault has closed the line.
    bool hung_up() const;

private:
    void serve();
    bool handle(const std::vector<std::uint8_t> &request);
    bool respond(const std::vector<std::uint8_t> &request);
    bool wait_stop(std::uint32_t milliseconds) const;
    bool write_all(const std::vector<std::uint8_t> &bytes) const;
    bool wait_until_read() const;
    void close_line();
    void finish_request();

    Options options_;
    std::string device_path_;
    int master_fd_ = -1;
    int slave_fd_ = -1;
    int watch_fd_ = -1;
    ServingThread serving_thread_;

    mutable std::mutex mutex_;
    mutable std::condition_variable served_cv_;
    std::uint64_t served_ = 0;
    bool serving_ = false;
    bool hung_up_ = false;
    std::vector<std::uint8_t> last_request_;
};

} // namespace zelmic::sim

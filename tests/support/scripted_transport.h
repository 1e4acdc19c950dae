// A scripted, in-process stand-in for the two transport libraries. It
// implements every QUENVOUSB_ and QUENVOSERIAL_ call; a test queues what the
// "device" delivers and reads back what the library did.
//
// USB input is a queue of byte chunks and read-error markers: a read takes up
// to the count asked for and stops early at the end of the queue (a short
// count, as a transport time-out gives) or at an error marker, which the next
// read then returns. A responder, when set, answers every complete request
// frame the library writes by queueing reply bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace scripted {

using Bytes = std::vector<std::uint8_t>;

struct UsbWrite {
    std::uint32_t handle;
    Bytes bytes;
};

struct SerialCall {
    std::uint32_t handle;
    Bytes request;
    std::uint32_t capacity;
    std::uint32_t timeout;
};

struct SerialReply {
    Bytes bytes;                              // placed in the reply buffer, cut to capacity
    std::int32_t result = 0;                  // the transport's result
    std::optional<std::uint32_t> received;    // what received is set to (default: bytes delivered)
};

// A USB reply frame around data; usb_frame_announcing's length field says
// length, whatever data holds.
Bytes usb_frame(const Bytes &data);
Bytes usb_frame_announcing(std::uint32_t length, const Bytes &data);

// Reset everything: queues, records, results, responders, block mode off.
void reset();

// ---- USB ----
void queue_usb(const Bytes &bytes);
void queue_usb_read_error(std::int32_t code = -103);
// The k-th write from now (1-based) fails with code.
void fail_usb_write(int k, std::int32_t code = -103);
// The nth read from now (1-based) reports extra more bytes than it delivered.
void inflate_usb_read_count(int nth, std::uint32_t extra);
using UsbResponder = std::function<Bytes(std::uint32_t handle, const Bytes &request)>;
void set_usb_responder(UsbResponder responder);
void set_usb_close_result(std::int32_t result);
void set_usb_timeout_result(std::int32_t result);

std::vector<UsbWrite> usb_writes();
std::vector<std::uint32_t> usb_purges();
std::vector<std::uint32_t> usb_closes();
std::vector<std::pair<std::uint32_t, std::uint32_t>> usb_timeouts();
std::size_t usb_reads();
std::size_t usb_pending_bytes();

// ---- serial ----
void set_block_mode(bool on);
void queue_serial(const SerialReply &reply);
// Shorthands: the bytes and the transport's result; the bytes with a
// received figure of the transport's own.
void queue_serial(const Bytes &bytes, std::int32_t result);
void queue_serial_claiming(const Bytes &bytes, std::uint32_t received, std::int32_t result = 0);
using SerialResponder = std::function<SerialReply(const SerialCall &call)>;
void set_serial_responder(SerialResponder responder);
void set_serial_close_result(std::int32_t result);
std::vector<SerialCall> serial_calls();
std::vector<std::uint32_t> serial_closes();
std::size_t blockmode_queries();

// ---- concurrency ----
// True once two exchanges overlapped: a request was written (USB) or a
// transceive began (serial) while another thread's exchange was still under way.
bool overlap_seen();
// Pause inside every transport call, to widen the window for interleaving.
void set_call_delay_us(unsigned microseconds);
// Called inside every USB write and read and every serial transceive, where
// the call pauses, outside the transport's own lock and on the calling
// thread: a test can start a second exchange there, in the middle of the
// first, at a point of its choosing. Reset clears it.
using PauseHook = std::function<void()>;
void set_pause_hook(PauseHook hook);

} // namespace scripted

#include "scripted_transport.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include "quenvoSerial.h"
#include "quenvoUSB.h"
#include "usb_frame.h"
#include "wire_format.h"

namespace scripted {

namespace wire = zelmic::wire;

namespace {

struct Chunk {
    Bytes bytes;
    std::optional<std::int32_t> error;
};

struct State {
    std::mutex mutex;
    std::deque<Chunk> usb_input;
    std::vector<UsbWrite> writes;
    std::vector<std::uint32_t> purges, usb_closes, serial_closes;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> timeouts;
    std::size_t reads = 0;
    int writes_until_failure = 0;
    std::int32_t write_failure = 0;
    int reads_until_inflate = 0;
    std::uint32_t inflate = 0;
    UsbResponder usb_responder;
    std::int32_t usb_close_result = 0, usb_timeout_result = 0, serial_close_result = 0;
    // The request frame the library is writing.
    quenvo::usb_frame::Decoder request;

    bool block_mode = false;
    std::size_t blockmode_queries = 0;
    std::deque<SerialReply> serial_replies;
    SerialResponder serial_responder;
    std::vector<SerialCall> serial_calls;

    // The thread whose USB exchange began last (it stays the owner after
    // the exchange ends: the transport can't tell), and the thread inside a
    // serial transceive, if any.
    std::optional<std::thread::id> exchange_owner;
    std::optional<std::thread::id> serial_owner;
    bool overlap = false;
    unsigned delay_us = 0;
    PauseHook pause_hook;
};

State &state()
{
    static State s;
    return s;
}

// Taken under the state lock, run outside it.
struct Pause {
    unsigned delay_us = 0;
    PauseHook hook;
};

Pause pause_of(const State &s) { return {s.delay_us, s.pause_hook}; }

void pause_if_asked(const Pause &pause)
{
    if (pause.hook)
        pause.hook();
    if (pause.delay_us > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(pause.delay_us));
}

std::size_t pending_bytes(const State &s)
{
    std::size_t n = 0;
    for (const Chunk &c : s.usb_input)
        n += c.bytes.size();
    return n;
}

bool other_thread(const std::optional<std::thread::id> &owner)
{
    return owner && *owner != std::this_thread::get_id();
}

// Another thread's USB exchange is under way while its request is being
// written or its reply is still unread.
bool usb_exchange_of_other_thread(const State &s)
{
    return other_thread(s.exchange_owner) && (s.request.has_header() || pending_bytes(s) > 0);
}

// A frame header starts a new exchange for the writing thread; one begun
// while another thread's reply is still unread, or while another thread is
// inside a serial exchange, means two exchanges mixed.
void note_exchange_start(State &s)
{
    if ((other_thread(s.exchange_owner) && pending_bytes(s) > 0) || other_thread(s.serial_owner))
        s.overlap = true;
    s.exchange_owner = std::this_thread::get_id();
}

// Collect written bytes into request frames and let the responder answer each.
void collect_request(State &s, std::uint32_t handle, const std::uint8_t *bytes, std::uint32_t length)
{
    std::size_t used = 0;
    do {
        const bool begun = s.request.has_header();
        if (begun && other_thread(s.exchange_owner))
            s.overlap = true;
        used += s.request.feed(bytes + used, length - used);
        if (!begun && s.request.has_header())
            note_exchange_start(s);
        if (s.request.state() == quenvo::usb_frame::Decoder::State::complete) {
            if (s.usb_responder)
                s.usb_input.push_back({s.usb_responder(handle, s.request.data()), std::nullopt});
            s.request = quenvo::usb_frame::Decoder();
        }
    } while (used < length);
}

} // namespace

Bytes usb_frame(const Bytes &data)
{
    return quenvo::usb_frame::encode(data.data(), static_cast<std::uint32_t>(data.size()));
}

Bytes usb_frame_announcing(std::uint32_t length, const Bytes &data)
{
    // The frame of data, its length field then made to lie.
    Bytes frame = usb_frame(data);
    wire::store_le32(frame.data() + wire::frame_length_offset, length);
    return frame;
}

void reset()
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.usb_input.clear();
    s.writes.clear();
    s.purges.clear();
    s.usb_closes.clear();
    s.serial_closes.clear();
    s.timeouts.clear();
    s.reads = 0;
    s.writes_until_failure = 0;
    s.write_failure = 0;
    s.reads_until_inflate = 0;
    s.inflate = 0;
    s.usb_responder = nullptr;
    s.usb_close_result = s.usb_timeout_result = s.serial_close_result = 0;
    s.request = quenvo::usb_frame::Decoder();
    s.block_mode = false;
    s.blockmode_queries = 0;
    s.serial_replies.clear();
    s.serial_responder = nullptr;
    s.serial_calls.clear();
    s.exchange_owner.reset();
    s.serial_owner.reset();
    s.overlap = false;
    s.delay_us = 0;
    s.pause_hook = nullptr;
}

void queue_usb(const Bytes &bytes)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().usb_input.push_back({bytes, std::nullopt});
}

void queue_usb_read_error(std::int32_t code)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().usb_input.push_back({{}, code});
}

void fail_usb_write(int k, std::int32_t code)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().writes_until_failure = k;
    state().write_failure = code;
}

void inflate_usb_read_count(int nth, std::uint32_t extra)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().reads_until_inflate = nth;
    state().inflate = extra;
}

void set_usb_responder(UsbResponder responder)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().usb_responder = std::move(responder);
}

void set_usb_close_result(std::int32_t result)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().usb_close_result = result;
}

void set_usb_timeout_result(std::int32_t result)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().usb_timeout_result = result;
}

std::vector<UsbWrite> usb_writes()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().writes;
}

std::vector<std::uint32_t> usb_purges()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().purges;
}

std::vector<std::uint32_t> usb_closes()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().usb_closes;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> usb_timeouts()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().timeouts;
}

std::size_t usb_reads()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().reads;
}

std::size_t usb_pending_bytes()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return pending_bytes(state());
}

void set_block_mode(bool on)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().block_mode = on;
}

void queue_serial(const SerialReply &reply)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().serial_replies.push_back(reply);
}

void queue_serial(const Bytes &bytes, std::int32_t result)
{
    SerialReply reply;
    reply.bytes = bytes;
    reply.result = result;
    queue_serial(reply);
}

void queue_serial_claiming(const Bytes &bytes, std::uint32_t received, std::int32_t result)
{
    SerialReply reply;
    reply.bytes = bytes;
    reply.result = result;
    reply.received = received;
    queue_serial(reply);
}

void set_serial_responder(SerialResponder responder)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().serial_responder = std::move(responder);
}

void set_serial_close_result(std::int32_t result)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().serial_close_result = result;
}

std::vector<SerialCall> serial_calls()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().serial_calls;
}

std::vector<std::uint32_t> serial_closes()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().serial_closes;
}

std::size_t blockmode_queries()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().blockmode_queries;
}

bool overlap_seen()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().overlap;
}

void set_call_delay_us(unsigned microseconds)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().delay_us = microseconds;
}

void set_pause_hook(PauseHook hook)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().pause_hook = std::move(hook);
}

} // namespace scripted

using scripted::state;

extern "C" {

QUENVO_API int32_t QUENVO_CALL QUENVOUSB_Open(const char *, uint32_t, uint32_t *handle)
{
    *handle = 0;
    return 0;
}

QUENVO_API int32_t QUENVO_CALL QUENVOUSB_Write(uint32_t handle, const uint8_t *buffer, uint32_t length)
{
    auto &s = state();
    scripted::Pause pause;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        pause = scripted::pause_of(s);
        s.writes.push_back({handle, scripted::Bytes(buffer, buffer + length)});
        if (s.writes_until_failure > 0 && --s.writes_until_failure == 0)
            return s.write_failure;
        scripted::collect_request(s, handle, buffer, length);
    }
    scripted::pause_if_asked(pause);
    return 0;
}

QUENVO_API int32_t QUENVO_CALL QUENVOUSB_Read(uint32_t, uint8_t *buffer, uint32_t wanted, uint32_t *count)
{
    auto &s = state();
    scripted::Pause pause;
    int32_t result = 0;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        pause = scripted::pause_of(s);
        ++s.reads;
        if (scripted::other_thread(s.exchange_owner) || scripted::other_thread(s.serial_owner))
            s.overlap = true;
        if (!s.usb_input.empty() && s.usb_input.front().error) {
            result = *s.usb_input.front().error;
            s.usb_input.pop_front();
        } else {
            uint32_t got = 0;
            while (got < wanted && !s.usb_input.empty() && !s.usb_input.front().error) {
                auto &chunk = s.usb_input.front().bytes;
                const auto take = static_cast<uint32_t>(std::min<std::size_t>(wanted - got, chunk.size()));
                std::copy(chunk.begin(), chunk.begin() + take, buffer + got);
                chunk.erase(chunk.begin(), chunk.begin() + take);
                got += take;
                if (chunk.empty())
                    s.usb_input.pop_front();
            }
            *count = got;
            if (s.reads_until_inflate > 0 && --s.reads_until_inflate == 0)
                *count += s.inflate;
        }
    }
    scripted::pause_if_asked(pause);
    return result;
}

QUENVO_API int32_t QUENVO_CALL QUENVOUSB_Purge(uint32_t handle)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().purges.push_back(handle);
    return 0;
}

QUENVO_API int32_t QUENVO_CALL QUENVOUSB_Close(uint32_t handle)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().usb_closes.push_back(handle);
    return state().usb_close_result;
}

QUENVO_API int32_t QUENVO_CALL QUENVOUSB_SetTimeout(uint32_t handle, uint32_t milliseconds)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().timeouts.emplace_back(handle, milliseconds);
    return state().usb_timeout_result;
}

QUENVO_API int32_t QUENVO_CALL QUENVOSERIAL_Open(const char *, uint32_t, uint32_t *handle)
{
    *handle = QUENVOSERIAL_HANDLE_BIT;
    return 0;
}

QUENVO_API int32_t QUENVO_CALL QUENVOSERIAL_SetBlockmode(int32_t on)
{
    scripted::set_block_mode(on != 0);
    return 0;
}

QUENVO_API int32_t QUENVO_CALL QUENVOSERIAL_IsBlockmode(void)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    ++state().blockmode_queries;
    return state().block_mode ? 1 : 0;
}

QUENVO_API int32_t QUENVO_CALL QUENVOSERIAL_Transceive(uint32_t handle, const uint8_t *request,
                                                       uint32_t requestLength, uint8_t *reply,
                                                       uint32_t replyCapacity, uint32_t *received,
                                                       uint32_t timeoutMs)
{
    auto &s = state();
    scripted::SerialCall call{handle, scripted::Bytes(request, request + requestLength), replyCapacity, timeoutMs};
    scripted::SerialReply answer{};
    scripted::Pause pause;
    const auto self = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        pause = scripted::pause_of(s);
        if (scripted::other_thread(s.serial_owner) || scripted::usb_exchange_of_other_thread(s))
            s.overlap = true;
        s.serial_owner = self;
        s.serial_calls.push_back(call);
        if (!s.serial_replies.empty()) {
            answer = s.serial_replies.front();
            s.serial_replies.pop_front();
        } else if (s.serial_responder) {
            answer = s.serial_responder(call);
        } else {
            answer.result = QUENVO_ERR_TIMEOUT;
        }
    }
    // Held "on the line" for the delay: a second exchange meanwhile is an overlap.
    scripted::pause_if_asked(pause);
    const auto delivered = static_cast<uint32_t>(std::min<std::size_t>(answer.bytes.size(), replyCapacity));
    std::copy(answer.bytes.begin(), answer.bytes.begin() + delivered, reply);
    *received = answer.received.value_or(delivered);
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.serial_owner.reset();
    }
    return answer.result;
}

QUENVO_API int32_t QUENVO_CALL QUENVOSERIAL_Close(uint32_t handle)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().serial_closes.push_back(handle);
    return state().serial_close_result;
}

} // extern "C"

#include "network_port.h"

#include <algorithm>
#include <array>
#include <vector>

#include "lock.h"
#include "quenvo.h"
#include "socket.h"
#include "telnet_com_port.h"

namespace quenvo {

namespace {

// The largest piece of the caller's bytes escaped at once.
constexpr std::size_t escape_chunk = 8192;

// How long a close waits for the server to end the connection.
constexpr std::uint32_t close_wait_ms = 500;

// What a wait that did not find the connection ready ends a call with.
std::int32_t end_of(Socket::Wait wait) { return wait == Socket::Wait::timeout ? QUENVO_OK : QUENVO_ERR_IO; }

class NetworkPort final : public Port {
public:
    NetworkPort(std::unique_ptr<Socket> socket, bool telnet)
        : socket_(std::move(socket)), session_(telnet ? std::make_unique<telnet::Session>() : nullptr)
    {
    }

    // A device server takes the next client only once it has wound up the
    // last one (ser2net answers "Port already in use" until then): we end
    // our side and wait, briefly, for the server to end its, so that an
    // open right after a close finds the server free.
    ~NetworkPort() override
    {
        socket_->finish_sending();
        const std::uint64_t deadline = monotonic_ms() + close_wait_ms;
        std::array<std::uint8_t, 512> scratch{};
        while (socket_->wait(false, deadline) == Socket::Wait::ready) {
            std::size_t n = 0;
            if (socket_->receive_some(scratch.data(), scratch.size(), n) != QUENVO_OK)
                break; // the server's end, or an error: either way it is done
        }
    }
    NetworkPort(const NetworkPort &) = delete;
    NetworkPort &operator=(const NetworkPort &) = delete;

    std::int32_t write_some(const std::uint8_t *data, std::size_t length, std::uint64_t deadline,
                            std::size_t &written) override
    {
        written = 0;
        for (;;) {
            bool cut_pair = false;
            {
                Lock lock(send_mutex_);
                if (const std::int32_t result = flush_now(); result != QUENVO_OK)
                    return result;
                if (pending_.empty()) {
                    const std::int32_t result =
                        session_ ? send_escaped(data, length, written, cut_pair) : socket_->send_some(data, length, written);
                    if (result != QUENVO_OK)
                        return result;
                }
            }
            if (cut_pair) {
                // The second half of a doubled 0xFF must follow at once: a
                // lone IAC would make the server read the next byte as a
                // command. A time-out here leaves it to the next write.
                const std::int32_t result = flush_by(deadline);
                return result == QUENVO_ERR_IO ? result : QUENVO_OK;
            }
            if (written > 0)
                return QUENVO_OK;
            if (const Socket::Wait wait = socket_->wait(true, deadline); wait != Socket::Wait::ready)
                return end_of(wait);
        }
    }

    std::int32_t read_some(std::uint8_t *data, std::size_t length, std::uint64_t deadline,
                           std::size_t &got) override
    {
        got = 0;
        for (;;) {
            if (const Socket::Wait wait = socket_->wait(false, deadline); wait != Socket::Wait::ready)
                return end_of(wait);
            std::size_t n = 0;
            if (const std::int32_t result = socket_->receive_some(data, length, n); result != QUENVO_OK)
                return result;
            if (session_ && n > 0)
                n = decode(data, n);
            if (n > 0) {
                got = n;
                return QUENVO_OK;
            }
            // Only Telnet's own bytes came: wait for the line's.
        }
    }

    std::int32_t purge(bool input, bool output) override
    {
        if (input) {
            // What has reached us is what a tty's flush would discard; the
            // server's commands among it are still acted on.
            std::array<std::uint8_t, 4096> scratch{};
            for (;;) {
                std::size_t n = 0;
                if (const std::int32_t result = socket_->receive_some(scratch.data(), scratch.size(), n);
                    result != QUENVO_OK)
                    return result;
                if (n == 0)
                    break;
                if (session_)
                    decode(scratch.data(), n);
            }
        }
        // Bytes handed to the connection can't be called back; the server
        // can drop what it holds for the line. Its answer is consumed by a
        // later read, and sent in order before any later request.
        if (session_ && (input || output)) {
            Lock lock(send_mutex_);
            const std::vector<std::uint8_t> command = telnet::purge(input, output);
            pending_.insert(pending_.end(), command.begin(), command.end());
            return flush_now();
        }
        return QUENVO_OK;
    }

    void after_fork_in_child() noexcept override ZELMIC_NO_THREAD_SAFETY_ANALYSIS { send_mutex_.make_anew_in_child(); }

    // The RFC 2217 start: the option agreed, then the line's settings sent
    // and confirmed as asked, all by the deadline.
    std::int32_t negotiate(std::uint32_t baud, std::uint64_t deadline)
    {
        if (send_control(session_->start(), deadline) != QUENVO_OK)
            return QUENVO_ERR_OPEN;
        while (session_->com_port() == telnet::Session::ComPort::pending) {
            if (read_control(deadline) != QUENVO_OK)
                return QUENVO_ERR_OPEN;
        }
        if (session_->com_port() == telnet::Session::ComPort::refused)
            return QUENVO_ERR_OPEN;
        if (send_control(telnet::line_settings(baud), deadline) != QUENVO_OK)
            return QUENVO_ERR_OPEN;
        while (!session_->line_answered()) {
            if (read_control(deadline) != QUENVO_OK)
                return QUENVO_ERR_OPEN;
        }
        return session_->line_as_asked(baud) ? QUENVO_OK : QUENVO_ERR_OPEN;
    }

private:
    // The reading side's decoding: the line's bytes stay in data, and what
    // the server's commands call for is queued to go out.
    std::size_t decode(std::uint8_t *data, std::size_t length)
    {
        replies_.clear();
        const std::size_t n = session_->receive(data, length, replies_);
        if (!replies_.empty()) {
            Lock lock(send_mutex_);
            pending_.insert(pending_.end(), replies_.begin(), replies_.end());
            // A failure shows again on the next write or read.
            (void)flush_now();
        }
        return n;
    }

    // Escape a piece of data and send what the connection takes; written
    // counts the caller's bytes that went, a byte whose doubling was cut
    // among them, with its second half left pending.
    std::int32_t send_escaped(const std::uint8_t *data, std::size_t length, std::size_t &written, bool &cut_pair)
        ZELMIC_REQUIRES(send_mutex_)
    {
        const std::size_t chunk = std::min(length, escape_chunk);
        encoded_.clear();
        telnet::escape(data, chunk, encoded_);
        std::size_t sent = 0;
        if (const std::int32_t result = socket_->send_some(encoded_.data(), encoded_.size(), sent); result != QUENVO_OK)
            return result;
        std::size_t position = 0;
        std::size_t taken = 0;
        while (taken < chunk && position < sent)
            position += data[taken++] == telnet::iac ? 2 : 1;
        if (position > sent) {
            pending_.push_back(telnet::iac);
            cut_pair = true;
        }
        written = taken;
        return QUENVO_OK;
    }

    // Send what is pending without waiting. QUENVO_OK with some left when
    // the connection takes no more now.
    std::int32_t flush_now() ZELMIC_REQUIRES(send_mutex_)
    {
        std::size_t done = 0;
        while (done < pending_.size()) {
            std::size_t n = 0;
            if (const std::int32_t result = socket_->send_some(pending_.data() + done, pending_.size() - done, n);
                result != QUENVO_OK)
                return result;
            if (n == 0)
                break;
            done += n;
        }
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(done));
        return QUENVO_OK;
    }

    // Send all that is pending by the deadline: QUENVO_OK, QUENVO_ERR_TIMEOUT
    // or QUENVO_ERR_IO.
    std::int32_t flush_by(std::uint64_t deadline)
    {
        for (;;) {
            {
                Lock lock(send_mutex_);
                if (const std::int32_t result = flush_now(); result != QUENVO_OK)
                    return result;
                if (pending_.empty())
                    return QUENVO_OK;
            }
            const Socket::Wait wait = socket_->wait(true, deadline);
            if (wait == Socket::Wait::timeout)
                return QUENVO_ERR_TIMEOUT;
            if (wait == Socket::Wait::error)
                return QUENVO_ERR_IO;
        }
    }

    std::int32_t send_control(const std::vector<std::uint8_t> &bytes, std::uint64_t deadline)
    {
        {
            Lock lock(send_mutex_);
            pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        }
        return flush_by(deadline);
    }

    // Read and decode what arrives before the line is set up; the line's
    // bytes among it are an earlier user's, and dropped.
    std::int32_t read_control(std::uint64_t deadline)
    {
        std::array<std::uint8_t, 512> scratch{};
        if (socket_->wait(false, deadline) != Socket::Wait::ready)
            return QUENVO_ERR_TIMEOUT;
        std::size_t n = 0;
        if (const std::int32_t result = socket_->receive_some(scratch.data(), scratch.size(), n); result != QUENVO_OK)
            return result;
        decode(scratch.data(), n);
        return QUENVO_OK;
    }

    const std::unique_ptr<Socket> socket_;
    // Telnet's state; null for raw TCP. Used by the reading side only, and
    // by an open or a purge, which exclude every other call.
    const std::unique_ptr<telnet::Session> session_;
    std::vector<std::uint8_t> replies_;

    // Guards what goes on the connection: the writer's bytes and the replies
    // the reader owes the server must not interleave. Held only for calls
    // that do not wait.
    Mutex send_mutex_;
    std::vector<std::uint8_t> pending_ ZELMIC_GUARDED_BY(send_mutex_);
    std::vector<std::uint8_t> encoded_ ZELMIC_GUARDED_BY(send_mutex_);
};

} // namespace

std::int32_t open_network_port(const network_address::Address &address, std::uint32_t baud,
                               std::unique_ptr<Port> &port)
{
    const std::uint64_t deadline = monotonic_ms() + network_open_timeout_ms;
    std::unique_ptr<Socket> socket;
    if (Socket::connect(address.host, address.port, address.numeric, deadline, socket) != QUENVO_OK)
        return QUENVO_ERR_OPEN;
    const bool telnet = address.scheme == network_address::Scheme::rfc2217;
    auto opened = std::make_unique<NetworkPort>(std::move(socket), telnet);
    if (telnet && opened->negotiate(baud, deadline) != QUENVO_OK)
        return QUENVO_ERR_OPEN;
    port = std::move(opened);
    return QUENVO_OK;
}

} // namespace quenvo

#include "client.h"

#include "serial_frame.h"
#include "usb_frame.h"
#include "wire_format.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace simtest {

Bytes le(std::uint32_t value, std::size_t width)
{
    Bytes out;
    for (std::size_t i = 0; i < width; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return out;
}

Bytes cat(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes command(std::uint16_t word, const Bytes &payload, std::uint16_t ident, std::uint32_t serial_number)
{
    return cat(cat(cat(cat(Bytes{0x4F}, le(ident, 2)), le(serial_number, 4)), le(word, 2)), payload);
}

Bytes capacity_command(std::uint16_t word, std::uint32_t capacity, const Bytes &payload, std::uint8_t link_class)
{
    return cat(cat(cat(Bytes{0x4F, link_class, 0x00}, le(capacity, 4)), le(word, 2)), payload);
}

Bytes usb_frame(const Bytes &data)
{
    return quenvo::usb_frame::encode(data.data(), static_cast<std::uint32_t>(data.size()));
}

Client::Client(const std::string &path)
{
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0)
        throw std::runtime_error("open " + path + ": " + std::strerror(errno));
}

Client::~Client()
{
    ::close(fd_);
}

void Client::send(const Bytes &bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (wrote > 0) {
            done += static_cast<std::size_t>(wrote);
            continue;
        }
        if (wrote < 0 && errno != EAGAIN && errno != EINTR)
            throw std::runtime_error(std::string("write: ") + std::strerror(errno));
        pollfd fd = {fd_, POLLOUT, 0};
        ::poll(&fd, 1, static_cast<int>(patience.count()));
    }
}

Bytes Client::read(std::size_t count)
{
    Bytes out(count);
    std::size_t got = 0;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (got < count && !closed_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd fd = {fd_, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            continue;
        const ssize_t n = ::read(fd_, out.data() + got, count - got);
        if (n > 0)
            got += static_cast<std::size_t>(n);
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            closed_ = true; // a pty slave reads EIO once the master is gone
    }
    out.resize(got);
    return out;
}

Bytes Client::usb_exchange(const Bytes &request)
{
    send(usb_frame(request));
    quenvo::usb_frame::Decoder decoder;
    // The header is read alone: nothing may come before it.
    const Bytes header = read(zelmic::wire::frame_header_size);
    decoder.feed(header.data(), header.size());
    if (!decoder.has_header() || decoder.skipped() != 0) {
        ADD_FAILURE() << "no USB reply header";
        return {};
    }
    const Bytes data = read(decoder.length());
    decoder.feed(data.data(), data.size());
    EXPECT_EQ(decoder.state(), quenvo::usb_frame::Decoder::State::complete) << "USB reply data cut short";
    return decoder.data();
}

Bytes Client::serial_exchange(const Bytes &request)
{
    send(quenvo::serial_frame::encode(request.data(), static_cast<std::uint32_t>(request.size())));
    quenvo::serial_frame::Decoder decoder;
    while (decoder.state() == quenvo::serial_frame::Decoder::State::need_more) {
        const Bytes byte = read(1);
        if (byte.empty()) {
            ADD_FAILURE() << "serial reply frame cut short";
            return {};
        }
        decoder.feed(byte.data(), 1);
    }
    EXPECT_EQ(decoder.state(), quenvo::serial_frame::Decoder::State::complete) << "bad CRC on serial reply";
    EXPECT_EQ(decoder.skipped(), 0u);
    return decoder.data();
}

} // namespace simtest

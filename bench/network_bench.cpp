// What an exchange costs over the network, in two rows:
//
//   loopback    SimpleRead of 8 B through the library and the USB transport
//               to the simulator's listener (socket://, raw TCP), against a
//               plain TCP ping-pong of the same frames to a listener of its
//               own (the request in one write, and in two as the frame link
//               sends it), in interleaved slices, medians of the rounds
//   ser2net     exchanges through Debian's ser2net in front of the
//               simulator's pty, raw and RFC 2217, with the trace file on:
//               the median and the 99th percentile of one exchange, which a
//               request's two writes meeting Nagle and delayed ACK would
//               push to 40 ms and more; and the rate with ser2net's default
//               chardelay, for comparison
//
//   zelmicspi_network_bench [--rounds N] [--slice-ms N] [--exchanges N]
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "figures.h"
#include "network_listener.h"
#include "quenvoUSB.h"
#include "ser2net.h"
#include "simulator.h"
#include "usb_frame.h"
#include "wire_format.h"
#include "zelmicspi.h"

namespace {

namespace wire = zelmic::wire;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// Both clients ask for this one stored value, so the library and the raw loop are compared on the
// same reply.
constexpr std::uint16_t code = 0x3000;
// The stored value, the read buffers and the length check in LibraryClient::exchange all take
// their size from here, so they change together.
constexpr std::uint32_t size = 8;

zelmic::sim::Options options_with_value()
{
    zelmic::sim::Options options;
    options.instrument.store[code] = Bytes(size, 0x5A);
    return options;
}

// Port 0 lets the system choose a free port, so the two listeners can't collide; loopback_row
// finds the chosen one through device_name().
quenvo::network_address::Address loopback_any_port()
{
    quenvo::network_address::Address address;
    quenvo::network_address::parse_host_port("0", "127.0.0.1", address);
    return address;
}

struct Settings {
    int rounds = 15;
    // Seconds for one contender in one round. With the defaults the loopback row measures for at
    // least 15 x 3 x 0.05 = 2.25 s.
    double slice_s = 0.05;
    // Samples for each ser2net run; the runs with chardelay take a tenth, 300 by default.
    int exchanges = 3000;
};

// The library's side: an identified handle on a device name.
class LibraryClient {
public:
    explicit LibraryClient(const std::string &device)
    {
        if (QUENVOUSB_Open(device.c_str(), 0, &handle_) != QUENVO_OK)
            return;
        std::uint16_t ident = 0;
        std::uint32_t serial = 0;
        // Both identity calls have to succeed before exchange() is used, because later command
        // requests carry the ident and serial number. After a failed open ok_ just stays false,
        // and callers must check ok().
        ok_ = ZELMICSPI_GetIdent(handle_, &ident) == ZELMICSPI_OK &&
              ZELMICSPI_GetSerialNumber(handle_, &serial) == ZELMICSPI_OK;
    }
    ~LibraryClient() { ZELMICSPI_Close(handle_); }
    // A copy would close the same handle a second time in its destructor.
    LibraryClient(const LibraryClient &) = delete;
    LibraryClient &operator=(const LibraryClient &) = delete;

    bool ok() const { return ok_; }
    bool exchange() const
    {
        std::uint8_t buffer[size];
        std::uint32_t received = 0;
        // A reply of another length counts as a failed exchange, so a short read can't pass as a
        // fast one.
        return SimpleRead(handle_, code, buffer, size, &received) == ZELMICSPI_OK && received == size;
    }

private:
    std::uint32_t handle_ = ZELMICSPI_INVALID_HANDLE;
    bool ok_ = false;
};

// The least a program could do: blocking send and recv on a TCP socket with
// Nagle off, as the transport sets it.
class RawClient {
public:
    explicit RawClient(std::uint16_t port)
    {
        std::uint8_t command[wire::command_header_size] = {wire::command_lead_byte};
        // A default Instrument supplies the ident and serial number. This matches the simulators
        // because options_with_value() changes nothing but the store.
        const zelmic::sim::Instrument instrument;
        wire::store_le16(command + wire::command_ident_offset, instrument.ident);
        wire::store_le32(command + wire::command_serial_number_offset, instrument.serial_number);
        wire::store_le16(command + wire::command_word_offset, code);
        request_ = quenvo::usb_frame::encode(command, sizeof command);
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // With Nagle on, the second of two small sends could be held until the first is
        // acknowledged, and the two-write loop would measure that delay instead of the exchange.
        const int on = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        ok_ = ::connect(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    ~RawClient() { ::close(fd_); }
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    bool ok() const { return ok_; }
    bool exchange(bool two_writes) const
    {
        constexpr std::size_t header = wire::frame_header_size;
        if (two_writes) {
            // Header and data go out separately, as the frame link sends them. MSG_NOSIGNAL turns
            // a closed connection into an error return instead of a SIGPIPE that would end the
            // benchmark.
            if (::send(fd_, request_.data(), header, MSG_NOSIGNAL) != static_cast<ssize_t>(header) ||
                ::send(fd_, request_.data() + header, request_.size() - header, MSG_NOSIGNAL) !=
                    static_cast<ssize_t>(request_.size() - header))
                return false;
        } else if (::send(fd_, request_.data(), request_.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request_.size())) {
            return false;
        }
        std::uint8_t buffer[header + size];
        quenvo::usb_frame::Decoder reply(0);
        std::size_t got = 0;
        // TCP may deliver the reply in pieces, so each recv appends after the bytes already there
        // until the decoder has a whole frame. The buffer fits exactly one expected frame; a
        // longer one fills it, leaves the decoder short of complete and fails the exchange.
        while (reply.state() == quenvo::usb_frame::Decoder::State::need_more && got < sizeof buffer) {
            const ssize_t n = ::recv(fd_, buffer + got, sizeof buffer - got, 0);
            // Zero means the peer closed the connection, which is as much a failure here as an
            // error.
            if (n <= 0)
                return false;
            reply.feed(buffer + got, static_cast<std::size_t>(n));
            got += static_cast<std::size_t>(n);
        }
        return reply.state() == quenvo::usb_frame::Decoder::State::complete;
    }

private:
    Bytes request_;
    int fd_ = -1;
    bool ok_ = false;
};

std::uint16_t port_of(const std::string &device_name)
{
    return static_cast<std::uint16_t>(std::atoi(device_name.substr(device_name.rfind(':') + 1).c_str()));
}

const char *verdict(bool met) { return met ? "meets" : "MISSES"; }

void loopback_row(const Settings &settings)
{
    // Each contender gets its own simulator and listener, so neither waits for the other's
    // traffic. The simulators start before the listeners are given their device paths, and
    // destruction in reverse order drops the clients first, then the listeners, then the
    // simulators.
    zelmic::sim::Simulator lib_sim(options_with_value());
    zelmic::sim::Simulator raw_sim(options_with_value());
    lib_sim.start();
    raw_sim.start();
    zelmic::sim::NetworkListener lib_listener(lib_sim.device_path(), loopback_any_port(), false);
    zelmic::sim::NetworkListener raw_listener(raw_sim.device_path(), loopback_any_port(), false);
    LibraryClient lib(lib_listener.device_name());
    RawClient raw(port_of(raw_listener.device_name()));
    std::printf("\nLoopback: socket:// to zelmic-sim's listener against a raw TCP ping-pong of the same frames\n"
                "(8-byte replies, exchanges/s, medians of %d rounds)\n",
                settings.rounds);
    if (!lib.ok() || !raw.ok()) {
        std::printf("  could not connect\n");
        return;
    }
    constexpr int contenders = 3;
    // Contender 0 is the library, 1 the raw loop with one write, 2 with two. The ratios leave out
    // the library itself, so ratios[0] is against one write.
    std::vector<double> rates[contenders], ratios[contenders - 1];
    for (int round = 0; round < settings.rounds; ++round) {
        double r[contenders] = {};
        for (int k = 0; k < contenders; ++k) {
            // Rotates the order so that no contender keeps the same place: round 0 runs 0, 1, 2
            // and round 1 runs 1, 2, 0.
            const int c = (round + k) % contenders;
            r[c] = c == 0 ? bench::rate(settings.slice_s, [&] { return lib.exchange(); })
                          : bench::rate(settings.slice_s, [&] { return raw.exchange(c == 2); });
            // bench::rate returns 0 for a failed exchange; stopping here also keeps a zero out of
            // the divisions below.
            if (r[c] == 0) {
                std::printf("  exchange failed\n");
                return;
            }
        }
        for (int c = 0; c < contenders; ++c)
            rates[c].push_back(r[c]);
        // Dividing within the round cancels load that slows all contenders alike. The printed
        // ratio is the median of these, so it can differ slightly from the quotient of the printed
        // median rates.
        for (int c = 1; c < contenders; ++c)
            ratios[c - 1].push_back(r[0] / r[c]);
    }
    std::printf("  %10s %10s %10s %11s %11s   aim: lib/raw 1wr >= 0.9\n", "library", "raw 1 wr", "raw 2 wr",
                "lib/raw 1wr", "lib/raw 2wr");
    std::printf("  %10.0f %10.0f %10.0f %11.3f %11.3f   %s\n", bench::median(rates[0]), bench::median(rates[1]),
                bench::median(rates[2]), bench::median(ratios[0]), bench::median(ratios[1]),
                verdict(bench::median(ratios[0]) >= 0.9));
}

// Each exchange's time in microseconds, sorted; empty on a failure.
std::vector<double> timed_exchanges(const LibraryClient &lib, int count)
{
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        if (!lib.exchange())
            return {};
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    // bench::percentile expects sorted input, and ser2net_row takes the last element as the
    // maximum.
    std::sort(times.begin(), times.end());
    return times;
}

void ser2net_row(const Settings &settings)
{
    std::printf("\nThrough ser2net to the simulator's pty, trace file on (%d exchanges each, 8-byte replies)\n",
                settings.exchanges);
    if (!testsupport::Ser2net::installed()) {
        std::printf("  ser2net is not installed\n");
        return;
    }
    ZELMICSPI_StartLogging();
    std::printf("  %-22s %9s %9s %9s %10s   aim: p99 <= 2 x p50\n", "", "p50 us", "p99 us", "max us", "exch/s");
    // Four runs, raw and RFC 2217 with chardelay off and on. Each builds a new simulator, ser2net
    // and client, so no connection state carries over.
    for (const bool rfc2217 : {false, true}) {
        for (const bool chardelay : {false, true}) {
            zelmic::sim::Simulator sim(options_with_value());
            sim.start();
            testsupport::Ser2net server(sim.device_path(), rfc2217, chardelay);
            LibraryClient lib(std::string(rfc2217 ? "rfc2217" : "socket") + "://127.0.0.1:" +
                              std::to_string(server.port()));
            const char *name = rfc2217 ? (chardelay ? "rfc2217, chardelay on" : "rfc2217")
                                       : (chardelay ? "raw, chardelay on" : "raw");
            // With chardelay a few hundred exchanges tell the rate.
            const std::vector<double> times =
                lib.ok() ? timed_exchanges(lib, chardelay ? settings.exchanges / 10 : settings.exchanges)
                         : std::vector<double>{};
            // An empty result covers both a client that never connected and a failed exchange. The
            // remaining combinations still run.
            if (times.empty()) {
                std::printf("  %-22s exchange failed\n", name);
                continue;
            }
            double total = 0;
            for (const double t : times)
                total += t;
            // For 3000 samples the median is the element at index 1500 and the 99th percentile the
            // one at index 2970.
            const double p50 = bench::percentile(times, 0.5);
            const double p99 = bench::percentile(times, 0.99);
            // The rate comes from the summed exchange times: 3000 exchanges taking 600000 us in
            // all give 5000 a second. Runs with chardelay are shown for comparison and get no
            // verdict.
            std::printf("  %-22s %9.0f %9.0f %9.0f %10.0f   %s\n", name, p50, p99, times.back(),
                        1e6 * static_cast<double>(times.size()) / total,
                        chardelay ? "(ser2net's default)" : verdict(p99 <= 2 * p50));
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) {
            // atoi gives 0 for text that isn't a number, and the lower bound turns that into one
            // round, so the medians have something to work on.
            settings.rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--slice-ms" && i + 1 < argc) {
            settings.slice_s = std::max(1, std::atoi(argv[++i])) / 1000.0;
        } else if (arg == "--exchanges" && i + 1 < argc) {
            // At least 100, so that the tenth used with chardelay is still 10 samples and an empty
            // result can only mean failure.
            settings.exchanges = std::max(100, std::atoi(argv[++i]));
        } else {
            // An option given last without its value also ends up here, because each branch above
            // requires a following argument.
            std::fprintf(stderr, "usage: %s [--rounds N] [--slice-ms N] [--exchanges N]\n", argv[0]);
            return 2;
        }
    }
    // The loopback row goes first because ser2net_row turns on the trace file, which stays on for
    // the rest of the process and would slow the library's side of the comparison.
    loopback_row(settings);
    ser2net_row(settings);
    return 0;
}

// The Telnet COM port option's client state machine, on a server's bytes in
// arbitrary pieces. Besides the sanitizers: no call puts out more line bytes
// than it was given; the pieces a stream is cut into change neither the
// line's bytes nor the answers; every answer is one whole negotiation; and
// the line's bytes, escaped, come back as they were.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "check.h"
#include "telnet_com_port.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace telnet = quenvo::telnet;

struct Decoded {
    Bytes data;
    Bytes replies;
};

// The stream fed whole, or in pieces whose lengths the cuts give (each cut
// byte, + 1, is the next piece's length).
Decoded decode(const Bytes &stream, const Bytes &cuts)
{
    telnet::Session session;
    session.start();
    Decoded out;
    std::size_t at = 0;
    std::size_t cut = 0;
    while (at < stream.size()) {
        std::size_t length = stream.size() - at;
        if (cut < cuts.size())
            length = std::min<std::size_t>(length, cuts[cut++] + 1u);
        Bytes piece(stream.begin() + static_cast<std::ptrdiff_t>(at),
                    stream.begin() + static_cast<std::ptrdiff_t>(at + length));
        const std::size_t before = out.replies.size();
        const std::size_t n = session.receive(piece.data(), piece.size(), out.replies);
        FUZZ_CHECK(n <= piece.size());
        FUZZ_CHECK((out.replies.size() - before) % 3 == 0);
        out.data.insert(out.data.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n));
        at += length;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *input, std::size_t size)
{
    // The first byte splits the input into the stream and the cuts.
    if (size == 0)
        return 0;
    const std::size_t split = std::min<std::size_t>(input[0], size - 1);
    const Bytes cuts(input + 1, input + 1 + split);
    const Bytes stream(input + 1 + split, input + size);

    const Decoded whole = decode(stream, {});
    const Decoded pieces = decode(stream, cuts);
    FUZZ_CHECK(whole.data == pieces.data);
    FUZZ_CHECK(whole.replies == pieces.replies);
    for (std::size_t i = 0; i < whole.replies.size(); i += 3) {
        FUZZ_CHECK(whole.replies[i] == telnet::iac);
        FUZZ_CHECK(whole.replies[i + 1] >= telnet::will);
    }

    Bytes escaped;
    telnet::escape(stream.data(), stream.size(), escaped);
    FUZZ_CHECK(decode(escaped, cuts).data == stream);
    return 0;
}

// How fast the trace reader goes through a trace: a trace of USB and
// block-mode exchanges, failures and an application's lines, repeated to
// 16 MiB, read from memory into the summary (the reader alone) and into text
// rows and JSON objects (what zelmic trace prints). Figures are printed in
// MiB per second, the best of three runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>

#include "trace_reader/reader.h"
#include "trace_reader/render.h"
#include "trace_reader/summary.h"

namespace {

namespace tr = zelmic::trace_reader;

const char kBlock[] = "III GET QUENVO_NO2_ADDITION \r\n"
                      ">>> 4F 34 12 E8 03 00 00 06 25 \r\n"
                      ">>> write OK, DeviceID = 3 \r\n"
                      ">>> read header OK, data length: 07 00 00 00 \r\n"
                      "<<< 10 21 32 43 54 65 76 \r\n"
                      "TTT 4 Ticks \r\n"
                      "III SET QUENVO_O2REF \r\n"
                      ">>> 4F 34 12 E8 03 00 00 0E A5 A0 \r\n"
                      ">>> B1 C2 D3 E4 F5 06 \r\n"
                      ">>> write OK, DeviceID = 3 \r\n"
                      "+++ read frame header failed (first byte not equal 0x22, got from device:) F0 \r\n"
                      ">>> read header OK, data length: 28 00 00 00 \r\n"
                      "DataLength 40, maxBytesRead 32 \r\n"
                      "+++ read frame data information: buffer size too small  \r\n"
                      "<<< 00 00 00 00 01 02 03 04 05 06 \r\n"
                      "<<< 07 08 09 0A 0B 0C 0D 0E 0F 10 \r\n"
                      "<<< 11 12 13 14 15 16 17 18 19 1A \r\n"
                      "<<< 1B 1C \r\n"
                      "+++ Reading additional data (not returned in buffer) \r\n"
                      "<<< 1D 1E 1F 20 21 22 23 24 \r\n"
                      "TTT 12 Ticks \r\n"
                      "my application's own line \r\n"
                      ">>> 42 \r\n"
                      ">>> write OK, DeviceID = 3 \r\n"
                      "+++ read frame header identifier 0x22 failed (timeout) \r\n"
                      "BT> 40 \r\n"
                      "BT< 00 00 00 00 E8 03 00 00 \r\n";

const std::string &trace()
{
    static const std::string text = [] {
        std::string t;
        while (t.size() < (16u << 20))
            t += kBlock;
        return t;
    }();
    return text;
}

// MiB per second through the whole trace, best of three.
template <typename Sink> double read_into(Sink sink)
{
    const std::string &text = trace();
    double best = 0;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        std::istringstream in(text);
        tr::read_stream(in, sink);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::max(best, static_cast<double>(text.size()) / (1 << 20) / took.count());
    }
    return best;
}

} // namespace

int main()
{
    tr::Summary summary;
    std::size_t length = 0;
    std::printf("trace reader, %zu MiB of trace held in memory:\n", trace().size() >> 20);
    std::printf("  summary    %8.1f MiB/s\n", read_into([&](const tr::Entry &entry) { summary.add(entry); }));
    std::printf("  text rows  %8.1f MiB/s\n",
                read_into([&](const tr::Entry &entry) { length += tr::text_row(entry).size(); }));
    std::printf("  JSON       %8.1f MiB/s\n",
                read_into([&](const tr::Entry &entry) { length += tr::json_object(entry).dump().size(); }));
    // Keeps the work from being optimised away.
    return summary.percentile(50) == 0 && length == 0 ? 1 : 0;
}

// Reading the trace back, the same on every system; pointing the library at
// a private directory is per system (trace_capture_posix.cpp here).
#include "trace_capture.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {

std::string TraceCapture::contents() const
{
    // Binary mode keeps each CR LF as written, which lines() relies on. If the file can't be
    // opened, the iterators meet at once and the result is empty.
    std::ifstream in(path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> TraceCapture::lines() const
{
    std::vector<std::string> out;
    const std::string text = contents();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            throw std::runtime_error("trace file line without CR LF");
        out.push_back(text.substr(start, end - start));
        // Steps over CR and LF: for "ab\r\ncd\r\n", start goes 0, 4, 8, and 8 is the size, so no
        // empty last line is added.
        start = end + 2;
    }
    return out;
}

std::string last_line()
{
    zelmicspi_char16 buffer[512] = {};
    // The size passed is in bytes, not characters. The zeroed buffer ends the loop below at once
    // if nothing is written.
    ZELMICSPI_GetLogLine(buffer, sizeof buffer);
    std::string out;
    for (std::size_t i = 0; buffer[i] != 0; ++i)
        out.push_back(static_cast<char>(buffer[i]));
    return out;
}

std::basic_string<zelmicspi_char16> utf16(const std::string &ascii)
{
    return std::basic_string<zelmicspi_char16>(ascii.begin(), ascii.end());
}

} // namespace testsupport

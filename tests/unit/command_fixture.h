// What the command-call tests share: a scripted instrument on a USB id and on
// a serial handle, a known current identity, and the trace read back.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "scripted_transport.h"
#include "trace_capture.h"
#include "zelmicspi.h"

namespace commandtest {

using scripted::Bytes;
using scripted::usb_frame;
using scripted::usb_frame_announcing;

constexpr std::uint32_t kUsb = 3;
constexpr std::uint32_t kSerial = 0x10000005;
constexpr std::uint32_t kNotSet = 0xDEADBEEF;

// The identity SetUp gives the process, and how it appears in a request.
constexpr std::uint16_t kIdent = 0x1234;
constexpr std::uint32_t kSerialNumber = 1000;
inline const Bytes kStamp = {0x34, 0x12, 0xE8, 0x03, 0x00, 0x00};

inline Bytes le32(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

inline Bytes operator+(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A reply that starts with a status word.
inline Bytes status_reply(std::int32_t status, const Bytes &rest = {})
{
    return le32(static_cast<std::uint32_t>(status)) + rest;
}

// A command request as the library builds it: 0x4F, the identity, the word.
inline Bytes command_request(std::uint16_t word, const Bytes &payload = {}, const Bytes &stamp = kStamp)
{
    return Bytes{0x4F} + stamp + Bytes{static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8)} +
           payload;
}

// Make ident/serial the current identity through the USB link, then forget
// the traffic it took.
inline void identify(std::uint16_t ident, std::uint32_t serial)
{
    std::uint16_t gotIdent = 0;
    std::uint32_t gotSerial = 0;
    scripted::queue_usb(usb_frame(status_reply(0, {static_cast<std::uint8_t>(ident),
                                                   static_cast<std::uint8_t>(ident >> 8)})));
    ASSERT_EQ(ZELMICSPI_GetIdent(kUsb, &gotIdent), 0);
    scripted::queue_usb(usb_frame(status_reply(0, le32(serial))));
    ASSERT_EQ(ZELMICSPI_GetSerialNumber(kUsb, &gotSerial), 0);
    scripted::reset();
}

// The request of the last USB exchange: the write after its frame header.
inline Bytes last_usb_request()
{
    const auto writes = scripted::usb_writes();
    if (writes.size() < 2)
        return {};
    return writes.back().bytes;
}

inline Bytes last_serial_request()
{
    const auto calls = scripted::serial_calls();
    return calls.empty() ? Bytes{} : calls.back().request;
}

// Trace lines with the duration line's changing figure replaced.
inline std::vector<std::string> steady(std::vector<std::string> lines)
{
    static const std::regex duration("^TTT [0-9]+ Ticks $");
    for (auto &line : lines)
        line = std::regex_replace(line, duration, "TTT n Ticks ");
    return lines;
}

// Run work on a thread of its own and wait for it, ten seconds at most. A
// thread still blocked then (on a lock that is never released, say) is left
// behind and false is returned, so that the test fails instead of hanging.
// Polled, not waited on a future: the test programs built for Windows share
// one threads runtime with the scripted transport's DLL, which exports only
// the parts of it that the DLL itself uses.
inline bool completes_on_another_thread(std::function<void()> work)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread other([done, work] {
        work();
        done->store(true);
    });
    for (int ms = 0; ms < 10000 && !done->load(); ++ms)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!done->load()) {
        other.detach();
        return false;
    }
    other.join();
    return true;
}

class CommandTest : public testing::Test {
protected:
    void SetUp() override
    {
        scripted::reset();
        identify(kIdent, kSerialNumber);
        trace.restart();
    }

    std::vector<std::string> lines() const { return steady(trace.lines()); }

    testsupport::TraceCapture trace;
};

} // namespace commandtest

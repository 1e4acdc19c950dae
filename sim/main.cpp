// zelmic-sim: serve the analyser on a pseudo-terminal until SIGINT or SIGTERM.
// The first line on stdout is the slave's path, so a script can start the
// program, read one line and open the device.

#include "diagnostics.h"
#include "simulator.h"

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

constexpr const char *usage = R"(usage: zelmic-sim [flags]

Plays the gas analyser on the master side of a pseudo-terminal. Prints the
slave's path on the first line of stdout, then serves until SIGINT or SIGTERM.

  --serial             serial framing (with CRC) instead of USB framing
  --block-mode         serial block mode: requests carry the identity, not a
                       reply capacity (needs --serial)
  --ident N            the instrument's ident (0 to 65535; default 0x1234)
  --serial-number N    the instrument's serial number (default 1000)

Faults, applied to every reply:
  --stray N            send N bytes (never 0x22) before each reply frame
  --delay MS           wait MS milliseconds before each reply
  --truncate N         send only the first N bytes of each reply frame
  --extra N            make each reply N data bytes longer than asked
  --no-reply           answer nothing
  --hang-up            send part of the first reply frame, then close the line

  --help               this text

Numbers may be decimal or 0x-prefixed hexadecimal.
)";

struct BadFlag {
    std::string message;
};

std::uint64_t parse_number(const std::string &flag, const char *text, std::uint64_t max)
{
    if (text == nullptr)
        throw BadFlag{flag + " needs a value"};
    errno = 0;
    char *end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 0);
    // strtoull accepts a sign and wraps negative numbers around.
    if (*text == '\0' || *end != '\0' || errno != 0 || value > max || std::strchr(text, '-') != nullptr)
        throw BadFlag{flag + ": not a number from 0 to " + std::to_string(max) + ": " + text};
    return value;
}

// Returns false when --help was given.
bool parse(int argc, char **argv, zelmic::sim::Options &options, zelmic::sim::DiagnosticOptions &diagnostics)
{
    bool block_mode = false;
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        const char *value = nullptr;
        bool inline_value = false;
        if (const auto eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = argv[i] + eq + 1;
            flag.resize(eq);
            inline_value = true;
        }
        auto next = [&]() -> const char * {
            if (inline_value)
                return value;
            return i + 1 < argc ? argv[++i] : nullptr;
        };
        auto no_value = [&] {
            if (inline_value)
                throw BadFlag{flag + " takes no value"};
        };

        auto &faults = options.faults;
        if (flag == "--help" || flag == "-h") {
            no_value();
            return false;
        } else if (flag == "--serial") {
            no_value();
            options.framing = zelmic::sim::Framing::serial;
        } else if (flag == "--block-mode") {
            no_value();
            block_mode = true;
        } else if (flag == "--ident") {
            options.instrument.ident = static_cast<std::uint16_t>(parse_number(flag, next(), UINT16_MAX));
        } else if (flag == "--serial-number") {
            options.instrument.serial_number = static_cast<std::uint32_t>(parse_number(flag, next(), UINT32_MAX));
        } else if (flag == "--stray") {
            faults.stray_bytes = static_cast<std::uint32_t>(parse_number(flag, next(), UINT32_MAX));
        } else if (flag == "--delay") {
            faults.delay_ms = static_cast<std::uint32_t>(parse_number(flag, next(), UINT32_MAX));
        } else if (flag == "--truncate") {
            faults.truncate_to = static_cast<std::int32_t>(parse_number(flag, next(), INT32_MAX));
        } else if (flag == "--extra") {
            faults.extra_bytes = static_cast<std::uint32_t>(parse_number(flag, next(), UINT32_MAX));
        } else if (flag == "--no-reply") {
            no_value();
            faults.no_reply = true;
        } else if (flag == "--hang-up") {
            no_value();
            faults.hang_up_mid_reply = true;
        } else {
            try {
                if (!zelmic::sim::parse_diagnostic_flag(flag, next, diagnostics))
                    throw BadFlag{"unknown flag " + flag + " (see --help)"};
            } catch (const std::invalid_argument &bad) {
                throw BadFlag{bad.what()};
            }
        }
    }
    if (block_mode && options.framing != zelmic::sim::Framing::serial)
        throw BadFlag{"--block-mode needs --serial"};
    options.block_mode = block_mode;
    try {
        zelmic::sim::check_diagnostic_flags(diagnostics, options);
    } catch (const std::invalid_argument &bad) {
        throw BadFlag{bad.what()};
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    zelmic::sim::Options options;
    zelmic::sim::DiagnosticOptions diagnostics;
    try {
        if (!parse(argc, argv, options, diagnostics)) {
            std::fputs(usage, stdout);
            std::fputs(zelmic::sim::diagnostic_usage, stdout);
            return 0;
        }
    } catch (const BadFlag &bad) {
        std::fprintf(stderr, "zelmic-sim: %s\n", bad.message.c_str());
        return 2;
    }

    // Blocked before the serving thread exists, so it inherits the mask and
    // the signals reach only the signalfd below.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) {
        std::fprintf(stderr, "zelmic-sim: can't block signals\n");
        return 1;
    }
    const int signal_fd = signalfd(-1, &signals, SFD_CLOEXEC);
    if (signal_fd < 0) {
        std::fprintf(stderr, "zelmic-sim: signalfd: %s\n", std::strerror(errno));
        return 1;
    }

    try {
        auto served = zelmic::sim::start_serving(options, diagnostics, [](const std::string &note) {
            std::fprintf(stderr, "zelmic-sim: %s\n", note.c_str());
        });
        std::printf("%s\n", served->device_path().c_str());
        std::fflush(stdout);

        for (;;) {
            pollfd fd = {signal_fd, POLLIN, 0};
            if (poll(&fd, 1, -1) > 0)
                break;
            if (errno != EINTR) {
                std::fprintf(stderr, "zelmic-sim: poll: %s\n", std::strerror(errno));
                return 1;
            }
        }
        served.reset();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    close(signal_fd);
    return 0;
}

// zelmic-sim: serve the analyser on a pseudo-terminal until SIGINT, SIGTERM
// or SIGHUP.
// The first line on stdout is the slave's path, so a script can start the
// program, read one line and open the device.

#include "device_link.h"
#include "diagnostics.h"
#include "echo.h"
#include "numbers.h"
#include "simulator.h"
#include "traffic_log.h"
#include "zelmicspi_version.h"

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

constexpr const char *usage = R"(Usage: zelmic-sim [flags]

Plays the gas analyser on the master side of a pseudo-terminal. Prints the
slave's path on the first line of stdout, then serves until SIGINT, SIGTERM
or SIGHUP.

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

  --link PATH          also make PATH a symbolic link to the pty, removed
                       on exit; an existing PATH is only replaced when it is
                       a link to a pty that is gone or was made after it. A
                       run killed with SIGKILL can't remove its link: until
                       the next run with the same PATH replaces it, it may
                       point at a pty another program has since been given
  --verbose            show on stderr every byte received and sent
  --help               this text
  --version            the version, then exit

Numbers are decimal, or hexadecimal after 0x.

Status words it answers, other than 0 (accepted):
  0x101 (257)  bad request: not 0x42, 0x40 or a whole 9-byte 0x4F header
  0x102 (258)  identity mismatch: bytes 1-6 name another instrument
  0x103 (259)  wrong length: a fixed-size value written with another length
  0x104 (260)  read only: a write to 0x2100 (box serial) or 0x2604 (box list)
)";

struct Program {
    std::string link;
    bool verbose = false;
};

struct BadFlag {
    std::string message;
};

std::int64_t parse_number(const std::string &flag, const char *text, std::int64_t max)
{
    if (text == nullptr)
        throw BadFlag{flag + " needs a value"};
    std::int64_t value = 0;
    if (std::string error = zelmic::tool::checked_number(text, 0, max, value); !error.empty())
        throw BadFlag{flag + ": " + error};
    return value;
}

enum class Parsed { serve, help, version };

Parsed parse(int argc, char **argv, zelmic::sim::Options &options, zelmic::sim::DiagnosticOptions &diagnostics,
             Program &program)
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
            return Parsed::help;
        } else if (flag == "--version") {
            no_value();
            return Parsed::version;
        } else if (flag == "--link") {
            const char *path = next();
            if (path == nullptr || *path == '\0')
                throw BadFlag{"--link needs a path"};
            program.link = path;
        } else if (flag == "--verbose") {
            no_value();
            program.verbose = true;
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
                    throw BadFlag{"unknown flag " + zelmic::tool::echoed(flag) + " (see --help)"};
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
    if (program.verbose && !diagnostics.proxy.empty())
        throw BadFlag{"--verbose shows the simulator's traffic, not the proxy's (its --record file holds that)"};
    return Parsed::serve;
}

} // namespace

int main(int argc, char **argv)
{
    zelmic::sim::Options options;
    zelmic::sim::DiagnosticOptions diagnostics;
    Program program;
    try {
        switch (parse(argc, argv, options, diagnostics, program)) {
        case Parsed::help:
            std::fputs(usage, stdout);
            std::fputs(zelmic::sim::diagnostic_usage, stdout);
            return 0;
        case Parsed::version:
            std::printf("zelmic-sim %s\n", ZELMICSPI_VERSION_STRING);
            return 0;
        case Parsed::serve:
            break;
        }
    } catch (const BadFlag &bad) {
        std::fprintf(stderr, "zelmic-sim: %s\n", bad.message.c_str());
        return 2;
    }

    // Blocked before the serving thread exists, so it inherits the mask and
    // the signals reach only the signalfd below. Each ends the run as its
    // default action would, but through the code that removes --link's
    // link: SIGHUP too, for a terminal closed under the simulator.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) {
        std::fprintf(stderr, "zelmic-sim: can't block signals\n");
        return 1;
    }
    const int signal_fd = signalfd(-1, &signals, SFD_CLOEXEC);
    if (signal_fd < 0) {
        std::fprintf(stderr, "zelmic-sim: signalfd: %s\n", std::strerror(errno));
        return 1;
    }

    if (program.verbose)
        options.traffic = zelmic::sim::log_traffic;
    try {
        auto served = zelmic::sim::start_serving(options, diagnostics, [](const std::string &note) {
            std::fprintf(stderr, "zelmic-sim: %s\n", note.c_str());
        });
        std::optional<zelmic::sim::DeviceLink> link;
        if (!program.link.empty())
            link.emplace(program.link, served->device_path());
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
        link.reset();
        served.reset();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    close(signal_fd);
    return 0;
}

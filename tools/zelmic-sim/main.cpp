// zelmic-sim: serve the analyser on a pseudo-terminal until SIGINT, SIGTERM
// or SIGHUP, and with --listen over TCP as well.
// The first line on stdout is the device to open: the slave's path, or with
// --listen the network name (socket://HOST:PORT, rfc2217://HOST:PORT) with
// the port listened on, so a script can start the program, read one line and
// open the device.

#include "command_line.h"
#include "device_link.h"
#include "diagnostics.h"
#include "errors.h"
#include "network_listener.h"
#include "traffic_log.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    zelmic::sim::CommandLine line = zelmic::sim::parse_command_line(argc, argv);
    switch (line.kind) {
    case zelmic::sim::CommandLine::Kind::help:
        std::fputs(line.text.c_str(), stdout);
        return zelmic::tool::exit_ok;
    case zelmic::sim::CommandLine::Kind::usage_error:
        std::fprintf(stderr, "zelmic-sim: %s\n", line.text.c_str());
        return zelmic::tool::exit_usage;
    case zelmic::sim::CommandLine::Kind::serve:
        break;
    }
    zelmic::sim::Options &options = line.settings.options;
    const zelmic::sim::DiagnosticOptions &diagnostics = line.settings.diagnostics;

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

    if (line.settings.verbose)
        options.traffic = zelmic::sim::log_traffic;
    try {
        auto served = zelmic::sim::start_serving(options, diagnostics, [](const std::string &note) {
            std::fprintf(stderr, "zelmic-sim: %s\n", note.c_str());
        });
        std::optional<zelmic::sim::DeviceLink> link;
        if (!line.settings.link.empty())
            link.emplace(line.settings.link, served->device_path());
        std::optional<zelmic::sim::NetworkListener> listener;
        if (line.settings.listen)
            listener.emplace(served->device_path(), *line.settings.listen, line.settings.rfc2217);
        std::printf("%s\n", listener ? listener->device_name().c_str() : served->device_path().c_str());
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
        listener.reset();
        link.reset();
        served.reset();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    close(signal_fd);
    return 0;
}

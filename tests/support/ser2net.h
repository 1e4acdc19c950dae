// Debian's ser2net, started by a test in front of a serial device (a pty the
// test or the simulator plays), on a free loopback port with a config file
// of its own, raw TCP or Telnet with the COM port option. Stopped, by its
// process id, when the object goes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tcp_peer.h"

namespace testsupport {

class Ser2net {
public:
    static constexpr const char *program = "/usr/sbin/ser2net";

    static bool installed() { return ::access(program, X_OK) == 0; }

    // Serving device at 115200 8N1, with the Telnet COM port option when
    // rfc2217. chardelay off unless asked for: by default ser2net holds each
    // read from the line back for a few characters' time, which measures
    // ser2net, not us.
    Ser2net(const std::string &device, bool rfc2217, bool chardelay = false) : port_(unused_port())
    {
        char folder[] = "/tmp/zelmic-ser2net-XXXXXX";
        if (::mkdtemp(folder) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        folder_ = folder;
        config_ = folder_ + "/ser2net.yaml";
        std::ofstream(config_) << "connection: &line\n"
                               << "  accepter: " << (rfc2217 ? "telnet(rfc2217),tcp," : "tcp,") << "127.0.0.1,"
                               << port_ << "\n"
                               << "  connector: serialdev," << device << ",115200n81,local\n"
                               << "  options:\n"
                               << "    chardelay: " << (chardelay ? "true" : "false") << "\n";
        int output[2];
        if (::pipe2(output, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(output[1], 2);
            ::dup2(output[1], 1);
            ::execl(program, program, "-n", "-d", "-c", config_.c_str(), static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(output[1]);
        output_ = output[0];
        await_listening();
    }
    ~Ser2net()
    {
        kill();
        if (output_ >= 0)
            ::close(output_);
        std::remove(config_.c_str());
        ::rmdir(folder_.c_str());
    }
    Ser2net(const Ser2net &) = delete;
    Ser2net &operator=(const Ser2net &) = delete;

    std::uint16_t port() const { return port_; }

    // The server dies at once: its connections are closed by the system.
    void kill()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    // Listening, as the system's table of sockets shows: no probe connects,
    // which would make ser2net open the device and close it again. Between
    // looks, the wait is for ser2net's output, which ends when it exits.
    void await_listening()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::string said;
        while (!listening()) {
            pollfd entry{output_, POLLIN, 0};
            if (::poll(&entry, 1, 10) > 0) {
                char text[512];
                const ssize_t n = ::read(output_, text, sizeof text);
                if (n <= 0)
                    throw std::runtime_error("ser2net exited: " + said);
                said.append(text, static_cast<std::size_t>(n));
            }
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("ser2net never listened: " + said);
        }
    }

    bool listening() const
    {
        std::ifstream table("/proc/net/tcp");
        std::string line;
        char local[64];
        unsigned state = 0;
        std::getline(table, line);
        while (std::getline(table, line)) {
            unsigned address = 0, port = 0;
            if (std::sscanf(line.c_str(), " %*u: %63s %*s %x", local, &state) == 2 &&
                std::sscanf(local, "%x:%x", &address, &port) == 2 && port == port_ && state == 0x0A)
                return true;
        }
        return false;
    }

    std::uint16_t port_;
    std::string folder_;
    std::string config_;
    pid_t pid_ = -1;
    int output_ = -1;
};

} // namespace testsupport

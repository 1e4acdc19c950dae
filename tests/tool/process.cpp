#include "process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>

extern char **environ;

namespace tooltest {

namespace {

constexpr int patience_ms = 60000;

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2 failed");
        read = fds[0];
        write = fds[1];
    }
};

// The test's own environment, with name set to value unless name is empty.
std::vector<std::string> environment_with(const std::string &name, const std::string &value)
{
    std::vector<std::string> env;
    const std::string prefix = name + "=";
    for (char **entry = environ; *entry != nullptr; ++entry) {
        if (name.empty() || std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0)
            env.emplace_back(*entry);
    }
    if (!name.empty())
        env.push_back(prefix + value);
    return env;
}

std::vector<char *> pointers(std::vector<std::string> &strings)
{
    std::vector<char *> result;
    for (std::string &s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

pid_t spawn(const std::string &program, const std::vector<std::string> &args, std::vector<std::string> env,
            int out, int err)
{
    std::vector<std::string> argv_strings{program};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char *> argv = pointers(argv_strings);
    std::vector<char *> envp = pointers(env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    pid_t pid = -1;
    int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("can't start " + program + ": " + std::strerror(spawned));
    return pid;
}

} // namespace

namespace {

// lines 0: no signal.
Outcome run(const std::string &program, const std::vector<std::string> &args, const std::string &tmpdir,
            std::size_t lines, int signal)
{
    Pipe out;
    Pipe err;
    pid_t pid = spawn(program, args, environment_with("TMPDIR", tmpdir), out.write, err.write);
    ::close(out.write);
    ::close(err.write);

    Outcome outcome;
    pollfd fds[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
    std::string *texts[2] = {&outcome.out, &outcome.err};
    int open_count = 2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience_ms);
    bool killed = false;
    bool signalled = false;
    while (open_count > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::kill(pid, SIGKILL);
            killed = true;
            break;
        }
        if (::poll(fds, 2, static_cast<int>(left.count())) < 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(n));
                if (i == 0 && lines > 0 && !signalled &&
                    static_cast<std::size_t>(std::count(outcome.out.begin(), outcome.out.end(), '\n')) >= lines) {
                    ::kill(pid, signal);
                    signalled = true;
                }
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    for (pollfd &fd : fds) {
        if (fd.fd >= 0)
            ::close(fd.fd);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    outcome.status = !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

} // namespace

Outcome run_program(const std::string &program, const std::vector<std::string> &args, const std::string &tmpdir)
{
    return run(program, args, tmpdir, 0, 0);
}

Outcome run_program_until(const std::string &program, const std::vector<std::string> &args, const std::string &tmpdir,
                          std::size_t lines, int signal)
{
    return run(program, args, tmpdir, lines, signal);
}

BackgroundProgram::BackgroundProgram(const std::string &program, const std::vector<std::string> &args,
                                     const std::string &tmpdir)
    : err_path_(tmpdir + "/background-stderr.txt")
{
    Pipe out;
    const int err = ::open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (err < 0)
        throw std::runtime_error("can't create " + err_path_);
    pid_ = spawn(program, args, environment_with("TMPDIR", tmpdir), out.write, err);
    ::close(out.write);
    ::close(err);
    out_ = out.read;
}

BackgroundProgram::~BackgroundProgram()
{
    if (pid_ > 0)
        finish(SIGKILL);
}

bool BackgroundProgram::next_line(std::string &line)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience_ms);
    for (;;) {
        if (const std::size_t end = pending_.find('\n'); end != std::string::npos) {
            line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd fd = {out_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = ::read(out_, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

Outcome BackgroundProgram::finish(int signal)
{
    Outcome outcome;
    if (pid_ <= 0)
        return outcome;
    ::kill(pid_, signal);
    char buffer[4096];
    for (ssize_t n; (n = ::read(out_, buffer, sizeof buffer)) > 0;)
        pending_.append(buffer, static_cast<std::size_t>(n));
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    ::close(out_);
    out_ = -1;
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = pending_;
    std::FILE *err = std::fopen(err_path_.c_str(), "r");
    for (int c; err != nullptr && (c = std::fgetc(err)) != EOF;)
        outcome.err.push_back(static_cast<char>(c));
    if (err != nullptr)
        std::fclose(err);
    return outcome;
}

SimProcess::SimProcess(const std::vector<std::string> &flags)
{
    Pipe out;
    int null_err = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    pid_ = spawn(ZELMIC_SIM_PROGRAM, flags, environment_with("", ""), out.write, null_err);
    ::close(out.write);
    ::close(null_err);
    out_ = out.read;

    // The path is the first line; wait for it, not for a fixed time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience_ms);
    while (path_.empty() || path_.back() != '\n') {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd fd = {out_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            break;
        char c;
        if (::read(out_, &c, 1) != 1)
            break;
        path_.push_back(c);
    }
    if (path_.empty() || path_.back() != '\n') {
        stop();
        throw std::runtime_error("zelmic-sim printed no device path");
    }
    path_.pop_back();
}

SimProcess::~SimProcess()
{
    if (pid_ > 0)
        stop();
}

int SimProcess::stop()
{
    if (pid_ <= 0)
        return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    ::close(out_);
    out_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TempDir::TempDir()
{
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/zelmic-tool-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // One level of subdirectories is enough for what the tool can leave.
    for (const std::string &name : entries()) {
        const std::string entry = path_ + "/" + name;
        if (::unlink(entry.c_str()) != 0) {
            if (DIR *dir = ::opendir(entry.c_str())) {
                while (dirent *inner = ::readdir(dir)) {
                    if (std::strcmp(inner->d_name, ".") != 0 && std::strcmp(inner->d_name, "..") != 0)
                        ::unlink((entry + "/" + inner->d_name).c_str());
                }
                ::closedir(dir);
            }
            ::rmdir(entry.c_str());
        }
    }
    ::rmdir(path_.c_str());
}

std::vector<std::string> TempDir::entries() const
{
    std::vector<std::string> names;
    if (DIR *dir = ::opendir(path_.c_str())) {
        while (dirent *entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    return names;
}

} // namespace tooltest

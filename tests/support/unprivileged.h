// Another user, for the tests of what is refused to a user who may not: CI
// runs the suites as root, and root opens every device, so such a test runs
// its subject as nobody: a forked child that gives up root for good, or a
// program started through setpriv.
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace testsupport {

// nobody and nogroup on Debian, and the overflow ids the kernel maps any
// unknown user to elsewhere.
constexpr uid_t unprivileged_uid = 65534;
constexpr gid_t unprivileged_gid = 65534;

inline bool running_as_root() { return ::geteuid() == 0; }

// In a forked child: drop every group and become nobody, real, effective and
// saved ids alike, so nothing can take root back. False if any step failed.
inline bool become_unprivileged()
{
    return ::setgroups(0, nullptr) == 0 && ::setresgid(unprivileged_gid, unprivileged_gid, unprivileged_gid) == 0 &&
           ::setresuid(unprivileged_uid, unprivileged_uid, unprivileged_uid) == 0;
}

// Whether nobody may run program: a build tree under a private home is out
// of its reach.
inline bool reachable_unprivileged(const std::string &program)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0)
        ::_exit(become_unprivileged() && ::access(program.c_str(), X_OK) == 0 ? 0 : 1);
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The program and arguments that run program with args as nobody when the
// test runs as root, and as the test's own user otherwise. Where nobody can't
// reach the program, it runs as root stripped of every capability: the file
// permissions then bind root as they bind any user.
struct Command {
    std::string program;
    std::vector<std::string> args;
};

inline Command unprivileged(const std::string &program, const std::vector<std::string> &args)
{
    if (!running_as_root())
        return {program, args};
    Command command{"/usr/bin/setpriv", {}};
    if (reachable_unprivileged(program))
        command.args = {"--reuid=" + std::to_string(unprivileged_uid), "--regid=" + std::to_string(unprivileged_gid),
                        "--clear-groups"};
    else
        command.args = {"--bounding-set=-all", "--inh-caps=-all"};
    command.args.push_back("--");
    command.args.push_back(program);
    command.args.insert(command.args.end(), args.begin(), args.end());
    return command;
}

} // namespace testsupport

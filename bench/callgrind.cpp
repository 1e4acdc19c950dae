/*
 * Forks the calling program under valgrind twice with different loop counts and turns the two
 * instruction totals into a cost per exchange. Each run writes its profile into a fresh temporary
 * directory, and the total is read from it once the child has exited. A run that can't start or
 * whose child fails counts as -1, which per_exchange turns into false.
 */
#include "callgrind.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace bench::callgrind {
namespace {

// Run the child under callgrind; its instruction total, or -1.
long long count(const char *self, const char *kind, std::uint32_t size, const char *function, std::uint32_t n)
{
    char directory[] = "/tmp/zelmicspi-callgrind-XXXXXX";
    if (::mkdtemp(directory) == nullptr)
        return -1;
    const std::string out = std::string(directory) + "/callgrind.out";
    const std::string out_flag = "--callgrind-out-file=" + out;
    // Collection starts off and flips on entering and leaving a matching function; the stars let
    // the bare name match inside a full signature.
    const std::string toggle = std::string("--toggle-collect=*") + function + "*";
    const std::string size_text = std::to_string(size);
    const std::string n_text = std::to_string(n);
    // The array holds bare pointers, so the strings behind them must stay alive as named locals
    // until execvp.
    std::vector<const char *> args = {"valgrind", "--tool=callgrind", "--quiet", "--collect-atstart=no",
                                      toggle.c_str(), out_flag.c_str(), self, child_flag, kind,
                                      size_text.c_str(), n_text.c_str(), nullptr};
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        ::execvp("valgrind", const_cast<char *const *>(args.data()));
        // Reached only when exec fails. _Exit skips the exit handlers and stdio buffers inherited
        // from the parent, and the non-zero status makes the parent return -1.
        std::_Exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    long long total = -1;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        std::ifstream file(out);
        for (std::string line; std::getline(file, line);) {
            if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0) {
                std::istringstream fields(line.substr(line.find(':') + 1));
                fields >> total;
                break;
            }
        }
    }
    std::remove(out.c_str());
    ::rmdir(directory);
    return total;
}

} // namespace

bool per_exchange(const char *self, const char *kind, std::uint32_t size, const char *function, double &per)
{
    const long long first = count(self, kind, size, function, first_count);
    const long long second = count(self, kind, size, function, second_count);
    // Nothing counted means the function was never entered under its name.
    if (first <= 0 || second <= first)
        return false;
    // Totals of 350000 for 100 exchanges and 850000 for 300 give 500000 / 200 = 2500.
    per = static_cast<double>(second - first) / static_cast<double>(second_count - first_count);
    return true;
}

} // namespace bench::callgrind

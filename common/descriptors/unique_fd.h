// A POSIX file descriptor that one object owns and closes when it goes, so
// that no path out of a function leaks it.
#pragma once

#include <unistd.h>

#include <utility>

namespace zelmic {

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) noexcept : fd_(fd) {}
    ~UniqueFd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;

    int get() const noexcept { return fd_; }
    // Hand the descriptor on: this object closes it no longer.
    int release() noexcept { return std::exchange(fd_, -1); }

private:
    int fd_;
};

} // namespace zelmic

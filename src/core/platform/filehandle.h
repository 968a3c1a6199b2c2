#pragma once

#include <utility>

#include <unistd.h>

// A file descriptor that closes itself. The walks and writes that must not be
// led elsewhere by a rename hold on to what they opened through one of these.
class FileHandle
{
public:
    explicit FileHandle(int fd = -1) : fd(fd) {}
    FileHandle(FileHandle &&other) noexcept : fd(std::exchange(other.fd, -1)) {}
    FileHandle &operator=(FileHandle &&other) noexcept
    {
        std::swap(fd, other.fd);
        return *this;
    }
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    ~FileHandle()
    {
        if (fd >= 0)
            ::close(fd);
    }

    int get() const { return fd; }
    // Gives the descriptor up, for a close whose result counts.
    int release() { return std::exchange(fd, -1); }
    bool isOpen() const { return fd >= 0; }

private:
    int fd;
};

#include "AddressBlock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace orvane::test {

namespace {

// Second octets 100, 103, ..., 145 (each with its two companions) and every third
// octet: 4096 blocks, apart from the fixed addresses some tests still use (127.0.x.x,
// 127.1x.x.x, the 127.6x to 127.9x of parser inputs, 127.15x and up).
constexpr int kFirstSecond = 100;
constexpr int kSeconds = 16;
constexpr int kSecondStep = 3;
constexpr int kBlocks = kSeconds * 256;

// Every process must find the same lock files, so this is /tmp itself, not TMPDIR.
constexpr const char* kLockFolder = "/tmp/orvane-test-address-blocks";

std::string Dotted(int second, int third, int host)
{
    return "127." + std::to_string(second) + "." + std::to_string(third) + "." + std::to_string(host);
}

// An open, locked file descriptor for block `index`, or -1 when another process holds it.
int TryLock(int index, std::string& problem)
{
    const int second = kFirstSecond + (index / 256) * kSecondStep;
    const std::string path = std::string(kLockFolder) + "/" + Dotted(second, index % 256, 0);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        problem = path + ": " + std::strerror(errno);
        return -1;
    }
    // Other users' test runs share the folder: leave the file open to them.
    fchmod(fd, 0666);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

AddressBlock::AddressBlock()
{
    mkdir(kLockFolder, 01777);
    chmod(kLockFolder, 01777);
    std::string problem = "all are taken";
    // Start where this process's id points, so processes started together rarely try the
    // same blocks first.
    const int start = static_cast<int>(getpid() % kBlocks);
    for (int step = 0; step < kBlocks; ++step) {
        const int index = (start + step) % kBlocks;
        lock_ = TryLock(index, problem);
        if (lock_ >= 0) {
            second_ = kFirstSecond + (index / 256) * kSecondStep;
            third_ = index % 256;
            return;
        }
    }
    ADD_FAILURE() << "no free loopback address block: " << problem;
}

AddressBlock::~AddressBlock()
{
    if (lock_ >= 0)
        close(lock_);
}

AddressBlock::AddressBlock(AddressBlock&& other) noexcept
    : lock_(other.lock_), second_(other.second_), third_(other.third_)
{
    other.lock_ = -1;
}

std::string AddressBlock::Address(int host) const
{
    return Dotted(second_, third_, host);
}

std::string AddressBlock::ZeroConf(int host) const
{
    return Dotted(second_ + 1, third_, host);
}

std::string AddressBlock::Wireless(int host) const
{
    return Dotted(second_ + 2, third_, host);
}

std::string AddressBlock::Range(int prefixLength) const
{
    return Address(0) + "/" + std::to_string(prefixLength);
}

std::uint32_t AddressBlock::Base() const
{
    return (127u << 24) | (static_cast<std::uint32_t>(second_) << 16) | (static_cast<std::uint32_t>(third_) << 8);
}

const AddressBlock& Block(int block)
{
    static std::mutex lock;
    static std::map<int, std::unique_ptr<AddressBlock>> blocks;
    std::lock_guard guard(lock);
    std::unique_ptr<AddressBlock>& held = blocks[block];
    if (!held)
        held = std::make_unique<AddressBlock>();
    return *held;
}

std::string Loopback(int block, int host)
{
    return Block(block).Address(host);
}

}  // namespace orvane::test

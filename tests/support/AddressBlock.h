#pragma once

// Loopback addresses for tests that run devices. Each block is one /24 of 127.0.0.0/8
// that no other test process on this machine holds at the same time, so test
// executables, and the one-test processes gtest_discover_tests makes, run side by side
// (ctest -j) without two of them serving the same address. A block is held by a lock
// on a file in /tmp for as long as its object lives; the kernel drops the lock when
// the process ends, however it ends.
//
// The simulator gives a device's zero-conf address one step up in the second octet and
// its wireless address two steps up (127.s+1.t.h and 127.s+2.t.h for a device on
// 127.s.t.h), so a block holds those two companion /24s too.

#include <cstdint>
#include <string>

namespace orvane::test {

class AddressBlock {
public:
    // Takes the first free block; fails the calling test when none is free.
    AddressBlock();
    ~AddressBlock();
    AddressBlock(AddressBlock&& other) noexcept;
    AddressBlock& operator=(AddressBlock&&) = delete;
    AddressBlock(const AddressBlock&) = delete;
    AddressBlock& operator=(const AddressBlock&) = delete;

    // "127.s.t.<host>"
    std::string Address(int host) const;
    // The companions: "127.s+1.t.<host>" and "127.s+2.t.<host>".
    std::string ZeroConf(int host) const;
    std::string Wireless(int host) const;
    // "127.s.t.0/<prefixLength>" (prefixLength 24 or more).
    std::string Range(int prefixLength = 24) const;
    // 127.s.t.0 as a number in host order (the network generator's base).
    std::uint32_t Base() const;
    // s and t, for a test that gives an address octet by octet.
    int Second() const { return second_; }
    int Third() const { return third_; }

private:
    int lock_ = -1;
    int second_ = 0;
    int third_ = 0;
};

// The test's own block number `block`: a test numbers the blocks it uses (0, 1, 2, ...)
// and the first use of a number in this process takes a free AddressBlock for it, held
// until the process ends. Tests run one after another in one process may share a number.
const AddressBlock& Block(int block);
// "127.s.t.<host>" of the test's block `block`.
std::string Loopback(int block, int host);

}  // namespace orvane::test

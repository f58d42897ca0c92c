#pragma once

// Growable byte buffer of the HTTP client: bytes are appended at the back and
// consumed from the front, and a NUL byte always follows the last written byte, so
// the unread part can be handed to text functions directly.
//
// Invariant: ReadOffset() + Length() == WriteOffset() <= Capacity() - 1, and the
// byte at WriteOffset() is 0.
//
// The growth, compaction and shrink arithmetic below is part of the behaviour
// (memory use of long-lived request objects depends on it), so keep it exact.
//
// Threads: not synchronised; one owner at a time.

#include <cstdint>
#include <string_view>

namespace orvane {

class ByteBuffer {
public:
    // Consume(kAll) drops every unread byte.
    static constexpr std::uint32_t kAll = 0xFFFFFFFFu;
    // A buffer with more capacity than this gives memory back when consumed from.
    static constexpr std::uint32_t kShrinkThreshold = 307200;

    explicit ByteBuffer(std::uint32_t initialSize);
    ~ByteBuffer();
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    // Makes the buffer hold exactly these bytes. False (buffer unchanged) when the
    // storage cannot grow.
    bool Assign(const void* bytes, std::uint32_t length);
    // Appends after the write offset. False (buffer unchanged) when it cannot grow.
    bool Append(const void* bytes, std::uint32_t length);
    bool Append(std::string_view text) { return Append(text.data(), static_cast<std::uint32_t>(text.size())); }
    // Drops n bytes from the front; kAll or more than is unread empties the buffer.
    void Consume(std::uint32_t n);
    // Makes the buffer hold `length` bytes counted from the start of the storage,
    // whatever they are; used after writing into Storage() directly.
    bool SetLength(std::uint32_t length);

    // The unread bytes, NUL-terminated.
    const char* Data() const { return data_ + readOffset_; }
    char* Data() { return data_ + readOffset_; }
    std::uint32_t Length() const { return unreadLength_; }
    bool Empty() const { return unreadLength_ == 0; }
    std::string_view View() const { return {Data(), unreadLength_}; }

    // The whole storage from its first byte, Capacity() bytes long.
    char* Storage() { return data_; }

    std::uint32_t Capacity() const { return capacity_; }
    std::uint32_t ReadOffset() const { return readOffset_; }
    std::uint32_t WriteOffset() const { return writeOffset_; }
    std::uint32_t InitialSize() const { return initialSize_; }
    std::uint32_t CompactionThreshold() const { return compactionThreshold_; }

private:
    // Makes room for `length` more bytes after the write offset.
    bool Reserve(std::uint32_t length);

    char* data_ = nullptr;
    std::uint32_t capacity_ = 0;
    std::uint32_t unreadLength_ = 0;
    std::uint32_t readOffset_ = 0;
    std::uint32_t writeOffset_ = 0;
    std::uint32_t initialSize_ = 0;
    std::uint32_t shrinkThreshold_ = kShrinkThreshold;
    std::uint32_t compactionThreshold_ = 0;
};

}  // namespace orvane

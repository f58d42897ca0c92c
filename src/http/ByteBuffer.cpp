#include "http/ByteBuffer.h"

#include <cstdlib>
#include <cstring>

namespace orvane {

namespace {

// Every buffer points at real storage, even when its allocation failed, so Data()
// is always a valid empty text.
char g_emptyStorage[1] = {0};

}  // namespace

ByteBuffer::ByteBuffer(std::uint32_t initialSize) : initialSize_(initialSize), compactionThreshold_(initialSize / 2)
{
    const std::uint32_t size = initialSize == 0 ? 1 : initialSize;
    data_ = static_cast<char*>(std::malloc(size));
    if (data_ != nullptr) {
        capacity_ = size;
        data_[0] = 0;
    } else {
        data_ = g_emptyStorage;
    }
}

ByteBuffer::~ByteBuffer()
{
    if (data_ != g_emptyStorage)
        std::free(data_);
}

bool ByteBuffer::Reserve(std::uint32_t length)
{
    const std::uint64_t needed = std::uint64_t{writeOffset_} + length + 1;
    if (capacity_ >= needed)
        return true;
    // Grow by the current capacity, the bytes asked for and a kilobyte, then add the
    // low five bits once more; the compaction threshold follows the grown size.
    const std::uint64_t a = std::uint64_t{capacity_} + writeOffset_ + length + 1 + 1024;
    const std::uint64_t newCapacity = a + (a % 32);
    if (newCapacity > 0xFFFFFFFFu)
        return false;
    char* old = data_ == g_emptyStorage ? nullptr : data_;
    char* grown = static_cast<char*>(std::realloc(old, static_cast<std::size_t>(newCapacity)));
    if (grown == nullptr)
        return false;
    if (old == nullptr)
        grown[0] = 0;
    data_ = grown;
    capacity_ = static_cast<std::uint32_t>(newCapacity);
    compactionThreshold_ = static_cast<std::uint32_t>(a / 2);
    return true;
}

bool ByteBuffer::Assign(const void* bytes, std::uint32_t length)
{
    const std::uint32_t savedRead = readOffset_, savedWrite = writeOffset_, savedUnread = unreadLength_;
    readOffset_ = writeOffset_ = unreadLength_ = 0;
    if (!Reserve(length)) {
        readOffset_ = savedRead;
        writeOffset_ = savedWrite;
        unreadLength_ = savedUnread;
        return false;
    }
    if (length > 0)
        std::memmove(data_, bytes, length);
    unreadLength_ = writeOffset_ = length;
    data_[writeOffset_] = 0;
    return true;
}

bool ByteBuffer::Append(const void* bytes, std::uint32_t length)
{
    if (length == 0)
        return true;
    if (!Reserve(length))
        return false;
    std::memcpy(data_ + writeOffset_, bytes, length);
    writeOffset_ += length;
    unreadLength_ += length;
    data_[writeOffset_] = 0;
    return true;
}

void ByteBuffer::Consume(std::uint32_t n)
{
    if (n == kAll)
        n = unreadLength_;
    if (std::uint64_t{readOffset_} + n >= writeOffset_) {
        unreadLength_ = readOffset_ = writeOffset_ = 0;
        if (capacity_ > 0)
            data_[0] = 0;
        return;
    }
    unreadLength_ -= n;
    readOffset_ += n;
    if (readOffset_ > compactionThreshold_) {
        std::memmove(data_, data_ + readOffset_, unreadLength_);
        readOffset_ = 0;
        writeOffset_ = unreadLength_;
        data_[writeOffset_] = 0;
    }
    if (capacity_ > shrinkThreshold_) {
        // Give memory back: keep only the unread bytes, rounded by their low five bits.
        const std::uint32_t b = unreadLength_ + (unreadLength_ % 32);
        if (b > unreadLength_) {
            char* smaller = static_cast<char*>(std::malloc(b));
            if (smaller == nullptr)
                return;  // keep the large storage; nothing is lost
            std::memcpy(smaller, data_ + readOffset_, unreadLength_);
            smaller[unreadLength_] = 0;
            std::free(data_);
            data_ = smaller;
            capacity_ = b;
            readOffset_ = 0;
            writeOffset_ = unreadLength_;
        }
    }
}

bool ByteBuffer::SetLength(std::uint32_t length)
{
    // Room is kept for the terminating NUL as well, so the invariant holds even when
    // the length equals the capacity.
    if (std::uint64_t{capacity_} < std::uint64_t{length} + 1) {
        const std::uint64_t newCapacity = std::uint64_t{length} + (length % 32) + 1024;
        if (newCapacity > 0xFFFFFFFFu)
            return false;
        char* old = data_ == g_emptyStorage ? nullptr : data_;
        char* grown = static_cast<char*>(std::realloc(old, static_cast<std::size_t>(newCapacity)));
        if (grown == nullptr)
            return false;
        data_ = grown;
        capacity_ = static_cast<std::uint32_t>(newCapacity);
        compactionThreshold_ = static_cast<std::uint32_t>((std::uint64_t{length} + 1024) / 2);
    }
    readOffset_ = 0;
    unreadLength_ = writeOffset_ = length;
    data_[writeOffset_] = 0;
    return true;
}

}  // namespace orvane

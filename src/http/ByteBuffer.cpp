#include "http/ByteBuffer.h"

#include <cstdlib>
#include <cstring>

namespace orvane {

namespace {

// Every buffer points at real storage, even when its allocation failed, so Data()
// is always a valid empty text.
char g_emptyStorage[1] = {0};

}  // namespace

ByteBuffer::ByteBuffer(std::uint32_t initialSize)
    : m_initialSize(initialSize), m_compactionThreshold(initialSize / 2) {
    const std::uint32_t size = initialSize == 0 ? 1 : initialSize;
    m_data = static_cast<char*>(std::malloc(size));
    if (m_data != nullptr) {
        m_capacity = size;
        m_data[0] = 0;
    } else {
        m_data = g_emptyStorage;
    }
}

ByteBuffer::~ByteBuffer() {
    if (m_data != g_emptyStorage) std::free(m_data);
}

bool ByteBuffer::Reserve(std::uint32_t length) {
    const std::uint64_t needed = std::uint64_t{m_writeOffset} + length + 1;
    if (m_capacity >= needed) return true;
    // Grow by the current capacity, the bytes asked for and a kilobyte, then add the
    // low five bits once more; the compaction threshold follows the grown size.
    const std::uint64_t a = std::uint64_t{m_capacity} + m_writeOffset + length + 1 + 1024;
    const std::uint64_t newCapacity = a + (a % 32);
    if (newCapacity > 0xFFFFFFFFu) return false;
    char* old = m_data == g_emptyStorage ? nullptr : m_data;
    char* grown = static_cast<char*>(std::realloc(old, static_cast<std::size_t>(newCapacity)));
    if (grown == nullptr) return false;
    if (old == nullptr) grown[0] = 0;
    m_data = grown;
    m_capacity = static_cast<std::uint32_t>(newCapacity);
    m_compactionThreshold = static_cast<std::uint32_t>(a / 2);
    return true;
}

bool ByteBuffer::Assign(const void* bytes, std::uint32_t length) {
    const std::uint32_t savedRead = m_readOffset, savedWrite = m_writeOffset, savedUnread = m_unreadLength;
    m_readOffset = m_writeOffset = m_unreadLength = 0;
    if (!Reserve(length)) {
        m_readOffset = savedRead;
        m_writeOffset = savedWrite;
        m_unreadLength = savedUnread;
        return false;
    }
    if (length > 0) std::memmove(m_data, bytes, length);
    m_unreadLength = m_writeOffset = length;
    m_data[m_writeOffset] = 0;
    return true;
}

bool ByteBuffer::Append(const void* bytes, std::uint32_t length) {
    if (length == 0) return true;
    if (!Reserve(length)) return false;
    std::memcpy(m_data + m_writeOffset, bytes, length);
    m_writeOffset += length;
    m_unreadLength += length;
    m_data[m_writeOffset] = 0;
    return true;
}

void ByteBuffer::Consume(std::uint32_t n) {
    if (n == kAll) n = m_unreadLength;
    if (std::uint64_t{m_readOffset} + n >= m_writeOffset) {
        m_unreadLength = m_readOffset = m_writeOffset = 0;
        if (m_capacity > 0) m_data[0] = 0;
        return;
    }
    m_unreadLength -= n;
    m_readOffset += n;
    if (m_readOffset > m_compactionThreshold) {
        std::memmove(m_data, m_data + m_readOffset, m_unreadLength);
        m_readOffset = 0;
        m_writeOffset = m_unreadLength;
        m_data[m_writeOffset] = 0;
    }
    if (m_capacity > m_shrinkThreshold) {
        // Give memory back: keep only the unread bytes, rounded by their low five bits.
        const std::uint32_t b = m_unreadLength + (m_unreadLength % 32);
        if (b > m_unreadLength) {
            char* smaller = static_cast<char*>(std::malloc(b));
            if (smaller == nullptr) return;  // keep the large storage; nothing is lost
            std::memcpy(smaller, m_data + m_readOffset, m_unreadLength);
            smaller[m_unreadLength] = 0;
            std::free(m_data);
            m_data = smaller;
            m_capacity = b;
            m_readOffset = 0;
            m_writeOffset = m_unreadLength;
        }
    }
}

bool ByteBuffer::SetLength(std::uint32_t length) {
    // Room is kept for the terminating NUL as well, so the invariant holds even when
    // the length equals the capacity.
    if (std::uint64_t{m_capacity} < std::uint64_t{length} + 1) {
        const std::uint64_t newCapacity = std::uint64_t{length} + (length % 32) + 1024;
        if (newCapacity > 0xFFFFFFFFu) return false;
        char* old = m_data == g_emptyStorage ? nullptr : m_data;
        char* grown = static_cast<char*>(std::realloc(old, static_cast<std::size_t>(newCapacity)));
        if (grown == nullptr) return false;
        m_data = grown;
        m_capacity = static_cast<std::uint32_t>(newCapacity);
        m_compactionThreshold = static_cast<std::uint32_t>((std::uint64_t{length} + 1024) / 2);
    }
    m_readOffset = 0;
    m_unreadLength = m_writeOffset = length;
    m_data[m_writeOffset] = 0;
    return true;
}

}  // namespace orvane

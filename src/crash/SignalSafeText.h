#pragma once

// Text building that is safe inside a signal handler: no heap, no locks, no
// locale, nothing from stdio. Everything writes into caller-owned fixed buffers
// or straight to a file descriptor with write(2).

#include <cstddef>
#include <cstdint>

namespace orvane::crash {

// A broken-down date and time, computed by arithmetic alone (localtime_r may
// take locks and read time-zone files, which a signal handler must not).
struct CivilTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Seconds since 1970-01-01 00:00:00 of the time line at hand (shift by the UTC
// offset first for local time) as a proleptic Gregorian date and time.
CivilTime CivilTimeFromSeconds(std::int64_t seconds);

// Appends to a fixed character buffer; text that does not fit is cut off and
// Overflowed() tells. The buffer always stays NUL-terminated.
class FixedText {
public:
    FixedText(char* buffer, std::size_t capacity);

    FixedText& Append(const char* text);
    FixedText& Append(const char* text, std::size_t length);
    FixedText& AppendChar(char c);
    FixedText& AppendDecimal(std::int64_t value, int minimumDigits = 1);
    FixedText& AppendUnsigned(std::uint64_t value, int minimumDigits = 1);
    // "0x" followed by at least `minimumDigits` lower-case hex digits.
    FixedText& AppendHex(std::uint64_t value, int minimumDigits = 1);

    const char* Text() const { return buffer_; }
    std::size_t Length() const { return length_; }
    bool Overflowed() const { return overflowed_; }
    void Clear();

private:
    char* buffer_;
    std::size_t capacity_;
    std::size_t length_ = 0;
    bool overflowed_ = false;
};

// "<folder>/<module>-YYYYMMDD-HHMMSS.dmp". False when it does not fit.
bool FormatDumpPath(char* out, std::size_t capacity, const char* folder, const char* module, const CivilTime& time);

// write(2) until every byte is out or an error other than EINTR.
bool WriteAll(int fd, const char* data, std::size_t length);
std::size_t TextLength(const char* text);

}  // namespace orvane::crash

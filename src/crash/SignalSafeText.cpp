/*
 * Heap-free helpers used from the crash handler. FixedText builds NUL-terminated text in a
 * caller's buffer and records any truncation, and CivilTimeFromSeconds and FormatDumpPath turn
 * seconds into the dump's file name without the C library's time functions. WriteAll pushes bytes
 * out with plain write calls.
 */
#include "crash/SignalSafeText.h"

#include <unistd.h>

#include <cerrno>

namespace orvane::crash {

CivilTime CivilTimeFromSeconds(std::int64_t seconds)
{
    // Days and seconds of the day, rounding towards minus infinity for times
    // before 1970.
    std::int64_t days = seconds / 86400;
    // Worked case: -1 gives days 0 and rest -1, corrected to rest 86399 and days -1, which is
    // 23:59:59 of the day before the epoch.
    std::int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }

    // Howard Hinnant's civil_from_days: eras of 400 years starting on 1 March.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;

    CivilTime time;
    time.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    time.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    time.year = static_cast<int>(yearOfEra + era * 400 + (time.month <= 2 ? 1 : 0));
    time.hour = static_cast<int>(rest / 3600);
    time.minute = static_cast<int>(rest % 3600 / 60);
    time.second = static_cast<int>(rest % 60);
    return time;
}

FixedText::FixedText(char* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity)
{
    // A zero capacity leaves no room even for the NUL, so the text counts as overflowed from the
    // start, and Clear keeps it so.
    if (capacity_ > 0)
        buffer_[0] = '\0';
    else
        overflowed_ = true;
}

void FixedText::Clear()
{
    length_ = 0;
    overflowed_ = capacity_ == 0;
    if (capacity_ > 0)
        buffer_[0] = '\0';
}

FixedText& FixedText::Append(const char* text, std::size_t length)
{
    // Stops one short of capacity to keep room for the NUL, and the overflow flag stays set until
    // Clear: capacity 4 and "abcdef" leave "abc".
    for (std::size_t i = 0; i < length; ++i) {
        if (length_ + 1 >= capacity_) {
            overflowed_ = true;
            break;
        }
        buffer_[length_++] = text[i];
    }
    if (capacity_ > 0)
        buffer_[length_] = '\0';
    return *this;
}

FixedText& FixedText::Append(const char* text)
{
    return text != nullptr ? Append(text, TextLength(text)) : *this;
}

FixedText& FixedText::AppendChar(char c)
{
    return Append(&c, 1);
}

// Digits are produced lowest first and appended in reverse, and minimumDigits pads with leading
// zeros: 7 with 2 gives "07".
FixedText& FixedText::AppendUnsigned(std::uint64_t value, int minimumDigits)
{
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && count < 24);
    while (count < minimumDigits && count < 24)
        digits[count++] = '0';
    while (count > 0)
        AppendChar(digits[--count]);
    return *this;
}

FixedText& FixedText::AppendDecimal(std::int64_t value, int minimumDigits)
{
    // The minus sign is not counted in minimumDigits: -5 with 2 gives "-05".
    if (value < 0) {
        AppendChar('-');
        // Negate in unsigned arithmetic so the most negative value works too.
        return AppendUnsigned(0 - static_cast<std::uint64_t>(value), minimumDigits);
    }
    return AppendUnsigned(static_cast<std::uint64_t>(value), minimumDigits);
}

// Always prefixes "0x", which minimumDigits does not count: 255 with 4 gives "0x00ff".
FixedText& FixedText::AppendHex(std::uint64_t value, int minimumDigits)
{
    static const char kDigits[] = "0123456789abcdef";
    char digits[20];
    int count = 0;
    do {
        digits[count++] = kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0 && count < 20);
    while (count < minimumDigits && count < 20)
        digits[count++] = '0';
    Append("0x", 2);
    while (count > 0)
        AppendChar(digits[--count]);
    return *this;
}

bool FormatDumpPath(char* out, std::size_t capacity, const char* folder, const char* module, const CivilTime& time)
{
    FixedText text(out, capacity);
    text.Append(folder).AppendChar('/').Append(module).AppendChar('-');
    text.AppendDecimal(time.year, 4).AppendDecimal(time.month, 2).AppendDecimal(time.day, 2).AppendChar('-');
    text.AppendDecimal(time.hour, 2).AppendDecimal(time.minute, 2).AppendDecimal(time.second, 2);
    text.Append(".dmp");
    // False when any part was cut, which is how BuildDumpPath knows to try the executable's
    // folder.
    return !text.Overflowed();
}

bool WriteAll(int fd, const char* data, std::size_t length)
{
    // Loops over partial writes and retries a write interrupted by a signal; any other error
    // returns false with the rest unwritten.
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

// text must not be null; the one-argument Append checks for null before calling this.
std::size_t TextLength(const char* text)
{
    std::size_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

}  // namespace orvane::crash

/*
 * Draws a 320x180 RGB picture in memory and wraps it as a PNG file without any compression
 * library. Canvas holds the pixels: Fill paints clipped rectangles and Text builds 5x7 characters
 * out of them. SnapshotPng paints a background tinted by the seed, a bar stepping with the
 * seconds, the channel label and the UTC time of day. It then writes the IHDR, IDAT and IEND
 * chunks. The IDAT data is the filtered scanlines inside a zlib stream of stored deflate blocks.
 */
#include "devsim/Snapshot.h"

#include "devsim/FirmwareImage.h"

#include <array>
#include <string_view>
#include <vector>

namespace orvane::devsim {
namespace {

// 5x7 glyphs, one row per entry, the leftmost pixel in bit 4.
struct Glyph {
    char c;
    std::array<std::uint8_t, 7> rows;
};

constexpr Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}}, {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {' ', {0, 0, 0, 0, 0, 0, 0}},
};

class Canvas {
public:
    // Three bytes per pixel, value-initialised, so the picture is black until something is filled.
    Canvas() : pixels_(static_cast<std::size_t>(kSnapshotWidth) * kSnapshotHeight * 3) {}

    void Fill(int x0, int y0, int w, int h, std::array<std::uint8_t, 3> colour)
    {
        // Both ranges are clipped to the canvas, so rectangles that reach past an edge are cut
        // rather than written out of bounds.
        for (int y = std::max(0, y0); y < std::min(kSnapshotHeight, y0 + h); ++y)
            for (int x = std::max(0, x0); x < std::min(kSnapshotWidth, x0 + w); ++x) {
                // Row-major RGB offset: for pixel (10, 2), (2 * 320 + 10) * 3 = 1950.
                const std::size_t at = (static_cast<std::size_t>(y) * kSnapshotWidth + x) * 3;
                pixels_[at] = colour[0];
                pixels_[at + 1] = colour[1];
                pixels_[at + 2] = colour[2];
            }
    }

    // Characters missing from kGlyphs draw nothing but still take up their width.
    void Text(int x, int y, int scale, std::string_view text, std::array<std::uint8_t, 3> colour)
    {
        for (char c : text) {
            for (const Glyph& glyph : kGlyphs) {
                if (glyph.c != c)
                    continue;
                for (int row = 0; row < 7; ++row)
                    for (int column = 0; column < 5; ++column)
                        if (glyph.rows[static_cast<std::size_t>(row)] & (0x10 >> column))
                            Fill(x + column * scale, y + row * scale, scale, scale, colour);
            }
            // Five glyph columns plus one blank column, so at scale 5 the eight characters of
            // "12:34:56" span 240 pixels.
            x += 6 * scale;
        }
    }

    // Each row behind filter byte 0 (none), as PNG's image data wants it.
    std::string Scanlines() const
    {
        std::string out;
        const std::size_t row = static_cast<std::size_t>(kSnapshotWidth) * 3;
        // Each row is 960 pixel bytes plus one filter byte, so 961 * 180 = 172980 bytes in all.
        out.reserve((row + 1) * kSnapshotHeight);
        for (int y = 0; y < kSnapshotHeight; ++y) {
            out.push_back('\0');
            out.append(reinterpret_cast<const char*>(pixels_.data()) + static_cast<std::size_t>(y) * row, row);
        }
        return out;
    }

private:
    std::vector<std::uint8_t> pixels_;
};

void Put32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Frames one PNG chunk as a big-endian length, then type and data, then a checksum over type and
// data only.
void Chunk(std::string& png, std::string_view type, std::string_view data)
{
    Put32(png, static_cast<std::uint32_t>(data.size()));
    std::string typed(type);
    typed.append(data);
    png += typed;
    Put32(png, Crc32(typed));
}

// A zlib stream of stored (uncompressed) deflate blocks: no compressor needed, and any
// PNG reader takes it.
std::string StoredZlib(std::string_view data)
{
    std::string out = "\x78\x01";
    std::size_t at = 0;
    // A do-while, so even empty data yields one final block of length 0. The 172980 scanline bytes
    // become blocks of 65535, 65535 and 41910.
    do {
        const std::size_t length = std::min<std::size_t>(65535, data.size() - at);
        const bool last = at + length == data.size();
        out.push_back(last ? '\x01' : '\x00');
        out.push_back(static_cast<char>(length & 0xFF));
        out.push_back(static_cast<char>(length >> 8));
        // A stored block's header carries the length and its one's complement, each little-endian.
        out.push_back(static_cast<char>(~length & 0xFF));
        out.push_back(static_cast<char>((~length >> 8) & 0xFF));
        out.append(data.substr(at, length));
        at += length;
    } while (at < data.size());
    // Adler-32 of the uncompressed data, appended big-endian as zlib's trailer.
    std::uint32_t a = 1, b = 0;
    for (char c : data) {
        a = (a + static_cast<unsigned char>(c)) % 65521;
        b = (b + a) % 65521;
    }
    Put32(out, (b << 16) | a);
    return out;
}

// Only correct for 0 to 99; hours, minutes and seconds here stay within 0 to 59.
std::string TwoDigits(std::int64_t value)
{
    return std::string(1, static_cast<char>('0' + value / 10)) + static_cast<char>('0' + value % 10);
}

}  // namespace

std::string SnapshotPng(const std::string& seed, int channel, std::int64_t nowMs)
{
    const std::uint32_t hash = Crc32(seed);
    // Each channel is 40 plus seven bits of the hash, so 40 to 167, which keeps the white drawing
    // readable on any seed.
    const std::array<std::uint8_t, 3> background{static_cast<std::uint8_t>(40 + (hash & 0x7F)),
                                                 static_cast<std::uint8_t>(40 + ((hash >> 8) & 0x7F)),
                                                 static_cast<std::uint8_t>(40 + ((hash >> 16) & 0x7F))};
    const std::array<std::uint8_t, 3> white{255, 255, 255};
    const std::int64_t seconds = nowMs / 1000;
    Canvas canvas;
    canvas.Fill(0, 0, kSnapshotWidth, kSnapshotHeight, background);
    // A bar that steps along the bottom once a second.
    canvas.Fill(static_cast<int>(seconds % 10) * 32, kSnapshotHeight - 24, 32, 24, white);
    canvas.Text(12, 12, 4, "CH" + std::to_string(channel), white);
    // Seconds since midnight UTC; for example 45296 shows as 12:34:56.
    const std::int64_t day = seconds % 86400;
    canvas.Text(12, 80, 5, TwoDigits(day / 3600) + ":" + TwoDigits(day / 60 % 60) + ":" + TwoDigits(day % 60), white);

    std::string header;
    Put32(header, kSnapshotWidth);
    Put32(header, kSnapshotHeight);
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter choice, no interlace
    // The fixed eight-byte PNG signature.
    std::string png = "\x89PNG\r\n\x1a\n";
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", StoredZlib(canvas.Scanlines()));
    Chunk(png, "IEND", "");
    return png;
}

}  // namespace orvane::devsim

/*
 * Checks whether bytes are strict UTF-8 and converts Windows-1251 bytes to UTF-8. IsUtf8 walks
 * each lead byte, gathers the payload bits of its continuation bytes and rejects overlong,
 * surrogate and out-of-range results. Windows1251ToUtf8 maps every byte to one BMP code point, by
 * arithmetic for C0..FF and by table for 80..BF, and AppendUtf8 encodes it.
 */
#include "util/text_encoding.h"

#include <cstdint>

namespace dp {

namespace {

// Bytes 80..BF of Windows-1251; C0..FF are А..я, U+0410..U+044F.
constexpr char16_t kHigh1251[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// Encodes one BMP code point in one to three bytes; for example, U+0410 gives D0 90.
void AppendUtf8(std::string& out, char16_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

bool IsUtf8(std::string_view text) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        uint32_t code = 0;
        // C0 and C1 could only start overlong two-byte forms, and leads above F4 would exceed
        // U+10FFFF, so all of them fail.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text fails before any byte past the end is read.
        if (i + static_cast<size_t>(length) > n) return false;
        for (int k = 1; k < length; ++k) {
            const auto d = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((d & 0xC0) != 0x80) return false;
            code = (code << 6) | (d & 0x3F);
        }
        // For example, E0 80 80 decodes to 0, below 0x800, so this overlong form fails.
        if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += static_cast<size_t>(length);
    }
    return true;
}

std::string Windows1251ToUtf8(std::string_view text) {
    std::string out;
    // Cyrillic letters take two bytes each, so mostly Cyrillic text fits; the three-byte U+20xx
    // marks may still grow the string.
    out.reserve(text.size() * 2);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80)
            out += ch;
        else if (c >= 0xC0)
            AppendUtf8(out, static_cast<char16_t>(0x0410 + (c - 0xC0)));
        else
            AppendUtf8(out, kHigh1251[c - 0x80]);
    }
    return out;
}

} // namespace dp

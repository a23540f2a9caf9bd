/*
 * Converts file names between raw bytes and QString without losing a byte. fromBytes and toBytes
 * are a pair built on the UTF-8 helpers, and toBytes must undo exactly what fromBytes made. The
 * argument, URL and path functions go through that pair, so names that are not UTF-8 survive them
 * too.
 */
#include "file_names/file_names.h"

#include <filesystem>

namespace file_names {
namespace {

// Only bytes 0x80 to 0xFF are ever escaped, as smaller ones decode as ASCII: 0xFF becomes U+DCFF.
constexpr char16_t kEscapeBase = 0xDC00;

// The length of the valid UTF-8 sequence at the start of s and its code point; 0 when the first
// byte starts none (overlong forms, surrogates and values past U+10FFFF are not valid).
size_t decodeOne(std::string_view s, char32_t &code) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    size_t length = 0;
    char32_t minimum = 0;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (s.size() < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(i) & 0x3F);
    }
    // Refusing surrogates keeps the escapes unambiguous: the bytes ED B2 80 would decode to
    // U+DC80, which toBytes would turn into the single byte 0x80. Refused, they become three
    // escapes.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

void appendUtf8(std::string &out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

QString fromBytes(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        char32_t code = 0;
        const size_t length = decodeOne(bytes, code);
        if (length == 0) {
            // Only one byte is consumed, so decoding resumes at the very next one and a valid
            // character after a broken lead byte is kept.
            out += static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[0]));
            bytes.remove_prefix(1);
            continue;
        }
        if (code < 0x10000) {
            out += static_cast<char16_t>(code);
        } else {
            // Past U+FFFF a character takes two units: U+1F600 leaves 0xF600, giving D83D and
            // DE00.
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
        bytes.remove_prefix(length);
    }
    return QString::fromStdU16String(out);
}

std::string toBytes(const QString &name) {
    std::string out;
    out.reserve(static_cast<size_t>(name.size()));
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = name[i].unicode();
        // Pairs must be tested before escapes, since the second half of a real pair can lie in the
        // escape range: U+1F480 is D83D DC80.
        if (QChar::isHighSurrogate(unit) && i + 1 < n && name[i + 1].isLowSurrogate()) {
            appendUtf8(out, QChar::surrogateToUcs4(unit, name[i + 1].unicode()));
            ++i;
        } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
            out += static_cast<char>(unit - kEscapeBase);
        } else if (QChar::isSurrogate(unit)) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

QStringList arguments(int argc, char **argv) {
    QStringList list;
    for (int i = 0; i < argc; ++i) list.append(fromBytes(argv[i]));
    return list;
}

QString fromFileUrl(const QUrl &url) {
    if (!url.isLocalFile()) return {};
    // The fully encoded path is plain ASCII, so toLatin1 loses nothing and the percent-decoding
    // yields the raw bytes.
    const QByteArray path =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return fromBytes({path.constData(), static_cast<size_t>(path.size())});
}

QString absolutePath(const QString &name) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(toBytes(name), error);
    // If the absolute path can't be formed, the caller gets the name back unchanged.
    if (error) return name;
    std::string clean = absolute.lexically_normal().string();
    // "/a/b/" names the folder "/a/b".
    if (clean.size() > 1 && clean.back() == '/') clean.pop_back();
    return fromBytes(clean);
}

} // namespace file_names

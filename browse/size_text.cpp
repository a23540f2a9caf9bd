/*
 * Turns a byte count into a short decimal size with integer arithmetic alone: it picks a unit,
 * splits off three decimals and rounds half to even.
 */
#include "browse/size_text.h"

#include <cstdio>

namespace browse {

std::string sizeText(uint32_t bytes) {
    static constexpr char kPrefixes[] = "kMGTPEZY";
    const uint64_t n = bytes;
    if (n < 1000) return std::to_string(n) + " B";

    // The smallest power with fewer than four digits in front of the point.
    int k = 1;
    uint64_t unit = 1000;
    while (k < 8 && n / unit >= 1000) {
        unit *= 1000;
        ++k;
    }
    // For 1250 this gives v = 1 and r = 250, so t = 2 and m = 50: an exact tie on an even digit,
    // hence "1.2 kB".
    uint64_t v = n / unit;
    const uint64_t below = unit / 1000;
    const uint64_t r = (n / below) % 1000; // the three digits after the point
    const bool sticky = n % below != 0;    // something non-zero lies below r
    const char letter = kPrefixes[k - 1];
    char text[16];

    if (v <= 9) {
        uint64_t t = r / 100;
        const uint64_t m = r % 100;
        if (m > 50 || (m == 50 && (t % 2 == 1 || sticky))) ++t;
        // A carry out of the decimal: 9950 rounds to v = 10, which is shown without one.
        if (t == 10) {
            ++v;
            t = 0;
        }
        if (v == 10)
            std::snprintf(text, sizeof text, "%u %cB", static_cast<unsigned>(v), letter);
        else
            std::snprintf(text, sizeof text, "%u.%u %cB", static_cast<unsigned>(v),
                          static_cast<unsigned>(t), letter);
        return text;
    }
    if (r > 500 || (r == 500 && (v % 2 == 1 || sticky))) ++v;
    // Rounding 999500 makes v 1000, a fourth digit, so the next prefix takes over.
    if (v == 1000 && k < 8)
        std::snprintf(text, sizeof text, "1.0 %cB", kPrefixes[k]);
    else
        std::snprintf(text, sizeof text, "%u %cB", static_cast<unsigned>(v), letter);
    return text;
}

} // namespace browse

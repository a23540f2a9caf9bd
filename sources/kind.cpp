/*
 * Tells the kind of an input by comparing its first bytes with each known signature in turn.
 */
#include "sources/kind.h"

#include <algorithm>
#include <string_view>

namespace sources {
namespace {

bool startsWith(base::ByteSpan bytes, std::string_view tag) {
    // The size check keeps the comparison inside short inputs; the cast matters where char is
    // signed and \x97 would be negative.
    return bytes.size() >= tag.size() &&
           std::equal(tag.begin(), tag.end(), bytes.begin(),
                      [](char t, uint8_t b) { return static_cast<uint8_t>(t) == b; });
}

} // namespace

Kind kindOf(base::ByteSpan bytes) {
    if (startsWith(bytes, "\x97\x28\x03")) return Kind::ACM;
    if (startsWith(bytes, "WAVC")) return Kind::WAVC;
    if (startsWith(bytes, "OggS")) return Kind::Vorbis;
    return Kind::Unknown;
}

} // namespace sources

#include "base/bytes.h"

namespace base {
namespace {

// The buffer and the span over it in one allocation; the span is what owners see.
struct Whole {
    explicit Whole(std::vector<uint8_t> v) : bytes(std::move(v)), span(bytes) {}
    std::vector<uint8_t> bytes;
    ByteSpan span;
};

// A part, holding on to the bytes it was cut from.
struct Part {
    Part(Bytes from, ByteSpan part) : owner(std::move(from)), span(part) {}
    Bytes owner;
    ByteSpan span;
};

} // namespace

Bytes makeBytes(std::vector<uint8_t> v) {
    auto whole = std::make_shared<const Whole>(std::move(v));
    return Bytes(whole, &whole->span);
}

Bytes sliceBytes(const Bytes &bytes, size_t offset, size_t length) {
    if (!bytes) return nullptr;
    const size_t at = std::min(offset, bytes->size());
    const size_t n = std::min(length, bytes->size() - at);
    auto part = std::make_shared<const Part>(bytes, ByteSpan(bytes->subspan(at, n)));
    return Bytes(part, &part->span);
}

} // namespace base

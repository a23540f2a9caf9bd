#pragma once

// The process's heap, counted: every block malloc and its relatives hand out and take back, from
// any thread and any library (zlib, libsndfile, the C++ runtime). Linking this counter replaces
// the allocator's entry points (or, under a sanitizer, hooks into the sanitizer's allocator), so
// it goes only into the programs that measure memory.

#include <cstdint>

namespace support {

// Bytes held now, counted from when the counter started (blocks allocated before it may make
// this negative; only differences mean something).
int64_t heapInUse();

// The most held at once from construction on, above what was held at construction. One window
// at a time: each construction starts the process's peak anew.
class HeapPeak {
public:
    HeapPeak();
    int64_t above() const;

private:
    int64_t _start;
};

} // namespace support

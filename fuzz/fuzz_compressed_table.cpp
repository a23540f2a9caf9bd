// The sizes of a compressed archive read from its headers and the stretch of its stream that
// holds its table (inputs/compressed_table), on arbitrary bytes written to a file.
//
// Checks, beyond "no crash, no leak, no hang": the heap stays in proportion to what the streams
// really inflate to, whatever the lengths claim; where the whole read lists entries and the table
// is read so too, it sizes every entry listed, as the whole read does.

#include "archives/biff_data.h"
#include "base/log.h"
#include "fuzz/biff_model.h"
#include "fuzz/check.h"
#include "inputs/compressed_table.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using fuzz::require;

std::string gPath;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    base::setLogSink([](std::string_view) {});
    char dir[] = "/tmp/fuzz_compressed_table.XXXXXX";
    require(::mkdtemp(dir) != nullptr, "no folder for the archive");
    gPath = std::string(dir) + "/archive.bif";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint64_t inflatable = fuzz::inflatableBytes(data, size);
    {
        FILE *file = std::fopen(gPath.c_str(), "wb");
        require(file != nullptr, "the archive cannot be written");
        require(std::fwrite(data, 1, size, file) == size, "the archive is short");
        std::fclose(file);
    }
    std::optional<inputs::ArchiveSizes> block, stream;
    {
        // The table's bytes and the sizes made of them, and two windows of the stream.
        const fuzz::HeapBound bound(size, 64, 8 * inflatable + (1ull << 20));
        block = inputs::blockArchiveTable(gPath);
        stream = inputs::streamArchiveTable(gPath, {});
    }
    require(!block || !stream, "an archive of both forms");
    const std::optional<inputs::ArchiveSizes> &sizes = block ? block : stream;
    if (!sizes) return 0;
    BIFFData whole;
    if (!whole.setData(base::makeBytes(std::vector<uint8_t>(data, data + size)))) return 0;
    for (const BIFFFile &file : whole.strings())
        require(sizes->count(file.loc() & 0x3fff) == 1, "an entry listed has no size");
    return 0;
}

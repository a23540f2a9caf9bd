#include "acm/bit_reader.h"
#include "acm/seek_index.h"
#include "acm/stream_state.h"
#include "acm/unpackers.h"

#include <algorithm>
#include <climits>
#include <new>

using acm_detail::get_bits;
using acm_detail::kInputSlack;

namespace {

constexpr uint32_t kInputCapacity = 65536;
constexpr uint32_t kSignature = 0x032897;
constexpr uint32_t kWavTag = 0x564157; // "WAV"

// No game file comes near this many values per block (they use a few thousand); the largest
// header allows 4095 << 15, which would take half a gigabyte. Headers beyond it are refused.
constexpr uint32_t kMaxBlockValues = 1u << 22;

// Reads one header field; any failure of the bit reader makes the header invalid.
bool field(ACMStream *acm, unsigned bits, uint32_t &value) {
    const int r = get_bits(acm, bits);
    if (r < 0) return false;
    value = static_cast<uint32_t>(r);
    return true;
}

bool read_wavc_header(ACMStream *acm) {
    uint32_t v;
    if (!field(acm, 8, v) || v != 'C') return false;
    // Twelve 16-bit words after the four tag bytes make 4 + 24 = 28 bytes, the length words[6]
    // must hold, so the ACM header follows directly.
    uint32_t words[12];
    for (uint32_t &w : words)
        if (!field(acm, 16, w)) return false;
    // "V1.0" and the header length; the remaining fields are taken from the ACM header.
    return words[0] == ('V' | '1' << 8) && words[1] == ('.' | '0' << 8) && words[6] == 28;
}

bool read_header(ACMStream *acm) {
    ACMStreamInfo &h = acm->hdr;
    uint32_t tag, low, high;
    if (!field(acm, 24, tag)) return false;
    // The first byte lands in the low bits: 'W' (0x57) is the tag's lowest byte, and the fourth
    // byte, 'C', is still unread here.
    if (tag == kWavTag) {
        if (!read_wavc_header(acm)) return false;
        acm->is_wavc = true;
        if (!field(acm, 24, tag)) return false;
    }
    if (tag != kSignature) return false;
    h.signature = tag;
    if (!field(acm, 8, h.version) || h.version != 1) return false;
    if (!field(acm, 16, low) || !field(acm, 16, high)) return false;
    // Counts the values of all channels together: low = 2 and high = 1 give 65538.
    acm->value_total = low + (high << 16);
    if (acm->value_total == 0) return false;
    if (!field(acm, 16, h.header_channels) || h.header_channels < 1 || h.header_channels > 2)
        return false;
    if (!field(acm, 16, h.sample_rate) || h.sample_rate < 4096) return false;
    if (!field(acm, 4, h.col_shift)) return false;
    if (!field(acm, 12, h.row_count) || h.row_count == 0) return false;
    return (h.row_count << h.col_shift) <= kMaxBlockValues;
}

int fail(ACMStream *acm, int code) {
    // The caller keeps its handle when the open fails.
    acm->io_handle = nullptr;
    acm->io = {};
    acm_close(acm);
    return code;
}

// Opens a stream over what acm holds: its input, through io or in memory.
int open_stream(ACMStream **out, ACMStream *acm, int force_channels) {
    acm->in_own = new (std::nothrow) uint8_t[kInputCapacity + kInputSlack]();
    if (!acm->in_own) return fail(acm, ACM_ERR_OTHER);
    acm->in_buf = acm->in_own;
    acm->in_cap = kInputCapacity;

    if (!read_header(acm)) return fail(acm, ACM_ERR_NOT_ACM);

    ACMStreamInfo &h = acm->hdr;
    if (force_channels > 0)
        h.out_channels = static_cast<uint32_t>(force_channels);
    else if (!acm->is_wavc && h.header_channels < 2)
        h.out_channels = 2;
    else
        h.out_channels = h.header_channels;

    h.col_count = 1u << h.col_shift;
    acm->carry_len = 2 * h.col_count - 2;
    acm->block_values = h.row_count << h.col_shift;
    acm->block = new (std::nothrow) int32_t[acm->block_values]();
    acm->carry = new (std::nothrow) int32_t[acm->carry_len]();
    acm->indices = new (std::nothrow) int16_t[acm->block_values + acm_detail::kIndexSlack]();
    acm->codes = new (std::nothrow) uint8_t[h.col_count]();
    if (!acm->block || !acm->carry || !acm->indices || !acm->codes) return fail(acm, ACM_ERR_OTHER);
    for (uint32_t code = 0; code < 32; ++code)
        acm->column_bits[code] = acm_detail::column_bits(code, h.row_count);
    acm->clean = true;
    // Without memory for an index the stream seeks as it would without checkpoints.
    acm->index = acm_detail::SeekIndex::create(acm);
    if (acm->index) {
        acm->in_spare = new (std::nothrow) uint8_t[kInputCapacity + kInputSlack]();
        if (!acm->in_spare) {
            acm->index->release();
            acm->index = nullptr;
        }
    }
    // The packed-digit tables are compile-time constants: nothing to build here.

    *out = acm;
    return ACM_OK;
}

} // namespace

int acm_open_decoder(ACMStream **out, void *io_handle, ACMStreamIO io, int force_channels) {
    ACMStream *acm = new (std::nothrow) ACMStream{};
    if (!acm) return ACM_ERR_OTHER;
    acm->io_handle = io_handle;
    acm->io = io;
    if (io.get_length) {
        const int len = io.get_length(io_handle);
        // An unknown length (a negative answer) counts as none.
        acm->input_length = len > 0 ? static_cast<uint32_t>(len) : 0;
    }
    return open_stream(out, acm, force_channels);
}

int acm_open_memory(ACMStream **out, const uint8_t *bytes, size_t size, int force_channels) {
    ACMStream *acm = new (std::nothrow) ACMStream{};
    if (!acm) return ACM_ERR_OTHER;
    // Input offsets are counted as the input operations count them, in an int.
    acm->input_length = static_cast<uint32_t>(std::min<size_t>(size, INT_MAX));
    acm->in_memory = acm->input_length ? bytes : nullptr;
    return open_stream(out, acm, force_channels);
}

void acm_close(ACMStream *acm) {
    if (!acm) return;
    if (acm->io.close) acm->io.close(acm->io_handle);
    if (acm->index) acm->index->release();
    delete[] acm->in_own;
    delete[] acm->in_spare;
    delete[] acm->block;
    delete[] acm->carry;
    delete[] acm->indices;
    delete[] acm->codes;
    delete acm;
}

const char *acm_strerror(int code) {
    static const char *const messages[] = {
        "No error",   "ACM error",    "Cannot open file",       "Not an ACM file",     "Read error",
        "Bad format", "Corrupt file", "Unexpected end of file", "Stream not seekable",
    };
    if (code > 0 || code < -8) return "Unknown error";
    return messages[-code];
}

const ACMStreamInfo *acm_info(ACMStream *acm) {
    return &acm->hdr;
}
uint32_t acm_rate(ACMStream *acm) {
    return acm->hdr.sample_rate;
}
uint32_t acm_channels(ACMStream *acm) {
    return acm->hdr.out_channels;
}
uint32_t acm_seekable(ACMStream *acm) {
    return acm->input_length != 0;
}
uint32_t acm_raw_total(ACMStream *acm) {
    return acm->input_length;
}
uint32_t acm_pcm_total(ACMStream *acm) {
    return acm->value_total / acm->hdr.out_channels;
}

uint32_t acm_time_total(ACMStream *acm) {
    // The product needs 64 bits: 10,000,000 frames times 1000 is already past 32. At 22050 Hz they
    // give 453514 ms, rounded down.
    return static_cast<uint32_t>(uint64_t{acm_pcm_total(acm)} * 1000 / acm->hdr.sample_rate);
}

uint32_t acm_bitrate(ACMStream *acm) {
    if (acm->input_length == 0) return 13000;
    const uint32_t t = acm_time_total(acm);
    // Less than a millisecond of sound rounds to zero and would divide by zero below.
    if (t == 0) return 0;
    const uint32_t bits = acm->input_length * 8u;
    return static_cast<uint32_t>(uint64_t{bits} * 1000 / t);
}

uint32_t acm_value_total(ACMStream *acm) {
    return acm->value_total;
}

uint32_t acm_is_wavc(ACMStream *acm) {
    return acm->is_wavc;
}

int acm_first_error(ACMStream *acm, uint32_t *frame) {
    if (frame) *frame = acm->first_error_frame;
    return acm->first_error;
}

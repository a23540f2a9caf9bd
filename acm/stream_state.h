#pragma once

// The decoder's stream record, for the decoder's own files only: every other layer holds an
// ACMStream through acm/acm.h and reads it through the functions declared there.

#include "acm/acm.h"

namespace acm_detail {
class SeekIndex;
}

struct ACMStream {
    ACMStreamInfo hdr;
    uint32_t value_total;
    void *io_handle;
    ACMStreamIO io;
    uint32_t input_length;

    // The bytes the bit reader takes: in_own, into which reads through io copy, or the input
    // itself for a stream over bytes in memory (in_memory, input_length bytes), which it reads in
    // place wherever the window reader's slack lies inside them.
    const uint8_t *in_buf;
    uint8_t *in_own;
    const uint8_t *in_memory;
    uint32_t in_cap;
    uint32_t in_fill;
    uint32_t in_pos;
    uint32_t bit_count;
    uint32_t bit_word;
    uint32_t in_base;

    uint32_t block_values;
    uint32_t carry_len;
    int32_t *block;
    int32_t *carry;
    // The block as its columns' amplitude indices, column after column, and the columns' codes
    // (acm/amplitudes.h).
    int16_t *indices;
    uint8_t *codes;
    // The codes of the current block that reach past its power, one bit per code.
    uint32_t beyond_codes;

    // Most bits a column takes after its code, by code.
    uint32_t column_bits[32];
    // The amplitude table as levels: the step of the last block that reached each level, and
    // the current block's power (acm/amplitudes.h).
    uint32_t amp_steps[16];
    uint32_t amp_power;
    uint32_t amp_written; // levels some block since the first has written, one bit each

    // Seeking: the index of checkpoints, a second own buffer to read one back into, the input
    // offset at which the current run of reads began, and whether every block since then decoded
    // without reading an amplitude level that no block since then had written.
    acm_detail::SeekIndex *index;
    uint8_t *in_spare;
    uint32_t read_origin;
    bool clean;

    bool block_ready;
    bool input_ended;
    bool is_wavc;
    uint32_t values_done;
    uint32_t block_done;

    // The stream's first decoding failure, kept for the caller to report, since the reads that
    // follow it go on and return what they return: its code (0 while there is none) and the
    // frame at which the block that failed began.
    int first_error;
    uint32_t first_error_frame;
};

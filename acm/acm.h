#pragma once

// The ACM decoder: free functions over a stream record the caller holds.
// Results are 0 or positive on success, or one of the negative codes below.

#include <cstddef>
#include <cstdint>

enum : int {
    ACM_OK = 0,
    ACM_ERR_OTHER = -1,
    ACM_ERR_OPEN = -2,
    ACM_ERR_NOT_ACM = -3,
    ACM_ERR_READ = -4,
    ACM_ERR_BADFMT = -5,
    ACM_ERR_CORRUPT = -6,
    ACM_ERR_UNEXPECTED_EOF = -7,
    ACM_ERR_NOT_SEEKABLE = -8,
};

struct ACMStreamIO {
    int (*read)(void *dst, int size, int n, void *handle);
    int (*seek)(void *handle, int offset, int whence);
    int (*close)(void *handle);
    int (*get_length)(void *handle);
};

struct ACMStreamInfo {
    uint32_t out_channels;
    uint32_t sample_rate;
    uint32_t signature;
    uint32_t version;
    uint32_t header_channels;
    uint32_t col_shift;
    uint32_t col_count;
    uint32_t row_count;
};

// The decoder's stream record, opaque outside acm/ (acm/stream_state.h): its facts are read
// through the functions below.
struct ACMStream;

int acm_open_decoder(ACMStream **out, void *io_handle, ACMStreamIO io, int force_channels);
// Opens a stream over bytes in memory, which it reads in place instead of copying them into its
// input buffer: they must stay, unchanged, until acm_close. The stream reads, seeks and indexes
// as one over an input whose reads hand out as much as they are asked for; nothing is closed.
int acm_open_memory(ACMStream **out, const uint8_t *bytes, size_t size, int force_channels);
void acm_close(ACMStream *acm);
const char *acm_strerror(int code);

int acm_read(ACMStream *acm, void *buf, uint32_t size, int bigendian, int wordlen, int sgned);
int acm_read_loop(ACMStream *acm, void *buf, uint32_t size, int bigendian, int wordlen, int sgned);
int acm_seek_pcm(ACMStream *acm, uint32_t frame);

// The seek index. While a stream decodes it records checkpoints at block boundaries, so that
// acm_seek_pcm starts from the nearest one at or before its target instead of the first block.
// acm_share_index makes `publisher`, a second stream over the same bytes (typically decoding on a
// worker thread), record into `owner`'s index and seek with it from then on; recording and seeking
// take no locks. The publisher may not be in use during the call; the owner may be, on another
// thread (sharing only takes a reference to its index, which stays the same while it is open).
// Returns 0, or ACM_ERR_OTHER when the two streams' headers or lengths differ or the owner has no
// index.
int acm_share_index(ACMStream *owner, ACMStream *publisher);
// Bytes the index takes (0 without one).
size_t acm_index_size(ACMStream *acm);
// Checkpoints the index holds now, recorded by any stream that shares it (0 without one).
uint32_t acm_index_checkpoints(ACMStream *acm);

const ACMStreamInfo *acm_info(ACMStream *acm);
uint32_t acm_rate(ACMStream *acm);
uint32_t acm_channels(ACMStream *acm);
uint32_t acm_seekable(ACMStream *acm);
uint32_t acm_raw_total(ACMStream *acm);
uint32_t acm_pcm_total(ACMStream *acm);
uint32_t acm_time_total(ACMStream *acm);
uint32_t acm_bitrate(ACMStream *acm);
// Values in the whole stream, over all channels, as the header counts them.
uint32_t acm_value_total(ACMStream *acm);
// 1 when the stream began with a WAVC header, else 0.
uint32_t acm_is_wavc(ACMStream *acm);
// The stream's first decoding failure, which the reads after it do not report: its code (0 while
// there is none), and in *frame, when given, the frame at which the block that failed began.
int acm_first_error(ACMStream *acm, uint32_t *frame);
uint32_t acm_pcm_tell(ACMStream *acm);
uint32_t acm_raw_tell(ACMStream *acm);

#pragma once

// A second ACM decoder, written plainly from the format's rules, for checking the fast one in
// acm/ sample for sample: one bit at a time where the format reads one bit, one column at a time,
// the filter exactly as the rules state it. It has the same interface, results, positions and
// error codes as acm/ (over the same ACMStreamIO), and shares none of its code.
//
//   int code;
//   auto ref = support::ReferenceACM::open(&input, io, 0, &code);
//   ref->read(buf, size, bigEndian, 2, sgned);   // as acm_read
//   ref->seekPCM(frame);                          // as acm_seek_pcm

#include "acm/acm.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace support {

class ReferenceACM {
public:
    // As acm_open_decoder: nothing on failure (*code < 0), and then the caller keeps its handle.
    static std::unique_ptr<ReferenceACM> open(void *handle, ACMStreamIO io, int forceChannels,
                                              int *code);
    ~ReferenceACM();
    ReferenceACM(const ReferenceACM &) = delete;
    ReferenceACM &operator=(const ReferenceACM &) = delete;

    int read(void *buf, uint32_t size, int bigEndian, int wordLen, int sgned);
    int readLoop(void *buf, uint32_t size, int bigEndian, int wordLen, int sgned);
    int seekPCM(uint32_t frame);

    const ACMStreamInfo &info() const { return hdr_; }
    uint32_t valueTotal() const { return valueTotal_; }
    uint32_t pcmTotal() const { return valueTotal_ / hdr_.out_channels; }
    uint32_t pcmTell() const { return valuesDone_ / hdr_.out_channels; }
    uint32_t rawTell() const { return inBase_ + inPos_; }
    bool isWAVC() const { return isWAVC_; }

    // The bit reader itself, for checking the fast one's rules request by request.
    int bits(unsigned n);

    // The inverse filter over one block of rows << shift values with its carried state.
    static void transformBlock(int32_t *block, int32_t *carry, unsigned shift, unsigned rows);

private:
    ReferenceACM() = default;
    bool readHeader();
    int decodeBlock();
    int unpackColumn(int code, unsigned col);
    static void juggle(int32_t *w, int32_t *q, unsigned L, unsigned R);
    int32_t amp(int32_t index) const { return ampTable_[32768 + index]; }
    void set(unsigned row, unsigned col, int32_t index) {
        block_[row * hdr_.col_count + col] = amp(index);
    }

    ACMStreamInfo hdr_{};
    uint32_t valueTotal_ = 0;
    void *handle_ = nullptr;
    ACMStreamIO io_{};
    uint32_t inputLength_ = 0;

    std::vector<uint8_t> inBuf_;
    uint32_t inFill_ = 0;
    uint32_t inPos_ = 0;
    uint32_t bitCount_ = 0;
    uint32_t bitWord_ = 0;
    uint32_t inBase_ = 0;

    std::vector<int32_t> block_;
    std::vector<int32_t> carry_;
    std::vector<int32_t> ampTable_;

    bool blockReady_ = false;
    bool inputEnded_ = false;
    bool isWAVC_ = false;
    uint32_t valuesDone_ = 0;
    uint32_t blockDone_ = 0;
};

} // namespace support

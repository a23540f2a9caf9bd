#include "sources/open.h"

#include "acm/acm.h"
#include "base/files.h"
#include "base/log.h"
#include "sources/acm_data.h"
#include "sources/kind.h"
#include "sources/reasons.h"
#include "sources/vorbis_data.h"

#include <vorbis/vorbisfile.h>

namespace sources {
namespace {

// libvorbisfile's refusal comes first, then the ACM decoder's. Where a decoder was not asked, its
// refusal is the one it gives an input of another kind.
void logRefusal(const std::string &path, int acmError, int vorbisError) {
    base::log("Input does not appear to be an Ogg bitstream (err %d).", vorbisError);
    if (path.empty())
        base::log("WARNING: can't open acm data; %s", acm_strerror(acmError));
    else
        base::log("WARNING: can't find acm file named %s; %s", path.c_str(),
                  acm_strerror(acmError));
}

// The bytes of a file at path, or of an archive's entry when path is empty.
Opened openBytes(base::Bytes bytes, const std::string &path) {
    const Kind kind = kindOf(*bytes);
    int acmError = ACM_ERR_NOT_ACM;
    int vorbisError = OV_ENOTVORBIS;
    if (kind == Kind::Vorbis) {
        if (std::unique_ptr<SoundSource> source =
                ACMVorbisData::initWithData(bytes, path, vorbisError))
            return source;
    } else if (kind == Kind::ACM || kind == Kind::WAVC) {
        if (std::unique_ptr<SoundSource> source = ACMData::initWithData(bytes, path, acmError))
            return source;
    }
    logRefusal(path, acmError, vorbisError);
    if (bytes->empty())
        return base::Failure(
            path.empty() ? reason("__ENTRY_IS_EMPTY__") : reason("__FILE_IS_EMPTY__"), path);
    // The decoder's "Not an ACM file" would hide that Vorbis was no more the input's kind.
    if (acmError == ACM_ERR_NOT_ACM) return base::Failure(reason("__NOT_ACM_OR_VORBIS__"), path);
    return base::Failure(decoderError(acmError), path);
}

} // namespace

Opened open(const std::string &path) {
    // A named pipe without a writer would hold the read for ever.
    if (const base::Status regular = base::refuseNonRegularFile(path); !regular) {
        base::log("WARNING: can't find acm file named %s; %s", path.c_str(),
                  acm_strerror(ACM_ERR_OPEN));
        return base::Failure(regular.failure().text, path);
    }
    base::Result<std::vector<uint8_t>> read = base::readFile(path);
    if (!read) {
        logRefusal(path, ACM_ERR_OPEN, OV_ENOTVORBIS);
        return base::Failure(read.failure().text, path);
    }
    return openBytes(base::makeBytes(std::move(*read)), path);
}

Opened open(base::Bytes bytes) {
    return openBytes(bytes ? std::move(bytes) : base::makeBytes({}), {});
}

} // namespace sources

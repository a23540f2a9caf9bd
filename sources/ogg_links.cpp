#include "sources/ogg_links.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace sources {
namespace {

// The whole pages of the bytes in order, each with the offset it begins at, to visit until it
// returns false. Fed to libogg in pieces, so that it holds a page or two rather than a copy of
// the file.
template <typename Visit> void forEachPage(base::ByteSpan bytes, Visit &&visit) {
    constexpr size_t kPiece = 1 << 16;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    size_t fed = 0, at = 0;
    for (;;) {
        ogg_page page;
        const long seek = ogg_sync_pageseek(&sync, &page);
        if (seek < 0) {
            at += static_cast<size_t>(-seek);
            continue;
        }
        if (seek == 0) {
            if (fed == bytes.size()) break;
            const size_t piece = std::min(kPiece, bytes.size() - fed);
            std::memcpy(ogg_sync_buffer(&sync, static_cast<long>(piece)), bytes.data() + fed,
                        piece);
            ogg_sync_wrote(&sync, static_cast<long>(piece));
            fed += piece;
            continue;
        }
        if (!visit(page, at)) break;
        at += static_cast<size_t>(seek);
    }
    ogg_sync_clear(&sync);
}

} // namespace

size_t firstOggLinkSize(base::ByteSpan bytes) {
    std::vector<int> opening; // the logical streams the first pages begin
    bool opened = false;
    size_t end = bytes.size();
    forEachPage(bytes, [&](ogg_page &page, size_t at) {
        const int serial = ogg_page_serialno(&page);
        if (!opened && ogg_page_bos(&page)) {
            opening.push_back(serial);
            return true;
        }
        opened = true;
        // Without pages that open it the file is no stream the library takes anyway.
        if (opening.empty() || std::find(opening.begin(), opening.end(), serial) != opening.end())
            return true;
        end = at;
        return false;
    });
    return end;
}

bool beginsAsOggVorbis(base::ByteSpan bytes) {
    static constexpr uint8_t kIdentification[] = {1, 'v', 'o', 'r', 'b', 'i', 's'};
    bool vorbis = false;
    forEachPage(bytes, [&](ogg_page &page, size_t) {
        vorbis = page.body_len >= long{sizeof kIdentification} &&
                 std::memcmp(page.body, kIdentification, sizeof kIdentification) == 0;
        return false;
    });
    return vorbis;
}

} // namespace sources

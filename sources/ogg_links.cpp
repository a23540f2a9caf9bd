#include "sources/ogg_links.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace sources {

size_t firstOggLinkSize(base::ByteSpan bytes) {
    // Fed in pieces, so that libogg holds a page or two rather than a copy of the file.
    constexpr size_t kPiece = 1 << 16;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    std::vector<int> opening; // the logical streams the first pages begin
    bool opened = false;
    size_t fed = 0, at = 0, end = bytes.size();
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
        const int serial = ogg_page_serialno(&page);
        if (!opened && ogg_page_bos(&page)) {
            opening.push_back(serial);
        } else {
            opened = true;
            // Without pages that open it the file is no stream the library takes anyway.
            if (!opening.empty() &&
                std::find(opening.begin(), opening.end(), serial) == opening.end()) {
                end = at;
                break;
            }
        }
        at += static_cast<size_t>(seek);
    }
    ogg_sync_clear(&sync);
    return end;
}

} // namespace sources

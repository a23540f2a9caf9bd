/*
 * Lays a renderer's sounds end to end on one line of frames and draws them as an image. layoutOf
 * puts the entries in order, with the chosen ending straight after its entry. picture gives each
 * pixel column its range of frames through columnStart, has gather merge the peaks of the parts
 * under it, and paints the extremes, the RMS level and then the marks. columnOf turns a frame back
 * into a column for the marks and for shadePlayed, which works on an image already drawn.
 */
#include "waveform/waveform.h"

#include "playback/peaks.h"
#include "playback/renderer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>

namespace waveform {
namespace {

using Wide = unsigned __int128;

// The first frame of column x.
uint64_t columnStart(int x, uint64_t frames, int width) {
    // Rounded up: 10 frames on 4 columns start at 0, 3, 5 and 8, and x = 4 gives 10, the end of
    // the last column. The 128-bit product cannot overflow.
    return static_cast<uint64_t>((Wide{static_cast<uint64_t>(x)} * frames + (width - 1)) /
                                 static_cast<uint64_t>(width));
}

// What the frames [from, to) of the layout hold in the channels of a row (-1: all of them).
playback::Peaks::Span gather(const Layout &layout, const std::vector<uint64_t> &starts,
                             uint64_t from, uint64_t to, int channel) {
    // Low and high start inverted, so the first span read replaces both; if frames stays 0, no
    // peaks were found and the two mean nothing.
    playback::Peaks::Span all{32767, -32768, 0, 0};
    for (size_t p = 0; p < layout.parts.size(); ++p) {
        const uint64_t begin = starts[p], end = starts[p + 1];
        if (end <= from || begin >= to) continue;
        const playback::Peaks &peaks = *layout.parts[p].peaks;
        // Turned into the part's own frames: for a part at 1000 to 3000, the range 900 to 1200
        // becomes 0 to 200.
        const uint64_t a = std::max(from, begin) - begin, b = std::min(to, end) - begin;
        const auto channels = static_cast<int>(peaks.channels());
        for (int c = 0; c < channels; ++c) {
            // A mono part in a stereo picture shows in both rows.
            if (channel >= 0 && c != std::min(channel, channels - 1)) continue;
            const playback::Peaks::Span s = peaks.span(a, b, static_cast<uint32_t>(c));
            if (s.frames == 0) continue;
            all.low = std::min(all.low, s.low);
            all.high = std::max(all.high, s.high);
            all.squares += s.squares;
            all.frames += s.frames;
        }
    }
    return all;
}

// Fills rows [top, bottom] of column x.
void fillColumn(QImage &image, int x, int top, int bottom, QRgb colour) {
    // Rows are clamped to the image, and a top greater than bottom draws nothing; x is not checked
    // and must lie inside the image.
    top = std::max(top, 0);
    bottom = std::min(bottom, image.height() - 1);
    const qsizetype stride = image.bytesPerLine();
    uchar *at = image.bits() + top * stride + x * 4;
    for (int y = top; y <= bottom; ++y, at += stride) *reinterpret_cast<QRgb *>(at) = colour;
}

} // namespace

// One value more than there are parts, the last being the total: parts of 100 and 50 frames give
// 0, 100 and 150.
std::vector<uint64_t> Layout::starts() const {
    std::vector<uint64_t> at{0};
    for (const Part &part : parts) at.push_back(at.back() + part.peaks->frames());
    return at;
}

Layout layoutOf(const ACMRenderer &renderer) {
    Layout layout;
    const std::shared_ptr<const playback::PlaylistPeaks> &peaks = renderer.peaks();
    if (!peaks || peaks->entries.empty()) return layout;
    const size_t count = peaks->entries.size();
    // The entry whose ending is chosen, as the renderer ranges it: the last one's when play is
    // to end there, else the first at or after the current entry that has one.
    std::optional<size_t> owner;
    if (const int32_t state = renderer.epilogueState(); state != EpilogueNone) {
        const size_t first = state == EpilogueAtEnd ? count - 1 : renderer.currentACM();
        for (size_t i = first; i < count && !owner; ++i)
            if (peaks->epilogues[i]) owner = i;
    }
    for (size_t i = 0; i < count; ++i) {
        // Taken before the entry is added, so an ending placed earlier counts: entries of 100 and
        // 50 frames with a 20-frame ending on the first put loop index 1 at frame 120.
        if (i > 0 && i == renderer.loopIndex()) layout.loopFrame = layout.frames;
        layout.parts.push_back({peaks->entries[i], false});
        layout.frames += peaks->entries[i]->frames();
        if (owner == i) {
            layout.parts.push_back({peaks->epilogues[i], true});
            layout.frames += peaks->epilogues[i]->frames();
        }
    }
    layout.played = renderer.totalPCMPlayed() + renderer.totalEpiloguePCMPlayed();
    return layout;
}

int columnOf(uint64_t frame, uint64_t frames, int width) {
    if (frames == 0) return 0;
    // The end frame gives width, one past the last column, which suits the right edge of a range.
    return static_cast<int>(Wide{frame} * static_cast<uint64_t>(width) / frames);
}

QImage picture(const Layout &layout, QSize size, const Style &style) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(style.background);
    const int width = size.width(), height = size.height();
    if (layout.frames == 0 || width <= 0 || height <= 0) return image;
    const std::vector<uint64_t> starts = layout.starts();

    bool stereo = false;
    for (const Layout::Part &part : layout.parts) stereo |= part.peaks->channels() > 1;
    const int rows = style.channels == Channels::Each && stereo ? 2 : 1;
    // rgb() is opaque, so fillColumn can write the value unchanged into the premultiplied image.
    const QRgb wave = style.wave.rgb(), rms = style.rms.rgb();
    for (int x = 0; x < width; ++x) {
        const uint64_t from = columnStart(x, layout.frames, width);
        // A column narrower than a frame shows the frame it lies in.
        const uint64_t to = std::max(columnStart(x + 1, layout.frames, width), from + 1);
        for (int row = 0; row < rows; ++row) {
            const playback::Peaks::Span s = gather(layout, starts, from, to, rows == 2 ? row : -1);
            if (s.frames == 0) continue;
            const int top = row * height / rows, bottom = (row + 1) * height / rows - 1;
            // With a height of 64 and two rows, row 0 covers 0 to 31: sample 32767 lands on 0 and
            // -32768 on 31.
            const double centre = (top + bottom) / 2.0, half = (bottom - top) / 2.0;
            auto y = [&](double v) {
                return static_cast<int>(std::lround(centre - v * half / 32768));
            };
            const double level = std::sqrt(s.squares / static_cast<double>(s.frames));
            const int high = y(s.high), low = y(s.low);
            fillColumn(image, x, high, low, wave);
            // Held within the extremes, as a sound lying wholly on one side of zero would
            // otherwise draw its RMS band outside the wave.
            fillColumn(image, x, std::max(high, y(level)), std::min(low, y(-level)), rms);
        }
    }

    QPainter painter(&image);
    for (size_t p = 0; p < layout.parts.size(); ++p) {
        const int left = columnOf(starts[p], layout.frames, width);
        if (layout.parts[p].ending) {
            const int right = columnOf(starts[p + 1], layout.frames, width);
            painter.fillRect(left, 0, std::max(right - left, 1), height, style.ending);
        }
        if (p > 0) painter.fillRect(left, 0, 1, height, style.mark);
    }
    // Painted after the part marks, since the loop frame is also the start of a part and falls in
    // the same column.
    if (layout.loopFrame > 0)
        painter.fillRect(columnOf(layout.loopFrame, layout.frames, width), 0, 1, height,
                         style.loop);
    return image;
}

void shadePlayed(QImage &picture, const Layout &layout, const Style &style) {
    // When more was played than the layout holds, the full width is shaded: 1500 of 1000 frames on
    // 200 columns gives 300, cut to 200.
    const int played =
        std::min(columnOf(layout.played, layout.frames, picture.width()), picture.width());
    if (played <= 0) return;
    QPainter painter(&picture);
    painter.fillRect(0, 0, played, picture.height(), style.played);
}

} // namespace waveform

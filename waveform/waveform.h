#pragma once

// The picture of a document's sound, for the windows' view and the command line: from left to
// right the whole of what its renderer plays, each pixel column the lowest and the highest sample
// of the frames it covers with a lighter band of their RMS, per channel or mixed; the played part
// shaded; for a playlist the entries' boundaries, the loop point and, while an ending is chosen,
// the ending's part after the entry it follows. It is drawn from the peaks the renderer's
// background pass records (playback/peaks.h), so drawing never decodes; what is not in yet stays
// blank. QImage and QPainter draw without a display.

#include <QColor>
#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

class ACMRenderer;

namespace playback {
class Peaks;
}

namespace waveform {

// Where things lie, in frames of the whole as drawn.
struct Layout {
    struct Part {
        std::shared_ptr<const playback::Peaks> peaks;
        bool ending = false; // the chosen ending, after the entry it follows
    };
    std::vector<Part> parts; // left to right
    uint64_t frames = 0;     // of all the parts
    uint64_t loopFrame = 0;  // where play resumes when it loops; 0 for none
    uint64_t played = 0;     // frames played, shaded

    // Where each part starts, and the end.
    std::vector<uint64_t> starts() const;
};

// The layout of what the renderer plays now: its entries, the ending's part while one is chosen
// (whenever its epilogue state is not EpilogueNone), its loop point (an entry after the first,
// where play resumes when it loops) and its position. Empty for a renderer without peaks (an
// export's copy).
Layout layoutOf(const ACMRenderer &renderer);

enum class Channels { Each, Mixed };

struct Style {
    Channels channels = Channels::Each;
    QColor background{255, 255, 255};
    QColor wave{54, 84, 128};   // the extremes
    QColor rms{128, 160, 204};  // the RMS band within them
    QColor mark{0, 0, 0, 140};  // entries' boundaries
    QColor loop{196, 64, 32};   // the loop point
    QColor ending{0, 0, 0, 40}; // over the ending's part, as the slider shades it
    QColor played{0, 0, 0, 26}; // over the played part
};

// The column, of width, in which a frame of frames lies.
int columnOf(uint64_t frame, uint64_t frames, int width);

// The layout drawn at size pixels (whole pixels; the view asks for device pixels), without the
// played part.
QImage picture(const Layout &layout, QSize size, const Style &style = {});
// The played part shaded over a picture of the layout.
void shadePlayed(QImage &picture, const Layout &layout, const Style &style = {});

} // namespace waveform

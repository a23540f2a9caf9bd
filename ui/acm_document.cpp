/*
 * Turns a path and its type into a list of sounds, opens them as one renderer and relays that
 * renderer's ending state. read() installs the renderer through setRenderer() only after it has
 * opened, so a refused file leaves the current one in place. Later, epilogueAction() asks for the
 * ending, and acmEpilogueStateChanged() passes the renderer's reports on as signals.
 */
#include "ui/acm_document.h"

#include "base/log.h"
#include "file_names/file_names.h"
#include "inputs/playlist.h"
#include "settings/user_settings.h"
#include "ui/acm_document_window.h"
#include "ui/document_types.h"
#include "ui/error.h"

#include <QFileInfo>

#include <memory>
#include <string>
#include <vector>

namespace {

// A refusal told under a headline of its own with the file's name or the type in it, and why as
// its cause.
base::Failure refusal(const base::Phrase &headline, const QString &path, const QString &argument,
                      std::shared_ptr<const base::Failure> cause = {}) {
    return base::Failure(base::Text(headline, {file_names::toBytes(argument)}),
                         file_names::toBytes(path), std::move(cause));
}

} // namespace

ACMDocument::ACMDocument() {
    // The setting is truncated to an integer before the test, so 0.5 counts as off and 1.0 as on.
    setLoopSwitch(static_cast<int>(settings::UserSettings::shared().floatValue("defaultLoop")) !=
                  0);
}

ACMDocument::~ACMDocument() = default;

ACMWindow *ACMDocument::createWindow() {
    return new ACMDocumentWindow(*this);
}

base::Status ACMDocument::read(const QString &path, const QString &type) {
    std::vector<std::string> files;
    std::optional<std::vector<std::string>> epilogues;
    int64_t loopIndex = 0;

    if (type == ui::kACMType || type == ui::kWAVType) {
        files = {file_names::toBytes(path)};
    } else if (type == ui::kMUSType) {
        base::Result<inputs::Playlist> read = inputs::openPlaylist(file_names::toBytes(path));
        if (!read) {
            base::log("%s", read.failure().message().c_str());
            return refusal(ui::message("__MUS_SCRIPT_FAILED__"), path, QFileInfo(path).fileName(),
                           std::make_shared<base::Failure>(read.failure()));
        }
        files = std::move(read->files);
        // Tested before the move below empties the list; without endings, epilogues stays unset
        // instead of holding an empty list.
        _haveEpilogue = !read->epilogues.empty();
        if (_haveEpilogue) epilogues = std::move(read->epilogues);
        loopIndex = read->loop;
    } else {
        return refusal(ui::message("__ILLEGAL_FILE_TYPE__"), path, type);
    }

    // Which file did not open and why: the sound itself, or a part of the playlist.
    ACMRenderer::Made renderer = ACMRenderer::initWithPlaylist(std::move(files), epilogues);
    if (!renderer) return renderer.failure();
    setRenderer(std::move(renderer).value());
    // The loop entry and its mark need the renderer in place, so both follow setRenderer().
    if (loopIndex != 0) _renderer->setLoopIndex(static_cast<uint64_t>(loopIndex));
    if (_renderer->loopPct() > 0.0) setLoopMarkPct(_renderer->loopPct());
    return {};
}

void ACMDocument::epilogueAction() {
    if (_renderer) _renderer->doEpilogue(true);
    // setLoopSwitch() changes only the document's flag, so the renderer is told separately; unlike
    // setLoop(), this leaves the loop mark alone.
    setLoopSwitch(false);
    if (_renderer) _renderer->setDoesLoop(false);
}

void ACMDocument::acmEpilogueStateChanged(ACMRenderer *) {
    if (!_renderer || _closing) return;
    double start = 0.0;
    double end = 0.0;
    _renderer->getEpilogueStartPct(&start, &end, nullptr);
    emit positionShown(_renderer->pct());
    emit epilogueRangeChanged(start, end);
    emit epilogueStateChanged(_renderer->epilogueState());
}

#include "ui/acm_document.h"

#include "base/log.h"
#include "file_names/file_names.h"
#include "inputs/playlist.h"
#include "localization/parlandi.h"
#include "settings/user_settings.h"
#include "ui/acm_progress_slider.h"
#include "ui/document_types.h"
#include "ui/layout_registry.h"
#include "ui/string_format.h"

#include "ui_ACMDocument.h"

#include <QAbstractButton>
#include <QFileInfo>

#include <string>
#include <vector>

namespace {

const ui::LayoutRegistration kLayout(QStringLiteral("ACMDocument"),
                                     ui::uicLayout<Ui::ACMDocument>());

ui::Error skaldwickError(int code, const QString &description, const QString &path) {
    ui::Error error;
    error.domain = QStringLiteral("Skaldwick");
    error.code = code;
    error.localizedDescription = description;
    error.filePath = path;
    return error;
}

ui::Error illegalFileType(const QString &type, const QString &path) {
    const QString format = Parlandi::sharedParlandi().copyLocalizedTitle("__ILLEGAL_FILE_TYPE__");
    return skaldwickError(-1, ui::stringWithFormat(format, {type}), path);
}

// What is wrong with the playlist (or why the script could not say) is the reason.
ui::Error scriptFailed(const QString &path, const QString &reason) {
    ui::Error error = skaldwickError(
        -2,
        ui::stringWithFormat(Parlandi::sharedParlandi().copyLocalizedTitle("__MUS_SCRIPT_FAILED__"),
                             {QFileInfo(path).fileName()}),
        path);
    error.localizedFailureReason = reason;
    return error;
}

} // namespace

ACMDocument::ACMDocument() = default;

ACMDocument::~ACMDocument() = default;

bool ACMDocument::read(const QString &path, const QString &type, std::optional<ui::Error> *error) {
    std::optional<std::vector<std::string>> files;
    std::optional<std::vector<std::string>> epilogues;
    int64_t loopIndex = 0;

    if (type == ui::kACMType || type == ui::kWAVType) {
        files = std::vector<std::string>{file_names::toBytes(path)};
    } else if (type == ui::kMUSType) {
        base::Result<inputs::Playlist> read = inputs::openPlaylist(file_names::toBytes(path));
        if (!read) {
            base::log("%s", read.failure().message().c_str());
            if (error) *error = scriptFailed(path, ui::reasonText(read.failure(), path));
            return false;
        }
        files = std::move(read->files);
        _haveEpilogue = !read->epilogues.empty();
        if (_haveEpilogue) epilogues = std::move(read->epilogues);
        loopIndex = read->loop;
    } else {
        if (error) *error = illegalFileType(type, path);
        return false;
    }

    if (!files) return false;
    ACMRenderer::Made renderer =
        ACMRenderer::initWithPlaylist(std::move(*files), std::move(epilogues));
    if (!renderer) {
        // Which file did not open and why: the sound itself, or a part of the playlist.
        if (error) *error = ui::couldNotOpen(path, ui::reasonText(renderer.failure(), path));
        return false;
    }
    setRenderer(std::move(renderer).value());
    _renderer->setDelegate(this);
    if (loopIndex != 0) _renderer->setLoopIndex(static_cast<uint64_t>(loopIndex));
    return true;
}

void ACMDocument::connectLayout(QWidget *content) {
    ACMDocumentCommon::connectLayout(content);
    _epilogueStateButton = outlet<QAbstractButton>(content, "epilogueStateButton");
    _epilogueButton = outlet<QAbstractButton>(content, "epilogueButton");
    // A caption, not a control: clicks go through it.
    if (_epilogueStateButton) _epilogueStateButton->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (_epilogueButton)
        connect(_epilogueButton, &QAbstractButton::clicked, this,
                [this] { epilogueAction(_epilogueButton); });
}

void ACMDocument::windowControllerDidLoadNib(ACMWindow *windowController) {
    ACMDocumentCommon::windowControllerDidLoadNib(windowController);
    setAmp(nullptr);
    if (_progress) {
        _progress->setDoubleValue(0.0);
        if (_renderer && _renderer->loopPct() > 0.0) _progress->setLoopPct(_renderer->loopPct());
    }
    if (!_haveEpilogue) {
        delete _epilogueButton.data();
        // Without epilogues the state never changes, so its empty row is not shown either.
        if (_epilogueStateButton) _epilogueStateButton->hide();
    }
    if (_epilogueStateButton) _epilogueStateButton->setText(QString());

    const bool loops =
        static_cast<int>(settings::UserSettings::shared().floatValue("defaultLoop")) != 0;
    if (_renderer) _renderer->setDoesLoop(loops);
    if (_loopButton) _loopButton->setChecked(loops);

    // As tall as its rows need: the window grows only sideways.
    if (windowController) windowController->setFixedHeight(windowController->sizeHint().height());
}

void ACMDocument::epilogueAction(QObject *) {
    if (_renderer) _renderer->doEpilogue(true);
    if (_loopButton) _loopButton->setChecked(false);
    if (_renderer) _renderer->setDoesLoop(false);
}

void ACMDocument::acmEpilogueStateChanged(ACMRenderer *) {
    if (!_renderer || !_progress || _closing) return;
    double start = 0.0;
    double end = 0.0;
    _renderer->getEpilogueStartPct(&start, &end, nullptr);
    _progress->setDoubleValue(_renderer->pct());
    _progress->setEpilogueStartPct(start, end);

    const int32_t state = _renderer->epilogueState();
    const bool pending = state == EpilogueWillPlay || state == EpiloguePlaying;
    if (_epilogueButton) _epilogueButton->setEnabled(!pending);
    if (!_epilogueStateButton) return;
    if (state == EpilogueWillPlay)
        Parlandi::sharedParlandi().localizeObject(_epilogueStateButton,
                                                  QStringLiteral("__EPILOGUE_WILL_PLAY__"));
    else if (state == EpiloguePlaying)
        Parlandi::sharedParlandi().localizeObject(_epilogueStateButton,
                                                  QStringLiteral("__EPILOGUE_PLAYING__"));
    else
        _epilogueStateButton->setText(QString());
}

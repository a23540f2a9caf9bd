#include "ui/biff_document.h"

#include "archives/key_data.h"
#include "archives/tlk_data.h"
#include "browse/size_text.h"
#include "file_names/file_names.h"
#include "localization/parlandi.h"
#include "settings/user_settings.h"
#include "ui/application_identifier.h"
#include "ui/document_controller.h"
#include "ui/document_types.h"
#include "ui/double_slider.h"
#include "ui/layout_registry.h"
#include "ui/string_format.h"

#include "ui_BIFFDocument.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>

#include <cmath>
#include <mutex>
#include <thread>

namespace {

const ui::LayoutRegistration kLayout("BIFFDocument", ui::uicLayout<Ui::BIFFDocument>());

constexpr uint32_t kFileIndexMask = 0x3fff;
constexpr int kProgressSteps = 1000; // the indicator's range for 0.0 to 1.0

// A parse the game has nothing for is complete: the progress then still reaches its end.
double progressOf(const ParseProgress *parse) {
    return parse ? parse->loaded() : 1.0;
}

// "defaultLoopBIFF" truncated toward zero; looping when its low 8 bits are not all zero.
bool loopsByDefault(float setting) {
    const double whole = std::trunc(static_cast<double>(setting));
    if (!(std::fabs(whole) < 9.0e18)) return false;
    return (static_cast<int64_t>(whole) & 0xff) != 0;
}

} // namespace

BIFFDocument::BIFFDocument() = default;

BIFFDocument::~BIFFDocument() {
    _stopTimer();
    // The window outlives this part of the document for a moment; its table must not call in.
    if (_table) {
        _table->setDelegate(nullptr);
        _table->setDataSource(nullptr);
    }
}

bool BIFFDocument::readData(const base::Bytes &data, const QString &,
                            std::optional<ui::Error> *error) {
    const std::string path = file_names::toBytes(filePath());
    _key = KEYData::KEYDataForFile(path, false);
    _tlk = TLKData::TLKDataForFile(path, false, _key);
    _texts = BIFFEntryTexts(_key, _tlk, path);
    _data = std::make_unique<BIFFData>();
    const base::Status read = _data->setData(data);

    if (_data->strings().empty()) {
        if (error) {
            ui::Error refused = ui::couldNotOpen(
                filePath(), Parlandi::sharedParlandi().copyLocalizedTitle("__NO_SOUNDS__"));
            refused.domain = ui::kApplicationIdentifier;
            refused.code = -4;
            // What the reader found wrong, when it found anything, follows the usual sentence.
            if (!read)
                refused.localizedFailureReason += u'\n' + ui::sentenceFrom(read.failure().reason);
            *error = std::move(refused);
        }
        return false;
    }
    _texts.reserve(_data->strings().size());

    _timer = new QTimer(this);
    _timer->setInterval(1000);
    connect(_timer, &QTimer::timeout, this, [this] { _timerAction(_timer); });
    _timer->start();

    // The loader keeps the index and the table (the registries keep them too) and nothing of
    // this document, which may close and go while it parses.
    std::promise<void> ended;
    _loaderEnded = ended.get_future().share();
    std::thread([key = _key, tlk = _tlk, step = loaderStep(), ended = std::move(ended)]() mutable {
        _auxLoadData(key, tlk.get(), step);
        ended.set_value();
    }).detach();
    return true;
}

void BIFFDocument::_auxLoadData(KEYData *key, TLKData *tlk, const LoaderStep &beforeParse) {
    if (key && key->loaded() != 1.0) {
        if (beforeParse) beforeParse(*key);
        key->setData();
    }
    if (tlk && tlk->loaded() != 1.0) {
        if (beforeParse) beforeParse(*tlk);
        tlk->setData();
    }
}

BIFFDocument::LoaderStep &BIFFDocument::loaderStep() {
    static LoaderStep *step = new LoaderStep;
    return *step;
}

void BIFFDocument::setLoaderStep(LoaderStep step) {
    loaderStep() = std::move(step);
}

void BIFFDocument::connectLayout(QWidget *content) {
    ACMDocumentCommon::connectLayout(content);
    _table = outlet<BIFFTableView>(content, "table");
    _text = outlet<QPlainTextEdit>(content, "text");
    _search = outlet<QLineEdit>(content, "search");
    _loadProgress = outlet<QProgressBar>(content, "loadProgress");
    _stateText = outlet<QLabel>(content, "stateText");
    if (_stateText) _stateText->hide();
    if (_table) {
        _table->setDataSource(this);
        _table->setDelegate(this);
        _table->reloadData();
    }
    if (_search) connect(_search, &QLineEdit::textChanged, this, [this] { doSearch(_search); });
    if (_loadProgress) {
        _loadProgress->setRange(0, kProgressSteps);
        _loadProgress->setValue(0);
    }
}

void BIFFDocument::windowControllerDidLoadNib(ACMWindow *windowController) {
    ACMDocumentCommon::windowControllerDidLoadNib(windowController);
    if (_table) {
        connect(_table, &QAbstractItemView::doubleClicked, this, [this] { doubleClick(_table); });
        // The table, not the search field, starts with the focus: arrows and Return work at once.
        _table->setFocus();
    }
    const float loop = settings::UserSettings::shared().floatValue("defaultLoopBIFF");
    if (_loopButton) _loopButton->setChecked(loopsByDefault(loop));
    // The indicator's text is a format of its own, which the window's localization leaves.
    if (_loadProgress)
        _loadProgress->setFormat(
            Parlandi::sharedParlandi().copyLocalizedTitle(_loadProgress->format()));
}

void BIFFDocument::_stopTimer() {
    if (_timer) {
        _timer->stop();
        _timer->deleteLater(); // it may be the timer whose tick runs now
    }
    _timer = nullptr;
}

void BIFFDocument::_timerAction(QObject *) {
    doSearch(_search);
    if (_table) _table->reloadData();
    tableViewSelectionDidChange(nullptr);

    const double f = (progressOf(_key) + progressOf(_tlk.get())) / 2;
    if (_loadProgress) _loadProgress->setValue(static_cast<int>(std::lround(f * kProgressSteps)));
    if (f >= 1.0) {
        _stopTimer();
        if (_loadProgress) _loadProgress->hide();
    }

    if (_data && _data->loaded() >= 1.0 && !_didSelect) {
        if (_table && _table->tableModel()->rowCount() > 0) _table->selectRowExclusively(0);
        _didSelect = true;
    }
}

int64_t BIFFDocument::numberOfRowsInTableView(QTableView *) {
    if (!_data) return 0;
    std::lock_guard dataLock(_data->lock());
    std::unique_lock<std::recursive_mutex> keyLock;
    if (_key) keyLock = std::unique_lock(_key->lock());
    return _indices ? static_cast<int64_t>(_indices->size())
                    : static_cast<int64_t>(_data->strings().size());
}

int64_t BIFFDocument::_entryForRow(int64_t row) const {
    if (row < 0) return kNotFound;
    if (!_indices) return row;
    // indexAtIndex: the row-th smallest position of the filter.
    return row < static_cast<int64_t>(_indices->size()) ? (*_indices)[row] : kNotFound;
}

int64_t BIFFDocument::_selectedEntry() const {
    if (!_table || !_data) return -1;
    const int64_t row = _table->selectedRow();
    if (row < 0) return -1;
    const int64_t i = _entryForRow(row);
    return i < static_cast<int64_t>(_data->strings().size()) ? i : -1;
}

std::optional<QString> BIFFDocument::tableViewObjectValueForTableColumn(QTableView *,
                                                                        const QString &identifier,
                                                                        int64_t row) {
    const int64_t i = _entryForRow(row);
    if (!_data || i >= static_cast<int64_t>(_data->strings().size())) return std::nullopt;
    const BIFFFile &e = _data->strings()[i];
    const uint32_t f = e.loc() & kFileIndexMask;
    if (identifier == u"1") return QString::number(i + 1);
    if (identifier == u"2") return QString::number(f);
    if (identifier == u"3") return QString::fromStdString(browse::sizeText(e.len()));
    if (identifier != u"4" && identifier != u"5") return std::nullopt;

    const std::optional<std::string> name = _texts.resourceName(f);
    if (!name) return std::nullopt;
    if (identifier == u"4") return QString::fromStdString(*name);
    const std::optional<uint32_t> n = _texts.indexOfResName(name);
    if (!n) return std::nullopt;
    const std::optional<std::string> text = _texts.stringAtIndex(*n);
    if (!text) return std::nullopt;
    return QString::fromStdString(*text);
}

std::optional<QString> BIFFDocument::_textOfEntry(int64_t i) const {
    const std::optional<std::string> name =
        _texts.resourceName(_data->strings()[i].loc() & kFileIndexMask);
    if (!name || name->empty()) return QString();
    const std::optional<uint32_t> n = _texts.indexOfResName(name);
    if (!n) return QString();
    const std::optional<std::string> s = _texts.stringAtIndex(*n);
    if (!s) return std::nullopt;
    return QString::fromStdString(*s);
}

void BIFFDocument::tableViewSelectionDidChange(QObject *) {
    noteStateChanged();      // Export AIFF… follows the selection
    emit transportChanged(); // so may canPlay, and the names and texts arrive while loading
    if (!_table || _table->numberOfSelectedRows() != 1) return;
    const int64_t i = _selectedEntry();
    if (i < 0) return;
    const std::optional<QString> text = _textOfEntry(i);
    // Not parsed yet; rewriting the same text would drop what the user selected in it, every
    // second.
    if (!text || !_text || *text == _shownText) return;
    _text->setPlainText(*text);
    _shownText = *text;
}

void BIFFDocument::doSearch(QObject *sender) {
    if (!_data) return;
    const auto *field = qobject_cast<const QLineEdit *>(sender);
    const QString q = field ? field->text() : QString();
    const bool hadFilter = _indices.has_value();
    _indices.reset();
    if (!q.isEmpty()) {
        _indices.emplace();
        const browse::SearchQuery query(q);
        const std::vector<BIFFFile> &entries = _data->strings();
        for (size_t i = 0; i < entries.size(); ++i)
            if (_texts.entryMatches(i, entries[i].loc() & kFileIndexMask, query))
                _indices->push_back(static_cast<uint32_t>(i));
    }
    if (q.isEmpty() && !hadFilter) return;
    if (_table) _table->reloadData();
    tableViewSelectionDidChange(nullptr);
}

void BIFFDocument::_makeRendererForEntry(int64_t i) {
    if (_renderer) {
        _renderer->stop();
        setRenderer(nullptr);
    }
    ACMRenderer::Made renderer =
        ACMRenderer::initWithData(_data->dataAtIndex(static_cast<uint32_t>(i)));
    if (_stateText) {
        _stateText->setText(renderer ? QString() : _cannotPlay(i, renderer.failure()));
        _stateText->setVisible(!renderer);
    }
    if (!renderer) return;
    renderer->setDelegate(this);
    renderer->setAmp(_ampSlider ? static_cast<double>(_ampSlider->floatValue()) : 0.0);
    renderer->setDoesLoop(_loopButton && _loopButton->isChecked());
    _rendererEntry = i;
    setRenderer(std::move(renderer).value());
}

QString BIFFDocument::_entryTitle(int64_t i) const {
    const uint32_t f = _data->strings()[i].loc() & kFileIndexMask;
    const std::optional<std::string> name = _texts.resourceName(f);
    return name ? QString::fromStdString(*name) : QString::number(f);
}

QString BIFFDocument::_cannotPlay(int64_t i, const base::Failure &why) const {
    return ui::stringWithFormat(
        Parlandi::sharedParlandi().copyLocalizedTitle("__ENTRY_CANNOT_PLAY__"),
        {_entryTitle(i), ui::sentenceFrom(why.reason)});
}

bool BIFFDocument::canPlay() const {
    return _renderer || _selectedEntry() >= 0;
}

QString BIFFDocument::soundTitle() const {
    return _renderer ? _entryTitle(_rendererEntry) : QString();
}

QString BIFFDocument::soundComment() const {
    return _renderer ? _textOfEntry(_rendererEntry).value_or(QString()) : QString();
}

void BIFFDocument::doubleClick(QObject *sender) {
    _tableReturn(sender);
}

void BIFFDocument::_tableReturn(QObject *sender) {
    const int64_t i = _selectedEntry();
    if (i < 0) return;
    _makeRendererForEntry(i);
    _lastSelectedRow = i;
    ACMDocumentCommon::startStop(sender);
}

void BIFFDocument::startStop(QObject *sender) {
    if (!_renderer) {
        const int64_t i = _selectedEntry();
        if (i >= 0) _makeRendererForEntry(i);
    }
    if (_renderer) ACMDocumentCommon::startStop(sender);
}

void BIFFDocument::windowDidReceiveSpace(QObject *sender) {
    const int64_t i = _selectedEntry();
    if (i >= 0 && i != _lastSelectedRow) {
        _makeRendererForEntry(i);
        _lastSelectedRow = i;
    }
    ACMDocumentCommon::startStop(sender);
}

ACMRenderer::Made BIFFDocument::copyRendererForAIFFExport() {
    const int64_t i = _selectedEntry();
    if (i < 0) return base::Failure("no sound is selected");
    ACMRenderer::Made renderer =
        ACMRenderer::initWithData(_data->dataAtIndex(static_cast<uint32_t>(i)));
    if (!renderer) return base::Failure(file_names::toBytes(_cannotPlay(i, renderer.failure())));
    return renderer;
}

QString BIFFDocument::AIFFFilename() {
    QString b = QFileInfo(filePath()).fileName();
    // Only a dot after the first character starts an extension (".hidden" has none).
    const qsizetype dot = b.lastIndexOf(u'.');
    if (dot > 0) b.truncate(dot);
    const int64_t i = _selectedEntry();
    if (i >= 0) {
        const uint32_t f = _data->strings()[i].loc() & kFileIndexMask;
        const std::optional<std::string> name = _texts.resourceName(f);
        b += u'-' + (name ? QString::fromStdString(*name) : QString::number(f));
    }
    return b + QStringLiteral(".aiff");
}

bool BIFFDocument::validateMenuItem(QAction *item) {
    if (ui::commandOf(item) == ui::MenuCommand::ExportAIFF)
        return _table && _table->numberOfSelectedRows() == 1;
    return true;
}

void BIFFDocument::windowWillClose(ACMWindow *) {
    _stopTimer();
    if (!_renderer) return;
    _renderer->setDelegate(nullptr);
    _renderer->stop();
    setRenderer(nullptr);
}

void registerBIFFDocument() {
    ui::DocumentController::shared().registerDocumentClass(
        ui::kBIFFType, [] { return std::make_unique<BIFFDocument>(); });
}

/*
 * Answers for one document picked out of those adopted, and drives it through its own operations.
 * The choice is not cached: each call ranks the list again. Signals from the documents only
 * schedule a refresh, which later updates the ranking, sends the properties that differ from those
 * last sent, and then decides whether the position must be announced. Times are microseconds
 * towards the bus, PCM frames in the renderer and a fraction of the whole when a document is told
 * to move.
 */
#include "ui/mpris_player.h"

#include "base/log.h"
#include "file_names/file_names.h"
#include "ui/acm_document_common.h"
#include "ui/acm_window.h"
#include "ui/document_controller.h"
#include "ui/document_types.h"
#include "ui/mpris_adaptors.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <tuple>

#include <unistd.h>

namespace {

constexpr const char *kPlayerInterface = "org.mpris.MediaPlayer2.Player";
// What Metadata's track id is when nothing is loaded.
constexpr const char *kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

} // namespace

const QStringList MprisPlayer::kSupportedMimeTypes = {
    QStringLiteral("audio/x-acm"), QStringLiteral("audio/x-wavc"),
    QStringLiteral("audio/x-mus-playlist"), QStringLiteral("application/x-biff-archive"),
    QStringLiteral("audio/x-vorbis+ogg")};

MprisPlayer::MprisPlayer(QDBusConnection bus, QObject *parent) : QObject(parent), _bus(bus) {
    // Made before the object is registered, so both interfaces are there for the first call. They
    // are children of this object, which deletes them.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
    if (!_bus.isConnected()) return;
    // The object comes before the name, so a client that sees the name appear finds the player
    // behind it.
    if (!_bus.registerObject(QString::fromLatin1(kObjectPath), this,
                             QDBusConnection::ExportAdaptors)) {
        base::log("WARNING: can't offer the player on the session bus");
        return;
    }
    // A second instance takes a name of its own, as MPRIS has it.
    const QString name = QString::fromLatin1(kServiceName);
    // With process id 4242 the second candidate ends in ".instance4242". The loop stops at the
    // first name granted; if neither is, the name stays empty and refresh sends nothing.
    for (const QString &candidate : {name, name + QStringLiteral(".instance%1").arg(getpid())}) {
        if (!_bus.registerService(candidate)) continue;
        _serviceName = candidate;
        break;
    }
    if (_serviceName.isEmpty()) base::log("WARNING: can't own %s on the session bus", kServiceName);
    // The baseline with no document open; refresh compares against it and sends only differences.
    _sent = playerProperties();
}

MprisPlayer::~MprisPlayer() {
    // The name is released first, so it does not stay on the bus with no object behind it.
    if (!_serviceName.isEmpty()) _bus.unregisterService(_serviceName);
    if (_bus.isConnected()) _bus.unregisterObject(QString::fromLatin1(kObjectPath));
}

// Adopting null or a document already in the list does nothing, so its signals are not connected
// twice.
void MprisPlayer::adopt(ACMDocumentCommon *document) {
    if (!document) return;
    for (const Adopted &adopted : _documents)
        if (adopted.key == document) return;
    // sounded starts at 0, which ranks the document below one that has played, if both are silent.
    // wasPlaying starts false, so a document already playing gets its stamp at the first refresh.
    _documents.push_back({document, document, ++_clock, 0, false, {}});
    connect(document, &ACMDocumentCommon::transportChanged, this, &MprisPlayer::scheduleRefresh);
    // While it plays: the length may change with the ending, and the position may go back.
    connect(document, &ACMDocumentCommon::positionShown, this, &MprisPlayer::scheduleRefresh);
    connect(document, &ACMDocumentCommon::positionJumped, this, [this, document] {
        _jumped = document;
        scheduleRefresh();
    });
    // By the time destroyed is emitted the QPointer is already null, so the entry is found by its
    // plain key instead.
    connect(document, &QObject::destroyed, this, &MprisPlayer::forget);
    if (ACMWindow *window = document->window())
        connect(window, &ACMWindow::closed, this, [this, document] { forget(document); });
    scheduleRefresh();
}

void MprisPlayer::forget(QObject *document) {
    const auto gone = std::remove_if(_documents.begin(), _documents.end(),
                                     [document](const Adopted &a) { return a.key == document; });
    // Both the window's closing and the document's destruction can lead here. The second to come
    // finds no entry and returns before the pointer is used for anything but comparison.
    if (gone == _documents.end()) return;
    _documents.erase(gone, _documents.end());
    // The document may outlive its window, and its signals must no longer schedule refreshes.
    disconnect(document, nullptr, this, nullptr);
    scheduleRefresh();
}

// The result points into _documents, so it is good only until adopt or forget changes the vector.
const MprisPlayer::Adopted *MprisPlayer::currentAdopted() const {
    // Sounding first, then by when it last started or stopped sounding, then by when it opened.
    const Adopted *best = nullptr;
    // Tuples compare from left to right. Of (false, 5, 1) and (false, 0, 4) the first wins, as it
    // has sounded; (true, 3, 2) beats both, as it is playing. The opened stamps differ, so there
    // are no ties.
    auto rank = [](const Adopted &a) {
        return std::tuple(a.document->playing(), a.sounded, a.opened);
    };
    for (const Adopted &adopted : _documents)
        if (adopted.document && (!best || rank(adopted) > rank(*best))) best = &adopted;
    return best;
}

ACMDocumentCommon *MprisPlayer::current() const {
    const Adopted *adopted = currentAdopted();
    return adopted ? adopted->document.data() : nullptr;
}

// However many signals one event raises, the flag lets a single refresh into the queue, and
// clients get one message with the final state.
void MprisPlayer::scheduleRefresh() {
    if (_refreshPending) return;
    _refreshPending = true;
    QMetaObject::invokeMethod(this, &MprisPlayer::refresh, Qt::QueuedConnection);
}

void MprisPlayer::refresh() {
    // Cleared first, so that a change signalled while this runs queues another refresh.
    _refreshPending = false;
    for (Adopted &adopted : _documents) {
        if (!adopted.document) continue;
        const bool playing = adopted.document->playing();
        // The stamps must be up to date before playerProperties asks for the current document, and
        // they are kept without a bus name too, since current() ranks by them. If one document's
        // start pauses another, both get a stamp here, and the playing one still ranks first.
        if (playing != adopted.wasPlaying) adopted.sounded = ++_clock;
        adopted.wasPlaying = playing;
    }
    if (_serviceName.isEmpty()) return;

    // The map has the same keys each time, so looking for changed values is enough and no key can
    // go missing.
    const QVariantMap now = playerProperties();
    QVariantMap changed;
    for (auto property = now.begin(); property != now.end(); ++property)
        if (_sent.value(property.key()) != property.value())
            changed.insert(property.key(), property.value());
    _sent = now;
    if (!changed.isEmpty()) {
        QDBusMessage signal = QDBusMessage::createSignal(
            QString::fromLatin1(kObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"));
        // The arguments are the interface, the changed values, and the names of properties
        // invalidated without a value; as values are sent, the last list is empty.
        signal << QString::fromLatin1(kPlayerInterface) << changed << QStringList();
        _bus.send(signal);
    }
    // A client reckons the position on from the last it was told at the playing rate; it is told
    // again wherever play does not go on so: a seek, the end of play, the loop point.
    ACMDocumentCommon *document = current();
    const qint64 at = position();
    // The first test keeps a null _jumped from matching a null document when nothing is open.
    const bool jumped = _jumped && _jumped == document;
    // If the last refresh found 9000000 and this one finds 200000 in the same document, it went
    // back. A lower position after a change of document does not count.
    const bool wentBack = document && document == _positionOf && at < _position;
    _jumped = nullptr;
    _positionOf = document;
    _position = at;
    if (jumped || wentBack) emit seeked(at);
}

// Position is left out because it moves all through play; refresh announces only its breaks,
// through seeked.
QVariantMap MprisPlayer::playerProperties() const {
    const bool playable = canPlay();
    return {{QStringLiteral("PlaybackStatus"), playbackStatus()},
            {QStringLiteral("LoopStatus"), loopStatus()},
            {QStringLiteral("Volume"), volume()},
            {QStringLiteral("Metadata"), metadata()},
            {QStringLiteral("CanPlay"), playable},
            {QStringLiteral("CanPause"), playable},
            {QStringLiteral("CanSeek"), canSeek()}};
}

void MprisPlayer::raise() {
    ACMDocumentCommon *document = current();
    ACMWindow *window = document ? document->window() : nullptr;
    if (!window) return;
    window->show();
    window->raise();
    window->activateWindow();
}

void MprisPlayer::quit() {
    ui::DocumentController::shared().quit();
}

// startStop is a toggle, so play and pause look at the state first; a repeated Play must not
// pause.
void MprisPlayer::play() {
    ACMDocumentCommon *document = current();
    if (document && !document->playing()) document->startStop();
}

void MprisPlayer::pause() {
    ACMDocumentCommon *document = current();
    if (document && document->playing()) document->startStop();
}

void MprisPlayer::playPause() {
    if (ACMDocumentCommon *document = current()) document->startStop();
}

// Pausing alone would leave the position above 0, which playbackStatus reports as Paused, so the
// document is rewound as well.
void MprisPlayer::stop() {
    ACMDocumentCommon *document = current();
    if (!document) return;
    if (document->playing()) document->startStop();
    if (document->renderer() && document->renderer()->pct() > 0.0) document->rewind();
}

namespace {

// 11025 frames at a rate of 22050 give 500000. A rate of 0 gives 0 instead of a division by zero.
qint64 microseconds(double frames, uint32_t rate) {
    return rate ? std::llround(frames * 1e6 / rate) : 0;
}

} // namespace

// The result is 0 without a document or renderer, and canSeek relies on that.
qint64 MprisPlayer::lengthOf(const ACMDocumentCommon *document) const {
    const ACMRenderer *renderer = document ? document->renderer() : nullptr;
    if (!renderer) return 0;
    const double entries = static_cast<double>(renderer->totalPCM());
    if (renderer->epilogueState() == EpilogueNone) return microseconds(entries, renderer->rate());
    // What plays with the ending: up to its end, where the slider's range puts it (the entries and
    // that ending make the whole its fractions count in).
    double end = 0.0, entriesPct = 1.0;
    // With 800000 entries that make up 0.8 of the whole, and an ending that stops at 0.9, the
    // length is 0.9 * 800000 / 0.8 = 900000 frames. If entriesPct is 0 the entries alone count.
    renderer->getEpilogueStartPct(nullptr, &end, &entriesPct);
    return microseconds(entriesPct > 0.0 ? end * entries / entriesPct : entries, renderer->rate());
}

void MprisPlayer::seek(qint64 offset) {
    ACMDocumentCommon *document = current();
    const qint64 length = lengthOf(document);
    if (!canSeek()) return;
    const qint64 from = position();
    // Past the end would be the next track, and there is none.
    if (offset > length - from) return;
    // The offset is compared with differences before it is added, so a huge one cannot overflow
    // the sum. From 3000000, an offset of -5000000 goes to 0, and one of 2000000 to 5000000 if the
    // length allows.
    goTo(document, offset < -from ? 0 : from + offset);
}

void MprisPlayer::setPosition(const QDBusObjectPath &track, qint64 position) {
    ACMDocumentCommon *document = current();
    const qint64 length = lengthOf(document);
    // The track id drops a request meant for a sound that has since been replaced. Both 0 and the
    // full length are accepted.
    if (!canSeek() || track != trackId() || position < 0 || position > length) return;
    goTo(document, position);
}

// Callers check canSeek first: a length above 0 means that document and renderer exist and that
// the whole is not 0.
void MprisPlayer::goTo(ACMDocumentCommon *document, qint64 position) {
    // The renderer's fractions count the entries and the ending it counts already.
    const ACMRenderer *renderer = document->renderer();
    const double whole =
        static_cast<double>(renderer->totalPCM() + renderer->totalEpiloguePCM()) * 1e6;
    // At a rate of 22050 with 441000 frames in the whole, position 10000000 gives 0.5.
    document->goToPct(static_cast<double>(position) * renderer->rate() / whole);
}

void MprisPlayer::openUri(const QString &uri) {
    const QString path = file_names::fromFileUrl(QUrl(uri));
    // A URI that yields no path is dropped without an answer.
    if (path.isNull()) return;
    auto *document =
        qobject_cast<ACMDocumentCommon *>(ui::DocumentController::shared().openFile(path));
    // The cast gives null when the opened document is of another kind. One that plays already is
    // left alone, as the toggle would pause it.
    if (document && !document->playing()) document->startStop();
}

QString MprisPlayer::playbackStatus() const {
    const ACMDocumentCommon *document = current();
    if (!document) return QStringLiteral("Stopped");
    if (document->playing()) return QStringLiteral("Playing");
    const ACMRenderer *renderer = document->renderer();
    // A silent document counts as paused if it is suspended or stands past its start; rewound and
    // not suspended, it reads as stopped.
    if (document->isSuspended() || (renderer && renderer->pct() > 0.0))
        return QStringLiteral("Paused");
    return QStringLiteral("Stopped");
}

QString MprisPlayer::loopStatus() const {
    const Adopted *adopted = currentAdopted();
    if (!adopted || !adopted->document->loops()) return QStringLiteral("None");
    // As it was last set; a playlist loops back to its loop point, a sound to its start.
    if (!adopted->loopStatus.isEmpty()) return adopted->loopStatus;
    return adopted->document->fileType() == ui::kMUSType ? QStringLiteral("Playlist")
                                                         : QStringLiteral("Track");
}

void MprisPlayer::setLoopStatus(const QString &status) {
    const Adopted *found = currentAdopted();
    if (!found) return;
    // currentAdopted gives a const pointer; its index in the vector gives the entry to write to.
    Adopted &adopted = _documents[static_cast<size_t>(found - _documents.data())];
    if (status == u"None") {
        // The remembered wording stays, so if looping is switched on again it reads as the client
        // last set it. Any other unknown status is ignored.
        adopted.document->setLoop(false);
    } else if (status == u"Track" || status == u"Playlist") {
        adopted.loopStatus = status;
        adopted.document->setLoop(true);
        scheduleRefresh(); // looping already, it reads otherwise now
    }
}

double MprisPlayer::volume() const {
    const ACMDocumentCommon *document = current();
    return document ? document->volume() : 0.0;
}

void MprisPlayer::setVolume(double volume) {
    if (ACMDocumentCommon *document = current()) document->setVolume(volume);
}

qint64 MprisPlayer::position() const {
    const ACMDocumentCommon *document = current();
    const ACMRenderer *renderer = document ? document->renderer() : nullptr;
    if (!renderer) return 0;
    // The frames played in this pass, the ending's among them: they run on with time, also where
    // asking for the ending changes what the fractions count.
    return microseconds(
        static_cast<double>(renderer->totalPCMPlayed() + renderer->totalEpiloguePCMPlayed()),
        renderer->rate());
}

QDBusObjectPath MprisPlayer::trackId() const {
    const ACMDocumentCommon *document = current();
    // A sound number of 0 means no track; number 7 gives a path ending in "track/7". setPosition
    // compares with this same path.
    if (!document || !document->soundNumber())
        return QDBusObjectPath(QString::fromLatin1(kNoTrack));
    return QDBusObjectPath(
        QStringLiteral("/org/skaldwick/Skaldwick/track/%1").arg(document->soundNumber()));
}

QVariantMap MprisPlayer::metadata() const {
    const ACMDocumentCommon *document = current();
    if (!document || !document->renderer()) return {};
    // The track id stays a QDBusObjectPath inside the variant, so it crosses the bus as an object
    // path and not as a string.
    QVariantMap metadata = {
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId())},
        {QStringLiteral("mpris:length"), QVariant::fromValue(lengthOf(document))},
        {QStringLiteral("xesam:title"), document->soundTitle()},
        {QStringLiteral("xesam:url"),
         QUrl::fromLocalFile(document->filePath()).toString(QUrl::FullyEncoded)}};
    // xesam:comment is a list of strings, hence the list of one; an empty comment leaves the key
    // out.
    if (const QString comment = document->soundComment(); !comment.isEmpty())
        metadata.insert(QStringLiteral("xesam:comment"), QStringList{comment});
    return metadata;
}

bool MprisPlayer::canPlay() const {
    const ACMDocumentCommon *document = current();
    return document && document->canPlay();
}

bool MprisPlayer::canSeek() const {
    return lengthOf(current()) > 0;
}

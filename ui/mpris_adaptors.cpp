/*
 * Hands bus calls and property reads on to the MprisPlayer each adaptor was built on; no playback
 * state is kept here. The answers that depend on no document are fixed: the application's name,
 * the desktop entry, the URI schemes and the MIME types. One signal travels the other way, from
 * the player out to the bus.
 */
#include "ui/mpris_adaptors.h"

#include "ui/mpris_player.h"

#include <QCoreApplication>

// The player is parent as well as target: QtDBus looks for adaptors among the children of the
// registered object, and the parent deletes them with itself.
MprisRootAdaptor::MprisRootAdaptor(MprisPlayer *player)
    : QDBusAbstractAdaptor(player), _player(player) {}

QString MprisRootAdaptor::identity() const {
    return QCoreApplication::applicationName();
}

QString MprisRootAdaptor::desktopEntry() const {
    return QStringLiteral("skaldwick");
}

QStringList MprisRootAdaptor::supportedUriSchemes() const {
    return {QStringLiteral("file")};
}

QStringList MprisRootAdaptor::supportedMimeTypes() const {
    return MprisPlayer::kSupportedMimeTypes;
}

void MprisRootAdaptor::Raise() {
    _player->raise();
}

void MprisRootAdaptor::Quit() {
    _player->quit();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisPlayer *player)
    : QDBusAbstractAdaptor(player), _player(player) {
    // With ExportAdaptors it is the adaptor's own signals that reach the bus, so the player's
    // signal has to be repeated here.
    connect(player, &MprisPlayer::seeked, this, &MprisPlayerAdaptor::Seeked);
}

QString MprisPlayerAdaptor::playbackStatus() const {
    return _player->playbackStatus();
}

QString MprisPlayerAdaptor::loopStatus() const {
    return _player->loopStatus();
}

void MprisPlayerAdaptor::setLoopStatus(const QString &status) {
    _player->setLoopStatus(status);
}

QVariantMap MprisPlayerAdaptor::metadata() const {
    return _player->metadata();
}

double MprisPlayerAdaptor::volume() const {
    return _player->volume();
}

void MprisPlayerAdaptor::setVolume(double volume) {
    _player->setVolume(volume);
}

qlonglong MprisPlayerAdaptor::position() const {
    return _player->position();
}

bool MprisPlayerAdaptor::canPlay() const {
    return _player->canPlay();
}

bool MprisPlayerAdaptor::canSeek() const {
    return _player->canSeek();
}

void MprisPlayerAdaptor::setRate(double rate) {
    // After a rate of 0.5 or 2.0 nothing has changed, and a client that reads Rate back still gets
    // 1.0.
    if (rate == 0.0) _player->pause();
}

void MprisPlayerAdaptor::Pause() {
    _player->pause();
}

void MprisPlayerAdaptor::PlayPause() {
    _player->playPause();
}

void MprisPlayerAdaptor::Stop() {
    _player->stop();
}

void MprisPlayerAdaptor::Play() {
    _player->play();
}

void MprisPlayerAdaptor::Seek(qlonglong Offset) {
    _player->seek(Offset);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath &TrackId, qlonglong Position) {
    _player->setPosition(TrackId, Position);
}

void MprisPlayerAdaptor::OpenUri(const QString &Uri) {
    _player->openUri(Uri);
}

#pragma once

// The player's face on the session bus: MPRIS 2 as org.mpris.MediaPlayer2.skaldwick, so media
// keys, the desktop's sound menu and remote controls reach it. It speaks for one document: the
// one that sounds (of two that sound, the later to start), else the one that sounded last, else
// the one opened last. Every command goes through that document's own operations, so the window's
// rules hold: playing pauses the other documents of its kind, pausing resumes the first of them.
//
// Without a session bus nothing is registered and the windows work as ever. Main thread only.

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <vector>

class ACMDocumentCommon;

class MprisPlayer : public QObject {
    Q_OBJECT

public:
    static constexpr const char *kServiceName = "org.mpris.MediaPlayer2.skaldwick";
    static constexpr const char *kObjectPath = "/org/mpris/MediaPlayer2";
    // The types the desktop entry opens.
    static const QStringList kSupportedMimeTypes;

    explicit MprisPlayer(QDBusConnection bus, QObject *parent = nullptr);
    ~MprisPlayer() override;

    // The bus name it owns; empty when it could not register (no bus).
    const QString &serviceName() const { return _serviceName; }

    // A document whose window has shown; forgotten once its window has closed.
    void adopt(ACMDocumentCommon *document);
    // The document spoken for; null when none is open.
    ACMDocumentCommon *current() const;

    // org.mpris.MediaPlayer2
    void raise();
    void quit();
    // org.mpris.MediaPlayer2.Player
    void play();
    void pause();
    void playPause();
    void stop();
    void seek(qint64 offset);
    void setPosition(const QDBusObjectPath &trackId, qint64 position);
    void openUri(const QString &uri);
    QString playbackStatus() const;
    QString loopStatus() const;
    void setLoopStatus(const QString &status);
    double volume() const;
    void setVolume(double volume);
    qint64 position() const;
    QVariantMap metadata() const;
    bool canPlay() const;
    bool canSeek() const;

    // The track id of what the current document's renderer plays; the "no track" path without.
    QDBusObjectPath trackId() const;

signals:
    void seeked(qint64 position);

private:
    struct Adopted {
        QPointer<ACMDocumentCommon> document;
        QObject *key;     // the document as it was adopted, to forget it by
        uint64_t opened;  // when it was adopted
        uint64_t sounded; // when it last started or stopped sounding; 0: never sounded
        bool wasPlaying;
        QString loopStatus; // "Track" or "Playlist" as a client last set it; empty: never
    };

    const Adopted *currentAdopted() const;

    // Sends what changed since the last time, once the event that changed it is over.
    void scheduleRefresh();
    void refresh();
    void forget(QObject *document);
    // What plays in this pass, the ending it is to play included.
    qint64 lengthOf(const ACMDocumentCommon *document) const;
    void goTo(ACMDocumentCommon *document, qint64 position);
    QVariantMap playerProperties() const;

    QDBusConnection _bus;
    QString _serviceName;
    std::vector<Adopted> _documents;
    uint64_t _clock = 0;
    bool _refreshPending = false;
    QPointer<ACMDocumentCommon> _jumped; // moved other than by playing since the last refresh
    QVariantMap _sent;                   // the player properties last sent
    // The position as the last refresh found it, and whose it was.
    QPointer<ACMDocumentCommon> _positionOf;
    qint64 _position = 0;
};

/*
 * QtDBus builds both interfaces from the meta-object: the class info gives the interface name, the
 * Q_PROPERTY lines its properties, the public slots its methods. These names are therefore the
 * protocol itself, and renaming one breaks clients without a compile error.
 */
#pragma once

// The two MPRIS 2 interfaces that MprisPlayer answers on the bus, as QtDBus exports them: their
// properties, methods and signal, each handed to the player.

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

class MprisPlayer;

class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ yes)
    Q_PROPERTY(bool CanRaise READ yes)
    Q_PROPERTY(bool HasTrackList READ no)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)

public:
    explicit MprisRootAdaptor(MprisPlayer *player);

    // One constant getter serves several properties, here CanQuit and CanRaise, as READ needs
    // something to call.
    bool yes() const { return true; }
    bool no() const { return false; }
    QString identity() const;
    QString desktopEntry() const;
    QStringList supportedUriSchemes() const;
    QStringList supportedMimeTypes() const;

public slots:
    // Slots are exported under their exact C++ names, hence the capitals.
    void Raise();
    void Quit();

private:
    // Not owned: the player is this adaptor's parent.
    MprisPlayer *_player;
};

// MinimumRate and MaximumRate share the getter of Rate, so the range is 1.0 to 1.0, and CanPause
// shares that of CanPlay, so the two agree. No property has a NOTIFY signal; MprisPlayer::refresh
// announces changes itself.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ no)
    Q_PROPERTY(bool CanGoPrevious READ no)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPlay)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ yes)

public:
    explicit MprisPlayerAdaptor(MprisPlayer *player);

    QString playbackStatus() const;
    QString loopStatus() const;
    void setLoopStatus(const QString &status);
    // One speed only: 0 pauses (as MPRIS asks of a player told it), another is ignored.
    double rate() const { return 1.0; }
    void setRate(double rate);
    QVariantMap metadata() const;
    double volume() const;
    void setVolume(double volume);
    // In microseconds, like the offset and positions below.
    qlonglong position() const;
    bool canPlay() const;
    bool canSeek() const;
    bool yes() const { return true; }
    bool no() const { return false; }

public slots:
    // No next or previous track: these do nothing.
    void Next() {}
    void Previous() {}
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    // Relative to the present position; a negative offset goes back.
    void Seek(qlonglong Offset);
    // Absolute, and ignored unless TrackId is still the current track.
    void SetPosition(const QDBusObjectPath &TrackId, qlonglong Position);
    void OpenUri(const QString &Uri);

signals:
    void Seeked(qlonglong Position);

private:
    MprisPlayer *_player;
};

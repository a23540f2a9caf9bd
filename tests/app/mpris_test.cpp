// The player on the session bus as a media key, the desktop's sound menu or playerctl meet it:
// over a client connection of its own to the test program's private bus.
#include "tests/app/app_fixture.h"

#include "tests/support/acm_writer.h"
#include "tests/support/game_dir.h"
#include "tests/support/patience.h"
#include "ui/acm_window.h"
#include "ui/biff_document.h"
#include "ui/biff_table_view.h"
#include "ui/document_controller.h"
#include "ui/double_slider.h"
#include "ui/image_button.h"
#include "ui/mpris_player.h"
#include "ui/transport_panel.h"

#include <QAbstractButton>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace apptest {
namespace {

// The interface names are spelled out here as a client would know them, while the service name and
// object path come from MprisPlayer.
constexpr const char *kRoot = "org.mpris.MediaPlayer2";
constexpr const char *kPlayer = "org.mpris.MediaPlayer2.Player";

// Waits, while the application runs, until done() holds; gives up only when something is broken.
bool waitUntil(const std::function<bool()> &done) {
    return QTest::qWaitFor(done, support::kPatienceMs);
}

// A remote control: calls, reads and writes the player's interfaces and records what it says.
class Remote : public QObject {
    Q_OBJECT

public:
    // The connection has a name of its own, so it is separate from the one the player serves on
    // and calls really travel over the bus although both ends live in one process.
    Remote()
        : _bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                             QStringLiteral("mpris-remote"))) {
        // Both subscriptions come before the GetAll below. In the other order, a change made
        // between the reply and the subscription would be lost.
        _bus.connect(
            service(), MprisPlayer::kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"), this, SLOT(propertiesChanged(QDBusMessage)));
        // The slot's qlonglong has to match the signal's 64-bit position argument, since QtDBus
        // picks the slot by signature.
        _bus.connect(service(), MprisPlayer::kObjectPath, QString::fromLatin1(kPlayer),
                     QStringLiteral("Seeked"), this, SLOT(seeked(qlonglong)));
        // As a client starts: everything first, then what changes.
        changes.push_back(demarshalled(
            properties("GetAll", {QString::fromLatin1(kPlayer)}).arguments().value(0)));
    }
    // Qt keeps named connections in a process-wide table, so the name is given back here for the
    // next test's Remote to open afresh.
    ~Remote() override { QDBusConnection::disconnectFromBus(QStringLiteral("mpris-remote")); }

    static QString service() { return QString::fromLatin1(MprisPlayer::kServiceName); }
    QDBusConnection &bus() { return _bus; }

    // The reply; the application runs while it waits.
    QDBusMessage call(const char *interface, const char *method, const QVariantList &args = {}) {
        // The message names its interface explicitly, so a method is looked up in kRoot or kPlayer
        // as asked and not in whichever interface has one of that name.
        QDBusMessage message = QDBusMessage::createMethodCall(service(), MprisPlayer::kObjectPath,
                                                              QString::fromLatin1(interface),
                                                              QString::fromLatin1(method));
        message.setArguments(args);
        // The player answers from this same process. A plain blocking call would stop the event
        // loop that has to serve it; BlockWithGui keeps the loop turning until the reply comes.
        return _bus.call(message, QDBus::BlockWithGui);
    }
    QVariant get(const char *interface, const char *property) {
        const QDBusMessage reply =
            properties("Get", {QString::fromLatin1(interface), QString::fromLatin1(property)});
        // An error reply becomes an invalid QVariant, which compares unequal to the expected
        // values and which metadata() turns into an empty map.
        if (reply.type() != QDBusMessage::ReplyMessage) return {};
        // Get returns its value wrapped in a D-Bus variant, so it is unwrapped once more to reach
        // the plain value the tests compare.
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }
    QDBusMessage set(const char *property, const QVariant &value) {
        // The third argument of Set is of type variant on the bus. Without the QDBusVariant
        // wrapper a double would go out as a bare double and the call's signature would not match.
        return properties("Set", {QString::fromLatin1(kPlayer), QString::fromLatin1(property),
                                  QVariant::fromValue(QDBusVariant(value))});
    }
    QVariantMap metadata() { return demarshalled(get(kPlayer, "Metadata")); }

    // The latest value of a Player property that PropertiesChanged told; invalid before any.
    QVariant told(const QString &property) const {
        // Searched from the newest back, because one change carries only some of the properties.
        // The constructor's GetAll reply is the oldest entry, so a property that has not changed
        // since then is still found with its starting value.
        for (auto change = changes.rbegin(); change != changes.rend(); ++change)
            if (change->contains(property)) return change->value(property);
        return {};
    }
    QVariantMap toldMetadata() const { return demarshalled(told(QStringLiteral("Metadata"))); }

    // In order of arrival, starting with the GetAll reply and followed by one map per
    // PropertiesChanged signal of the Player interface.
    std::vector<QVariantMap> changes;
    // Positions from Seeked in microseconds, in order of arrival.
    std::vector<qlonglong> seeks;

public slots:
    void propertiesChanged(const QDBusMessage &message) {
        // Argument 0 is the interface that changed. Changes to other interfaces are dropped, so
        // that told() answers for Player properties alone.
        if (message.arguments().value(0).toString() != QString::fromLatin1(kPlayer)) return;
        // Argument 1 maps the changed names to their new values.
        changes.push_back(demarshalled(message.arguments().value(1)));
    }
    void seeked(qlonglong position) { seeks.push_back(position); }

private:
    QDBusMessage properties(const char *method, const QVariantList &args) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            service(), MprisPlayer::kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QString::fromLatin1(method));
        message.setArguments(args);
        return _bus.call(message, QDBus::BlockWithGui);
    }
    // a{sv} as it comes off the bus.
    static QVariantMap demarshalled(const QVariant &value) {
        // A container may still be in its marshalled form, as a QDBusArgument, and has to be
        // streamed out. Anything else goes through toMap(), which gives an empty map for an
        // invalid variant. Metadata needs this a second time, being a map nested inside the map of
        // changes.
        if (!value.canConvert<QDBusArgument>()) return value.toMap();
        QVariantMap map;
        value.value<QDBusArgument>() >> map;
        return map;
    }

    QDBusConnection _bus;
};

QString trackOf(const QVariantMap &metadata) {
    // Metadata without a track id gives an empty path, not an error.
    return metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
}

class MprisTest : public AppTest {
protected:
    ImageButton *startStopOf(ACMDocumentCommon *doc) {
        return doc->window()->findChild<ImageButton *>(QStringLiteral("startStopButton"));
    }
    QAbstractButton *loopButtonOf(ACMDocumentCommon *doc) {
        return doc->window()->findChild<QAbstractButton *>(QStringLiteral("loopButton"));
    }
    DoubleSlider *ampSliderOf(ACMDocumentCommon *doc) {
        return doc->window()->findChild<DoubleSlider *>(QStringLiteral("ampSlider"));
    }
    bool showsPause(ACMDocumentCommon *doc) {
        return startStopOf(doc)->image().cacheKey() ==
               TransportPanel::buttonImages().pause.cacheKey();
    }
    // Tells the title and status the remote was last told and reads them back.
    bool spokenFor(Remote &remote, const QString &title, const char *status) {
        return waitUntil([&] {
                   return remote.toldMetadata().value("xesam:title") == title &&
                          remote.told("PlaybackStatus") == QString::fromLatin1(status);
               }) &&
               remote.metadata().value("xesam:title") == title &&
               remote.get(kPlayer, "PlaybackStatus") == QString::fromLatin1(status);
    }
};

TEST_F(MprisTest, OwnsItsNameAndDescribesThePlayer) {
    Remote remote;
    ASSERT_TRUE(app->mediaPlayer());
    EXPECT_EQ(app->mediaPlayer()->serviceName(), Remote::service());
    // This asks the bus itself who is registered, independently of what the player reports about
    // its own name.
    EXPECT_TRUE(remote.bus().interface()->isServiceRegistered(Remote::service()).value());

    EXPECT_EQ(remote.get(kRoot, "Identity"), QStringLiteral("Skaldwick"));
    EXPECT_EQ(remote.get(kRoot, "DesktopEntry"), QStringLiteral("skaldwick"));
    EXPECT_EQ(remote.get(kRoot, "CanRaise"), true);
    EXPECT_EQ(remote.get(kRoot, "CanQuit"), true);
    EXPECT_EQ(remote.get(kRoot, "HasTrackList"), false);
    EXPECT_EQ(remote.get(kRoot, "SupportedUriSchemes"), QStringList{"file"});
    // The types of the desktop entry.
    QFile entry(QStringLiteral(SKALD_SOURCE_RESOURCE_DIR "/skaldwick.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList types;
    // The nine characters of "MimeType=" are cut off and the rest is split at semicolons.
    // SkipEmptyParts drops the empty piece that a closing semicolon would leave. The order counts
    // too, as the lists are compared whole.
    for (const QString &line : QString::fromUtf8(entry.readAll()).split(u'\n'))
        if (line.startsWith(u"MimeType=")) types = line.mid(9).split(u';', Qt::SkipEmptyParts);
    EXPECT_FALSE(types.isEmpty());
    EXPECT_EQ(remote.get(kRoot, "SupportedMimeTypes"), types);

    // Nothing open: nothing to play, and commands do nothing.
    EXPECT_EQ(remote.get(kPlayer, "PlaybackStatus"), QStringLiteral("Stopped"));
    EXPECT_TRUE(remote.metadata().isEmpty());
    EXPECT_EQ(remote.get(kPlayer, "CanPlay"), false);
    EXPECT_EQ(remote.get(kPlayer, "CanSeek"), false);
    EXPECT_EQ(remote.get(kPlayer, "CanGoNext"), false);
    EXPECT_EQ(remote.get(kPlayer, "CanGoPrevious"), false);
    EXPECT_EQ(remote.get(kPlayer, "CanControl"), true);
    EXPECT_EQ(remote.get(kPlayer, "Rate"), 1.0);
    // A command with no window to act on must still get a normal reply, not a D-Bus error.
    for (const char *method : {"Play", "Pause", "PlayPause", "Stop", "Next", "Previous"})
        EXPECT_EQ(remote.call(kPlayer, method).type(), QDBusMessage::ReplyMessage) << method;
    EXPECT_EQ(remote.call(kPlayer, "Seek", {qlonglong(1000)}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(remote.set("Volume", 0.3).type(), QDBusMessage::ReplyMessage);
}

TEST_F(MprisTest, PlayPauseAndStopFollowTheWindowsButton) {
    Remote remote;
    ACMDocument *a = open(writeACM(dir, "a.acm", 44100));
    ACMDocument *b = open(writeACM(dir, "b.acm", 44100));
    ASSERT_TRUE(a && b);

    // Nothing has sounded: the player speaks for the window opened last.
    remote.call(kPlayer, "Play");
    EXPECT_TRUE(b->playing());
    EXPECT_TRUE(showsPause(b));
    EXPECT_FALSE(a->playing());
    EXPECT_TRUE(spokenFor(remote, "b.acm", "Playing"));

    // The window's own button: a sounds, b waits in the background; the player follows a.
    startStopOf(a)->click();
    EXPECT_TRUE(a->playing());
    EXPECT_TRUE(b->isSuspended());
    EXPECT_TRUE(spokenFor(remote, "a.acm", "Playing"));

    // Pause is the button: a stops and b, which it paused, resumes.
    remote.call(kPlayer, "Pause");
    EXPECT_FALSE(a->playing());
    EXPECT_FALSE(showsPause(a));
    EXPECT_TRUE(b->playing());
    EXPECT_TRUE(spokenFor(remote, "b.acm", "Playing"));

    // Pulled a while, then stopped: back at the start, and nobody else resumes.
    pumpUntil([&] { return b->renderer()->pct() > 0.1; });
    remote.call(kPlayer, "Stop");
    EXPECT_FALSE(b->playing());
    EXPECT_EQ(b->renderer()->pct(), 0.0);
    EXPECT_FALSE(a->playing());
    // Stopped and Paused are both silent and differ by position: at the start it is Stopped,
    // further in it is Paused, as the end of this test shows.
    EXPECT_TRUE(spokenFor(remote, "b.acm", "Stopped"));
    EXPECT_EQ(remote.get(kPlayer, "Position"), qlonglong(0));

    // PlayPause twice: plays, then pauses where it was.
    remote.call(kPlayer, "PlayPause");
    EXPECT_TRUE(b->playing());
    pumpUntil([&] { return b->renderer()->pct() > 0.1; });
    remote.call(kPlayer, "PlayPause");
    EXPECT_FALSE(b->playing());
    EXPECT_FALSE(a->playing());
    EXPECT_TRUE(spokenFor(remote, "b.acm", "Paused"));
    EXPECT_GT(remote.get(kPlayer, "Position").toLongLong(), 0);
}

TEST_F(MprisTest, VolumeAndLoopAreTheWindowsSliderAndSwitch) {
    Remote remote;
    ACMDocument *a = open(writeACM(dir, "a.acm", 44100));
    ACMDocument *b = open(writeACM(dir, "b.acm", 44100));
    ASSERT_TRUE(a && b);
    startStopOf(a)->click();
    ASSERT_TRUE(spokenFor(remote, "a.acm", "Playing"));

    struct Case {
        QVariant asked;
        double volume;
    };
    const Case cases[] = {{0.25, 0.25}, {1.7, 1.0}, {-3.0, 0.0}, {0.6, 0.6}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.asked.toDouble());
        EXPECT_EQ(remote.set("Volume", c.asked).type(), QDBusMessage::ReplyMessage);
        EXPECT_EQ(ampSliderOf(a)->doubleValue(), c.volume);
        EXPECT_EQ(a->renderer()->amp(), c.volume);
        EXPECT_TRUE(waitUntil([&] { return remote.told("Volume") == c.volume; }));
        EXPECT_EQ(remote.get(kPlayer, "Volume"), c.volume);
    }
    // Not a number: refused, nothing changes.
    EXPECT_EQ(remote.set("Volume", QStringLiteral("loud")).type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(a->renderer()->amp(), 0.6);
    // The other window kept its own.
    EXPECT_EQ(ampSliderOf(b)->doubleValue(), 0.5);
    EXPECT_EQ(b->renderer()->amp(), 0.5);
    // The user's slider is told too.
    ampSliderOf(a)->setValue(DoubleSlider::kSteps / 5);
    EXPECT_TRUE(waitUntil([&] { return remote.told("Volume") == 0.2; }));

    // The loop switch: on by default; a single sound loops as a track.
    EXPECT_EQ(remote.get(kPlayer, "LoopStatus"), QStringLiteral("Track"));
    EXPECT_EQ(remote.set("LoopStatus", QStringLiteral("None")).type(), QDBusMessage::ReplyMessage);
    EXPECT_FALSE(loopButtonOf(a)->isChecked());
    EXPECT_FALSE(a->renderer()->loops());
    EXPECT_TRUE(waitUntil([&] { return remote.told("LoopStatus") == QStringLiteral("None"); }));
    remote.set("LoopStatus", QStringLiteral("Sometimes"));
    EXPECT_FALSE(loopButtonOf(a)->isChecked());
    // What a client sets it reads back.
    for (const char *status : {"Playlist", "Track"}) {
        SCOPED_TRACE(status);
        remote.set("LoopStatus", QString::fromLatin1(status));
        EXPECT_TRUE(loopButtonOf(a)->isChecked());
        EXPECT_TRUE(a->renderer()->loops());
        EXPECT_TRUE(loopButtonOf(b)->isChecked());
        EXPECT_TRUE(waitUntil([&] { return remote.told("LoopStatus") == status; }));
        EXPECT_EQ(remote.get(kPlayer, "LoopStatus"), QString::fromLatin1(status));
    }
    loopButtonOf(a)->click();
    EXPECT_TRUE(waitUntil([&] { return remote.told("LoopStatus") == QStringLiteral("None"); }));
    EXPECT_TRUE(loopButtonOf(b)->isChecked());
    EXPECT_TRUE(b->renderer()->loops());
}

// One speed: a rate of 0 pauses, as MPRIS has a player do, and another is not taken.
TEST_F(MprisTest, RateZeroPausesAndNoOtherRateIsTaken) {
    Remote remote;
    ACMDocument *a = open(writeACM(dir, "a.acm", 44100));
    ASSERT_TRUE(a);
    remote.call(kPlayer, "Play");
    ASSERT_TRUE(a->playing());
    pumpUntil([&] { return a->renderer()->pct() > 0.0; });
    for (double rate : {2.0, 0.5, -1.0}) {
        EXPECT_EQ(remote.set("Rate", rate).type(), QDBusMessage::ReplyMessage);
        EXPECT_TRUE(a->playing()) << rate;
        EXPECT_EQ(remote.get(kPlayer, "Rate"), 1.0);
    }
    EXPECT_EQ(remote.set("Rate", 0.0).type(), QDBusMessage::ReplyMessage);
    EXPECT_FALSE(a->playing());
    EXPECT_TRUE(spokenFor(remote, "a.acm", "Paused"));
    EXPECT_EQ(remote.get(kPlayer, "Rate"), 1.0);
    EXPECT_EQ(remote.get(kPlayer, "MinimumRate"), 1.0);
    EXPECT_EQ(remote.get(kPlayer, "MaximumRate"), 1.0);
}

// The demo playlist through its loop point and its ending, as a client that reckons the position
// on from what it was told sees it: the position runs on with what plays, and where it does not
// (the loop point, the end) a Seeked says where it went. The length it is told with the ending
// asked for holds what plays.
TEST_F(MprisTest, ThePositionRunsOnOrIsToldThroughTheLoopPointAndTheEnding) {
    ACMDocument *doc = open(SKALD_DEMO_DIR "/DEMO.mus");
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->loops());
    Remote remote;
    remote.call(kPlayer, "Play");
    ASSERT_TRUE(doc->playing());
    const uint64_t loopEntry = doc->renderer()->loopIndex();
    ASSERT_GT(loopEntry, 0u);
    // A buffer pulled is this long, to the microsecond the positions are rounded to.
    const double step = 1024 * 1e6 / doc->renderer()->rate();

    qint64 told = remote.get(kPlayer, "Position").toLongLong();
    size_t seeksSeen = remote.seeks.size();
    int loops = 0;
    bool endingAsked = false;
    qint64 length = 0;
    qint64 furthest = 0;
    for (int pulls = 0; doc->playing(); ++pulls) {
        ASSERT_LT(pulls, 5000) << "the ending never came";
        pull();
        const qint64 now = remote.get(kPlayer, "Position").toLongLong();
        if (std::abs(static_cast<double>(now - told) - step) <= 1.0) {
            furthest = std::max(furthest, now);
        } else {
            // Anything else is a jump, and the client is told of it.
            ASSERT_TRUE(waitUntil([&] { return remote.seeks.size() > seeksSeen; }))
                << "from " << told << " to " << now << " without a Seeked";
            EXPECT_EQ(remote.seeks.back(), now);
            if (doc->playing()) ++loops;
        }
        seeksSeen = remote.seeks.size();
        told = now;
        if (loops == 1 && !endingAsked && doc->renderer()->currentACM() == loopEntry + 1) {
            doc->window()->findChild<QAbstractButton *>(QStringLiteral("epilogueButton"))->click();
            endingAsked = true;
        }
        if (endingAsked && doc->playing()) {
            length = remote.metadata().value("mpris:length").toLongLong();
            EXPECT_LE(now, length) << "a length that holds what plays";
        }
    }
    EXPECT_EQ(loops, 1);
    EXPECT_TRUE(endingAsked);
    EXPECT_EQ(told, 0) << "rewound at the end, and told so";
    // The ending played to the length the client was told, within the last buffer.
    EXPECT_GT(static_cast<double>(furthest), static_cast<double>(length) - step);
}

TEST_F(MprisTest, SeekAndSetPositionMoveOnlyTheCurrentSoundAndSaySo) {
    Remote remote;
    ACMDocument *b = open(writeACM(dir, "b.acm", 22050 * 4)); // four seconds
    ACMDocument *a = open(writeACM(dir, "a.acm", 22050 * 4));
    ASSERT_TRUE(a && b);
    startStopOf(a)->click();
    // The two clicks start and halt a without any sound being pulled between them, so the status
    // is Stopped and not Paused. They also make a the current sound.
    startStopOf(a)->click(); // a sounded last, and stands at its start
    ASSERT_TRUE(spokenFor(remote, "a.acm", "Stopped"));
    const QString track = trackOf(remote.metadata());
    EXPECT_TRUE(track.startsWith(u"/org/skaldwick/"));
    // Lengths and positions are in microseconds: 88200 frames at 22050 a second are 4 seconds, or
    // 4000000.
    EXPECT_EQ(remote.metadata().value("mpris:length"), qlonglong(4000000));
    EXPECT_EQ(remote.get(kPlayer, "CanSeek"), true);

    // Seek takes an offset from the current position: 0 + 1000000 of 4000000 is 0.25.
    remote.call(kPlayer, "Seek", {qlonglong(1000000)});
    EXPECT_EQ(a->renderer()->pct(), 0.25);
    remote.call(kPlayer, "Seek", {qlonglong(-5000000)}); // before the start: to the start
    EXPECT_EQ(a->renderer()->pct(), 0.0);
    remote.call(kPlayer, "Seek", {qlonglong(3000000)});
    remote.call(kPlayer, "Seek", {qlonglong(1000001)}); // past the end: ignored
    // Added to the current 3000000, the largest 64-bit offset would overflow. It has to count as
    // past the end and not wrap round to a negative position, which would mean a jump to the
    // start.
    remote.call(kPlayer, "Seek", {std::numeric_limits<qlonglong>::max()});
    EXPECT_EQ(a->renderer()->pct(), 0.75);

    // SetPosition takes an absolute position and the id of the track it is meant for. The id must
    // travel as an object path, not as a string.
    const auto at = [&](const QString &id, qlonglong position) {
        return remote.call(kPlayer, "SetPosition",
                           {QVariant::fromValue(QDBusObjectPath(id)), position});
    };
    at(QStringLiteral("/org/skaldwick/Skaldwick/track/999999"), 1000000); // not this track
    // Unlike Seek, SetPosition does not pull a negative position up to the start; it ignores it,
    // as it does one a single microsecond past the end.
    at(track, -1);
    at(track, 4000001);
    EXPECT_EQ(a->renderer()->pct(), 0.75);
    EXPECT_EQ(at(track, 2000000).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(a->renderer()->pct(), 0.5);
    // A track id that is no object path is refused by the bus itself.
    EXPECT_EQ(remote.call(kPlayer, "SetPosition", {QStringLiteral("x"), qlonglong(0)}).type(),
              QDBusMessage::ErrorMessage);

    // Every move that happened is told, in order, and only those.
    const std::vector<qlonglong> moves = {1000000, 0, 3000000, 2000000};
    EXPECT_TRUE(waitUntil([&] { return remote.seeks.size() >= moves.size(); }));
    // The wait above ends at four signals or more, so comparing the whole list also catches an
    // extra one that has arrived.
    EXPECT_EQ(remote.seeks, moves);
    EXPECT_EQ(remote.get(kPlayer, "Position"), qlonglong(2000000));
    // Seeking leaves playing alone, and the other window where it was.
    EXPECT_FALSE(a->playing());
    EXPECT_EQ(b->renderer()->pct(), 0.0);
}

TEST_F(MprisTest, AnArchiveEntryIsTitledByItsNameAndSubtitle) {
    support::GameDir game;
    const std::vector<uint8_t> sound = // two seconds
        support::encodeLosslessACM(std::vector<int16_t>(4 * 22050, 100), 2, 22050, false);
    const std::string archive = game.addArchive(
        "data:sounds.bif", {{"HELLO", sound, "Hello there."}, {"QUIET", sound, ""}});
    game.writeIndex();
    Remote remote;
    auto *doc = dynamic_cast<BIFFDocument *>(
        ui::DocumentController::shared().openFile(QString::fromStdString(archive)));
    ASSERT_TRUE(doc);
    // The loader's first report selects the first entry.
    EXPECT_TRUE(waitUntil([&] { return remote.told("CanPlay") == true; }));

    remote.call(kPlayer, "Play");
    ASSERT_TRUE(doc->playing());
    EXPECT_TRUE(spokenFor(remote, "HELLO", "Playing"));
    const QVariantMap hello = remote.metadata();
    EXPECT_EQ(qdbus_cast<QStringList>(hello.value("xesam:comment")), QStringList{"Hello there."});
    EXPECT_EQ(hello.value("xesam:url"),
              QUrl::fromLocalFile(QString::fromStdString(archive)).toString());
    EXPECT_EQ(hello.value("mpris:length"), qlonglong(2000000));

    // Return on the next entry makes a new renderer: another track, without a text.
    doc->window()->findChild<BIFFTableView *>(QStringLiteral("table"))->selectOnly(1);
    doc->_tableReturn();
    EXPECT_TRUE(spokenFor(remote, "QUIET", "Playing"));
    const QVariantMap quiet = remote.metadata();
    EXPECT_FALSE(quiet.contains("xesam:comment"));
    EXPECT_NE(trackOf(quiet), trackOf(hello));
    // The track that went is not there to seek in.
    remote.call(kPlayer, "SetPosition",
                {QVariant::fromValue(QDBusObjectPath(trackOf(hello))), qlonglong(1000000)});
    EXPECT_EQ(doc->renderer()->pct(), 0.0);
}

TEST_F(MprisTest, RaiseBringsTheWindowForwardAndQuitClosesEveryWindow) {
    Remote remote;
    ACMDocument *a = open(writeACM(dir, "a.acm", 44100));
    ACMDocument *b = open(writeACM(dir, "b.acm", 44100));
    ASSERT_TRUE(a && b);
    startStopOf(a)->click();
    b->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(b->window()));
    remote.call(kRoot, "Raise");
    EXPECT_TRUE(QTest::qWaitForWindowActive(a->window()));

    // Quit ends the event loop as well: the call is not waited for.
    remote.bus().asyncCall(
        QDBusMessage::createMethodCall(Remote::service(), MprisPlayer::kObjectPath,
                                       QString::fromLatin1(kRoot), QStringLiteral("Quit")));
    EXPECT_TRUE(waitUntil([] { return ui::DocumentController::shared().documents().empty(); }));
}

TEST_F(MprisTest, OpenUriOpensAFileAndPlaysIt) {
    Remote remote;
    const std::string path = writeACM(dir, "a b.acm", 44100);
    remote.call(kPlayer, "OpenUri", {QUrl::fromLocalFile(QString::fromStdString(path)).toString()});
    remote.call(kPlayer, "OpenUri", {QStringLiteral("https://example.org/a.acm")});
    const auto &documents = ui::DocumentController::shared().documents();
    ASSERT_EQ(documents.size(), 1u);
    auto *doc = dynamic_cast<ACMDocument *>(documents.front());
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->playing());
    EXPECT_TRUE(spokenFor(remote, "a b.acm", "Playing"));
}

TEST_F(MprisTest, WithoutABusNothingIsOfferedAndTheWindowsPlay) {
    // A failed connection is no exception in Qt but a QDBusConnection that reports itself as not
    // connected, and the player has to cope with being given one.
    const QDBusConnection none = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no-bus"));
    ASSERT_FALSE(none.isConnected());
    MprisPlayer player(none);
    EXPECT_TRUE(player.serviceName().isEmpty());
    ACMDocument *a = open(writeACM(dir, "a.acm", 44100));
    ASSERT_TRUE(a);
    // This player was made by the test and is not the application's own, so it is handed the
    // window explicitly.
    player.adopt(a);
    // Called directly, since there is no bus to carry the command; playing must not depend on a
    // connection.
    player.play();
    EXPECT_TRUE(a->playing());
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

} // namespace
} // namespace apptest

#include "mpris_test.moc"

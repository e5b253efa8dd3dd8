#include "DataObjects/DVDMessageDispatcher.h"

#include "CoreUtils/PMR/PMR.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageHelper.h"
#include "ModelTestSupport.h"
#include "Runtime/MainThread.h"
#include "Runtime/NotificationCenter.h"
#include "TestDataObject.h"
#include "support/ScopedApplication.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace {

class CountingListener : public DVDMessageListener {
public:
    uint32_t checkMessage(DVDMessage*) override { return ++checks; }
    void messageReturn(DVDMessage*, uint32_t value) override { returns.push_back(value); }
    uint32_t checks = 0;
    std::vector<uint32_t> returns;
};

// Captures the model notifications ("VEZI…") posted while it lives.
class NotificationCapture {
public:
    NotificationCapture()
    {
        m_token = Platform::NotificationCenter::defaultCenter().addObserver(
            this, QString(), nullptr, [this](const Platform::Notification& n) {
                if (n.name.startsWith(QLatin1String("VEZI")))
                    notes.push_back(n);
            });
    }
    ~NotificationCapture() { m_token.reset(); }
    std::vector<Platform::Notification> notes;

private:
    Platform::ObserverToken m_token;
};

// An application dispatcher and one project's data dispatcher, colleagues of each other.
struct TwoDispatchers {
    std::shared_ptr<DVDMessageDispatcher> app =
        DVDMessageDispatcher::createDVDMessageDispatcher(DVDMakeBroadcastOID(0, kDVDApplicationDispatcherGroup));
    std::shared_ptr<DVDMessageDispatcher> project =
        DVDMessageDispatcher::createDVDMessageDispatcher(DVDMakeBroadcastOID(1, kDVDDataDispatcherGroup));
    TwoDispatchers()
    {
        app->addColleque(project, project->getLocalBroadcastID());
        project->addColleque(app, app->getLocalBroadcastID());
    }
};

TEST(DVDMessageDispatcher, HandsOutIDsAfterTheFixedSerials)
{
    TwoDispatchers d;
    auto first = TestDataObject::make(d.project, eDVDTrack_CLASSID);
    auto second = TestDataObject::make(d.project, eDVDTrack_CLASSID);
    EXPECT_EQ(first->getID(), 0x0001000100000101ull);
    EXPECT_EQ(second->getID(), 0x0001000100000102ull);
    auto projectObject = TestDataObject::make(d.project, eDVDDisk_CLASSID, 0, DVDMakeOID(1, 1, kDVDProjectObjectSerial));
    EXPECT_EQ(projectObject->getID(), 0x0001000100000001ull);
    EXPECT_EQ(d.project->findObject(0x0001000100000001ull), projectObject.get());

    AssertionCapture asserts;
    first->registerIt(); // already registered
    first->setID(5);     // no change while registered
    EXPECT_EQ(first->getID(), 0x0001000100000101ull);
    TestDataObject loose(0);
    loose.registerIt(); // no dispatcher
    EXPECT_FALSE(loose.isRegistered());
    EXPECT_EQ(asserts.count(), 3);

    // An id in use is refused rather than shared.
    auto clash = std::make_shared<TestDataObject>(0);
    clash->initAndRegisterWithID(d.project, first->getID());
    EXPECT_FALSE(clash->isRegistered());
    EXPECT_EQ(d.project->findObject(first->getID()), first.get());

    // A released client leaves its dispatcher.
    const DVDOID id = second->getID();
    second.reset();
    EXPECT_EQ(d.project->findObject(id), nullptr);

    // The serial carries into the high word as one 64-bit number.
    auto edge = DVDMessageDispatcher::createDVDMessageDispatcher(DVDMakeOID(2, 1, 0xFFFFFEFFu));
    EXPECT_EQ(edge->getNextID(), DVDMakeOID(2, 2, 0));
}

TEST(DVDMessageDispatcher, RoutesDirectMessagesHereAndToColleagues)
{
    TwoDispatchers d;
    auto listenerApp = std::make_shared<CountingListener>();
    auto listenerProject = std::make_shared<CountingListener>();
    d.app->setMessageListener(listenerApp);
    d.project->setMessageListener(listenerProject);
    auto projectObject = TestDataObject::make(d.project, eDVDDisk_CLASSID, 0, DVDMakeOID(1, 1, 1));
    auto track = TestDataObject::make(d.project, eDVDTrack_CLASSID);
    auto encoder = TestDataObject::make(d.app, 0, 0, DVDMakeOID(0, 8, kDVDMPEGEncoderManagerSerial));

    // Project part 0 means the sender's own project.
    auto m = DVDMessage::createDVDMessage(eMESSAGE_IS_VALID, projectObject->getID(), DVDMakeOID(0, 1, 257));
    EXPECT_TRUE(projectObject->sendMessage(m.get()));
    EXPECT_EQ(track->received, std::vector<int32_t>{eMESSAGE_IS_VALID});
    EXPECT_EQ(m->getMessageTarget(), DVDMakeOID(0, 1, 257)); // the message keeps its address
    EXPECT_EQ(listenerProject->checks, 1u);

    // Group 8 from a project object reaches the application's object through the colleague;
    // both listeners see it.
    auto stop = DVDMessage::createDVDMessage(eMESSAGE_MPEGSERVER_STOPENCODING, projectObject->getID(),
                                             DVDMakeOID(0, 8, kDVDMPEGEncoderManagerSerial));
    EXPECT_TRUE(projectObject->sendMessage(stop.get()));
    EXPECT_EQ(encoder->received, std::vector<int32_t>{eMESSAGE_MPEGSERVER_STOPENCODING});
    EXPECT_EQ(listenerProject->checks, 2u);
    EXPECT_EQ(listenerApp->checks, 1u);
    EXPECT_EQ(listenerApp->returns.size(), 1u);

    // Lookups through the colleague.
    EXPECT_EQ(d.project->getObjectPtr(DVDMakeOID(0, 8, 2)), encoder.get());
    EXPECT_EQ(d.app->getObjectPtr(track->getID()), track.get());
    EXPECT_EQ(d.app->getClassID(track->getID()), eDVDTrack_CLASSID);
    EXPECT_EQ(d.project->getObjectPtr(0), nullptr);
    EXPECT_EQ(d.project->getObjectPtr(DVDMakeOID(1, 1, 999)), nullptr);
    EXPECT_EQ(d.project->getObjectPtr(DVDMakeOID(3, 1, 257)), nullptr);

    // Unknown target and missing colleague: dropped, answered false, the listener still sees it.
    const uint32_t before = listenerProject->checks;
    auto lost = DVDMessage::createDVDMessage(1, projectObject->getID(), DVDMakeOID(1, 1, 4711));
    EXPECT_FALSE(projectObject->sendMessage(lost.get()));
    auto elsewhere = DVDMessage::createDVDMessage(1, projectObject->getID(), DVDMakeOID(2, 1, 257));
    EXPECT_FALSE(projectObject->sendMessage(elsewhere.get()));
    EXPECT_EQ(listenerProject->checks, before + 2);

    // A handler answering false makes the send answer false.
    track->answer = false;
    EXPECT_FALSE(projectObject->sendMessage(m.get()));

    // A colleague that went away is no longer found.
    auto encoderID = encoder->getID();
    encoder.reset();
    d.app.reset();
    EXPECT_EQ(d.project->getObjectPtr(encoderID), nullptr);
}

TEST(DVDMessageDispatcher, DisabledBroadcastsAreDroppedBeforeTheListener)
{
    TwoDispatchers d;
    auto listener = std::make_shared<CountingListener>();
    d.project->setMessageListener(listener);
    auto track = TestDataObject::make(d.project, eDVDTrack_CLASSID);
    NotificationCapture notes;
    d.project->setBroadcastDisabled(true);
    auto broadcast = DVDMessage::createDVDMessage(eMESSAGE_PROPERTY_CHANGED, track->getID(), DVDMakeBroadcastOID(0, 3));
    EXPECT_FALSE(track->sendMessage(broadcast.get()));
    EXPECT_EQ(listener->checks, 0u);
    EXPECT_TRUE(notes.notes.empty());
    auto direct = DVDMessage::createDVDMessage(eMESSAGE_IS_DIRTY, 0, track->getID());
    EXPECT_TRUE(track->sendMessage(direct.get()));
    EXPECT_EQ(listener->checks, 1u);
}

TEST(DVDMessageDispatcher, BroadcastsBecomeNotificationsNamedAfterTheInterfaceObject)
{
    TwoDispatchers d;
    auto& p = d.project;
    auto track = TestDataObject::make(p, eDVDTrack_CLASSID);
    auto markerFolder = TestDataObject::make(p, eDVDSequenceFolder_CLASSID, track->getID());
    auto marker = TestDataObject::make(p, eDVDMarker_CLASSID, markerFolder->getID());
    auto stream = TestDataObject::make(p, eDVDVideoStream_CLASSID, track->getID());
    auto clipFolder = TestDataObject::make(p, eDVDClipFolder_CLASSID, stream->getID());
    auto clip = TestDataObject::make(p, eDVDVideoClip_CLASSID, clipFolder->getID());
    auto clipTransition = TestDataObject::make(p, eDVDSlideTransition_CLASSID, clip->getID());
    auto slideshow = TestDataObject::make(p, eDVDSlideShow_CLASSID);
    auto slideTransition = TestDataObject::make(p, eDVDSlideTransition_CLASSID, slideshow->getID());
    auto strayTransition = TestDataObject::make(p, eDVDSlideTransition_CLASSID, markerFolder->getID());
    auto odd = TestDataObject::make(p, 99);
    auto plain = std::make_shared<TestDataObject>(eDVDTrack_CLASSID, 0, false);
    plain->initAndRegister(p);

    // Interface ids by class.
    EXPECT_EQ(p->getInterfaceID(marker->getID()), track->getID());
    EXPECT_EQ(p->getInterfaceID(markerFolder->getID()), track->getID());
    EXPECT_EQ(p->getInterfaceID(clip->getID()), stream->getID());
    EXPECT_EQ(p->getInterfaceID(clipTransition->getID()), stream->getID());
    EXPECT_EQ(p->getInterfaceID(slideTransition->getID()), slideshow->getID());
    EXPECT_EQ(p->getInterfaceID(strayTransition->getID()), 0u);
    EXPECT_EQ(p->getInterfaceID(plain->getID()), plain->getID());
    EXPECT_EQ(p->getInterfaceID(0), 0u);

    const struct {
        DVDOID source;
        int32_t type;
        QString name;
        const DVDMessageClient* object;
    } cases[] = {
        {marker->getID(), eMESSAGE_PROPERTY_CHANGED, "VEZITrackPropertyChangedNotification", track.get()},
        {clip->getID(), eMESSAGE_PROPERTY_CHANGED, "VEZIVideoStreamPropertyChangedNotification", stream.get()},
        {track->getID(), eMESSAGE_START_COMPLEX_CHANGE, "VEZITrackComplexChangeNotification", track.get()},
        {track->getID(), eMESSAGE_CHILD_DELETED, "VEZITrackChildDeletedNotification", track.get()},
        {slideshow->getID(), eMESSAGE_PROPERTY_CHANGE_ERROR, "VEZISlideShow", slideshow.get()},
        {plain->getID(), eMESSAGE_VALIDITY_CHANGED, "VEZIBasisobjectValidityChangedNotification", plain.get()},
    };
    for (const auto& c : cases) {
        NotificationCapture notes;
        auto m = DVDMessage::createDVDMessage(c.type, c.source, DVDMakeBroadcastOID(0, 3));
        m->appendUInt32Value(12);
        EXPECT_TRUE(p->sendMessage(m.get()));
        ASSERT_EQ(notes.notes.size(), 1u) << c.name.toStdString();
        EXPECT_EQ(notes.notes[0].name, c.name);
        EXPECT_EQ(notes.notes[0].object, c.object);
        EXPECT_EQ(DVDMessageHelper::getUInt32Value(0, notes.notes[0]), 12u);
        EXPECT_EQ(DVDMessageHelper::getSourceInNotification(notes.notes[0]), c.source);
    }

    // Type 0 names nothing, and a bare "VEZI" (an unknown class, no suffix) is not posted.
    NotificationCapture notes;
    AssertionCapture asserts;
    auto none = DVDMessage::createDVDMessage(eMESSAGE_NONE, track->getID(), DVDMakeBroadcastOID(0, 3));
    EXPECT_TRUE(p->sendMessage(none.get()));
    auto bare = DVDMessage::createDVDMessage(eMESSAGE_PROPERTY_CHANGE_ERROR, odd->getID(), DVDMakeBroadcastOID(0, 3));
    EXPECT_TRUE(p->sendMessage(bare.get()));
    EXPECT_TRUE(notes.notes.empty());
    EXPECT_EQ(asserts.count(), 1); // class 99 has no name
    EXPECT_EQ(DVDMessageDispatcher::buildNotificationString(eDVDMenu_CLASSID, eMESSAGE_CHILD_ADDED),
              QStringLiteral("VEZIMenuChildAddedNotification"));
}

TEST(DVDMessageDispatcher, LocalBroadcastsWithoutNotifications)
{
    auto p = DVDMessageDispatcher::createDVDMessageDispatcher(DVDMakeBroadcastOID(1, 1), false);
    auto listener = std::make_shared<CountingListener>();
    p->setMessageListener(listener);
    auto a = TestDataObject::make(p, 0);
    auto b = TestDataObject::make(p, 0);
    auto c = TestDataObject::make(p, 0);
    a->answer = false;
    NotificationCapture notes;

    auto m = DVDMessage::createDVDMessage(eMESSAGE_PROPERTY_CHANGED, a->getID(), DVDMakeBroadcastOID(0, 3));
    EXPECT_TRUE(p->sendMessage(m.get()));
    EXPECT_EQ(a->received.size() + b->received.size() + c->received.size(), 3u);
    EXPECT_TRUE(notes.notes.empty());
    EXPECT_EQ(listener->checks, 1u);

    // Delivery stops after the client that marks the message processed.
    b->onReceive = [](DVDMessage* msg) { msg->setProcessed(); };
    auto stopAtB = DVDMessage::createDVDMessage(4, a->getID(), DVDMakeBroadcastOID(0, 1));
    p->sendMessage(stopAtB.get());
    EXPECT_EQ(a->received.size(), 2u);
    EXPECT_EQ(b->received.size(), 2u);
    EXPECT_EQ(c->received.size(), 1u);
    b->onReceive = nullptr;

    // Wrong project, or a group mask that misses the own group: nobody.
    auto foreign = DVDMessage::createDVDMessage(4, 0, DVDMakeBroadcastOID(2, 1));
    EXPECT_FALSE(p->sendMessage(foreign.get()));
    auto otherGroup = DVDMessage::createDVDMessage(4, 0, DVDMakeBroadcastOID(0, 2));
    EXPECT_FALSE(p->sendMessage(otherGroup.get()));
    EXPECT_EQ(c->received.size(), 1u);

    // A client that releases another one during the broadcast: the released one is skipped.
    std::shared_ptr<TestDataObject> victim = TestDataObject::make(p, 0);
    auto killer = TestDataObject::make(p, 0);
    const DVDOID victimID = victim->getID();
    a->onReceive = [&](DVDMessage*) { victim.reset(); };
    killer->onReceive = [&](DVDMessage*) { EXPECT_EQ(p->findObject(victimID), nullptr); };
    auto again = DVDMessage::createDVDMessage(4, 0, DVDMakeBroadcastOID(0, 1));
    p->sendMessage(again.get());
    EXPECT_EQ(killer->received.size(), 1u);
}

TEST(DVDMessageDispatcher, BroadcastsReachColleaguesByGroupBit)
{
    auto p1 = DVDMessageDispatcher::createDVDMessageDispatcher(DVDMakeBroadcastOID(1, 1), false);
    auto p2 = DVDMessageDispatcher::createDVDMessageDispatcher(DVDMakeBroadcastOID(1, 2), false);
    auto p4 = DVDMessageDispatcher::createDVDMessageDispatcher(DVDMakeBroadcastOID(1, 4), false);
    p1->addColleque(p2, p2->getLocalBroadcastID());
    p1->addColleque(p4, p4->getLocalBroadcastID());
    auto l2 = std::make_shared<CountingListener>();
    p2->setMessageListener(l2);
    auto a = TestDataObject::make(p1, 0);
    auto b = TestDataObject::make(p2, 0);
    auto c = TestDataObject::make(p4, 0);

    auto m = DVDMessage::createDVDMessage(4, a->getID(), DVDMakeBroadcastOID(0, 3));
    EXPECT_TRUE(p1->sendMessage(m.get()));
    EXPECT_EQ(a->received.size(), 1u);
    EXPECT_EQ(b->received.size(), 1u);
    EXPECT_EQ(c->received.size(), 0u);
    EXPECT_EQ(l2->checks, 1u);

    p1->removeColleque(p2.get());
    EXPECT_FALSE(p1->sendBroadcastToColleques(m.get()));
    auto none = DVDMessage::createDVDMessage(4, 0, 0);
    EXPECT_FALSE(p1->sendBroadcastToColleques(none.get())); // mask 0
}

TEST(DVDMessageDispatcher, TracerAndHelpersAndInstrumentation)
{
    struct Tracer : DVDMessageTracer {
        void willSendMessage(DVDMessageDispatcher*, DVDMessage* m) override { types.push_back(m->getMessageType()); }
        std::vector<int32_t> types;
    };
    auto tracer = std::make_shared<Tracer>();
    DVDMessageDispatcher::setMessageTracer(tracer);
    TwoDispatchers d;
    auto sender = TestDataObject::make(d.project, 0);
    auto target = TestDataObject::make(d.project, 0);
    DVDMessagePtr seen;
    target->onReceive = [&](DVDMessage* m) { seen = m->cloneAlloc(); };

    EXPECT_TRUE(sender->sendValueToRectProperty(QStringLiteral("ButtonRect"), target->getID(), QRectF(10.9, 20.5, 5.5, -30.7)));
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->getMessageType(), eMESSAGE_CHANGE_PROPERTY_BY_PERSNAME);
    EXPECT_EQ(seen->getMessageSource(), sender->getID());
    EXPECT_EQ(seen->getNSStringValue(0), QStringLiteral("ButtonRect"));
    EXPECT_EQ(seen->getSInt32Value(1), 20);  // y
    EXPECT_EQ(seen->getSInt32Value(2), 10);  // x
    EXPECT_EQ(seen->getSInt32Value(3), -10); // y + height, toward zero
    EXPECT_EQ(seen->getSInt32Value(4), 16);  // x + width
    EXPECT_TRUE(sender->sendBOOLValueToChoiceListProperty(QStringLiteral("Still"), target->getID(), true));
    EXPECT_EQ(seen->getUInt64Value(1), 1u);
    EXPECT_TRUE(sender->sendValueToUIntegerProperty(QStringLiteral("Width"), target->getID(), 720));
    EXPECT_EQ(seen->getUInt32Value(1), 720u);
    EXPECT_TRUE(sender->sendValueToStringProperty(QStringLiteral("Name"), target->getID(), QStringLiteral("x")));
    EXPECT_EQ(seen->getNSStringValue(1), QStringLiteral("x"));
    EXPECT_EQ(tracer->types.size(), 4u);
    DVDMessageDispatcher::setMessageTracer(nullptr);

    // An unregistered client sends nothing.
    TestDataObject loose(0);
    auto m = DVDMessage::createDVDMessage(1, 0, target->getID());
    EXPECT_FALSE(loose.sendMessage(m.get()));

    EXPECT_EQ(d.project->messagesDeliveredThisCycle(), 4u);
    Platform::EndOfTurnQueue::instance().drain(); // the end of the turn resets the counters
    EXPECT_EQ(d.project->messagesDeliveredThisCycle(), 0u);
}

// With performance measuring on, the end of each turn reports a busy dispatcher's figures to the
// instrument "DVDMessages" (three messages or more, any broadcast); with it off nothing is logged.
TEST(DVDMessageDispatcher, TurnFiguresGoToTheMessagesInstrumentWhenMeasuring)
{
    TwoDispatchers d;
    auto sender = TestDataObject::make(d.project, 0);
    auto target = TestDataObject::make(d.project, 0);
    auto track = TestDataObject::make(d.project, eDVDTrack_CLASSID);
    const QString group = QStringLiteral("Group %1").arg(DVDOIDGroupPart(d.project->getLocalBroadcastID()));
    const auto send = [&](int count) {
        for (int i = 0; i < count; ++i) {
            auto m = DVDMessage::createDVDMessage(1, sender->getID(), target->getID());
            EXPECT_TRUE(sender->sendMessage(m.get()));
        }
    };
    const auto broadcast = [&] {
        auto m = DVDMessage::createDVDMessage(eMESSAGE_PROPERTY_CHANGED, track->getID(), DVDMakeBroadcastOID(0, 3));
        track->sendMessage(m.get());
    };
    Platform::EndOfTurnQueue::instance().drain();

    for (const bool measuring : {false, true}) {
        SCOPED_TRACE(measuring);
        const QVariantMap parameters{{QStringLiteral("enable"), measuring ? QStringLiteral("YES") : QStringLiteral("NO")},
                                     {QStringLiteral("defaultInstrument"), QStringLiteral("Console")}};
        pmrInit(&parameters);
        AssertionCapture log;
        const auto turn = [&](const std::function<void()>& work) {
            const qsizetype before = log.lines().size();
            work();
            Platform::EndOfTurnQueue::instance().drain();
            QStringList figures;
            for (const QString& line : log.lines().mid(before))
                if (line.startsWith(QStringLiteral("DVDMessages\t")))
                    figures << line;
            return figures;
        };
        const QStringList two = turn([&] { send(2); });
        const QStringList three = turn([&] { send(3); });
        const QStringList broadcasts = turn(broadcast);
        const QVariantMap off{{QStringLiteral("enable"), QStringLiteral("NO")}};
        pmrInit(&off);
        if (!measuring) {
            EXPECT_TRUE(two.isEmpty() && three.isEmpty() && broadcasts.isEmpty()) << (three + broadcasts).join('\n').toStdString();
            continue;
        }
        EXPECT_TRUE(two.isEmpty()) << "two messages are not worth a line";
        EXPECT_EQ(three, QStringList{QStringLiteral("DVDMessages\tMessages Dispatched / RunLoop Cycle\t3\t") + group});
        EXPECT_TRUE(broadcasts.contains(QStringLiteral("DVDMessages\tBroadcasts / RunLoop Cycle\t1\t") + group))
            << broadcasts.join('\n').toStdString();
    }
}

// In a real event loop the turn's figures include the messages of the model work that runs as the
// loop is about to wait (sizes, durations and validity recalculated at the end of the turn).
TEST(DVDMessageDispatcher, ATurnsFiguresCountTheWorkDoneAtItsEnd)
{
    ScopedApplication app;
    TwoDispatchers d;
    auto sender = TestDataObject::make(d.project, 0);
    auto target = TestDataObject::make(d.project, 0);
    const auto send = [&](int count) {
        for (int i = 0; i < count; ++i) {
            auto m = DVDMessage::createDVDMessage(1, sender->getID(), target->getID());
            EXPECT_TRUE(sender->sendMessage(m.get()));
        }
    };
    Platform::EndOfTurnQueue& endOfTurn = Platform::EndOfTurnQueue::instance();
    endOfTurn.drain();
    const QVariantMap parameters{{QStringLiteral("enable"), QStringLiteral("YES")},
                                 {QStringLiteral("defaultInstrument"), QStringLiteral("Console")}};
    pmrInit(&parameters);
    AssertionCapture log;

    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        send(1);
        endOfTurn.perform([&] { send(2); }, 0);
        endOfTurn.perform([&] { loop.quit(); }, 2000000);
    });
    loop.exec();
    endOfTurn.drain();
    const QVariantMap off{{QStringLiteral("enable"), QStringLiteral("NO")}};
    pmrInit(&off);

    QStringList figures;
    for (const QString& line : log.lines())
        if (line.startsWith(QStringLiteral("DVDMessages\t")))
            figures << line;
    EXPECT_EQ(figures, QStringList{QStringLiteral("DVDMessages\tMessages Dispatched / RunLoop Cycle\t3\tGroup %1")
                                       .arg(DVDOIDGroupPart(d.project->getLocalBroadcastID()))});
}

TEST(DVDMessageDispatcher, AClientMayReleaseItselfWhileHandlingAMessage)
{
    TwoDispatchers d;
    auto self = TestDataObject::make(d.project, 0);
    const DVDOID id = self->getID();
    std::shared_ptr<TestDataObject>* holder = &self;
    self->onReceive = [holder](DVDMessage*) { holder->reset(); };
    auto m = DVDMessage::createDVDMessage(1, 0, id);
    EXPECT_TRUE(d.project->sendMessage(m.get()));
    EXPECT_EQ(d.project->findObject(id), nullptr);
}

} // namespace

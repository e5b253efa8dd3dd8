#include "DataObjects/DVDGeometryProperty.h"
#include "DataObjects/DVDNumericProperty.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"

#include "DataObjectTestSupport.h"
#include "Runtime/MainThread.h"
#include "support/ScopedGuiApplication.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>

namespace {

// A project with the undo manager as its dispatcher's listener and a few items with properties
// of every numeric and geometric kind.
class UndoFixture {
public:
    UndoFixture()
    {
        project = DVDProject::createProject();
        disk = TestItem::makeFolder(project.get(), "Disc");
        project->setDVDDisk(disk);
        for (int i = 0; i < 4; ++i) {
            auto item = TestItem::make(project.get(), QStringLiteral("Item %1").arg(i), disk.get(), true, false);
            disk->createAndAddChildProperty(item);
            item->addUIntegerInspProperty("U", "U", 0, 0, 1000);
            item->addSIntegerInspProperty("S", "S", 0, -500, 500);
            item->addFloatInspPropertyNr(0, 0.f);
            item->addPointInspPropertyNr(0, QPointF(0, 0));
            item->addRectInspPropertyNr(0, QRectF(0, 0, 1, 1));
            items.push_back(item);
        }
        undo = project->getUndoManager();
        korrel = undo->getKorrelUndoManager();
        korrel->removeAllActions(); // building the tree is not a user's step
    }
    ~UndoFixture() { Platform::EndOfTurnQueue::instance().drain(); }

    // Every object of the tree with every inspect property's saved text.
    QStringList dump() const
    {
        QStringList out;
        dumpInto(disk.get(), out, 0);
        return out;
    }
    static void dumpInto(const Tarnelobject* o, QStringList& out, int depth)
    {
        QString line = QString(depth, QLatin1Char(' ')) + QString::number(o->getID(), 16);
        for (uint32_t i = 0; i < o->getMaxCountOfInspectProperties(); ++i)
            line += QStringLiteral(" | ") + o->getProperty(0, i)->getStringRepresentation();
        out << line;
        for (uint32_t i = 0; i < o->getNumChildren(); ++i)
            dumpInto(o->getChildObj(i), out, depth + 1);
    }
    bool send(const DVDMessagePtr& m) { return project->getDataDispatcher()->sendMessage(m.get()); }
    DVDMessagePtr changeById(const Tarnelobject& o, uint32_t index)
    {
        auto m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, 0, o.getID());
        m->appendUInt32Value(index);
        return m;
    }

    std::shared_ptr<DVDProject> project;
    std::shared_ptr<TestItem> disk;
    std::vector<std::shared_ptr<TestItem>> items;
    DVDUndoManager* undo;
    KorrelUndoManager* korrel;
};

TEST(DVDUndoManager, OneChangeIsOneNamedStep)
{
    UndoFixture f;
    auto& item = *f.items[0];
    f.undo->nameNextUndoFrame("Set U");
    auto m = f.changeById(item, 3);
    m->appendUInt32Value(42);
    f.send(m);
    EXPECT_FALSE(f.undo->isInFrame());
    ASSERT_EQ(f.korrel->undoCount(), 1u);
    EXPECT_EQ(f.korrel->undoActionName(), "Set U");
    f.korrel->undo();
    EXPECT_EQ(item.getProperty(0, 3)->getStringRepresentation(), "0");
    EXPECT_EQ(f.korrel->redoCount(), 1u);
    EXPECT_EQ(f.korrel->redoActionName(), "Set U");
    f.korrel->redo();
    EXPECT_EQ(item.getProperty(0, 3)->getStringRepresentation(), "42");
    EXPECT_EQ(f.korrel->undoCount(), 1u);
}

// A build changes assets it makes on its own thread through the project's dispatcher (a slideshow's
// transition clips): the manager hears those messages there, and they are no step of the author's:
// no frame is opened or closed from that thread, while the main thread keeps its own.
TEST(DVDUndoManager, MessagesHeardOnAWorkerThreadOpenNoFrame)
{
    ScopedGuiApplication app;
    UndoFixture f;
    auto m = f.changeById(*f.items[0], 3);
    m->appendUInt32Value(42);
    const uint32_t command = f.undo->openUndoFrame("Command");
    uint32_t value = 99;
    bool extraFrame = true;
    std::thread worker([&] {
        value = f.undo->checkMessage(m.get());
        extraFrame = value != 0;
        f.undo->messageReturn(m.get(), value);
    });
    worker.join();
    EXPECT_EQ(value, 0u);
    EXPECT_FALSE(extraFrame);
    EXPECT_TRUE(f.undo->isInFrame()) << "the main thread's frame stays open";
    f.undo->closeUndoFrame(command);
    EXPECT_FALSE(f.undo->isInFrame());
}

TEST(DVDUndoManager, NestedFrames)
{
    UndoFixture f;
    const uint32_t outer = f.undo->openUndoFrame("Outer");
    const uint32_t inner = f.undo->openUndoFrame();
    EXPECT_EQ(inner, outer + 1);
    auto m = f.changeById(*f.items[0], 3);
    m->appendUInt32Value(1);
    f.send(m);
    f.undo->closeUndoFrame(inner);
    EXPECT_TRUE(f.undo->isInFrame());
    auto m2 = f.changeById(*f.items[1], 3);
    m2->appendUInt32Value(2);
    f.send(m2);
    f.undo->closeUndoFrame(outer);
    EXPECT_FALSE(f.undo->isInFrame());
    EXPECT_EQ(f.korrel->undoCount(), 1u);
    EXPECT_EQ(f.korrel->undoActionName(), "Outer");

    // Closing the outer frame first also removes the inner one.
    const uint32_t a = f.undo->openUndoFrame();
    f.undo->openUndoFrame();
    f.undo->closeUndoFrame(a);
    EXPECT_FALSE(f.undo->isInFrame());
}

// Frames of one key join the step before them while it is the last one done: another step, an undo or
// a redo in between, or another key, starts a step of its own; undoing a joined step takes back all of it.
TEST(DVDUndoManager, FramesOfOneKeyJoinTheLastStep)
{
    UndoFixture f;
    auto& item = *f.items[0];
    const auto set = [&](uint64_t key, uint32_t value, uint32_t property = 3) {
        const uint32_t frame = key ? f.undo->openJoiningUndoFrame("Typing", key) : f.undo->openUndoFrame("Other");
        auto m = f.changeById(item, property);
        m->appendUInt32Value(value);
        f.send(m);
        f.undo->closeUndoFrame(frame);
    };
    const auto u = [&] { return item.getProperty(0, 3)->getStringRepresentation(); };
    set(1, 10);
    set(1, 11);
    set(1, 12);
    ASSERT_EQ(f.korrel->undoCount(), 1u) << "one key, one step";
    EXPECT_EQ(f.korrel->undoActionName(), "Typing");
    set(2, 20);
    EXPECT_EQ(f.korrel->undoCount(), 2u) << "another key";
    set(0, 30);
    set(2, 21);
    EXPECT_EQ(f.korrel->undoCount(), 4u) << "another step came between";
    f.korrel->undo();
    EXPECT_EQ(u(), "30");
    set(2, 22);
    EXPECT_EQ(f.korrel->undoCount(), 4u) << "an undo came between";
    EXPECT_EQ(f.korrel->redoCount(), 0u);
    f.korrel->undo(); // 22
    f.korrel->undo(); // 30
    f.korrel->undo(); // 20
    EXPECT_EQ(u(), "12");
    f.korrel->undo();
    EXPECT_EQ(u(), "0") << "the joined step is undone whole";
    f.korrel->redo();
    EXPECT_EQ(u(), "12") << "and redone whole";
    set(1, 13);
    EXPECT_EQ(f.korrel->undoCount(), 2u) << "a redone step is joined by nothing";
}

TEST(DVDUndoManager, RecordingCanBeSuspended)
{
    UndoFixture f;
    auto change = [&](uint32_t v) {
        auto m = f.changeById(*f.items[0], 3);
        m->appendUInt32Value(v);
        f.send(m);
    };
    f.undo->stopUndoRecording();
    f.undo->stopUndoRecording();
    f.undo->resumeUndoRecording();
    change(1);
    EXPECT_EQ(f.korrel->undoCount(), 0u);
    f.undo->resumeUndoRecording();
    f.undo->resumeUndoRecording(); // stays at 0
    change(2);
    EXPECT_EQ(f.korrel->undoCount(), 1u);
    f.project->setLoading(true);
    change(3);
    f.project->setLoading(false);
    EXPECT_EQ(f.korrel->undoCount(), 1u);
}

TEST(DVDUndoManager, WhatIsNotRecorded)
{
    UndoFixture f;
    auto& item = *f.items[0];
    item.getProperty(0, 3)->setUndoable(false);
    auto m = f.changeById(item, 3);
    m->appendUInt32Value(5);
    f.send(m);
    EXPECT_EQ(f.korrel->undoCount(), 0u);

    // A coalescable property records only the first change of a turn.
    DVDProperty* s = item.getProperty(0, 4);
    s->setIsCoalescAble(true);
    for (int v : {1, 2, 3}) {
        auto c = f.changeById(item, 4);
        c->appendSInt32Value(v);
        f.send(c);
    }
    EXPECT_EQ(f.korrel->undoCount(), 1u); // frames that recorded nothing leave no step
    f.korrel->undo();
    EXPECT_EQ(s->getStringRepresentation(), "0");
}

TEST(DVDUndoManager, GeometryInversesCarryTheOldValues)
{
    UndoFixture f;
    auto& item = *f.items[0];
    auto p = f.changeById(item, 6);
    p->appendFloatValue(3);
    p->appendFloatValue(4);
    f.send(p);
    auto r = f.changeById(item, 7);
    r->appendNSRectValue(QRectF(5, 6, 7, 8));
    f.send(r);
    f.korrel->undo();
    f.korrel->undo();
    EXPECT_EQ(item.getProperty(0, 6)->currentValueForMessage().toPointF(), QPointF(0, 0));
    EXPECT_EQ(item.getProperty(0, 7)->currentValueForMessage().toRectF(), QRectF(0, 0, 1, 1));
}

// Counts the complex-change announcements that pass any dispatcher.
struct ComplexChangeCounter : DVDMessageTracer {
    void willSendMessage(DVDMessageDispatcher*, DVDMessage* m) override
    {
        if (m->getMessageType() == eMESSAGE_START_COMPLEX_CHANGE)
            ++count;
    }
    int count = 0;
};

// A step that began with a complex change announces it exactly once on every undo and every
// redo, however often it is replayed, and still restores its property change.
TEST(DVDUndoManager, ComplexChangeIsAnnouncedOncePerReplay)
{
    for (const bool inFrame : {true, false}) {
        UndoFixture f;
        auto counter = std::make_shared<ComplexChangeCounter>();
        DVDMessageDispatcher::setMessageTracer(counter);
        auto& item = *f.items[0];
        const uint32_t frame = inFrame ? f.undo->openUndoFrame("Many") : 0;
        auto complex = DVDMessage::createDVDMessage(eMESSAGE_START_COMPLEX_CHANGE, f.project->getID(),
                                                    DVDMakeBroadcastOID(0, kDVDModelBroadcastGroupMask));
        f.send(complex);
        auto m = f.changeById(item, 3);
        m->appendUInt32Value(42);
        if (inFrame)
            f.send(m);
        else // as a multiple delete does: the object's own change, outside any command's frame
            item.changeProperty(item.getProperty(0, 3), m.get());
        if (inFrame)
            f.undo->closeUndoFrame(frame);
        else
            f.korrel->endAutoGroup();
        ASSERT_EQ(f.korrel->undoCount(), 1u) << inFrame;
        for (int round = 0; round < 5; ++round) {
            counter->count = 0;
            f.korrel->undo();
            EXPECT_EQ(counter->count, 1) << "undo " << round << " in frame " << inFrame;
            EXPECT_EQ(item.getProperty(0, 3)->getStringRepresentation(), "0");
            counter->count = 0;
            f.korrel->redo();
            EXPECT_EQ(counter->count, 1) << "redo " << round << " in frame " << inFrame;
            EXPECT_EQ(item.getProperty(0, 3)->getStringRepresentation(), "42");
            EXPECT_EQ(f.korrel->undoCount(), 1u);
            EXPECT_EQ(f.korrel->redoCount(), 0u);
        }
        DVDMessageDispatcher::setMessageTracer(nullptr);
    }
}

// Long random sequences of changes by message; undoing them all gives back the starting tree
// exactly, redoing them all the final tree.
TEST(DVDUndoManager, RandomChangesUndoAndRedoExactly)
{
    for (unsigned seed : {1u, 7u, 2024u}) {
        UndoFixture f;
        std::mt19937 rng(seed);
        const QStringList start = f.dump();
        int steps = 0;
        for (int i = 0; i < 90; ++i) { // within the 99 levels kept
            auto& item = *f.items[rng() % f.items.size()];
            const uint32_t which = rng() % 6;
            DVDMessagePtr m;
            switch (which) {
            case 0:
                m = f.changeById(item, item.getNameId());
                m->appendNSStringValue(QStringLiteral("Name %1").arg(rng() % 5));
                break;
            case 1:
                m = f.changeById(item, 3);
                m->appendUInt32Value(rng() % 2000); // clamped at 1000
                break;
            case 2:
                m = f.changeById(item, 4);
                m->appendSInt64Value(int64_t(rng() % 2000) - 1000);
                break;
            case 3:
                m = f.changeById(item, 5);
                m->appendFloatValue(float(rng() % 100) / 4.f);
                break;
            case 4:
                m = f.changeById(item, 6);
                m->appendFloatValue(float(rng() % 10));
                m->appendFloatValue(float(rng() % 10));
                break;
            default:
                m = f.changeById(item, 7);
                m->appendNSRectValue(QRectF(rng() % 10, rng() % 10, rng() % 10, rng() % 10));
                break;
            }
            f.send(m);
        }
        steps = int(f.korrel->undoCount());
        ASSERT_GT(steps, 40);
        const QStringList end = f.dump();
        while (f.korrel->undoCount())
            f.korrel->undo();
        EXPECT_EQ(f.dump().join("\n").toStdString(), start.join("\n").toStdString()) << seed;
        // A rename that uniqueness turned back into the old name is a step that redoes nothing.
        EXPECT_LE(int(f.korrel->redoCount()), steps);
        EXPECT_GT(int(f.korrel->redoCount()), steps / 2);
        while (f.korrel->redoCount())
            f.korrel->redo();
        EXPECT_EQ(f.dump().join("\n").toStdString(), end.join("\n").toStdString()) << seed;
    }
}

} // namespace

// ---- Frames and the turns of the event loop ----
// A frame whose closing was skipped is closed when its turn ends, so that it takes in nothing done later
// (but not by the turn of a loop nested in it, as a dialog that its command runs); the scope guard
// closes its frame however the scope is left; a key's joining frames make one step over several turns
// while anything done between them stays its own.

namespace {

struct TurnsFixture : UndoFixture {
    TurnsFixture() { Platform::EndOfTurnQueue::instance().drain(); }
    // Sets the item's number (its property 3) through the dispatcher, as an edit does.
    void set(int item, uint32_t value)
    {
        auto m = changeById(*items[size_t(item)], 3);
        m->appendUInt32Value(value);
        send(m);
    }
    QString value(int item) const { return items[size_t(item)]->getProperty(0, 3)->getStringRepresentation(); }
    // The end of a turn of the main loop.
    static void endTurn() { Platform::EndOfTurnQueue::instance().drain(); }
};

} // namespace

// A frame opened and never closed (a path that skipped the closing): its turn's end closes it, so the
// next action is a step of its own and Undo takes back one action at a time.
TEST(DVDUndoManager, AFrameLeftOpenIsClosedAtTheEndOfItsTurn)
{
    TurnsFixture f;
    const uint64_t strays = DVDUndoManager::strayFramesClosed();
    f.undo->openUndoFrame("Forgotten");
    f.set(0, 5);
    f.endTurn();
    EXPECT_FALSE(f.undo->isInFrame());
    EXPECT_EQ(DVDUndoManager::strayFramesClosed(), strays + 1);
    ASSERT_EQ(f.korrel->undoCount(), 1u);
    EXPECT_EQ(f.korrel->undoActionName(), "Forgotten");

    const uint32_t next = f.undo->openUndoFrame("Next");
    f.set(1, 7);
    f.undo->closeUndoFrame(next);
    f.endTurn();
    EXPECT_EQ(f.korrel->undoCount(), 2u) << "the next action did not join the forgotten frame";
    f.korrel->undo();
    EXPECT_EQ(f.value(1), "0");
    EXPECT_EQ(f.value(0), "5") << "one Undo, one action";
    f.korrel->undo();
    EXPECT_EQ(f.value(0), "0");
    // A frame that closes in its turn is no stray.
    const uint32_t closed = f.undo->openUndoFrame();
    f.set(2, 1);
    f.undo->closeUndoFrame(closed);
    f.endTurn();
    EXPECT_EQ(DVDUndoManager::strayFramesClosed(), strays + 1);
}

// A dialog run inside a command's frame turns a loop of its own: its turns leave the frame open, and
// what the command writes after the dialog is still its step.
TEST(DVDUndoManager, TheTurnsOfANestedLoopLeaveTheFrameOpen)
{
    ScopedGuiApplication app;
    TurnsFixture f;
    const uint64_t strays = DVDUndoManager::strayFramesClosed();
    const uint32_t frame = f.undo->openUndoFrame("Command");
    f.set(0, 1);
    {
        QEventLoop dialog;
        QTimer::singleShot(50, &dialog, &QEventLoop::quit);
        dialog.exec();
    }
    EXPECT_TRUE(f.undo->isInFrame());
    f.set(1, 2);
    f.undo->closeUndoFrame(frame);
    f.endTurn();
    EXPECT_EQ(DVDUndoManager::strayFramesClosed(), strays);
    ASSERT_EQ(f.korrel->undoCount(), 1u);
    f.korrel->undo();
    EXPECT_EQ(f.value(0), "0");
    EXPECT_EQ(f.value(1), "0");
}

// The guard closes its frame on a return and on an exception, and does nothing once its manager is gone.
TEST(DVDUndoManager, TheScopeClosesItsFrameHoweverItIsLeft)
{
    TurnsFixture f;
    const auto early = [&](bool leave) {
        const DVDUndoFrameScope frame(f.undo, "Early");
        f.set(0, 3);
        if (leave)
            return;
        f.set(1, 4);
    };
    early(true);
    EXPECT_FALSE(f.undo->isInFrame());
    EXPECT_THROW(
        {
            const DVDUndoFrameScope frame(f.undo, "Thrown");
            f.set(2, 9);
            throw std::runtime_error("refused");
        },
        std::runtime_error);
    EXPECT_FALSE(f.undo->isInFrame());
    EXPECT_EQ(f.korrel->undoCount(), 2u);

    std::optional<DVDUndoFrameScope> outliving;
    {
        TurnsFixture other;
        outliving.emplace(other.undo, "Outliving");
        EXPECT_TRUE(other.undo->isInFrame());
    }
    outliving.reset(); // its manager went with its project
    DVDUndoFrameScope none(nullptr);
    EXPECT_EQ(none.frame(), 0u);
}

// A key's joining frames over three turns are one step; an action between two of them is a step of its
// own, and the key's next frame then starts another step.
TEST(DVDUndoManager, AKeysFramesJoinOverTurnsAndWhatComesBetweenStaysApart)
{
    TurnsFixture f;
    const uint64_t strays = DVDUndoManager::strayFramesClosed();
    const uint64_t drag = DVDUndoManager::newJoinKey();
    EXPECT_NE(drag, DVDUndoManager::newJoinKey());
    for (uint32_t v = 1; v <= 3; ++v) {
        {
            const DVDUndoFrameScope frame(f.undo, "Drag", drag);
            f.set(0, v);
        }
        f.endTurn();
    }
    EXPECT_EQ(f.korrel->undoCount(), 1u);
    {
        const DVDUndoFrameScope frame(f.undo, "Elsewhere");
        f.set(1, 8);
    }
    f.endTurn();
    {
        const DVDUndoFrameScope frame(f.undo, "Drag", drag);
        f.set(0, 4);
    }
    f.endTurn();
    EXPECT_EQ(f.korrel->undoCount(), 3u);
    EXPECT_EQ(DVDUndoManager::strayFramesClosed(), strays) << "every frame closed in its turn";
    f.korrel->undo();
    EXPECT_EQ(f.value(0), "3");
    EXPECT_EQ(f.value(1), "8");
    f.korrel->undo();
    EXPECT_EQ(f.value(1), "0");
    EXPECT_EQ(f.value(0), "3");
    f.korrel->undo();
    EXPECT_EQ(f.value(0), "0") << "the drag's three turns undo as one";
}

// Work at the end of a turn that opens a frame and closes it at the end of the next (the graph view's
// moves of a layout) leaves a frame that belongs to that next turn: the check of the turn being ended
// leaves it alone.
TEST(DVDUndoManager, AFrameOpenedAtTheEndOfATurnBelongsToTheNext)
{
    TurnsFixture f;
    const uint64_t strays = DVDUndoManager::strayFramesClosed();
    {
        const DVDUndoFrameScope earlier(f.undo, "Earlier");
        f.set(0, 1);
    }
    auto& queue = Platform::EndOfTurnQueue::instance();
    uint32_t laidOut = 0;
    queue.perform(
        [&] {
            laidOut = f.undo->openUndoFrame("Layout");
            f.set(1, 2);
            queue.perform([&] { f.undo->closeUndoFrame(laidOut); }, 0);
        },
        1000);
    f.endTurn();
    EXPECT_TRUE(f.undo->isInFrame()) << "the layout's frame waits for its own turn's end";
    f.endTurn();
    EXPECT_FALSE(f.undo->isInFrame());
    EXPECT_EQ(DVDUndoManager::strayFramesClosed(), strays);
    EXPECT_EQ(f.korrel->undoCount(), 2u);
}

// The button folder: automatic navigation from positions (one table of layouts), the deferred form
// inside one undo group, the disc's limit on real buttons, the real-button cache, the creation and
// alignment messages, equal spacing, and duplication of links.
#include "ButtonTestSupport.h"

#include "DataObjects/DVDMessage.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "ErrorManagement/DVDError.h"

#include <map>

namespace {

struct Layout {
    char name;
    QRectF rect;
    ButtonFixture::Kind kind = ButtonFixture::kButton;
};

// Every link of every button as "from>to", by direction; '-' for none.
struct Links {
    std::string right, left, down, up;
};

Links linksOf(ButtonFixture& f, const std::map<DVDOID, char>& names)
{
    auto name = [&](DVDOID id) { return names.count(id) ? names.at(id) : '-'; };
    Links l;
    for (const auto& [id, n] : names) {
        const auto* b = dynamic_cast<const DVDButton*>(f.folder->getChildObjByOID(id));
        l.right += std::string{n, name(b->getNavRight()), ' '};
        l.left += std::string{n, name(b->getNavLeft()), ' '};
        l.down += std::string{n, name(b->getNavDown()), ' '};
        l.up += std::string{n, name(b->getNavUp()), ' '};
    }
    return l;
}

} // namespace

TEST(DVDButtonArray, NavigationFollowsRowsAndColumns)
{
    using K = ButtonFixture::Kind;
    struct Case {
        const char* what;
        std::vector<Layout> layout;
        int32_t pattern;
        Links expected; // pairs in the order the buttons were listed
    };
    const QSizeF s(80, 40);
    auto r = [s](double x, double y) { return QRectF(QPointF(x, y), s); };
    const Case cases[] = {
        {"2x2 grid",
         {{'A', r(0, 0)}, {'B', r(100, 0)}, {'C', r(0, 50)}, {'D', r(100, 50)}},
         0,
         {"AB BC CD DA ", "AD BA CB DC ", "AC BD CB DA ", "AD BC CA DB "}},
        {"staggered row: the lower button further left reads first",
         {{'A', r(100, 0)}, {'B', r(0, 10)}},
         0,
         {"AB BA ", "AB BA ", "AB BA ", "AB BA "}},
        {"staggered tops; a top on the bottom edge starts a new row",
         {{'A', r(0, 0)}, {'B', r(100, 20)}, {'C', r(200, 5)}, {'D', r(50, 60)}},
         0,
         {"AB BC CD DA ", "AD BA CB DC ", "AB BD CA DC ", "AC BA CD DB "}},
        {"3x2 grid, columns from the left",
         {{'A', r(0, 0)}, {'B', r(100, 0)}, {'C', r(200, 0)}, {'D', r(0, 50)}, {'E', r(100, 50)}, {'F', r(200, 50)}},
         0,
         {"AB BC CD DE EF FA ", "AF BA CB DC ED FE ", "AD BE CF DB EC FA ", "AF BD CE DA EB FC "}},
        {"3x2 grid, columns from the right",
         {{'A', r(0, 0)}, {'B', r(100, 0)}, {'C', r(200, 0)}, {'D', r(0, 50)}, {'E', r(100, 50)}, {'F', r(200, 50)}},
         1,
         {"AB BC CD DE EF FA ", "AF BA CB DC ED FE ", "AD BE CF DC EA FB ", "AE BF CD DA EB FC "}},
        {"one real button links to itself; text and drop zone untouched",
         {{'A', r(0, 0)}, {'T', r(100, 0), K::kText}, {'Z', r(0, 100), K::kDropZone}},
         0,
         {"AA T- Z- ", "AA T- Z- ", "AA T- Z- ", "AA T- Z- "}},
        {"only text objects and drop zones: nothing",
         {{'T', r(0, 0), K::kText}, {'Z', r(100, 0), K::kDropZone}},
         0,
         {"T- Z- ", "T- Z- ", "T- Z- ", "T- Z- "}},
        {"one child: nothing, not even a self link", {{'A', r(0, 0)}}, 0, {"A- ", "A- ", "A- ", "A- "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ButtonFixture f;
        std::map<DVDOID, char> names;
        for (const Layout& l : c.layout) {
            DVDButton* b = f.add(l.rect, l.kind);
            ASSERT_NE(b, nullptr);
            names[b->getID()] = l.name;
        }
        f.folder->autoAssignNavigationWithHorzPattern(c.pattern, c.pattern);
        // Ids grow with creation, so the map lists the buttons in the order given.
        const Links got = linksOf(f, names);
        EXPECT_EQ(got.right, c.expected.right);
        EXPECT_EQ(got.left, c.expected.left);
        EXPECT_EQ(got.down, c.expected.down);
        EXPECT_EQ(got.up, c.expected.up);
    }
}

TEST(DVDButtonArray, DraggingInOneTurnUndoesInOneStepWithItsLinks)
{
    ButtonFixture f;
    DVDButton* a = f.add(QRectF(0, 0, 80, 40));
    DVDButton* b = f.add(QRectF(100, 0, 80, 40));
    f.settle();
    ScopedDefaults on{{{QStringLiteral("DefaultMenuAutoAssignNavigation"), true}}};

    // A drag: many rectangle changes in one turn.
    for (int x = 110; x <= 200; x += 10)
        b->setRect(QRectF(x, 0, 80, 40));
    EXPECT_TRUE(b->isRectangleChangePending());
    EXPECT_EQ(a->getNavRight(), 0u); // navigation waits for the end of the turn
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_FALSE(b->isRectangleChangePending());
    EXPECT_EQ(a->getNavRight(), b->getID());
    EXPECT_EQ(b->getNavLeft(), a->getID());
    EXPECT_EQ(f.undo->groupingLevel(), 0);

    ASSERT_EQ(f.undo->undoCount(), 1u);
    f.undo->undo();
    EXPECT_EQ(b->getRect(), QRectF(100, 0, 80, 40));
    EXPECT_EQ(a->getNavRight(), 0u);
    EXPECT_EQ(b->getNavLeft(), 0u);
    f.undo->redo();
    EXPECT_EQ(b->getRect(), QRectF(200, 0, 80, 40));
    EXPECT_EQ(a->getNavRight(), b->getID());

    // While undoing nothing is scheduled.
    f.undo->undo();
    EXPECT_FALSE(b->isRectangleChangePending());
    EXPECT_EQ(Platform::EndOfTurnQueue::instance().isPending(b), false);
}

TEST(DVDButtonArray, RealButtonLimitFollowsTheDiscAndTheAspect)
{
    ButtonFixture f;
    for (int i = 0; i < 36; ++i)
        ASSERT_NE(f.add(QRectF(0, 0, 10, 10)), nullptr) << i;
    EXPECT_EQ(DVDErrorContext::currentErrorContext().errors().size(), 0u);
    EXPECT_EQ(f.folder->createDVDButtonChild(), nullptr);
    EXPECT_EQ(DVDErrorContext::currentErrorContext().errors().size(), 1u);
    // The text names the aspect ratio and the limit.
    const QString text = DVDErrorContext::currentErrorContext().currentError()->message();
    EXPECT_TRUE(text.contains(QStringLiteral("4:3")) && text.contains(QStringLiteral("36"))) << text.toStdString();
    // The message form appends no id; a text object is not counted.
    auto m = DVDMessage::createDVDMessage(DVDButtonArray::kNewButtonMessage, f.project->getID(), f.folder->getID());
    EXPECT_TRUE(f.project->sendMessage(m.get()));
    EXPECT_EQ(m->getCountValues(), 0);
    EXPECT_NE(f.add(QRectF(0, 0, 10, 10), ButtonFixture::kText), nullptr);
    EXPECT_EQ(f.folder->getNumDVDButtons(), 36u);
    EXPECT_EQ(f.folder->numOfRealButtons(), 36u);
    EXPECT_EQ(f.folder->getNthRealButtons(36), nullptr);
    EXPECT_EQ(f.folder->getNthRealButtons(35), f.at(35));

    // While loading, buttons come back without the check.
    auto extra = DVDButton::createButton(f.project.get(), QStringLiteral("Loaded"), f.folder.get());
    f.project->setLoading(true);
    EXPECT_NE(f.folder->addCreatedChild(extra), Tarnelobject::kNotFound);
    f.project->setLoading(false);
    EXPECT_EQ(f.folder->numOfRealButtons(), 37u);
}

TEST(DVDButtonArray, MarkerFoldersHoldFewerButtonsOnWideTracksAndOnlyRealOnes)
{
    stream_test::StreamFixture s;
    auto* track = dynamic_cast<StandInTrack*>(s.track.get());
    ASSERT_NE(track, nullptr);
    track->resolution = DVDResolutionSpec::initWithWidth(720, 480, 30000.0 / 1001.0);
    track->aspect = 3; // pan-scan and letterbox
    auto marker = StandInMarker::make(s.project.get(), track);
    track->createAndAddChildProperty(marker);
    auto folder = DVDButtonArray::createButtonFolder(s.project.get(), QStringLiteral("MarkerButtonFolder"), marker.get());
    marker->createAndAddChildProperty(folder);
    for (int i = 0; i < 12; ++i)
        ASSERT_NE(folder->addCreatedChild(folder->createDVDButtonChild()), Tarnelobject::kNotFound);
    EXPECT_EQ(folder->createDVDButtonChild(), nullptr);
    EXPECT_EQ(DVDErrorContext::currentErrorContext().errors().size(), 1u);
    // A text object has no place over a track.
    EXPECT_EQ(folder->addCreatedChild(folder->createTextChild()), Tarnelobject::kNotFound);
    EXPECT_EQ(folder->getNumChildren(), 12u);
}

TEST(DVDButtonArray, AlignmentAndEqualSpacingMoveTheOthers)
{
    ButtonFixture f;
    DVDButton* a = f.add(QRectF(0, 100, 10, 20));
    DVDButton* b = f.add(QRectF(30, 200, 10, 30));
    DVDButton* c = f.add(QRectF(100, 50, 20, 40), ButtonFixture::kDropZone);
    f.settle();
    EXPECT_TRUE(f.folder->canSpaceEqual(false));
    EXPECT_FALSE(f.folder->canAlign(true)); // nothing selected

    f.folder->alignSpaceEqualHorizontal(false);
    EXPECT_EQ(a->getRect().x(), 0);
    EXPECT_EQ(b->getRect().x(), 50);
    EXPECT_EQ(c->getRect().x(), 100);

    // Through the message (reference by id): bottoms meet the drop zone's, the reference stays.
    auto m = DVDMessage::createDVDMessage(DVDButtonArray::kAlignBottomMessage, f.project->getID(), f.folder->getID());
    m->appendUInt64Value(c->getID());
    // Only selected children move with the message; none is selected, so nothing moves.
    EXPECT_TRUE(f.project->sendMessage(m.get()));
    EXPECT_EQ(a->getRect().y(), 100);
    f.folder->alignBottom_ToButton(2, false);
    EXPECT_EQ(a->getRect().bottom(), 90);
    EXPECT_EQ(b->getRect().bottom(), 90);
    EXPECT_EQ(c->getRect(), QRectF(100, 50, 20, 40));
    f.folder->alignVertCenter_ToButton(0, false);
    EXPECT_EQ(b->getCenter().x(), 5);
    EXPECT_EQ(c->getRect().x(), 0); // as far as the picture allows
    f.folder->makeSameSize_likeButton(2, false);
    EXPECT_EQ(a->getRect().size(), QSizeF(20, 40));
    // A reference that names no child moves nothing and is not handled.
    auto bad = DVDMessage::createDVDMessage(DVDButtonArray::kAlignLeftMessage, f.project->getID(), f.folder->getID());
    bad->appendUInt32Value(7);
    EXPECT_FALSE(f.folder->handleDirectMessages(bad.get()));

    // Every move is one undoable change.
    Platform::EndOfTurnQueue::instance().drain();
    while (f.undo->canUndo())
        f.undo->undo();
    EXPECT_EQ(a->getRect(), QRectF(0, 100, 10, 20));
    EXPECT_EQ(b->getRect(), QRectF(30, 200, 10, 30));
}

TEST(DVDButtonArray, SortedListsPutLaterChildrenFirstAmongEqualCentres)
{
    ButtonFixture f;
    DVDButton* a = f.add(QRectF(50, 0, 20, 20));
    DVDButton* b = f.add(QRectF(0, 0, 20, 20));
    DVDButton* c = f.add(QRectF(50, 50, 20, 20));
    EXPECT_EQ(f.folder->sortedListHorizontal(false), (std::vector<DVDButton*>{b, c, a}));
    EXPECT_EQ(f.folder->sortedListVertical(false), (std::vector<DVDButton*>{b, a, c}));
}

TEST(DVDButtonArray, CreationMessagesAnswerTheNewIds)
{
    ButtonFixture f;
    for (const uint32_t type : {DVDButtonArray::kNewDropZoneMessage, DVDButtonArray::kNewTextMessage,
                                DVDButtonArray::kNewButtonMessage}) {
        auto m = DVDMessage::createDVDMessage(type, f.project->getID(), f.folder->getID());
        ASSERT_TRUE(f.project->sendMessage(m.get()));
        ASSERT_EQ(m->getCountValues(), 1);
        const auto* b = dynamic_cast<const DVDButton*>(f.folder->getChildObjByOID(m->getUInt64Value(0)));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->isDropZone(), type == DVDButtonArray::kNewDropZoneMessage);
        EXPECT_EQ(b->isTextOnlyButton(), type == DVDButtonArray::kNewTextMessage);
    }
    EXPECT_EQ(f.folder->getNumDVDButtons(), 1u);
    // The navigation message needs both patterns.
    auto m = DVDMessage::createDVDMessage(DVDButtonArray::kAutoNavigationMessage, f.project->getID(), f.folder->getID());
    m->appendUInt32Value(0);
    EXPECT_FALSE(f.folder->handleDirectMessages(m.get()));
}

TEST(DVDButtonArray, DuplicatedFolderLinksItsOwnButtons)
{
    ButtonFixture f;
    f.add(QRectF(0, 0, 80, 40));
    DVDButton* b = f.add(QRectF(100, 0, 80, 40));
    f.folder->autoAssignNavigationWithHorzPattern(0, 0);
    f.settle();
    auto copyMenu = StandInMenu::make(f.project.get(), f.disk);
    f.disk->createAndAddChildProperty(copyMenu);
    auto copy = DVDButtonArray::createButtonFolder(f.project.get(), QStringLiteral("ButtonFolder"), copyMenu.get());
    copyMenu->createAndAddChildProperty(copy);
    f.folder->duplicateChildrenToObject(copy.get());
    ASSERT_EQ(copy->getNumChildren(), 2u);
    const auto* a2 = dynamic_cast<const DVDButton*>(copy->getChildObj(0));
    const auto* b2 = dynamic_cast<const DVDButton*>(copy->getChildObj(1));
    ASSERT_TRUE(a2 && b2);
    EXPECT_EQ(a2->getNavRight(), b2->getID());
    EXPECT_EQ(b2->getNavLeft(), a2->getID());
    EXPECT_NE(a2->getNavRight(), b->getID()); // not the original's button
}

TEST(DVDButtonArray, AMarkersButtonsBelongToTheMarkerAndBoundItsTrack)
{
    DiscFixture f;
    MethodsFromInterfaceLayer ui(*f.project);
    auto* track = dynamic_cast<DVDTrack*>(f.project->getObjectByID(ui.sendAddChild(f.disk->getDVDTrackArray()->getID())));
    ASSERT_NE(track, nullptr);
    DVDMarker* marker = track->markerAtIndex(0);
    ASSERT_NE(marker, nullptr);
    auto* folder = dynamic_cast<DVDButtonArray*>(marker->getButtonFolder());
    ASSERT_NE(folder, nullptr);
    for (int i = 0; i < 13; ++i)
        ASSERT_NE(folder->addCreatedChild(folder->createDVDButtonChild()), Tarnelobject::kNotFound) << i;
    const auto* b = dynamic_cast<const DVDButton*>(folder->getChildObj(0));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getButtonParentObject(), marker);
    EXPECT_FALSE(b->buttonParentIsMenu());
    // 13 buttons fit letterbox (18) but not pan-scan and letterbox together (12).
    EXPECT_TRUE(track->setAspectRatio(1));
    EXPECT_FALSE(track->setAspectRatio(3));
    EXPECT_EQ(track->getAspectRatio(), 1);
}

// Buttons, text objects and drop zones: their kinds and conversion, the rectangle rules (minimum
// size, clamping, bounds of text objects, simulated displays of a track), the texts per disc
// language as languages come and go, what is saved, and deleting a button with its jump target.
#include "ButtonTestSupport.h"

#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDConnectionList.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/NotificationCenter.h"
#include "support/ScopedGuiApplication.h"

#include <QTemporaryDir>
#include <cmath>

namespace {

QString textOf(const DVDButton& b, const char* pname)
{
    const auto* p = dynamic_cast<const DVDAttribStringProperty*>(b.getPropertyByNameC(Tarnelobject::kInspectList, pname));
    return p ? p->getNSAttributedStringValue().string() : QStringLiteral("<missing>");
}

DVDMessagePtr valuesMessage(std::initializer_list<uint32_t> values)
{
    auto m = DVDMessage::createDVDMessage(eMESSAGE_PROPERTY_CHANGED, 0, 0);
    for (uint32_t v : values)
        m->appendUInt32Value(v);
    return m;
}

} // namespace

TEST(DVDButton, KindsStartWithTheirRectangleFlagsAndLists)
{
    ButtonFixture f;
    struct Case {
        ButtonFixture::Kind kind;
        QRectF rect;
        bool text, dropZone;
        const char* name;
    };
    const Case cases[] = {
        {ButtonFixture::kButton, QRectF(0, 0, 100, 100), false, false, "Button"},
        {ButtonFixture::kText, QRectF(0, 0, 8, 8), true, false, "Text"},
        {ButtonFixture::kDropZone, QRectF(0, 0, 100, 100), false, true, "Drop Zone"},
    };
    for (const Case& c : cases) {
        auto b = c.kind == ButtonFixture::kText       ? f.folder->createTextChild()
                 : c.kind == ButtonFixture::kDropZone ? f.folder->createDropZoneChild()
                                                      : f.folder->createDVDButtonChild();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->getRect(), c.rect) << c.name;
        EXPECT_EQ(b->isTextOnlyButton(), c.text) << c.name;
        EXPECT_EQ(b->isDropZone(), c.dropZone) << c.name;
        EXPECT_EQ(b->isDVDButton(), !c.text && !c.dropZone) << c.name;
        EXPECT_EQ(b->getName(), QString::fromLatin1(c.name));
        EXPECT_EQ(b->getTransitionMode(), 0xFFFFFF08u);
        ASSERT_NE(b->getTransition(), nullptr);
        EXPECT_EQ(b->getButtonParentObject(), f.menu.get());
    }
    // On a menu the jump targets offer "resume"; the imported form keeps its edges whichever way round.
    auto imported = DVDButton::createNimbrelButton(f.project.get(), f.folder.get(), 3, QStringLiteral("b"),
                                                   QStringLiteral("s"), 50, 30, 10, 130, 0, 0);
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(imported->getRect(), QRectF(30, 50, 100, 40));
    const auto* jump = dynamic_cast<const DVDSingleChoiceProperty*>(
        imported->getPropertyByNameC(Tarnelobject::kInspectList, "JumpWhenActivated"));
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(jump->getChoiceList()->getDefaultListNr(), 36u);
}

TEST(DVDButton, ConversionRenamesAndKeepsTheObject)
{
    ButtonFixture f;
    DVDButton* b = f.add(QRectF(10, 10, 50, 50));
    DVDButton* other = f.add(QRectF(100, 10, 50, 50));
    const DVDOID id = b->getID();
    f.folder->setRightNav(other->getID(), id);
    f.settle();
    f.folder->getNthRealButtons(0); // fill the cache

    b->setNameForInterface(QStringLiteral("Play"));
    b->convertToDVDButton(); // already a button: nothing, not even a rename
    EXPECT_EQ(b->getName(), QStringLiteral("Play"));

    ASSERT_TRUE(b->convertToDropZoneUsingMessage());
    auto* z = dynamic_cast<DVDButton*>(f.folder->getChildObjByOID(id));
    ASSERT_NE(z, nullptr);
    EXPECT_TRUE(z->isDropZone());
    EXPECT_EQ(z->getName(), QStringLiteral("Drop Zone"));
    EXPECT_EQ(z->getRect(), QRectF(10, 10, 50, 50));
    EXPECT_EQ(f.folder->numOfRealButtons(), 1u); // the cache saw the change
    z->convertToTextObject();
    EXPECT_TRUE(z->isTextOnlyButton());
    EXPECT_FALSE(z->isDropZone());

    // A full folder refuses the conversion back into a real button rather than dropping the object.
    while (f.folder->getNumDVDButtons() < 36)
        ASSERT_NE(f.add(QRectF(0, 0, 10, 10)), nullptr);
    f.settle();
    z->convertToDVDButton();
    EXPECT_TRUE(z->isTextOnlyButton());
    EXPECT_EQ(f.folder->getChildObjByOID(id), z);
    EXPECT_EQ(DVDErrorContext::currentErrorContext().errors().size(), 1u);
}

TEST(DVDButton, RectanglesKeepAMinimumSizeAndStayInThePicture)
{
    ButtonFixture f;
    DVDButton* b = f.add(QRectF(0, 0, 100, 100));
    struct Case {
        QRectF requested;
        QRectF unit; // stored
    };
    const Case cases[] = {
        {QRectF(-20, -20, 4, 4), QRectF(0, 0, 8.0 / 720, 8.0 / 480)},
        {QRectF(700, 470, 40, 20), QRectF(680.0 / 720, 460.0 / 480, 40.0 / 720, 20.0 / 480)},
        // Wider and taller than the picture: the whole picture, never a negative origin.
        {QRectF(-50, 100, 800, 600), QRectF(0, 0, 1, 1)},
        {QRectF(100, 100, 80, 40), QRectF(100.0 / 720, 100.0 / 480, 80.0 / 720, 40.0 / 480)},
    };
    for (const Case& c : cases) {
        b->setRect(c.requested);
        const QRectF u = b->_getUnscaledRect();
        EXPECT_NEAR(u.x(), c.unit.x(), 1e-6) << c.requested.x();
        EXPECT_NEAR(u.y(), c.unit.y(), 1e-6) << c.requested.x();
        EXPECT_NEAR(u.width(), c.unit.width(), 1e-6) << c.requested.x();
        EXPECT_NEAR(u.height(), c.unit.height(), 1e-6) << c.requested.x();
    }
    EXPECT_EQ(b->getCenter(), QPointF(140, 120));

    // A drag constraint has the last word (here: at least 50 pixels wide, left edge kept).
    struct MinimumWidth : DVDButtonRectConstraint {
        QRectF validRectFromTarget(const QRectF& requested, const QRectF& current) const override
        {
            return requested.width() >= 50 ? requested : QRectF(current.x(), requested.y(), 50, requested.height());
        }
    };
    auto constraint = std::make_shared<MinimumWidth>();
    b->attachRectConstraint(constraint);
    b->setRect(QRectF(130, 100, 10, 40));
    EXPECT_EQ(b->getRect(), QRectF(100, 100, 50, 40));
    b->removeRectConstraint(constraint.get());
    b->setRect(QRectF(100, 100, 80, 40));
    EXPECT_EQ(b->getRect(), QRectF(100, 100, 80, 40));
    EXPECT_EQ(b->getInvertRect(), QRectF(100, 340, 80, 40));
    f.settle();
    b->moveButtonOriginByOffset(QPointF(0, 0));
    EXPECT_FALSE(f.undo->canUndo());
    b->moveButtonOriginByOffset(QPointF(5, -5));
    EXPECT_EQ(b->getRect(), QRectF(105, 95, 80, 40));
    f.undoLastTurn();
    EXPECT_EQ(b->getRect(), QRectF(100, 100, 80, 40));
}

TEST(DVDButton, BoundsOfTextObjectsAreAStripAtTheirAlignedSide)
{
    ButtonFixture f;
    DVDButton* t = f.add(QRectF(100, 50, 200, 30), ButtonFixture::kText);
    DVDButton* b = f.add(QRectF(100, 50, 200, 30));
    const struct {
        int32_t alignment;
        double x;
    } cases[] = {{DVDButton::kTextRight, 292}, {DVDButton::kTextCenter, 196}, {DVDButton::kTextLeft, 100},
                 {DVDButton::kTextBottom, 196}};
    for (const auto& c : cases) {
        ASSERT_TRUE(t->setTextPosition(c.alignment));
        EXPECT_EQ(t->getBounds(), QRectF(c.x, 50, 8, 30)) << c.alignment;
    }
    // A button without text in its highlight is found by its own rectangle.
    EXPECT_EQ(b->getBounds(), QRectF(100, 50, 200, 30));
    EXPECT_EQ(b->getBoundsForAlignment(), QRectF(100, 50, 200, 30));
}

TEST(DVDButton, TextInTheHighlightWidensTheBoundsOnItsSide)
{
    ScopedGuiApplication app;
    ButtonFixture f;
    DVDButton* b = f.add(QRectF(100, 100, 80, 50));
    DVDButton* z = f.add(QRectF(100, 100, 80, 50), ButtonFixture::kDropZone);
    for (DVDButton* x : {b, z}) {
        x->setTextWithString(QStringLiteral("Play the whole film"));
        x->setIsTextPartOfHighlightWithFlag(true);
    }
    const DVDStyledText shown = b->getTextForRendering();
    const QSizeF text = DVDButtonInterface::calcTextSizeForString(&shown, *b->_resolutionSpecFromParent());
    ASSERT_GT(text.width(), 80); // wider than the button, so the union shows on both sides
    ASSERT_GT(text.height(), 0);
    const QRectF below = b->getBounds();
    EXPECT_EQ(below, b->getBoundsForAlignment());
    EXPECT_EQ(below.top(), 100);
    EXPECT_EQ(below.bottom(), std::ceil(150 + text.height()));
    EXPECT_NEAR(below.center().x(), 140, 1.0); // centred under the button
    b->setTextPosition(DVDButton::kTextRight);
    b->setTextPositionWithRelPos(QPointF(4, 0));
    const QRectF right = b->getBounds();
    EXPECT_EQ(right.left(), 100);
    EXPECT_EQ(right.right(), std::ceil(184 + text.width()));
    // A drop zone's text never counts.
    EXPECT_EQ(z->getBounds(), QRectF(100, 100, 80, 50));
    EXPECT_EQ(z->getBoundsForAlignment(), QRectF(100, 100, 80, 50));

    // A text taller than the menu is held to the menu's height, centred on the button's middle.
    QStringList lines;
    for (int i = 0; i < 60; ++i)
        lines << QStringLiteral("Line %1").arg(i + 1);
    b->setTextWithString(lines.join(QLatin1Char('\n')));
    b->setTextPositionWithRelPos(QPointF(0, 0));
    const QRectF tall = b->getBounds();
    EXPECT_EQ(tall.height(), 480);
    EXPECT_EQ(tall.top(), 125 - 240);
    EXPECT_EQ(b->getBoundsForAlignment(), tall);
}

TEST(DVDButton, TrackButtonsAreCorrectedForSimulatedDisplays)
{
    stream_test::StreamFixture s;
    auto* track = dynamic_cast<StandInTrack*>(s.track.get());
    ASSERT_NE(track, nullptr);
    track->resolution = DVDResolutionSpec::initWithWidth(720, 480, 30000.0 / 1001.0);
    auto marker = StandInMarker::make(s.project.get(), track);
    track->createAndAddChildProperty(marker);
    auto folder = DVDButtonArray::createButtonFolder(s.project.get(), QStringLiteral("MarkerButtonFolder"), marker.get());
    marker->createAndAddChildProperty(folder);
    auto top = folder->createDVDButtonChild();
    auto wide = folder->createDVDButtonChild();
    folder->addCreatedChild(top);
    folder->addCreatedChild(wide);
    top->setRect(QRectF(100, 0, 80, 40));
    wide->setRect(QRectF(0, 200, 720, 40));
    struct Case {
        int32_t aspect, mode;
        const DVDButton* button;
        QRectF expected;
    };
    const Case cases[] = {
        {1, 0, top.get(), QRectF(100, 60, 80, 30)},   // letterbox track, letterbox display
        {3, 0, top.get(), QRectF(100, 60, 80, 30)},   // both
        {0, 0, top.get(), QRectF(100, 0, 80, 40)},    // 4:3 track: as it is
        {2, 1, wide.get(), QRectF(0, 200, 720, 40)},  // pan and scan: both edges clamped
        {2, 1, top.get(), QRectF(13 + 1.0 / 3, 0, 80 / 0.75, 40)},
        {3, 2, top.get(), QRectF(100, 0, 80, 40)},    // mode 2: never corrected
    };
    for (const Case& c : cases) {
        track->aspect = c.aspect;
        const QRectF r = c.button->getMarkerCorrectedRectForSimulationAspectRatio(c.mode);
        EXPECT_NEAR(r.x(), c.expected.x(), 1e-4) << c.aspect << " " << c.mode;
        EXPECT_NEAR(r.y(), c.expected.y(), 1e-4) << c.aspect << " " << c.mode;
        EXPECT_NEAR(r.width(), c.expected.width(), 1e-4) << c.aspect << " " << c.mode;
        EXPECT_NEAR(r.height(), c.expected.height(), 1e-4) << c.aspect << " " << c.mode;
    }
    // Marker buttons have no languages and jump without "resume".
    const auto* jump = dynamic_cast<const DVDSingleChoiceProperty*>(
        top->getPropertyByNameC(Tarnelobject::kInspectList, "JumpWhenActivated"));
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(jump->getChoiceList()->getDefaultListNr(), 35u);
    EXPECT_TRUE(top->skipProperty(top->getPropertyByNameC(Tarnelobject::kInspectList, "Text0")));
}

TEST(DVDButton, ButtonsOnAMenuAreNeverCorrected)
{
    ButtonFixture f;
    DVDButton* b = f.add(QRectF(100, 0, 80, 40));
    EXPECT_EQ(b->getMarkerCorrectedRectForSimulationAspectRatio(0), QRectF(100, 0, 80, 40));
}

TEST(DVDButton, TextsFollowTheDiscLanguages)
{
    // Each case starts from a disc with the given number of languages whose texts are "t0", "t1", ...
    // and the current language at position current.
    struct Case {
        const char* what;
        uint32_t languages, current;
        std::function<void(ButtonFixture&, DVDButton&)> act;
        std::vector<const char*> texts; // "Text0" ... and then "Text"
    };
    auto addAt = [](uint32_t p) {
        return [p](ButtonFixture& f, DVDButton& b) {
            DVDDiskInterface(*f.project).newLanguage(p);
            b.languageAdded(*valuesMessage({p}));
        };
    };
    const Case cases[] = {
        {"added at 0 of two: a copy of the old first text", 2, 0, addAt(0), {"t0", "t0", "t1", "", "t0"}},
        {"added at the end", 2, 1, addAt(2), {"t0", "t1", "t0", "", "t1"}},
        {"deleted at 0 of three: the rest move down",
         3,
         2,
         [](ButtonFixture& f, DVDButton& b) {
             DVDDiskInterface disc(*f.project);
             disc.deleteLanguage(disc.getDiskLanguageID(0));
             b.languageDeleted(*valuesMessage({0}));
         },
         {"t1", "t2", "", "", "t2"}},
        {"moved from 0 to 2",
         3,
         0,
         [](ButtonFixture& f, DVDButton& b) {
             auto* languages = dynamic_cast<TarnelobjectArray*>(f.disk->getChildObj(
                 f.disk->findChildByName(QStringLiteral("Languages"))));
             ASSERT_NE(languages, nullptr);
             languages->moveChildFrom(0, 2);
             b.languageMoved(*valuesMessage({0, 2}));
         },
         {"t1", "t2", "t0", "", "t0"}},
        {"editing Text changes the current language's text",
         2,
         1,
         [](ButtonFixture&, DVDButton& b) { b.setTextWithString(QStringLiteral("new")); },
         {"t0", "new", "", "", "new"}},
        {"editing the current language's text changes Text",
         2,
         1,
         [](ButtonFixture&, DVDButton& b) { b.setTextWithString(QStringLiteral("new"), 1); },
         {"t0", "new", "", "", "new"}},
        {"editing another language's text leaves Text alone",
         2,
         1,
         [](ButtonFixture&, DVDButton& b) { b.setTextWithString(QStringLiteral("new"), 0); },
         {"new", "t1", "", "", "t1"}},
        {"switching the current language shows its text",
         3,
         0,
         [](ButtonFixture& f, DVDButton& b) {
             DVDDiskInterface(*f.project).setCurrentLanguageIndex(2);
             // The disc's change of "CurrentLanguage", as the menu hands it on; a repeat changes nothing.
             auto m = DVDMessage::createDVDMessage(eMESSAGE_PROPERTY_CHANGED, f.disk->getID(), 0);
             m->appendPropertyValue(
                 f.disk->getPropertyByNameC(Tarnelobject::kInspectList, "CurrentLanguage")->shared_from_this());
             b.diskPropChanged(*m);
             b.diskPropChanged(*m);
         },
         {"t0", "t1", "t2", "", "t2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ButtonFixture f;
        DVDDiskInterface disc(*f.project);
        while (disc.getNumDiskLanguages() < c.languages)
            disc.newLanguage(disc.getNumDiskLanguages());
        disc.setCurrentLanguageIndex(c.current);
        DVDButton* b = f.add(QRectF(0, 0, 80, 40));
        ASSERT_NE(b, nullptr);
        b->_resetActualLanguage();
        for (uint32_t i = 0; i < c.languages; ++i)
            b->setTextWithString(QStringLiteral("t%1").arg(i), uint8_t(i));
        b->_resetActualLanguage();
        f.settle();
        const std::vector<QString> before = [&] {
            std::vector<QString> t;
            for (int i = 0; i < 4; ++i)
                t.push_back(textOf(*b, QStringLiteral("Text%1").arg(i).toLatin1().constData()));
            t.push_back(textOf(*b, "Text"));
            return t;
        }();

        c.act(f, *b);
        for (size_t i = 0; i < c.texts.size(); ++i) {
            const QByteArray pname = i + 1 < c.texts.size() ? QStringLiteral("Text%1").arg(i).toLatin1() : "Text";
            EXPECT_EQ(textOf(*b, pname.constData()), QString::fromLatin1(c.texts[i])) << pname.constData();
        }
        // Mirroring still works afterwards (the freeze flag was lowered).
        b->setTextWithString(QStringLiteral("after"));
        EXPECT_EQ(textOf(*b, "Text"), QStringLiteral("after"));

        // Every change is undone.
        f.undoLastTurn();
        while (f.undo->canUndo())
            f.undo->undo();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(textOf(*b, QStringLiteral("Text%1").arg(i).toLatin1().constData()), before[size_t(i)]) << i;
    }
}

TEST(DVDButton, SavesTheTextsOfTheDiscLanguagesOnly)
{
    ButtonFixture f;
    DVDDiskInterface disc(*f.project);
    while (disc.getNumDiskLanguages() < 3)
        disc.newLanguage(disc.getNumDiskLanguages());
    DVDButton* b = f.add(QRectF(0, 0, 80, 40));
    DVDButton* z = f.add(QRectF(0, 0, 80, 40), ButtonFixture::kDropZone);
    for (int i = 0; i < 16; ++i) {
        const QByteArray pname = QStringLiteral("Text%1").arg(i).toLatin1();
        EXPECT_EQ(b->skipProperty(b->getPropertyByNameC(Tarnelobject::kInspectList, pname.constData())), i >= 3) << i;
        EXPECT_TRUE(z->skipProperty(z->getPropertyByNameC(Tarnelobject::kInspectList, pname.constData()))) << i;
    }
    EXPECT_FALSE(b->skipProperty(b->getPropertyByNameC(Tarnelobject::kInspectList, "Text")));
}

TEST(DVDButton, TextAlignmentFollowsTheTextBoxSide)
{
    ButtonFixture f;
    DVDButton* b = f.add(QRectF(0, 0, 80, 40));
    DVDButton* t = f.add(QRectF(0, 0, 80, 40), ButtonFixture::kText);
    auto alignmentOf = [](const DVDButton& x) {
        const auto* p = dynamic_cast<const DVDAttribStringProperty*>(x.getPropertyByNameC(Tarnelobject::kInspectList, "Text"));
        return p ? p->getDefaultFormat().value(kDVDParagraphAlignmentAttribute, -1).toInt() : -2;
    };
    EXPECT_EQ(alignmentOf(*b), int(kDVDAlignCenter));
    const struct {
        int32_t side;
        int button, text;
    } cases[] = {{DVDButton::kTextLeft, kDVDAlignRight, kDVDAlignLeft},
                 {DVDButton::kTextRight, kDVDAlignLeft, kDVDAlignRight},
                 {DVDButton::kTextTop, kDVDAlignCenter, kDVDAlignCenter}};
    for (const auto& c : cases) {
        b->setTextPosition(c.side);
        t->setTextPosition(c.side);
        EXPECT_EQ(alignmentOf(*b), c.button) << c.side;
        EXPECT_EQ(alignmentOf(*t), c.text) << c.side;
    }
}

TEST(DVDButton, RotatedTextIsCompensatedForNonSquarePixels)
{
    ButtonFixture f;
    DVDButton* b = f.add(QRectF(0, 0, 80, 40));
    b->setTextWithString(QString(256, QLatin1Char('x')));
    EXPECT_TRUE(b->hasText());
    struct Case {
        const char* what;
        uint32_t width, height;
        float rotation;
        float rendered, scaling, expansion;
        double obliqueness;
    };
    const float s = 10.0f / 9.0f; // NTSC 4:3 pixels
    const Case cases[] = {
        {"square pixels, unrotated", 1280, 720, 0.0f, 0.0f, 1.0f, 0.0f, 0.0},
        {"square pixels, any angle", 1280, 720, 0.1f, 0.1f, 1.0f, 0.0f, 0.0},
        {"NTSC, unrotated", 720, 480, 0.0f, 0.0f, 1.0f, std::log(s), 0.0},
        {"NTSC, a quarter turn stays one", 720, 480, 0.25f, 0.25f, s, -std::log(s), 0.0},
        // 45 degrees on wide pixels: drawn at atan(1/s), sheared back.
        {"NTSC, an eighth turn", 720, 480, 0.125f, float(std::atan(1.0 / s) / (2 * 3.14159265358979)), 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.menu->resolution = DVDResolutionSpec::initWithWidth(c.width, c.height, c.height == 480 ? 30000.0 / 1001.0 : 60000.0 / 1001.0);
        ASSERT_TRUE(b->setRotationWithValue(c.rotation));
        EXPECT_NEAR(b->getRotationForRendering(), c.rendered, 1e-6);
        if (c.scaling == 0)
            continue;
        EXPECT_NEAR(b->textScalingFactorForRendering(), c.scaling, 1e-6);
        const QVariantMap a = b->getTextAttributesForRendering();
        EXPECT_NEAR(a.value(kDVDExpansionAttribute).toFloat(), c.expansion, 1e-6);
        EXPECT_NEAR(a.value(kDVDObliquenessAttribute).toDouble(), c.obliqueness, 1e-6);
        // The display form never carries them.
        EXPECT_FALSE(b->getTextAttributes().contains(kDVDExpansionAttribute));
    }
}

TEST(DVDButton, DeletingWithReferencesTakesTheTargetOnlyWhenNothingElseUsesIt)
{
    ButtonFixture f;
    DVDDiskInterface disc(*f.project);
    const DVDOID lonely = disc.newTrack(0, false);
    const DVDOID shared = disc.newTrack(1, false);
    ASSERT_TRUE(isValidOID(lonely) && isValidOID(shared));
    DVDButton* a = f.add(QRectF(0, 0, 80, 40));
    DVDButton* b = f.add(QRectF(100, 0, 80, 40));
    DVDButton* c = f.add(QRectF(200, 0, 80, 40));
    DVDButton* stop = f.add(QRectF(300, 0, 80, 40));
    ASSERT_TRUE(a->setTargetAsInteger(lonely));
    ASSERT_TRUE(b->setTargetAsInteger(shared));
    ASSERT_TRUE(c->setTargetAsInteger(shared));
    stop->setTargetAsInteger(DVDButton::kStopTarget);
    f.settle();
    MethodsFromInterfaceLayer ui(*f.project);
    auto deleteWithReferences = [&](DVDButton* button) {
        auto m = DVDMessage::createDVDMessage(eMESSAGE_DELETE_CHILD_WITH_REFERENCE, f.project->getID(), f.folder->getID());
        m->appendUInt64Value(button->getID());
        m->appendUInt64Value(0); // no object to spare
        f.project->sendMessage(m.get());
    };
    deleteWithReferences(b);
    EXPECT_NE(f.project->getObjectByID(shared), nullptr); // c still jumps there
    EXPECT_EQ(c->getTargetAsInteger(), shared);
    deleteWithReferences(a);
    EXPECT_EQ(f.project->getObjectByID(lonely), nullptr);
    const uint32_t children = f.folder->getNumChildren();
    deleteWithReferences(stop);
    EXPECT_EQ(f.folder->getNumChildren(), children - 1);
    EXPECT_EQ(f.disk->getDVDTrackArray()->getNumChildren(), 1u);

    // Undo brings the button and its target back.
    f.undoLastTurn();
    while (f.undo->canUndo())
        f.undo->undo();
    EXPECT_NE(f.project->getObjectByID(lonely), nullptr);
    EXPECT_EQ(f.folder->getNumChildren(), 4u);
}

TEST(DVDButton, AShorterContentVideoRestartsTheButtonAtItsBeginning)
{
    ButtonFixture f;
    QTemporaryDir dir;
    auto video = StandInAsset::make(f.project.get(), f.project->getMainAssetArray(), dir.filePath("movie.m2v"),
                                    DVDAsset::eASSETTYPE_VIDEO, DVDAsset::eASSETFORMAT_VIDEO_MPEG2, 100 * kNTSCFrame);
    ASSERT_NE(video, nullptr);
    static_cast<TarnelobjectArray*>(f.project->getMainAssetArray())->addCreatedChild(video);
    DVDButton* b = f.add(QRectF(0, 0, 80, 40));
    ASSERT_TRUE(b->setContentAssetWithValue(video.get()));
    ASSERT_EQ(b->getContentAsset(), video->getID());
    b->setStartFrame(60 * kNTSCFrame);
    int heard = 0;
    auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        &heard, QStringLiteral("QAVAssociatedAssetWasModifiedNotification"), static_cast<const DVDMessageClient*>(b),
        [&](const Platform::Notification&) { ++heard; });

    video->changeDuration(80 * kNTSCFrame); // still longer than the start
    EXPECT_EQ(b->getStartFrame(), 60 * kNTSCFrame);
    video->changeDuration(60 * kNTSCFrame); // the start frame is now past the end
    EXPECT_EQ(b->getStartFrame(), 0u);
    EXPECT_GE(heard, 2);

    // Without a content asset nothing is watched any more.
    ASSERT_TRUE(b->setContentAssetWithValue(nullptr));
    const int before = heard;
    video->changeDuration(10 * kNTSCFrame);
    EXPECT_EQ(heard, before);
    token.reset();
}

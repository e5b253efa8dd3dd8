// Styles on buttons, text objects and drop zones: a captured look applied to a fresh object gives
// the same properties, styles fill in and never overwrite, the content-offset and text-position
// rules, the order of auto-fill settings, bad values skipped with a log line, the messages, and
// placing and sizing in pixels of a named resolution.
#include "ButtonTestSupport.h"

#include "../Tracks/ClipTestSupport.h"
#include "CoreUtils/QAVThemes/QAVStyle.h"
#include "CoreUtils/QAVThemes/QAVTheme.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/Menus/DVDButtonTheme.h"
#include "DataObjects/Menus/DVDStyleSettingSupport.h"
#include "DataObjects/OZRContext.h"
#include "DataObjects/OZRProgressReporter.h"
#include "Runtime/Log.h"
#include "support/ScopedGuiApplication.h"

#include <QTemporaryDir>

namespace {

uint64_t valueOf(const DVDButton& b, const char* pname)
{
    const DVDProperty* p = b.getPropertyByNameC(Tarnelobject::kInspectList, pname);
    return p ? p->currentValueForMessage().toULongLong() : ~0ull;
}

DVDStyledText storedText(const DVDButton& b)
{
    const auto* p = dynamic_cast<const DVDAttribStringProperty*>(b.getPropertyByNameC(Tarnelobject::kInspectList, "Text"));
    return p ? p->getNSAttributedStringValue() : DVDStyledText();
}

QVariantMap data(const QVariant& value)
{
    return {{"Data", value}};
}

// Log lines written while it lives.
struct LogCapture {
    LogCapture()
    {
        previous = Platform::setLogSink([this](const QString& line) { lines << line; });
    }
    ~LogCapture() { Platform::setLogSink(previous); }
    QStringList lines;
    Platform::LogSink previous;
};

// Pixel geometry goes through unit rectangles: equal within a thousandth of a pixel.
void expectNear(const QRectF& actual, const QRectF& expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-3);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-3);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-3);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-3);
}

struct StyleFixture : ButtonFixture {
    std::shared_ptr<StandInAsset> picture(const QString& name)
    {
        auto a = StandInAsset::make(project.get(), project->getMainAssetArray(), dir.filePath(name),
                                    DVDAsset::eASSETTYPE_PICTURE, DVDAsset::eASSETFORMAT_PICTURE_BMP, 0);
        if (a)
            static_cast<TarnelobjectArray*>(project->getMainAssetArray())->addCreatedChild(a);
        return a;
    }
    QTemporaryDir dir;
};

} // namespace

TEST(DVDButtonStyles, CapturedLookAppliedToAFreshButtonGivesTheSameProperties)
{
    ScopedGuiApplication app;
    StyleFixture f;
    auto asset = f.picture("frame.bmp");
    ASSERT_NE(asset, nullptr);
    DVDButton* source = f.add(QRectF(100, 100, 120, 60));
    ASSERT_TRUE(source->setMotion(true));
    ASSERT_TRUE(source->setHasShadowWithValue(true));
    ASSERT_TRUE(source->setAutoActionWithFlag(true));
    ASSERT_TRUE(source->setInvisibleWithFlag(true));
    ASSERT_TRUE(source->setHasTextShadowWithValue(true));
    ASSERT_TRUE(source->setIsTextPartOfHighlightWithFlag(true));
    ASSERT_TRUE(source->setTextPosition(DVDButton::kTextLeft));
    ASSERT_TRUE(source->setGroup(2));
    ASSERT_TRUE(source->setContentAssetWithValue(asset.get()));
    ASSERT_TRUE(source->setStartFrameWithValue(12));
    source->setContentAssetOffset(QPointF(0.25, -0.5));
    const QVariantMap look{{kDVDFontAttribute, QFont("Courier", 30)}, {kDVDForegroundColorAttribute, QColor(255, 0, 0)}};
    ASSERT_TRUE(source->setTextWithAttrString(DVDStyledText("Play", look)));
    f.settle();

    const QVariantMap captured = DVDButtonTheme::createButtonStyleDictionary(*source);
    EXPECT_EQ(captured.value("DVDStandard"), "DVDStandard_SD_or_HD");
    EXPECT_EQ(captured.value("ButtonZoneStyle_Asset").toMap().value("Path"), asset->getAssetFileName());
    EXPECT_EQ(captured.value("ButtonTextStyle_Color").toMap().value("Data").toUInt(), 0xFF0000u);
    EXPECT_EQ(captured.value("ButtonStyle_HighlightSet").toMap().value("RepLocFormat"), "3"); // shown 1-based
    EXPECT_FALSE(captured.contains("HighlightCode"));
    EXPECT_TRUE(DVDButtonTheme::createDropZoneStyleDictionary(*source).isEmpty());

    DVDButton* fresh = f.add(QRectF(300, 200, 80, 40));
    DVDButtonTheme::applyButtonStyleDictionary(*fresh, captured);
    f.settle();

    for (const char* pname : {"Motion", "HasShadow", "Auto-Action", "InvisibleButton", "HasTextShadow",
                              "TextIsPartOfHighlight", "TextboxAllignment", "ButtonGroup", "ButtonContentAsset",
                              "ButtonStartFrame"})
        EXPECT_EQ(valueOf(*fresh, pname), valueOf(*source, pname)) << pname;
    expectNear(fresh->getRect(), QRectF(280, 190, 120, 60)); // the source's size around its own centre
    EXPECT_NEAR(fresh->getContentAssetOffset().x(), source->getContentAssetOffset().x(), 1e-6);
    EXPECT_NEAR(fresh->getContentAssetOffset().y(), source->getContentAssetOffset().y(), 1e-6);
    EXPECT_EQ(storedText(*fresh).string(), QStringLiteral("Play"));
    EXPECT_EQ(DVDButtonTheme::createButtonStyleDictionary(*fresh).value("ButtonTextStyle_Font"),
              captured.value("ButtonTextStyle_Font"));
    EXPECT_EQ(DVDButtonTheme::createButtonStyleDictionary(*fresh).value("ButtonTextStyle_Color"),
              captured.value("ButtonTextStyle_Color"));

    // The wrapped form names the kind and the disc's format.
    const QVariantMap wrapped = DVDButtonTheme::createButtonStyleDictionaryComp(*source);
    EXPECT_EQ(wrapped.value("Type"), "Style");
    EXPECT_EQ(wrapped.value("Format"), "NTSC");
    EXPECT_TRUE(wrapped.value("Styles").toMap().contains("StyleName_Button"));
}

TEST(DVDButtonStyles, AStyleNeverOverwritesAnAssetOrALabel)
{
    ScopedGuiApplication app;
    StyleFixture f;
    auto kept = f.picture("kept.bmp");
    auto offered = f.picture("offered.bmp");
    DVDButton* b = f.add(QRectF(100, 100, 80, 40));
    ASSERT_TRUE(b->setContentAssetWithValue(kept.get()));
    ASSERT_TRUE(b->setStartFrameWithValue(5));
    ASSERT_TRUE(b->setTextWithString("Chapters"));
    const QVariantMap style{
        {"ButtonZoneStyle_Asset", QVariantMap{{"Path", offered->getAssetFileName()}, {"Start", 99}}},
        {"ButtonTextStyle_AutoFillText", data("Play")}};
    DVDButtonTheme::applyButtonStyleDictionary(*b, style);
    EXPECT_EQ(b->getContentAsset(), kept->getID());
    EXPECT_EQ(b->getStartFrame(), 5u);
    EXPECT_EQ(b->getText().string(), "Chapters");

    // Without an asset, "notset" (any case) clears it and the start frame still arrives.
    DVDButton* empty = f.add(QRectF(300, 100, 80, 40));
    DVDButtonTheme::applyButtonStyleDictionary(*empty, {{"ButtonZoneStyle_Asset", QVariantMap{{"Path", "NotSet"}, {"Start", 7}}},
                                                        {"ButtonTextStyle_AutoFillText", data("Play")}});
    EXPECT_EQ(empty->getContentAsset(), 0u);
    EXPECT_EQ(empty->getStartFrame(), 7u);
    EXPECT_EQ(empty->getText().string(), "Play");

    // A path the project knows gives that asset.
    DVDButton* other = f.add(QRectF(500, 100, 80, 40));
    DVDButtonTheme::applyButtonStyleDictionary(*other, {{"ButtonZoneStyle_Asset", QVariantMap{{"Path", offered->getAssetFileName()}}}});
    EXPECT_EQ(other->getContentAsset(), offered->getID());

    // A text object keeps its text; an empty one gets the style's.
    DVDButton* text = f.add(QRectF(100, 300, 80, 40), ButtonFixture::kText);
    DVDButton* blank = f.add(QRectF(300, 300, 80, 40), ButtonFixture::kText);
    ASSERT_TRUE(text->setTextWithString("Credits"));
    for (DVDButton* t : {text, blank})
        DVDButtonTheme::applyTextStyleDictionary(*t, {{"ButtonTextStyle_AutoFillText", data("Main Menu")}});
    EXPECT_EQ(storedText(*text).string(), "Credits");
    EXPECT_EQ(storedText(*blank).string(), "Main Menu");
}

TEST(DVDButtonStyles, OffsetsPositionsAndAutoFillOrder)
{
    ScopedGuiApplication app;
    StyleFixture f;
    ScopedDefaults d({{"DefaultMenuButtonTextPosition", "Right"}});
    struct Case {
        QVariantMap offset;
        QPointF applied;
    } cases[] = {
        {{{"X", 250}, {"Y", -40}}, QPointF(0.25, -0.04)},
        {{{"X", 0.5}, {"Y", 1}}, QPointF(0.5, 1)},
    };
    for (const Case& c : cases) {
        DVDButton* b = f.add(QRectF(100, 100, 80, 40));
        DVDButtonTheme::applyButtonStyleDictionary(*b, {{"ButtonZoneStyle_ContentOffset", data(c.offset)}});
        EXPECT_NEAR(b->getContentAssetOffset().x(), c.applied.x(), 1e-6);
        EXPECT_NEAR(b->getContentAssetOffset().y(), c.applied.y(), 1e-6);
    }

    // A text position code outside the list falls back on the user's default.
    DVDButton* b = f.add(QRectF(100, 100, 80, 40));
    DVDButtonTheme::applyButtonStyleDictionary(*b, {{"ButtonStyle_TextPosition", data(7)}});
    EXPECT_EQ(b->getTextPositionAsEnum(), DVDButton::kTextRight);
    DVDButton* t = f.add(QRectF(100, 200, 80, 40), ButtonFixture::kText);
    DVDButtonTheme::applyTextStyleDictionary(*t, {{"ButtonStyle_TextPosition", data("1")}});
    EXPECT_EQ(t->getTextPositionAsEnum(), DVDButton::kTextTop);

    // Both auto-fill settings checked: only the later one, after everything else.
    auto style = QAVStyle::createQAVStyleWithDictionary({}, kQAVStyleButton);
    style->addSetting("ButtonTextStyle_AutoFillText", data("First"));
    style->addSetting("ButtonTextStyle_AutoFillText", data("Second"));
    style->addSetting("ButtonStyle_TextPosition", data(4));
    DVDButton* filled = f.add(QRectF(300, 300, 80, 40));
    DVDButtonTheme::applyButtonStyle(*filled, *style);
    EXPECT_EQ(filled->getText().string(), "Second");
    EXPECT_EQ(filled->getTextPositionAsEnum(), DVDButton::kTextCenter);

    // A button style changes nothing on a drop zone; a text style nothing on a drop zone either.
    DVDButton* zone = f.add(QRectF(500, 300, 80, 40), ButtonFixture::kDropZone);
    const uint64_t motion = valueOf(*zone, "Motion");
    DVDButtonTheme::applyButtonStyleDictionary(*zone, {{"ButtonZoneStyle_Motion", data(motion == 0)}});
    DVDButtonTheme::applyTextStyleDictionary(*zone, {{"ButtonTextStyle_AutoFillText", data("Zone")}});
    EXPECT_EQ(valueOf(*zone, "Motion"), motion);
    EXPECT_TRUE(storedText(*zone).isEmpty());
    DVDButtonTheme::applyDropZoneStyleDictionary(*zone, {{"ButtonZoneStyle_Motion", data(motion == 0)},
                                                        {"TextZoneStyle_Rotation", data(0.25)}});
    EXPECT_EQ(valueOf(*zone, "Motion"), motion == 0 ? 1u : 0u);
    EXPECT_FLOAT_EQ(zone->getRotation(), 0.25f);
}

TEST(DVDButtonStyles, BadValuesAreSkippedWithALogLine)
{
    StyleFixture f;
    DVDButton* b = f.add(QRectF(100, 100, 80, 40));
    ASSERT_TRUE(b->setMotion(true));
    ASSERT_TRUE(b->setGroup(1));
    b->setContentAssetOffset(QPointF(0.1, 0.2));
    LogCapture log;
    DVDButtonTheme::applyButtonStyleDictionary(*b, {{"ButtonZoneStyle_Motion", data(QVariantList{1})},
                                                    {"ButtonStyle_HighlightSet", QVariantMap{{"Rep", "x"}}},
                                                    {"ButtonZoneStyle_ContentOffset", data("far")},
                                                    {"ButtonTextStyle_Font", data(QVariantMap{{"Name", "Courier"}})}});
    EXPECT_EQ(valueOf(*b, "Motion"), 1u);
    EXPECT_EQ(b->getGroup(), 1u);
    EXPECT_NEAR(b->getContentAssetOffset().x(), 0.1, 1e-6);
    EXPECT_NEAR(b->getContentAssetOffset().y(), 0.2, 1e-6);
    const QString all = log.lines.join('\n');
    for (const char* name : {"ButtonZoneStyle_Motion", "ButtonStyle_HighlightSet", "ButtonZoneStyle_ContentOffset",
                             "ButtonTextStyle_Font"})
        EXPECT_TRUE(all.contains(QString::fromLatin1(name)) && all.contains("StyleName_Button")) << name;
}

TEST(DVDButtonStyles, MessagesThemesAndPlacement)
{
    ScopedGuiApplication app;
    StyleFixture f;
    DVDButton* b = f.add(QRectF(100, 100, 80, 40));

    // 3201: kind and style dictionary; 3200: a theme, button style first, text style second.
    auto m = DVDMessage::createDVDMessage(DVDButton::kApplyStyleMessage, b->getID(), b->getID());
    m->appendUInt32Value(kQAVStyleButton);
    m->appendNSDictionaryValue({{"ButtonZoneStyle_Shadow", data(true)}});
    EXPECT_TRUE(b->handleDirectMessages(m.get()));
    EXPECT_EQ(valueOf(*b, "HasShadow"), 1u);
    auto malformed = DVDMessage::createDVDMessage(DVDButton::kApplyThemeMessage, b->getID(), b->getID());
    malformed->appendUInt32Value(3);
    EXPECT_TRUE(b->handleDirectMessages(malformed.get()));

    const QVariantMap theme{
        {"Name", "T"}, {"Type", "Theme"},
        {"Styles", QVariantMap{{"StyleName_Button", QVariantMap{{"ButtonTextStyle_TextShadow", data(true)}}},
                               {"StyleName_Text", QVariantMap{{"ButtonTextStyle_TextShadow", data(false)}}}}}};
    auto t = DVDMessage::createDVDMessage(DVDButton::kApplyThemeMessage, b->getID(), b->getID());
    t->appendNSDictionaryValue(theme);
    EXPECT_TRUE(b->handleDirectMessages(t.get()));
    EXPECT_EQ(valueOf(*b, "HasTextShadow"), 0u); // the text style came last

    // Placing: the centre lands on the pixel point; an unknown resolution uses the SD default.
    DVDButtonTheme::moveToX(*b, 360, 240, "NoSuchResolution");
    expectNear(b->getRect(), QRectF(320, 220, 80, 40));
    DVDButtonTheme::resizeToWidth(*b, 200, 100, QString());
    expectNear(b->getRect(), QRectF(260, 190, 200, 100));
}

namespace {

// The application's progress window: counts what it is asked and answers "cancel" when told to.
class CountingProgress : public OZRAppProgressReporter {
public:
    void startProgressDialog() override { ++started; }
    bool stopProgressDialog() override
    {
        ++stopped;
        return true;
    }
    bool setProgress(uint32_t) override
    {
        ++updates;
        return !cancel;
    }
    bool setProgressText1(const QString& text) override
    {
        title = text;
        return true;
    }
    bool cancel = false;
    int started = 0, stopped = 0, updates = 0;
    QString title;
};

struct ParseLimit {
    explicit ParseLimit(std::chrono::milliseconds limit) : old(DVDStyleSettingSupport::assetParseLimit)
    {
        DVDStyleSettingSupport::assetParseLimit = limit;
    }
    ~ParseLimit() { DVDStyleSettingSupport::assetParseLimit = old; }
    std::chrono::milliseconds old;
};

} // namespace

TEST(DVDButtonStyles, WaitingForANewAssetIsBoundedAndCancellable)
{
    StyleFixture f;
    auto stuck = StandInAsset::make(f.project.get(), f.project->getMainAssetArray(), f.dir.filePath("stuck.m2v"),
                                    DVDAsset::eASSETTYPE_VIDEO, DVDAsset::eASSETFORMAT_VIDEO_MPEG2, 100 * kNTSCFrame);
    ASSERT_NE(stuck, nullptr);
    static_cast<TarnelobjectArray*>(f.project->getMainAssetArray())->addCreatedChild(stuck);
    auto still = f.picture("still.bmp");
    ParseLimit limit(std::chrono::milliseconds(600));

    // A picture needs no parse; an asset that never finishes ends the wait at the limit.
    EXPECT_EQ(DVDStyleSettingSupport::waitForAssetParsing(f.project.get(), still->getID()), 0);
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(DVDStyleSettingSupport::waitForAssetParsing(f.project.get(), stuck->getID()), kAssetPauseTimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));

    // With a progress window: it shows the file, and its cancel ends the wait at once.
    OZR::start();
    auto progress = std::make_shared<CountingProgress>();
    progress->cancel = true;
    OZR::theContext()->setProgressReporter(progress);
    EXPECT_EQ(DVDStyleSettingSupport::waitForAssetParsing(f.project.get(), stuck->getID()),
              kAssetSynchronousParseCancelled);
    EXPECT_EQ(progress->started, 1);
    EXPECT_EQ(progress->stopped, 1);
    EXPECT_EQ(progress->updates, 1);
    EXPECT_EQ(progress->title, stuck->getAssetFileName());

    // The style still assigns the asset whose parse it stopped waiting for.
    DVDButton* b = f.add(QRectF(100, 100, 80, 40));
    DVDButtonTheme::applyButtonStyleDictionary(*b, {{"ButtonZoneStyle_Asset", QVariantMap{{"Path", stuck->getAssetFileName()}}}});
    EXPECT_EQ(b->getContentAsset(), stuck->getID());
    OZR::stop();
}

TEST(DVDButtonStyles, CapturedTextStyleAppliedToAFreshTextObject)
{
    ScopedGuiApplication app;
    StyleFixture f;
    DVDButton* source = f.add(QRectF(100, 100, 80, 40), ButtonFixture::kText);
    ASSERT_TRUE(source->setRotationWithValue(0.125f));
    ASSERT_TRUE(source->setHasTextShadowWithValue(true));
    ASSERT_TRUE(source->setTextPosition(DVDButton::kTextTop));
    const QVariantMap look{{kDVDFontAttribute, QFont("Courier", 26)}, {kDVDForegroundColorAttribute, QColor(0, 0, 255)}};
    ASSERT_TRUE(source->setTextWithAttrString(DVDStyledText("Credits", look)));
    f.settle();

    const QVariantMap captured = DVDButtonTheme::createTextStyleDictionary(*source);
    EXPECT_EQ(captured.value("TextZoneStyle_Rotation").toMap().value("RepLocFormat"),
              (QVariantList{"SettingFormat_Degrees", "45.0"}));
    EXPECT_EQ(captured.value("ButtonTextStyle_Color").toMap().value("Data").toUInt(), 0x0000FFu);
    EXPECT_FALSE(captured.contains("ButtonZoneStyle_Size")); // a text style has no zone keys
    DVDButton* zone = f.add(QRectF(300, 300, 80, 40), ButtonFixture::kDropZone);
    EXPECT_TRUE(DVDButtonTheme::createTextStyleDictionary(*zone).isEmpty());
    EXPECT_TRUE(DVDButtonTheme::createTextStyleDictionaryComp(*zone).isEmpty());
    EXPECT_FALSE(DVDButtonTheme::createDropZoneStyleDictionary(*zone).isEmpty());

    DVDButton* fresh = f.add(QRectF(300, 100, 80, 40), ButtonFixture::kText);
    DVDButtonTheme::applyTextStyleDictionary(*fresh, captured);
    f.settle();
    for (const char* pname : {"HasTextShadow", "TextboxAllignment"})
        EXPECT_EQ(valueOf(*fresh, pname), valueOf(*source, pname)) << pname;
    EXPECT_FLOAT_EQ(fresh->getRotation(), 0.125f);
    EXPECT_EQ(storedText(*fresh).string(), "Credits");
    const QVariantMap again = DVDButtonTheme::createTextStyleDictionary(*fresh);
    for (const char* key : {"ButtonTextStyle_Font", "ButtonTextStyle_Color", "ButtonTextStyle_TextShadow",
                            "TextZoneStyle_Rotation", "ButtonStyle_TextPosition"})
        EXPECT_EQ(again.value(key), captured.value(key)) << key;
}

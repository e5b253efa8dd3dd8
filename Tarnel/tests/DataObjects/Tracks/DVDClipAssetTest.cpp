// How clips follow their assets (strategies by place and kind, the asset-changed path end to end),
// and the subtitle info a subtitle clip owns.
#include "../PlistutilSupport.h"
#include "ClipTestSupport.h"
#include "DataObjects/DVDFileReference.h"
#include "DataObjects/Tracks/DVDClipAssetStrategy.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "Runtime/PropertyList.h"

#include <cmath>

namespace {

using A = DVDAsset;

enum class Event { Init, Changed, Validity };

void fire(DVDClip& clip, Event event)
{
    switch (event) {
    case Event::Init:
        clip.postProcess();
        break;
    case Event::Changed:
        if (auto s = DVDClipAssetStrategy::strategyForClip(&clip))
            s->handleAssetChanged();
        break;
    case Event::Validity: {
        auto m = DVDMessage::createDVDMessage(eMESSAGE_VALIDITY_CHANGED, clip.getActualAsset(), 0);
        m->appendBoolValue(true);
        clip.handleAssetValidityChanged(m.get());
        break;
    }
    }
}

} // namespace

TEST(DVDClipAssetStrategy, ClipsFollowTheirAssetByPlaceAndKind)
{
    struct Case {
        const char* what;
        int32_t container, kind;
        Event event;
        uint64_t offset, duration, assetDuration;
        uint64_t newOffset, newDuration;
    };
    const std::vector<Case> cases = {
        {"track video, asset grew", eDVDTrack_CLASSID, A::eASSETTYPE_VIDEO, Event::Changed, 100, 50, 500, 100, 50},
        {"track video, asset shrank", eDVDTrack_CLASSID, A::eASSETTYPE_VIDEO, Event::Changed, 100, 50, 120, 70, 50},
        {"track audio, asset shorter than clip", eDVDTrack_CLASSID, A::eASSETTYPE_AUDIO, Event::Init, 30, 200, 150, 0,
         150},
        {"track video, asset reports 0", eDVDTrack_CLASSID, A::eASSETTYPE_VIDEO, Event::Changed, 100, 50, 0, 100, 50},
        {"track audio, validity is not watched", eDVDTrack_CLASSID, A::eASSETTYPE_AUDIO, Event::Validity, 100, 50, 120,
         100, 50},
        {"menu audio follows a change", eDVDMenu_CLASSID, A::eASSETTYPE_AUDIO, Event::Changed, 0, 50, 90, 0, 90},
        {"menu audio follows validity", eDVDMenu_CLASSID, A::eASSETTYPE_AUDIO, Event::Validity, 0, 50, 90, 0, 90},
        {"menu audio ignores the first load", eDVDMenu_CLASSID, A::eASSETTYPE_AUDIO, Event::Init, 0, 50, 90, 0, 50},
        {"slideshow audio follows a change", eDVDSlideShow_CLASSID, A::eASSETTYPE_AUDIO, Event::Changed, 0, 50, 90, 0,
         90},
        {"slideshow video has no strategy", eDVDSlideShow_CLASSID, A::eASSETTYPE_VIDEO, Event::Changed, 100, 50, 120,
         100, 50},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ClipFixture f(k.container);
        const int32_t format = k.kind == A::eASSETTYPE_VIDEO ? A::eASSETFORMAT_VIDEO_MPEG2 : A::eASSETFORMAT_AUDIO_PCM;
        auto asset = f.asset(k.kind, format, 1000);
        DVDClipArray* folder = k.kind == A::eASSETTYPE_VIDEO ? f.mainVideo() : f.audio();
        DVDClip* c = f.clip(f.newClip(folder, asset->getID(), 0, k.duration));
        ASSERT_TRUE(c);
        c->setClipOffset(k.offset);
        // The asset's length is what the media now offers; the clip hears of it by the event.
        asset->m_duration = k.assetDuration;
        fire(*c, k.event);
        EXPECT_EQ(c->getClipOffset(), k.newOffset);
        EXPECT_EQ(c->getClipDuration(), k.newDuration);
        EXPECT_EQ(DVDClipAssetStrategy::strategyForClip(c) != nullptr,
                  !(k.container == eDVDSlideShow_CLASSID && k.kind == A::eASSETTYPE_VIDEO));
    }
}

TEST(DVDClipAssetStrategy, AssetDurationChangeReachesTheClip)
{
    ClipFixture f;
    auto asset = f.asset(A::eASSETTYPE_VIDEO, A::eASSETFORMAT_VIDEO_MPEG2, 1000);
    DVDClip* c = f.clip(f.newClip(f.mainVideo(), asset->getID(), 0, 50));
    ASSERT_TRUE(c);
    c->setClipOffset(100);
    int notes = 0;
    auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        &notes, QAVAssociatedAssetWasModifiedNotification, c, [&](const Platform::Notification&) { ++notes; });
    // A rename is no change the clip watches.
    asset->setNameForInterface(QStringLiteral("Renamed"));
    endTurn();
    EXPECT_EQ(notes, 0);
    // The asset was read again and is shorter: the clip ends at its end.
    asset->changeDuration(120);
    endTurn();
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(c->getClipOffset(), 70u);
    EXPECT_EQ(c->getClipDuration(), 50u);
    // A validity message from the asset marks the clip.
    auto m = DVDMessage::createDVDMessage(eMESSAGE_VALIDITY_CHANGED, asset->getID(), 0);
    m->appendBoolValue(false);
    c->handleAssetValidityChanged(m.get());
    EXPECT_FALSE(c->isValid());
    token.reset();
}

// ---- Subtitle info ----

struct SubtitleFixture : ClipFixture {
    SubtitleFixture()
    {
        disk->setNTSC(true);
        track->resolution = DVDResolutionSpec::initWithWidth(720, 480, 30000.0 / 1001.0);
        endTurn();
        clip = dynamic_cast<DVDSubtitleClip*>(this->ClipFixture::clip(newClip(subtitles(), 0, 0, 27000000)));
        info = clip ? clip->getSubtitleProp() : nullptr;
        endTurn();
        undo->removeAllActions();
    }
    DVDSubtitleClip* clip = nullptr;
    DVDSubtitleInfo* info = nullptr;
};

TEST(DVDSubtitleInfo, NewInfoHasTheDefaults)
{
    SubtitleFixture f;
    ASSERT_TRUE(f.info);
    EXPECT_EQ(f.info->getName(), QStringLiteral("SubtitleClipInfo"));
    EXPECT_TRUE(f.info->getSubPropAttribString().isEmpty());
    EXPECT_TRUE(f.info->getSubPropBitmapFileName().isEmpty());
    EXPECT_EQ(f.info->getSubPropFadeIn(), 0u);
    EXPECT_EQ(f.info->getSubPropFadeOut(), 0u);
    EXPECT_EQ(f.info->getSubPropVertTextAlignment(), 2u);
    EXPECT_EQ(f.info->getSubPropTextOffset(), QPointF(0, 0));
    EXPECT_EQ(f.info->getSubPropImageOffset(), QPointF(0, 0));
    EXPECT_FALSE(f.info->getSubPropForcedDisplay());
    EXPECT_FALSE(f.info->getSubPropIsAntialias());
    EXPECT_FALSE(f.info->getSubPropIsBitmap());
    EXPECT_FALSE(f.info->isSubPropGraphic());
    EXPECT_EQ(f.info->getSubPropScanStart(), 2);
    // A subtitle's length is not bounded by any media.
    EXPECT_EQ(f.clip->getClipMaxDuration(), ~uint64_t(0));
}

TEST(DVDSubtitleInfo, GraphicsOffsetsAndScanStart)
{
    SubtitleFixture f;
    ASSERT_TRUE(f.info);
    ASSERT_TRUE(f.info->setSubPropBitmapFileName(QStringLiteral("/tmp/sub.png")));
    EXPECT_TRUE(f.info->isSubPropGraphic());
    EXPECT_TRUE(f.info->isSubPropGraphicOnly());
    EXPECT_EQ(f.clip->getClipType(), eCLIPTYPE_SUBTITLE_GRAPHIC);
    // Offsets are kept as fractions of the frame and shown in pixels of the track's resolution.
    ASSERT_TRUE(f.info->setSubPropImageOffset(QPointF(360, 240)));
    EXPECT_EQ(f.info->_getUnscaledSubPropImageOffset(), QPointF(0.5, 0.5));
    for (auto [y, scan] : {std::pair{1.0, 2}, {2.0, 0}, {100.0, 0}}) {
        f.info->setSubPropImageOffset(QPointF(0, y));
        EXPECT_EQ(f.info->getSubPropScanStart(), scan) << y;
    }
    // With text it is no longer graphic-only: scan start 2.
    f.info->setSubPropString(QStringLiteral("Hello"));
    EXPECT_FALSE(f.info->isSubPropGraphicOnly());
    EXPECT_EQ(f.info->getSubPropScanStart(), 2);
    DVDFileReferenceSet refs;
    EXPECT_TRUE(f.info->getUsedAssets(&refs));
    EXPECT_EQ(refs.size(), 1u);
    // Every change is one undoable step.
    endTurn();
    f.undo->undo();
    EXPECT_TRUE(f.info->getSubPropAttribString().isEmpty());
}

TEST(DVDSubtitleInfo, TextAttributesForDisplayAndRendering)
{
    SubtitleFixture f;
    ASSERT_TRUE(f.info);
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSizeF(23.7);
    ASSERT_TRUE(f.info->setSubPropNSFont(&font));
    EXPECT_EQ(f.info->getSubPropFontSize(), 23u);
    EXPECT_EQ(f.info->getSubPropFontName(), QStringLiteral("Helvetica"));
    ASSERT_TRUE(f.info->setSubPropTextAlignment(kDVDAlignCenter));
    EXPECT_EQ(f.info->getSubPropTextAlignment(), int(kDVDAlignCenter));

    // Expansion and obliqueness never come back for display.
    DVDStyledText text(QStringLiteral("Slanted"),
                       {{kDVDExpansionAttribute, 0.3f}, {kDVDObliquenessAttribute, 0.2f},
                        {kDVDFontAttribute, QVariant::fromValue(font)}});
    ASSERT_TRUE(f.info->setSubPropAttribString(text));
    const DVDStyledText shown = f.info->getSubPropAttribString();
    EXPECT_EQ(shown.string(), QStringLiteral("Slanted"));
    for (const auto& run : shown.runs()) {
        EXPECT_FALSE(run.attributes.contains(kDVDExpansionAttribute));
        EXPECT_FALSE(run.attributes.contains(kDVDObliquenessAttribute));
    }
    // Rendering widens by the resolution's pixel shape: 720x480 at 4:3 is 10/9.
    const DVDStyledText rendered = f.info->getSubPropAttribStringForRendering();
    ASSERT_FALSE(rendered.runs().empty());
    EXPECT_FLOAT_EQ(rendered.runs()[0].attributes.value(kDVDExpansionAttribute).toFloat(), std::log(10.0f / 9.0f));
    EXPECT_FLOAT_EQ(f.info->getSubPropTextAttributesForRendering().value(kDVDExpansionAttribute).toFloat(),
                    std::log(10.0f / 9.0f));
}

TEST(DVDSubtitleInfo, StylesTheFontCannotKeepAreRefused)
{
    SubtitleFixture f;
    ASSERT_TRUE(f.info);
    f.info->setSubPropString(QStringLiteral("Plain"));
    const size_t errors = DVDErrorContext::currentErrorContext().errors().size();
    struct Style {
        bool (DVDSubtitleInfo::*set)(bool);
        bool (DVDSubtitleInfo::*get)() const;
    };
    for (const Style& s : {Style{&DVDSubtitleInfo::setSubPropTextBold, &DVDSubtitleInfo::getSubPropTextBold},
                           Style{&DVDSubtitleInfo::setSubPropTextItalic, &DVDSubtitleInfo::getSubPropTextItalic},
                           Style{&DVDSubtitleInfo::setSubPropTextUnderlined,
                                 &DVDSubtitleInfo::getSubPropTextUnderlined}}) {
        EXPECT_FALSE((f.info->*s.get)());
        EXPECT_TRUE((f.info->*s.set)(false)); // already so: nothing to do
        EXPECT_FALSE((f.info->*s.set)(true)); // refused, never reported as done
        EXPECT_FALSE((f.info->*s.get)());
    }
    EXPECT_EQ(DVDErrorContext::currentErrorContext().errors().size(), errors + 3);
    EXPECT_EQ(f.info->getSubPropAttribString().string(), QStringLiteral("Plain"));
}

// ---- Saving ----

TEST(DVDClipFolder, SavedClipsReadBackThroughPlistutil)
{
    ClipFixture f;
    auto asset = f.asset(A::eASSETTYPE_AUDIO, A::eASSETFORMAT_AUDIO_PCM, 60 * 27000000ull);
    DVDClip* a = f.clip(f.newClip(f.audio(), asset->getID(), 0, 27000000));
    DVDClip* b = f.clip(f.newClip(f.audio(), asset->getID(), 54000000, 27000000));
    ASSERT_TRUE(a && b);
    b->panWithNewOffset(27000000);
    DVDSubtitleClip* s = dynamic_cast<DVDSubtitleClip*>(f.clip(f.newClip(f.subtitles(), 0, 0, 27000000)));
    ASSERT_TRUE(s);
    s->getSubtitleProp()->setSubPropFadeIn(7);
    s->getSubtitleProp()->setSubPropTextOffset(QPointF(72, 48));
    endTurn();

    // Written as a binary property list, read by plistutil, then loaded into fresh folders.
    QVariantMap audioDict, subtitleDict;
    ASSERT_TRUE(f.audio()->saveToDictionary(audioDict));
    ASSERT_TRUE(f.subtitles()->saveToDictionary(subtitleDict));
    const QString file = f.dir.filePath(QStringLiteral("clips.plist"));
    ASSERT_TRUE(Platform::writePropertyListFile(QVariantMap{{"Audio", audioDict}, {"Subtitles", subtitleDict}}, file,
                                                Platform::PropertyListFormat::Binary));
    const QVariantMap read = plistutilRead(file).toMap();
    const QVariantList children = read.value("Audio").toMap().value("Children").toList();
    ASSERT_EQ(children.size(), 2);
    const QVariantMap second = children[1].toMap().value("Properties").toMap();
    EXPECT_EQ(second.value("ClipPosition").toString(), QStringLiteral("54000000"));
    EXPECT_EQ(second.value("ClipOffset").toString(), QStringLiteral("27000000"));

    auto audio2 = StandInStream::make(f.project.get(), f.streams.get(), eDVDAudioStream_CLASSID);
    auto subs2 = StandInStream::make(f.project.get(), f.streams.get(), eDVDSubtitleStream_CLASSID);
    f.streams->createAndAddChildProperty(audio2);
    f.streams->createAndAddChildProperty(subs2);
    f.project->setLoading(true);
    EXPECT_TRUE(audio2->clips()->loadFromDictionary(read.value("Audio").toMap()));
    EXPECT_TRUE(subs2->clips()->loadFromDictionary(read.value("Subtitles").toMap()));
    f.project->setLoading(false);
    audio2->clips()->postProcess();
    subs2->clips()->postProcess();
    ASSERT_EQ(audio2->clips()->getNumChildren(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        const DVDClip* x = f.audio()->clipAt(i);
        const DVDClip* y = audio2->clips()->clipAt(i);
        EXPECT_EQ(y->getClassID(), eDVDAudioClip_CLASSID);
        EXPECT_EQ(y->getClipTimePosition(), x->getClipTimePosition());
        EXPECT_EQ(y->getClipOffset(), x->getClipOffset());
        EXPECT_EQ(y->getClipDuration(), x->getClipDuration());
        EXPECT_EQ(y->getActualAsset(), asset->getID());
    }
    EXPECT_TRUE(rangeListAgrees(*audio2->clips()));
    auto* s2 = dynamic_cast<DVDSubtitleClip*>(subs2->clips()->clipAt(0));
    ASSERT_TRUE(s2 && s2->getSubtitleProp());
    EXPECT_EQ(s2->getSubtitleProp()->getSubPropFadeIn(), 7u);
    EXPECT_EQ(s2->getSubtitleProp()->getSubPropTextOffset(), QPointF(72, 48));
}

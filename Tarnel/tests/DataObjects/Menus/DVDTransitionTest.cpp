// Transitions: default type and duration from the user's defaults, bounds and the room a clip
// leaves, effective durations and sizes, the master of "same as" owners, motion transitions,
// slide notifications, theme dictionaries, and a track and a clip saved and read back (the saved
// property list read with plistutil).
#include "../PlistutilSupport.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "MenuTestSupport.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/PropertyList.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {
using T = DVDTransition;
} // namespace

TEST(DVDTransition, NewTransitionsTakeTheDefaultTypeAndWholeFrames)
{
    struct Case {
        const char* what;
        bool ntsc;
        QVariant seconds; // invalid: the factory 2.0
        uint64_t expected;
    };
    const Case cases[] = {
        {"NTSC factory", true, QVariant(), 54054000},     // 60 frames of 900,900
        {"NTSC 1.01 s", true, QVariant(1.01), 27027000},  // 30 frames, the rest dropped
        {"PAL factory", false, QVariant(), 54000000},     // 50 frames of 1,080,000
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TransitionFixture f;
        f.defaults.set(QStringLiteral("TransitionDefaultDuration"), c.seconds);
        f.disk->setNTSC(c.ntsc);
        auto t = DVDSlideTransition::createSlideTransition(f.project.get(), QStringLiteral("Transition"), f.track.get());
        ASSERT_TRUE(t);
        EXPECT_EQ(t->getDuration(), c.expected);
        EXPECT_EQ(t->getTypeKey(), QStringLiteral("Dissolve"));
        EXPECT_TRUE(t->typeIsValid());
        t->deleteRecursive();
        t->unRegister();
    }
}

TEST(DVDTransition, BoundsEffectiveDurationAndSize)
{
    TransitionFixture f;
    DVDMenuTransition* t = f.menuTransition;
    // Without "Duration" in the parameters: 1 s minimum and default, 10 s maximum.
    t->setParameters({{"InternalName", "Dissolve"}});
    uint64_t lo = 0, hi = 0, def = 0;
    t->getDurationBoundaries(&lo, &hi, &def);
    EXPECT_EQ(lo, kNTSCSecond);
    EXPECT_EQ(hi, 10 * kNTSCSecond);
    EXPECT_EQ(def, kNTSCSecond);

    t->setMode(T::kModeStill);
    ASSERT_TRUE(t->isActive());
    struct Case {
        const char* what;
        QVariantMap duration;
        uint64_t stored;
        uint64_t effective;
    };
    const Case cases[] = {
        {"below the minimum", {}, kNTSCSecond / 2, kNTSCSecond},
        {"above the maximum", {}, 12 * kNTSCSecond, 10 * kNTSCSecond},
        {"minimum above maximum gives the default", {{"Min", 3.0}, {"Max", 2.0}, {"Default", 2.5}}, 5 * kNTSCSecond,
         uint64_t(double(2.5f) * double(kNTSCSecond))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVariantMap parameters{{"InternalName", "Dissolve"}};
        if (!c.duration.isEmpty())
            parameters.insert("Duration", c.duration);
        t->setParameters(parameters);
        // Stored as it is (the write path's validation is bypassed on purpose).
        MethodsFromInterfaceLayer(*f.project).setUInt64Property(t->getID(), "TransitionDuration", c.stored);
        EXPECT_EQ(t->getEffectiveDuration(), c.effective);
    }

    // 2 s of SD video at 6 Mbit/s.
    t->setToDefault();
    t->setDurationForInterface(2 * kNTSCSecond);
    EXPECT_EQ(t->getSizeForInterface(), 1501500u);
    EXPECT_EQ(t->getSize(), 1501500u);
    // Off: no size, no effective duration.
    t->setMode(T::kModeOff);
    EXPECT_EQ(t->getSizeForInterface(), 0u);
    EXPECT_EQ(t->getActualEffectiveDuration(), 0u);
    // The write path keeps the value inside the library's bounds (Dissolve: 0.5-10 s).
    t->setDurationForInterface(20 * kNTSCSecond);
    EXPECT_EQ(t->getDuration(), 10 * kNTSCSecond);
}

TEST(DVDTransition, RoomLeftByAClip)
{
    TransitionFixture f;
    const uint64_t vobu = 15 * kNTSCFrame, s = kNTSCSecond;
    struct Case {
        const char* what;
        uint64_t minimum, maximum, room;
        uint64_t expectedMin, expectedMax;
    };
    const Case cases[] = {
        {"plenty of room keeps the maximum", s, 10 * s, 20 * s, s, 10 * s},
        {"room lowers the maximum", s, 10 * s, 5 * s, s, 5 * s - vobu},
        {"room equal to the minimum", s, 10 * s, s + vobu, s, s},
        {"room below the minimum forbids it", s, 10 * s, s, 0, 0},
        // Shorter than one VOBU: the room itself, never an unlimited one.
        {"room shorter than a VOBU", kNTSCFrame, 10 * s, 10 * kNTSCFrame, kNTSCFrame, 10 * kNTSCFrame},
        {"room shorter than a VOBU and the minimum", s, 10 * s, 10 * kNTSCFrame, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint64_t lo = c.minimum, hi = c.maximum;
        f.trackTransition->_determineTransitionDuration(&lo, &hi, c.room);
        EXPECT_EQ(lo, c.expectedMin);
        EXPECT_EQ(hi, c.expectedMax);
    }

    // A 1 s still with its own transition: no valid room, so normalising stores the library's
    // minimum and the transition has no effective length (the clip is not longer than two VOBUs).
    DVDVideoClip* clip = f.stillClip(0, s);
    ASSERT_TRUE(clip);
    DVDSlideTransition* t = TransitionFixture::transitionOf(clip);
    ASSERT_TRUE(t);
    t->setMode(T::kModeStill);
    t->setParameters({{"InternalName", "Dissolve"}});
    uint64_t lo = 1, hi = 1;
    t->getValidDurationBoundaries(&lo, &hi, nullptr);
    EXPECT_EQ(lo, 0u);
    EXPECT_EQ(hi, 0u);
    EXPECT_EQ(t->setNormalizedDurationWithForceDefault(false), s);
    EXPECT_EQ(t->getEffectiveDuration(), 0u);

    // A 10 s still: the transition ends with the clip.
    DVDVideoClip* longer = f.stillClip(s, 10 * s);
    DVDSlideTransition* lt = TransitionFixture::transitionOf(longer);
    lt->setMode(T::kModeStill);
    lt->setDurationForInterface(3 * s);
    EXPECT_EQ(lt->getStartTime(), 8 * s);
    // The track's transition is limited by the shortest "same as" still of its main stream: none
    // while both stills have their own, the 1 s still once it follows the track.
    uint64_t tlo = 0, thi = 0;
    f.trackTransition->getValidDurationBoundaries(&tlo, &thi, nullptr);
    EXPECT_EQ(thi, 10 * s);
    t->setMode(T::kModeSameAsParent);
    f.trackTransition->getValidDurationBoundaries(&tlo, &thi, nullptr);
    EXPECT_EQ(thi, s - 15 * kNTSCFrame) << "the 1 s still leaves half a second, Dissolve's minimum";
}

TEST(DVDTransition, SameAsOwnersFollowTheirMaster)
{
    TransitionFixture f;
    f.menuTransition->setMode(T::kModeStill);
    f.menuTransition->setDurationForInterface(3 * kNTSCSecond);
    f.menuTransition->setParameterWithKey("Custom", 7);
    // The button "Same as Menu" follows the menu's transition; it is not active itself.
    EXPECT_EQ(f.buttonTransition->getMaster(), f.menuTransition);
    EXPECT_FALSE(f.buttonTransition->isActive());
    EXPECT_EQ(f.buttonTransition->getActualMode(), T::kModeStill);
    EXPECT_EQ(f.buttonTransition->getActualParameters().value("Custom").toInt(), 7);
    EXPECT_EQ(f.buttonTransition->getActualEffectiveDuration(), 3 * kNTSCSecond);
    // Its own mode makes it its own master.
    f.buttonTransition->setMode(T::kModeOff);
    EXPECT_EQ(f.buttonTransition->getMaster(), f.buttonTransition);
    EXPECT_EQ(f.buttonTransition->getActualEffectiveDuration(), 0u);

    // A clip "Same as Track" follows the track's transition.
    DVDVideoClip* clip = f.stillClip(0, 10 * kNTSCSecond);
    DVDSlideTransition* t = TransitionFixture::transitionOf(clip);
    EXPECT_EQ(t->getMaster(), f.trackTransition);
    EXPECT_EQ(t->getActualMode(), T::kModeOff);
    f.trackTransition->setMode(T::kModeStill);
    EXPECT_EQ(t->getActualMode(), T::kModeStill);
    EXPECT_TRUE(t->isActualActive());
    // A transition outside any owner has mode 0 and changes nothing when asked to.
    auto loose = DVDMenuTransition::createMenuTransition(f.project.get(), "Loose", nullptr);
    loose->setMode(T::kModeStill);
    EXPECT_EQ(loose->getMode(), T::kModeOff);
    EXPECT_EQ(loose->getActualEffectiveDuration(), 0u);
    loose->deleteRecursive();
    loose->unRegister();
}

TEST(DVDTransition, VideoTransitionsFollowTheirMovie)
{
    TransitionFixture f;
    DVDMenuTransition* t = f.menuTransition;
    const uint64_t before = t->getDuration();
    auto movie12 = f.asset(DVDAsset::eASSETTYPE_VIDEO, DVDAsset::eASSETFORMAT_VIDEO_MPEG2, 12 * kNTSCSecond);
    auto movie45 = f.asset(DVDAsset::eASSETTYPE_VIDEO, DVDAsset::eASSETFORMAT_VIDEO_MPEG2, 45 * kNTSCSecond);

    t->setMode(T::kModeVideo);
    EXPECT_TRUE(t->isIncomplete());
    EXPECT_FALSE(t->isActualActive());
    t->setVideoAsset(movie12.get());
    EXPECT_EQ(t->getDuration(), 12 * kNTSCSecond);
    // "Not set" leaves the duration.
    t->setVideoAsset(nullptr);
    EXPECT_EQ(t->getDuration(), 12 * kNTSCSecond);
    EXPECT_NE(before, 12 * kNTSCSecond);

    // A 45 s movie plays for 30 s; the motion covers the movie's first 30 s.
    t->setVideoAsset(movie45.get());
    EXPECT_TRUE(t->isMotion());
    EXPECT_EQ(t->getEffectiveDuration(), 30 * kNTSCSecond);
    const T::MotionStretch motion = t->getMotionAsset();
    EXPECT_EQ(motion.asset, movie45.get());
    EXPECT_EQ(motion.offset, 0u);
    EXPECT_EQ(motion.duration, 30 * kNTSCSecond);
    // A menu's duration change resizes the menu.
    const int recalculations = f.menu->sizeRecalculations;
    t->setDurationForInterface(4 * kNTSCSecond);
    EXPECT_GT(f.menu->sizeRecalculations, recalculations);
}

// Undo takes a movie choice back together with the duration that went with it: the duration the
// author had set before the choice returns, not the earlier movie's own length.
TEST(DVDMenuTransition, UndoingAMovieChoiceGivesBackTheDurationBeforeIt)
{
    TransitionFixture f;
    DVDMenuTransition* t = f.menuTransition;
    auto movie12 = f.asset(DVDAsset::eASSETTYPE_VIDEO, DVDAsset::eASSETFORMAT_VIDEO_MPEG2, 12 * kNTSCSecond);
    auto movie20 = f.asset(DVDAsset::eASSETTYPE_VIDEO, DVDAsset::eASSETFORMAT_VIDEO_MPEG2, 20 * kNTSCSecond);
    t->setMode(T::kModeVideo);
    t->setVideoAsset(movie12.get());
    Platform::EndOfTurnQueue::instance().drain();
    t->setDurationForInterface(5 * kNTSCSecond);
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(t->getDuration(), 5 * kNTSCSecond);
    t->setVideoAsset(movie20.get());
    ASSERT_EQ(t->getDuration(), 20 * kNTSCSecond);

    f.undoLastTurn();
    EXPECT_EQ(t->getVideoAsset(), movie12.get());
    EXPECT_EQ(t->getDuration(), 5 * kNTSCSecond);
    f.undo->redo();
    EXPECT_EQ(t->getVideoAsset(), movie20.get());
    EXPECT_EQ(t->getDuration(), 20 * kNTSCSecond);
}

TEST(DVDTransition, MissingTypesFallBackToTheDefault)
{
    TransitionFixture f;
    DVDMenuTransition* t = f.menuTransition;
    t->setParameters({{"InternalName", "NoSuchTransition"}, {"Duration", QVariantMap{{"Min", 1.0}, {"Max", 9.0}}}});
    MethodsFromInterfaceLayer(*f.project).setUInt64Property(t->getID(), "TransitionDuration", 5 * kNTSCSecond);
    EXPECT_FALSE(t->typeIsValid());
    EXPECT_FALSE(t->isMatte());
    // Inactive: left alone.
    t->fixInvalidTransition();
    EXPECT_EQ(t->getTypeKey(), "NoSuchTransition");
    EXPECT_TRUE(DVDErrorContext::currentErrorContext().errors().isEmpty());
    // Active: one error, the default type, the duration kept.
    t->setMode(T::kModeStill);
    t->fixInvalidTransition();
    EXPECT_EQ(t->getTypeKey(), "Dissolve");
    EXPECT_EQ(t->getDuration(), 5 * kNTSCSecond);
    EXPECT_EQ(DVDErrorContext::currentErrorContext().errors().size(), 1);
}

TEST(DVDSlideTransition, NotificationsAroundChanges)
{
    TransitionFixture f;
    DVDVideoClip* clip = f.stillClip(0, 10 * kNTSCSecond);
    DVDSlideTransition* t = TransitionFixture::transitionOf(clip);
    QStringList heard;
    Platform::ObserverGroup observers(&heard);
    for (const QString& name :
         {DVDSlideTransitionNotifications::ClipTransitionWillChange, DVDSlideTransitionNotifications::TrackTransitionWillChange,
          DVDSlideTransitionNotifications::ClipTransitionDurationWillChange,
          DVDSlideTransitionNotifications::TrackTransitionDurationWillChange,
          DVDSlideTransitionNotifications::ClipTransitionDurationDidChange,
          DVDSlideTransitionNotifications::TrackTransitionDurationDidChange})
        observers.add(name, nullptr, [&heard](const Platform::Notification& n) { heard << n.name; });

    const auto durationChange = [&](DVDSlideTransition* transition, uint64_t value, std::optional<bool> third) {
        auto m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_PERSNAME, transition->getID(), transition->getID());
        m->appendNSStringValue("TransitionDuration");
        m->appendUInt64Value(value);
        if (third)
            m->appendBoolValue(*third);
        f.project->getDataDispatcher()->sendMessage(m.get());
    };
    durationChange(t, 3 * kNTSCSecond, std::nullopt);
    EXPECT_EQ(heard, (QStringList{"QAVClipTransitionDurationWillChangedNotification",
                                  "QAVClipTransitionDurationDidChangedNotification"}));
    heard.clear();
    durationChange(t, 4 * kNTSCSecond, false);
    EXPECT_EQ(heard, QStringList{"QAVClipTransitionDurationWillChangedNotification"});
    heard.clear();
    t->setParameterWithKey("Custom", 1);
    EXPECT_EQ(heard, QStringList{"QAVClipTransitionWillChangeNotification"});
    heard.clear();
    durationChange(f.trackTransition, 3 * kNTSCSecond, std::nullopt);
    EXPECT_EQ(heard, (QStringList{"QAVTrackTransitionDurationWillChangeNotification",
                                  "QAVTrackTransitionDurationDidChangeNotification"}));
    // Undo posts nothing.
    heard.clear();
    f.undoLastTurn();
    EXPECT_TRUE(heard.isEmpty()) << heard.join(", ").toStdString();
    observers.clear();
}

TEST(DVDMenuTransition, ModeTexts)
{
    EXPECT_EQ(DVDMenuTransition::createTransitionModeRep(0xFFFFFF0E), QString());
    EXPECT_EQ(DVDMenuTransition::createTransitionModeRep(T::kModeSameAsParent), "SettingFormat_SameAsMenu");
    EXPECT_EQ(DVDMenuTransition::getTransitionModeFromRep("settingformat_STILLtransition"), T::kModeStill);
    EXPECT_EQ(DVDMenuTransition::getTransitionModeFromRep("SettingFormat_VideoTransition"), T::kModeVideo);
    EXPECT_EQ(DVDMenuTransition::getTransitionModeFromRep("SettingFormat_Off"), T::kModeOff);
    EXPECT_EQ(DVDMenuTransition::getTransitionModeFromRep("anything"), T::kModeOff);
}

TEST(DVDMenuTransition, StyleDictionaryRoundTrip)
{
    TransitionFixture f;
    DVDMenuTransition* t = f.menuTransition;
    auto picture = f.asset(DVDAsset::eASSETTYPE_PICTURE, DVDAsset::eASSETFORMAT_PICTURE_BMP, 0);
    t->setMode(T::kModeStill);
    t->setDurationForInterface(3 * kNTSCSecond);
    t->setParameterWithKey("Custom", 5);
    t->getStartMedia()->setAssetID(T::kSolidColorMedia);
    t->getStartMedia()->setColorRef(0xE6E600);
    t->getEndMedia()->setAsset(picture.get());
    t->getEndMedia()->setOffset(1234);
    t->getEndMedia()->setDurationForInterface(99);

    const QVariantMap d = t->createTransitionStyleSettingDictionary();
    EXPECT_EQ(d.value("TransitionStyle_Mode").toString(), "SettingFormat_StillTransition");
    EXPECT_EQ(d.value("TransitionStyle_Duration").toULongLong(), 3 * kNTSCSecond);
    EXPECT_EQ(d.value("TransitionStyle_Start_Asset").toMap().value("Path").toString(), "transAssetColor");
    EXPECT_EQ(d.value("TransitionStyle_Start_Color").toUInt(), 15132160u);
    EXPECT_EQ(d.value("TransitionStyle_VideoAsset").toMap().value("Path").toString(), "notset");
    EXPECT_EQ(d.value("TransitionStyle_End_Asset").toMap().value("Path").toString(), picture->getAssetFileName());
    EXPECT_EQ(d.value("TransitionStyle_End_Asset").toMap().value("RepLocFormat").toList().value(1).toString(),
              QFileInfo(picture->getAssetFileName()).fileName());
    EXPECT_EQ(d.value("DVDStandard").toString(), "DVDStandard_SD_or_HD");
    // A style dictionary is a property list.
    EXPECT_TRUE(Platform::dataFromPropertyList(d, Platform::PropertyListFormat::Binary).has_value());

    // Applied to a fresh owner, the transition has the same properties.
    auto other = StandInMenu::make(f.project.get(), f.disk);
    f.disk->createAndAddChildProperty(other);
    auto* copy = T::addTransitionTo<DVDMenuTransition>(*other, 48, T::kModeOff);
    ASSERT_TRUE(copy);
    copy->applyTransitionStyleSettingDictionary(d);
    EXPECT_EQ(copy->getMode(), T::kModeStill);
    EXPECT_EQ(copy->getDuration(), 3 * kNTSCSecond);
    EXPECT_EQ(copy->getParameters(), t->getParameters());
    EXPECT_TRUE(copy->getStartMedia()->isColorAsset());
    EXPECT_EQ(copy->getStartMedia()->getColorRef(), 0xE6E600u);
    EXPECT_EQ(copy->getEndMedia()->getAsset(), picture.get());
    EXPECT_EQ(copy->getEndMedia()->getOffset(), 1234u);
    EXPECT_EQ(copy->getEndMedia()->getDurationForInterface(), 99u);
    EXPECT_EQ(copy->createTransitionStyleSettingDictionary(), d);

    // The style's asset paths: colours and "not set" are not files.
    QSet<QString> paths;
    QAVStyleTransitionAssets::collectUsedTransitionAssetsInto(paths, d);
    EXPECT_EQ(paths, QSet<QString>{picture->getAssetFileName()});
    QVariantMap rewritten = d;
    EXPECT_TRUE(QAVStyleTransitionAssets::replaceTransitionAssetsWithDict(
        rewritten, {{picture->getAssetFileName(), QStringLiteral("/elsewhere/p.bmp")}}));
    EXPECT_EQ(rewritten.value("TransitionStyle_End_Asset").toMap().value("Path").toString(), "/elsewhere/p.bmp");
    EXPECT_FALSE(QAVStyleTransitionAssets::replaceTransitionAssetsWithDict(rewritten, {{"/nowhere", "/x"}}));
}

TEST(DVDTransitionMedia, ColoursRoundDownToWholeSteps)
{
    TransitionFixture f;
    DVDTransitionMedia* m = f.menuTransition->getStartMedia();
    m->setColor(QColor::fromRgbF(1.0f, 0.5f, 0.25f));
    EXPECT_EQ(m->getColorRef(), 0xFF7F3Fu);
    EXPECT_FLOAT_EQ(m->getColor().greenF(), 127.0f / 255.0f);
    EXPECT_FALSE(m->isColorAsset());
    m->setAssetID(T::kSolidColorMedia);
    EXPECT_TRUE(m->isColorAsset());
    EXPECT_EQ(m->getAsset(), nullptr);
}

TEST(DVDTransition, TrackAndClipTransitionsSaveAndLoad)
{
    if (QStandardPaths::findExecutable("plistutil").isEmpty())
        GTEST_SKIP() << "plistutil is not installed";
    // A track (its transition and mode) and a still clip with a transition of its own.
    const auto makeTrack = [](TransitionFixture& f) {
        auto track = StandInTrack::make(f.project.get(), f.disk, eDVDTrack_CLASSID);
        f.disk->createAndAddChildProperty(track);
        T::addTransitionTo<DVDSlideTransition>(*track, 50, T::kModeOff);
        return track;
    };
    TransitionFixture f;
    auto track = makeTrack(f);
    DVDSlideTransition* trackTransition = TransitionFixture::transitionOf(track.get());
    trackTransition->setMode(T::kModeStill);
    trackTransition->setDurationForInterface(3 * kNTSCSecond);
    DVDVideoClip* clip = f.stillClip(0, 10 * kNTSCSecond);
    DVDSlideTransition* own = TransitionFixture::transitionOf(clip);
    own->setMode(T::kModeStill);
    own->setParameters({{"InternalName", "Dissolve"}, {"Custom", 3}});
    own->setDurationForInterface(kNTSCSecond);

    QVariantMap trackDict, clipDict;
    ASSERT_TRUE(track->saveToDictionary(trackDict));
    ASSERT_TRUE(clip->saveToDictionary(clipDict));
    QTemporaryDir dir;
    const QString path = dir.filePath("Saved.plist");
    ASSERT_TRUE(Platform::writePropertyListFile(QVariantMap{{"Track", trackDict}, {"Clip", clipDict}}, path,
                                                Platform::PropertyListFormat::Binary));

    // What plistutil reads in the file: modes, types and durations of both.
    const QVariantMap onDisk = plistutilRead(path).toMap();
    for (const char* owner : {"Track", "Clip"}) {
        SCOPED_TRACE(owner);
        const QVariantMap o = onDisk.value(owner).toMap();
        EXPECT_EQ(o.value("Properties").toMap().value("TransitionMode").toString(), "Still Transition");
        const QVariantMap transition = o.value("Sub").toMap().value("Transition").toMap();
        EXPECT_EQ(transition.value("Class").toString(), "SlideTransition");
        const QVariantMap props = transition.value("Properties").toMap();
        EXPECT_EQ(props.value("TransitionDuration").toString(),
                  QString::number(QLatin1String(owner) == QLatin1String("Track") ? 3 * kNTSCSecond : kNTSCSecond));
        const QVariant parameters = props.value("TransitionParameters");
        EXPECT_TRUE(parameters.toMap().value("InternalName") == "Dissolve" || parameters.toString().contains("Dissolve"))
            << parameters.toString().toStdString();
    }

    // Read into a fresh project with the same owners.
    TransitionFixture g;
    auto track2 = makeTrack(g);
    DVDVideoClip* clip2 = g.stillClip(0, 10 * kNTSCSecond);
    ASSERT_TRUE(clip2);
    const QVariantMap read = Platform::readPropertyListFile(path).value_or(QVariant()).toMap();
    g.project->setLoading(true);
    EXPECT_TRUE(track2->loadFromDictionary(read.value("Track").toMap()));
    EXPECT_TRUE(clip2->loadFromDictionary(read.value("Clip").toMap()));
    track2->postProcess();
    clip2->postProcess();
    g.project->setLoading(false);
    const DVDSlideTransition* t2 = TransitionFixture::transitionOf(track2.get());
    EXPECT_EQ(t2->getMode(), T::kModeStill);
    EXPECT_EQ(t2->getDuration(), 3 * kNTSCSecond);
    EXPECT_EQ(t2->getTypeKey(), "Dissolve");
    const DVDSlideTransition* own2 = TransitionFixture::transitionOf(clip2);
    EXPECT_EQ(own2->getMode(), T::kModeStill);
    EXPECT_EQ(own2->getDuration(), kNTSCSecond);
    EXPECT_EQ(own2->getParameters().value("Custom").toInt(), 3);
}

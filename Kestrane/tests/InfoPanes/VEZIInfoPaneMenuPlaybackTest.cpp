// The menu's General tab, driven through the inspector on a new project's first menu: the tab comes
// first among the menu's tabs; the time-out is clamped; loop point, start and end keep the disc's
// minimum VOBU time and snap to frames of a still background or to GOP starts of an MPEG-2 one
// (ffmpeg makes it, closed GOPs of 15); the sliders reach the maximum; the audio list takes files
// from the open panel and drops, reorders and deletes clips; every edit is one undo step and the
// saved project, read with plistutil, holds the stored times.
#include "ColorPaneTestSupport.h"
#include "ShellTestSupport.h"
#include "InfoPaneTestFiles.h"
#include "MovieTestSupport.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUI/DVDTimecodeTextField.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "Controls/VEZISmallControls.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "InfoPanes/VEZIInfoPaneMenuPlaybackModule.h"
#include "InfoPanes/VEZIInfoPaneSubtitleViewModules.h"
#include "InfoPanes/VEZIInfoPaneViewModules.h"
#include "Runtime/MainThread.h"
#include "Runtime/NotificationCenter.h"
#include "Utilities/VEZIProjectItem.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QUrl>

#include <set>

namespace {

using ColorPaneTest::drainTurn;

constexpr uint64_t kPlaybackTestFrame = 900900;        // one NTSC frame
constexpr uint64_t kPlaybackTestMinVOBU = 13513500;    // 15 NTSC frames
constexpr uint64_t kPlaybackTestMaxDuration = 8108100000;

// Types text into a line edit and presses Return.
void playbackTestType(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
    drainTurn();
}

// The timecode text a field of format shows for time.
QString playbackTestTimecode(int32_t format, uint64_t time)
{
    DVDTimecodeTextField writer;
    writer.setTimecodeFormat(format);
    writer.setFromSCR(time);
    return writer.text();
}

} // namespace

class MenuPlaybackTabTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        controller().newDocument();
        document = controller().currentDocument();
        ASSERT_NE(document, nullptr);
        project = document->project();
        menu = DVDDiskInterface(*project).getDiskMenuID(0);
        ASSERT_TRUE(isValidOID(menu));
        inspector = std::make_unique<VEZIInspectorControllerModule>();
        inspector->setDocument(document);
        drainTurn();
    }
    void TearDown() override
    {
        inspector.reset();
        drainTurn();
        ShellFixture::TearDown();
    }
    KorrelUndoManager* steps() const { return project->getUndoManager()->getKorrelUndoManager(); }
    VEZIMenuEditorPlaybackTabModule* showTab()
    {
        inspector->showWindow();
        VEZIProjectItem::postProjectSelectionDidChange(menu, VEZIMenuEditorPlaybackTabModule::kSubCategoryID, *project);
        drainTurn();
        VEZIInspectorCategoryInfo* info = inspector->categoryController().getCategoryInfo(2);
        auto* tab = info ? dynamic_cast<VEZIMenuEditorPlaybackTabModule*>(info->getSubCategoryModule(10)) : nullptr;
        if (!tab)
            return nullptr;
        tab->view();
        drainTurn();
        QWidget* window = tab->view()->window();
        if (!QTest::qWaitForWindowExposed(window))
            return nullptr;
        drainTurn();
        return tab;
    }
    void setMotion(uint64_t start, uint64_t duration, uint64_t loop)
    {
        DVDMenuInterface menus(*project);
        menus.setMenuMotionStart(menu, 0);
        menus.setMenuLoopPoint(menu, 0);
        menus.setMenuMotionDuration(menu, duration);
        menus.setMenuMotionStart(menu, start);
        menus.setMenuMotionDuration(menu, duration);
        menus.setMenuLoopPoint(menu, loop);
        drainTurn();
    }
    void undoTo(size_t count)
    {
        while (steps()->undoCount() > count)
            steps()->undo();
        drainTurn();
    }
    QString savedXml(const char* name)
    {
        if (document->fileName().isEmpty()) {
            panels->savePaths.push_back(path(QString::fromLatin1(name)));
            if (!document->saveDocumentAs())
                return QString();
        } else if (!document->saveDocument()) {
            return QString();
        }
        return inspectorTestPlistXml(DVDProjectBundle::resourceItemPath(document->fileName(), DVDProjectBundle::kObjectDataB));
    }
    // AC-3 files of 1, 2 and 3 seconds made by ffmpeg.
    QStringList makeAudio()
    {
        QStringList files;
        for (int i = 1; i <= 3; ++i) {
            const QString file = path(QStringLiteral("tone%1.ac3").arg(i));
            if (!MovieTestSupport::runFFmpeg({"-f", "lavfi", "-i", QStringLiteral("sine=frequency=%1:duration=%2").arg(300 * i).arg(i),
                                              "-ar", "48000", "-ac", "2", "-c:a", "ac3", "-b:a", "192k", file}))
                return {};
            files << file;
        }
        return files;
    }
    QStringList audioNames(VEZIMenuEditorPlaybackTabModule* tab) const
    {
        QStringList names;
        QAbstractItemModel* model = tab->audioTable()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row, 0).data().toString();
        return names;
    }

    VEZIProjectDocument* document = nullptr;
    VEZIProject* project = nullptr;
    DVDOID menu = 0;
    std::unique_ptr<VEZIInspectorControllerModule> inspector;
};

TEST_F(MenuPlaybackTabTest, TheGeneralTabComesFirstAndClampsTheTimeOut)
{
    auto* tab = showTab();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->getLabel(), QStringLiteral("General"));
    // The menu's tabs in ascending sub-category order, the General tab first, each number once.
    VEZIInspectorCategoryInfo* info = inspector->categoryController().getCategoryInfo(2);
    ASSERT_GE(info->getNumSubCategories(), 4);
    QList<int32_t> ids;
    for (int i = 0; i < info->getNumSubCategories(); ++i)
        ids << info->getSubCategoryModuleAtIndex(i)->getSubCategoryID();
    EXPECT_EQ(ids.first(), 10);
    QList<int32_t> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(ids, sorted);
    EXPECT_EQ(std::set<int32_t>(ids.begin(), ids.end()).size(), size_t(ids.size())) << "no two tabs share a number";
    EXPECT_EQ(DVDMenuInterface(*project).getMenuMaxDuration(menu), kPlaybackTestMaxDuration);

    DVDMenuInterface menus(*project);
    const size_t before = steps()->undoCount();
    const QString firstSeconds = tab->secondsText()->text();
    const QString firstName = menus.getMenuName(menu);
    // The time-out end state enables the seconds.
    QComboBox* endState = tab->endStatePopUp();
    endState->setCurrentIndex(endState->findData(1));
    emit endState->activated(endState->currentIndex());
    drainTurn();
    EXPECT_EQ(menus.getMenuPlaybackEndState(menu), 1);
    ASSERT_TRUE(tab->secondsText()->isEnabled());
    const struct {
        const char* typed;
        int stored;
    } cases[] = {{"255", 254}, {"300", 254}, {"-4", 0}, {"12", 12}, {"abc", 12}};
    for (const auto& c : cases) {
        playbackTestType(tab->secondsText(), QString::fromLatin1(c.typed));
        EXPECT_EQ(menus.getMenuTimeoutValue(menu), c.stored) << c.typed;
        EXPECT_EQ(tab->secondsText()->text(), QString::number(c.stored)) << "the field shows what was stored";
    }
    // Still: the seconds are off again.
    emit endState->activated(endState->findData(0));
    drainTurn();
    EXPECT_FALSE(tab->secondsText()->isEnabled());
    // The name.
    playbackTestType(tab->menuNameText(), QStringLiteral("Chapters"));
    EXPECT_EQ(menus.getMenuName(menu), QStringLiteral("Chapters"));
    EXPECT_EQ(steps()->undoCount(), before + 6) << "end state, 254, 0, 12, still, name: one step each";
    QWidget* window = tab->view()->window();
    EXPECT_TRUE(window->grab().save(inspectorTestOutput(QStringLiteral("inspector-menu-general.png"))));
    undoTo(before);
    EXPECT_EQ(menus.getMenuPlaybackEndState(menu), 0);
    EXPECT_EQ(tab->secondsText()->text(), firstSeconds);
    EXPECT_EQ(tab->menuNameText()->text(), firstName);
}

TEST_F(MenuPlaybackTabTest, TimesOfAStillBackgroundKeepTheMinimumVOBUTimeAndWholeFrames)
{
    auto* tab = showTab();
    ASSERT_NE(tab, nullptr);
    const uint64_t F = kPlaybackTestFrame, V = kPlaybackTestMinVOBU;
    ASSERT_EQ(tab->minVOBUTime(), V);
    ASSERT_EQ(tab->frameTime(), F);
    const int32_t format = tab->timeCodeFormat();
    DVDMenuInterface menus(*project);

    // Loop points typed: {start, duration, loop, typed} -> stored.
    const struct {
        const char* what;
        uint64_t start, duration, typed, stored;
    } loops[] = {
        {"inside the last V: back to E - V", 0, 100 * F, 95 * F, 85 * F},
        {"before the start: the start", 10 * F, 100 * F, 3 * F, 10 * F},
        {"S = E: always S", 20 * F, 0, 50 * F, 20 * F},
        {"a frame inside the range: that frame", 0, 100 * F, 40 * F, 40 * F},
    };
    for (const auto& c : loops) {
        setMotion(c.start, c.duration, c.start);
        ASSERT_EQ(tab->startSCR(), c.start) << c.what;
        ASSERT_EQ(tab->durationSCR(), c.duration) << c.what;
        playbackTestType(tab->loopTimecodeText(), playbackTestTimecode(format, c.typed));
        EXPECT_EQ(menus.getMenuLoopPoint(menu), c.stored) << c.what;
        EXPECT_EQ(menus.getMenuLoopPoint(menu) % F, 0u) << c.what;
    }

    // A start moved later than the loop point drags it along; the end stays.
    setMotion(0, 100 * F, 10 * F);
    playbackTestType(tab->startTimecodeText(), playbackTestTimecode(format, 30 * F));
    EXPECT_EQ(menus.getMenuMotionStart(menu), 30 * F);
    EXPECT_EQ(menus.getMenuLoopPoint(menu), 30 * F);
    EXPECT_EQ(tab->endSCR(), 100 * F);
    // With the loop point after the start, the end keeps V after it.
    setMotion(0, 100 * F, 50 * F);
    playbackTestType(tab->endTimecodeText(), playbackTestTimecode(format, 55 * F));
    EXPECT_EQ(tab->endSCR(), 50 * F + V);
    // With the loop point on the start, an end closer than V collapses the range or grows to V.
    setMotion(0, 100 * F, 0);
    playbackTestType(tab->endTimecodeText(), playbackTestTimecode(format, 5 * F));
    EXPECT_EQ(tab->endSCR(), 0u) << "shrunk: no motion range";
    playbackTestType(tab->endTimecodeText(), playbackTestTimecode(format, 5 * F));
    EXPECT_EQ(tab->endSCR(), V) << "grown: V";

    // The end slider: its right end and positions within 999,999 of the maximum give the maximum.
    setMotion(0, 100 * F, 0);
    const uint64_t M = tab->maxDuration();
    const struct {
        int position;
        bool maximum;
    } slides[] = {{VEZIMenuEditorPlaybackTabModule::kSliderSteps, true},
                  {VEZIMenuEditorPlaybackTabModule::kSliderSteps - 1, true},
                  {VEZIMenuEditorPlaybackTabModule::kSliderSteps - 2, false}};
    for (const auto& s : slides) {
        tab->endSlider()->blockSignals(true);
        tab->endSlider()->setValue(s.position);
        tab->endSlider()->blockSignals(false);
        const uint64_t t = tab->getControlTimeCode(tab->endSlider(), tab->endSCR(), M);
        EXPECT_EQ(t == M, s.maximum) << s.position;
        EXPECT_EQ(t % F, 0u) << s.position;
    }
    const size_t before = steps()->undoCount();
    tab->endSlider()->setFocus();
    QTest::keyClick(tab->endSlider(), Qt::Key_End);
    drainTurn();
    EXPECT_EQ(tab->endSCR(), M);
    EXPECT_EQ(steps()->undoCount(), before + 1);
    // The duration stepper steps one frame.
    QTest::keyClick(tab->durationStepper(), Qt::Key_Down);
    drainTurn();
    EXPECT_EQ(tab->durationSCR(), M - F);
    undoTo(before);
    EXPECT_EQ(tab->durationSCR(), 100 * F);
    EXPECT_EQ(tab->durationTimecodeText()->scrTime(), 100 * F) << "the field shows the undone duration";
}

TEST_F(MenuPlaybackTabTest, APALDiscKeepsTwelveFramesBeforeTheEnd)
{
    DVDDiskInterface(*project).setNTSC(0);
    drainTurn();
    auto* tab = showTab();
    ASSERT_NE(tab, nullptr);
    constexpr uint64_t F = 1080000, V = 12960000;
    ASSERT_EQ(tab->frameTime(), F);
    ASSERT_EQ(tab->minVOBUTime(), V);
    setMotion(0, 100 * F, 0);
    playbackTestType(tab->loopTimecodeText(), playbackTestTimecode(tab->timeCodeFormat(), 95 * F));
    EXPECT_EQ(DVDMenuInterface(*project).getMenuLoopPoint(menu), 100 * F - V);
    // The duration column and the total use the 25 Hz timecode.
    EXPECT_EQ(tab->totalAudioDurationText()->getTimecodeFormat(), 4);
}

TEST_F(MenuPlaybackTabTest, AVideoBackgroundSnapsToGOPStartsAndSliderDragsScrub)
{
    const QString movie = path(QStringLiteral("motion.m2v"));
    ASSERT_TRUE(MovieTestSupport::makeMPEG2(movie, 150));
    DVDAsset* asset = MovieTestSupport::addParsedAsset(*project, movie);
    ASSERT_NE(asset, nullptr);
    DVDMenuInterface menus(*project);
    menus.setMenuVideoAssetID(menu, asset->getID());
    drainTurn();
    auto* tab = showTab();
    ASSERT_NE(tab, nullptr);
    const uint64_t F = kPlaybackTestFrame;
    setMotion(0, 118 * F, 0);
    tab->refreshAllControls();
    const size_t before = steps()->undoCount();
    // The key frames as ffprobe finds them.
    const std::set<uint64_t> keys = MovieTestSupport::keyFrames(movie);
    ASSERT_GE(keys.size(), 5u);
    // E - V = 103 frames: the loop point is the last key frame at or before it.
    playbackTestType(tab->loopTimecodeText(), playbackTestTimecode(tab->timeCodeFormat(), 110 * F));
    const uint64_t lastKey = *std::prev(keys.upper_bound(103));
    EXPECT_EQ(menus.getMenuLoopPoint(menu), lastKey * F);
    // A typed start lands on the nearest key frame.
    const uint64_t second = *std::next(keys.begin());
    const uint64_t typed = second + 2;
    playbackTestType(tab->startTimecodeText(), playbackTestTimecode(tab->timeCodeFormat(), typed * F));
    EXPECT_EQ(menus.getMenuMotionStart(menu), second * F);
    EXPECT_FALSE(tab->startThumbnailImage()->pixmap().isNull()) << "the start shows its frame";
    EXPECT_EQ(steps()->undoCount(), before + 2);

    // Pressing a motion slider begins scrubbing, letting it go ends it.
    QStringList posted;
    auto& centre = Platform::NotificationCenter::defaultCenter();
    int marker = 0;
    Platform::ObserverGroup markerObservers(&marker);
    for (const char* name : {"VEZIBeginScrubbingNotification", "VEZIEndScrubbingNotification"})
        markerObservers.add(QString::fromLatin1(name), nullptr,
                            [&posted](const Platform::Notification& note) { posted << note.name; });
    QSlider* slider = tab->loopSlider();
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    const QPoint handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
    QTest::mousePress(slider, Qt::LeftButton, {}, handle);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, handle);
    drainTurn();
    markerObservers.clear();
    EXPECT_EQ(posted, (QStringList{"VEZIBeginScrubbingNotification", "VEZIEndScrubbingNotification"}));
    undoTo(before);
    EXPECT_EQ(menus.getMenuLoopPoint(menu), 0u);
    EXPECT_EQ(menus.getMenuMotionStart(menu), 0u);
}

TEST_F(MenuPlaybackTabTest, TheAudioListAddsDropsReordersAndDeletesClips)
{
    const QStringList files = makeAudio();
    ASSERT_EQ(files.size(), 3);
    auto* tab = showTab();
    ASSERT_NE(tab, nullptr);
    const size_t before = steps()->undoCount();
    DVDMenuInterface menus(*project);

    // Two files chosen in the open panel, in one step.
    tab->addAudioButton()->click();
    drainTurn();
    QFileDialog* panel = tab->openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->windowModality() == Qt::WindowModal);
    panel->setDirectory(dir.path());
    auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("\"tone1.ac3\" \"tone2.ac3\""));
    QMetaObject::invokeMethod(panel, "accept");
    drainTurn();
    EXPECT_EQ(audioNames(tab), (QStringList{"tone1.ac3", "tone2.ac3"}));
    EXPECT_EQ(VEZIUserPreferences().getDefaultAssetImportFolder(), QDir(dir.path()).absolutePath());
    EXPECT_EQ(steps()->undoCount(), before + 1);

    // A cancelled panel changes nothing.
    VEZIUserPreferences().setDefaultAssetImportFolder(QDir::homePath());
    tab->addAudioButton()->click();
    drainTurn();
    ASSERT_NE(tab->openPanel(), nullptr);
    tab->openPanel()->setDirectory(dir.path());
    tab->openPanel()->reject();
    drainTurn();
    EXPECT_EQ(VEZIUserPreferences().getDefaultAssetImportFolder(), QDir::homePath());
    EXPECT_EQ(steps()->undoCount(), before + 1);

    QAbstractItemModel* model = tab->audioTable()->model();
    // A file from the file manager is appended whatever the drop row; a drop onto a row is refused.
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(files[2])});
    EXPECT_FALSE(model->canDropMimeData(&file, Qt::LinkAction, -1, -1, model->index(0, 0)));
    EXPECT_TRUE(model->canDropMimeData(&file, Qt::LinkAction, 0, 0, QModelIndex()));
    ASSERT_TRUE(model->dropMimeData(&file, Qt::LinkAction, 0, 0, QModelIndex()));
    drainTurn();
    EXPECT_EQ(audioNames(tab), (QStringList{"tone1.ac3", "tone2.ac3", "tone3.ac3"}));
    // The duration column is the asset's duration.
    const QVariant duration = model->index(2, 1).data();
    EXPECT_EQ(duration.toULongLong(), DVDAssetInterface(*project).getAssetDuration(menus.getMenuAudioAssetID(menu, 2)));

    // A row dragged two places down lands where it was dropped; another dragged to the top.
    std::unique_ptr<QMimeData> first(model->mimeData({model->index(0, 0)}));
    ASSERT_TRUE(model->canDropMimeData(first.get(), Qt::MoveAction, 2, 0, QModelIndex()));
    model->dropMimeData(first.get(), Qt::MoveAction, 2, 0, QModelIndex());
    drainTurn();
    EXPECT_EQ(audioNames(tab), (QStringList{"tone2.ac3", "tone1.ac3", "tone3.ac3"}));
    std::unique_ptr<QMimeData> last(model->mimeData({model->index(2, 0)}));
    model->dropMimeData(last.get(), Qt::MoveAction, 0, 0, QModelIndex());
    drainTurn();
    EXPECT_EQ(audioNames(tab), (QStringList{"tone3.ac3", "tone2.ac3", "tone1.ac3"}));
    // Two clips of the list are no accepted drag.
    std::unique_ptr<QMimeData> two(model->mimeData({model->index(0, 0), model->index(1, 0)}));
    EXPECT_FALSE(model->canDropMimeData(two.get(), Qt::MoveAction, 3, 0, QModelIndex()));

    // Rows 0 and 2 selected and deleted by key: exactly those clips go, in one step.
    const size_t beforeDelete = steps()->undoCount();
    tab->audioTable()->setFocus();
    tab->audioTable()->selectionModel()->select(model->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    tab->audioTable()->selectionModel()->select(model->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(tab->audioTable(), Qt::Key_Delete);
    drainTurn();
    EXPECT_EQ(audioNames(tab), (QStringList{"tone2.ac3"}));
    EXPECT_EQ(steps()->undoCount(), beforeDelete + 1);
    EXPECT_TRUE(tab->view()->window()->grab().save(inspectorTestOutput(QStringLiteral("inspector-menu-general-audio.png"))));

    undoTo(before);
    EXPECT_TRUE(audioNames(tab).isEmpty());
}

TEST_F(MenuPlaybackTabTest, ThePlistOfTheSavedProjectHoldsTheStoredTimes)
{
    auto* tab = showTab();
    ASSERT_NE(tab, nullptr);
    const uint64_t F = kPlaybackTestFrame;
    setMotion(0, 100 * F, 0);
    DVDMenuInterface(*project).setMenuPlaybackEndState(menu, 1);
    drainTurn();
    const QString saved = savedXml("Times.qavproj");
    ASSERT_FALSE(saved.isEmpty()) << "plistutil reads the saved project";
    const size_t before = steps()->undoCount();
    playbackTestType(tab->startTimecodeText(), playbackTestTimecode(tab->timeCodeFormat(), 20 * F));
    playbackTestType(tab->loopTimecodeText(), playbackTestTimecode(tab->timeCodeFormat(), 40 * F));
    playbackTestType(tab->secondsText(), QStringLiteral("77"));
    const QString edited = savedXml("Times.qavproj");
    // The menu's values as plistutil shows them.
    const struct {
        const char* key;
        uint64_t value;
    } stored[] = {{"MotionStart", 20 * F}, {"LoopPoint", 40 * F}, {"MotionDuration", 80 * F}, {"MenuTimeout", 77}};
    for (const auto& v : stored) {
        const QRegularExpression entry(QStringLiteral("<key>%1</key>\\s*<string>%2</string>").arg(QLatin1String(v.key)).arg(v.value));
        EXPECT_TRUE(edited.contains(entry)) << v.key;
    }
    undoTo(before);
    EXPECT_EQ(savedXml("Times.qavproj"), saved);
}

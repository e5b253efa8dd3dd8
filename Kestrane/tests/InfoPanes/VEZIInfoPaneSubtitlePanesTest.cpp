// The Subtitle category's three tabs on a fixture track: a subtitle clip selected in its stream row
// reaches the inspector, whose General tab steps and checks the clip's times, copies fades and fonts to
// the stream and imports subtitle files; whose Button tab edits the selected subpicture button of a
// button-highlight marker with its rectangle clamped to the frame; and whose Colors tab copies the
// clip's colours to the stream and the marker's highlight colours to the track's other button markers.
// A locked stream disables them all. Under the test X server the tabs are driven with the mouse and
// keyboard, photographed, saved and reopened.
#include <QTemporaryDir>

#include "../Timeline/TimelineTestSupport.h"
#include "ColorPaneTestSupport.h"

#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDSubtitlePropInterface.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"
#include "CoreUtils/VEZIColorInfo.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUI/DVDPopupButton.h"
#include "DVDUI/DVDTimecodeTextField.h"
#include "Glaze/Glaze.h"
#include "InfoPanes/VEZIButtonRectEditing.h"
#include "InfoPanes/VEZIInfoPaneCategories.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "InfoPanes/VEZIInfoPaneSubtitleColorViewModule.h"
#include "InfoPanes/VEZIInfoPaneSubtitleViewModules.h"
#include "InfoPanes/VEZIInfoPaneViewModules.h"
#include "Timeline/VEZIAudioStreamView.h"
#include "Utilities/VEZIProjectItem.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyleOptionSpinBox>
#include <QTabBar>
#include <QTest>
#include <iostream>

namespace {

using Edge = VEZIButtonRectEditing::Edge;

class SubtitlePanes : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        if (HasFatalFailure())
            return;
        inspector = std::make_unique<VEZIInspectorControllerModule>();
        inspector->setDocument(document);
        DVDTrackInterface tracks(*project);
        subtitles = tracks.getTrackSubtitleStreamID(track, 0);
        if (!isValidOID(subtitles))
            subtitles = tracks.newTrackSubtitleStream(track);
        ASSERT_TRUE(isValidOID(subtitles));
        DVDStreamInterface streams(*project);
        DVDSubtitlePropInterface props(*project);
        for (int i = 0; i < 3; ++i) {
            clips[i] = streams.newStreamClipAt(subtitles, 0, uint64_t(2 + 4 * i) * second, 2 * second);
            ASSERT_TRUE(isValidOID(clips[i]));
            info[i] = DVDClipInterface(*project).getClipSubtitlePropID(clips[i]);
            props.setSubPropString(info[i], QStringLiteral("line %1").arg(i + 1));
        }
        drain();
        steps()->removeAllActions();
        hosted = row(subtitles, 400);
    }
    void TearDown() override
    {
        hosted.reset();
        inspector.reset();
        TimelineFixture::TearDown();
    }
    KorrelUndoManager* steps() const { return project->getUndoManager()->getKorrelUndoManager(); }
    void undo()
    {
        steps()->undo();
        drain();
    }
    // What a click on the clip in its row does: the clip alone becomes selected, and the row hands the
    // selection to the document, which the inspector follows.
    void selectInRow(DVDOID clip)
    {
        DVDStreamInterface(*project).setSelectedAllStreamClips(subtitles, false);
        MethodsFromInterfaceLayer(*project).setSelected(clip, true);
        drain();
    }
    void showTab(int32_t subCategory)
    {
        VEZIProjectItem::postProjectSelectionDidChange(inspector->mainView()->oid(), subCategory, *project);
        drain();
    }
    template <class Pane>
    Pane* pane(int32_t subCategory)
    {
        VEZIInspectorCategoryInfo* category = inspector->categoryController().getCategoryInfo(8);
        return category ? dynamic_cast<Pane*>(category->getSubCategoryModule(subCategory)) : nullptr;
    }
    VEZIInspectorSubtitleClipViewModule* clipPane() { return pane<VEZIInspectorSubtitleClipViewModule>(27); }
    VEZIInspectorSubtitleColorViewModule* colorPane() { return pane<VEZIInspectorSubtitleColorViewModule>(28); }
    VEZIInspectorSubtitleButtonViewModule* buttonPane() { return pane<VEZIInspectorSubtitleButtonViewModule>(29); }

    // A button-highlight marker at time with one selected button.
    DVDOID buttonMarkerAt(uint64_t time, DVDOID* buttonOut = nullptr)
    {
        DVDMarkerInterface markers(*project);
        const DVDOID marker = DVDTrackInterface(*project).newTrackMarkerAt(track, time);
        EXPECT_TRUE(isValidOID(marker));
        markers.setMarkerButtonHighlight(marker, true);
        const DVDOID button = markers.newMarkerButton(marker, 0);
        EXPECT_TRUE(isValidOID(button));
        DVDButtonInterface(*project).setButtonRect(button, QRectF(100, 100, 200, 60));
        markers.setSelected(button, true);
        drain();
        if (buttonOut)
            *buttonOut = button;
        return marker;
    }
    static void typeInto(QLineEdit* field, const QString& value)
    {
        field->setFocus();
        field->selectAll();
        if (value.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, value);
        QTest::keyClick(field, Qt::Key_Return);
        drain();
    }
    // A click on the upper arrow of a stepper.
    static void clickUp(QAbstractSpinBox* stepper)
    {
        QStyleOptionSpinBox option;
        option.initFrom(stepper);
        option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame;
        option.buttonSymbols = stepper->buttonSymbols();
        option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        option.frame = stepper->hasFrame();
        const QRect up = stepper->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, stepper);
        QTest::mouseClick(stepper, Qt::LeftButton, {}, up.center());
        drain();
    }
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path(name);
    }
    // Import through the tab: the button opens the panel, the file is chosen in it.
    void importThroughTab(const QString& file)
    {
        VEZIInspectorSubtitleClipViewModule* general = clipPane();
        ASSERT_NE(general, nullptr);
        general->importButton()->click();
        QFileDialog* panel = general->openPanel();
        ASSERT_NE(panel, nullptr) << "the import button opens a panel";
        EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
        panel->selectFile(file);
        static_cast<QDialog*>(panel)->accept(); // the Choose button
        drain();
        EXPECT_EQ(general->openPanel(), nullptr);
    }

    // Import through the stream row's menu item: its file panel opens modally and the file is chosen in it.
    void importThroughRow(VEZISubtitleStreamView* row, const QString& file)
    {
        bool chosen = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!panel)
                return;
            poll.stop();
            panel->selectFile(file);
            static_cast<QDialog*>(panel)->accept();
            chosen = true;
        });
        poll.start();
        row->importSubtitleFile();
        drain();
        EXPECT_TRUE(chosen) << "the row's import opens a file panel";
    }

    std::unique_ptr<VEZIInspectorControllerModule> inspector;
    DVDOID subtitles = 0;
    std::array<DVDOID, 3> clips{}, info{};
    HostedRow hosted;
};

TEST_F(SubtitlePanes, AClipSelectedInItsRowShowsTheThreeTabsAndStepsByOneFrame)
{
    selectInRow(clips[1]);
    VEZIInspectorMainCategoryViewModule* main = inspector->mainView();
    ASSERT_EQ(main->getCategoryID(), 8);
    EXPECT_EQ(main->oid(), clips[1]);
    ASSERT_EQ(main->tabView()->numberOfTabViewItems(), 3);
    EXPECT_EQ(main->tabView()->tabText(0), QStringLiteral("General"));
    EXPECT_EQ(main->tabView()->tabText(1), QStringLiteral("Button"));
    EXPECT_EQ(main->tabView()->tabText(2), QStringLiteral("Colors"));
    VEZIInspectorSubtitleClipViewModule* general = clipPane();
    ASSERT_NE(general, nullptr);
    ASSERT_EQ(general->oid(), clips[1]);
    ColorPaneTest::expectPictureCells(general->horizAlignmentMatrix(), {QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")});
    ColorPaneTest::expectPictureCells(general->vertAlignmentMatrix(), {QStringLiteral("Top"), QStringLiteral("Middle"), QStringLiteral("Bottom")});

    const bool ntsc = DVDDiskInterface(*project).isNTSC();
    const uint64_t frame = ntsc ? 900900 : 1080000;
    EXPECT_EQ(general->timePerFrame(), frame);
    DVDClipInterface clipsOf(*project);
    const uint64_t start = clipsOf.getClipStartTime(clips[1]);
    const uint64_t end = clipsOf.getClipEndTime(clips[1]);
    EXPECT_EQ(general->startStepper()->value(), double(start));
    EXPECT_EQ(general->streamNumberText()->text(), QStringLiteral("1"));

    general->startStepper()->stepUp();
    drain();
    EXPECT_EQ(clipsOf.getClipStartTime(clips[1]), start + frame) << "one step is one frame";
    EXPECT_EQ(general->startField()->scrTime(), start + frame) << "the field follows the model";
    undo();
    EXPECT_EQ(clipsOf.getClipStartTime(clips[1]), start);
    EXPECT_EQ(general->startStepper()->value(), double(start));

    // A stop not after the start is refused with a beep and the stored end shown again.
    const uint64_t beeps = Glaze::beepCount();
    general->stopField()->setFromSCR(start);
    general->stopField()->setModified(true);
    emit general->stopField()->editingFinished();
    drain();
    EXPECT_EQ(Glaze::beepCount(), beeps + 1);
    EXPECT_EQ(clipsOf.getClipEndTime(clips[1]), end);
    EXPECT_EQ(general->stopField()->scrTime(), end);
    // A stop one frame later is taken.
    general->stopStepper()->stepUp();
    drain();
    EXPECT_EQ(clipsOf.getClipEndTime(clips[1]), end + frame);
    EXPECT_EQ(Glaze::beepCount(), beeps + 1);
}

TEST_F(SubtitlePanes, ApplyFadeAndFontCopyToTheStreamAsOneUndoStep)
{
    selectInRow(clips[0]);
    VEZIInspectorSubtitleClipViewModule* general = clipPane();
    ASSERT_NE(general, nullptr);
    DVDSubtitlePropInterface props(*project);
    const uint32_t fadeIn = props.getSubPropFadeIn(info[1]), fadeOut = props.getSubPropFadeOut(info[1]);
    typeInto(general->fadeInField(), QStringLiteral("7"));
    typeInto(general->fadeOutField(), QStringLiteral("11"));
    general->forceDisplayButton()->click();
    drain();
    ASSERT_EQ(props.getSubPropFadeIn(info[0]), 7u);
    ASSERT_EQ(props.getSubPropFadeOut(info[0]), 11u);
    ASSERT_TRUE(props.getSubPropForcedDisplay(info[0]));
    const size_t before = steps()->undoCount();

    general->applyFadeSettingsButton()->click();
    drain();
    EXPECT_EQ(steps()->undoCount(), before + 1) << "one undo step";
    EXPECT_EQ(steps()->undoActionName(), QStringLiteral("Apply Fade Settings"));
    for (int i : {1, 2}) {
        EXPECT_EQ(props.getSubPropFadeIn(info[i]), 7u) << i;
        EXPECT_EQ(props.getSubPropFadeOut(info[i]), 11u) << i;
        EXPECT_TRUE(props.getSubPropForcedDisplay(info[i])) << i;
    }
    undo();
    for (int i : {1, 2}) {
        EXPECT_EQ(props.getSubPropFadeIn(info[i]), fadeIn) << i;
        EXPECT_EQ(props.getSubPropFadeOut(info[i]), fadeOut) << i;
        EXPECT_FALSE(props.getSubPropForcedDisplay(info[i])) << i;
    }
    EXPECT_EQ(props.getSubPropFadeIn(info[0]), 7u) << "the clip's own fades stay";

    // The font: each clip keeps its text and takes the alignments and the text offset.
    general->vertAlignmentMatrix()->button(0)->click();
    general->horizOffsetScrubber()->setValue(12);
    drain();
    ASSERT_EQ(props.getSubPropVertTextAlignment(info[0]), 0);
    ASSERT_EQ(props.getSubPropTextOffset(info[0]).x(), 12.0);
    ASSERT_EQ(props.getSubPropTextOffset(info[0]).y(), 0.0) << "x alone changed";
    int16_t trackX = 0;
    ASSERT_TRUE(DVDTrackInterface(*project).getTrackExtSubtitleXOffset(track, &trackX));
    EXPECT_EQ(trackX, 12) << "the track's default follows the edited clip";
    general->applyFontSettingsButton()->click();
    drain();
    EXPECT_EQ(steps()->undoActionName(), QStringLiteral("Apply Font Settings"));
    for (int i : {1, 2}) {
        EXPECT_EQ(props.getSubPropAttribString(info[i]).string(), QStringLiteral("line %1").arg(i + 1));
        EXPECT_EQ(props.getSubPropVertTextAlignment(info[i]), 0);
        EXPECT_EQ(props.getSubPropTextOffset(info[i]).x(), 12.0);
    }
}

// The panel names what it reads and still lets any file be chosen; a SubRip file is answered with
// one alert that says what it is and what is read, and the stream keeps its clips.
TEST_F(SubtitlePanes, ASubRipFileIsNamedAsSuchAndNothingChanges)
{
    selectInRow(clips[0]);
    VEZIInspectorSubtitleClipViewModule* general = clipPane();
    ASSERT_NE(general, nullptr);
    general->importButton()->click();
    QFileDialog* panel = general->openPanel();
    ASSERT_NE(panel, nullptr);
    const QStringList filters = panel->nameFilters();
    ASSERT_EQ(filters.size(), 2);
    EXPECT_TRUE(filters[0].startsWith(QStringLiteral("Subtitle scripts and picture lists (")));
    EXPECT_EQ(filters[1], QStringLiteral("All files (*)"));
    panel->reject();
    drain();

    const uint32_t before = DVDStreamInterface(*project).getNumStreamClips(subtitles);
    const size_t alerts = panels->alerts.size();
    importThroughTab(writeFile(QStringLiteral("movie.srt"), "1\n00:00:01,000 --> 00:00:02,000\nHello\n"));
    ASSERT_EQ(panels->alerts.size(), alerts + 1) << panels->titles().join(" / ").toStdString();
    EXPECT_EQ(panels->alerts.back().title, QStringLiteral("Subtitle Import"));
    EXPECT_TRUE(panels->alerts.back().message.startsWith(QStringLiteral("movie.srt is a SubRip file")))
        << panels->alerts.back().message.toStdString();
    EXPECT_EQ(DVDStreamInterface(*project).getNumStreamClips(subtitles), before);
}

TEST_F(SubtitlePanes, ImportReadsAFileIntoTheStreamAndReportsTheCount)
{
    selectInRow(clips[0]);
    const size_t alerts = panels->alerts.size();
    importThroughTab(writeFile(QStringLiteral("one.stl"), "$TapeOffset = FALSE\n00:00:01:00,00:00:02:00,only one\n"));
    ASSERT_EQ(panels->alerts.size(), alerts + 1);
    EXPECT_EQ(panels->alerts.back().title, QStringLiteral("Subtitle Import"));
    EXPECT_EQ(panels->alerts.back().message, QStringLiteral("1 subtitle was imported from one.stl."));
    DVDStreamInterface streams(*project);
    ASSERT_EQ(streams.getNumStreamClips(subtitles), 1u);
    const DVDOID imported = DVDClipInterface(*project).getClipSubtitlePropID(streams.getStreamClipID(subtitles, 0));
    EXPECT_EQ(DVDSubtitlePropInterface(*project).getSubPropAttribString(imported).string(), QStringLiteral("only one"));
    EXPECT_EQ(VEZIUserPreferences().getDefaultSubtitleImportFolder(), QFileInfo(path("one.stl")).absolutePath());

    selectInRow(streams.getStreamClipID(subtitles, 0));
    importThroughTab(writeFile(QStringLiteral("three.stl"), "$TapeOffset = FALSE\n00:00:01:00,00:00:02:00,a\n"
                                                            "00:00:03:00,00:00:04:00,b\n00:00:05:00,00:00:06:00,c\n"));
    ASSERT_EQ(panels->alerts.size(), alerts + 2);
    EXPECT_EQ(panels->alerts.back().message, QStringLiteral("3 subtitles were imported from three.stl."));
    EXPECT_EQ(streams.getNumStreamClips(subtitles), 3u);

    // A file without subtitles: one alert that names it and says why in words, and the stream as it was.
    selectInRow(streams.getStreamClipID(subtitles, 0));
    importThroughTab(writeFile(QStringLiteral("empty.stl"), "$TapeOffset = FALSE\n"));
    ASSERT_EQ(panels->alerts.size(), alerts + 3) << panels->titles().join(" / ").toStdString();
    EXPECT_EQ(panels->alerts.back().title, QStringLiteral("Subtitle Import"));
    EXPECT_TRUE(panels->alerts.back().message.startsWith(
        QStringLiteral("No subtitle was imported from empty.stl. No subtitle could be read from the file.")))
        << panels->alerts.back().message.toStdString();
    EXPECT_EQ(streams.getNumStreamClips(subtitles), 3u);
}

// A script of good and bad lines, through both ways in (the clip tab's button and the stream row's
// menu): one alert that names the file, gives the count and lists each skipped line with its reason
// in words, the code only after them.
TEST_F(SubtitlePanes, AnImportWithSkippedLinesIsReportedInOneAlert)
{
    const QByteArray script = "$TapeOffset = FALSE\n"
                              "00:00:01:00,00:00:03:00,first\n"
                              "00:00:02:00,00:00:04:00,overlaps the first\n"
                              "rubbish\n"
                              "00:00:05:00,00:00:06:00,second\n"
                              "00:00:07:00,00:00:99:00,bad time\n";
    auto check = [&](const VEZIAlert& alert, const char* file) {
        EXPECT_EQ(alert.title, QStringLiteral("Subtitle Import"));
        const QStringList lines = alert.message.split(u'\n');
        ASSERT_GE(lines.size(), 6) << alert.message.toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("2 subtitles were imported from %1.").arg(QLatin1String(file)));
        EXPECT_EQ(lines[1], QString());
        EXPECT_EQ(lines[2], QStringLiteral("Not imported:"));
        const QString prefix = QLatin1String(file) + QStringLiteral(", line ");
        for (const QString& number : {QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("6")})
            EXPECT_TRUE(alert.message.contains(prefix + number + QStringLiteral(": "))) << number.toStdString();
        // "<file>, line <n>: <kind>: <reason> (0x<code>)": the words first, the code only at the end.
        static const QRegularExpression skippedLine(QStringLiteral(R"(^.+, line \d+: (.+?)(?: \(0x[0-9a-f]{8}\))?$)"));
        for (int i = 3; i < lines.size(); ++i) {
            const QRegularExpressionMatch m = skippedLine.match(lines[i]);
            ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
            EXPECT_FALSE(m.captured(1).contains(QLatin1String("0x"))) << lines[i].toStdString();
            EXPECT_TRUE(m.captured(1).contains(QLatin1String(": "))) << "a reason in words: " << lines[i].toStdString();
        }
        EXPECT_TRUE(alert.message.contains(QStringLiteral("overlapping"))) << alert.message.toStdString();
    };

    selectInRow(clips[0]);
    size_t alerts = panels->alerts.size();
    importThroughTab(writeFile(QStringLiteral("mixed.stl"), script));
    ASSERT_EQ(panels->alerts.size(), alerts + 1) << panels->titles().join(" / ").toStdString();
    check(panels->alerts.back(), "mixed.stl");
    EXPECT_EQ(DVDStreamInterface(*project).getNumStreamClips(subtitles), 2u);

    // The stream row's import ends in the same single alert.
    VEZISubtitleStreamView* row = nullptr;
    const std::unique_ptr<QScrollArea> area = host(row, subtitles);
    alerts = panels->alerts.size();
    importThroughRow(row, writeFile(QStringLiteral("again.stl"), script));
    ASSERT_EQ(panels->alerts.size(), alerts + 1) << panels->titles().join(" / ").toStdString();
    check(panels->alerts.back(), "again.stl");
    EXPECT_EQ(DVDStreamInterface(*project).getNumStreamClips(subtitles), 2u);
}

TEST_F(SubtitlePanes, TheGraphicFileIsChosenInAPanelAndACancelChangesNothing)
{
    selectInRow(clips[2]);
    VEZIInspectorSubtitleClipViewModule* general = clipPane();
    ASSERT_NE(general, nullptr);
    QImage picture(64, 32, QImage::Format_RGB32);
    picture.fill(Qt::white);
    const QString file = path(QStringLiteral("badge.bmp"));
    ASSERT_TRUE(picture.save(file));
    DVDSubtitlePropInterface props(*project);

    // Cancelled: neither the clip nor the remembered folder change.
    const QString folder = VEZIUserPreferences().getDefaultAssetImportFolder();
    general->chooseButton()->click();
    ASSERT_NE(general->openPanel(), nullptr);
    general->openPanel()->reject();
    drain();
    EXPECT_TRUE(props.getSubPropBitmapFileName(info[2]).isEmpty());
    EXPECT_EQ(VEZIUserPreferences().getDefaultAssetImportFolder(), folder);

    general->chooseButton()->click();
    QFileDialog* panel = general->openPanel();
    ASSERT_NE(panel, nullptr);
    panel->selectFile(file);
    static_cast<QDialog*>(panel)->accept();
    drain();
    EXPECT_EQ(props.getSubPropBitmapFileName(info[2]), file);
    EXPECT_EQ(general->openPanel(), nullptr);
    undo();
    EXPECT_TRUE(props.getSubPropBitmapFileName(info[2]).isEmpty()) << "one undo step";
}

// The graphic panel lists the pictures the import reads, PNG among them, in either case, and not
// other files; a PNG chosen there becomes the clip's graphic.
TEST_F(SubtitlePanes, TheGraphicPanelListsThePicturesTheImportReads)
{
    selectInRow(clips[1]);
    VEZIInspectorSubtitleClipViewModule* general = clipPane();
    ASSERT_NE(general, nullptr);
    general->chooseButton()->click();
    QFileDialog* panel = general->openPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->nameFilters().size(), 1);
    const QString filter = panel->nameFilters().first();
    // "Label (*.a *.b)" or the bare patterns.
    const qsizetype open = filter.indexOf(u'(');
    const QString list = open < 0 ? filter : filter.mid(open + 1, filter.lastIndexOf(u')') - open - 1);
    const QStringList patterns = list.split(u' ', Qt::SkipEmptyParts);
    ASSERT_FALSE(patterns.isEmpty()) << filter.toStdString();
    for (const QString& extension : DVDAsset::importablePictureFileExtensions())
        for (const QString& name : {QStringLiteral("picture.") + extension, QStringLiteral("PICTURE.") + extension.toUpper()})
            EXPECT_TRUE(QDir::match(patterns, name)) << name.toStdString() << " in " << filter.toStdString();
    for (const char* name : {"badge.png", "badge.PNG", "badge.jpg", "badge.tif", "badge.bmp"})
        EXPECT_TRUE(QDir::match(patterns, QLatin1String(name))) << name << " in " << filter.toStdString();
    for (const char* name : {"notes.txt", "movie.mp4", "sound.wav", "picture.pdf"})
        EXPECT_FALSE(QDir::match(patterns, QLatin1String(name))) << name << " in " << filter.toStdString();

    QImage picture(48, 24, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    const QString file = path(QStringLiteral("badge.png"));
    ASSERT_TRUE(picture.save(file));
    panel->selectFile(file);
    static_cast<QDialog*>(panel)->accept();
    drain();
    EXPECT_EQ(DVDSubtitlePropInterface(*project).getSubPropBitmapFileName(info[1]), file);
}

TEST(SubtitleButtonRect, EditsClampToTheFrameAndTheSmallestButton)
{
    struct Case {
        const char* what;
        VEZIButtonEdges before;
        Edge edge;
        double value;
        QRectF stored;
    };
    // 720 by 480; edges are left, top, right, bottom, width, height.
    const Case cases[] = {
        {"left past the frame, right near it", {100, 50, 714, 90, 614, 40}, Edge::kLeft, 715, {706, 50, 8, 40}},
        {"left past the frame", {100, 50, 720, 90, 620, 40}, Edge::kLeft, 715, {712, 50, 8, 40}},
        {"left below 0", {100, 50, 300, 90, 200, 40}, Edge::kLeft, -20, {0, 50, 300, 40}},
        {"right before the left edge", {100, 50, 150, 90, 50, 40}, Edge::kRight, 95, {100, 50, 8, 40}},
        {"right past the frame", {100, 50, 150, 90, 50, 40}, Edge::kRight, 900, {100, 50, 620, 40}},
        {"width of 3", {100, 50, 150, 90, 50, 40}, Edge::kWidth, 3, {100, 50, 8, 40}},
        {"width past the frame", {600, 50, 650, 90, 50, 40}, Edge::kWidth, 300, {600, 50, 120, 40}},
        {"bottom past the frame", {100, 50, 150, 90, 50, 40}, Edge::kBottom, 500, {100, 50, 50, 430}},
        {"top past the frame", {100, 50, 150, 90, 50, 40}, Edge::kTop, 479, {100, 82, 50, 8}},
        {"height of 0", {100, 50, 150, 90, 50, 40}, Edge::kHeight, 0, {100, 50, 50, 8}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VEZIButtonRectEditing::edit(c.before, c.edge, c.value, 720, 480).rect(), c.stored) << c.what;
}

TEST_F(SubtitlePanes, TheButtonTabEditsTheSelectedButtonOfTheMarker)
{
    DVDOID button = 0;
    const DVDOID marker = buttonMarkerAt(second, &button);
    ASSERT_EQ(DVDClipInterface(*project).getClipParentMarker(clips[0]), marker);
    selectInRow(clips[0]);
    showTab(29);
    VEZIInspectorSubtitleButtonViewModule* buttons = buttonPane();
    ASSERT_NE(buttons, nullptr);
    ASSERT_EQ(buttons->oid(), clips[0]);
    EXPECT_EQ(buttons->selectedButtonOID(), button);
    EXPECT_EQ(buttons->cloakingTabView()->currentIndex(), 1) << "the controls show";
    EXPECT_TRUE(buttons->buttonNameTextField()->isEnabled());
    EXPECT_EQ(buttons->coordinateScrubber(Edge::kRight)->value(), 300);

    // The General tab keeps the times of a clip under a button marker.
    VEZIInspectorSubtitleClipViewModule* general = clipPane();
    ASSERT_NE(general, nullptr);
    showTab(27);
    EXPECT_TRUE(general->isButtonMarker());
    EXPECT_FALSE(general->startField()->isEnabled());
    EXPECT_FALSE(general->fadeInField()->isEnabled());
    EXPECT_TRUE(general->subtitleTextField()->isEnabled());
    showTab(29);

    const int frameWidth = 720;
    DVDButtonInterface buttonsOf(*project);
    buttons->coordinateScrubber(Edge::kRight)->setValue(714);
    drain();
    buttons->coordinateScrubber(Edge::kLeft)->setValue(715);
    drain();
    ASSERT_EQ(DVDVisualContentInterface(*project).getResolutionSpec(track)->width(), uint32_t(frameWidth));
    EXPECT_EQ(buttonsOf.getButtonRect(button), QRectF(706, 100, 8, 60));
    EXPECT_EQ(buttons->coordinateScrubber(Edge::kLeft)->value(), int(buttonsOf.getButtonRect(button).x()));
    undo();
    EXPECT_EQ(buttonsOf.getButtonRect(button).right(), 714) << "each edit is its own step";

    // Name (at most 128 characters; an empty one puts the stored name back), offset and switches.
    typeInto(buttons->buttonNameTextField(), QString(140, QLatin1Char('n')));
    EXPECT_EQ(buttonsOf.getButtonName(button), QString(128, QLatin1Char('n')));
    typeInto(buttons->buttonNameTextField(), QString());
    EXPECT_EQ(buttons->buttonNameTextField()->text(), QString(128, QLatin1Char('n')));
    for (const auto& [typed, stored] : {std::pair{"300", 255}, std::pair{"-4", 0}, std::pair{"17", 17}}) {
        typeInto(buttons->buttonOffsetField(), QString::fromLatin1(typed));
        EXPECT_EQ(DVDMarkerInterface(*project).getMarkerButtonOffset(marker), stored) << typed;
    }
    buttons->highlightSetMatrix()->button(2)->click();
    buttons->invisibleCheckBox()->click();
    drain();
    EXPECT_EQ(buttonsOf.getButtonGroup(button), 2);
    EXPECT_TRUE(buttonsOf.isButtonInvisible(button));

    // Deselecting the button drops it and disables the controls; selecting it again brings them back.
    MethodsFromInterfaceLayer(*project).setSelected(button, false);
    drain();
    EXPECT_EQ(buttons->selectedButtonOID(), 0u);
    EXPECT_FALSE(buttons->buttonNameTextField()->isEnabled());
    MethodsFromInterfaceLayer(*project).setSelected(button, true);
    drain();
    EXPECT_EQ(buttons->selectedButtonOID(), button);
    EXPECT_TRUE(buttons->buttonNameTextField()->isEnabled());

    // A clip under a plain marker: nothing held, controls cloaked, the default-button pop-up empty.
    DVDMarkerInterface(*project).setMarkerButtonHighlight(marker, false);
    drain();
    EXPECT_FALSE(buttons->isButtonMarker());
    EXPECT_EQ(buttons->selectedButtonOID(), 0u);
    EXPECT_EQ(buttons->cloakingTabView()->currentIndex(), 0);
    EXPECT_FALSE(buttons->defaultButtonPopUp()->isEnabled());
    EXPECT_EQ(buttons->defaultButtonPopUp()->count(), 0);
}

TEST_F(SubtitlePanes, TheColorsTabAppliesToTheStreamAndEveryButtonMarkerOfTheTrack)
{
    const DVDOID first = buttonMarkerAt(second);
    const DVDOID second2 = buttonMarkerAt(5 * second);
    const DVDOID plain = DVDTrackInterface(*project).newTrackMarkerAt(track, 9 * second);
    drain();
    ASSERT_EQ(DVDClipInterface(*project).getClipParentMarker(clips[0]), first);
    ASSERT_EQ(DVDClipInterface(*project).getClipParentMarker(clips[1]), second2);
    DVDMarkerInterface markers(*project);
    DVDThemeInterface looks(*project);
    // The clip's marker gets its own highlight colours.
    const DVDOID highlight = markers.getMarkerHighlightInfoID(first);
    ASSERT_TRUE(isValidOID(highlight));
    for (int32_t set = 0; set < 6; ++set) {
        const BColorInfo colors = 0x12345670u + BColorInfo(set);
        looks.setHighlightColorInfo(highlight, set, &colors);
    }
    DVDTrackInterface(*project).setTrackSimpleColorMapping(track, true);
    drain();

    selectInRow(clips[0]);
    showTab(28);
    VEZIInspectorSubtitleColorViewModule* colors = colorPane();
    ASSERT_NE(colors, nullptr);
    ASSERT_EQ(colors->oid(), clips[0]);
    EXPECT_FALSE(DVDTrackInterface(*project).isTrackSimpleColorMapping(track)) << "subtitles map the advanced way";
    EXPECT_FALSE(colors->modeButtons()->button(1)->isEnabled());
    EXPECT_TRUE(colors->isButtonMarker());
    EXPECT_EQ(colors->highlightInfoID(), highlight);
    EXPECT_TRUE(colors->stateButtons()->button(2)->isEnabled());

    // The red key of the normal colours: the track's default follows.
    colors->setKeyMap(VEZIColorMappingModule::kRed, 9);
    drain();
    DVDSubtitlePropInterface props(*project);
    BColorInfo normal = 0;
    props.getSubPropColorInfo(info[0], &normal);
    EXPECT_EQ(DVDColorInfoGet(normal, DVDColorInfoField::Emphasis1Color), 9u);
    VEZIColorInfo trackDefault;
    ASSERT_TRUE(DVDTrackInterface(*project).getTrackExtSubtitleNormalColors(track, &trackDefault));
    EXPECT_EQ(trackDefault.emphasis1ColorCode(), 9);

    const size_t before = steps()->undoCount();
    ColorPaneTest::click(colors->applyButton());
    EXPECT_EQ(steps()->undoCount(), before + 1);
    EXPECT_EQ(steps()->undoActionName(), QStringLiteral("Apply Color Settings"));
    for (int i : {1, 2}) {
        BColorInfo other = 0;
        props.getSubPropColorInfo(info[i], &other);
        EXPECT_EQ(other, normal) << i;
    }
    const DVDOID otherHighlight = markers.getMarkerHighlightInfoID(second2);
    for (int32_t set = 0; set < 6; ++set) {
        BColorInfo a = 0, b = 0;
        looks.getHighlightColorInfo(highlight, set, &a);
        looks.getHighlightColorInfo(otherHighlight, set, &b);
        EXPECT_EQ(a, b) << "set " << set;
    }
    if (const DVDOID plainHighlight = markers.getMarkerHighlightInfoID(plain); isValidOID(plainHighlight)) {
        BColorInfo c = 0;
        looks.getHighlightColorInfo(plainHighlight, 0, &c);
        EXPECT_NE(c, 0x12345670u) << "a plain marker keeps its colours";
    }
    undo();
    BColorInfo back = 0;
    props.getSubPropColorInfo(info[1], &back);
    EXPECT_NE(back, normal) << "one undo takes the copy back";

    // The marker becomes a plain one: the pane goes back to the normal state only.
    markers.setMarkerButtonHighlight(first, false);
    drain();
    EXPECT_FALSE(colors->isButtonMarker());
    EXPECT_EQ(colors->highlightInfoID(), 0u);
    EXPECT_FALSE(colors->stateButtons()->button(1)->isEnabled());
    EXPECT_EQ(colors->selectionState(), 0);
}

TEST_F(SubtitlePanes, ALockedStreamDisablesEveryEditingControlOfTheThreeTabs)
{
    buttonMarkerAt(second);
    selectInRow(clips[0]);
    DVDStreamInterface streams(*project);
    const auto enabledCount = [](const QList<QWidget*>& controls) {
        return std::count_if(controls.begin(), controls.end(), [](QWidget* w) { return w->isEnabled(); });
    };
    for (int32_t tab : {27, 29, 28}) {
        showTab(tab);
        streams.setStreamLocked(subtitles, true);
        drain();
        if (tab == 27) {
            VEZIInspectorSubtitleClipViewModule* general = clipPane();
            ASSERT_NE(general, nullptr);
            EXPECT_EQ(enabledCount(general->editingControls()), 0);
            EXPECT_FALSE(general->importButton()->isEnabled());
            EXPECT_FALSE(general->applyFadeSettingsButton()->isEnabled());
            streams.setStreamLocked(subtitles, false);
            drain();
            EXPECT_TRUE(general->subtitleTextField()->isEnabled());
            EXPECT_FALSE(general->startField()->isEnabled()) << "the button marker's rule holds again";
        } else if (tab == 29) {
            VEZIInspectorSubtitleButtonViewModule* buttons = buttonPane();
            ASSERT_NE(buttons, nullptr);
            EXPECT_EQ(enabledCount(buttons->buttonControls()), 0);
            EXPECT_FALSE(buttons->defaultButtonPopUp()->isEnabled());
            EXPECT_FALSE(buttons->subtitleStreamCheckBox()->isEnabled());
            streams.setStreamLocked(subtitles, false);
            drain();
            EXPECT_TRUE(buttons->buttonNameTextField()->isEnabled());
            EXPECT_TRUE(buttons->defaultButtonPopUp()->isEnabled());
        } else {
            VEZIInspectorSubtitleColorViewModule* colors = colorPane();
            ASSERT_NE(colors, nullptr);
            EXPECT_FALSE(colors->applyButton()->isEnabled());
            EXPECT_FALSE(colors->editPaletteButton()->isEnabled());
            EXPECT_FALSE(colors->keyPopUp(VEZIColorMappingModule::kRed)->isEnabled());
            EXPECT_FALSE(colors->stateButtons()->button(0)->isEnabled());
            streams.setStreamLocked(subtitles, false);
            drain();
            EXPECT_TRUE(colors->applyButton()->isEnabled());
            EXPECT_TRUE(colors->keyPopUp(VEZIColorMappingModule::kRed)->isEnabled());
            EXPECT_FALSE(colors->modeButtons()->button(1)->isEnabled()) << "never the simple mode";
        }
    }
}

TEST_F(SubtitlePanes, InTheInspectorWindowTheTabsAreDrivenPhotographedSavedAndReopened)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "needs the test X server";
    buttonMarkerAt(5 * second);
    selectInRow(clips[0]);
    QWidget* window = inspector->mainView()->window();
    window->resize(560, 640);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    VEZIInspectorSubtitleClipViewModule* general = clipPane();
    ASSERT_NE(general, nullptr);
    DVDClipInterface clipsOf(*project);
    const uint64_t start = clipsOf.getClipStartTime(clips[0]);

    // The start stepper's arrow, clicked twice; the text typed.
    clickUp(general->startStepper());
    clickUp(general->startStepper());
    EXPECT_EQ(clipsOf.getClipStartTime(clips[0]), start + 2 * general->timePerFrame());
    typeInto(general->subtitleTextField(), QStringLiteral("Hello from the inspector"));
    DVDSubtitlePropInterface props(*project);
    EXPECT_EQ(props.getSubPropAttribString(info[0]).string(), QStringLiteral("Hello from the inspector"));

    const QString dir = qEnvironmentVariable("KESTRANE_SCREENSHOT_DIR", QDir::currentPath());
    QTabBar* tabs = inspector->mainView()->tabView()->tabBar();
    const auto shoot = [&](const QString& name) {
        QTest::qWait(50);
        const QString png = QDir(dir).filePath(name);
        EXPECT_TRUE(window->grab().save(png));
        std::cout << "screenshot: " << png.toStdString() << std::endl;
    };
    shoot(QStringLiteral("SubtitleGeneralTab.png"));

    // The Colors tab by a click on its tab; a palette entry chosen for the black key.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    drain();
    VEZIInspectorSubtitleColorViewModule* colors = colorPane();
    ASSERT_NE(colors, nullptr);
    ASSERT_EQ(colors->oid(), clips[0]);
    ColorPaneTest::choose(colors->keyPopUp(VEZIColorMappingModule::kBlack), 4);
    BColorInfo normal = 0;
    props.getSubPropColorInfo(info[0], &normal);
    EXPECT_EQ(DVDColorInfoGet(normal, DVDColorInfoField::PatternColor), 4u);
    ColorPaneTest::click(colors->applyButton());
    shoot(QStringLiteral("SubtitleColorsTab.png"));

    // The Button tab on the clip under the button marker.
    selectInRow(clips[1]);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    drain();
    VEZIInspectorSubtitleButtonViewModule* buttons = buttonPane();
    ASSERT_NE(buttons, nullptr);
    ASSERT_EQ(buttons->oid(), clips[1]);
    typeInto(buttons->buttonNameTextField(), QStringLiteral("Play"));
    shoot(QStringLiteral("SubtitleButtonTab.png"));
    const QString buttonName = DVDButtonInterface(*project).getButtonName(buttons->selectedButtonOID());
    EXPECT_EQ(buttonName, QStringLiteral("Play"));

    // Saved and reopened, the stream is as edited.
    const uint64_t editedStart = clipsOf.getClipStartTime(clips[0]);
    BColorInfo copied = 0;
    props.getSubPropColorInfo(info[2], &copied);
    EXPECT_EQ(copied, normal);
    window->hide();
    hosted.reset();
    inspector.reset();
    const QString bundle = path(QStringLiteral("Subtitles.qavproj"));
    panels->savePaths.push_back(bundle);
    ASSERT_TRUE(document->saveDocumentAs());
    ASSERT_TRUE(controller().closeAllQAVDocuments());
    VEZIProjectDocument* again = controller().openDocumentWithContentsOfFile(bundle, true);
    ASSERT_NE(again, nullptr) << panels->titles().join(" / ").toStdString();
    VEZIProject* reopened = again->project();
    const DVDOID reopenedTrack = DVDDiskInterface(*reopened).getDiskGlobalTrackID(0);
    const DVDOID stream = DVDTrackInterface(*reopened).getTrackSubtitleStreamID(reopenedTrack, 0);
    DVDStreamInterface streams(*reopened);
    ASSERT_EQ(streams.getNumStreamClips(stream), 3u);
    DVDClipInterface reClips(*reopened);
    DVDSubtitlePropInterface reProps(*reopened);
    const DVDOID firstClip = streams.getStreamClipID(stream, 0);
    EXPECT_EQ(reClips.getClipStartTime(firstClip), editedStart);
    EXPECT_EQ(reProps.getSubPropAttribString(reClips.getClipSubtitlePropID(firstClip)).string(),
              QStringLiteral("Hello from the inspector"));
    BColorInfo reopenedColors = 0;
    reProps.getSubPropColorInfo(reClips.getClipSubtitlePropID(streams.getStreamClipID(stream, 2)), &reopenedColors);
    EXPECT_EQ(reopenedColors, normal);
    document = again;
    project = reopened;
}

} // namespace

// The slideshow, slide and transition tabs of the inspector: tables of the conversions, the
// transition parameter views built from a description with every control kind, then the tabs on a
// slideshow of three slides (audio modes with their undo steps, overall audio dropped on the list,
// a slide's own audio, the remote keys, a transition chosen from the type pop-up, a slide's tab and
// preview following the transition the slideshow editor gives the slideshow).
#include "../DragTestSupport.h"
#include "../MovieTestSupport.h"
#include "ColorPaneTestSupport.h"
#include "InfoPanePaneTestSupport.h"
#include "ShellTestSupport.h"

#include "Controls/VEZISmallControls.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/Preview/QAVPreviewRenderer.h"
#include "DVDUtils/Preview/VEZISubtitleEditorCompositor.h"
#include "DVDUI/DVDPopupButton.h"
#include "DVDUI/DVDTimecodeTextField.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/DVDVirtualAudioAsset.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDSlideshowInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDTransitionInterface.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "DataObjects/Menus/DVDMenuTransition.h"
#include "DataObjects/DVDMessage.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "InfoPanes/VEZIInfoPaneSlideshowViewModules.h"
#include "InfoPanes/VEZIInfoPaneSubtitleViewModules.h"
#include "InfoPanes/VEZIInfoPaneTransitionModules.h"
#include "InfoPanes/VEZIInfoPaneTransitionViews.h"
#include "InfoPanes/VEZIInfoPaneViewModules.h"
#include "SlideShow/VEZIProjectSlideShowEditorModule.h"
#include "CoreUtils/QAVThemes/QAVTransitionManager.h"
#include "Viewer/VEZIPreviewView.h"
#include "Utilities/VEZIColorWell.h"
#include "Utilities/VEZIProjectItem.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QDir>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTableView>
#include <QTest>
#include <cmath>
#include <limits>

namespace {

using namespace ColorPaneTest;

// ---- Tables of the conversions ----

TEST(SlideshowPaneRules, DurationsShowInTheTimecodeOfTheDiscAndTheDropFramePreference)
{
    const struct {
        bool ntsc, dropFrame;
        int32_t format;
    } cases[] = {{true, true, 1}, {true, false, 0}, {false, true, 4}, {false, false, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(VEZIInspectorSlideshowViewModule::durationTimecodeFormat(c.ntsc, c.dropFrame), c.format) << c.ntsc << c.dropFrame;
}

TEST(SlideshowPaneRules, ASlideLengthIsClampedBeforeItBecomesAnUnsignedTime)
{
    const struct {
        double value;
        uint64_t time;
    } cases[] = {{-5.0, 0},
                 {std::nan(""), 0},
                 {-std::numeric_limits<double>::infinity(), 0},
                 {0.0, 0},
                 {900900.0, 900900},
                 {9223372036854775808.0, 9223372036854775808ull},
                 {1e30, std::numeric_limits<uint64_t>::max()},
                 {std::numeric_limits<double>::infinity(), std::numeric_limits<uint64_t>::max()}};
    for (const auto& c : cases)
        EXPECT_EQ(VEZIInspectorSlideViewModule::slideDurationFromValue(c.value), c.time) << c.value;
}

TEST(TransitionPaneRules, AMediaOffsetIsRoundedToWholeFramesInsideTheMovie)
{
    constexpr uint64_t frame = 900900;
    constexpr uint64_t duration = 100 * frame;
    const struct {
        uint64_t t, duration, frame, offset;
        const char* what;
    } cases[] = {
        {0, duration, frame, 0, "the start"},
        {frame / 2 - 1, duration, frame, 0, "under half a frame rounds down"},
        {frame / 2, duration, frame, frame, "half a frame rounds up"},
        {10 * frame + 3, duration, frame, 10 * frame, "a little past a frame"},
        {duration - frame, duration, frame, duration - frame, "slider at 1.0: one frame before the end"},
        {duration, duration, frame, duration - frame, "never past the last frame"},
        {duration + 7 * frame / 10, duration + 7 * frame / 10, frame, duration - frame + 0, "an end between frames"},
        {5 * frame, frame / 2, frame, 0, "a movie shorter than a frame"},
        {5 * frame, 0, frame, 0, "an empty movie"},
        {1080000 * 3 + 540000, 50 * 1080000ull, 1080000, 4 * 1080000, "PAL frames"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VEZIInspectorMenuTransitionModule::mediaOffset(c.t, c.duration, c.frame), c.offset) << c.what;
}

TEST(TransitionPaneRules, AColourSettingIsFourNumbersWithSixDecimals)
{
    EXPECT_EQ(VEZIInspectorTransitionParameterView1::colorSettingString(1.0, 0.5, 0.0, 1.0), QStringLiteral("1.000000 0.500000 0.000000 1.000000"));
    EXPECT_EQ(VEZIInspectorTransitionParameterView1::colorSettingString(0.25, 0.0, 1.0, 0.5), QStringLiteral("0.250000 0.000000 1.000000 0.500000"));
}

// ---- The general parameter view, from a description with every control kind ----

class RecordingParameterDelegate : public VEZIInspectorTransitionParameterDelegate {
public:
    void setParameterSetting(const QVariantMap& info) override { stored.push_back(info); }
    std::vector<QVariantMap> stored;
    QVariant last(const QString& key) const
    {
        return stored.empty() ? QVariant() : stored.back().value(QStringLiteral("ZephroInfo")).toMap().value(key);
    }
};

QVariantMap parameterEntry(const char* kind, const char* name, QVariantMap more = {})
{
    more.insert(QStringLiteral("ControlClass"), QString::fromLatin1(kind));
    more.insert(QStringLiteral("InternalName"), QString::fromLatin1(name));
    more.insert(QStringLiteral("LocalizedName"), QString::fromLatin1(name));
    return more;
}

QVariantList edgeChoices()
{
    return {QVariantMap{{QStringLiteral("LocalizedName"), QStringLiteral("Soft")}, {QStringLiteral("InternalName"), QStringLiteral("soft")}},
            QVariantMap{{QStringLiteral("LocalizedName"), QStringLiteral("Hard")}, {QStringLiteral("InternalName"), QStringLiteral("hard")}}};
}

QVariantMap everyKindDescription()
{
    const QVariantList parameters{
        parameterEntry("PlinthPopUpButton", "Edge", {{QStringLiteral("ParameterStrings"), edgeChoices()}}),
        parameterEntry("PlinthSlider", "Softness", {{QStringLiteral("Min"), 0.0}, {QStringLiteral("Max"), 10.0}}),
        parameterEntry("PlinthTextField", "Width",
                       {{QStringLiteral("Min"), 0.0}, {QStringLiteral("Max"), 1.0}, {QStringLiteral("ScaleFactor"), 100.0}}),
        parameterEntry("PlinthDial", "Angle", {{QStringLiteral("Min"), 0.0}, {QStringLiteral("Max"), 90.0}}),
        parameterEntry("PlinthStepper", "Count",
                       {{QStringLiteral("Min"), 1.0}, {QStringLiteral("Max"), 20.0}, {QStringLiteral("TranslateFactor"), 1.0}}),
        parameterEntry("PlinthColorWell", "Colour"),
        parameterEntry("NSMatrix", "Direction", {{QStringLiteral("ParameterStrings"), edgeChoices()}}),
    };
    const QVariantMap settings{{QStringLiteral("Edge"), QStringLiteral("hard")},
                               {QStringLiteral("Softness"), 5.0},
                               {QStringLiteral("Width"), 0.25},
                               {QStringLiteral("Angle"), 45.0},
                               {QStringLiteral("Count"), 3.0},
                               {QStringLiteral("Colour"), QStringLiteral("1.000000 0.000000 0.000000 1.000000")},
                               {QStringLiteral("Direction"), QStringLiteral("soft")}};
    return {{QStringLiteral("ClassName"), QStringLiteral("VEZIInspectorTransitionParameterView1")},
            {QStringLiteral("NibName"), QStringLiteral("VEZIInspectorTransitionParameterViewGeneral")},
            {QStringLiteral("InternalName"), QStringLiteral("FixtureWipe")},
            {QStringLiteral("LocalizedName"), QStringLiteral("Fixture Wipe")},
            {QStringLiteral("ActiveParameters"), parameters},
            {QStringLiteral("ZephroInfo"), settings}};
}

TEST(TransitionParameterView, EachControlKindShowsItsSettingAndAnUntouchedControlSendsNothing)
{
    auto view = VEZIInspectorTransitionParameterBaseView::makeView(QStringLiteral("VEZIInspectorTransitionParameterView1"), nullptr);
    auto* general = dynamic_cast<VEZIInspectorTransitionParameterView1*>(view.get());
    ASSERT_NE(general, nullptr);
    RecordingParameterDelegate delegate;
    general->setDelegate(&delegate);
    general->setInfoDictionary(everyKindDescription());
    ASSERT_EQ(general->controls().size(), 7u);
    EXPECT_TRUE(general->errors().isEmpty()) << general->errors().join(QLatin1Char('\n')).toStdString();
    const auto& c = general->controls();
    auto* popUp = qobject_cast<QComboBox*>(c[0].widget);
    auto* slider = qobject_cast<QSlider*>(c[1].widget);
    auto* field = qobject_cast<QLineEdit*>(c[2].widget);
    auto* dial = qobject_cast<QDial*>(c[3].widget);
    auto* stepper = qobject_cast<QDoubleSpinBox*>(c[4].widget);
    auto* well = dynamic_cast<VEZIColorWell*>(c[5].widget);
    auto* group = c[6].widget ? c[6].widget->findChild<QButtonGroup*>() : nullptr;
    ASSERT_TRUE(popUp && slider && field && dial && stepper && well && group);
    for (size_t i = 0; i < c.size(); ++i)
        EXPECT_EQ(c[i].widget->property("tag").toInt(), int(i + 1)) << "entry i belongs to the control tagged i + 1";

    EXPECT_EQ(popUp->currentText(), QStringLiteral("Hard"));
    EXPECT_EQ(slider->value(), VEZIInspectorTransitionParameterBaseView::kSliderSteps / 2);
    EXPECT_EQ(field->text(), QStringLiteral("25")) << "T + S x value";
    EXPECT_EQ(dial->value(), VEZIInspectorTransitionParameterBaseView::kSliderSteps / 2) << "45 of 90: the dial's midpoint";
    EXPECT_DOUBLE_EQ(stepper->value(), 4.0);
    EXPECT_EQ(well->color(), QColor::fromRgbF(1, 0, 0, 1)) << "opaque red";
    ASSERT_NE(group->checkedButton(), nullptr);
    EXPECT_EQ(group->checkedButton()->text(), QStringLiteral("Soft"));

    // Choosing what is already chosen stores nothing.
    for (int i = 0; i < 7; ++i)
        if (i != 2 && i != 3 && i != 4 && i != 5)
            general->controlChanged(i);
    EXPECT_TRUE(delegate.stored.empty()) << "an untouched pop-up, slider or matrix sends nothing";

    // Each kind stores its conversion, and the whole dictionary goes to the delegate.
    popUp->setCurrentIndex(0);
    general->controlChanged(0);
    EXPECT_EQ(delegate.last(QStringLiteral("Edge")), QVariant(QStringLiteral("soft")));
    EXPECT_EQ(delegate.stored.back().value(QStringLiteral("InternalName")).toString(), QStringLiteral("FixtureWipe"));
    slider->setValue(VEZIInspectorTransitionParameterBaseView::kSliderSteps);
    EXPECT_DOUBLE_EQ(delegate.last(QStringLiteral("Softness")).toDouble(), 10.0) << "a keyboard step stores";
    field->setText(QStringLiteral("250"));
    general->controlChanged(2);
    EXPECT_DOUBLE_EQ(delegate.last(QStringLiteral("Width")).toDouble(), 1.0) << "beyond Max: Max";
    EXPECT_EQ(field->text(), QStringLiteral("100")) << "shown again as T + S x Max";
    dial->setValue(VEZIInspectorTransitionParameterBaseView::kSliderSteps / 4);
    EXPECT_DOUBLE_EQ(delegate.last(QStringLiteral("Angle")).toDouble(), 22.5) << "dial x Max";
    stepper->setValue(8.0);
    EXPECT_DOUBLE_EQ(delegate.last(QStringLiteral("Count")).toDouble(), 7.0) << "shown - T, unclamped";
    well->setColor(QColor(255, 128, 0));
    general->controlChanged(5);
    EXPECT_EQ(delegate.last(QStringLiteral("Colour")).toString(), QStringLiteral("1.000000 0.501961 0.000000 1.000000"))
        << "orange as the panel gives it (8 bits a channel)";
    group->button(1)->click();
    EXPECT_EQ(delegate.last(QStringLiteral("Direction")).toString(), QStringLiteral("hard"));

    // The same layout with the same kinds keeps its controls; only the values change.
    QWidget* before = c[0].widget;
    QVariantMap again = everyKindDescription();
    QVariantMap settings = again.value(QStringLiteral("ZephroInfo")).toMap();
    settings.insert(QStringLiteral("Edge"), QStringLiteral("soft"));
    again.insert(QStringLiteral("ZephroInfo"), settings);
    general->setInfoDictionary(again);
    general->refreshParameterSettings();
    EXPECT_EQ(general->controls()[0].widget, before);
    EXPECT_EQ(popUp->currentText(), QStringLiteral("Soft"));
}

TEST(TransitionParameterView, DescriptionsThatWouldDivideByZeroOrNameForeignLayoutsAreRefused)
{
    auto view = VEZIInspectorTransitionParameterBaseView::makeView(QStringLiteral("VEZIInspectorTransitionParameterView1"), nullptr);
    auto* general = static_cast<VEZIInspectorTransitionParameterView1*>(view.get());
    RecordingParameterDelegate delegate;
    general->setDelegate(&delegate);
    QVariantMap bad = everyKindDescription();
    bad.insert(QStringLiteral("ActiveParameters"),
               QVariantList{parameterEntry("PlinthTextField", "Width", {{QStringLiteral("ScaleFactor"), 0.0}, {QStringLiteral("Max"), 1.0}}),
                            parameterEntry("PlinthDial", "Angle", {{QStringLiteral("Max"), 0.0}}),
                            parameterEntry("PlinthStepper", "Count", {{QStringLiteral("ScaleFactor"), 0.0}, {QStringLiteral("Max"), 5.0}}),
                            parameterEntry("../../Library/Evil", "Other")});
    general->setInfoDictionary(bad);
    ASSERT_EQ(general->controls().size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(general->controls()[i].refused) << i;
        EXPECT_FALSE(general->controls()[i].widget->isEnabled()) << i;
    }
    EXPECT_EQ(general->controls()[3].widget, nullptr) << "an unknown kind makes no control";
    ASSERT_EQ(general->errors().size(), 4);
    for (const QString& error : general->errors())
        EXPECT_TRUE(error.contains(QStringLiteral("Fixture Wipe"))) << error.toStdString();
    general->setControlsEnabled(true);
    EXPECT_FALSE(general->controls()[0].widget->isEnabled()) << "a refused entry stays off";
    for (int i = 0; i < 4; ++i)
        general->controlChanged(i);
    EXPECT_TRUE(delegate.stored.empty()) << "nothing infinite or NaN is stored";

    QVariantMap foreign = everyKindDescription();
    foreign.insert(QStringLiteral("NibName"), QStringLiteral("/tmp/elsewhere/Layout"));
    general->setInfoDictionary(foreign);
    EXPECT_TRUE(general->controls().empty()) << "a layout that is not ours shows the duration only";
    ASSERT_EQ(general->errors().size(), 1);
    EXPECT_TRUE(general->errors().first().contains(QStringLiteral("/tmp/elsewhere/Layout")));

    EXPECT_EQ(VEZIInspectorTransitionParameterBaseView::makeView(QStringLiteral("QWidget"), nullptr), nullptr);
    EXPECT_EQ(VEZIInspectorTransitionParameterBaseView::makeView(QStringLiteral("../VEZIInspectorTransitionParameterView1"), nullptr), nullptr);
}

// ---- The tabs on a slideshow ----

class SlideshowPanesTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        controller().newDocument();
        document = controller().currentDocument();
        ASSERT_NE(document, nullptr);
        project = document->project();
        DVDDiskInterface disc(*project);
        DVDTrackInterface tracks(*project);
        slideshow = disc.newTrack(~0u, true);
        ASSERT_TRUE(isValidOID(slideshow));
        tracks.createEmptyStreamsForTrack(slideshow);
        const DVDOID picture = importPicture();
        ASSERT_TRUE(isValidOID(picture));
        DVDClipInterface clips(*project);
        uint64_t at = 0;
        for (int i = 0; i < 3; ++i) {
            slides[i] = tracks.newSlideshowClip(slideshow, picture, at);
            ASSERT_TRUE(isValidOID(slides[i]));
            drainTurn();
            at = clips.getClipStartTime(slides[i]) + clips.getClipDuration(slides[i]);
        }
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
    DVDOID importPicture()
    {
        QImage image(720, 480, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString file = path(QStringLiteral("slide.png"));
        if (!image.save(file))
            return 0;
        DVDOID asset = 0, unused = 0;
        DVDAssetFolderInterface(*project).newAssetInMainFolder(file, &asset, &unused, 0, 0, true);
        return isValidOID(asset) ? asset : 0;
    }
    QString tone(const char* name, double seconds, const char* bitRate = "192k")
    {
        const QString file = path(QString::fromLatin1(name));
        if (!QFile::exists(file))
            EXPECT_TRUE(MovieTestSupport::runFFmpeg({"-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(seconds),
                                                     "-ar", "48000", "-ac", "2", "-c:a", "ac3", "-b:a", QString::fromLatin1(bitRate), file}));
        return file;
    }
    DVDOID importAudio(const QString& file)
    {
        DVDOID first = 0, second = 0;
        DVDAssetFolderInterface(*project).newAssetInMainFolder(file, &first, &second, 0, 0, true);
        return isValidOID(first) ? first : 0;
    }
    void select(DVDOID oid)
    {
        VEZIProjectItem::postProjectSelectionDidChange(oid, 67, *project);
        drainTurn();
    }
    // The row of the type pop-up's first transition of a type (neither none nor the parent's); -1 for none.
    int firstTypedTransitionRow(QComboBox* types) const
    {
        auto list = project->getChoiceList(120);
        for (int i = 0; i < types->count(); ++i)
            if (types->itemData(i).isValid()) {
                const uint64_t value = list->getItemValue(types->itemData(i).toUInt());
                if (value != 0 && value != VEZIInspectorTransitionModule::kModeSameAs)
                    return i;
            }
        return -1;
    }
    template <class Pane>
    Pane* pane()
    {
        return InspectorPaneTest::shownPane<Pane>(*inspector);
    }
    KorrelUndoManager& undo() const { return *project->getUndoManager()->getKorrelUndoManager(); }
    void undoOnce()
    {
        undo().undo();
        drainTurn();
    }
    int32_t mode() const { return DVDSlideshowInterface(*project).getSlideShowAudioMode(slideshow); }

    VEZIProjectDocument* document = nullptr;
    VEZIProject* project = nullptr;
    DVDOID slideshow = 0;
    DVDOID slides[3] = {};
    std::unique_ptr<VEZIInspectorControllerModule> inspector;
};

// The inspector's window takes the size its panes ask for the first time each category shows, and
// again when it goes back to one: never smaller than what the tabs and the header need.
TEST_F(SlideshowPanesTest, TheWindowFitsEachCategoryTheFirstTimeItShows)
{
    inspector->showWindow();
    QWidget* window = inspector->window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const DVDOID menu = DVDDiskInterface(*project).getDiskMenuID(0);
    const struct {
        const char* what;
        DVDOID shown;
    } steps[] = {{"slideshow", slideshow}, {"slide", slides[0]}, {"menu", menu}, {"slideshow again", slideshow}, {"other slide", slides[2]}};
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../test-output");
    QDir().mkpath(folder);
    for (const auto& step : steps) {
        select(step.shown);
        ASSERT_EQ(inspector->mainView()->oid(), step.shown) << step.what;
        const QSize needed = window->layout() ? window->layout()->totalMinimumSize() : window->minimumSizeHint();
        EXPECT_GE(window->height(), needed.height()) << step.what;
        EXPECT_GE(window->width(), needed.width()) << step.what;
        EXPECT_EQ(window->size(), window->sizeHint()) << step.what;
        VEZIInspectorTabView* tabs = inspector->mainView()->tabView();
        EXPECT_TRUE(tabs->isVisible()) << step.what;
        EXPECT_GE(tabs->height(), tabs->minimumSizeHint().height()) << step.what;
        EXPECT_GE(tabs->currentWidget()->height(), tabs->currentWidget()->minimumSizeHint().height()) << step.what;
    }
    select(slideshow);
    EXPECT_TRUE(window->grab().save(QDir(folder).absoluteFilePath(QStringLiteral("inspector-slideshow-first-show.png"))));
}

// Each display mode chosen in the General tab is the one the slideshow gets ("16:9 Letterbox" is
// letterboxed, never pan-and-scan), and the pop-up shows it back.
TEST_F(SlideshowPanesTest, TheDisplayModeChosenIsTheSlideshowsDisplayMode)
{
    inspector->showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(inspector->window()));
    select(slideshow);
    auto* general = pane<VEZIInspectorSlideshowViewModule>();
    ASSERT_NE(general, nullptr);
    QComboBox* modes = general->look().aspectRatioPopUp();
    ASSERT_NE(modes, nullptr);
    const MethodsFromInterfaceLayer model(*project);
    const DVDVisualContentInterface visuals(*project);
    const struct {
        const char* shown;
        uint64_t displayMode;
        int32_t aspect;
    } cases[] = {{"16:9 Letterbox", 2, DVDVisualContentInterface::kAspect16x9LetterBox},
                 {"16:9 Pan Scan", 1, DVDVisualContentInterface::kAspect16x9PanScan},
                 {"16:9 Pan Scan & Letterbox", 3, DVDVisualContentInterface::kAspect16x9Either},
                 {"4:3", 0, DVDVisualContentInterface::kAspect4x3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        chooseText(modes, QString::fromLatin1(c.shown));
        drainTurn();
        EXPECT_EQ(model.getSingleChoiceProperty(slideshow, QStringLiteral("DisplayMode")), c.displayMode);
        EXPECT_EQ(visuals.getAspectRatio(slideshow), c.aspect);
        EXPECT_EQ(modes->currentText(), QString::fromLatin1(c.shown));
    }
}

TEST_F(SlideshowPanesTest, AudioDroppedOnTheListBecomesOverallAudioAndTheModesFollowTheControls)
{
    DVDSlideshowInterface(*project).setSlideShowAudioMode(slideshow, kSlideshowAudioClipPerSlide);
    select(slideshow);
    auto* general = pane<VEZIInspectorSlideshowViewModule>();
    ASSERT_NE(general, nullptr) << "the slideshow's General tab is in the inspector";
    EXPECT_EQ(general->audioTable()->model()->rowCount(), 0);
    EXPECT_FALSE(general->loopAudioCheckbox()->isEnabled());
    EXPECT_FALSE(general->durationOptions()->button(VEZIInspectorSlideshowViewModule::kFitToAudioTag)->isEnabled());
    EXPECT_TRUE(general->durationOptions()->button(VEZIInspectorSlideshowViewModule::kSlideDurationsTag)->isChecked());
    EXPECT_EQ(general->totalAudioDurationText()->objectValue().toULongLong(), 0u);

    // Files dropped between rows: a clip per slide gives way to overall audio (the controls say normal).
    const QAbstractItemModel* model = general->audioTable()->model();
    const auto drop = fileDrag({tone("first.ac3", 2), tone("second.ac3", 1)});
    ASSERT_TRUE(const_cast<QAbstractItemModel*>(model)->canDropMimeData(drop.get(), Qt::CopyAction, 0, 0, QModelIndex()));
    ASSERT_TRUE(const_cast<QAbstractItemModel*>(model)->dropMimeData(drop.get(), Qt::CopyAction, 0, 0, QModelIndex()));
    drainTurn();
    DVDTrackInterface tracks(*project);
    ASSERT_EQ(tracks.numSlideshowAudioClips(slideshow), 2u);
    EXPECT_EQ(mode(), kSlideshowNormalAudio);
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("first.ac3"));
    EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("second.ac3"));
    EXPECT_EQ(model->index(0, 1).data().toString().contains(QLatin1Char(';')), VEZIUserPreferences().isEncodingDropFrame())
        << "NTSC: drop frame as the preference says";
    EXPECT_FALSE(const_cast<QAbstractItemModel*>(model)->canDropMimeData(drop.get(), Qt::CopyAction, -1, -1, model->index(0, 0)))
        << "never onto a row";
    EXPECT_GT(general->totalAudioDurationText()->objectValue().toULongLong(), 0u);
    const auto noPicture = fileDrag({path(QStringLiteral("slide.png"))});
    EXPECT_FALSE(const_cast<QAbstractItemModel*>(model)->canDropMimeData(noPicture.get(), Qt::CopyAction, 0, 0, QModelIndex()))
        << "a picture is not audio";

    // The modes, each one undo step named "OverallAudioMode".
    const QString undoName = QStringLiteral("Slideshow Audio Mode");
    click(general->loopAudioCheckbox());
    EXPECT_EQ(mode(), kSlideshowLoopAudio);
    EXPECT_EQ(undo().undoActionName(), undoName);
    click(general->durationOptions()->button(VEZIInspectorSlideshowViewModule::kFitToAudioTag));
    EXPECT_EQ(mode(), kSlideshowFitToAudio);
    EXPECT_FALSE(general->loopAudioCheckbox()->isEnabled());
    EXPECT_EQ(DVDStreamInterface(*project).getNumStreamClips(tracks.getTrackAudioStreamID(slideshow, 0)), 2u) << "no repetitions left";
    click(general->durationOptions()->button(VEZIInspectorSlideshowViewModule::kSlideDurationsTag));
    EXPECT_EQ(mode(), kSlideshowLoopAudio) << "the loop box is still on";
    click(general->loopAudioCheckbox());
    EXPECT_EQ(mode(), kSlideshowNormalAudio);
    EXPECT_EQ(undo().undoActionName(), undoName);
    undoOnce();
    EXPECT_EQ(mode(), kSlideshowLoopAudio);
    EXPECT_TRUE(general->loopAudioCheckbox()->isChecked()) << "the tab follows the undo";

    // Rows dragged inside the list reorder it; removing every file gives each slide its own audio again.
    general->audioTable()->selectRow(1);
    std::unique_ptr<QMimeData> rows(model->mimeData({model->index(1, 0)}));
    ASSERT_NE(rows, nullptr);
    ASSERT_TRUE(const_cast<QAbstractItemModel*>(model)->dropMimeData(rows.get(), Qt::MoveAction, 0, 0, QModelIndex()));
    drainTurn();
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("second.ac3"));
    general->audioTable()->selectAll();
    click(general->removeAudioButton());
    EXPECT_EQ(tracks.numSlideshowAudioClips(slideshow), 0u);
    EXPECT_EQ(mode(), kSlideshowAudioClipPerSlide);
    EXPECT_EQ(model->rowCount(), 0);
}

// Looping the overall audio and unlooping it again are both plain switches of the mode: the slides keep
// the durations the author gave them (only a change that needs new slide lengths resets them).
TEST_F(SlideshowPanesTest, UntickingLoopAudioKeepsTheSlidesDurations)
{
    select(slideshow);
    auto* general = pane<VEZIInspectorSlideshowViewModule>();
    ASSERT_NE(general, nullptr);
    const QAbstractItemModel* model = general->audioTable()->model();
    const auto drop = fileDrag({tone("first.ac3", 2)});
    ASSERT_TRUE(const_cast<QAbstractItemModel*>(model)->dropMimeData(drop.get(), Qt::CopyAction, 0, 0, QModelIndex()));
    drainTurn();
    ASSERT_EQ(mode(), kSlideshowNormalAudio);
    DVDTrackInterface tracks(*project);
    DVDClipInterface clips(*project);
    const uint64_t seven = 7 * DVDDiskInterface(*project).getDVDTimePerSecond();
    ASSERT_TRUE(tracks.changeSlideshowClipDuration(slideshow, slides[1], seven));
    drainTurn();
    ASSERT_EQ(clips.getClipDuration(slides[1]), seven);

    click(general->loopAudioCheckbox());
    ASSERT_EQ(mode(), kSlideshowLoopAudio);
    EXPECT_EQ(clips.getClipDuration(slides[1]), seven) << "looping kept the slide's duration";
    click(general->loopAudioCheckbox());
    EXPECT_EQ(mode(), kSlideshowNormalAudio);
    EXPECT_EQ(clips.getClipDuration(slides[1]), seven) << "unlooping kept the slide's duration";
}

// An overall audio clip whose length changes (its file read again, or trimmed in the track editor)
// re-lays the slideshow out; the General tab shows the audio's new end and reads its list again.
TEST_F(SlideshowPanesTest, TheGeneralTabFollowsAnOverallAudioClipsNewLength)
{
    DVDSlideshowInterface(*project).setSlideShowAudioMode(slideshow, kSlideshowNormalAudio);
    select(slideshow);
    auto* general = pane<VEZIInspectorSlideshowViewModule>();
    ASSERT_NE(general, nullptr);
    const QAbstractItemModel* model = general->audioTable()->model();
    const auto drop = fileDrag({tone("first.ac3", 2), tone("second.ac3", 1)});
    ASSERT_TRUE(const_cast<QAbstractItemModel*>(model)->dropMimeData(drop.get(), Qt::CopyAction, 0, 0, QModelIndex()));
    drainTurn();
    DVDTrackInterface tracks(*project);
    ASSERT_EQ(tracks.numSlideshowAudioClips(slideshow), 2u);
    DVDClipInterface clips(*project);
    const DVDOID last = tracks.getSlideshowAudioClipID(slideshow, 1);
    const uint64_t end = clips.getClipEndTime(last);
    ASSERT_EQ(general->totalAudioDurationText()->objectValue().toULongLong(), end);
    const uint64_t shorter = end - clips.getDVDTimePerSecond() / 2;
    int resets = 0;
    QObject::connect(model, &QAbstractItemModel::modelReset, model, [&] { ++resets; });
    clips.trimClipEnd(last, shorter);
    drainTurn();
    const uint64_t newEnd = clips.getClipEndTime(last); // on a whole audio frame
    ASSERT_LT(newEnd, end);
    EXPECT_EQ(general->totalAudioDurationText()->objectValue().toULongLong(), newEnd);
    EXPECT_GE(resets, 1) << "the list shows the clip's new duration";
}

TEST_F(SlideshowPanesTest, ASlidesDurationPauseAndOwnAudioAreEditedInItsTab)
{
    select(slides[1]);
    auto* slide = pane<VEZIInspectorSlideViewModule>();
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(slide->slideshowID(), slideshow);
    DVDClipInterface clips(*project);
    const uint64_t second = DVDDiskInterface(*project).getDVDTimePerSecond();

    // Duration typed as a timecode: one undo step; undone, the field follows.
    const uint64_t before = clips.getClipDuration(slides[1]);
    typeInto(slide->durationText(), QStringLiteral("00:00:07:00"));
    EXPECT_EQ(clips.getClipDuration(slides[1]), 7 * second);
    undoOnce();
    EXPECT_EQ(clips.getClipDuration(slides[1]), before);
    EXPECT_EQ(slide->durationText()->scrTime(), before);
    slide->setClipLength(-3.0);
    EXPECT_NE(clips.getClipDuration(slides[1]), std::numeric_limits<uint64_t>::max()) << "a negative length never wraps";

    // Manual advance.
    click(slide->manualAdvanceSwitch());
    EXPECT_TRUE(DVDSlideshowInterface(*project).getPauseForSlide(slideshow, slides[1]));
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Pause After Slide"));

    // Its own audio only while each slide has its own.
    DVDSlideshowInterface(*project).setSlideShowAudioMode(slideshow, kSlideshowNormalAudio);
    drainTurn();
    EXPECT_FALSE(slide->audioAssetPopUp()->isEnabled());
    DVDSlideshowInterface(*project).setSlideShowAudioMode(slideshow, kSlideshowAudioClipPerSlide);
    drainTurn();
    ASSERT_TRUE(slide->audioAssetPopUp()->isEnabled());
    const DVDOID audio = importAudio(tone("own.ac3", 3));
    ASSERT_TRUE(isValidOID(audio));
    slide->audioPopupWillPopup();
    ASSERT_TRUE(isValidOID(slide->audioClipID())) << "an empty clip to choose into";
    ASSERT_TRUE(slide->audioAssetPopUp()->offersItemValue(audio));
    ASSERT_TRUE(slide->audioAssetPopUp()->chooseItemValue(audio));
    drainTurn();
    EXPECT_TRUE(DVDTrackInterface(*project).hasAudioAssetAtSlideshowClip(slideshow, slides[1]));
    EXPECT_FALSE(slide->durationText()->isEnabled()) << "a slide with its own audio lasts as long as it";

    // A slide opened and closed without a choice keeps no empty clip.
    select(slides[2]);
    slide = pane<VEZIInspectorSlideViewModule>();
    ASSERT_NE(slide, nullptr);
    slide->audioPopupWillPopup();
    ASSERT_TRUE(isValidOID(slide->audioClipID()));
    slide->audioPopupMenuWasDismissed();
    EXPECT_EQ(slide->audioClipID(), 0u);
    EXPECT_FALSE(DVDTrackInterface(*project).hasAudioAtSlideshowClip(slideshow, slides[2]));
}

// Each slide's own audio must suit the slideshow's audio stream: the first slide's clip sets the
// format, so a clip of another bit rate chosen for a later slide is taken off again with the reason,
// and one that matches stays.
TEST_F(SlideshowPanesTest, ASlidesOwnAudioThatDoesNotMatchTheStreamIsRefusedWithItsReason)
{
    DVDSlideshowInterface(*project).setSlideShowAudioMode(slideshow, kSlideshowAudioClipPerSlide);
    drainTurn();
    DVDTrackInterface tracks(*project);
    const DVDOID first = importAudio(tone("first.ac3", 2));
    const DVDOID same = importAudio(tone("same.ac3", 2));
    const DVDOID richer = importAudio(tone("richer.ac3", 2, "384k"));
    ASSERT_TRUE(isValidOID(first) && isValidOID(same) && isValidOID(richer));
    ASSERT_TRUE(tracks.associateAudioClipWithSlideshowClip(slideshow, slides[0], first));
    drainTurn();

    select(slides[1]);
    auto* slide = pane<VEZIInspectorSlideViewModule>();
    ASSERT_NE(slide, nullptr);
    ASSERT_TRUE(slide->audioAssetPopUp()->isEnabled());
    const auto chooseOwnAudio = [&](DVDOID asset) {
        slide->audioPopupWillPopup();
        ASSERT_TRUE(isValidOID(slide->audioClipID()));
        ASSERT_TRUE(slide->audioAssetPopUp()->offersItemValue(asset));
        ASSERT_TRUE(slide->audioAssetPopUp()->chooseItemValue(asset));
        slide->audioPopupMenuWasDismissed();
        drainTurn();
    };
    const uint64_t lengthBefore = DVDClipInterface(*project).getClipDuration(slides[1]);

    const size_t alertsBefore = panels->alerts.size();
    ASSERT_NO_FATAL_FAILURE(chooseOwnAudio(richer));
    EXPECT_FALSE(tracks.hasAudioAtSlideshowClip(slideshow, slides[1])) << "the refused clip is gone, not left empty";
    EXPECT_EQ(slide->audioClipID(), 0u);
    ASSERT_EQ(panels->alerts.size(), alertsBefore + 1) << "one message for the refusal";
    EXPECT_EQ(panels->alerts.back().title, QStringLiteral("Some of the dragged items could not be placed"));
    EXPECT_FALSE(panels->alerts.back().message.isEmpty());
    EXPECT_EQ(DVDClipInterface(*project).getClipDuration(slides[1]), lengthBefore) << "a refusal leaves the slide's length";
    EXPECT_TRUE(tracks.hasAudioAssetAtSlideshowClip(slideshow, slides[0])) << "the first slide keeps its audio";

    ASSERT_NO_FATAL_FAILURE(chooseOwnAudio(same));
    EXPECT_EQ(panels->alerts.size(), alertsBefore + 1) << "a matching clip is taken without a message";
    ASSERT_TRUE(tracks.hasAudioAssetAtSlideshowClip(slideshow, slides[1]));
    const DVDOID kept = slide->audioClipID();
    ASSERT_TRUE(isValidOID(kept)) << "the tab follows the clip made anew";
    EXPECT_EQ(DVDClipInterface(*project).getClipAssetID(kept), same);
    EXPECT_FALSE(slide->durationText()->isEnabled()) << "the slide lasts as long as its audio";
}

TEST_F(SlideshowPanesTest, TheAdvancedTabBindsThePrescriptAndTheRemoteKeys)
{
    select(slideshow);
    auto* advanced = pane<VEZIInspectorSlideshowAdvancedModule>();
    ASSERT_NE(advanced, nullptr);
    const struct {
        DVDPopupButton* popUp;
        uint32_t property;
    } cases[] = {{advanced->prescriptPopUp(), 108}, {advanced->menuKeyPopUp(), 99},    {advanced->angleKeyPopUp(), 151},
                 {advanced->chapterKeyPopUp(), 129}, {advanced->audioKeyPopUp(), 9}, {advanced->subtitleKeyPopUp(), 126}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.popUp->parentID(), slideshow) << c.property;
        EXPECT_EQ(c.popUp->propertyID(), c.property);
    }
    const DVDOID other = DVDDiskInterface(*project).newTrack(~0u, true);
    select(other);
    advanced = pane<VEZIInspectorSlideshowAdvancedModule>();
    ASSERT_NE(advanced, nullptr);
    for (DVDPopupButton* popUp : {advanced->prescriptPopUp(), advanced->subtitleKeyPopUp()})
        EXPECT_EQ(popUp->parentID(), other) << "another slideshow rebinds every pop-up";
}

// A slide's tab hears the slideshow transition's coming change of parameters and refreshes its type
// after the turn; a change of another transition is not its business.
TEST_F(SlideshowPanesTest, ASlidesTabRefreshesWhenItsSlideshowsTransitionWillChange)
{
    select(slides[1]);
    auto* tab = pane<VEZIInspectorSlideshowTransitionModule>();
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(tab->isSlide());
    const DVDOID trackTransition = DVDTrackInterface(*project).getTrackTransitionID(slideshow);
    ASSERT_TRUE(isValidOID(trackTransition));
    drainTurn();
    Platform::EndOfTurnQueue& queue = Platform::EndOfTurnQueue::instance();
    ASSERT_FALSE(queue.isPending(tab, QStringLiteral("type")));
    const auto post = [](DVDOID target) {
        const DVDMessagePtr change = DVDMessage::createDVDMessage(eMESSAGE_PROPERTY_CHANGED, 0, target);
        Platform::NotificationCenter::defaultCenter().postNotification(DVDSlideTransitionNotifications::TrackTransitionWillChange,
                                                                       change.get());
    };
    post(tab->transitionID());
    EXPECT_FALSE(queue.isPending(tab, QStringLiteral("type"))) << "the slide's own transition is not the slideshow's";
    post(trackTransition);
    EXPECT_TRUE(queue.isPending(tab, QStringLiteral("type")));
    drainTurn();
    select(slideshow);
    post(trackTransition);
    EXPECT_FALSE(queue.isPending(tab, QStringLiteral("type"))) << "the slideshow's own tab does not register";
}

// A slide that follows its slideshow's transition shows and previews the slideshow's: when the
// slideshow editor's pop-up takes the slideshow's transition away while the slide's tab is shown
// (and its preview played it), the tab shows no settings and its preview holds nothing of the old
// transition; the undo brings both back.
TEST_F(SlideshowPanesTest, ASlidesTabAndPreviewFollowTheSlideshowsTransitionFromItsEditor)
{
    VEZIProjectSlideShowEditorModule editor;
    editor.setProjectDocument(document);
    ASSERT_NE(editor.view(), nullptr);
    editor.setOID(slideshow);
    QComboBox* popup = editor.transitionPopup();
    ASSERT_NE(popup, nullptr);
    QString name;
    for (const QString& key : QAVTransitionManager::sharedInstance().arrayOfTransitionKeys(DVDDiskInterface(*project).isNTSC()))
        if (name.isEmpty() && popup->findText(editor._nameForTransitionTypeKey(key)) > 0)
            name = editor._nameForTransitionTypeKey(key);
    ASSERT_FALSE(name.isEmpty()) << "the transition library offers types";
    const auto choose = [&](const QString& text) {
        const int index = popup->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        popup->setCurrentIndex(index);
        emit popup->activated(index);
        drainTurn();
    };
    ASSERT_NO_FATAL_FAILURE(choose(name));
    ASSERT_EQ(DVDClipInterface(*project).getSlideTransitionMode(slides[1]), VEZIProjectSlideShowEditorModule::kTransitionSameAsParent);

    select(slides[1]);
    auto* tab = pane<VEZIInspectorSlideshowTransitionModule>();
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(tab->isSlide());
    const auto showsNone = [&] { return dynamic_cast<VEZIInspectorTransitionParameterViewOff*>(tab->parameterView()) != nullptr; };
    ASSERT_NE(tab->parameterView(), nullptr);
    EXPECT_FALSE(showsNone()) << "the slideshow's transition's settings";
    ASSERT_TRUE(tab->previewButton()->isEnabled());
    tab->previewButton()->click();
    VEZIPreviewView* preview = tab->previewView();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->oid(), tab->transitionID()) << "the preview plays the transition";

    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("No Transition")));
    EXPECT_TRUE(showsNone()) << "the tab follows the slideshow's transition";
    EXPECT_FALSE(tab->previewButton()->isEnabled());
    ASSERT_EQ(tab->previewView(), preview);
    EXPECT_EQ(preview->oid(), 0u) << "the preview holds nothing of the old transition";
    EXPECT_FALSE(preview->isPlaying());

    undoOnce();
    EXPECT_FALSE(showsNone()) << "the undo brings the settings back";
    EXPECT_EQ(preview->oid(), tab->transitionID()) << "and the preview of the transition";
}

TEST_F(SlideshowPanesTest, ATransitionChosenForASlideShowsItsParametersAndUndoes)
{
    select(slides[1]);
    auto* tab = pane<VEZIInspectorSlideshowTransitionModule>();
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(tab->isSlide());
    ASSERT_TRUE(isValidOID(tab->transitionID()));
    QComboBox* types = tab->typePopUp();
    ASSERT_GT(types->count(), 3);
    DVDTransitionInterface transitions(*project);
    // The first transition of the list.
    const int typed = firstTypedTransitionRow(types);
    ASSERT_GE(typed, 0);
    const uint64_t modeBefore = transitions.getTransitionMode(tab->transitionID());
    const int shownBefore = types->currentIndex();
    ASSERT_GE(shownBefore, 0) << "the type pop-up shows the slide's transition";
    choose(types, typed);
    EXPECT_EQ(transitions.getTransitionMode(tab->transitionID()), VEZIInspectorTransitionModule::kModeTyped);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Apply Transition"));
    ASSERT_NE(tab->parameterView(), nullptr);
    EXPECT_NE(dynamic_cast<VEZIInspectorTransitionParameterView1*>(tab->parameterView()), nullptr);
    EXPECT_TRUE(tab->parameterView()->view()->isVisibleTo(tab->parameterBox()));

    // The duration slider dragged to its end: the valid maximum.
    QSlider* slider = tab->parameterView()->durationSlider();
    ASSERT_NE(slider, nullptr);
    uint64_t min = 0, max = 0;
    transitions.getValidTransitionDurationBoundaries(transitions.getMasterTransitionID(tab->transitionID()), &min, &max, nullptr);
    if (min != max) {
        ASSERT_TRUE(slider->isEnabled());
        slider->setSliderDown(true);
        slider->setValue(slider->maximum());
        slider->setSliderDown(false);
        drainTurn();
        EXPECT_EQ(transitions.getTransitionDuration(tab->transitionID()), max);
        undoOnce();
    }
    undoOnce();
    EXPECT_EQ(transitions.getTransitionMode(tab->transitionID()), modeBefore);
    EXPECT_EQ(types->currentIndex(), shownBefore) << "the tab follows the undo";
}

// The transition's preview plays it at its new length: the duration set in the tab while the preview
// shows it makes the preview's sound (and so its end) that long.
TEST_F(SlideshowPanesTest, ATransitionsPreviewTakesTheDurationSetInItsTab)
{
    select(slides[1]);
    auto* tab = pane<VEZIInspectorSlideshowTransitionModule>();
    ASSERT_NE(tab, nullptr);
    QComboBox* types = tab->typePopUp();
    DVDTransitionInterface transitions(*project);
    const int typed = firstTypedTransitionRow(types);
    ASSERT_GE(typed, 0);
    choose(types, typed);
    uint64_t min = 0, max = 0;
    transitions.getValidTransitionDurationBoundaries(transitions.getMasterTransitionID(tab->transitionID()), &min, &max, nullptr);
    if (min == max)
        GTEST_SKIP() << "the transition has one length";
    ASSERT_TRUE(tab->previewButton()->isEnabled());
    tab->previewButton()->click();
    VEZIPreviewView* preview = tab->previewView();
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(preview->playbackStreamer(), nullptr);
    VEZISubtitleEditorCompositor* compositor = preview->playbackStreamer()->compositor();
    ASSERT_NE(compositor, nullptr);
    const auto sound = [&]() -> uint64_t {
        const auto& audio = compositor->virtualAudioAsset();
        return audio ? audio->getDuration() : 0;
    };
    // The sound is silence in whole audio frames (32 ms): within one frame of the transition's length.
    constexpr double kFrame = 0.032 * 27000000;
    const uint64_t before = transitions.getActualEffectiveTransitionDuration(tab->transitionID());
    ASSERT_NEAR(double(sound()), double(before), kFrame);

    QSlider* slider = tab->parameterView()->durationSlider();
    ASSERT_NE(slider, nullptr);
    slider->setSliderDown(true);
    slider->setValue(slider->value() == slider->maximum() ? slider->minimum() : slider->maximum());
    slider->setSliderDown(false);
    drainTurn();
    const uint64_t now = transitions.getActualEffectiveTransitionDuration(tab->transitionID());
    ASSERT_GT(std::fabs(double(now) - double(before)), 2 * kFrame) << "the slider changed the length";
    EXPECT_NEAR(double(sound()), double(now), kFrame) << "the preview kept the transition's old length";
}

} // namespace

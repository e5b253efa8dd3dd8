// The preferences window as the author uses it: opened from the Edit menu, panes chosen in its
// toolbar, controls moved with the mouse and keys, Apply, OK and Cancel; the settings file read
// back with plistutil; the applied defaults seen by new menus, subtitles and slideshows of a fresh
// project through the model's adapters; screenshots of every pane in test-output.
#include <QTemporaryDir>

#include "ShellTestSupport.h"
#include "ShownShellPanels.h"
#include "InfoPanes/ColorPaneTestSupport.h"

#include "Application/VEZIAppDelegate.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDSlideshowInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDSubtitlePropInterface.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "Preferences/QAVXMPEGSettingsModule.h"
#include "Preferences/VEZIColorMappingBaseModule.h"
#include "Preferences/VEZIMenuPrefsModule.h"
#include "Preferences/VEZIPreferences.h"
#include "Preferences/VEZIPrefsModules.h"
#include "Preferences/VEZISubtitlePrefsModule.h"
#include "Preferences/VEZIUserDefaultsController.h"
#include "DVDUtils/Rendering/VEZITextAttributes.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/PropertyList.h"
#include "Runtime/UserDefaults.h"
#include "Utilities/VEZIColorWell.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QStyleOptionSlider>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

using namespace ColorPaneTest;
using BaseKey = VEZIColorMappingBaseModule::Key;
using State = VEZIColorMappingBaseModule::State;

QString preferencesShot(const QString& name)
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../test-output");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

// The settings file as plistutil reads it, as a dictionary; empty when there is no file yet.
QVariantMap settingsFile()
{
    Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
    EXPECT_TRUE(defaults.synchronize());
    if (!QFileInfo::exists(defaults.filePath()))
        return {};
    QProcess plistutil;
    plistutil.start(QStringLiteral("plistutil"), {QStringLiteral("-i"), defaults.filePath(), QStringLiteral("-f"), QStringLiteral("xml")});
    EXPECT_TRUE(plistutil.waitForFinished(10000));
    EXPECT_EQ(plistutil.exitCode(), 0) << "plistutil reads the settings file";
    const std::optional<QVariant> plist = Platform::propertyListFromData(plistutil.readAllStandardOutput());
    EXPECT_TRUE(plist.has_value());
    return plist ? plist->toMap() : QVariantMap();
}

// Presses the slider's handle and drags it to where value lies, releasing there.
void dragSlider(QSlider* slider, int value)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.tickPosition = slider->tickPosition();
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    QStyle* style = slider->style();
    const QRect handle = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    const QRect groove = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
    const int span = groove.width() - handle.width();
    const int from = QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), slider->sliderPosition(), span);
    const int to = QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), value, span);
    const QPoint press = handle.center();
    const QPoint release = press + QPoint(to - from, 0);
    QTest::mousePress(slider, Qt::LeftButton, {}, press);
    QMouseEvent move(QEvent::MouseMove, release, slider->mapToGlobal(release), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(slider, &move);
    ASSERT_EQ(slider->sliderPosition(), value) << "the drag reached the value";
    QTest::mouseRelease(slider, Qt::LeftButton, {}, release);
    drainTurn();
}

void clickToolbarItem(VEZIPreferences* window, const QString& identifier)
{
    for (int i = 0; i < window->paneCount(); ++i)
        if (window->pane(i)->identifier() == identifier) {
            QWidget* button = window->toolbar()->widgetForAction(window->toolbarItem(i));
            ASSERT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
            drainTurn();
            ASSERT_EQ(window->selectedPane(), window->pane(i));
            return;
        }
    FAIL() << "no pane " << identifier.toStdString();
}

// A radio cell clicked on its round indicator (a cell can be wider than its label).
void clickCell(QAbstractButton* cell)
{
    ASSERT_NE(cell, nullptr);
    QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(6, cell->height() / 2));
    drainTurn();
    ASSERT_TRUE(cell->isChecked());
}

#define CHOOSE(popUp, index)                                                                                           \
    do {                                                                                                               \
        SCOPED_TRACE(#popUp);                                                                                          \
        choose(popUp, index);                                                                                           \
    } while (0)

// A pop-up's item chosen from the keyboard: Home, then Down to the item (each step is the
// pop-up's action, as when the author steps through it).
void chooseByKeys(QComboBox* popUp, int index)
{
    ASSERT_GT(popUp->count(), index);
    popUp->setFocus();
    QTest::keyClick(popUp, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(popUp, Qt::Key_Down);
    drainTurn();
    ASSERT_EQ(popUp->currentIndex(), index);
}

void typeNumber(QLineEdit* field, const QString& value)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, value);
    QTest::keyClick(field, Qt::Key_Tab);
    drainTurn();
}

// Runs answer on the next modal dialog of type T as soon as it is up (while its own loop runs).
template <class T>
void whenModalDialog(std::function<void(T*)> answer)
{
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
            poll->stop();
            poll->deleteLater();
            answer(dialog);
        }
    });
    poll->start();
}

// The user defaults as they were before the test, put back after it.
class DefaultsSnapshot {
public:
    DefaultsSnapshot()
    {
        Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
        const QVariantMap all = defaults.dictionaryRepresentation();
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            if (defaults.hasUserValue(it.key()))
                m_values.insert(it.key(), defaults.objectForKey(it.key()));
    }
    ~DefaultsSnapshot()
    {
        Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
        const QVariantMap all = defaults.dictionaryRepresentation();
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            if (defaults.hasUserValue(it.key()) && !m_values.contains(it.key()))
                defaults.removeObjectForKey(it.key());
        for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
            defaults.setObject(it.value(), it.key());
        defaults.synchronize();
    }

private:
    QVariantMap m_values;
};

// Scripted alerts, but the real folder panel, driven with keys.
using RealFolderPanels = ShownFilePanels<ScriptedPanels>;

class PreferencesWindowTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        panels = std::make_shared<RealFolderPanels>();
        VEZIShellPanels::setShared(panels);
        snapshot = std::make_unique<DefaultsSnapshot>();
        VEZIUserDefaultsController::shared().revert();
    }
    void TearDown() override
    {
        VEZIPreferences::releaseSharedPreferences();
        delegate.reset();
        VEZIUserDefaultsController::shared().revert();
        drainTurn();
        snapshot.reset();
        ShellFixture::TearDown();
    }
    // Edit > Preferences… of the running program's menus.
    VEZIPreferences* openFromMenu()
    {
        if (!delegate)
            delegate = std::make_unique<VEZIAppDelegate>();
        QAction* item = nullptr;
        for (QAction* a : delegate->menuWithTag(kEditMenuTag)->actions())
            if (a->property("action").toString() == QLatin1String("showPreferences:"))
                item = a;
        EXPECT_NE(item, nullptr) << "the Edit menu has Preferences…";
        if (!item)
            return nullptr;
        EXPECT_EQ(item->text(), QStringLiteral("Preferences…"));
        delegate->validateMenu(delegate->menuWithTag(kEditMenuTag));
        EXPECT_TRUE(item->isEnabled());
        item->trigger();
        VEZIPreferences* window = VEZIPreferences::sharedPreferences();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        drainTurn();
        return window;
    }
    template <class Pane>
    Pane* show(VEZIPreferences* window, const QString& identifier)
    {
        clickToolbarItem(window, identifier);
        return dynamic_cast<Pane*>(window->selectedPane());
    }
    void screenshot(VEZIPreferences* window, const QString& name)
    {
        drainTurn();
        EXPECT_TRUE(window->grab().save(preferencesShot(name)));
    }

    std::unique_ptr<DefaultsSnapshot> snapshot;
    std::unique_ptr<VEZIAppDelegate> delegate;
};

const QStringList kPaneIdentifiers{"VEZIMenuPrefsModule",      "VEZIColorMappingBaseModule", "VEZISubtitlePrefsModule",
                                   "VEZISlideShowPrefsModule", "VEZIEncodingPrefsModule",    "VEZIBuildFormatPrefsModule",
                                   "VEZIAlignmentPrefsModule", "VEZISimulatorPrefsModule"};

} // namespace

TEST_F(PreferencesWindowTest, EditsStayInThePanesUntilAppliedAndOnlyTheFontIsStoredAtOnce)
{
    VEZIPreferences* window = openFromMenu();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->paneCount(), kPaneIdentifiers.size());
    for (const QString& identifier : kPaneIdentifiers) {
        clickToolbarItem(window, identifier);
        screenshot(window, QStringLiteral("Preferences-%1.png").arg(identifier));
    }
    EXPECT_FALSE(window->applyButton()->isEnabled()) << "looking at the panes changes nothing";
    // Loading stores the factory values of the colour defaults (their getters do); that is the file
    // the edits below must leave as it is.
    const QVariantMap before = settingsFile();

    auto* menu = show<VEZIMenuPrefsModule>(window, "VEZIMenuPrefsModule");
    ASSERT_NE(menu, nullptr);
    clickCell(menu->buttonNavigationOrderMatrix()->button(1));
    clickCell(menu->hardwareRendererMatrix()->button(1));
    dragSlider(menu->dropTargetPaletteDelaySlider(), 60);
    typeNumber(menu->durationTextField(), "45");
    EXPECT_TRUE(window->applyButton()->isEnabled());

    auto* colours = show<VEZIColorMappingBaseModule>(window, "VEZIColorMappingBaseModule");
    ASSERT_NE(colours, nullptr);
    CHOOSE(colours->popUp(State::kNormal, BaseKey::kRed), 9);
    dragSlider(colours->slider(State::kNormal, BaseKey::kBlack), 4);

    auto* subtitles = show<VEZISubtitlePrefsModule>(window, "VEZISubtitlePrefsModule");
    ASSERT_NE(subtitles, nullptr);
    typeNumber(subtitles->lengthTextField(), "8");
    clickCell(subtitles->horizAlignmentMatrix()->button(0));
    // The font panel: a family the machine has, at 36 points, confirmed with its OK button.
    const QString family = QFontDatabase::families().value(0);
    ASSERT_FALSE(family.isEmpty());
    click(subtitles->setFontButton());
    QFontDialog* panel = subtitles->fontPanel();
    ASSERT_TRUE(panel && panel->isVisible());
    panel->setCurrentFont(QFont(family, 36));
    auto* box = panel->findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    click(box->button(QDialogButtonBox::Ok));
    EXPECT_EQ(subtitles->fontDescriptionTextField()->text(), QStringLiteral("%1 - 36.0").arg(panel->selectedFont().family()));
    const QString chosenFamily = panel->selectedFont().family();

    auto* slides = show<VEZISlideShowPrefsModule>(window, "VEZISlideShowPrefsModule");
    CHOOSE(slides->slideDurationPopup(), 3);

    auto* encoding = show<VEZIEncodingPrefsModule>(window, "VEZIEncodingPrefsModule");
    clickCell(encoding->encodingModeMatrix()->button(0));
    QDoubleSpinBox* sdRate = encoding->sdSettings()->bitrateField();
    sdRate->setFocus();
    sdRate->selectAll();
    QTest::keyClicks(sdRate, "4.5");
    QTest::keyClick(sdRate, Qt::Key_Tab);
    drainTurn();
    EXPECT_TRUE(VEZIUserDefaultsController::shared().hasUnappliedChanges());

    auto* build = show<VEZIBuildFormatPrefsModule>(window, "VEZIBuildFormatPrefsModule");
    const QString folder = path("Builds");
    ASSERT_TRUE(QDir().mkpath(folder));
    whenModalDialog<QFileDialog>([folder](QFileDialog* dialog) {
        EXPECT_TRUE(dialog->grab().save(preferencesShot(QStringLiteral("Preferences-build-folder-panel.png"))));
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(folder);
        QTest::keyClick(name, Qt::Key_Return);
    });
    click(build->chooseButton());
    EXPECT_EQ(build->buildPathTextField()->text(), folder);
    ASSERT_EQ(panels->filePanels.size(), 1u);
    EXPECT_EQ(panels->filePanels.back().kind, VEZIFilePanel::kFolder);
    EXPECT_EQ(panels->filePanels.back().title, QStringLiteral("Build files are written to:"));
    EXPECT_EQ(panels->filePanels.back().prompt, QStringLiteral("Choose"));
    EXPECT_EQ(panels->filePanels.back().directory, VEZIUserPreferences().getCompilerDirectory()) << "it starts at the field's folder";
    screenshot(window, QStringLiteral("Preferences-edited-build.png"));

    click(window->cancelButton());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(VEZIUserDefaultsController::shared().hasUnappliedChanges()) << "the encoder tabs' edits are dropped";

    QVariantMap after = settingsFile();
    EXPECT_EQ(after.value("DefaultSubtitleFontName").toString(), chosenFamily) << "the font is stored when chosen";
    EXPECT_DOUBLE_EQ(after.value("DefaultSubtitleFontSize").toDouble(), 36.0);
    after.remove("DefaultSubtitleFontName");
    after.remove("DefaultSubtitleFontSize");
    QVariantMap expected = before;
    expected.remove("DefaultSubtitleFontName");
    expected.remove("DefaultSubtitleFontSize");
    EXPECT_EQ(after, expected) << "nothing else reached the settings file";

    // Open again: the stored values, not the dropped edits.
    window = openFromMenu();
    slides = show<VEZISlideShowPrefsModule>(window, "VEZISlideShowPrefsModule");
    EXPECT_EQ(slides->slideDurationPopup()->currentIndex(), 2);
    menu = show<VEZIMenuPrefsModule>(window, "VEZIMenuPrefsModule");
    EXPECT_EQ(menu->buttonNavigationOrderMatrix()->checkedId(), 0);
    EXPECT_EQ(menu->durationTextField()->text(), QStringLiteral("30"));
    EXPECT_EQ(menu->dropTargetPaletteDelaySlider()->value(), 25);
    encoding = show<VEZIEncodingPrefsModule>(window, "VEZIEncodingPrefsModule");
    EXPECT_EQ(encoding->encodingModeMatrix()->checkedId(), 1);
    EXPECT_NE(encoding->sdSettings()->bitrateField()->value(), 4.5);
    build = show<VEZIBuildFormatPrefsModule>(window, "VEZIBuildFormatPrefsModule");
    EXPECT_EQ(build->buildPathTextField()->text(), VEZIUserPreferences().getCompilerDirectory());
    EXPECT_FALSE(window->applyButton()->isEnabled());
}

TEST_F(PreferencesWindowTest, ApplyStoresEveryPanesValuesAndTellsTheEncodingManagers)
{
    VEZIPreferences* window = openFromMenu();
    ASSERT_NE(window, nullptr);
    int modeNotes = 0;
    int observer = 0;
    auto observerObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        &observer, VEZIPreferenceNotifications::EncodingModeChanged, nullptr,
        [&](const Platform::Notification&) { ++modeNotes; });

    auto* menu = show<VEZIMenuPrefsModule>(window, "VEZIMenuPrefsModule");
    clickCell(menu->buttonNavigationOrderMatrix()->button(1));
    clickCell(menu->hardwareRendererMatrix()->button(1));
    typeNumber(menu->durationTextField(), "45");

    auto* subtitles = show<VEZISubtitlePrefsModule>(window, "VEZISubtitlePrefsModule");
    typeNumber(subtitles->lengthTextField(), "8");
    typeNumber(subtitles->fadeInTextField(), "4");
    typeNumber(subtitles->yOffsetTextField(), "-12");
    clickCell(subtitles->horizAlignmentMatrix()->button(0));
    clickCell(subtitles->vertAlignmentMatrix()->button(0));

    auto* encoding = show<VEZIEncodingPrefsModule>(window, "VEZIEncodingPrefsModule");
    clickCell(encoding->encodingModeMatrix()->button(0));
    encoding->encoderTabView()->setCurrentIndex(encoding->tabWithIdentifier(VEZI_HDMPEG_TAB_IDENTIFIER));
    drainTurn();
    CHOOSE(encoding->hdSettings()->passPopUp(), 2);
    CHOOSE(encoding->hdSettings()->motionEstimationPopUp(), 2);
    screenshot(window, QStringLiteral("Preferences-edited-encoding-hd.png"));

    auto* build = show<VEZIBuildFormatPrefsModule>(window, "VEZIBuildFormatPrefsModule");
    const QString folder = path("Out");
    ASSERT_TRUE(QDir().mkpath(folder));
    // First cancelled: nothing changes and the pane is not marked.
    const QString shown = build->buildPathTextField()->text();
    whenModalDialog<QFileDialog>([](QFileDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    click(build->chooseButton());
    EXPECT_EQ(build->buildPathTextField()->text(), shown);
    EXPECT_FALSE(build->hasChanges());
    whenModalDialog<QFileDialog>([folder](QFileDialog* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(folder);
        QTest::keyClick(name, Qt::Key_Return);
    });
    click(build->chooseButton());
    EXPECT_TRUE(build->hasChanges());

    ASSERT_TRUE(window->applyButton()->isEnabled());
    click(window->okButton());
    EXPECT_FALSE(window->isVisible());
    observerObservation.reset();
    EXPECT_EQ(modeNotes, 1) << "storing the mode tells the encoding managers";

    const QVariantMap file = settingsFile();
    EXPECT_EQ(file.value("DefaultMenuAutoAssignButtonReading").toInt(), 1);
    EXPECT_EQ(file.value("VEZIDefaultMenuHardwareRenderer").toBool(), false);
    EXPECT_EQ(file.value("VEZIMenuMotionDuration").toInt(), 45);
    EXPECT_EQ(file.value("SubtitleLength").toInt(), 8);
    EXPECT_EQ(file.value("SubtitleFadeIn").toInt(), 4);
    EXPECT_EQ(file.value("DefaultSubtitleYOffset").toInt(), -12);
    EXPECT_EQ(file.value("DefaultSubtitleHorizAlignment").toInt(), 0);
    EXPECT_EQ(file.value("DefaultSubtitleVertAlignment").toInt(), 0);
    EXPECT_EQ(file.value("EncodingMode").toInt(), 0);
    EXPECT_EQ(file.value("MPEG2HDEncodingPassVBR").toInt(), 2);
    EXPECT_EQ(file.value("MPEG2HDEncodingMotionEstimation").toInt(), 2);
    EXPECT_FALSE(file.contains("EncodingPassVBR")) << "the SD tab was not edited";
    EXPECT_EQ(file.value("CompilerDirectory").toString(), folder);
    // What the encoder reads for the HD codec.
    const VEZIUserPreferences preferences;
    const auto hd = preferences.getDefaultVideoCodecSpecForStandardVersion(2);
    ASSERT_TRUE(hd.has_value());
    EXPECT_TRUE(preferences.isEncodingTwoPassForCodec(*hd));
    EXPECT_EQ(preferences.getEncodingMotionEstimationForCodec(*hd), 2);
}

TEST_F(PreferencesWindowTest, TheDropPaletteDelaySliderStaysBetweenATenthAndOneSecond)
{
    VEZIPreferences* window = openFromMenu();
    ASSERT_NE(window, nullptr);
    auto* menu = show<VEZIMenuPrefsModule>(window, "VEZIMenuPrefsModule");
    ASSERT_NE(menu, nullptr);
    // Nothing stored: the factory values.
    EXPECT_EQ(menu->buttonNavigationOrderMatrix()->checkedId(), 0);
    EXPECT_EQ(menu->hardwareRendererMatrix()->checkedId(), 0);
    EXPECT_EQ(menu->dropTargetPaletteDelaySlider()->value(), 25);
    EXPECT_EQ(menu->durationTextField()->text(), QStringLiteral("30"));
    const struct {
        int sliderHundredths;
        int stored;
        int restsAt;
    } cases[] = {{5, 100000, 10}, {130, 1000000, 100}, {25, 250000, 25}, {0, 100000, 10}, {150, 1000000, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sliderHundredths);
        dragSlider(menu->dropTargetPaletteDelaySlider(), c.sliderHundredths);
        EXPECT_EQ(menu->dropTargetPaletteDelaySlider()->value(), c.restsAt);
        click(window->applyButton());
        EXPECT_EQ(settingsFile().value("DropTargetPaletteDelay").toInt(), c.stored);
        EXPECT_EQ(VEZIUserPreferences().getDropTargetPaletteDelay(), c.stored);
    }
}

TEST_F(PreferencesWindowTest, TheSlideLengthPopUpShowsTheStoredLengthOrFiveSeconds)
{
    const struct {
        QVariant stored;
        int item;
    } cases[] = {{1, 0}, {3, 1}, {10, 3}, {7, 2}, {-4, 2}, {QVariant(), 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        if (c.stored.isValid())
            Platform::UserDefaults::standard().setObject(c.stored, "SlideLength");
        else
            Platform::UserDefaults::standard().removeObjectForKey("SlideLength");
        VEZIPreferences* window = openFromMenu();
        auto* slides = show<VEZISlideShowPrefsModule>(window, "VEZISlideShowPrefsModule");
        ASSERT_NE(slides, nullptr);
        EXPECT_EQ(slides->slideDurationPopup()->currentIndex(), c.item);
        // Choosing the shown item again and applying stores the length it stands for.
        CHOOSE(slides->slideDurationPopup(), c.item);
        click(window->okButton());
        const int lengths[4] = {1, 3, 5, 10};
        EXPECT_EQ(settingsFile().value("SlideLength").toInt(), lengths[c.item]);
    }
}

TEST_F(PreferencesWindowTest, TheEncodingPaneCancelsItsTabsAndKeepsAnUnknownStoredMode)
{
    Platform::UserDefaults::standard().setInteger(2, "EncodingMode");
    VEZIPreferences* window = openFromMenu();
    auto* encoding = show<VEZIEncodingPrefsModule>(window, "VEZIEncodingPrefsModule");
    ASSERT_NE(encoding, nullptr);
    EXPECT_GE(encoding->tabWithIdentifier(VEZI_SDMPEG_TAB_IDENTIFIER), 0);
    EXPECT_GE(encoding->tabWithIdentifier(VEZI_HDMPEG_TAB_IDENTIFIER), 0);
    EXPECT_EQ(encoding->encodingModeMatrix()->checkedId(), 1) << "mode 2 leaves the matrix as it was";
    const QString sdKey = encoding->sdSettings()->keyFor("EncodingDropFrame");
    EXPECT_EQ(sdKey, QStringLiteral("EncodingDropFrame"));
    EXPECT_EQ(encoding->hdSettings()->keyFor("EncodingDropFrame"), QStringLiteral("MPEG2HDEncodingDropFrame"));

    click(encoding->sdSettings()->dropFrameCheckBox());
    CHOOSE(encoding->sdSettings()->fieldOrderPopUp(), 2);
    EXPECT_TRUE(VEZIUserDefaultsController::shared().hasUnappliedChanges());
    click(window->cancelButton());
    EXPECT_FALSE(VEZIUserDefaultsController::shared().hasUnappliedChanges());
    QVariantMap file = settingsFile();
    EXPECT_FALSE(file.contains("EncodingDropFrame"));
    EXPECT_FALSE(file.contains("EncodingFieldOrder"));
    EXPECT_EQ(file.value("EncodingMode").toInt(), 2);

    window = openFromMenu();
    encoding = show<VEZIEncodingPrefsModule>(window, "VEZIEncodingPrefsModule");
    EXPECT_FALSE(encoding->sdSettings()->dropFrameCheckBox()->isChecked()) << "the dropped edit is not shown again";
    EXPECT_EQ(encoding->sdSettings()->fieldOrderPopUp()->currentIndex(), 0);
    CHOOSE(encoding->sdSettings()->fieldOrderPopUp(), 2);
    click(window->applyButton());
    file = settingsFile();
    EXPECT_EQ(file.value("EncodingFieldOrder").toInt(), 2);
    EXPECT_EQ(file.value("EncodingMode").toInt(), 1) << "applying stores the matrix's row";
    EXPECT_EQ(VEZIUserPreferences().getEncodingFieldOrderForCodec(encoding->sdSettings()->codec()), 2);
}

TEST_F(PreferencesWindowTest, TheColourMappingPanesEditTheirOwnKindsCopies)
{
    VEZIPreferences* window = openFromMenu();
    auto* subtitles = show<VEZISubtitlePrefsModule>(window, "VEZISubtitlePrefsModule");
    ASSERT_NE(subtitles, nullptr);
    EXPECT_EQ(subtitles->colorMapObjectType(), 1);
    uint8_t bytes[4];
    VEZIUserPreferences().getMarkerDefaultHighlightColorInfo(bytes, 2);
    const BColorInfo stored2 = DVDColorInfoFromBytes(bytes);
    EXPECT_EQ(subtitles->highlightColorInfo(2), stored2);
    EXPECT_EQ(subtitles->normalColorInfo(), 0xA0FF1331u) << "the factory subtitle colours";
    EXPECT_EQ(subtitles->palette()[0], 0xE60000u);
    EXPECT_EQ(subtitles->paletteWell(15)->color().rgb(), qRgb(0x7A, 0x25, 0x39));

    // The selected state of highlight set 2 (column 1): palette entry 7 on the blue key.
    CHOOSE(subtitles->selectStatePopup(), 1);
    EXPECT_EQ(subtitles->selectStateTab()->currentIndex(), 1);
    EXPECT_TRUE(subtitles->highlightSetMatrix()->button(1)->isEnabled());
    click(subtitles->highlightSetMatrix()->button(1));
    EXPECT_EQ(subtitles->selectionColorSet(), 2);
    chooseByKeys(subtitles->popUp(State::kSelected, BaseKey::kBlue), 7);
    EXPECT_EQ(subtitles->highlightColorInfo(2), (stored2 & ~0xF000u) | 0x7000u) << "bits 12-15 of colour info 2 only";

    // The activated white slider of highlight set 3 to 9.
    CHOOSE(subtitles->selectStatePopup(), 2);
    click(subtitles->highlightSetMatrix()->button(2));
    const BColorInfo before5 = subtitles->highlightColorInfo(5);
    dragSlider(subtitles->slider(State::kActivated, BaseKey::kWhite), 9);
    EXPECT_EQ(subtitles->textField(State::kActivated, BaseKey::kWhite)->text(), QStringLiteral("9"));
    EXPECT_EQ(subtitles->highlightColorInfo(5), (before5 & ~0x0F000000u) | 0x09000000u);

    // Typed contrasts are clamped; what is not a number is 0.
    const struct {
        const char* typed;
        uint32_t contrast;
    } entries[] = {{"20", 15}, {"-3", 0}, {"abc", 0}, {"7", 7}};
    for (const auto& e : entries) {
        SCOPED_TRACE(e.typed);
        typeInto(subtitles->textField(State::kActivated, BaseKey::kRed), QString::fromLatin1(e.typed));
        EXPECT_EQ(DVDColorInfoGet(subtitles->highlightColorInfo(5), DVDColorInfoField::Emphasis1Contrast), e.contrast);
        EXPECT_EQ(subtitles->textField(State::kActivated, BaseKey::kRed)->text(), QString::number(e.contrast));
        EXPECT_EQ(subtitles->slider(State::kActivated, BaseKey::kRed)->value(), int(e.contrast));
    }

    // Chroma shows pure red and blue keys, grayscale grey ones, in every state's wells.
    CHOOSE(subtitles->mappingTypePopup(), 0);
    EXPECT_EQ(subtitles->mappingType(), 1);
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(subtitles->colorWell(State(s), BaseKey::kRed)->color().rgb(), qRgb(255, 0, 0));
        EXPECT_EQ(subtitles->colorWell(State(s), BaseKey::kBlue)->color().rgb(), qRgb(0, 0, 255));
    }
    click(window->applyButton());
    EXPECT_EQ(settingsFile().value("DefaultTrackColorMapType").toInt(), 1);
    CHOOSE(subtitles->mappingTypePopup(), 1);
    EXPECT_EQ(subtitles->mappingType(), 0);
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(subtitles->colorWell(State(s), BaseKey::kRed)->color(), QColor::fromRgbF(0.33f, 0.33f, 0.33f));
        EXPECT_EQ(subtitles->colorWell(State(s), BaseKey::kBlue)->color(), QColor::fromRgbF(0.67f, 0.67f, 0.67f));
    }
    screenshot(window, QStringLiteral("Preferences-subtitle-colours-edited.png"));

    // Showing the pane again starts at highlight set 1.
    clickToolbarItem(window, "VEZIMenuPrefsModule");
    clickToolbarItem(window, "VEZISubtitlePrefsModule");
    EXPECT_EQ(subtitles->selectionColorSet(), 0);
    EXPECT_TRUE(subtitles->highlightSetMatrix()->button(0)->isChecked());

    VEZIUserPreferences().getMenuDefaultHighlightColorInfo(bytes, 2);
    const BColorInfo menu2 = DVDColorInfoFromBytes(bytes);
    click(window->applyButton());
    const VEZIUserPreferences preferences;
    EXPECT_EQ(preferences.getTrackDefaultColorMapType(), 0);
    preferences.getMarkerDefaultHighlightColorInfo(bytes, 2);
    EXPECT_EQ(DVDColorInfoFromBytes(bytes), (stored2 & ~0xF000u) | 0x7000u);
    preferences.getMarkerDefaultHighlightColorInfo(bytes, 5);
    EXPECT_EQ(DVDColorInfoFromBytes(bytes), subtitles->highlightColorInfo(5));
    preferences.getMenuDefaultHighlightColorInfo(bytes, 2);
    EXPECT_EQ(DVDColorInfoFromBytes(bytes), menu2) << "the subtitle pane leaves the menu defaults alone";
    const QVariantMap file = settingsFile();
    EXPECT_EQ(file.value("DefaultTrackColorMapType").toInt(), 0);
    EXPECT_TRUE(file.contains("DefaultMarkerHighlightColorInfo2"));
}

TEST_F(PreferencesWindowTest, AppliedDefaultsReachANewMenuSubtitleAndSlideshowAndUnappliedOnesDoNot)
{
    VEZIPreferences* window = openFromMenu();
    auto* colours = show<VEZIColorMappingBaseModule>(window, "VEZIColorMappingBaseModule");
    ASSERT_NE(colours, nullptr);
    CHOOSE(colours->popUp(State::kNormal, BaseKey::kRed), 11);
    dragSlider(colours->slider(State::kNormal, BaseKey::kWhite), 6);
    CHOOSE(colours->selectStatePopup(), 1);
    chooseByKeys(colours->popUp(State::kSelected, BaseKey::kBlack), 5);
    CHOOSE(colours->mappingTypePopup(), 0);
    const BColorInfo menuNormal = colours->normalColorInfo();
    const BColorInfo menuSelected0 = colours->highlightColorInfo(0);
    auto* subtitles = show<VEZISubtitlePrefsModule>(window, "VEZISubtitlePrefsModule");
    CHOOSE(subtitles->popUp(State::kNormal, BaseKey::kBlue), 12);
    CHOOSE(subtitles->mappingTypePopup(), 0);
    typeNumber(subtitles->lengthTextField(), "8");
    typeNumber(subtitles->fadeInTextField(), "6");
    const BColorInfo subtitleNormal = subtitles->normalColorInfo();
    auto* slides = show<VEZISlideShowPrefsModule>(window, "VEZISlideShowPrefsModule");
    CHOOSE(slides->slideDurationPopup(), 1);
    click(window->okButton());

    // Edits that are not applied must not reach the project.
    window = openFromMenu();
    colours = show<VEZIColorMappingBaseModule>(window, "VEZIColorMappingBaseModule");
    CHOOSE(colours->popUp(State::kNormal, BaseKey::kRed), 2);
    slides = show<VEZISlideShowPrefsModule>(window, "VEZISlideShowPrefsModule");
    CHOOSE(slides->slideDurationPopup(), 3);
    click(window->cancelButton());

    controller().newDocument();
    VEZIProjectDocument* document = controller().currentDocument();
    ASSERT_NE(document, nullptr);
    VEZIProject& project = *document->project();
    DVDDiskInterface disc(project);
    DVDMenuInterface menus(project);
    const DVDOID menu = disc.newMenu(~0u);
    drainTurn();
    ASSERT_TRUE(isValidOID(menu));
    BColorInfo info = 0;
    menus.getMenuColorInfo(menu, &info);
    EXPECT_EQ(info, menuNormal);
    const DVDOID highlight = menus.getMenuHighlightInfoID(menu);
    DVDThemeInterface(project).getHighlightColorInfo(highlight, 0, &info);
    EXPECT_EQ(info, menuSelected0);
    EXPECT_EQ(menus.getMenuOverlayEncoding(menu), 1) << "chroma, as the menu defaults say";

    DVDTrackInterface tracks(project);
    DVDStreamInterface streams(project);
    const DVDOID track = disc.createTrack();
    tracks.createEmptyStreamsForTrack(track);
    disc.addCreatedTrack(track, ~0u);
    const DVDOID stream = tracks.getTrackSubtitleStreamID(track, 0);
    ASSERT_TRUE(isValidOID(stream));
    const DVDOID clip = streams.createStreamClip(stream, true);
    streams.addCreatedStreamClip(stream, clip);
    drainTurn();
    ASSERT_TRUE(isValidOID(clip));
    const DVDOID subtitleInfo = DVDClipInterface(project).getClipSubtitlePropID(clip);
    DVDSubtitlePropInterface props(project);
    props.getSubPropColorInfo(subtitleInfo, &info);
    EXPECT_EQ(info, subtitleNormal);
    EXPECT_EQ(props.getSubPropFadeIn(subtitleInfo), 6u);
    EXPECT_EQ(DVDClipInterface(project).getClipDuration(clip), 8 * disc.getDVDTimePerSecond());
    EXPECT_EQ(tracks.getTrackOverlayEncoding(track), 1) << "chroma, as the subtitle defaults say";

    const DVDOID slideshow = disc.newTrack(~0u, true);
    drainTurn();
    ASSERT_TRUE(isValidOID(slideshow));
    EXPECT_EQ(DVDSlideshowInterface(project).defaultSlideDuration(), 3 * disc.getDVDTimePerSecond());
}

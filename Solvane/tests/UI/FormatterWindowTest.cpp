// The formatter window's controls over the settings record: regions, the volume name, copyright
// management with its CGMS, CSS and analogue-protection rules, the burn and Cancel buttons, and the
// layer-break pop-up with its per-track submenus. Alerts are answered by a timer, never by hand.
#include "UDFBridge/UI/FormatterWindow.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "Burning/Devices/COutputDevice.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "Glaze/Glaze.h"
#include "UDFBridge/UI/FormatterDocument.h"
#include "UDFBridge/UI/FormatterProjectInfo.h"
#include "UDFBuilder/Formatter/CDVDFormatter.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Answers the window's alerts in order with the given button texts and keeps their titles.
class AlertAnswers {
public:
    explicit AlertAnswers(QStringList answers) : mAnswers(std::move(answers))
    {
        QObject::connect(&mTimer, &QTimer::timeout, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (!box || !box->isVisible() || box->objectName() != QLatin1String("FormatterAlert"))
                    continue;
                titles << box->text();
                const QString answer = mAnswers.isEmpty() ? QString() : mAnswers.takeFirst();
                QAbstractButton* chosen = box->buttons().isEmpty() ? nullptr : box->buttons().front();
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == answer)
                        chosen = button;
                if (chosen)
                    chosen->click();
            }
        });
        mTimer.start(10);
    }
    QStringList titles;

private:
    QStringList mAnswers;
    QTimer mTimer;
};

QString text(const char* key) { return CDVDFormatter::FormattingString(key); }

// A build folder with a VIDEO_TS folder the formatter recognises.
QString videoTSFolder(const QTemporaryDir& dir)
{
    const QString build = dir.path() + QStringLiteral("/build");
    QDir().mkpath(build + QStringLiteral("/VIDEO_TS"));
    QFile ifo(build + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO"));
    ifo.open(QIODevice::WriteOnly);
    ifo.write(QByteArray(2048, '\0'));
    return build;
}

// The documents of these tests see the image-file destination only.
struct ScriptedDevices {
    ScriptedDevices()
    {
        FormatterDocument::setDeviceListSource(
            [](std::vector<CFormatterDevice*>& list) { list.push_back(new CFormatterFileDevice(new CFileOutputDevice, 0)); });
    }
    ~ScriptedDevices() { FormatterDocument::setDeviceListSource(nullptr); }
};

class FormatterWindowTest : public ::testing::Test {
protected:
    void SetUp() override { doc.setWithUI(true); }

    ScriptedDevices devices; // before the documents: they list their destinations when made
    FormatterDocument doc;
    QTemporaryDir dir;
};

} // namespace

TEST_F(FormatterWindowTest, RegionCellsAreTheRegionsThatPlayTheDisc)
{
    FormatterWindow window(doc);
    for (int i = 0; i < 8; ++i)
        window.mRegionMatrix->button(i)->setChecked(i == 1 || i == 3);
    window.doRMASelection();
    EXPECT_EQ(doc.record()->regionCodes(), 0xF5u);

    struct Case {
        uint32_t codes;
        std::vector<int> ticked;
    } cases[] = {{0x40, {0, 1, 2, 3, 4, 5, 7}}, {0x00, {0, 1, 2, 3, 4, 5, 6, 7}}, {0xFE, {0}}};
    for (const Case& c : cases) {
        window.setRMA(c.codes);
        for (int i = 0; i < 8; ++i) {
            const bool want = std::find(c.ticked.begin(), c.ticked.end(), i) != c.ticked.end();
            EXPECT_EQ(window.mRegionMatrix->button(i)->isChecked(), want) << std::hex << c.codes << " cell " << i;
        }
        EXPECT_EQ(window.getRMA(), c.codes);
    }

    // No region at all is allowed but told, with OK only.
    AlertAnswers answers({text("OKKey")});
    for (int i = 0; i < 8; ++i)
        window.mRegionMatrix->button(i)->setChecked(false);
    window.doRMASelection();
    EXPECT_EQ(doc.record()->regionCodes(), 0xFFu);
    EXPECT_EQ(answers.titles, QStringList{text("RMA not set")});
}

TEST_F(FormatterWindowTest, VolumeNameKeepsCapitalsDigitsAndUnderscoresAndFallsBackToTheDiscName)
{
    struct Case {
        const char* typed;
        const char* reduced;
    } cases[] = {{"my disc", ""}, {"MY_DISC_2", "MY_DISC_2"}, {"Mix Ed 9!", "ME9"}, {"", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(FormatterWindow::_postOrthogonalizeVolumeText(QString::fromUtf8(c.typed)), QString::fromUtf8(c.reduced))
            << c.typed;

    FormatterWindow window(doc);
    for (const char* typed : {"", "abc"}) {
        window.mVolumeName->setText(QString::fromUtf8(typed));
        window.controlTextDidChange(window.mVolumeName);
        EXPECT_EQ(window.mVolumeName->text(), text("NimbrelStrDefaultDiscName")) << typed;
        EXPECT_EQ(doc.record()->discName(), text("NimbrelStrDefaultDiscName")) << typed;
    }
    window.mVolumeName->setText(QStringLiteral("MY_DISC_2"));
    window.controlTextDidEndEditing(window.mVolumeName);
    EXPECT_EQ(doc.record()->discName(), QStringLiteral("MY_DISC_2"));
    EXPECT_EQ(text("NimbrelStrDefaultDiscName"), QStringLiteral("DVD_VIDEO"));
}

TEST_F(FormatterWindowTest, CopyrightManagementWithAVideoTSFolderOffersCSSOnlyWhenCopyingIsProhibited)
{
    doc.record()->setInputPath(videoTSFolder(dir));
    FormatterWindow window(doc);
    EXPECT_FALSE(window.mCGMSButton->isEnabled());
    EXPECT_TRUE(window.mSectorSizeText->text().contains(text("kDVDStrSectorSize2048")));

    window.mEnableCopyRightCheckbox->setChecked(true);
    window.didChangeState();
    EXPECT_TRUE(doc.record()->discCopyrightManagement());
    EXPECT_TRUE(window.mCGMSButton->isEnabled());
    EXPECT_TRUE(window.mSectorSizeText->text().contains(text("kDVDStrSectorSize2054")));

    window.mCSSButton->setChecked(true);
    window.mCGMSButton->setCurrentIndex(1);
    window.doSelectCGMSOption();
    EXPECT_FALSE(window.mCSSButton->isEnabled());
    EXPECT_FALSE(window.mCSSButton->isChecked());
    EXPECT_EQ(doc.record()->discCSS(), FourCC("OFF "));
    EXPECT_EQ(doc.record()->discCGMS(), FourCC("ONE "));

    window.mCGMSButton->setCurrentIndex(2);
    window.doSelectCGMSOption();
    EXPECT_TRUE(window.mCSSButton->isEnabled());
    window.mCSSButton->setChecked(true);
    window.doSelectCSSOption();
    EXPECT_EQ(doc.record()->discCGMS(), FourCC("PROH"));
    EXPECT_EQ(doc.record()->discCSS(), FourCC("ON  "));

    // Switching off gives copying permitted and no CSS.
    window.mEnableCopyRightCheckbox->setChecked(false);
    window.didChangeState();
    EXPECT_EQ(doc.record()->discCGMS(), FourCC("PERM"));
    EXPECT_EQ(doc.record()->discCSS(), FourCC("OFF "));
    EXPECT_FALSE(window.mCSSButton->isEnabled());
    EXPECT_FALSE(window.mCGMSButton->isEnabled());
}

// What a disc's build leaves in its layout file is what the window shows when the folder is formatted:
// a new disc ("Don't Format for CSS", no copyright management) shows CSS unticked, and so does one with
// copyright management whose copies are permitted; only "Format for CSS" with no copy permitted ticks it.
TEST_F(FormatterWindowTest, TheBuiltDiscsCSSSettingIsWhatTheWindowShows)
{
    const struct {
        bool management;
        uint32_t copyGeneration, copyrightProtection;
        bool ticked;
    } cases[] = {{false, 0, 1, false}, {true, 0, 0, false}, {true, 2, 1, false}, {true, 2, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copyrightProtection);
        DiscFixture disc;
        DVDDiskInterface settings(*disc.project);
        settings.setDiskCSSProtection(c.management);
        settings.setDiskCopyGeneration(c.copyGeneration);
        settings.setDiskCopyrightProtection(c.copyrightProtection);
        const QString build = videoTSFolder(dir);
        settings.setLastBuildPath(build);
        FormatterProjectInfo info = FormatterProjectInfo::fromProject(*disc.project, dir.filePath(QStringLiteral("Disc.qavproj")));
        {
            // The build's own document, without a window, writes the layout file as it closes.
            FormatterDocument built;
            built.setFromProject(info);
            ASSERT_TRUE(built.close());
        }
        FormatterDocument formatted;
        formatted.setWithUI(true);
        formatted.setFromProject(info);
        FormatterWindow window(formatted);
        EXPECT_EQ(window.mCSSButton->isChecked(), c.ticked);
        EXPECT_EQ(formatted.record()->discCSS(), c.ticked ? FourCC("ON  ") : FourCC("OFF "));
        EXPECT_EQ(window.mEnableCopyRightCheckbox->isChecked(), c.management);
    }
}

TEST_F(FormatterWindowTest, CancellingTheAnalogueProtectionAlertLeavesCopyrightManagementAsItWas)
{
    FormatterProjectInfo info;
    info.macrovisionInATrack = true;
    info.cssProtection = true;
    info.copyGeneration = 2;
    doc.setProject(&info);
    doc.record()->setDiscCopyrightManagement(true);
    doc.record()->setDiscCGMS(FourCC("PROH"));
    FormatterWindow window(doc);
    const QString sectorText = window.mSectorSizeText->text();
    ASSERT_TRUE(sectorText.contains(text("kDVDStrSectorSize2054")));

    {
        AlertAnswers answers({text("CancelKey")});
        window.mEnableCopyRightCheckbox->setChecked(false);
        window.didChangeState();
        EXPECT_EQ(answers.titles, QStringList{text("Macrovision Currently EnabledKey")});
    }
    EXPECT_TRUE(window.mEnableCopyRightCheckbox->isChecked());
    EXPECT_TRUE(doc.record()->discCopyrightManagement());
    EXPECT_EQ(doc.record()->discCGMS(), FourCC("PROH"));
    EXPECT_EQ(window.mSectorSizeText->text(), sectorText);

    AlertAnswers answers({text("ContinueKey")});
    window.mEnableCopyRightCheckbox->setChecked(false);
    window.didChangeState();
    EXPECT_FALSE(doc.record()->discCopyrightManagement());
    EXPECT_EQ(doc.record()->discCGMS(), FourCC("PERM"));
    EXPECT_TRUE(window.mSectorSizeText->text().contains(text("kDVDStrSectorSize2048")));
}

TEST_F(FormatterWindowTest, FormattingAFolderWithAnalogueProtectionForcesCopyrightManagementOn)
{
    doc.record()->setInputPath(videoTSFolder(dir));
    doc.record()->setMacrovisionLevel(FourCC("TYP1"));
    FormatterWindow window(doc);
    EXPECT_TRUE(window.mEnableCopyRightCheckbox->isChecked());
    EXPECT_FALSE(window.mEnableCopyRightCheckbox->isEnabled());
    EXPECT_EQ(window.mCGMSButton->currentIndex(), 2);
    EXPECT_FALSE(window.mCGMSButton->isEnabled());
    EXPECT_TRUE(window.mCSSButton->isEnabled());
    EXPECT_FALSE(window.mMacrovisionButton->isEnabled());
    EXPECT_TRUE(doc.record()->discCopyrightManagement());
    EXPECT_EQ(doc.record()->discCGMS(), FourCC("PROH"));
    EXPECT_TRUE(window.mSectorSizeText->text().contains(text("kDVDStrSectorSize2054")));
    EXPECT_EQ(window.mFilePathTitle->text(), text("NimbrelStrSourceLocation"));
}

TEST_F(FormatterWindowTest, BurnAndCancelButtonsAreSizedTogether)
{
    struct Case {
        int burnFit, cancelFit, burnWidth, cancelWidth;
    } cases[] = {{30, 30, 49, 49}, {30, 60, 60, 60}, {130, 60, 130, 60}, {100, 20, 100, 100}};
    const QRect burn(300, 10, 80, 24);
    const QRect cancel(200, 10, 80, 24);
    for (const Case& c : cases) {
        const auto [b, k] = FormatterWindow::adjustedButtonRects(burn, c.burnFit, cancel, c.cancelFit);
        EXPECT_EQ(b.width(), c.burnWidth) << c.burnFit << "/" << c.cancelFit;
        EXPECT_EQ(k.width(), c.cancelWidth) << c.burnFit << "/" << c.cancelFit;
        EXPECT_EQ(b.x() + b.width(), burn.x() + burn.width()) << "the burn button keeps its right edge";
        EXPECT_EQ(k.x() + k.width(), b.x() - 5);
    }

    // Format only to the hard disk: "Format".
    FormatterWindow window(doc);
    window.show();
    EXPECT_EQ(window.mBurnButton->text(), text("NimbrelStrBurnButtonnameF"));
    EXPECT_GE(window.mBurnButton->width(), 49);
    EXPECT_EQ(window.mCancelButton->geometry().right() + 1, window.mBurnButton->geometry().left() - 5);
}

TEST_F(FormatterWindowTest, LayerBreakPopUpGroupsCandidatesByTrackAndHidesDVDROMPositions)
{
    FormatterDocumentRecord& r = *doc.record();
    r.setDiscLayerCount(FourCC("TWO "));
    r.setDiscMedia(FourCC("8_5G"));
    r.addLayerbreakEntry(1, QStringLiteral("Movie"), 100, QStringLiteral("Chapter 2"), false, false);
    r.addLayerbreakEntry(1, QStringLiteral("Movie"), 200, QStringLiteral("Chapter 3"), false, false);
    r.addLayerbreakEntry(-1, QStringLiteral("DATA/FILE.BIN"), 300, QStringLiteral("FILE.BIN"), false, false);
    r.addLayerbreakEntry(2, QStringLiteral("Extras"), 50, QStringLiteral("Bonus"), false, false);
    r.addLayerbreakEntry(1, QStringLiteral("Movie"), 400, QStringLiteral("HD Reel"), false, true);
    r.setSelectedLayerbreakTag(-1);
    FormatterWindow window(doc);

    QStringList submenus;
    QStringList entries;
    for (QAction* action : window.layerBreakMenu()->actions()) {
        if (QMenu* menu = action->menu()) {
            submenus << action->text();
            for (QAction* item : menu->actions())
                entries << item->text();
        }
    }
    EXPECT_EQ(submenus, (QStringList{"Movie", "Extras", "Movie"})) << "one submenu per track and HD run";
    EXPECT_EQ(entries, (QStringList{"Chapter 2", "Chapter 3", "Bonus", "HD Reel"})) << "DVD-ROM positions hidden";

    // Choosing "Bonus" shows it at the top and keeps its tag in the record.
    QAction* bonus = nullptr;
    for (QAction* action : window.layerBreakMenu()->actions())
        if (action->menu() && action->text() == QLatin1String("Extras"))
            bonus = action->menu()->actions().front();
    ASSERT_NE(bonus, nullptr);
    bonus->trigger();
    EXPECT_EQ(r.selectedLayerbreakTag(), 4);
    EXPECT_EQ(window.mDualLayerBrkPtButton->text(), QStringLiteral("Extras::Bonus"));

    // A parallel-track-path 12 cm DVD of 4,000,000 blocks: each layer holds at most 2,084,960.
    EXPECT_TRUE(FormatterDocument::layerBreakFits(2000000, 4000000, FourCC("8_5G"), FourCC("12CM")));
    EXPECT_FALSE(FormatterDocument::layerBreakFits(1900000, 4000000, FourCC("8_5G"), FourCC("12CM")));
}

// Every preparation of a format-only window measures a new image: the layer-break candidates are
// enabled by what fits it, a chosen one that does not fit gives way to the automatic break, and the
// files of the DVD-ROM data come in as candidates of their own.
TEST_F(FormatterWindowTest, APreparationRebuildsTheLayerBreakCandidatesFromTheNewImage)
{
    // A built folder of about 600 sectors, and a layout file's candidates: one inside the image,
    // one past its end, that one chosen.
    const QString build = dir.path() + QStringLiteral("/build");
    ASSERT_TRUE(QDir().mkpath(build + QStringLiteral("/VIDEO_TS")));
    for (const auto& [name, sectors] : {std::pair{"VIDEO_TS.IFO", 4}, {"VTS_01_0.IFO", 4}, {"VTS_01_1.VOB", 600}}) {
        QFile file(build + QStringLiteral("/VIDEO_TS/") + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2048 * sectors, '\0'));
    }
    FormatterDocumentRecord& r = *doc.record();
    r.setInputPath(build);
    r.setDiscLayerCount(FourCC("TWO "));
    r.setDiscMedia(FourCC("8_5G"));
    r.setDiscDirection(FourCC("PTP "));
    r.addLayerbreakEntry(1, QStringLiteral("Movie"), 100, QStringLiteral("Chapter 2"), false, false);
    r.addLayerbreakEntry(1, QStringLiteral("Movie"), 5000, QStringLiteral("Chapter 9"), false, false);
    r.setSelectedLayerbreakTag(2);
    FormatterWindow window(doc);
    auto entries = [&window] {
        QList<QAction*> found;
        for (QAction* action : window.layerBreakMenu()->actions())
            if (action->menu() && action->text() == QLatin1String("Movie"))
                found = action->menu()->actions();
        return found;
    };
    ASSERT_EQ(doc.formatter(), nullptr) << "nothing measured yet: every candidate is offered";
    ASSERT_EQ(entries().size(), 2);
    ASSERT_TRUE(entries()[1]->isEnabled());
    ASSERT_EQ(window.mDualLayerBrkPtButton->text(), QStringLiteral("Movie::Chapter 9"));

    // The first showing measures the folder: on a parallel track path the break past the image's
    // end has no layer 1 and is dropped.
    window.show();
    ASSERT_NE(doc.formatter(), nullptr);
    ASSERT_GT(r.discBlockCount(), 600u);
    EXPECT_EQ(r.selectedLayerbreakTag(), -1) << "the chosen break does not fit the image";
    EXPECT_EQ(doc.currentLayerbreakChoice(), nullptr);
    ASSERT_EQ(entries().size(), 2);
    EXPECT_FALSE(entries()[1]->isEnabled());
    EXPECT_FALSE(entries()[1]->isChecked());
    EXPECT_NE(window.mDualLayerBrkPtButton->text(), QStringLiteral("Movie::Chapter 9"));
    EXPECT_TRUE(entries()[0]->isEnabled());

    // The opposite track path measures again: its switch range takes the far break.
    window.mDirectionButton->button(0)->click();
    ASSERT_EQ(r.discDirection(), FourCC("OTP "));
    ASSERT_EQ(entries().size(), 2);
    EXPECT_TRUE(entries()[1]->isEnabled());

    // DVD-ROM data chosen in the window: its file is a candidate of the automatic break.
    const QString data = dir.path() + QStringLiteral("/data");
    ASSERT_TRUE(QDir().mkpath(data));
    QFile file(data + QStringLiteral("/FILE.BIN"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(3 * 2048, 'x'));
    file.close();
    window.mIncludeDVDROMButton->click();
    ASSERT_TRUE(r.withData());
    FormatterWindow::setFolderPanel([&](const QString&, const QString&, QString& folder) {
        folder = data;
        return true;
    });
    AlertAnswers answers({text("OKKey")}); // no notice is expected: the folder holds DVD content
    window.mChooseDVDROMData->click();
    FormatterWindow::setFolderPanel(nullptr);
    ASSERT_EQ(r.dataInputPath(), data);
    QStringList names;
    for (size_t j = 0; j < r.layerbreakArray()->size(); ++j)
        if (r.layerbreakArray()->GetRecord(j).kind == -1)
            names << r.layerbreakArray()->GetRecord(j).name;
    EXPECT_EQ(names, QStringList{QStringLiteral("FILE.BIN")});
    window.hide();
}

TEST_F(FormatterWindowTest, BuildAndFormatOffersTheProjectsOwnLayerBreakMarker)
{
    FormatterProjectInfo info;
    info.diskName = QStringLiteral("MARKED");
    info.layerType = 1;
    info.mediaIndex = 5;
    info.layerBreakMarkerTitle = QStringLiteral("Movie::Break Here");
    doc.setDoOnlyFormat(false);
    doc.setFromProject(info);
    FormatterWindow window(doc);
    EXPECT_EQ(window.mDualLayerBrkPtButton->text(), QStringLiteral("Movie::Break Here"));
    EXPECT_EQ(doc.record()->selectedLayerbreakTag(), -2);
    EXPECT_EQ(window.mFilePathTitle->text(), text("NimbrelStrBuildLocation"));
    EXPECT_FALSE(window.mEnableCopyRightCheckbox->isEnabled()) << "the project decides copy protection";

    // Without a marker only the fixed items stay and the record's choice is left alone.
    FormatterDocument plain;
    plain.setWithUI(true);
    plain.setDoOnlyFormat(false);
    info.layerBreakMarkerTitle.clear();
    plain.setFromProject(info);
    plain.record()->setSelectedLayerbreakTag(-1);
    FormatterWindow other(plain);
    QStringList items;
    for (QAction* action : other.layerBreakMenu()->actions())
        items << action->text();
    EXPECT_EQ(items.size(), 2) << items.join(',').toStdString();
    EXPECT_EQ(plain.record()->selectedLayerbreakTag(), -1);
}

TEST_F(FormatterWindowTest, TheWindowShowsItsControls)
{
    doc.record()->setInputPath(videoTSFolder(dir));
    FormatterWindow window(doc);
    window.show();
    window.resize(window.sizeHint());
    QApplication::processEvents();
    EXPECT_EQ(window.objectName(), QStringLiteral("FormatterDocument"));
    EXPECT_GE(window.height(), window.minimumSizeHint().height());
    EXPECT_GT(window.width(), 300);
    const QString shot = QDir::temp().filePath(QStringLiteral("formatter-window.png"));
    EXPECT_TRUE(window.grab().save(shot, "PNG"));
}

namespace {

// The controls a person reads or uses (not the parts inside a combo box or a date field).
std::vector<QWidget*> visibleControls(QWidget& window)
{
    std::vector<QWidget*> controls;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        const bool control = qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                             qobject_cast<QDateTimeEdit*>(w);
        const QWidget* parent = w->parentWidget();
        if (control && w->isVisibleTo(&window) && !qobject_cast<const QComboBox*>(parent) &&
            !qobject_cast<const QAbstractSpinBox*>(parent))
            controls.push_back(w);
    }
    return controls;
}

QRect inWindow(QWidget* w, QWidget& window) { return QRect(w->mapTo(&window, QPoint(0, 0)), w->size()); }

} // namespace

// The window opens showing every control, none over another, when the screen has room for the size
// it asks for (no taller than people tried); made smaller, its settings scroll instead of being
// pressed together, and the sizes and buttons below them stay in view.
TEST_F(FormatterWindowTest, EveryControlShowsAndNoneLiesOverAnother)
{
    FormatterWindow window(doc);
    window.show();
    QApplication::processEvents();
    const QSize whole = window.sizeHint();
    EXPECT_LE(whole.width(), 800);
    EXPECT_LE(whole.height(), 760);
    EXPECT_EQ(window.size(), whole.boundedTo(window.screen()->availableGeometry().size())) << "opens showing all";
    auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("mSettingsScroll"));
    ASSERT_NE(scroll, nullptr);
    QWidget* settings = scroll->widget();

    for (const QSize size : {whole, QSize(520, 360)}) {
        window.resize(size);
        QApplication::processEvents();
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(window.width()).arg(window.height()).toStdString());
        const bool cut = window.width() < whole.width() || window.height() < whole.height();
        const bool scrolls = scroll->verticalScrollBar()->maximum() > 0 || scroll->horizontalScrollBar()->maximum() > 0;
        EXPECT_EQ(scrolls, cut) << "the settings scroll exactly when the window is smaller than they need";
        const std::vector<QWidget*> controls = visibleControls(window);
        ASSERT_GT(controls.size(), 40u);
        // Controls are compared within their area: the scrolled settings, or the window around them.
        const auto area = [&](QWidget* w) { return settings->isAncestorOf(w) ? settings : static_cast<QWidget*>(&window); };
        const auto frame = [&](QWidget* w) { return QRect(w->mapTo(area(w), QPoint(0, 0)), w->size()); };
        for (size_t i = 0; i < controls.size(); ++i) {
            QWidget* a = controls[i];
            const char* kind = a->metaObject()->className();
            EXPECT_GE(a->width(), a->minimumSizeHint().width()) << kind << " " << a->objectName().toStdString();
            EXPECT_GE(a->height(), a->minimumSizeHint().height()) << kind << " " << a->objectName().toStdString();
            if (area(a) == &window || !cut)
                EXPECT_TRUE(window.rect().contains(QRect(a->mapTo(&window, QPoint(0, 0)), a->size())))
                    << kind << " " << a->objectName().toStdString();
            for (size_t j = i + 1; j < controls.size(); ++j) {
                QWidget* b = controls[j];
                if (area(a) == area(b))
                    EXPECT_FALSE(frame(a).intersects(frame(b)))
                        << kind << " '" << a->objectName().toStdString() << "' and " << b->metaObject()->className()
                        << " '" << b->objectName().toStdString() << "'";
            }
        }
    }
}

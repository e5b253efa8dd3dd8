// The inspector's headers, the wait after playback, the user-operation outline, the resolution
// pop-up and the name formatter: tables of the rules, then the running inspector driven with the
// mouse and keys (rename in the header, the wait's radio group and typed seconds, the space bar in
// the outline), each edit one undo step.
#include "ShellTestSupport.h"
#include "ColorPaneTestSupport.h"
#include "InfoPanePaneTestSupport.h"

#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/Scripts/DVDScriptCommand.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/DVDRegister.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDRegisterInterface.h"
#include "DataObjects/adapter/DVDScriptCmdInterface.h"
#include "DataObjects/adapter/DVDScriptInterface.h"
#include "DataObjects/adapter/DVDStoryInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DVDUI/DVDPopupButton.h"
#include "Glaze/Glaze.h"
#include "InfoPanes/QAVStringFormatter.h"
#include "InfoPanes/QAVXUOPList.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "InfoPanes/VEZIInfoPaneHeaderModules.h"
#include "InfoPanes/VEZIInfoPaneViewModules.h"
#include "InfoPanes/VEZIInfoPaneWaitAfterPlaybackModule.h"
#include "Runtime/MainThread.h"
#include "Compiler/ScriptLineCalculator.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "Utilities/QAVAdditions.h"
#include "Utilities/VEZIInfoPaneUtilities.h"
#include "Utilities/VEZIOutlineViewForPanels.h"
#include "Utilities/VEZIProjectItem.h"

#include <QFileInfo>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QTest>
#include <iostream>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

using namespace ColorPaneTest;

// A click on a radio button's circle (a radio button takes clicks on its circle and title only).
void clickRadio(QAbstractButton* button)
{
    ASSERT_NE(button, nullptr);
    QStyleOptionButton option;
    option.initFrom(button);
    const QRect circle = button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button);
    QTest::mouseClick(button, Qt::LeftButton, {}, circle.center());
    drainTurn();
}

std::shared_ptr<DVDBitset> bits(std::initializer_list<uint32_t> on)
{
    auto set = DVDBitset::createDVDBitset();
    for (uint32_t bit : on)
        set->set(bit, true);
    return set;
}

QList<int32_t> rowsOf(const QAVXUOPHeader* header)
{
    QList<int32_t> rows;
    for (int i = 0; i < header->numberOfChildren(); ++i)
        rows << static_cast<const QAVXUOPItem*>(header->childAtIndex(i))->UOPEnumValue();
    return rows;
}

TEST(UserOperationOutline, HeadersAreMixedWhenTheirRowsDisagreeAndAClickSetsOrClearsThemAll)
{
    const QAVXUOPList menu(QAVXUOPList::kMenuList);
    ASSERT_EQ(menu.numberOfChildren(), 4);
    const QAVXUOPHeader* playback = menu.childAtIndex(0);
    EXPECT_EQ(rowsOf(playback), (QList<int32_t>{2, 3, 16, 18, 19, 8, 9, 7, 6, 4}));
    EXPECT_EQ(playback->name(), QStringLiteral("Playback Control"));

    auto set = bits({18, 19});
    EXPECT_EQ(playback->state(*set), -1) << "two of ten on: mixed";
    playback->toggle(*set);
    for (int32_t bit : rowsOf(playback))
        EXPECT_TRUE(set->get(uint32_t(bit))) << bit;
    EXPECT_EQ(playback->state(*set), 1);
    EXPECT_FALSE(set->get(0)) << "operations of other rows stay";
    playback->toggle(*set);
    for (int32_t bit : rowsOf(playback))
        EXPECT_FALSE(set->get(uint32_t(bit))) << bit;
    EXPECT_EQ(playback->state(*set), 0);

    // The button header's one row decides its state; an item's toggle inverts its own bit.
    const QAVXUOPHeader* button = menu.childAtIndex(3);
    EXPECT_EQ(rowsOf(button), QList<int32_t>{17});
    EXPECT_EQ(button->state(*bits({17})), 1);
    EXPECT_EQ(button->state(*bits({})), 0);
    auto one = bits({});
    button->childAtIndex(0)->toggle(*one);
    EXPECT_TRUE(one->get(17));
    EXPECT_EQ(button->childAtIndex(5), nullptr) << "no row past the count";

    // The lists of the four kinds of object.
    const struct {
        int32_t list;
        QList<int32_t> playback;
        int headers;
    } lists[] = {{QAVXUOPList::kTrackList, {2, 1, 0, 3, 5, 18, 19, 8, 9, 7, 6}, 4},
                 {QAVXUOPList::kStoryList, {2, 3, 18, 19, 8, 9, 7, 6}, 4},
                 {QAVXUOPList::kMarkerList, {3, 5, 18, 19, 8, 9, 7, 6}, 3},
                 {QAVXUOPList::kMenuList, {2, 3, 16, 18, 19, 8, 9, 7, 6, 4}, 4},
                 {4, {}, 0}};
    for (const auto& row : lists) {
        const QAVXUOPList list(row.list);
        ASSERT_EQ(list.numberOfChildren(), row.headers) << row.list;
        if (!row.headers)
            continue;
        EXPECT_EQ(rowsOf(list.childAtIndex(0)), row.playback) << row.list;
        EXPECT_EQ(rowsOf(list.childAtIndex(1)), (QList<int32_t>{20, 21, 22, 24})) << row.list;
        EXPECT_EQ(rowsOf(list.childAtIndex(2)), (QList<int32_t>{11, 10, 12, 13, 14, 15})) << row.list;
    }
    EXPECT_TRUE(QAVXUOPItem(23).name().isEmpty());
    EXPECT_TRUE(QAVXUOPItem(25).name().isEmpty());
    EXPECT_EQ(QAVXUOPItem(18).name(), QStringLiteral("Still Off"));
    EXPECT_EQ(QAVXUOPHeader(4, QAVXUOPList::kMenuList).numberOfChildren(), 0);
    EXPECT_TRUE(QAVXUOPHeader(4, QAVXUOPList::kMenuList).name().isEmpty());
}

// Bit 23 (karaoke mix) has no row: no header click changes it, on or off; select-all sets it.
TEST(UserOperationOutline, BitTwentyThreeIsNeverShownNorChangedByAHeaderButSelectAllWritesIt)
{
    for (int32_t type : {QAVXUOPList::kTrackList, QAVXUOPList::kStoryList, QAVXUOPList::kMarkerList, QAVXUOPList::kMenuList}) {
        const QAVXUOPList list(type);
        for (bool start : {false, true}) {
            auto set = bits({});
            set->set(23, start);
            for (int h = 0; h < list.numberOfChildren(); ++h) {
                EXPECT_FALSE(rowsOf(list.childAtIndex(h)).contains(23));
                list.childAtIndex(h)->toggle(*set);
                list.childAtIndex(h)->toggle(*set);
                list.childAtIndex(h)->toggle(*set);
                EXPECT_EQ(set->get(23), start) << "list " << type << " header " << h;
            }
        }
    }
    const std::shared_ptr<DVDBitset> all = QAVXUOPList::everyOperation();
    for (uint32_t bit = 0; bit <= 24; ++bit)
        EXPECT_TRUE(all->get(bit)) << bit;
    EXPECT_FALSE(all->get(25));
}

// The outline's model: checks toggle the set it reads and write it back; the space bar toggles the
// selected row and, with nothing selected, changes nothing but is still taken.
TEST(UserOperationOutline, TheModelTogglesThroughItsReaderAndWriterAndTheSpaceBarNeedsASelection)
{
    const QAVXUOPList list(QAVXUOPList::kMenuList);
    std::shared_ptr<DVDBitset> stored = bits({18, 19});
    int writes = 0;
    QAVXUOPOutlineModel model(&list, [&] { return stored->clone(); },
                              [&](const std::shared_ptr<DVDBitset>& set) { stored = set; ++writes; });
    QTreeView outline;
    outline.setModel(&model);
    outline.expandAll();
    const QModelIndex playback = model.index(0, 1);
    EXPECT_EQ(model.data(playback, Qt::CheckStateRole).value<Qt::CheckState>(), Qt::PartiallyChecked);
    EXPECT_EQ(model.data(model.index(3, 1, model.index(0, 0)), Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked)
        << "row 4 of playback is operation 18";
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("Playback Control"));
    EXPECT_TRUE(model.flags(playback) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_EQ(model.rowCount(model.index(0, 0, model.index(0, 0))), 0) << "rows have no children";

    // The value is not used: unchecking a mixed header still sets every row.
    ASSERT_TRUE(model.setData(playback, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(model.data(playback, Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);

    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    outline.clearSelection();
    EXPECT_TRUE(model.usurpKeyDown(&outline, &space)) << "taken with nothing selected";
    EXPECT_EQ(writes, 1) << "and nothing changed";
    outline.selectionModel()->select(model.index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_FALSE(model.usurpKeyDown(&outline, &letter));
    EXPECT_TRUE(model.usurpKeyDown(&outline, &space));
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(model.data(playback, Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked) << "all on, so all off";
}

TEST(InspectorUtilities, TheDiscNameKeepsCapitalsAndDigitsAndNamesAreLimitedAsTyped)
{
    const std::pair<const char*, const char*> names[] = {
        {"My_Disc 2", "MD2"}, {"HOLIDAY_2024", "HOLIDAY2024"}, {"abc", ""}, {"A-B.C 9!", "ABC9"}, {"", ""}, {"ÄB", "B"}};
    for (const auto& [typed, kept] : names)
        EXPECT_EQ(VEZIInspectorProjectHeaderModule::_postOrthogonalizeVolumeText(QString::fromUtf8(typed)), QString::fromUtf8(kept))
            << typed;

    QAVStringFormatter formatter;
    EXPECT_TRUE(formatter.isPartialStringValid(QString(300, QLatin1Char('x')), nullptr, nullptr)) << "no limit yet";
    formatter.setMaxLength(3);
    EXPECT_TRUE(formatter.isPartialStringValid(QStringLiteral("abc"), nullptr, nullptr));
    EXPECT_FALSE(formatter.isPartialStringValid(QStringLiteral("abcd"), nullptr, nullptr));
    formatter.setMaxLength(0);
    EXPECT_EQ(formatter.maxLength(), 3u) << "0 is ignored";
    formatter.setMinLength(5);
    formatter.setMaxLength(2);
    EXPECT_EQ(formatter.maxLength(), 5u) << "never below the minimum";

    // In a field: typing past the limit is refused key by key.
    Glaze::TextField field;
    auto limited = std::make_unique<QAVStringFormatter>();
    limited->setMaxLength(4);
    field.setFormatter(std::move(limited));
    QTest::keyClicks(&field, QStringLiteral("abcdef"));
    EXPECT_EQ(field.text(), QStringLiteral("abcd"));

    const std::pair<int, int> entries[] = {{0, 1}, {1, 1}, {7, 7}, {254, 254}, {255, 254}, {300, 254}, {-5, 254}};
    for (const auto& [typed, stored] : entries)
        EXPECT_EQ(VEZIInspectorWaitAfterPlaybackModule::stillTimeForEntry(typed), stored) << typed;
}

// A pane with nothing but the wait controls, for slides (the slide pane is another part's).
class WaitPane : public VEZIInspectorWaitAfterPlaybackModule {
protected:
    QWidget* makeView() override
    {
        auto* view = new QWidget;
        auto* layout = new QVBoxLayout(view);
        layout->addWidget(makeWaitControls(view));
        return view;
    }
};

// A pane with a resolution pop-up only (the menu, track and slideshow panes are other parts').
class ResolutionPane : public VEZIInspectorSubCategoryViewModule {
public:
    QComboBox* resolutions = nullptr;

protected:
    QWidget* makeView() override
    {
        auto* view = new QWidget;
        resolutions = new QComboBox(view);
        return view;
    }
};

class InspectorHeadersTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        controller().newDocument();
        document = controller().currentDocument();
        ASSERT_NE(document, nullptr);
        project = document->project();
        DVDDiskInterface disc(*project);
        diskID = disc.getDiskID();
        track = disc.getDiskGlobalTrackID(0);
        menu = disc.getDiskMenuID(0);
        ASSERT_TRUE(isValidOID(track) && isValidOID(menu));
        seconds = disc.getDVDTimePerSecond();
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
    void select(DVDOID oid)
    {
        VEZIProjectItem::postProjectSelectionDidChange(oid, 67, *project);
        drainTurn();
    }
    DVDOID importPicture()
    {
        QImage image(720, 480, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString file = path(QStringLiteral("still.png"));
        if (!image.save(file))
            return 0;
        DVDOID asset = 0, unused = 0;
        DVDAssetFolderInterface(*project).newAssetInMainFolder(file, &asset, &unused, 0, 0, true);
        return isValidOID(asset) ? asset : 0;
    }
    DVDOID videoStream(DVDOID t) const
    {
        DVDTrackInterface tracks(*project);
        const DVDOID stream = tracks.getTrackVideoStreamID(t, 0);
        return isValidOID(stream) ? stream : tracks.newTrackVideoStream(t);
    }
    template <class Header>
    Header* header() const
    {
        return dynamic_cast<Header*>(inspector->mainView()->headerSubModule());
    }
    size_t undoSteps() const { return project->getUndoManager()->getKorrelUndoManager()->undoCount(); }
    void undo()
    {
        project->getUndoManager()->getKorrelUndoManager()->undo();
        drainTurn();
    }
    static void rename(Glaze::TextField* field, const QString& name)
    {
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(field->isVisible());
        QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
        field->selectAll();
        QTest::keyClicks(field, name);
        QTest::keyClick(field, Qt::Key_Return);
        drainTurn();
    }
    QString nameOf(DVDOID oid) const { return MethodsFromInterfaceLayer(*project).getPropertyName(oid); }

    VEZIProjectDocument* document = nullptr;
    VEZIProject* project = nullptr;
    DVDOID diskID = 0, track = 0, menu = 0;
    uint64_t seconds = 0;
    std::unique_ptr<VEZIInspectorControllerModule> inspector;
};

// The screenshot: each window grab beside the last.
class Strip {
public:
    void add(QWidget* window) { m_shots << window->grab(); }
    bool save(const QString& name) const
    {
        int width = 0, height = 0;
        for (const QPixmap& shot : m_shots) {
            width += shot.width() + 10;
            height = std::max(height, shot.height());
        }
        QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        int x = 0;
        for (const QPixmap& shot : m_shots) {
            painter.drawPixmap(x, 0, shot);
            x += shot.width() + 10;
        }
        painter.end();
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../test-output");
        QDir().mkpath(dir);
        return image.save(dir + QLatin1Char('/') + name);
    }

private:
    QList<QPixmap> m_shots;
};

TEST_F(InspectorHeadersTest, TrackStoryAndMenuAreRenamedInTheirHeadersAndTheWaitIsSetByMouseAndKeys)
{
    DVDTrackInterface tracks(*project);
    const DVDOID story = tracks.newTrackStory(track);
    ASSERT_TRUE(isValidOID(story));
    MethodsFromInterfaceLayer(*project).setPropertyName(track, QStringLiteral("Feature"));
    inspector->showWindow();
    QWidget* window = inspector->mainView()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    Strip strip;

    // ---- Track: the header names it and gives its size; a rename is one undo step. ----
    select(track);
    auto* trackHeader = header<VEZIInspectorTrackHeaderModule>();
    ASSERT_NE(trackHeader, nullptr);
    EXPECT_EQ(trackHeader->getSubCategoryID(), 5);
    EXPECT_EQ(trackHeader->nameTextField()->text(), QStringLiteral("Feature"));
    ASSERT_NE(trackHeader->sizeText(), nullptr);
    EXPECT_EQ(trackHeader->sizeText()->text(), VEZIInspectorUtilities::formatSize(tracks.getTrackSize(track)));
    EXPECT_EQ(trackHeader->jumpWhenFinishedPopUp()->parentID(), track);
    size_t steps = undoSteps();
    rename(trackHeader->nameTextField(), QStringLiteral("Main Feature"));
    EXPECT_EQ(nameOf(track), QStringLiteral("Main Feature"));
    EXPECT_EQ(undoSteps(), steps + 1);
    rename(trackHeader->nameTextField(), QString());
    EXPECT_EQ(nameOf(track), QStringLiteral("Main Feature")) << "an empty name is never stored";
    EXPECT_EQ(trackHeader->nameTextField()->text(), QStringLiteral("Main Feature")) << "the stored one is shown again";
    EXPECT_EQ(undoSteps(), steps + 1);

    // The wait after playback: the radio group's tags 0/1/2 and typed seconds.
    auto* wait = InspectorPaneTest::shownPane<VEZIInspectorTrackViewModule2>(*inspector);
    ASSERT_NE(wait, nullptr) << "the track's user operations tab";
    EXPECT_EQ(wait->waitObjectID(), track);
    DVDMarkerInterface markers(*project);
    const struct {
        int tag;
        bool wait, infinite, secondsEnabled;
    } radios[] = {{1, true, false, true}, {2, true, true, false}, {0, false, false, false}, {1, true, false, true}};
    for (const auto& r : radios) {
        steps = undoSteps();
        clickRadio(wait->waitMatrix()->button(r.tag));
        EXPECT_EQ(markers.isMarkerWaitAfterPlayback(track), r.wait) << r.tag;
        EXPECT_EQ(markers.isMarkerWaitAfterPlaybackInfinite(track), r.infinite) << r.tag;
        EXPECT_EQ(wait->waitSecondsText()->isEnabled(), r.secondsEnabled) << r.tag;
        EXPECT_TRUE(wait->waitMatrix()->button(r.tag)->isChecked());
        EXPECT_EQ(undoSteps(), steps + 1) << r.tag;
        if (!r.secondsEnabled)
            EXPECT_TRUE(wait->waitSecondsText()->text().isEmpty());
    }
    const std::pair<const char*, uint8_t> typed[] = {{"300", 254}, {"0", 1}, {"12", 12}, {"-5", 254}};
    for (const auto& [entry, stored] : typed) {
        typeInto(wait->waitSecondsText(), QString::fromLatin1(entry));
        EXPECT_EQ(markers.getMarkerStillTime(track), stored) << entry;
        EXPECT_EQ(wait->waitSecondsText()->text(), QString::number(stored)) << entry;
        EXPECT_EQ(wait->waitSecondsStepper()->value(), int(stored)) << entry;
    }
    // Waiting until the viewer acts keeps the seconds (the still time reads 255, endless, meanwhile),
    // and choosing seconds shows them again.
    clickRadio(wait->waitMatrix()->button(2));
    EXPECT_EQ(markers.getMarkerStillTime(track), 255);
    EXPECT_TRUE(wait->waitSecondsText()->text().isEmpty());
    clickRadio(wait->waitMatrix()->button(1));
    EXPECT_EQ(markers.getMarkerStillTime(track), 254);
    EXPECT_EQ(wait->waitSecondsText()->text(), QStringLiteral("254"));
    strip.add(window);
    steps = undoSteps();
    undo();
    EXPECT_TRUE(markers.isMarkerWaitAfterPlaybackInfinite(track)) << "undo takes the last click back";
    EXPECT_TRUE(wait->waitMatrix()->button(2)->isChecked());
    EXPECT_EQ(undoSteps(), steps - 1);

    // The space bar in the outline: the selected header's rows all on; nothing selected, nothing changes.
    VEZIOutlineViewForPanels* outline = wait->uopOutline();
    ASSERT_TRUE(outline->isVisible());
    const QAVXUOPList trackList(QAVXUOPList::kTrackList);
    tracks.setTrackUOPs(track, bits({18}));
    drainTurn();
    EXPECT_EQ(wait->uopModel()->data(wait->uopModel()->index(0, 1), Qt::CheckStateRole).value<Qt::CheckState>(), Qt::PartiallyChecked);
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, outline->visualRect(wait->uopModel()->index(0, 0)).center());
    drainTurn();
    QTest::keyClick(outline, Qt::Key_Space);
    drainTurn();
    for (int32_t bit : rowsOf(trackList.childAtIndex(0)))
        EXPECT_TRUE(tracks.getTrackUOPs(track)->get(uint32_t(bit))) << bit;
    EXPECT_EQ(wait->uopModel()->data(wait->uopModel()->index(0, 1), Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    // A click on a row's box toggles that operation alone, and the header shows mixed again.
    const QModelIndex stop = wait->uopModel()->index(3, 1, wait->uopModel()->index(0, 0));
    ASSERT_EQ(static_cast<QAVXUOPItem*>(wait->uopModel()->rowAt(stop))->UOPEnumValue(), 3);
    QStyleOptionViewItem box;
    box.initFrom(outline->viewport());
    box.rect = outline->visualRect(stop);
    box.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect indicator = outline->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &box, outline->viewport());
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, indicator.center());
    drainTurn();
    EXPECT_FALSE(tracks.getTrackUOPs(track)->get(3)) << "stop allowed again";
    EXPECT_TRUE(tracks.getTrackUOPs(track)->get(2));
    EXPECT_EQ(wait->uopModel()->data(wait->uopModel()->index(0, 1), Qt::CheckStateRole).value<Qt::CheckState>(), Qt::PartiallyChecked);
    strip.add(window);
    outline->clearSelection();
    const std::shared_ptr<DVDBitset> before = tracks.getTrackUOPs(track);
    QTest::keyClick(outline, Qt::Key_Space);
    drainTurn();
    EXPECT_TRUE(tracks.getTrackUOPs(track)->isEqual(before.get()));

    // ---- Story: no size in its header; its own wait and list. ----
    select(story);
    auto* storyHeader = header<VEZIInspectorTrackHeaderModule>();
    ASSERT_NE(storyHeader, nullptr);
    EXPECT_EQ(storyHeader->getSubCategoryID(), 33);
    EXPECT_EQ(storyHeader->sizeText(), nullptr) << "a story shows no size";
    rename(storyHeader->nameTextField(), QStringLiteral("Director's Cut"));
    EXPECT_EQ(nameOf(story), QStringLiteral("Director's Cut"));
    // The story's user-operations tab (beside its General tab).
    auto* storyWait = InspectorPaneTest::shownPane<VEZIInspectorTrackViewModule2>(*inspector);
    ASSERT_NE(storyWait, nullptr);
    EXPECT_EQ(storyWait->getSubCategoryID(), 35);
    EXPECT_EQ(storyWait->uopModel()->rowCount(storyWait->uopModel()->index(0, 0)), 8) << "the story's playback rows";
    clickRadio(storyWait->waitMatrix()->button(2));
    EXPECT_TRUE(markers.isMarkerWaitAfterPlaybackInfinite(story));
    EXPECT_TRUE(markers.isMarkerWaitAfterPlayback(story));
    EXPECT_TRUE(markers.isMarkerWaitAfterPlaybackInfinite(track)) << "the track's own wait is its own";
    strip.add(window);

    // ---- Menu: renamed, and the estimated size shown. ----
    select(menu);
    auto* menuHeader = header<VEZIInspectorMenuHeaderModule>();
    ASSERT_NE(menuHeader, nullptr);
    steps = undoSteps();
    rename(menuHeader->nameTextField(), QStringLiteral("Main Menu"));
    EXPECT_EQ(nameOf(menu), QStringLiteral("Main Menu"));
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_FALSE(menuHeader->estimatedSizeText()->text().isEmpty());
    EXPECT_EQ(menuHeader->backgroundPopup()->parentID(), menu);
    strip.add(window);
    const QString before2 = nameOf(menu);
    undo();
    EXPECT_NE(nameOf(menu), before2);
    EXPECT_EQ(menuHeader->nameTextField()->text(), nameOf(menu)) << "the header follows the undo";
    EXPECT_TRUE(strip.save(QStringLiteral("inspector-headers.png")));
}

// The headers of the other categories show in the running inspector with their facts.
TEST_F(InspectorHeadersTest, EveryKindOfObjectShowsItsHeaderWithItsFacts)
{
    inspector->showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(inspector->mainView()->window()));
    DVDDiskInterface disc(*project);
    DVDTrackInterface tracks(*project);
    DVDMarkerInterface markers(*project);
    const DVDOID picture = importPicture();
    ASSERT_TRUE(isValidOID(picture));
    const DVDOID still = DVDStreamInterface(*project).newStreamClipAt(videoStream(track), picture, 0, 4 * seconds);
    ASSERT_TRUE(isValidOID(still));
    const DVDOID slideshow = disc.newTrack(~0u, true);
    ASSERT_TRUE(isValidOID(slideshow));
    const DVDOID button = DVDMenuInterface(*project).newMenuButton(menu, -1);
    const DVDOID second = DVDMenuInterface(*project).newMenuButton(menu, -1);
    const DVDOID script = disc.newScript(~0u);
    ASSERT_TRUE(isValidOID(button) && isValidOID(second) && isValidOID(script));

    // Disc: its size; the name field takes capitals and digits only.
    select(diskID);
    auto* discHeader = header<VEZIInspectorProjectHeaderModule>();
    ASSERT_NE(discHeader, nullptr);
    EXPECT_FALSE(discHeader->sizeText()->text().isEmpty());
    discHeader->nameTextField()->setFocus();
    discHeader->nameTextField()->selectAll();
    QTest::keyClicks(discHeader->nameTextField(), QStringLiteral("MY DISC2"));
    EXPECT_EQ(discHeader->nameTextField()->text(), QStringLiteral("MYDISC2"));

    // Slideshow: the track header with a size.
    select(slideshow);
    auto* slideshowHeader = header<VEZIInspectorTrackHeaderModule>();
    ASSERT_NE(slideshowHeader, nullptr) << "a slideshow shows its header even without tabs of its own";
    EXPECT_EQ(slideshowHeader->nameTextField()->text(), nameOf(slideshow));
    EXPECT_NE(slideshowHeader->sizeText(), nullptr);

    // Asset: file name (with the whole name as tool tip) and size.
    select(picture);
    auto* assetHeader = header<VEZIInspectorAssetHeaderModule>();
    ASSERT_NE(assetHeader, nullptr);
    EXPECT_EQ(assetHeader->assetFilenameText()->toolTip(), QStringLiteral("still.png"));
    // The still it becomes on the disc is not the size of its file: both are shown, and which is which.
    const QString onDisc = VEZIInspectorUtilities::formatSize(DVDAssetInterface(*project).getAssetSize(picture));
    const QString ofFile = VEZIInspectorUtilities::formatSize(uint64_t(QFileInfo(path(QStringLiteral("still.png"))).size()));
    ASSERT_NE(onDisc, ofFile);
    EXPECT_EQ(assetHeader->sizeText()->text(), onDisc + QStringLiteral(" converted for the disc (the file: ") + ofFile + u')');

    // Button: its number in the menu follows a move.
    select(second);
    auto* buttonHeader = header<VEZIInspectorButtonHeaderModule>();
    ASSERT_NE(buttonHeader, nullptr);
    EXPECT_EQ(buttonHeader->buttonNumberText()->text(),
              QString::number(DVDMenuInterface(*project).getMenuDVDButtonIndex(menu, second) + 1));
    EXPECT_EQ(buttonHeader->jumpTargetPopup()->parentID(), second);

    // Script: commands used and free, in the pane's text colour, dark red past 124.
    DVDScriptInterface scripts(*project);
    DVDScriptCmdInterface commands(*project);
    while (scripts.getNumScriptCommands(script) < 124) {
        commands.setScriptCmdType(scripts.newScriptCommand(script, -1), DVDScriptCommand::kGoto);
        drainTurn();
    }
    select(script);
    auto* scriptHeader = header<VEZIInspectorScriptHeaderModule>();
    ASSERT_NE(scriptHeader, nullptr);
    const auto colourOf = [](QLabel* label) { return label->palette().color(QPalette::WindowText); };
    const unsigned long used = ScriptLineCalculator::getNumScriptCommands(*project, script);
    ASSERT_EQ(used, 124u) << "a new script's own Nop and 123 Goto";
    EXPECT_EQ(scriptHeader->commandsUsedText()->text(), QStringLiteral("124"));
    EXPECT_EQ(scriptHeader->commandsFreeText()->text(), QStringLiteral("0"));
    // Within the limit: the text colour of the pane holding them.
    EXPECT_EQ(colourOf(scriptHeader->commandsFreeText()),
              scriptHeader->commandsFreeText()->parentWidget()->palette().color(QPalette::WindowText));
    commands.setScriptCmdType(scripts.newScriptCommand(script, -1), DVDScriptCommand::kGoto);
    drainTurn();
    scriptHeader->refreshAllControls();
    EXPECT_EQ(scriptHeader->commandsUsedText()->text(), QStringLiteral("125"));
    EXPECT_EQ(scriptHeader->commandsFreeText()->text(), QStringLiteral("-1"));
    EXPECT_EQ(colourOf(scriptHeader->commandsUsedText()), QAVAdditions::invalidTextColor());
    EXPECT_EQ(colourOf(scriptHeader->commandsFreeText()), QAVAdditions::invalidTextColor());
    // An HD DVD disc counts with its own forms: an indirect jump through the upper byte of a
    // register takes two DVD-Video commands and five HD DVD ones.
    DVDRegisterInterface registers(*project);
    auto* reg6 = dynamic_cast<DVDRegister*>(registers.getDataObject(registers.getOIDOfRegisterWithNumber(6)));
    ASSERT_NE(reg6, nullptr);
    ASSERT_TRUE(reg6->setRegisterCellWidth(8));
    const DVDOID indirect = scripts.newScriptCommand(script, -1);
    commands.setScriptCmdType(indirect, DVDScriptCommand::kJumpIndirect);
    commands.setScriptCmdArg1(indirect, registers.getOIDofRegisterCell(6, 1));
    drainTurn();
    scriptHeader->refreshAllControls();
    EXPECT_EQ(scriptHeader->commandsUsedText()->text(), QStringLiteral("127"));
    ASSERT_TRUE(DVDDiskInterface(*project).setDVDStandardVersion(2));
    drainTurn();
    select(script);
    scriptHeader = header<VEZIInspectorScriptHeaderModule>();
    ASSERT_NE(scriptHeader, nullptr);
    scriptHeader->refreshAllControls();
    EXPECT_EQ(scriptHeader->commandsUsedText()->text(), QStringLiteral("130"));
    EXPECT_EQ(scriptHeader->commandsFreeText()->text(), QStringLiteral("-6"));
    ASSERT_TRUE(DVDDiskInterface(*project).setDVDStandardVersion(1));
    drainTurn();

    // Text object: Return in its text adds a line break to the button's text.
    const DVDOID textObject = DVDMenuInterface(*project).newMenuButton(menu, -1);
    DVDButtonInterface buttons(*project);
    buttons.setButtonIsTextOnly(textObject, true);
    drainTurn();
    select(textObject);
    auto* textHeader = header<VEZIInspectorTextButtonHeaderModule>();
    ASSERT_NE(textHeader, nullptr);
    QPlainTextEdit* textField = textHeader->buttonTextField();
    ASSERT_TRUE(textField->isVisible());
    textField->setFocus();
    textField->selectAll();
    QTest::keyClicks(textField, QStringLiteral("Play"));
    QTest::keyClick(textField, Qt::Key_Return);
    QTest::keyClicks(textField, QStringLiteral("All"));
    drainTurn();
    EXPECT_EQ(buttons.getButtonText(textObject).string(), QStringLiteral("Play\nAll"));
    EXPECT_EQ(header<VEZIInspectorTextButtonHeaderModule>(), textHeader) << "Return did not end the edit";

    // Markers: a chapter's end jump can be chosen; a cell marker's pop-up is disabled, and showing
    // it changes nothing in the project.
    const DVDOID chapter = tracks.newTrackMarkerAt(track, 1 * seconds, 1 | 2);
    const DVDOID cell = tracks.newTrackMarkerAt(track, 2 * seconds, 2);
    ASSERT_TRUE(isValidOID(chapter) && isValidOID(cell));
    select(chapter);
    auto* markerHeader = header<VEZIInspectorMarkerHeaderModule>();
    ASSERT_NE(markerHeader, nullptr);
    EXPECT_TRUE(markerHeader->jumpWhenFinishedPopUp()->isEnabled());
    EXPECT_EQ(markerHeader->jumpWhenFinishedPopUp()->parentID(), chapter);
    markers.setMarkerEndTarget(cell, menu);
    drainTurn();
    const DVDOID target = markers.getMarkerEndTarget(cell);
    const size_t steps = undoSteps();
    select(cell);
    EXPECT_FALSE(markerHeader->jumpWhenFinishedPopUp()->isEnabled());
    EXPECT_EQ(markers.getMarkerEndTarget(cell), target) << "viewing a marker never changes it";
    EXPECT_EQ(undoSteps(), steps);
    markers.setMarkerType(cell, bits({0, 1}));
    drainTurn();
    EXPECT_TRUE(markerHeader->jumpWhenFinishedPopUp()->isEnabled()) << "made a chapter, it may jump";
}

// The disc's First Play chosen in its header is one undo step with the setting's name, and undoing
// it brings the old action back.
TEST_F(InspectorHeadersTest, FirstPlayChosenInTheDiscHeaderIsOneNamedUndoStep)
{
    DVDDiskInterface disc(*project);
    select(diskID);
    auto* discHeader = header<VEZIInspectorProjectHeaderModule>();
    ASSERT_NE(discHeader, nullptr);
    DVDPopupButton* firstPlay = discHeader->firstPlayPopup();
    ASSERT_EQ(firstPlay->parentID(), diskID);
    const DVDOID before = disc.getDiskStartupAction();
    const DVDOID choice = before == track ? menu : track;
    const size_t steps = undoSteps();
    ASSERT_TRUE(firstPlay->chooseItemValue(choice));
    drainTurn();
    EXPECT_EQ(disc.getDiskStartupAction(), choice);
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(project->getUndoManager()->getKorrelUndoManager()->undoActionName(), QStringLiteral("First Play"));
    undo();
    EXPECT_EQ(disc.getDiskStartupAction(), before);
}

// Resolution pop-ups: one item on an SD disc; on an HD disc the SD entry (or the object's narrower
// own) and the four HD resolutions of the disc's system, each carrying its name.
TEST_F(InspectorHeadersTest, TheResolutionPopUpListsTheDiscsLegalResolutions)
{
    DVDDiskInterface disc(*project);
    DVDTrackInterface tracks(*project);
    ASSERT_TRUE(disc.isNTSC());
    ResolutionPane pane;
    pane.setProject(project);
    pane.setOID(track);
    ASSERT_NE(pane.view(), nullptr);
    const auto items = [&] {
        QStringList names;
        for (int i = 0; i < pane.resolutions->count(); ++i)
            names << pane.resolutions->itemData(i).toString();
        return names;
    };
    ASSERT_EQ(disc.getDVDStandardVersion(), 1);
    tracks.setTrackResolution(track, QStringLiteral("DVDResolution352x480at2997i"));
    const QString own = tracks.getTrackResolutionString(track);
    ASSERT_FALSE(own.isEmpty());
    pane.rebuildResolutionPopup(pane.resolutions);
    EXPECT_EQ(items(), QStringList{own}) << "SD: the object's own only";
    if (own == QStringLiteral("DVDResolution352x480at2997i"))
        EXPECT_EQ(pane.resolutions->itemText(0), QStringLiteral("352 x 480 (NTSC, 29.97i)")) << "a half-width one too";

    ASSERT_TRUE(disc.setDVDStandardVersion(2));
    drainTurn();
    const QStringList hd{QStringLiteral("DVDResolution720x480at5994p"), QStringLiteral("DVDResolution1280x720at5994p"),
                         QStringLiteral("DVDResolution1440x1080at2997i"), QStringLiteral("DVDResolution1920x1080at2997i")};
    const struct {
        const char* own;
        const char* first;
    } cases[] = {{"DVDResolution352x480at2997i", "DVDResolution352x480at2997i"},
                 {"DVDResolution1280x720at5994p", "DVDResolution720x480at2997i"},
                 {"DVDResolution720x480at2997i", "DVDResolution720x480at2997i"}};
    for (const auto& c : cases) {
        tracks.setTrackResolution(track, QString::fromLatin1(c.own));
        if (tracks.getTrackResolutionString(track) != QString::fromLatin1(c.own))
            continue; // not a resolution this disc's tracks take
        pane.rebuildResolutionPopup(pane.resolutions);
        EXPECT_EQ(items(), QStringList{QString::fromLatin1(c.first)} + hd) << c.own;
    }
    pane.setOID(menu);
    pane.rebuildResolutionPopup(pane.resolutions);
    EXPECT_EQ(items().mid(1), hd) << "a menu lists the same HD choices";
    pane.setOID(0);
}

// A slide's wait lives on the slideshow marker at or before its start; the pane observes that
// marker, and lets go of it for the next slide.
TEST_F(InspectorHeadersTest, ASlideEditsTheWaitOfItsSlideshowMarker)
{
    const DVDOID picture = importPicture();
    ASSERT_TRUE(isValidOID(picture));
    DVDDiskInterface disc(*project);
    DVDTrackInterface tracks(*project);
    const DVDOID slideshow = disc.newTrack(~0u, true);
    tracks.createEmptyStreamsForTrack(slideshow);
    const DVDOID first = tracks.newSlideshowClip(slideshow, picture, 0);
    ASSERT_TRUE(isValidOID(first));
    drainTurn();
    DVDClipInterface clips(*project);
    const DVDOID second = tracks.newSlideshowClip(slideshow, picture, clips.getClipStartTime(first) + clips.getClipDuration(first));
    ASSERT_TRUE(isValidOID(second));
    drainTurn();
    ASSERT_EQ(tracks.getNumTrackChapters(slideshow), 2u);
    DVDMarkerInterface markers(*project);
    WaitPane pane;
    pane.setProject(project);
    ASSERT_NE(pane.view(), nullptr);
    pane.setOID(second);
    const DVDOID marker = pane.waitObjectID();
    ASSERT_TRUE(isValidOID(marker));
    EXPECT_NE(marker, second);
    EXPECT_EQ(MethodsFromInterfaceLayer(*project).getParentIDOfType(marker, 4), slideshow);
    pane.setWaitAfterPlayback(1);
    pane.setWaitSeconds(9);
    EXPECT_TRUE(markers.isMarkerWaitAfterPlayback(marker));
    EXPECT_EQ(markers.getMarkerStillTime(marker), 9);
    EXPECT_TRUE(pane.waitMatrix()->button(1)->isChecked()) << "the marker's change came back to the pane";
    EXPECT_EQ(pane.waitSecondsText()->text(), QStringLiteral("9"));

    pane.setOID(first);
    const DVDOID firstMarker = pane.waitObjectID();
    if (firstMarker != marker) {
        // The earlier slide's marker is shown; a change of the later one no longer reaches the pane.
        markers.setMarkerWaitAfterPlaybackInfinite(marker, true);
        drainTurn();
        EXPECT_EQ(pane.waitMatrix()->checkedId(), markers.isMarkerWaitAfterPlayback(firstMarker) ? 1 : 0);
    }
    pane.setOID(0);
}

} // namespace

// The slideshow editor's per-slideshow settings (extended properties saved with the project, no undo
// steps, the user's defaults where unset) and the slideshow table's cells: the check box without a
// title, and the thumbnail whose transition badge takes clicks on its opaque pixels only.
#include "ShellTestSupport.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "Glaze/GlazeTheme.h"
#include "Runtime/MainThread.h"
#include "Runtime/UserDefaults.h"
#include "SlideShow/SlideShowTableViewCells.h"
#include "SlideShow/VEZIProjectSlideShowEditorModule.h"
#include "Utilities/KestraneTheme.h"

#include <QPainter>
#include <QProcess>
#include <QStandardItemModel>
#include <QTableView>

namespace {

QString slideEditorStatePlistXml(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("plistutil"), {QStringLiteral("-i"), file, QStringLiteral("-f"), QStringLiteral("xml")});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

const QStringList kTouchedDefaults{"SlideShowManualAdvance", "SlideLength", "SlideThumbnailSizeSmall",
                                   "DefaultSlideshowThumbnailImageSize"};

class SlideShowEditorStateTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        clearDefaults();
        controller().newDocument();
        document = controller().currentDocument();
        ASSERT_NE(document, nullptr);
        project = document->project();
        slideshow = DVDDiskInterface(*project).newTrack(~0u, true);
        ASSERT_TRUE(isValidOID(slideshow));
        Platform::EndOfTurnQueue::instance().drain();
        editor.setProject(project);
        editor.setTrackOID(slideshow);
    }
    void TearDown() override
    {
        clearDefaults();
        ShellFixture::TearDown();
    }
    static void clearDefaults()
    {
        for (const QString& key : kTouchedDefaults)
            Platform::UserDefaults::standard().removeObjectForKey(key);
    }
    size_t undoSteps() const { return project->getUndoManager()->getKorrelUndoManager()->undoCount(); }

    VEZIProjectDocument* document = nullptr;
    VEZIProject* project = nullptr;
    DVDOID slideshow = 0;
    VEZIProjectSlideShowEditorModule editor;
};

TEST_F(SlideShowEditorStateTest, SettingsFallBackToTheDefaultsAndAreSavedWithTheProjectWithoutUndoSteps)
{
    VEZIUserPreferences prefs;
    // Unset: the user's defaults answer.
    EXPECT_FALSE(editor.getSlideShowExtProp_Pause());
    prefs.setSlideShowManualAdvanceFlag(true);
    EXPECT_TRUE(editor.getSlideShowExtProp_Pause()) << "no property: the default";
    prefs.setSlideShowManualAdvanceFlag(false);
    for (const QVariant& length : {QVariant(), QVariant(0), QVariant(-3)}) {
        if (length.isValid())
            prefs.setSlideLength(length.toInt());
        EXPECT_FLOAT_EQ(editor.getSlideShowExtProp_SlideDuration(), 5.0f) << length.toInt();
    }
    prefs.setSlideLength(8);
    EXPECT_FLOAT_EQ(editor.getSlideShowExtProp_SlideDuration(), 8.0f);
    EXPECT_EQ(editor.getSlideShowExtProp_LastAudioMode(), 0);
    EXPECT_TRUE(editor.getSlideShowExtProp_ThumbSize()) << "small thumbnails unless chosen otherwise";

    // Stored: per slideshow, and not an undo step.
    const size_t steps = undoSteps();
    editor.setSlideShowExtProp_Pause(true);
    editor.setSlideShowExtProp_SlideDuration(3.5f);
    editor.setSlideShowExtProp_LastAudioMode(2);
    editor.setSlideShowExtProp_ThumbSize(false);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(undoSteps(), steps) << "settings are no undo steps";
    EXPECT_TRUE(editor.getSlideShowExtProp_Pause());
    EXPECT_TRUE(prefs.getSlideShowManualAdvanceFlag()) << "the pause becomes the default as well";
    prefs.setSlideShowManualAdvanceFlag(false);
    EXPECT_TRUE(editor.getSlideShowExtProp_Pause()) << "the slideshow keeps its own";
    EXPECT_FLOAT_EQ(editor.getSlideShowExtProp_SlideDuration(), 3.5f);
    EXPECT_EQ(editor.getSlideShowExtProp_LastAudioMode(), 2);
    EXPECT_FALSE(editor.getSlideShowExtProp_ThumbSize());
    EXPECT_FALSE(prefs.getSlideSmallThumbnailSizeFlag());

    // Another slideshow has none of them.
    VEZIProjectSlideShowEditorModule other;
    other.setProject(project);
    other.setTrackOID(DVDDiskInterface(*project).newTrack(~0u, true));
    EXPECT_FALSE(other.getSlideShowExtProp_Pause());
    EXPECT_EQ(other.getSlideShowExtProp_LastAudioMode(), 0);

    // Saved: the three dictionaries, read back by an independent reader.
    const QString bundle = path(QStringLiteral("Slides.qavproj"));
    panels->savePaths.push_back(bundle);
    ASSERT_TRUE(document->saveDocumentAs());
    const QString xml = slideEditorStatePlistXml(DVDProjectBundle::resourceItemPath(document->fileName(), DVDProjectBundle::kObjectDataB));
    ASSERT_FALSE(xml.isEmpty()) << "plistutil could not read the saved project";
    for (const char* text : {"QAV:SlideShowEditor:Pause", "QAV:SlideShowEditor:SlideDuration",
                             "QAV:SlideShowEditor:SlideLastAudioMode", "<key>Pause</key>", "<key>SlideDuration</key>",
                             "<key>SlideLastAudioMode</key>"})
        EXPECT_TRUE(xml.contains(QString::fromLatin1(text))) << text;
}

// A table that adopts the protocol, with answers set by the test.
class SlideTable : public QTableView, public QAVSlideShowTableViewProtocol {
public:
    bool canHighlightCell(const QStyledItemDelegate*) const override { return highlight; }
    bool hasTransitionInCellFrame(const QRectF&) const override { return transition; }
    bool highlight = true;
    bool transition = true;
};

TEST_F(SlideShowEditorStateTest, TheBadgeTakesClicksOnItsOpaquePixelsOnlyInTheChosenSize)
{
    // The alpha threshold, on a bitmap made by hand: 25 is transparent, 26 opaque.
    QImage bitmap(4, 3, QImage::Format_ARGB32);
    bitmap.fill(Qt::transparent);
    bitmap.setPixel(1, 2, qRgba(10, 20, 30, 25));
    bitmap.setPixel(2, 2, qRgba(10, 20, 30, 26));
    EXPECT_FALSE(SlideShowTableViewImageCell::shouldAcceptClickForPoint(QPointF(1.9, 2.7), bitmap));
    EXPECT_TRUE(SlideShowTableViewImageCell::shouldAcceptClickForPoint(QPointF(2.2, 2.0), bitmap)) << "truncated to (2, 2)";
    EXPECT_FALSE(SlideShowTableViewImageCell::shouldAcceptClickForPoint(QPointF(9, 9), bitmap)) << "outside the bitmap";

    SlideShowTableViewImageCell cell;
    VEZIUserPreferences prefs;
    for (int sizeSetting : {0, 1}) {
        prefs.setSlideshowThumbnailImageSize(sizeSetting);
        const QPixmap badge = cell._badgeImage();
        ASSERT_FALSE(badge.isNull()) << sizeSetting;
        EXPECT_EQ(badge.toImage(), KestraneTheme::image(sizeSetting ? KestraneTheme::kSlideBadgeLarge : KestraneTheme::kSlideBadgeSmall, 0).toImage());
        const QRectF frame(10, 20, 120, 90);
        const QRectF area = SlideShowTableViewImageCell::badgeRect(frame, QSizeF(badge.size()));
        EXPECT_EQ(area.bottomRight(), frame.bottomRight()) << "the badge sits in the bottom-right corner";
        const QImage pixels = badge.toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_GT(qAlpha(pixels.pixel(pixels.width() / 2, pixels.height() / 2)), 25);
        ASSERT_LE(qAlpha(pixels.pixel(0, 0)), 25) << "the glyph's corner is clear";
        EXPECT_EQ(cell.hitTest(area.center(), frame, nullptr), SlideShowTableViewImageCell::kBadge) << sizeSetting;
        EXPECT_EQ(cell.hitTest(area.topLeft() + QPointF(0.2, 0.2), frame, nullptr), SlideShowTableViewImageCell::kContent)
            << "a clear pixel of the badge";
        EXPECT_EQ(cell.hitTest(frame.center() - QPointF(40, 20), frame, nullptr), SlideShowTableViewImageCell::kContent);
        EXPECT_EQ(cell.hitTest(frame.topLeft() - QPointF(1, 0), frame, nullptr), SlideShowTableViewImageCell::kOutside);
        EXPECT_EQ(cell.hitTest(frame.bottomRight() + QPointF(1, 1), frame, nullptr), SlideShowTableViewImageCell::kOutside);
    }
    const int large = cell._badgeImage().width();
    prefs.setSlideshowThumbnailImageSize(0);
    EXPECT_GT(large, cell._badgeImage().width()) << "the large glyph is larger";

    // Drawn: the badge over the picture's corner only when the slide has a transition.
    SlideTable table;
    QPixmap picture(40, 30);
    picture.fill(QColor(0, 160, 0));
    const QRectF frame(0, 0, 120, 90);
    const QRectF inner = SlideShowTableViewImageCell::pictureRect(frame);
    EXPECT_EQ(inner, QRectF(3, 2, 114, 86));
    const QSizeF glyph = QSizeF(cell._badgeImage().size());
    const QPoint badgeCentre = SlideShowTableViewImageCell::badgeRect(inner, glyph).center().toPoint();
    for (bool transition : {false, true}) {
        table.transition = transition;
        QImage canvas(120, 90, QImage::Format_ARGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        cell.drawInteriorWithFrame(&painter, frame, picture, &table);
        painter.end();
        EXPECT_EQ(canvas.pixel(40, 40), qRgb(0, 160, 0)) << "the picture fills the inset frame";
        EXPECT_EQ(canvas.pixel(badgeCentre) != qRgb(0, 160, 0), transition) << transition;
    }
}

TEST(SlideShowTableCells, ACellThatMayNotHighlightDrawsItsSelectedRowPlain)
{
    SlideTable table;
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole);
    model.setData(model.index(0, 0), QStringLiteral("never shown"), Qt::DisplayRole);
    table.setModel(&model);
    SlideShowTableViewButtonCell cell;
    EXPECT_FALSE(cell._hasTitle());
    const auto render = [&](bool highlight) {
        table.highlight = highlight;
        QStyleOptionViewItem option;
        option.initFrom(table.viewport());
        option.widget = table.viewport();
        option.rect = QRect(0, 0, 80, 20);
        option.state |= QStyle::State_Selected | QStyle::State_Enabled | QStyle::State_Active;
        option.showDecorationSelected = true; // a whole-row selection, as the slideshow table shows it
        option.palette.setColor(QPalette::Highlight, QColor(255, 0, 0));
        option.palette.setColor(QPalette::Base, Qt::white);
        QImage canvas(80, 20, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        cell.paint(&painter, option, model.index(0, 0));
        return canvas;
    };
    const auto highlightPixels = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixel(x, y) == qRgb(255, 0, 0);
        return count;
    };
    EXPECT_EQ(highlightPixels(render(false)), 0) << "no highlight in a cell that may not draw it";
    EXPECT_GT(highlightPixels(render(true)), 0) << "the highlight otherwise";
}

} // namespace

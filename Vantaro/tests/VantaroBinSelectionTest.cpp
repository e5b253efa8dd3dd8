// The inspector and the assets bin in the program's window, with keys through the window system
// (xdotool): a picture, a movie and a sound renamed in the inspector's name field show their new name
// in the bin; an asset deleted in the bin leaves the inspector, which shows what is selected then.
#include "ProgramWindowFixture.h"

#include "Application/VEZIAppDelegate.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Glaze/Glaze.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "InfoPanes/VEZIInfoPaneViewModules.h"
#include "VEZIProjectBinModule.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectWorkspaceModule.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QTest>

namespace {

class ProgramInspectorAssets : public ProgramWindowFixture {
protected:
    bool needsXdotool() const override { return true; }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProgramWindowFixture::SetUp());
        if (IsSkipped())
            return;
        bin = dynamic_cast<VEZIProjectBinModule*>(workspace->moduleWithClass(QStringLiteral("VEZIProjectBinModule")));
        ASSERT_NE(bin, nullptr);
        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(QColor(200, 120, 40));
        const QString still = home.filePath(QStringLiteral("Still.png"));
        ASSERT_TRUE(picture.save(still));
        const QString sound = home.filePath(QStringLiteral("Tone.wav"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=2",
                                                "-ar", "48000", "-ac", "2", sound});
        ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
        picture_ = importFile(still);
        movie = importMovie(30, false);
        sound_ = importFile(sound);
        ASSERT_TRUE(isValidOID(picture_) && isValidOID(movie) && isValidOID(sound_));
        programRunUntilIdle();
        ASSERT_TRUE(programWaitFor([&] { return bin->outlineView()->isVisible() && rowName(sound_) == QStringLiteral("Tone.wav"); }))
            << rowName(sound_).toStdString();
    }
    static void xdotool(const QStringList& arguments)
    {
        QProcess run;
        run.start(QStringLiteral("xdotool"), arguments);
        ASSERT_TRUE(run.waitForFinished(10000));
        programRunUntilIdle();
    }
    // The name the bin's row of the asset shows.
    QString rowName(DVDOID asset) const
    {
        const QModelIndex index = bin->indexForOID(asset);
        return index.isValid() ? index.data(Qt::DisplayRole).toString() : QString();
    }
    // The asset's row clicked in the bin, as the mouse does it.
    void clickRow(DVDOID asset)
    {
        QAbstractItemView* view = bin->outlineView();
        const QModelIndex index = bin->indexForOID(asset);
        ASSERT_TRUE(index.isValid());
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(view->visualRect(index).left() + 5, view->visualRect(index).center().y()));
        programRunUntilIdle();
    }
    VEZIInspectorControllerModule& openInspector()
    {
        VEZIInspectorControllerModule& inspector = VEZIInspectorControllerModule::sharedInstance();
        if (!inspector.isVisible())
            inspector.toggleWindow();
        EXPECT_TRUE(programWaitFor([&] { return inspector.isVisible(); }));
        programRunUntilIdle();
        return inspector;
    }
    // The inspector's name field of what it shows.
    static Glaze::TextField* nameField(QWidget* panel)
    {
        for (Glaze::TextField* f : panel->findChildren<Glaze::TextField*>(QStringLiteral("Name")))
            if (f->isVisible())
                return f;
        return nullptr;
    }
    static DVDOID shown(VEZIInspectorControllerModule& inspector)
    {
        return inspector.mainView() ? inspector.mainView()->oid() : 0;
    }

    VEZIProjectBinModule* bin = nullptr;
    DVDOID picture_ = 0, movie = 0, sound_ = 0;
};

TEST_F(ProgramInspectorAssets, ANameTypedInTheInspectorShowsInTheBin)
{
    VEZIInspectorControllerModule& inspector = openInspector();
    QWidget* panel = inspector.window();
    MethodsFromInterfaceLayer layer(*document->project());
    // The edit ends with Return, or with a click on the bin below its rows (the keyboard goes there).
    const struct {
        const char* kind;
        DVDOID asset;
        QString name;
        bool byClick;
    } cases[] = {{"picture", picture_, QStringLiteral("Sunset"), false},
                 {"movie", movie, QStringLiteral("Holiday"), false},
                 {"sound", sound_, QStringLiteral("Song"), false},
                 {"picture, ended by a click", picture_, QStringLiteral("Dusk"), true},
                 {"sound, ended by a click", sound_, QStringLiteral("Tune"), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        ASSERT_NO_FATAL_FAILURE(clickRow(c.asset));
        ASSERT_TRUE(programWaitFor([&] { return shown(inspector) == c.asset; })) << "the inspector shows the selected asset";
        Glaze::TextField* field = nullptr;
        ASSERT_TRUE(programWaitFor([&] { return (field = nameField(panel)) != nullptr; }));
        panel->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
        field->setFocus();
        ASSERT_TRUE(programWaitFor([&] { return field->hasFocus(); }));
        xdotool({"key", "ctrl+a"});
        xdotool({"type", "--delay", "30", c.name});
        if (c.byClick) {
            QAbstractItemView* view = bin->outlineView();
            const QPoint below = view->viewport()->mapToGlobal(QPoint(view->viewport()->width() / 2, view->viewport()->height() - 10));
            xdotool({"mousemove", QString::number(below.x()), QString::number(below.y()), "click", "1"});
        } else {
            xdotool({"key", "Return"});
        }
        ASSERT_TRUE(programWaitFor([&] { return layer.getPropertyName(c.asset) == c.name; }))
            << "the name is stored: " << layer.getPropertyName(c.asset).toStdString();
        EXPECT_TRUE(programWaitFor([&] { return rowName(c.asset) == c.name; }, 3000))
            << "the bin shows " << rowName(c.asset).toStdString();
    }
}

TEST_F(ProgramInspectorAssets, AnAssetDeletedInTheBinLeavesTheInspector)
{
    VEZIInspectorControllerModule& inspector = openInspector();
    for (DVDOID asset : {picture_, movie}) {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        ASSERT_NO_FATAL_FAILURE(clickRow(asset));
        ASSERT_TRUE(programWaitFor([&] { return shown(inspector) == asset; })) << "the inspector shows the selected asset";
        bin->outlineView()->setFocus();
        ASSERT_TRUE(programWaitFor([&] { return bin->outlineView()->hasFocus(); }));
        xdotool({"key", "Delete"});
        ASSERT_TRUE(programWaitFor([&] { return !bin->indexForOID(asset).isValid(); }, 5000)) << "Delete removes it";
        EXPECT_TRUE(programWaitFor([&] { return shown(inspector) != asset; })) << "the inspector no longer shows the deleted asset";
        programRunUntilIdle();
        const QList<DVDOID> selected = bin->selectedObjects();
        const DVDOID now = shown(inspector);
        EXPECT_TRUE(selected.isEmpty() ? !isValidOID(now) || !selected.contains(now) : selected.contains(now))
            << "the inspector shows the bin's selection";
        if (!selected.isEmpty())
            EXPECT_EQ(now, selected.last());
    }
}

} // namespace

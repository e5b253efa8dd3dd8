#include <QTemporaryDir>
#include <QTextEdit>

#include "ShellTestSupport.h"
#include "MovieTestSupport.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDAssetScheduler.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Utilities/VEZIProgress.h"
#include "Utilities/VEZIProgressViews.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QProgressBar>
#include <QVBoxLayout>

#include <optional>

namespace {

QString outputFolder()
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../test-output");
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

// A widget that draws one progress cell into a row, as the bin's status column does.
class CellRow : public QWidget {
public:
    CellRow(ProgressIndicatorCell& cell, VEZIProject& project) : m_cell(cell), m_project(project)
    {
        setFixedSize(180, 18);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Base));
        m_cell.drawInteriorWithFrame(p, rect().adjusted(2, 1, -2, -1), this, m_project);
    }

private:
    ProgressIndicatorCell& m_cell;
    VEZIProject& m_project;
};

class ProgressCellDrawingTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        controller().newDocument();
        document = controller().currentDocument();
        ASSERT_NE(document, nullptr);
        project = document->project();
    }
    // An MPEG-2 stream in the bin, not parsed yet: it must be parsed before use.
    DVDAsset* addStream()
    {
        const QString m2v = path(QStringLiteral("movie.m2v"));
        if (!MovieTestSupport::makeMPEG2(m2v, 15))
            return nullptr;
        DVDOID asset = 0, unused = 0;
        DVDAssetFolderInterface(*project).newAssetInMainFolder(m2v, &asset, &unused, 0, 0, false);
        return dynamic_cast<DVDAsset*>(MethodsFromInterfaceLayer(*project).getDataObject(asset));
    }

    VEZIProjectDocument* document = nullptr;
    VEZIProject* project = nullptr;
};

} // namespace

// The cell shows its title and bar while its asset is being parsed, and its status image once
// the asset is ready; the bar leaves the view then.
TEST_F(ProgressCellDrawingTest, ProgressFormWhileParsingThenTheStatusImage)
{
    // The parse is held until the cell has been drawn once: a quick parse must not end before it.
    auto* assets = dynamic_cast<DVDAssetArray*>(project->getDVDAssetArray());
    ASSERT_NE(assets, nullptr);
    std::optional<DVDAssetScheduler::PauseScope> held(std::in_place, assets->getAssetScheduler());
    DVDAsset* asset = addStream();
    ASSERT_NE(asset, nullptr);
    ASSERT_TRUE(asset->ofTypeThatMustBeParsed());
    ASSERT_FALSE(asset->ofTypeThatMustBeEncoded());

    ProgressTableColumn column(QStringLiteral("Status"));
    ProgressIndicatorCell* cell = column.dataCellForObject(*project, asset->getID());
    ASSERT_NE(cell, nullptr);
    QImage status(12, 12, QImage::Format_ARGB32);
    status.fill(Qt::darkGreen);
    cell->setObjectValue(status);
    EXPECT_EQ(cell->image(), status) << "an image value becomes the status image";

    QWidget view;
    QImage canvas(180, 18, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    ASSERT_FALSE(asset->isReadyForUse());
    {
        QPainter p(&canvas);
        cell->drawInteriorWithFrame(p, canvas.rect(), &view, *project);
    }
    ASSERT_NE(cell->getProgressbar(), nullptr);
    EXPECT_EQ(cell->getProgressbar()->parentWidget(), &view);
    EXPECT_GT(cell->getProgressbar()->geometry().x(), 0) << "the bar follows the title";
    EXPECT_EQ(cell->getProgressbar()->geometry().height(), 16);
    held.reset();
    MovieTestSupport::waitUntilParsed(*asset);
    ASSERT_TRUE(asset->isReadyForUse());
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        cell->drawInteriorWithFrame(p, canvas.rect(), &view, *project);
    }
    EXPECT_EQ(cell->getProgressbar(), nullptr) << "a ready asset shows its image, not a bar";
    EXPECT_EQ(canvas.pixelColor(90, 9), QColor(Qt::darkGreen)) << "the status image is centred in the cell";
}

// The rules of the progress form for the encoding modes (a table of asset states).
TEST_F(ProgressCellDrawingTest, ProgressFormRules)
{
    DVDAsset* asset = addStream();
    ASSERT_NE(asset, nullptr);
    MovieTestSupport::waitUntilParsed(*asset);
    ASSERT_TRUE(asset->isReadyForUse());
    for (int mode : {0, 1, 2})
        for (bool allowed : {true, false})
            EXPECT_FALSE(ProgressIndicatorCell::showsProgressForm(*asset, mode, allowed)) << mode << allowed;
}

// A picture of the meter (a quarter full), a progress cell and the progress panel at a third,
// for looking at.
TEST_F(ProgressCellDrawingTest, ScreenshotOfTheMeterAndProgressViews)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Progress views"));
    auto* layout = new QVBoxLayout(&window);
    auto* meter = new MeterView;
    meter->setMinValue(0);
    meter->setMaxValue(4.7e9);
    meter->setDoubleValue(1.2e9);
    meter->setFixedSize(204, 14);
    layout->addWidget(meter);
    EXPECT_NEAR(meter->fillWidth(204) / 200.0, 0.255, 0.001);

    DVDAsset* asset = addStream();
    ASSERT_NE(asset, nullptr);
    ProgressTableColumn column(QStringLiteral("Status"));
    ProgressIndicatorCell* cell = column.dataCellForObject(*project, asset->getID());
    ASSERT_NE(cell, nullptr);
    cell->setDoubleValue(40);
    auto* row = new CellRow(*cell, *project);
    layout->addWidget(row);
    window.resize(240, 80);
    window.show();
    QCoreApplication::processEvents();

    VEZIProgress panel;
    panel.showWithCancelButton(true);
    panel.setText1(QStringLiteral("Encoding movie.m2v"));
    panel.incrementProgress(1, 3);
    EXPECT_NEAR(panel.progressValue(), 33.333, 0.01);

    const QImage views = window.grab().toImage();
    const QImage progress = panel.grab().toImage();
    QImage both(std::max(views.width(), progress.width()), views.height() + progress.height(), QImage::Format_ARGB32);
    both.fill(Qt::white);
    {
        QPainter p(&both);
        p.drawImage(0, 0, views);
        p.drawImage(0, views.height(), progress);
    }
    const QString file = QDir(outputFolder()).filePath(QStringLiteral("progress-views.png"));
    ASSERT_TRUE(both.save(file)) << file.toStdString();
    // The meter's fill (highlight colour) stops about a quarter of the way along.
    const QImage meterPicture = meter->grab().toImage();
    const QColor fill = meter->palette().color(QPalette::Highlight);
    EXPECT_EQ(meterPicture.pixelColor(30, 7), fill);
    EXPECT_NE(meterPicture.pixelColor(120, 7), fill);
    panel.close();
}

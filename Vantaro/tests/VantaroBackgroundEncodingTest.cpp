// Background encoding in the running program with its encoder servers: the encoding-mode preference
// takes effect on the assets already imported the moment it changes, and the assets pane shows how
// far an asset's encode has come in the asset's own row.
#include "ProgramWindowFixture.h"

#include <QDialog> // before the bin's header, whose progress window holds one

#include "Application/VEZIAppDelegate.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "NorvSupport/NorvInterface/NorvExtendedOutlineView.h"
#include "Preferences/VEZIPreferences.h"
#include "Preferences/VEZIPreferencesPane.h"
#include "VEZIProjectBinModule.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectWorkspaceModule.h"

#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QRegularExpression>

namespace {

class ProgramBackgroundEncoding : public ProgramWindowFixture {
protected:
    bool startsEncoderServers() const override { return true; }

    // The mode chosen in Preferences > Encoding and applied, as the author does it.
    void chooseEncodingMode(int mode)
    {
        VEZIPreferences::showSharedPreferences();
        VEZIPreferences* preferences = VEZIPreferences::sharedPreferences();
        ASSERT_NE(preferences, nullptr);
        preferences->selectPaneWithIdentifier(QStringLiteral("VEZIEncodingPrefsModule"));
        ASSERT_NE(preferences->selectedPane(), nullptr);
        auto* cell = preferences->selectedPane()->view()->findChild<QRadioButton*>(QStringLiteral("m_encodingModeMatrix%1").arg(mode));
        ASSERT_NE(cell, nullptr);
        cell->click();
        ASSERT_TRUE(preferences->applyButton()->isEnabled());
        preferences->applyButton()->click();
        ASSERT_EQ(VEZIUserPreferences().getEncodingMode(), mode);
    }

    // What the assets pane's row of the asset shows in its status column: the text, or "" for the
    // status image.
    QString statusText(DVDOID asset)
    {
        auto* bin = dynamic_cast<VEZIProjectBinModule*>(workspace->moduleWithClass(QStringLiteral("VEZIProjectBinModule")));
        if (!bin || !bin->outlineView())
            return QStringLiteral("<no assets pane>");
        QAbstractItemModel* model = bin->outlineView()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex name = model->index(row, 0);
            if (model->data(name, NorvItemIdentityRole).toULongLong() != asset)
                continue;
            for (int column = 0; column < model->columnCount(); ++column)
                if (model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() ==
                    model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString())
                    return model->data(model->index(row, column), Qt::DisplayRole).toString();
        }
        return QStringLiteral("<no row>");
    }
};

} // namespace

TEST_F(ProgramBackgroundEncoding, SwitchingTheModeStartsAndStopsEncodesAtOnceAndTheRowShowsTheirProgress)
{
    ASSERT_EQ(VEZIUserPreferences().getEncodingMode(), 1) << "encoding when the disc is built, by default";
    const QString movie = home.filePath(QStringLiteral("phone.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001:duration=8",
                                            "-c:v", "libx264", "-pix_fmt", "yuv420p", movie});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0) << ffmpeg.readAllStandardError().toStdString();
    VEZIProject& project = *document->project();
    DVDOID id = 0, unused = 0;
    DVDAssetFolderInterface(project).newAssetInMainFolder(movie, &id, &unused, 0, 0, false);
    auto* asset = dynamic_cast<DVDVimoVideoAsset*>(MethodsFromInterfaceLayer(project).getDataObject(id));
    ASSERT_NE(asset, nullptr);
    // Its parse step, which asks for a background encode.
    asset->doParse();
    // What the parse set off is done and drawn: the window's picture holds still.
    ASSERT_TRUE(programAwait("the window holds still after the parse", [&] { return programWaitForStillPicture(window, {}, 1000); }));
    EXPECT_FALSE(asset->getIsAssetEncodingInProgress());
    EXPECT_FALSE(asset->getAssetIsEncoded());

    // Background encoding switched on in the preferences: the imported movie is
    // encoded now, and while it is, its row shows the percentage the encoder reports.
    ASSERT_NO_FATAL_FAILURE(chooseEncodingMode(0));
    ASSERT_TRUE(programWaitFor([&] { return asset->getIsAssetEncodingInProgress(); }, 20000));
    // Switched off again: the encode stops; on: it goes on.
    ASSERT_NO_FATAL_FAILURE(chooseEncodingMode(1));
    EXPECT_TRUE(programWaitFor([&] { return !asset->getIsAssetEncodingInProgress(); }, 20000));
    EXPECT_FALSE(asset->getAssetIsEncoded());
    EXPECT_EQ(statusText(id), QString());
    ASSERT_NO_FATAL_FAILURE(chooseEncodingMode(0));
    int shown = 0;
    uint32_t furthest = 0;
    QStringList wrong;
    ASSERT_TRUE(programWaitFor(
        [&] {
            const bool running = asset->getIsAssetEncodingInProgress() && !asset->getAssetIsEncoded();
            const QString text = statusText(id);
            if (running) {
                const QString expected = QStringLiteral("%1%").arg(std::min<uint32_t>(asset->getPercentEncoded(), 99));
                if (text != expected) {
                    if (wrong.size() < 5)
                        wrong << text + u'/' + expected;
                } else if (furthest = std::max(furthest, asset->getPercentEncoded()); ++shown == 3) {
                    window->grab().save(programTestOutputFolder() + QStringLiteral("/background-encoding.png"));
                }
            }
            return asset->getAssetIsEncoded();
        },
        300000))
        << "the encode did not end";
    EXPECT_GT(shown, 0);
    EXPECT_GT(furthest, 0u) << "the encoder's progress reached the row";
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u' ').toStdString();
    // Done: the row shows its status image again.
    EXPECT_TRUE(programWaitFor([&] { return statusText(id).isEmpty(); })) << statusText(id).toStdString();
    VEZIUserPreferences().setEncodingMode(1);
}

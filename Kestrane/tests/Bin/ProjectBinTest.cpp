// The assets bin as the author uses it: importing a folder tree behind the progress window
// (folders per directory, hidden files skipped, a cancel keeps what was made, volume roots and
// files that cannot become assets reported), the display order of folders and assets, renaming
// (an empty name keeps the old one, a long hold starts no edit), relinking a folder of missing
// files, the column layout saved with the geometry, and opening with a chosen application.
#include <QTemporaryDir>

#include "../DragTestSupport.h"
#include "../WorkspaceTestSupport.h"

#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/Bundle.h"
#include "Runtime/PropertyList.h"
#include "Utilities/VEZIProjectItem.h"
#include "VEZIProjectBinModule.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include <QDateTime>
#include <QFile>
#include "Preferences/VEZIEncodingPrefsAsset.h"
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include "QAVDialogManager.h"
#include "Runtime/NotificationCenter.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QStyle>
#include <cmath>
#include <QStyledItemDelegate>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QMenu>
#include <QProcess>
#include <QUrl>
#include <QKeyEvent>
#include <QDesktopServices>
#include <QTextBrowser>
#include <QTest>
#include <QVBoxLayout>

namespace {

class ProjectBinTest : public WorkspaceFixture {
protected:
    void SetUp() override
    {
        WorkspaceFixture::SetUp();
        project = document->project();
        host = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(host.get());
        bin = new VEZIProjectBinModule;
        bin->setProjectDocument(document);
        layout->addWidget(bin->view());
        host->resize(900, 500);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }
    void TearDown() override
    {
        bin->setProjectDocument(nullptr);
        delete bin;
        host.reset();
        WorkspaceFixture::TearDown();
    }
    static void drain()
    {
        auto& queue = Platform::EndOfTurnQueue::instance();
        for (int turn = 0; turn < 8 && queue.pendingCount() > 0; ++turn)
            queue.drain();
    }
    // A small picture file at path (directories made as needed).
    static void picture(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(path, "PNG")) << path.toStdString();
    }
    void importAndWait(const QStringList& paths, DVDOID folder = 0)
    {
        bin->importFiles(paths, folder);
        bin->runScheduledImport(); // without waiting for the short delay
        drain();
    }
    // A movie made by ffmpeg (lavfi source, then its options) and imported; its video's id, 0 when none.
    DVDOID importMovie(const char* name, const QStringList& sourceAndOptions)
    {
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-y", "-f", "lavfi", "-i"} + sourceAndOptions +
                                   QStringList{path(QString::fromLatin1(name))});
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
            return 0;
        importAndWait({path(QString::fromLatin1(name))});
        for (DVDOID oid : bin->lastImportedObjects())
            if (MethodsFromInterfaceLayer(*project).getClassID(oid) == eDVDVideoAsset_CLASSID)
                return oid;
        return 0;
    }
    QString nameOf(DVDOID oid) const { return MethodsFromInterfaceLayer(*project).getPropertyName(oid); }
    QList<DVDOID> children(DVDOID folder) const
    {
        MethodsFromInterfaceLayer ui(*project);
        QList<DVDOID> list;
        for (uint32_t i = 0; i < ui.getNumChildren(folder); ++i)
            list << ui.getNthChildID(folder, i);
        return list;
    }
    DVDOID root() const { return DVDAssetFolderInterface(*project).getMainAssetFolderID(); }
    DVDOID childNamed(DVDOID folder, const QString& name) const
    {
        for (DVDOID c : children(folder))
            if (nameOf(c) == name)
                return c;
        return 0;
    }
    KorrelUndoManager& undo() const { return *project->getUndoManager()->getKorrelUndoManager(); }

    VEZIProject* project = nullptr;
    std::unique_ptr<QWidget> host;
    VEZIProjectBinModule* bin = nullptr;
};

// The import panel's choice of a folder tree: one asset folder per directory, named as the
// directory, with the files inside; hidden files are neither imported nor reported; the files are
// selected and their folders expanded.
TEST_F(ProjectBinTest, ImportingAFolderTreeMakesOneFolderPerDirectory)
{
    const QString tree = path("Footage");
    picture(tree + "/a.png");
    picture(tree + "/.hidden.png");
    picture(tree + "/Stills/b.png");
    picture(tree + "/Stills/c.png");
    picture(tree + "/Stills/.cache/d.png");
    panels->filePanelResults.push_back({{tree}, path(QString())});
    bin->importAsset();
    ASSERT_EQ(panels->filePanels.size(), 1u);
    EXPECT_TRUE(panels->filePanels[0].allowsFolders) << "the panel takes folders as well as files";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bin->lastImportedObjects().isEmpty(); }, 10000));
    drain();

    const DVDOID footage = childNamed(root(), "Footage");
    ASSERT_TRUE(isValidOID(footage));
    EXPECT_TRUE(MethodsFromInterfaceLayer(*project).isArray(footage));
    const DVDOID stills = childNamed(footage, "Stills");
    ASSERT_TRUE(isValidOID(stills));
    EXPECT_EQ(children(footage).size(), 2) << "a.png and Stills; the hidden file is not imported";
    EXPECT_EQ(children(stills).size(), 2) << "b and c; the hidden directory is skipped whole";
    EXPECT_TRUE(panels->alerts.empty()) << "hidden files are not reported";
    EXPECT_EQ(bin->invalidFileCount(), 0u);

    QList<DVDOID> selected = bin->selectedObjects();
    std::sort(selected.begin(), selected.end());
    QList<DVDOID> expected;
    for (DVDOID c : children(footage) + children(stills))
        if (!MethodsFromInterfaceLayer(*project).isArray(c))
            expected << c;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(selected, expected) << "the imported files are selected";
    EXPECT_TRUE(bin->outlineView()->isExpanded(bin->indexForOID(footage)));
    EXPECT_TRUE(bin->outlineView()->isExpanded(bin->indexForOID(stills)));
    // The creation ran on the main thread, inside the progress window's loop, and the rows show it.
    EXPECT_EQ(bin->model()->rowCount(QModelIndex()), 1);
}

// The import panel offers what the import reads: a file of every kind made by ffmpeg, under each name
// the panel offers for it, imports, and its name is offered under its kind and under "Movies, sounds and
// pictures" (a program stream .mpg and a camcorder's .m2ts, .mts and .ts among the movies); a disc's VOB
// file, which the import refuses, is not offered.
TEST_F(ProjectBinTest, TheImportPanelOffersWhatTheImportReads)
{
    struct Kind {
        const char* filter; // the key of the kind's filter
        QStringList source; // ffmpeg's input and output options
        QStringList names;  // the extensions the same bytes are offered under
    };
    const QStringList sine{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=0.5"};
    const QStringList frames{"-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001", "-frames:v", "15"};
    const QStringList still{"-f", "lavfi", "-i", "testsrc=size=320x240", "-frames:v", "1"};
    const Kind kinds[] = {
        {"ImportFilterSounds", sine + QStringList{"-c:a", "mp2", "-b:a", "192k", "-f", "mp2"}, {"mp2", "mpa", "m1a"}},
        {"ImportFilterSounds", sine + QStringList{"-c:a", "ac3", "-b:a", "192k", "-f", "ac3"}, {"ac3"}},
        {"ImportFilterSounds", sine + QStringList{"-f", "wav"}, {"wav"}},
        {"ImportFilterSounds", sine + QStringList{"-f", "aiff"}, {"aif", "aiff"}},
        {"ImportFilterSounds", sine + QStringList{"-c:a", "libmp3lame", "-f", "mp3"}, {"mp3", "mpg3"}},
        {"ImportFilterSounds", sine + QStringList{"-c:a", "aac", "-f", "ipod"}, {"m4a", "m4b", "m4p", "mpg4"}},
        {"ImportFilterMovies", frames + QStringList{"-c:v", "mpeg2video", "-b:v", "4M", "-maxrate", "8M", "-bufsize",
                                                    "1835k", "-aspect", "4:3", "-f", "mpeg2video"},
         {"m2v", "mpeg", "m1v", "mpv"}},
        // A program stream of video and sound, and a camcorder's transport streams: movies to encode.
        {"ImportFilterMovies", sine + frames + QStringList{"-c:v", "mpeg2video", "-b:v", "4M", "-aspect", "4:3", "-c:a",
                                                           "ac3", "-f", "vob"},
         {"mpg"}},
        {"ImportFilterMovies", sine + frames + QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                                           "-c:a", "ac3", "-f", "mpegts", "-mpegts_m2ts_mode", "1"},
         {"m2ts", "mts"}},
        {"ImportFilterMovies", sine + frames + QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                                           "-c:a", "ac3", "-f", "mpegts"},
         {"ts"}},
        {"ImportFilterMovies", frames + QStringList{"-c:v", "mpeg4", "-f", "mov"}, {"mov", "mp4", "m4v"}},
        {"ImportFilterMovies", frames + QStringList{"-c:v", "mpeg4", "-f", "avi"}, {"avi"}},
        {"ImportFilterMovies", sine + frames + QStringList{"-c:v", "libx264", "-c:a", "aac", "-f", "matroska"}, {"mkv"}},
        {"ImportFilterMovies", frames + QStringList{"-c:v", "dvvideo", "-pix_fmt", "yuv411p", "-f", "dv"}, {"dv"}},
        {"ImportFilterPictures", still + QStringList{"-c:v", "png", "-f", "image2"}, {"png"}},
        {"ImportFilterPictures", still + QStringList{"-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-f", "image2"}, {"jpg", "jpeg"}},
        {"ImportFilterPictures", still + QStringList{"-c:v", "bmp", "-f", "image2"}, {"bmp"}},
        {"ImportFilterPictures", still + QStringList{"-c:v", "tiff", "-f", "image2"}, {"tif", "tiff"}},
        {"ImportFilterPictures", still + QStringList{"-c:v", "gif", "-f", "gif"}, {"gif"}},
    };
    const QStringList filters = VEZIProjectBinModule::importNameFilters();
    ASSERT_GE(filters.size(), 4);
    // "Title (*.a *.b)": the title's extensions.
    const auto offered = [&filters](const QString& title) {
        for (const QString& filter : filters)
            if (filter.startsWith(title + QStringLiteral(" ("))) {
                QStringList extensions;
                for (const QString& pattern : filter.mid(title.size() + 2).chopped(1).split(u' '))
                    extensions << pattern.mid(2);
                return extensions;
            }
        return QStringList();
    };
    const QString table = QStringLiteral("AssetBin");
    const auto title = [&](const char* key) {
        return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(QString::fromLatin1(key), QString(), table);
    };
    const QStringList media = offered(title("ImportFilterMedia"));
    ASSERT_FALSE(media.isEmpty());

    QStringList made, files;
    for (const Kind& kind : kinds) {
        const QString first = path(QStringLiteral("made.") + kind.names.first());
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-y"} + kind.source + QStringList{first});
        ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0)
            << first.toStdString() << ffmpeg.readAllStandardError().toStdString();
        const QStringList ofKind = offered(title(kind.filter));
        for (const QString& name : kind.names) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_TRUE(ofKind.contains(name)) << "offered as its kind";
            EXPECT_TRUE(media.contains(name)) << "offered among all media";
            const QString file = path(QStringLiteral("made.") + name);
            if (file != first)
                ASSERT_TRUE(QFile::copy(first, file));
            files << file;
            made << name;
        }
    }
    importAndWait(files);
    EXPECT_EQ(bin->invalidFileCount(), 0u) << bin->lastImportFailures().join(u'\n').toStdString();
    EXPECT_GE(bin->lastImportedObjects().size(), files.size());

    // Every kind offered is one a file was made for above, but those no tool here writes.
    const QStringList unmade{"krvn", "ipr", "vimol", "pcm", "dts", "psd"};
    for (const QString& name : media)
        EXPECT_TRUE(made.contains(name) || unmade.contains(name)) << name.toStdString() << " is offered";
    EXPECT_FALSE(media.contains("vob")) << "a DVD program stream is refused";
    for (const char* name : {"pict", "pct", "pdf"})
        EXPECT_FALSE(media.contains(QString::fromLatin1(name))) << name << ": no reader here";
}

// Cancelling in the middle keeps the folders and assets made so far and makes nothing more.
TEST_F(ProjectBinTest, ACancelKeepsWhatWasMade)
{
    const QString tree = path("Many");
    for (int i = 0; i < 8; ++i)
        picture(QStringLiteral("%1/p%2.png").arg(tree).arg(i));
    int added = 0;
    Platform::ObserverGroup observers(&added);
    MethodsFromInterfaceLayer(*project).addDVDClassObserver(
        observers,
        [&](const Platform::Notification&) {
            // The second asset (after the folder) was just made: the author presses Cancel.
            if (++added == 3)
                bin->cancelCalledInProgress(nullptr);
        },
        206, eDVDAssetFolder_CLASSID);
    importAndWait({tree});
    observers.clear();
    const DVDOID many = childNamed(root(), "Many");
    ASSERT_TRUE(isValidOID(many));
    EXPECT_EQ(children(many).size(), 2) << "the two pictures made before the cancel stay";
    EXPECT_EQ(bin->invalidFileCount(), 0u) << "skipped names are no failures";
    EXPECT_TRUE(panels->alerts.empty());
}

// The real import panel, driven by keys: a folder's path typed into the name field and confirmed
// with Return opens that folder in the panel (nothing is imported yet); the file then typed there
// is what gets imported.
TEST_F(ProjectBinTest, ATypedFolderPathOpensTheFolderInThePanel)
{
    class RealPanels : public ScriptedPanels {
    public:
        VEZIFilePanelResult runFilePanel(const VEZIFilePanel& panel) override { return VEZIShellPanels::runFilePanel(panel); }
    };
    VEZIShellPanels::setShared(std::make_shared<RealPanels>());
    const QString folder = path("Shoot");
    picture(folder + "/a.png");
    picture(folder + "/b.png");
    QString shownAfterTypedFolder;
    bool stillOpen = false;
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // An author types into the panel once it has the keyboard. This X server has no window
        // manager to give a new window the focus, and the panel's own request can come late under
        // load; until then its name field has no focus, and the list keeps the folder it selected
        // for the typed path beside the file typed next, so the Return would open the folder again.
        if (!dialog->isActiveWindow()) {
            dialog->activateWindow();
            return;
        }
        poll->stop();
        poll->deleteLater();
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        // Typed: the text as the author's keys leave it (set at once, as the completer's list would
        // take single keys), then Return.
        const auto type = [name](const QString& text) {
            name->setFocus();
            name->setText(text);
            emit name->textEdited(text);
            QTest::keyClick(name, Qt::Key_Return);
            QApplication::processEvents();
        };
        type(folder);
        stillOpen = dialog->isVisible();
        shownAfterTypedFolder = dialog->directory().absolutePath();
        type(QStringLiteral("b.png"));
        if (dialog->isVisible())
            dialog->reject(); // never leave the test waiting on the panel
    });
    poll->start();
    bin->importAsset();
    EXPECT_TRUE(stillOpen) << "Return on a typed folder does not import it";
    EXPECT_EQ(shownAfterTypedFolder, folder);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bin->lastImportedObjects().isEmpty(); }, 10000));
    drain();
    EXPECT_FALSE(isValidOID(childNamed(root(), "Shoot"))) << "no folder asset was made";
    ASSERT_EQ(children(root()).size(), 1);
    EXPECT_TRUE(nameOf(children(root()).first()).startsWith("b")) << nameOf(children(root()).first()).toStdString();
}

// Names typed into the real import panel: a camcorder's transport stream (.m2ts, H.264 with AC-3), which
// the panel offers, is imported with its sound; a disc's VOB file, which it does not offer, is refused in
// an alert that names the file and the reason, and the project log keeps the same line.
TEST_F(ProjectBinTest, ANameTypedIntoTheImportPanelIsImportedOrRefusedWithItsReason)
{
    class RealPanels : public ScriptedPanels {
    public:
        VEZIFilePanelResult runFilePanel(const VEZIFilePanel& panel) override { return VEZIShellPanels::runFilePanel(panel); }
    };
    auto real = std::make_shared<RealPanels>();
    VEZIShellPanels::setShared(real);
    const auto make = [&](const QString& file, const QStringList& arguments) {
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-y"} + arguments + QStringList{file});
        return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
    };
    const QString camera = path("clip.m2ts");
    ASSERT_TRUE(make(camera, {"-f", "lavfi", "-i", "testsrc=size=1280x720:rate=30000/1001:duration=0.5", "-f", "lavfi",
                              "-i", "sine=frequency=440:sample_rate=48000:duration=0.5", "-c:v", "libx264", "-preset",
                              "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "ac3", "-f", "mpegts", "-mpegts_m2ts_mode", "1"}));
    const QString vob = path("VTS_01_1.VOB");
    ASSERT_TRUE(make(vob, {"-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001", "-frames:v", "15", "-c:v",
                           "mpeg2video", "-f", "vob"}));
    QStringList logged;
    Platform::ObserverGroup observers{this};
    observers.add(Platform::NotificationCenter::defaultCenter(), VEZIBuildDidProduceOutputNotification, nullptr,
                  [&](const Platform::Notification& note) {
                      logged << note.userInfo.value(QStringLiteral("OutputText")).toString();
                  });
    // The name typed into the panel's field, then Return, once the panel has the keyboard.
    const auto typeInPanel = [&](const QString& typed) {
        auto* poll = new QTimer;
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, typed] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            if (!dialog->isActiveWindow()) {
                dialog->activateWindow();
                return;
            }
            poll->stop();
            poll->deleteLater();
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setFocus();
            name->setText(typed);
            emit name->textEdited(typed);
            QTest::keyClick(name, Qt::Key_Return);
            QApplication::processEvents();
            if (dialog->isVisible())
                dialog->reject(); // never leave the test waiting on the panel
        });
        poll->start();
        bin->importAsset();
    };

    typeInPanel(camera);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bin->lastImportedObjects().size() >= 2; }, 20000));
    drain();
    MethodsFromInterfaceLayer ui(*project);
    int videos = 0, sounds = 0;
    for (DVDOID oid : bin->lastImportedObjects()) {
        videos += ui.getClassID(oid) == eDVDVideoAsset_CLASSID;
        sounds += ui.getClassID(oid) == eDVDAudioAsset_CLASSID;
    }
    EXPECT_EQ(videos, 1) << "the camcorder's movie";
    EXPECT_EQ(sounds, 1) << "and its sound";
    EXPECT_TRUE(real->alerts.empty()) << real->alerts.front().message.toStdString();

    typeInPanel(vob);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !real->alerts.empty(); }, 20000));
    drain();
    ASSERT_EQ(real->alerts.size(), 1u);
    const QString message = real->alerts[0].message;
    EXPECT_TRUE(message.contains("VTS_01_1.VOB")) << message.toStdString();
    EXPECT_TRUE(message.contains("VOB file")) << message.toStdString();
    EXPECT_TRUE(message.contains("not imported")) << message.toStdString();
    const auto named = std::find_if(logged.begin(), logged.end(), [](const QString& line) {
        return line.contains("VTS_01_1.VOB") && line.contains("VOB file");
    });
    EXPECT_NE(named, logged.end()) << logged.join(u'\n').toStdString();
    EXPECT_EQ(children(root()).size(), 2) << "nothing was made of the VOB file";
}

// What an import reports instead of importing: a volume's root stops everything; files that
// cannot become assets are counted, one alert at the end.
TEST_F(ProjectBinTest, VolumeRootsAndUnusableFilesAreReported)
{
    QFile junk(path("notes.qqq"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not media");
    junk.close();
    QFile junk2(path("more.qqq"));
    ASSERT_TRUE(junk2.open(QIODevice::WriteOnly));
    junk2.write("neither");
    junk2.close();
    QFile parfile(path("render.parfile"));
    ASSERT_TRUE(parfile.open(QIODevice::WriteOnly));
    parfile.close();
    struct Case {
        const char* name;
        QStringList paths;
        QString alertContains;
        int made;
    };
    const Case cases[] = {
        {"volume root", {QStringLiteral("/")}, QStringLiteral("cannot be imported as a whole"), 0},
        {"one file that is no media", {path("notes.qqq")}, QString(), 0},
        {"two files", {path("notes.qqq"), path("more.qqq")}, QStringLiteral("2 files could not"), 0},
        {"the render-file extension", {path("render.parfile")}, QStringLiteral("A file could not be imported"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panels->alerts.clear();
        const int before = int(children(root()).size());
        importAndWait(c.paths);
        ASSERT_EQ(panels->alerts.size(), 1u) << "one alert";
        EXPECT_EQ(panels->alerts[0].title, "Import Assets");
        if (!c.alertContains.isEmpty())
            EXPECT_TRUE(panels->alerts[0].message.contains(c.alertContains)) << panels->alerts[0].message.toStdString();
        else
            EXPECT_FALSE(panels->alerts[0].message.isEmpty()) << "the creation's own error";
        EXPECT_EQ(int(children(root()).size()) - before, c.made);
    }
}

// Movie files the import panel offers that hold nothing the program can take are refused one by one, the
// alert and the project log naming each and why, and nothing is added: a video codec no decoder reads
// (an .avi's stream of an unknown four-character code, set by hand), or only subtitles (.mkv, .mp4).
TEST_F(ProjectBinTest, MoviesOfNothingTheProgramTakesAreRefusedWithTheirReasons)
{
    const QString subtitles = path("lines.srt");
    {
        QFile srt(subtitles);
        ASSERT_TRUE(srt.open(QIODevice::WriteOnly));
        srt.write("1\n00:00:00,000 --> 00:00:01,500\nHello\n\n");
    }
    const auto make = [&](const QString& out, const QStringList& arguments) {
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-y"} + arguments + QStringList{out});
        ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0)
            << out.toStdString() << ffmpeg.readAllStandardError().toStdString();
    };
    make(path("unknown_codec.avi"), {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1", "-c:v", "mpeg4"});
    ASSERT_FALSE(HasFatalFailure());
    {
        // The stream's codec named by a code no decoder knows, in its stream header and format.
        QFile avi(path("unknown_codec.avi"));
        ASSERT_TRUE(avi.open(QIODevice::ReadWrite));
        QByteArray bytes = avi.readAll();
        int replaced = 0;
        for (const char* code : {"FMP4", "fmp4"})
            for (qsizetype at = bytes.indexOf(code); at >= 0; at = bytes.indexOf(code, at + 4), ++replaced)
                bytes.replace(at, 4, "QZX9");
        ASSERT_EQ(replaced, 2);
        ASSERT_TRUE(avi.seek(0));
        ASSERT_EQ(avi.write(bytes), bytes.size());
    }
    make(path("subtitles_only.mkv"), {"-i", subtitles, "-c:s", "srt"});
    make(path("subtitles_only.mp4"), {"-i", subtitles, "-c:s", "mov_text"});
    ASSERT_FALSE(HasFatalFailure());
    QStringList logged;
    Platform::ObserverGroup observers{this};
    observers.add(Platform::NotificationCenter::defaultCenter(), VEZIBuildDidProduceOutputNotification, nullptr,
                  [&](const Platform::Notification& note) {
                      logged << note.userInfo.value(QStringLiteral("OutputText")).toString();
                  });
    // Each file, and a word of its reason.
    const std::pair<const char*, const char*> refused[] = {{"unknown_codec.avi", "no decoder here reads"},
                                                           {"subtitles_only.mkv", "no video and no sound"},
                                                           {"subtitles_only.mp4", "no video and no sound"}};
    for (const auto& [name, reason] : refused) {
        SCOPED_TRACE(name);
        panels->alerts.clear();
        logged.clear();
        const int before = int(children(root()).size());
        importAndWait({path(QString::fromLatin1(name))});
        ASSERT_EQ(panels->alerts.size(), 1u) << "one alert";
        const QString message = panels->alerts[0].message;
        EXPECT_TRUE(message.contains(QString::fromLatin1(name))) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromLatin1(reason))) << message.toStdString();
        const QStringList failures = bin->lastImportFailures();
        ASSERT_EQ(failures.size(), 1) << failures.join(u'\n').toStdString();
        EXPECT_TRUE(failures[0].startsWith(QString::fromLatin1(name) + QStringLiteral(": "))) << failures[0].toStdString();
        EXPECT_TRUE(logged.contains(QStringLiteral("Import: ") + failures[0])) << logged.join(u'\n').toStdString();
        EXPECT_EQ(int(children(root()).size()), before) << "nothing was made of it";
        EXPECT_TRUE(bin->lastImportedObjects().isEmpty());
    }
}

// A folder import names every file it left out and why, in the alert and in the project log
// (which keeps them once the alert is gone); the files it could read are imported.
TEST_F(ProjectBinTest, AFolderImportNamesEveryFileLeftOutAndWhy)
{
    const QString shoot = path("Shoot");
    ASSERT_TRUE(QDir().mkpath(shoot + "/Extra/Bundle.app"));
    picture(shoot + "/good.png");
    for (const char* name : {"notes.qqq", "Extra/more.qqq", "render.parfile", "movie.srt"}) {
        QFile junk(shoot + "/" + name);
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("not media");
    }
    QStringList logged;
    Platform::ObserverGroup observers{this};
    observers.add(Platform::NotificationCenter::defaultCenter(), VEZIBuildDidProduceOutputNotification, nullptr,
                  [&](const Platform::Notification& note) {
                      logged << note.userInfo.value(QStringLiteral("OutputText")).toString();
                      EXPECT_EQ(note.userInfo.value(QStringLiteral("OutputTextTypeFlag")).toInt(),
                                int(QAVDialogManager::kWarningText));
                  });
    panels->alerts.clear();
    importAndWait({shoot});
    ASSERT_EQ(panels->alerts.size(), 1u);
    const QString message = panels->alerts[0].message;
    SCOPED_TRACE(message.toStdString());
    EXPECT_TRUE(message.startsWith("5 files could not be imported."));
    // Each name, and a word of its reason where the reason is the bin's own.
    const std::pair<QString, QString> expected[] = {{"Shoot/Extra/Bundle.app", "package"},
                                                    {"Shoot/Extra/more.qqq", ""},
                                                    {"Shoot/movie.srt", "SubRip"},
                                                    {"Shoot/notes.qqq", ""},
                                                    {"Shoot/render.parfile", "render files are never imported"}};
    const QStringList failures = bin->lastImportFailures();
    ASSERT_EQ(failures.size(), int(std::size(expected))) << failures.join(u'\n').toStdString();
    for (const auto& [name, reason] : expected) {
        const QString start = name + QStringLiteral(": ");
        const auto named = std::find_if(failures.begin(), failures.end(), [&](const QString& f) { return f.startsWith(start); });
        ASSERT_NE(named, failures.end()) << start.toStdString();
        EXPECT_GT(named->size(), start.size() + 3) << "a reason follows the name";
        EXPECT_TRUE(named->contains(reason)) << named->toStdString();
        EXPECT_TRUE(message.contains(*named)) << named->toStdString();
        EXPECT_TRUE(logged.contains(QStringLiteral("Import: ") + *named)) << logged.join(u'\n').toStdString();
    }
    EXPECT_TRUE(isValidOID(childNamed(root(), "Shoot"))) << "the readable picture was imported in its folder";
}

// The files the program keeps beside the ones it made (a folder "MPEG" beside the pictures a build
// encoded: the stills, their resources "<file>.rsrc" and their parse records "PAR/<file>.par") are
// passed over by a second import of the folder, without a report; a side file of nothing is still
// reported.
TEST_F(ProjectBinTest, AFolderImportPassesOverTheProgramsOwnSideFiles)
{
    const QString shoot = path("Holiday");
    picture(shoot + "/beach.png");
    picture(shoot + "/MPEG/beach.png_still.png");
    ASSERT_TRUE(QDir().mkpath(shoot + "/MPEG/PAR"));
    for (const char* name : {"MPEG/beach.png_still.png.rsrc", "MPEG/PAR/beach.png_still.png.par", "orphan.rsrc"}) {
        QFile side(shoot + "/" + name);
        ASSERT_TRUE(side.open(QIODevice::WriteOnly));
        side.write("side file");
    }
    panels->alerts.clear();
    importAndWait({shoot});
    const QStringList failures = bin->lastImportFailures();
    EXPECT_EQ(failures.size(), 1) << failures.join(u'\n').toStdString();
    EXPECT_TRUE(!failures.isEmpty() && failures.front().startsWith("Holiday/orphan.rsrc: "))
        << "a side file of nothing is reported";
    const DVDOID holiday = childNamed(root(), "Holiday");
    ASSERT_TRUE(isValidOID(holiday));
    const DVDOID mpeg = childNamed(holiday, "MPEG");
    ASSERT_TRUE(isValidOID(mpeg));
    EXPECT_EQ(children(mpeg).size(), 1) << "the still alone: no resources, no folder PAR";
    EXPECT_TRUE(isValidOID(childNamed(mpeg, "beach.png_still.png")));
}

// Display order: by the sort column, stable, nothing first ascending; folders stay together
// (first ascending, last descending) unless the names are sorted.
TEST(ProjectBinSortTest, FoldersStayTogetherExceptByName)
{
    // ids 1-3 are folders, 4-7 assets; values by id.
    const QHash<DVDOID, QVariant> values{{1, "Zeta"}, {2, "alpha"}, {3, QVariant()}, {4, "Beta"},
                                         {5, "a10"},  {6, "a9"},    {7, QVariant()}};
    const auto value = [&](DVDOID oid) { return values.value(oid); };
    const auto folder = [](DVDOID oid) { return oid <= 3; };
    const QList<DVDOID> items{4, 1, 5, 2, 6, 3, 7};
    struct Case {
        const char* key;
        bool ascending, numeric;
        QList<DVDOID> expected;
    };
    const Case cases[] = {
        {"typeString", true, false, {3, 1, 2, 7, 4, 5, 6}},  // folders first, plain comparison
        {"typeString", false, false, {6, 5, 4, 7, 2, 1, 3}}, // folders last
        {"getName", true, true, {3, 7, 5, 6, 2, 4, 1}},      // mixed; numbers by value, no case
        {"", true, false, {4, 1, 5, 2, 6, 3, 7}},            // no sort descriptor: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.ascending ? " ascending" : " descending"));
        EXPECT_EQ(VEZIBinSortItems(items, c.key, c.ascending, c.numeric, value, folder), c.expected);
    }
}

// Renaming by the keyboard commits through the undoable name change; an empty name keeps the
// old one; holding the button down on the name longer than half a second starts no edit, a
// short click does.
TEST_F(ProjectBinTest, RenamingByKeyboardAndClick)
{
    picture(path("shot.png"));
    importAndWait({path("shot.png")});
    ASSERT_EQ(bin->lastImportedObjects().size(), 1);
    const DVDOID shot = bin->lastImportedObjects().first();
    const QString original = nameOf(shot);
    VEZIBinOutlineView* view = bin->outlineView();
    bin->selectOIDs({shot});
    view->setFocus();
    QApplication::processEvents();

    QTest::keyClick(view, Qt::Key_Return);
    auto* editor = view->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr) << "Return starts renaming";
    editor->selectAll();
    QTest::keyClicks(editor, "Opening Still");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(); // the delegate commits through a queued call
    drain();
    EXPECT_EQ(nameOf(shot), "Opening Still");
    undo().undo();
    drain();
    EXPECT_EQ(nameOf(shot), original) << "one undo step";

    EXPECT_FALSE(bin->commitName(shot, QString()));
    EXPECT_FALSE(bin->model()->setData(bin->indexForOID(shot), QString(), Qt::EditRole));
    EXPECT_EQ(nameOf(shot), original) << "an empty name keeps the old one";

    // Clicks rename only in the active window, on the focused view.
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    view->setFocus();
    bin->selectOIDs({shot});
    const QRect cell = view->visualRect(bin->indexForOID(shot));
    const QPoint onName = cell.center();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, onName);
    QTest::qWait(700);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, onName);
    QTest::qWait(100);
    EXPECT_FALSE(view->isEditing()) << "a hold of more than half a second";

    // A click held past the view's slow-click pause and let go within the limit renames. The hold is
    // timed here: on a loaded machine the button can come up later than asked, past the limit, and
    // then the click is tried again.
    bool released = false;
    for (int attempt = 0; attempt < 5 && !released; ++attempt) {
        QElapsedTimer held;
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, onName);
        held.start();
        QTest::qWait(400);
        released = held.elapsed() < VEZIBinOutlineView::kEditHoldLimitMilliseconds - 25;
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, onName);
    }
    ASSERT_TRUE(released) << "no click came up within the limit in five tries";
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->isEditing(); }, 20000)) << "a click renames";
}

// Relinking one of four assets whose files moved to another folder: the chosen file relinks at
// once, the first of the others too, and the author is asked before the second; answering
// "cancel" stops there, "ok" relinks the rest.
TEST_F(ProjectBinTest, RelinkingFindsTheOthersInTheSameFolder)
{
    for (int answer : {1, 0}) {
        SCOPED_TRACE(answer == 0 ? "ok" : "cancel");
        const QString from = path(QStringLiteral("old%1").arg(answer)), to = path(QStringLiteral("new%1").arg(answer));
        for (const char* name : {"a.png", "b.png", "c.png", "d.png"})
            picture(from + u'/' + QLatin1String(name));
        importAndWait({from + "/a.png", from + "/b.png", from + "/c.png", from + "/d.png"});
        const QList<DVDOID> assets = bin->lastImportedObjects();
        ASSERT_EQ(assets.size(), 4);
        ASSERT_TRUE(QDir().rename(from, to));
        MethodsFromInterfaceLayer ui(*project);
        for (DVDOID a : assets)
            ASSERT_FALSE(ui.recheckValidity(a));
        bin->reloadAll();
        bin->selectOIDs({assets[1]});
        panels->alerts.clear();
        panels->answers = {answer};
        panels->filePanelResults.push_back({{to + "/b.png"}, to});
        bin->relinkAsset();
        EXPECT_EQ(panels->alerts.size(), 1u) << "asked once, before the second of the others";
        int valid = 0;
        for (DVDOID a : assets)
            valid += ui.recheckValidity(a);
        EXPECT_EQ(valid, answer == 0 ? 4 : 2);
        EXPECT_TRUE(ui.recheckValidity(assets[1])) << "the chosen file";
        EXPECT_TRUE(ui.recheckValidity(assets[0])) << "the first of the others, without asking";
    }
}

// Refresh on a sound whose file changed on disk: the players let go of the file first, the sound is read
// again (its new length), and when the project uses it the author is told, "Show Log" bringing up the
// log; a sound nothing uses is read again without a question.
// A suite of its own: the bin's suite is long already.
class ProjectBinRefreshTest : public ProjectBinTest {};

TEST_F(ProjectBinRefreshTest, RefreshReadsAChangedSoundAgainAndTellsTheAuthorWhenTheProjectUsesIt)
{
    const auto text = [](const char* key) {
        return Platform::Bundle::named(QStringLiteral("Tarnel"))
            .localizedString(QString::fromLatin1(key), QString(), QStringLiteral("ErrorMessages"));
    };
    const auto sine = [](const QString& file, int seconds) {
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(seconds),
                                "-ar", "48000", "-ac", "2", "-c:a", "pcm_s16le", file});
        return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
    };
    std::vector<DVDOID> stopped;
    int logShown = 0;
    bool forced = false;
    const void* logShownFor = nullptr;
    Platform::ObserverGroup observers(this);
    observers.add(QStringLiteral("VEZIStopPlaybackForAssetRefreshNotification"), nullptr, [&](const Platform::Notification& n) {
        stopped.push_back(n.userInfo.value(QStringLiteral("assetOID")).toULongLong());
    });
    observers.add(QStringLiteral("VEZIEncodeWillBeginNotification"), nullptr, [&](const Platform::Notification& n) {
        ++logShown;
        forced = n.userInfo.value(QStringLiteral("forceShow")).toBool();
        logShownFor = n.object;
    });

    struct Case {
        const char* name;
        bool used;
        int answer;
    } cases[] = {{"unused", false, 1}, {"used-ok", true, 0}, {"used-log", true, 1}};
    DVDTrackInterface tracks(*project);
    const DVDOID track = DVDDiskInterface(*project).getDiskTrackID(0);
    ASSERT_TRUE(isValidOID(track));
    if (tracks.getNumTrackAudioStreams(track, false) == 0)
        tracks.createEmptyStreamsForTrack(track);
    qint64 stamp = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name) + QStringLiteral(".wav"));
        ASSERT_TRUE(sine(file, 2));
        importAndWait({file});
        ASSERT_EQ(bin->lastImportedObjects().size(), 1);
        const DVDOID sound = bin->lastImportedObjects().front();
        auto* asset = dynamic_cast<DVDTemporalAsset*>(MethodsFromInterfaceLayer(*project).getDataObject(sound));
        ASSERT_NE(asset, nullptr);
        if (c.used) {
            const DVDOID stream = tracks.getTrackAudioStreamID(track, 0);
            ASSERT_TRUE(isValidOID(DVDStreamInterface(*project).newStreamClipAt(stream, sound, 0, 27000000)));
            drain();
            ASSERT_TRUE(asset->areYouReferenced());
        }
        const uint64_t before = asset->getDuration();
        ASSERT_TRUE(sine(file, 4));
        {
            QFile touched(file);
            ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
            stamp += 100;
            ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(stamp), QFileDevice::FileModificationTime));
        }
        bin->reloadAll();
        bin->selectOIDs({sound});
        panels->alerts.clear();
        panels->answers = {c.answer};
        stopped.clear();
        logShown = 0;
        forced = false;
        bin->refreshAsset();
        drain();
        EXPECT_EQ(stopped, std::vector<DVDOID>{sound}) << "the players let go of the file";
        EXPECT_GT(asset->getDuration(), before) << "read again";
        int asked = 0;
        for (const VEZIAlert& alert : panels->alerts)
            if (alert.title == text("AssetRefreshTitle")) {
                ++asked;
                EXPECT_TRUE(alert.message.contains(asset->getName())) << alert.message.toStdString();
                EXPECT_EQ(alert.buttons.size(), 2);
            }
        EXPECT_EQ(asked, c.used ? 1 : 0);
        EXPECT_EQ(logShown, c.used && c.answer == 1 ? 1 : 0);
        if (logShown) {
            EXPECT_TRUE(forced);
            EXPECT_EQ(logShownFor, static_cast<const void*>(asset));
        }
    }
}

// The column layout saved with the module's geometry (read back with plistutil) and restored;
// without "VisibleColumns" the seven default columns show, and unknown identifiers are skipped.
TEST_F(ProjectBinTest, ColumnLayoutIsSavedAndRestored)
{
    EXPECT_EQ(bin->shownColumns(), VEZIBinDefaultColumnOrder());
    EXPECT_EQ(bin->shownColumns().size(), 7);
    QMenu* menu = bin->headerMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_GT(menu->actions().size(), 8);
    EXPECT_EQ(menu->actions()[8]->text(), "Progress") << "the progress column's item is the ninth";

    // Show the location column after the type column (the header menu opened over column 3).
    bin->setLastRightClickedColumn(3);
    QAction* location = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == "Location")
            location = a;
    ASSERT_NE(location, nullptr);
    EXPECT_FALSE(location->isChecked());
    location->trigger();
    EXPECT_EQ(bin->shownColumns().indexOf(QAVLocationColumnIdentifier), 4);
    EXPECT_TRUE(location->isChecked());
    // The name column cannot be hidden.
    menu->actions()[0]->trigger();
    EXPECT_EQ(bin->shownColumns().first(), QAVNameColumnIdentifier);
    EXPECT_TRUE(menu->actions()[0]->isChecked());

    const QVariantMap saved = bin->geometryConfigurationDictionary();
    const QString file = path("bin.plist");
    ASSERT_TRUE(Platform::writePropertyListFile(saved, file, Platform::PropertyListFormat::Binary));
    QProcess plistutil;
    plistutil.start("plistutil", {"-i", file, "-f", "xml"});
    ASSERT_TRUE(plistutil.waitForFinished(10000));
    const QString xml = QString::fromUtf8(plistutil.readAllStandardOutput());
    for (const char* key : {"ColumnWidths", "ColumnOrder", "VisibleColumns"})
        EXPECT_TRUE(xml.contains(QStringLiteral("<key>%1</key>").arg(QLatin1String(key)))) << key;
    EXPECT_TRUE(xml.contains("<string>displayPathString</string>"));

    struct Case {
        const char* name;
        QVariantMap dictionary;
        QStringList shown;
    };
    QVariantMap noVisible = saved;
    noVisible.remove("VisibleColumns");
    QVariantMap unknown = saved;
    unknown.insert("ColumnOrder", QVariantList{"typeString", "noSuchColumn", "getName", "sizeValue"});
    const Case cases[] = {
        {"as saved", saved, bin->shownColumns()},
        {"no VisibleColumns", noVisible, VEZIBinDefaultColumnOrder()},
        {"unknown identifier, name second", unknown, {"typeString", "getName", "sizeValue"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bin->takeGeometryConfigurationFromDictionary(c.dictionary);
        EXPECT_EQ(bin->shownColumns(), c.shown);
        EXPECT_EQ(bin->shownColumns().size() + bin->hiddenColumns().size(), VEZIBinColumnTable().size());
        EXPECT_EQ(bin->model()->columnCount(), c.shown.size());
    }
    // A width below the column's minimum, or of a fixed column, is ignored.
    bin->takeGeometryConfigurationFromDictionary(
        {{"ColumnWidths", QVariantMap{{"typeString", 5.0}, {"durationDVDTimecode", 120.0}, {"sizeValue", 68.0}}},
         {"VisibleColumns", QVariantList{}}});
    EXPECT_EQ(bin->columnWidth("typeString"), 115);
    EXPECT_EQ(bin->columnWidth("durationDVDTimecode"), 65);
    EXPECT_EQ(bin->columnWidth("sizeValue"), 68);

    // A configuration change hides a shown progress column.
    bin->setLastRightClickedColumn(-1);
    menu->actions()[8]->trigger();
    ASSERT_TRUE(bin->shownColumns().contains(QAVProgressColumnIdentifier));
    EXPECT_EQ(bin->shownColumns().last(), QAVProgressColumnIdentifier) << "shown at the end";
    bin->removeProgressBars();
    EXPECT_FALSE(bin->shownColumns().contains(QAVProgressColumnIdentifier));
}

// Every column shows its heading and its rows' values whole, a movie's and a picture's kind among
// them; the name column takes the room the others leave, on a wide pane as on a narrow one.
TEST_F(ProjectBinTest, ColumnsShowTheirHeadingsAndValuesWholeAndTheNameTakesTheRest)
{
    picture(path("still.png"));
    importAndWait({path("still.png")});
    const DVDOID movie = importMovie("movie.mov", {"testsrc=size=320x240:rate=25", "-f", "lavfi", "-i",
                                                   "sine=sample_rate=44100", "-frames:v", "25", "-t", "1", "-c:v",
                                                   "mjpeg", "-c:a", "pcm_s16le"});
    ASSERT_TRUE(isValidOID(movie));
    drain();
    VEZIBinOutlineView* view = bin->outlineView();
    ASSERT_NE(view, nullptr);
    QHeaderView* header = view->header();
    QAbstractItemModel* model = view->model();
    ASSERT_EQ(model->rowCount(), 3) << "the picture, the movie's video and its sound";
    const int type = int(bin->shownColumns().indexOf(QAVTypeColumnIdentifier));
    ASSERT_GE(type, 0);
    const QFontMetricsF metrics(view->font()); // the cell elides a text wider than its room by any fraction
    const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    for (const int width : {1400, 700}) {
        SCOPED_TRACE(width);
        host->resize(width, 500);
        QApplication::processEvents();
        int total = 0;
        for (int section = 0; section < header->count(); ++section) {
            const QString title = model->headerData(section, Qt::Horizontal).toString();
            SCOPED_TRACE(title.toStdString());
            total += header->sectionSize(section);
            EXPECT_GE(header->sectionSize(section), header->sectionSizeHint(section)) << "the heading shows whole";
            auto* delegate = qobject_cast<QStyledItemDelegate*>(view->itemDelegateForIndex(model->index(0, section)));
            if (!delegate || bin->shownColumns()[section] == QAVNameColumnIdentifier)
                continue;
            const VEZIBinColumn* column = VEZIBinColumnWithIdentifier(bin->shownColumns()[section]);
            ASSERT_NE(column, nullptr);
            for (int row = 0; row < model->rowCount(); ++row) {
                const QModelIndex cell = model->index(row, section);
                const QString text = delegate->displayText(cell.data(), view->locale());
                const int needs = int(std::ceil(metrics.horizontalAdvance(text))) + margin;
                if (needs <= header->sectionSize(section))
                    continue;
                // Only a text longer than the column grows for (a sound's rate with what the disc
                // gets) is cut: the column at its widest, the text whole in the tooltip.
                EXPECT_GE(header->sectionSize(section), column->maxWidth) << "row " << row << ": " << text.toStdString();
                EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(), text) << "row " << row << " cuts \"" << text.toStdString() << "\"";
            }
        }
        for (int row = 0; row < model->rowCount(); ++row)
            EXPECT_FALSE(model->index(row, type).data().toString().isEmpty()) << "row " << row << " says its kind";
        EXPECT_GE(total, view->viewport()->width()) << "the name column takes the rest";
    }
}

// The encoder settings of a movie file: OK answers true; any other asset answers false without
// asking.
TEST_F(ProjectBinTest, EncoderSettingsAnswerForMovieFilesOnly)
{
    picture(path("still.png"));
    importAndWait({path("still.png")});
    ASSERT_EQ(bin->lastImportedObjects().size(), 1);
    EXPECT_FALSE(VEZIProjectBinModule::showSettingsPanelForAsset(*project, bin->lastImportedObjects().first()));

    const DVDOID movie = importMovie("movie.mov", {"testsrc=size=320x240:rate=25", "-frames:v", "25", "-c:v", "mjpeg"});
    ASSERT_TRUE(isValidOID(movie)) << "the movie file's video";
    for (const bool ok : {true, false}) {
        QTimer::singleShot(200, [ok] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                ok ? dialog->accept() : dialog->reject();
        });
        EXPECT_EQ(VEZIProjectBinModule::showSettingsPanelForAsset(*project, movie), ok);
    }
}

// The encoder settings of a 16:9 phone movie at 30 fps: the sheet says what the movie is and what it
// becomes (29.97 fps for NTSC, said so), offers its own shape or letterbox, and OK writes the choice to
// the asset, whose video and the track holding it turn 4:3; a second sheet reads the new settings.
TEST_F(ProjectBinTest, EncoderSettingsShowAndChangeTheMoviesOwnSettings)
{
    DVDDiskInterface disc(*project);
    disc.setNTSC(1);
    drain();
    const DVDOID movie = importMovie("phone.mp4", {"testsrc=size=320x180:rate=30", "-frames:v", "30", "-c:v", "libx264",
                                                  "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    ASSERT_TRUE(isValidOID(movie));
    auto* asset = dynamic_cast<DVDVimoVideoAsset*>(MethodsFromInterfaceLayer(*project).getDataObject(movie));
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->getVideoAspectRatio(), 3) << "a 16:9 movie is a 16:9 video by default";
    DVDTrackInterface tracks(*project);
    const DVDOID track = disc.createTrack();
    tracks.createEmptyStreamsForTrack(track);
    disc.addCreatedTrack(track, ~0u);
    tracks.PopulateTrackWithVideoAsset(track, movie, true, false);
    drain();
    EXPECT_EQ(tracks.getTrackAspectRatio(track), 1) << "the track takes the movie's 16:9";

    {
        VEZIEncodingPrefsAsset sheet(*project, movie);
        const QString source = sheet.sourceLabel()->text(), target = sheet.targetLabel()->text();
        EXPECT_TRUE(source.contains(QStringLiteral("320 × 180")) && source.contains(QStringLiteral("30 fps")) &&
                    source.contains(QStringLiteral("16:9")))
            << source.toStdString();
        EXPECT_TRUE(target.contains(QStringLiteral("720 × 480")) && target.contains(QStringLiteral("29.97 fps")) &&
                    target.contains(QStringLiteral("30 fps are converted to 29.97 fps")))
            << target.toStdString();
        QComboBox* aspect = sheet.aspectRatioPopUp();
        ASSERT_EQ(aspect->count(), 2);
        EXPECT_EQ(aspect->currentData().toInt(), 0) << "16:9 selected";
        EXPECT_TRUE(aspect->itemText(1).contains(QStringLiteral("letterbox"))) << aspect->itemText(1).toStdString();
        aspect->setCurrentIndex(1);
        sheet.bitrateField()->setValue(4.0);
        sheet.passPopUp()->setCurrentIndex(0);
        EXPECT_TRUE(sheet.apply());
    }
    drain();
    asset = dynamic_cast<DVDVimoVideoAsset*>(MethodsFromInterfaceLayer(*project).getDataObject(movie));
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->encodingPropertyValue(508), 1) << "4:3 chosen";
    EXPECT_EQ(asset->getVideoAspectRatio(), 2);
    EXPECT_EQ(asset->_encodingBitrate(), 4000000);
    EXPECT_EQ(tracks.getTrackAspectRatio(track), 0) << "the track follows its movie to 4:3";
    VEZIEncodingPrefsAsset again(*project, movie);
    EXPECT_EQ(again.aspectRatioPopUp()->currentData().toInt(), 1);
    EXPECT_DOUBLE_EQ(again.bitrateField()->value(), 4.0);
    EXPECT_EQ(again.passPopUp()->currentIndex(), 0);
    // The same settings again are no change (and start no encode over).
    EXPECT_FALSE(again.apply());
}

// Alt with the editor shortcut key opens the selected asset in its own application; the key alone,
// or with nothing selected, opens nothing.
TEST_F(ProjectBinTest, TheEditorShortcutOpensTheSelectedAsset)
{
    picture(path("still.png"));
    importAndWait({path("still.png")});
    ASSERT_EQ(bin->lastImportedObjects().size(), 1);
    const DVDOID still = bin->lastImportedObjects().first();
    // Stands in for the desktop's file opener: a text browser's source slot takes the URL.
    QTextBrowser opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "setSource");
    const auto press = [&](Qt::KeyboardModifiers modifiers) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_E, modifiers, modifiers & Qt::AltModifier ? QString() : QStringLiteral("e"));
        return bin->performKeyEquivalent(&key);
    };
    bin->outlineView()->clearSelection();
    ASSERT_EQ(bin->selectedOID(), 0u);
    EXPECT_FALSE(press(Qt::AltModifier));
    bin->selectOIDs({still});
    EXPECT_FALSE(press(Qt::NoModifier));
    EXPECT_TRUE(opened.source().isEmpty());
    EXPECT_TRUE(press(Qt::AltModifier));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(opened.source().toLocalFile(), QFileInfo(path("still.png")).absoluteFilePath());
}

// "Open With": a desktop entry's command becomes a program and its arguments, never a shell
// line; quoting follows the desktop format and field codes take the file.
TEST(ProjectBinOpenWithTest, DesktopEntriesBecomeArgumentVectors)
{
    QTemporaryDir dir;
    const auto entry = [&](const QString& exec, const QString& type = QStringLiteral("Application")) {
        const QString file = dir.filePath(QStringLiteral("app%1.desktop").arg(qHash(exec)));
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("[Desktop Entry]\nType=%1\nName=Viewer\nExec=%2\n").arg(type, exec).toUtf8());
        return file;
    };
    const QString media = QStringLiteral("/tmp/my clip; rm -rf ~.m2v");
    struct Case {
        const char* name;
        QString exec, type;
        QStringList expected;
    };
    const Case cases[] = {
        {"%f", "player --fullscreen %f", "Application", {"player", "--fullscreen", media}},
        {"%U as a URL", "player %U", "Application", {"player", "file:///tmp/my%20clip;%20rm%20-rf%20~.m2v"}},
        {"no field code: the file last", "player", "Application", {"player", media}},
        {"quoted program", "\"/opt/My Player/bin/play\" %F", "Application", {"/opt/My Player/bin/play", media}},
        {"other codes dropped", "player %i %c %f", "Application", {"player", media}},
        {"not an application", "player %f", "Link", {}},
        {"unterminated quote", "\"player %f", "Application", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VEZIProjectBinModule::commandForDesktopEntry(entry(c.exec, c.type), media), c.expected);
    }
}

} // namespace

// Drags out of the bin carry project items: one folder alone its ready pictures in the bin's
// order (not the folder, and not its sub-folders), two folders themselves; a drag holding an asset
// that is not ready is refused. The bin takes its own rows into other folders, never into
// themselves, their sub-folders or the folder that holds them, nor onto an asset, nor while a
// modal window shows; files from elsewhere are linked and imported into the folder under the drop.
// Rows dragged out of the bin go in the order the bin shows them, whatever order the selection
// holds them in (a range selection whose row pressed to start the drag comes last): pictures dropped
// on a slideshow arrive in order.
TEST_F(ProjectBinTest, DraggedRowsKeepTheOrderTheBinShows)
{
    for (const char* name : {"pic1.png", "pic2.png", "pic3.png"})
        picture(path(QString::fromLatin1(name)));
    importAndWait({path("pic1.png"), path("pic2.png"), path("pic3.png")});
    const QList<DVDOID> shown = children(root());
    ASSERT_EQ(shown.size(), 3);
    QList<DVDOID> inOrder;
    for (const QModelIndex& row : bin->outlineView()->rowItems())
        inOrder << DVDOID(row.internalId());
    ASSERT_EQ(inOrder.size(), 3);
    // The selection model's order after pic1, shift-pic3 and a press on pic2: 1, 3, 2 (every column).
    QModelIndexList selection;
    for (int k : {0, 2, 1})
        for (int column = 0; column < bin->model()->columnCount(QModelIndex()); ++column)
            selection << bin->indexForOID(inOrder[k]).siblingAtColumn(column);
    std::unique_ptr<QMimeData> data(bin->model()->mimeData(selection));
    ASSERT_TRUE(data);
    QList<DVDOID> dragged;
    if (auto items = VEZIProjectItem::readFromMimeData(*data, *project))
        for (const VEZIProjectItem& item : *items)
            dragged << item.itemOID();
    EXPECT_EQ(dragged, inOrder);
}

TEST_F(ProjectBinTest, RowsDragOutAsProjectItemsAndMoveIntoOtherFolders)
{
    const QString tree = path("Shots");
    picture(tree + "/b.png");
    picture(tree + "/a.png");
    picture(tree + "/Inner/c.png");
    picture(path("Other/d.png"));
    importAndWait({tree, path("Other")});
    const DVDOID shots = childNamed(root(), "Shots");
    const DVDOID other = childNamed(root(), "Other");
    ASSERT_TRUE(isValidOID(shots) && isValidOID(other));
    const DVDOID inner = childNamed(shots, "Inner");
    const DVDOID a = childNamed(shots, "a.png"), b = childNamed(shots, "b.png");
    ASSERT_TRUE(isValidOID(inner) && isValidOID(a) && isValidOID(b));

    const auto itemsOf = [&](const QMimeData& data) {
        QList<DVDOID> oids;
        if (auto items = VEZIProjectItem::readFromMimeData(data, *project))
            for (const VEZIProjectItem& item : *items)
                oids << item.itemOID();
        return oids;
    };
    QMimeData folderDrag;
    ASSERT_TRUE(bin->outlineViewWriteItems({shots}, folderDrag));
    EXPECT_EQ(itemsOf(folderDrag), (QList<DVDOID>{a, b})) << "the folder's ready pictures, sorted by name";
    QMimeData twoFolders;
    ASSERT_TRUE(bin->outlineViewWriteItems({shots, other}, twoFolders));
    EXPECT_EQ(itemsOf(twoFolders), (QList<DVDOID>{shots, other}));
    QMimeData asset;
    ASSERT_TRUE(bin->outlineViewWriteItems({a}, asset));
    if (auto items = VEZIProjectItem::readFromMimeData(asset, *project); items && !items->isEmpty())
        EXPECT_EQ(items->first().path(), DVDAssetInterface(*project).getAssetFileName(a)) << "an asset's own file";

    // A file the bin still parses makes the whole drag refused.
    picture(path("Late/e.png"));
    DVDOID late = 0, unused = 0;
    DVDAssetFolderInterface(*project).newAssetInMainFolder(path("Late/e.png"), &late, &unused, 0, 0, false);
    if (auto* lateAsset = dynamic_cast<DVDAsset*>(MethodsFromInterfaceLayer(*project).getDataObject(late));
        lateAsset && !lateAsset->isReadyForUse()) {
        QMimeData refused;
        EXPECT_FALSE(bin->outlineViewWriteItems({shots, late}, refused));
    }

    // Drops of the bin's own rows (the folder Shots is being dragged).
    QMimeData own;
    ASSERT_TRUE(bin->outlineViewWriteItems({shots}, own));
    const struct {
        DVDOID proposed;
        int index;
        Qt::DropAction expected;
        const char* what;
    } cases[] = {{shots, -1, Qt::IgnoreAction, "onto itself"},
                 {inner, -1, Qt::IgnoreAction, "onto its own sub-folder"},
                 {a, -1, Qt::IgnoreAction, "onto an asset row"},
                 {other, -1, Qt::MoveAction, "into another folder"},
                 {0, 0, Qt::MoveAction, "between the top-level rows"}};
    for (const auto& c : cases)
        EXPECT_EQ(bin->outlineViewValidateDrop(own, true, c.proposed, c.index), c.expected) << c.what;
    QMimeData ownPicture;
    ASSERT_TRUE(bin->outlineViewWriteItems({a}, ownPicture));
    EXPECT_EQ(bin->outlineViewValidateDrop(ownPicture, true, shots, -1), Qt::IgnoreAction)
        << "onto the folder that already holds it";
    EXPECT_EQ(bin->outlineViewValidateDrop(ownPicture, true, other, 0), Qt::MoveAction);

    // Files from elsewhere are linked; project items from another view are not taken.
    picture(path("Dropped/f.png"));
    std::unique_ptr<QMimeData> files = fileDrag({path("Dropped/f.png")});
    EXPECT_EQ(bin->outlineViewValidateDrop(*files, false, other, -1), Qt::LinkAction);
    EXPECT_EQ(bin->outlineViewValidateDrop(ownPicture, false, other, -1), Qt::IgnoreAction);
    {
        QDialog modal(host.get());
        modal.setModal(true);
        modal.show();
        QCoreApplication::processEvents();
        if (QApplication::activeModalWidget() == &modal)
            EXPECT_EQ(bin->outlineViewValidateDrop(*files, false, other, -1), Qt::IgnoreAction)
                << "nothing is dropped while a modal window shows";
    }

    // The move of a picture into the other folder.
    ASSERT_TRUE(bin->outlineViewAcceptDrop(ownPicture, true, other, 0, Qt::NoModifier));
    drain();
    EXPECT_EQ(MethodsFromInterfaceLayer(*project).getParentID(a), other);
    EXPECT_EQ(children(other).indexOf(a), 0) << "at the child index of the drop";

    // Files are imported into the folder under the drop.
    ASSERT_TRUE(bin->outlineViewAcceptDrop(*files, false, inner, -1, Qt::NoModifier));
    bin->runScheduledImport();
    drain();
    EXPECT_TRUE(isValidOID(childNamed(inner, "f.png")));
}

// The missing-files dialog over references to files in a scratch folder: locating one file relinks
// the others of its folder, an encoded file takes a movie file's place, wrong files are refused,
// and the dialog closes itself once nothing is missing.
#include "MissingFiles/VEZIMissingFiles.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <deque>
#include <gtest/gtest.h>

namespace {

// A reference to a file by path: valid while a file with its original extension is there.
class FileRef : public DVDFileReference, public VEZIDialogFileReference {
public:
    FileRef(QString path, bool encodable = false, QString encoded = QString())
        : DVDFileReference(nullptr), m_path(std::move(path)), m_suffix(QFileInfo(m_path).suffix()),
          m_encodable(encodable), m_encoded(std::move(encoded))
    {
    }
    QString filename() const override { return m_path; }
    void setFilename(const QString& path) override { m_path = path; }
    bool checkValidity() const override { return QFileInfo::exists(m_path) && QFileInfo(m_path).suffix() == m_suffix; }
    bool valid() const override { return checkValidity(); }

    QStringList validExtensions() const override
    {
        return m_encodable ? QStringList{m_suffix, "m2v"} : QStringList{m_suffix};
    }
    bool canBeEncoded() const override { return m_encodable; }
    QString encodedPath() const override { return m_encoded; }
    std::shared_ptr<DVDFileReference> replaceWithEncodedVersion() override { return replaceWith(m_encoded); }
    std::shared_ptr<DVDFileReference> replaceWith(const QString& path) override
    {
        replacedBy = path;
        return std::make_shared<FileRef>(path);
    }
    QString typeString() const override { return QStringLiteral("Video"); }
    QString replacedBy;

private:
    QString m_path;
    QString m_suffix;
    bool m_encodable;
    QString m_encoded;
};

class ScriptedMissingFiles : public VEZIMissingFiles {
public:
    using VEZIMissingFiles::VEZIMissingFiles;
    std::deque<QString> chosen;
    int panels = 0, replaceQuestions = 0, relinkQuestions = 0, warnings = 0;
    bool replaceAnswer = true, dontAskAgain = false, relinkAnswer = true;

protected:
    QString runLocatePanel(const QString&, const QString&, const QString&, const QStringList&) override
    {
        ++panels;
        if (chosen.empty())
            return QString();
        QString path = chosen.front();
        chosen.pop_front();
        return path;
    }
    bool runReplaceQuestion(const QString&, bool* dontAsk) override
    {
        ++replaceQuestions;
        *dontAsk = dontAskAgain;
        return replaceAnswer;
    }
    bool runRelinkOthersQuestion(const QString&, const QString&) override
    {
        ++relinkQuestions;
        return relinkAnswer;
    }
    void _warnWrongAsset() override { ++warnings; }
};

class MissingFilesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString make(const QString& relative)
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    }
    QString at(const QString& relative) const { return dir.filePath(relative); }
    std::shared_ptr<FileRef> ref(const QString& relative, bool encodable = false, const QString& encoded = QString())
    {
        auto r = std::make_shared<FileRef>(at(relative), encodable, encoded);
        set.insert(r);
        return r;
    }
    QTemporaryDir dir;
    DVDFileReferenceSet set;
};

} // namespace

TEST_F(MissingFilesTest, LocatingOneFileOffersToRelinkTheOthersOfItsFolder)
{
    for (const bool agree : {true, false}) {
        set = DVDFileReferenceSet();
        auto a = ref("Old/Media/a.mov");
        auto b = ref("Old/Media/b.mov");
        auto c = ref("Old/Other/c.mov");
        make("New/Media/a.mov");
        make("New/Media/b.mov");
        ScriptedMissingFiles dialog(nullptr, set);
        dialog.relinkAnswer = agree;
        dialog.chosen = {at("New/Media/a.mov")};
        dialog.setNewPathForMissingFile(0);
        EXPECT_EQ(dialog.relinkQuestions, 1);
        EXPECT_EQ(a->filename(), at("New/Media/a.mov"));
        EXPECT_EQ(b->filename(), agree ? at("New/Media/b.mov") : at("Old/Media/b.mov"));
        EXPECT_EQ(c->filename(), at("Old/Other/c.mov"));
        EXPECT_EQ(dialog.numberOfMissingFiles(), agree ? 1 : 2);
    }
}

TEST_F(MissingFilesTest, AnEncodedFileForAMovieFileReplacesTheAssetAfterAsking)
{
    make("New/a.m2v");
    make("New/b.m2v");
    auto a = ref("Old/a.mov", true);
    auto b = ref("Old/b.mov", true);
    auto c = ref("Old/c.mov");
    ScriptedMissingFiles dialog(nullptr, set);
    dialog.dontAskAgain = true;
    dialog.chosen = {at("New/a.m2v")};
    dialog.setNewPathForMissingFile(0);
    EXPECT_EQ(dialog.replaceQuestions, 1);
    EXPECT_EQ(a->replacedBy, at("New/a.m2v"));
    EXPECT_EQ(a->filename(), at("Old/a.mov")) << "replaced, not renamed";
    // The check box was ticked: the next one is replaced without asking.
    dialog.chosen = {at("New/b.m2v")};
    dialog.setNewPathForMissingFile(0);
    EXPECT_EQ(dialog.replaceQuestions, 1);
    EXPECT_EQ(b->replacedBy, at("New/b.m2v"));
    // A file of another kind for a file that cannot be encoded is the wrong file: it stays missing.
    dialog.chosen = {at("New/a.m2v")};
    dialog.setNewPathForMissingFile(0);
    EXPECT_EQ(dialog.warnings, 1);
    EXPECT_EQ(dialog.numberOfMissingFiles(), 1);
    EXPECT_EQ(dialog.getFileNameFromIndex(0), at("Old/c.mov")) << "the refused file is not kept";
    (void)c;
}

TEST_F(MissingFilesTest, DoubleClickOnAnEncodableRowOnlyOffersTheEncodedFile)
{
    const QString encoded = make("Enc/a.m2v");
    auto a = ref("Old/a.mov", true, encoded);
    ScriptedMissingFiles dialog(nullptr, set);
    dialog.setNewPathForMissingFile(0, true);
    EXPECT_EQ(dialog.panels, 0);
    EXPECT_TRUE(dialog.replaceWithEncodedEnabled());
    // Locate still opens the panel (cancelled here: nothing changes).
    dialog.setNewPathForMissingFile(0, false);
    EXPECT_EQ(dialog.panels, 1);
    EXPECT_EQ(dialog.numberOfMissingFiles(), 1);
    dialog.replaceWithEncodedFile();
    EXPECT_EQ(a->replacedBy, encoded);
    EXPECT_EQ(dialog.numberOfMissingFiles(), 0);
}

TEST_F(MissingFilesTest, AFolderForAFileReopensThePanel)
{
    auto a = ref("Old/a.mov");
    make("New/Folder/x.txt");
    make("New/a.mov");
    ScriptedMissingFiles dialog(nullptr, set);
    dialog.chosen = {at("New/Folder"), at("New/a.mov")};
    dialog.setNewPathForMissingFile(0);
    EXPECT_EQ(dialog.panels, 2);
    EXPECT_EQ(a->filename(), at("New/a.mov"));
}

TEST_F(MissingFilesTest, ResolvingTheLastFileClosesTheDialogAndLoadingContinues)
{
    ref("Old/a.mov");
    make("New/a.mov");
    {
        ScriptedMissingFiles dialog(nullptr, set);
        dialog.chosen = {at("New/a.mov")};
        QTimer::singleShot(0, qApp, [&] {
            ASSERT_NE(dialog.table(), nullptr);
            EXPECT_EQ(dialog.table()->rowCount(), 1);
            dialog.table()->selectRow(0);
            EXPECT_TRUE(dialog.locateEnabled());
            dialog.setNewPathForMissingFile();
        });
        EXPECT_EQ(dialog.show(), VEZIMissingFiles::kContinueResult);
    }
    {
        set = DVDFileReferenceSet();
        ref("Old/b.mov");
        ScriptedMissingFiles dialog(nullptr, set);
        QTimer::singleShot(0, qApp, [&] { dialog.cancelLoading(); });
        EXPECT_EQ(dialog.show(), 0);
    }
}

// ---- Opening a project whose media moved ----

#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/VEZIProject.h"
#include "ShellTestSupport.h"

namespace {
class MovedMediaTest : public ShellFixture {
protected:
    void TearDown() override
    {
        QAVDialogManager::setMissingFilesDialog(nullptr);
        ShellFixture::TearDown();
    }
    // A saved project with a subtitle asset of the file; closed again.
    void saveProjectWithAsset(const QString& media, const QString& bundle)
    {
        controller().newDocument();
        VEZIProjectDocument* d = controller().currentDocument();
        ASSERT_NE(d, nullptr);
        auto* folder = dynamic_cast<DVDAssetArray*>(d->project()->getMainAssetArray());
        ASSERT_NE(folder, nullptr);
        DVDOID first = 0, second = 0;
        folder->newAssetWithFileName(media, 5, 0, &first, &second);
        ASSERT_TRUE(isValidOID(first));
        asset = first;
        panels->savePaths.push_back(bundle);
        ASSERT_TRUE(d->saveDocumentAs());
        ASSERT_TRUE(controller().closeAllQAVDocuments());
    }
    DVDOID asset = 0;
};
} // namespace

TEST_F(MovedMediaTest, OpeningAProjectWhoseMediaMovedAsksAndCancelStopsLoading)
{
    const QString media = path("talk.sub");
    {
        QFile f(media);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{0}{25}Hello\n");
    }
    saveProjectWithAsset(media, path("Moved.qavproj"));
    ASSERT_TRUE(QDir().mkpath(path("Elsewhere")));
    ASSERT_TRUE(QFile::rename(media, path("Elsewhere/talk.sub")));

    QList<DVDOID> asked;
    int answer = 0;
    QAVDialogManager::setMissingFilesDialog([&](DVDOID, const QList<DVDOID>& missing) {
        asked = missing;
        return answer;
    });
    EXPECT_EQ(controller().openDocumentWithContentsOfFile(path("Moved.qavproj"), false), nullptr);
    EXPECT_EQ(asked.size(), 1); // the subtitle asset (ids differ with every load)
    EXPECT_EQ(controller().currentDocument(), nullptr);

    asked.clear();
    answer = VEZIMissingFiles::kContinueResult;
    VEZIProjectDocument* opened = controller().openDocumentWithContentsOfFile(path("Moved.qavproj"), false);
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(asked.size(), 1); // the subtitle asset (ids differ with every load)

    // What the dialog reads of the model's reference, and a replacement by the moved file.
    namespace R = VEZIFileReferenceDialogAdditions;
    DVDFileReferenceForAsset reference(opened->project(), asked.first());
    EXPECT_EQ(R::typeString(reference), "Subtitle");
    EXPECT_EQ(R::validExtensions(reference), QStringList{"sub"});
    EXPECT_FALSE(R::canBeEncoded(reference));
    EXPECT_FALSE(reference.checkValidity());
    const auto replaced = R::replaceWith(reference, path("Elsewhere/talk.sub"));
    ASSERT_NE(replaced, nullptr);
    EXPECT_TRUE(replaced->checkValidity());
    EXPECT_EQ(replaced->filename(), path("Elsewhere/talk.sub"));
    controller()._discardAllDocuments(); // the replacement is not kept

    // With the file back in place nothing is asked.
    ASSERT_TRUE(QFile::rename(path("Elsewhere/talk.sub"), media));
    asked.clear();
    EXPECT_NE(controller().openDocumentWithContentsOfFile(path("Moved.qavproj"), false), nullptr);
    EXPECT_TRUE(asked.isEmpty());
}

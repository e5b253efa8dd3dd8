// The missing-files dialog: when a project opens with files that cannot be found, it lists them
// with their kinds and lets the author locate each one (the other missing files of the same folder
// can follow in one step), replace a movie-file asset by its already encoded MPEG version, continue
// loading with files still missing, or cancel loading. It closes itself once nothing is missing.
// Application-modal; main thread only.
//
// Also here: what the dialog needs of file references (valid extensions, encoding, replacement,
// kind names) and the check that runs the dialog after a project was read.
#pragma once

#include "DataObjects/DVDFileReference.h"
#include "Utilities/QAVAdditions.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class DVDAsset;
class DVDProject;

// A reference kind that answers the dialog's questions itself (the model's references are
// answered from their assets below).
class VEZIDialogFileReference {
public:
    virtual ~VEZIDialogFileReference() = default;
    virtual QStringList validExtensions() const = 0;
    virtual bool canBeEncoded() const = 0;
    virtual QString encodedPath() const = 0;
    virtual std::shared_ptr<DVDFileReference> replaceWithEncodedVersion() = 0;
    virtual std::shared_ptr<DVDFileReference> replaceWith(const QString& path) = 0;
    virtual QString typeString() const = 0;
};

namespace VEZIFileReferenceDialogAdditions {
// The extension of the current file name, plus "m2v" for a movie-file video asset or "aiff" for a
// movie-file audio asset.
QStringList validExtensions(const DVDFileReference& reference);
// Movie-file video and audio assets can be replaced by their encoded file.
bool canBeEncoded(const DVDFileReference& reference);
QString encodedPath(const DVDFileReference& reference);
// The reference of the asset that took the old one's place in its folder; none on failure.
std::shared_ptr<DVDFileReference> replaceWithEncodedVersion(const DVDFileReference& reference);
std::shared_ptr<DVDFileReference> replaceWith(const DVDFileReference& reference, const QString& path);
// "Video", "Audio", "Picture", "Subtitle", "Closed Caption", or a single space.
QString typeString(const DVDFileReference& reference);
DVDAsset* asset(const DVDFileReference& reference);
} // namespace VEZIFileReferenceDialogAdditions

class VEZIMissingFiles : public NSObjectQAVAdditions {
public:
    // What show answers for Continue (or closing the window); Cancel Loading answers 0.
    static constexpr int kContinueResult = -1001;

    VEZIMissingFiles(DVDProject* project, const DVDFileReferenceSet& missing);
    virtual ~VEZIMissingFiles();

    QString className() const override { return QStringLiteral("VEZIMissingFiles"); }
    QString localizationStringTableName() const override { return QStringLiteral("missingFiles"); }

    // Runs the dialog application-modal: 0 when loading is cancelled, kContinueResult otherwise;
    // 1 without showing anything when the window is already up.
    int show();
    // The dialog's window, made by show (for tests that drive it).
    QDialog* window() const { return m_MissingFileInfoWindow; }
    QTableWidget* table() const { return m_MissingFileListField; }

    // ---- Actions ----
    // Locate: row -1 takes the selected row; fromDoubleClick is the table's double-click.
    void setNewPathForMissingFile(int row = -1, bool fromDoubleClick = false);
    void replaceWithEncodedFile();
    void continueAsIs();
    void cancelLoading();
    void tableViewSelectionDidChange();

    bool renameAsset(int row, const QString& newPath);
    bool replaceAsset(int row, const QString& newPath);
    // Whether any missing file was found (with checkOnly: would be found) in newFolder at its
    // place relative to oldFolder; without checkOnly they are relinked.
    bool searchForMissingFilesInNewPath(const QString& newFolder, const QString& oldFolder, bool checkOnly);

    int numberOfMissingFiles() const { return int(mMissing.size()); }
    QString getFileNameFromIndex(int row) const;
    bool locateEnabled() const;
    bool replaceWithEncodedEnabled() const;
    bool showReplaceDialog() const { return m_showReplaceDialog; }

protected:
    // The questions and the file panel, replaceable for tests.
    // The chosen path; none when cancelled.
    virtual QString runLocatePanel(const QString& title, const QString& directory, const QString& fileName,
                                   const QStringList& extensions);
    // Whether to replace; dontAskAgain gets the check box.
    virtual bool runReplaceQuestion(const QString& text, bool* dontAskAgain);
    virtual bool runRelinkOthersQuestion(const QString& title, const QString& message);
    virtual void _warnWrongAsset();

private:
    DVDFileReference* _getFileReferenceByIndex(int row) const;
    bool askUserForFileReplacement(const QString& missingPath, const QString& encodedPath);
    void _handlePostReplacement();
    void reloadTable();
    void setLocateEnabled(bool on);
    void setReplaceWithEncodedEnabled(bool on);
    int selectedRow() const;
    void closeWindow(int result);

    QPointer<QTableWidget> m_MissingFileListField;
    QPointer<QDialog> m_MissingFileInfoWindow;
    QPointer<QPushButton> m_LocateButton;
    QPointer<QPushButton> m_ContinueButton;
    QPointer<QPushButton> m_CancelLoadingButton;
    QPointer<QPushButton> m_ReplaceWithEncodedFileButton;
    uint16_t m_NumberOfMissingFiles = 0;
    uint16_t m_CurrentNumberOfMissingFiles = 0;
    std::vector<std::shared_ptr<DVDFileReference>> mMissing;
    QString m_NewSelectedFileName;
    DVDProject* mCurrentProject; // not owned
    QString m_CurrentDirectory;
    bool m_selectedPathIsDirectory = false;
    bool m_showReplaceDialog = true;
    bool m_ReplaceVimoAssetWithEncodedFile = false;
    // Without a window (tests) the buttons' states are kept here.
    bool m_locateEnabled = false;
    bool m_replaceEnabled = false;
    int m_result = kContinueResult;
    bool m_closed = false;
};

// The missing-files dialog as the dialog manager runs it: asset ids of the project become file
// references. Answers what show answers (0 cancels loading).
int VEZIRunMissingFilesDialog(DVDProject* project, const QList<DVDOID>& missingAssets);
// The assets of the project's asset folders whose files cannot be found.
QList<DVDOID> VEZIMissingAssetsOfProject(DVDProject& project);
// The project whose object ids start at base: the one being read, else an open document's.
DVDProject* VEZIProjectForOIDBase(DVDOID base);
// After a project was read: runs the missing-files dialog (through the reporting context) when
// files of its assets cannot be found. False when the author cancelled loading.
bool VEZICheckMissingFilesOfLoadedProject(DVDProject& project);

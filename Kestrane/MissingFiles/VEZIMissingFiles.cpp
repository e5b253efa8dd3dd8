#include "MissingFiles/VEZIMissingFiles.h"

#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/OZRContext.h"
#include "DataObjects/Tarnelobject.h"
#include "Runtime/Bundle.h"
#include "Runtime/Format.h"
#include "Utilities/VEZIProgress.h"
#include "VEZIShellPanels.h"
#include "VEZIDocumentController.h"
#include "VEZIProjectDocument.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <functional>

namespace {
QString missingFilesText(const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, QString(), QStringLiteral("missingFiles"));
}

QString appGeneralText(const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, QString(), QStringLiteral("AppGeneral"));
}

const DVDFileReferenceForAsset* assetReference(const DVDFileReference& reference)
{
    return dynamic_cast<const DVDFileReferenceForAsset*>(&reference);
}

enum AssetTypes { kVideoAssetType = 1, kAudioAssetType = 2, kPictureAssetType = 3, kSubtitleAssetType = 5 };

bool isMovieFileVideo(const DVDAsset& asset)
{
    return asset.getAssetType() == kVideoAssetType && DVDAsset::isVimoVideoContainingAssetFormat(asset.getAssetFormat());
}

bool isMovieFileAudio(const DVDAsset& asset)
{
    return asset.getAssetType() == kAudioAssetType && DVDAsset::isVimoAudioContainingAssetFormat(asset.getAssetFormat());
}

std::shared_ptr<DVDFileReference> referenceForReplacement(const DVDFileReference& reference, DVDOID made)
{
    if (made == 0 || made == ~DVDOID(0))
        return nullptr;
    return DVDFileReferenceForAsset::fileReferenceForAsset(made, reference.project());
}

DVDProject*& loadingProject()
{
    static DVDProject* project = nullptr;
    return project;
}
} // namespace

DVDProject* VEZIProjectForOIDBase(DVDOID base)
{
    if (loadingProject() && loadingProject()->getOIDBase() == base)
        return loadingProject();
    for (VEZIProjectDocument* document : VEZIDocumentController::sharedDocumentController().documents())
        if (document->project() && document->project()->getOIDBase() == base)
            return document->project();
    return nullptr;
}

bool VEZICheckMissingFilesOfLoadedProject(DVDProject& project)
{
    const QList<DVDOID> missing = VEZIMissingAssetsOfProject(project);
    // Without a reporter nobody can be asked: the project opens with the files marked missing.
    const auto context = OZR::theContext();
    if (missing.isEmpty() || !context || !context->textReporter())
        return true;
    DVDProject* previous = loadingProject();
    loadingProject() = &project;
    const int32_t answer = DVDDialogManagerInterface::sendOpenMissingAssetDialog(project.getOIDBase(), missing);
    loadingProject() = previous;
    return answer != 0;
}

// ---- What the dialog needs of file references ----

namespace VEZIFileReferenceDialogAdditions {

DVDAsset* asset(const DVDFileReference& reference)
{
    const auto* ref = assetReference(reference);
    if (!ref || !reference.project())
        return nullptr;
    return dynamic_cast<DVDAsset*>(reference.project()->getObjectByID(ref->oid()));
}

const VEZIDialogFileReference* own(const DVDFileReference& reference)
{
    return dynamic_cast<const VEZIDialogFileReference*>(&reference);
}

VEZIDialogFileReference* own(DVDFileReference& reference)
{
    return dynamic_cast<VEZIDialogFileReference*>(&reference);
}

QStringList validExtensions(const DVDFileReference& reference)
{
    if (const auto* r = own(reference))
        return r->validExtensions();
    QStringList extensions{QFileInfo(reference.filename()).suffix()};
    if (const DVDAsset* a = asset(reference)) {
        if (isMovieFileVideo(*a))
            extensions << QStringLiteral("m2v");
        else if (isMovieFileAudio(*a))
            extensions << QStringLiteral("aiff");
    }
    return extensions;
}

bool canBeEncoded(const DVDFileReference& reference)
{
    if (const auto* r = own(reference))
        return r->canBeEncoded();
    const DVDAsset* a = asset(reference);
    return a && (isMovieFileVideo(*a) || isMovieFileAudio(*a));
}

QString encodedPath(const DVDFileReference& reference)
{
    if (const auto* r = own(reference))
        return r->encodedPath();
    const DVDAsset* a = asset(reference);
    return a ? a->getAssetEncodedPath() : QString();
}

// The asset of the reference replaced in its folder by what replace answers, asked through the
// project's asset-folder adapter; the new asset's reference, none without an asset, a folder or a new
// asset.
std::shared_ptr<DVDFileReference> replaceInFolder(
    const DVDFileReference& reference,
    const std::function<DVDOID(const DVDAssetFolderInterface&, DVDOID folder, DVDOID asset)>& replace)
{
    DVDAsset* a = asset(reference);
    auto* folder = a ? dynamic_cast<DVDAssetArray*>(a->getParent()) : nullptr;
    if (!folder)
        return nullptr;
    const DVDAssetFolderInterface folders(*reference.project());
    return referenceForReplacement(reference, replace(folders, folder->getID(), a->getID()));
}

std::shared_ptr<DVDFileReference> replaceWithEncodedVersion(const DVDFileReference& reference)
{
    if (auto* r = own(const_cast<DVDFileReference&>(reference)))
        return r->replaceWithEncodedVersion();
    return replaceInFolder(reference, [](const DVDAssetFolderInterface& folders, DVDOID folder, DVDOID asset) {
        return folders.replaceAssetWithEncodedFile(folder, asset);
    });
}

std::shared_ptr<DVDFileReference> replaceWith(const DVDFileReference& reference, const QString& path)
{
    if (auto* r = own(const_cast<DVDFileReference&>(reference)))
        return r->replaceWith(path);
    return replaceInFolder(reference, [&path](const DVDAssetFolderInterface& folders, DVDOID folder, DVDOID asset) {
        return folders.replaceAssetWithFile(folder, asset, path);
    });
}

QString typeString(const DVDFileReference& reference)
{
    if (const auto* r = own(reference))
        return r->typeString();
    QString key;
    if (assetReference(reference)) {
        if (const DVDAsset* a = asset(reference)) {
            switch (a->getAssetType()) {
            case kVideoAssetType: key = QStringLiteral("Video"); break;
            case kAudioAssetType: key = QStringLiteral("Audio"); break;
            case kPictureAssetType: key = QStringLiteral("Picture"); break;
            case kSubtitleAssetType: key = QStringLiteral("Subtitle"); break;
            default: break;
            }
        }
    } else if (const auto* property = dynamic_cast<const DVDFileReferenceForProperty*>(&reference)) {
        if (property->propertyName() == QLatin1String("BitmapFilename"))
            key = QStringLiteral("Subtitle");
        else if (property->propertyName() == QLatin1String("Line21File"))
            key = QStringLiteral("Closed Caption");
    } else {
        return QString();
    }
    return key.isEmpty() ? QStringLiteral(" ") : missingFilesText(key);
}

} // namespace VEZIFileReferenceDialogAdditions

namespace R = VEZIFileReferenceDialogAdditions;

// ---- The dialog ----

VEZIMissingFiles::VEZIMissingFiles(DVDProject* project, const DVDFileReferenceSet& missing) : mCurrentProject(project)
{
    for (const auto& reference : missing)
        mMissing.push_back(reference);
    m_NumberOfMissingFiles = m_CurrentNumberOfMissingFiles = uint16_t(mMissing.size());
}

VEZIMissingFiles::~VEZIMissingFiles()
{
    delete m_MissingFileInfoWindow.data();
}

int VEZIMissingFiles::show()
{
    if (m_MissingFileInfoWindow)
        return 1;
    auto* window = new QDialog;
    m_MissingFileInfoWindow = window;
    window->setObjectName(QStringLiteral("missingFiles"));
    window->setWindowTitle(missingFilesText(QStringLiteral("MissingFilesTitle")));
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(new QLabel(missingFilesText(QStringLiteral("MissingFilesMessage")), window));
    m_MissingFileListField = new QTableWidget(0, 2, window);
    m_MissingFileListField->setHorizontalHeaderLabels(
        {missingFilesText(QStringLiteral("PathColumn")), missingFilesText(QStringLiteral("KindColumn"))});
    m_MissingFileListField->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_MissingFileListField->setSelectionMode(QAbstractItemView::SingleSelection);
    m_MissingFileListField->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_MissingFileListField->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_MissingFileListField->setTextElideMode(Qt::ElideLeft);
    layout->addWidget(m_MissingFileListField);
    auto* buttons = new QHBoxLayout;
    m_LocateButton = new QPushButton(missingFilesText(QStringLiteral("LocateButton")), window);
    m_ReplaceWithEncodedFileButton = new QPushButton(missingFilesText(QStringLiteral("ReplaceEncodedButton")), window);
    m_CancelLoadingButton = new QPushButton(missingFilesText(QStringLiteral("CancelLoadingButton")), window);
    m_ContinueButton = new QPushButton(missingFilesText(QStringLiteral("ContinueButton")), window);
    buttons->addWidget(m_LocateButton);
    buttons->addWidget(m_ReplaceWithEncodedFileButton);
    buttons->addStretch();
    buttons->addWidget(m_CancelLoadingButton);
    buttons->addWidget(m_ContinueButton);
    m_ContinueButton->setDefault(true);
    layout->addLayout(buttons);
    window->resize(640, 360);
    QObject::connect(m_LocateButton, &QPushButton::clicked, window, [this] { setNewPathForMissingFile(); });
    QObject::connect(m_ReplaceWithEncodedFileButton, &QPushButton::clicked, window, [this] { replaceWithEncodedFile(); });
    QObject::connect(m_ContinueButton, &QPushButton::clicked, window, [this] { continueAsIs(); });
    QObject::connect(m_CancelLoadingButton, &QPushButton::clicked, window, [this] { cancelLoading(); });
    QObject::connect(m_MissingFileListField, &QTableWidget::itemSelectionChanged, window,
                     [this] { tableViewSelectionDidChange(); });
    QObject::connect(m_MissingFileListField, &QTableWidget::cellDoubleClicked, window,
                     [this](int row, int) { setNewPathForMissingFile(row, true); });
    // Closing the window is Continue.
    QObject::connect(window, &QDialog::rejected, window, [this] {
        if (!m_closed)
            m_result = kContinueResult;
    });
    reloadTable();
    setLocateEnabled(false);
    setReplaceWithEncodedEnabled(false);
    m_closed = false;
    m_result = kContinueResult;
    window->setWindowModality(Qt::ApplicationModal);
    window->exec();
    window->hide();
    return m_result;
}

void VEZIMissingFiles::closeWindow(int result)
{
    m_result = result;
    m_closed = true;
    if (m_MissingFileInfoWindow)
        m_MissingFileInfoWindow->done(result == 0 ? QDialog::Rejected : QDialog::Accepted);
}

void VEZIMissingFiles::continueAsIs()
{
    closeWindow(kContinueResult);
}

void VEZIMissingFiles::cancelLoading()
{
    closeWindow(0);
}

void VEZIMissingFiles::reloadTable()
{
    if (!m_MissingFileListField)
        return;
    m_MissingFileListField->setRowCount(int(mMissing.size()));
    for (int row = 0; row < int(mMissing.size()); ++row) {
        const QString path = QDir::toNativeSeparators(mMissing[size_t(row)]->filename());
        auto* name = new QTableWidgetItem(path);
        name->setToolTip(path);
        m_MissingFileListField->setItem(row, 0, name);
        m_MissingFileListField->setItem(row, 1, new QTableWidgetItem(R::typeString(*mMissing[size_t(row)])));
    }
}

int VEZIMissingFiles::selectedRow() const
{
    if (!m_MissingFileListField)
        return mMissing.empty() ? -1 : 0;
    const auto rows = m_MissingFileListField->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void VEZIMissingFiles::setLocateEnabled(bool on)
{
    m_locateEnabled = on;
    if (m_LocateButton)
        m_LocateButton->setEnabled(on);
}

void VEZIMissingFiles::setReplaceWithEncodedEnabled(bool on)
{
    m_replaceEnabled = on;
    if (m_ReplaceWithEncodedFileButton)
        m_ReplaceWithEncodedFileButton->setEnabled(on);
}

bool VEZIMissingFiles::locateEnabled() const
{
    return m_locateEnabled;
}

bool VEZIMissingFiles::replaceWithEncodedEnabled() const
{
    return m_replaceEnabled;
}

void VEZIMissingFiles::tableViewSelectionDidChange()
{
    setLocateEnabled(selectedRow() >= 0);
}

DVDFileReference* VEZIMissingFiles::_getFileReferenceByIndex(int row) const
{
    return row >= 0 && size_t(row) < mMissing.size() ? mMissing[size_t(row)].get() : nullptr;
}

QString VEZIMissingFiles::getFileNameFromIndex(int row) const
{
    const DVDFileReference* reference = _getFileReferenceByIndex(row);
    return reference ? reference->filename() : QString();
}

void VEZIMissingFiles::setNewPathForMissingFile(int row, bool fromDoubleClick)
{
    for (;;) {
        const int r = row >= 0 ? row : selectedRow();
        DVDFileReference* reference = _getFileReferenceByIndex(r);
        if (!reference) {
            setLocateEnabled(false);
            setReplaceWithEncodedEnabled(false);
            return;
        }
        setLocateEnabled(true);
        const QString oldPath = reference->filename();
        const QFileInfo old(oldPath);
        const QStringList extensions = R::validExtensions(*reference);
        const QString encoded = R::encodedPath(*reference);
        if (R::canBeEncoded(*reference) && !encoded.isEmpty() && QFileInfo(encoded).isFile()) {
            setReplaceWithEncodedEnabled(true);
            if (fromDoubleClick)
                return; // the author chooses Replace or Locate
        } else {
            setReplaceWithEncodedEnabled(false);
        }
        const QString title = Platform::stringWithFormat(missingFilesText(QStringLiteral("relinkStr")), old.fileName());
        const QString chosen = m_CurrentDirectory.isEmpty()
                                   ? runLocatePanel(title, old.path(), old.fileName(), extensions)
                                   : runLocatePanel(title, m_CurrentDirectory, QString(), extensions);
        if (chosen.isEmpty())
            return;
        const QFileInfo picked(chosen);
        m_CurrentDirectory = picked.path();
        if (picked.isDir() && picked.suffix().toUpper() != QLatin1String("ZPH") && !reference->allowsDirectory()) {
            row = -1; // the panel opens again
            fromDoubleClick = false;
            continue;
        }
        bool replaced = false;
        if (R::canBeEncoded(*reference) && picked.suffix().toUpper() != old.suffix().toUpper()) {
            if (!m_showReplaceDialog || askUserForFileReplacement(oldPath, chosen)) {
                if (replaceAsset(r, chosen)) {
                    setReplaceWithEncodedEnabled(false);
                    replaced = true;
                }
            }
        }
        if (!replaced) {
            m_NewSelectedFileName = chosen;
            m_selectedPathIsDirectory = picked.isDir();
            if (renameAsset(r, chosen) && !mMissing.empty() &&
                searchForMissingFilesInNewPath(picked.path(), old.path(), true) &&
                runRelinkOthersQuestion(missingFilesText(QStringLiteral("titleStr")),
                                        missingFilesText(QStringLiteral("messageStr"))))
                searchForMissingFilesInNewPath(picked.path(), old.path(), false);
        }
        _handlePostReplacement();
        return;
    }
}

void VEZIMissingFiles::replaceWithEncodedFile()
{
    const int row = selectedRow();
    DVDFileReference* reference = _getFileReferenceByIndex(row);
    if (!reference)
        return;
    if (m_showReplaceDialog && R::canBeEncoded(*reference) &&
        !askUserForFileReplacement(reference->filename(), R::encodedPath(*reference)))
        return;
    if (replaceAsset(row, QString())) {
        setReplaceWithEncodedEnabled(false);
        _handlePostReplacement();
    }
}

bool VEZIMissingFiles::askUserForFileReplacement(const QString& missingPath, const QString& encodedPath)
{
    bool dontAskAgain = false;
    m_ReplaceVimoAssetWithEncodedFile =
        runReplaceQuestion(Platform::stringWithFormat(missingFilesText(QStringLiteral("replaceString")), missingPath, encodedPath), &dontAskAgain);
    m_showReplaceDialog = !dontAskAgain;
    return m_ReplaceVimoAssetWithEncodedFile;
}

bool VEZIMissingFiles::renameAsset(int row, const QString& newPath)
{
    DVDFileReference* reference = _getFileReferenceByIndex(row);
    if (!reference)
        return false;
    const QString oldPath = reference->filename();
    reference->setFilename(newPath);
    if (!reference->checkValidity()) {
        // The refused file does not stay in the project: the reference keeps naming the missing one.
        reference->setFilename(oldPath);
        _warnWrongAsset();
        return false;
    }
    mMissing.erase(mMissing.begin() + row);
    if (m_CurrentNumberOfMissingFiles > 0)
        --m_CurrentNumberOfMissingFiles;
    reloadTable();
    return true;
}

bool VEZIMissingFiles::replaceAsset(int row, const QString& newPath)
{
    DVDFileReference* reference = _getFileReferenceByIndex(row);
    if (!reference)
        return false;
    const auto replacement = newPath.isEmpty() ? R::replaceWithEncodedVersion(*reference) : R::replaceWith(*reference, newPath);
    if (!replacement || !replacement->checkValidity()) {
        _warnWrongAsset();
        return false;
    }
    mMissing.erase(mMissing.begin() + row);
    if (m_CurrentNumberOfMissingFiles > 0)
        --m_CurrentNumberOfMissingFiles;
    return true;
}

bool VEZIMissingFiles::searchForMissingFilesInNewPath(const QString& newFolder, const QString& oldFolder, bool checkOnly)
{
    std::unique_ptr<VEZIProgress> panel;
    const QString format = missingFilesText(QStringLiteral("relinkStr"));
    if (!checkOnly && QApplication::instance()) {
        panel = std::make_unique<VEZIProgress>();
        panel->showWithCancelButton(true);
        panel->setText2(QString());
    }
    const int total = int(mMissing.size());
    m_CurrentNumberOfMissingFiles = uint16_t(total);
    int k = 0;
    bool found = false;
    bool cancelled = false;
    // Last to first: a relinked row leaves the list without shifting the rows still to visit.
    for (int n = total - 1; n >= 0; --n) {
        ++k;
        const QString path = getFileNameFromIndex(n);
        if (path.isEmpty())
            continue;
        const auto relative = QAVAdditions::stringRelativeToPath(path, oldFolder);
        if (!relative || QDir::isAbsolutePath(*relative))
            continue;
        const QString candidate = QDir::cleanPath(newFolder + u'/' + *relative);
        if (panel) {
            panel->incrementProgress(k, total);
            if (panel->didUserCancel()) {
                cancelled = true;
                break;
            }
        }
        if (!QFileInfo::exists(candidate))
            continue;
        if (checkOnly)
            return true;
        if (panel)
            panel->setText1(Platform::stringWithFormat(format, QFileInfo(candidate).fileName()));
        if (renameAsset(n, candidate))
            found = true;
    }
    if (panel && !cancelled)
        panel->close();
    return found;
}

void VEZIMissingFiles::_handlePostReplacement()
{
    reloadTable();
    m_NewSelectedFileName.clear();
    m_CurrentNumberOfMissingFiles = uint16_t(mMissing.size());
    if (mMissing.empty() || (m_MissingFileListField && m_MissingFileListField->rowCount() == 0))
        continueAsIs();
}

// ---- Panels ----

QString VEZIMissingFiles::runLocatePanel(const QString& title, const QString& directory, const QString& fileName,
                                         const QStringList& extensions)
{
    QFileDialog panel(m_MissingFileInfoWindow, title, directory);
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setOption(QFileDialog::DontUseNativeDialog, false);
    QStringList patterns;
    for (const QString& e : extensions)
        if (!e.isEmpty())
            patterns << QStringLiteral("*.") + e;
    if (!patterns.isEmpty())
        panel.setNameFilters({patterns.join(u' '), QStringLiteral("* (*)")});
    panel.setLabelText(QFileDialog::Accept, appGeneralText(QStringLiteral("Relink")));
    if (!fileName.isEmpty())
        panel.selectFile(fileName);
    panel.setWindowModality(Qt::ApplicationModal);
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return QString();
    return panel.selectedFiles().first();
}

bool VEZIMissingFiles::runReplaceQuestion(const QString& text, bool* dontAskAgain)
{
    QMessageBox box(QMessageBox::Question, missingFilesText(QStringLiteral("replaceTitle")), text,
                    QMessageBox::Ok | QMessageBox::Cancel, m_MissingFileInfoWindow);
    box.setTextFormat(Qt::PlainText);
    auto* check = new QCheckBox(missingFilesText(QStringLiteral("dontAskAgain")), &box);
    box.setCheckBox(check);
    box.setWindowModality(Qt::ApplicationModal);
    const bool yes = box.exec() == QMessageBox::Ok;
    if (dontAskAgain)
        *dontAskAgain = check->isChecked();
    return yes;
}

bool VEZIMissingFiles::runRelinkOthersQuestion(const QString& title, const QString& message)
{
    return VEZIShellPanels::shared().runAlert(
               VEZIAlert{title, message, {missingFilesText(QStringLiteral("ok")), missingFilesText(QStringLiteral("cancel"))}}) == 0;
}

void VEZIMissingFiles::_warnWrongAsset()
{
    VEZIShellPanels::shared().runAlert(VEZIAlert{missingFilesText(QStringLiteral("WrongLinkTitle")),
                                                 missingFilesText(QStringLiteral("wrongAssetText")),
                                                 {missingFilesText(QStringLiteral("ok"))}});
}

// ---- Running it for a project ----

int VEZIRunMissingFilesDialog(DVDProject* project, const QList<DVDOID>& missingAssets)
{
    // Nothing to show for a project that cannot be found: loading goes on with the files missing.
    if (!project || missingAssets.isEmpty())
        return VEZIMissingFiles::kContinueResult;
    DVDFileReferenceSet references;
    for (DVDOID oid : missingAssets)
        references.insert(DVDFileReferenceForAsset::fileReferenceForAsset(oid, project));
    VEZIMissingFiles dialog(project, references);
    return dialog.show();
}

namespace {
void collectMissing(Tarnelobject* folder, QList<DVDOID>& missing)
{
    if (!folder)
        return;
    for (uint32_t k = 0; k < folder->getNumChildren(); ++k) {
        Tarnelobject* child = folder->getChildObj(k);
        if (auto* asset = dynamic_cast<DVDAsset*>(child)) {
            if (!QFileInfo::exists(asset->getAssetFileName()))
                missing << asset->getID();
        } else if (dynamic_cast<DVDAssetArray*>(child)) {
            collectMissing(child, missing);
        }
    }
}
} // namespace

QList<DVDOID> VEZIMissingAssetsOfProject(DVDProject& project)
{
    QList<DVDOID> missing;
    collectMissing(project.getMainAssetArray(), missing);
    return missing;
}

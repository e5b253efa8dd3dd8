#include "VEZIProjectDocument.h"
#include "Application/VEZIProjectRecovery.h"
#include "Templates/VEZIWorkspaceTemplate.h"

#include "CoreUtils/PMR/Extensions/Paneloft/PMRScreenRefreshController.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "Modules/QAVModule.h"
#include "DataObjects/adapter/DVDViewInfoInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "MissingFiles/VEZIMissingFiles.h"
#include "NorvSupport/NorvInterface/NorvModule.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Runtime/UserDefaults.h"
#include "VEZIDocumentController.h"
#include "VEZIDocumentTypes.h"
#include "VEZIShellComponents.h"
#include "VEZIShellPanels.h"
#include "Utilities/VEZIProjectItem.h"

#include <QDir>
#include <QGuiApplication>
#include <QFileInfo>
#include <QTimeZone>
#include <QWidget>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kWorkspaceStateSaveDateKey = QStringLiteral("NorvWorkspaceStateSaveDate");
const QString kTemplateStateSaveDateKey = QStringLiteral("NorvPerProjectTemplateStateSaveDate");
const QString kTemplateGeometryPrefix = QStringLiteral("NorvTemplateGeometry-");
const QString kVEZIProjectDocumentDefaultOpenDirectoryKey = QStringLiteral("NSDefaultOpenDirectory");
const QStringList kOlderWorkspaceKeys{QStringLiteral("WorkspaceConfiguration"),  QStringLiteral("NorvWorkspaceConfiguration"),
                                      QStringLiteral("NorvWorkspaceContents"),   QStringLiteral("NorvWorkspaceGeometries"),
                                      QStringLiteral("ToolbarConfiguration"),    QStringLiteral("WorkspaceHierarchies")};
constexpr int32_t kDirtyFlagMessage = 601;

void classSetUp()
{
    static const bool done = [] {
        TSSetLogDetailLevelFromDefault(QStringLiteral("VEZIProjectDocument"), QStringLiteral("VEZIProjectDocumentDebugLevel"));
        return true;
    }();
    (void)done;
}

VEZIShellComponents& components()
{
    return VEZIShellComponents::shared();
}

// The error the last operation recorded on this thread; none.
DVDErrorPtr currentError()
{
    return DVDErrorContext::currentErrorContext().currentError();
}

void showAndClearError(const QString& title)
{
    if (DVDErrorPtr error = currentError())
        DVDDialogManagerInterface::showError(error->message(), title);
    DVDErrorContext::currentErrorContext().clear();
}

// A disc with the defaults, one menu and one track, clean. The disc starts at the menu, which is also
// what the remote's Title and Menu keys show; the two sit side by side in the graph.
void createNewDiskWithTrackAndMenu(VEZIProject& project)
{
    project.getUndoManager()->stopUndoRecording();
    project.createNewEmptyDisk();
    project.setDiskDefaults();
    DVDDiskInterface disc(project);
    const DVDOID menu = disc.newMenu(~0u);
    if (isValidOID(menu)) {
        disc.setDiskStartupAction(menu);
        disc.setDiskTitleTarget(menu);
        disc.setDiskMenuTarget(menu);
    }
    const DVDOID track = disc.newTrack(~0u, false);
    DVDViewInfoInterface view(project);
    if (isValidOID(menu))
        view.setViewScreenPosition(menu, QPointF(80, -50));
    if (isValidOID(track))
        view.setViewScreenPosition(track, QPointF(210, -50));
    project.getUndoManager()->resumeUndoRecording();
    project.clearDirtyFlag();
    // The assets of a new project are parsed in the background as those of an opened one are: without
    // the parser an imported MPEG stream never became ready and could not be put on a track.
    project.startAssetProcessing();
}
} // namespace

QString VEZIProjectDocument::appGeneral(const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, QString(""), QStringLiteral("AppGeneral"));
}

QString VEZIProjectDocument::errorMessages(const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, QString(""), QStringLiteral("ErrorMessages"));
}

bool VEZIProjectDocument::validateUndoItem(QAction* item, KorrelUndoManager* undo)
{
    const bool redo = NorvActionName(item) == QLatin1String("redo:");
    const bool enabled = undo && (redo ? undo->canRedo() : undo->canUndo());
    const QString name = !undo ? QString() : redo ? undo->redoActionName() : undo->undoActionName();
    // Named after the step it takes back or does again ("Undo Add Track"); plain without a name.
    const QString plainKey = redo ? QStringLiteral("RedoMenuTitle") : QStringLiteral("UndoMenuTitle");
    const QString namedKey = redo ? QStringLiteral("RedoNamedMenuTitle") : QStringLiteral("UndoNamedMenuTitle");
    QString plain = appGeneral(plainKey);
    if (plain.isEmpty() || plain == plainKey)
        plain = redo ? QStringLiteral("Redo") : QStringLiteral("Undo");
    QString format = appGeneral(namedKey);
    if (format.isEmpty() || format == namedKey)
        format = redo ? QStringLiteral("Redo %@") : QStringLiteral("Undo %@");
    item->setText(enabled && !name.isEmpty() ? format.replace(QStringLiteral("%@"), name) : plain);
    return enabled;
}

QString VEZIProjectDocument::referenceDateSecondsText(const QDateTime& when)
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return QString::number(reference.secsTo(when));
}

// ---- Creation and lifecycle ----

VEZIProjectDocument::VEZIProjectDocument()
{
    classSetUp();
    setFlag(kNeedsSaveConfiguration, true);
    VEZIDocumentController& controller = VEZIDocumentController::sharedDocumentController();
    if (!controller.closeAllQAVDocuments())
        return; // the author kept the open project: this document is never used

    m_project = VEZIProject::createEmptyProjectWithProjectBase(DVDProject::getNextProjID());
    m_store = std::make_unique<DVDProjectStore>(*m_project);
    // The first-launch question comes before the new disc is made, which takes its format and
    // standard from the answer; its Cancel leaves no project (the program quits).
    if (!m_store->perUserDictionary().contains(QAVConfigurationArrayKey))
        components().defaultWorkspaceTemplate(true);
    if (components().firstLaunchCancelled()) {
        m_store.reset();
        m_project.reset();
        return;
    }
    if (controller.isCreatingNewDocument()) {
        createNewDiskWithTrackAndMenu(*m_project);
        _didInitializeProject();
    }
    m_observers.add(kDVDProjectOpenedByAnotherUserNotification, nullptr,
                    [this](const Platform::Notification& note) { projectOpenedByAnotherUser(note.userInfo); });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { applicationWillTerminate(); });
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationHidden)
                applicationWillHide();
            else if (m_wasHidden)
                applicationDidUnhide();
            m_wasHidden = state == Qt::ApplicationHidden;
        });
    }
}

VEZIProjectDocument::~VEZIProjectDocument()
{
    m_observers.clear();
    m_workspace.reset();
    m_store.reset();
    m_project.reset();
}

void VEZIProjectDocument::_didInitializeProject()
{
    MethodsFromInterfaceLayer ui(*m_project);
    ui.addDVDObserver(
        m_observers, [this](const Platform::Notification&) { _projDirtyFlagChanged(); }, kDirtyFlagMessage,
        m_project->getID());
    m_observers.add(DVDUndoManagerDidResetNotification, m_project->getUndoManager(),
                    [this](const Platform::Notification&) { _projDirtyFlagChanged(); });
    _observeSelection();
    components().setProject(m_project.get());
    updateProjectDirtyStatus(m_project->isDirty());
}

void VEZIProjectDocument::setFileName(const QString& path)
{
    m_fileName = path;
    if (m_store && !path.isEmpty())
        m_store->setPath(path, false, true);
    if (m_project)
        m_project->setPath(path);
}

QString VEZIProjectDocument::displayName() const
{
    if (m_fileName.isEmpty())
        return appGeneral(QStringLiteral("VEZIProjectDocumentUntitled"));
    QString clean = m_fileName;
    while (clean.size() > 1 && clean.endsWith(u'/'))
        clean.chop(1);
    return QFileInfo(clean).completeBaseName();
}

// ---- Edited state ----

bool VEZIProjectDocument::isDocumentEdited() const
{
    return (m_project && m_project->isDirty()) || m_changeCount != 0;
}

void VEZIProjectDocument::updateChangeCount(int change)
{
    if (change == 0)
        ++m_changeCount;
    else if (change == 2)
        m_changeCount = 0;
}

void VEZIProjectDocument::setDocumentEdited(bool edited)
{
    m_edited = edited;
    if (m_workspace) {
        m_workspace->setDocumentTitle(displayName());
        m_workspace->setDocumentEdited(edited);
    }
    // Only a window whose title has the mark's place shows it.
    for (NorvWindowController* controller : windowControllers())
        if (QWidget* window = controller->window(); window && window->windowTitle().contains(QLatin1String("[*]")))
            window->setWindowModified(edited);
}

void VEZIProjectDocument::updateProjectDirtyStatus(bool dirty)
{
    updateChangeCount(dirty ? 0 : 2);
    setDocumentEdited(dirty);
}

void VEZIProjectDocument::_projDirtyFlagChanged()
{
    if (m_project)
        updateProjectDirtyStatus(m_project->isDirty());
}

int VEZIProjectDocument::disableDocumentModifications()
{
    const int edited = isDocumentEdited() ? 1 : 0;
    if (m_project)
        m_project->getUndoManager()->stopUndoRecording();
    return edited;
}

void VEZIProjectDocument::enableDocumentModifications(int previous)
{
    if (previous < 0 || !m_project)
        return;
    m_project->getUndoManager()->resumeUndoRecording();
    if (previous == 0) {
        m_project->clearDirtyFlag();
        updateProjectDirtyStatus(false);
    }
}

// ---- Reading ----

int VEZIProjectDocument::runAlert(const QString& titleKey, const QString& messageKey, const QStringList& buttonKeys)
{
    QStringList buttons;
    for (const QString& key : buttonKeys)
        buttons << appGeneral(key);
    const QString title = Platform::stringWithFormat(appGeneral(titleKey), displayName());
    const QString message = Platform::stringWithFormat(appGeneral(messageKey), displayName());
    // The title is the question: the box shows it too.
    return VEZIShellPanels::shared().runAlert(VEZIAlert{title, message, buttons, title});
}

bool VEZIProjectDocument::readFromFile(const QString& path, const QString& type)
{
    if (!m_project)
        return false;
    DVDErrorContext::currentErrorContext().clear();
    m_fileName = path; // the questions name the file

    bool tooNew = false;
    if (type == Nimbrel_2_0_DocumentType)
        tooNew = components().retrieveNimbrelVersion(*m_project, path) > 4;
    std::optional<QVariantMap> data;
    if (type == QAV_2_0_DocumentType)
        data = DVDProjectStore::readProjectData(path);
    bool old = false;
    const bool newer = DVDProjectBundle::versionHasChangedEnoughToWarnUser(data ? &*data : nullptr, &old);

    bool cancelled = false;
    bool failedAtOnce = false;
    if (tooNew) {
        runAlert(QStringLiteral("Nimbrel5ProjWarningTitle"), QStringLiteral("Nimbrel5ProjCannotBeOpenedWarning"),
                 {QStringLiteral("OK")});
        cancelled = true;
    } else if (newer) {
        cancelled = runAlert(QStringLiteral("Importing "),
                             QStringLiteral("Some items in this project may not be correctly imported.  Would you like "
                                            "to continue?"),
                             {QStringLiteral("OK"), QStringLiteral("Cancel")}) != 0;
    }
    if (!cancelled && old) {
        failedAtOnce = runAlert(QStringLiteral("OldProjectAlertTitle"), QStringLiteral("OldProjectAlertMessage"),
                                {QStringLiteral("OK"), QStringLiteral("Cancel")}) != 0;
    }

    struct Route {
        QString text1;
        QString titleKey;
        bool barberPole;
    };
    Route route{QString(), QStringLiteral("ErrorTitleLoad"), false};
    bool ok = false;
    if (!cancelled && !failedAtOnce) {
        if (type == QAV_2_0_DocumentType)
            route = {QStringLiteral("LoadingProject"), QStringLiteral("ErrorTitleLoad"), false};
        else if (type == QAV_1_0_DocumentType)
            route = {QStringLiteral("ImportingOldQAVProject"), QStringLiteral("ErrorTitleImportQAV1x"), false};
        else if (type == Nimbrel_2_0_DocumentType)
            route = {QStringLiteral("ImportingNimbrelProject"), QStringLiteral("ErrorTitleImportNimbrel"), false};
        else if (type == itemDescription_DocumentType)
            route = {QStringLiteral("ImportingItemDescription"), QStringLiteral("ErrorTitleImportItemDesc"), true};

        if (!route.text1.isEmpty()) {
            DVDDialogManagerInterface::sendStartProgressDialog();
            DVDDialogManagerInterface::sendSetProgressText1(errorMessages(route.text1));
            DVDDialogManagerInterface::sendSetProgressText2(errorMessages(QStringLiteral("OpeningFile")));
            if (route.barberPole) {
                DVDDialogManagerInterface::sendSetProgressToBarberPole();
            } else {
                DVDDialogManagerInterface::sendSetProgressToNormal();
                DVDDialogManagerInterface::sendSetProgress(10);
            }
        }
        if (type == QAV_2_0_DocumentType) {
            if (data) {
                ok = m_store->loadProjectData(path, *data);
                // Moved media: the author locates them, goes on without them, or cancels.
                if (ok && !VEZICheckMissingFilesOfLoadedProject(*m_project)) {
                    ok = false;
                    cancelled = true;
                }
                if (DVDProjectBundle::getFileFormatVersionFrom(*data) <= 200)
                    setNeedsGraphAutolayout(true);
            }
        } else if (type == QAV_1_0_DocumentType) {
            ok = components().importProjectData(*m_project, path);
        } else if (type == Nimbrel_2_0_DocumentType) {
            ok = components().importNimbrel(*m_project, path);
            if (ok)
                m_fileName.clear(); // an imported Nimbrel project is untitled
            setNeedsGraphAutolayout(ok);
        } else if (type == itemDescription_DocumentType) {
            ok = components().importDiskItemDescription(*m_project, path);
        } else {
            DVDProjectBundle::recordError(errorMessages(QStringLiteral("ErrorLoadUnknownFileFormat")));
        }
        // The panel never outlives the read; building the windows shows its own when needed.
        if (!route.text1.isEmpty())
            DVDDialogManagerInterface::sendStopProgressDialog();
    }

    if (ok) {
        _didInitializeProject();
        m_fileType = QAV_2_0_DocumentType; // an imported file is saved as a current project
        if (type != QAV_2_0_DocumentType && type != Nimbrel_2_0_DocumentType)
            m_fileName.clear(); // an import is saved under a new name, never over its source
        if (!m_fileName.isEmpty())
            m_project->setPath(m_fileName);
        // Also after the import question was answered: what went wrong while reading is worth
        // knowing, and it must not linger in the context for the next operation.
        showAndClearError(errorMessages(route.titleKey));
        return true;
    }
    m_fileName.clear();
    showAndClearError(cancelled || failedAtOnce ? QString() : errorMessages(route.titleKey));
    return false;
}

// ---- Writing ----

bool VEZIProjectDocument::writeProjectFiles(const QString& path)
{
    return m_store->saveProjectData(path);
}

bool VEZIProjectDocument::writeToFile(const QString& path, const QString& type)
{
    if (!m_project)
        return false;
    _saveConfigurationInProject();
    return writeProjectFiles(path);
}

bool VEZIProjectDocument::writeWithStandardImplementation(const QString& path, const QString& type)
{
    return writeToFile(path, type);
}

QString VEZIProjectDocument::_getUniqueBackupPathForFile(const QString& path)
{
    if (path.isEmpty())
        return QString();
    const QString tilde = path + u'~';
    const QFileInfo tildeInfo(tilde);
    QString backup = tilde;
    // Anything already there (a folder, or a plain file left by someone) is passed over: making
    // the backup must not fail because of it.
    for (int n = 1; QFileInfo::exists(backup) || QFileInfo(backup).isSymLink(); ++n)
        backup = tildeInfo.absolutePath() + u'/' + tildeInfo.fileName() + QString::number(n);
    if (!QDir().mkdir(backup))
        return QString();
    // The folder just made, never what a link put in its place leads to.
    struct stat project {};
    const int fd = ::open(QFile::encodeName(backup).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        if (::stat(QFile::encodeName(path).constData(), &project) == 0)
            ::fchmod(fd, (project.st_mode & 0777) | S_IRWXU);
        ::close(fd);
    }
    return backup;
}

// The backup folder beside the project goes by its name: a link someone who may write that folder
// put in its place goes as a link, and nothing it leads to is touched.
static void removeBackupFolder(const QString& backup)
{
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(backup).toStdString()), error);
}

bool VEZIProjectDocument::writeWithBackupToFile(const QString& path, const QString& type, SaveOperation operation)
{
    const QString projectPath = m_store ? m_store->getPath() : QString();
    if (operation != kSaveOperation || projectPath.isEmpty())
        return writeWithStandardImplementation(path, type);

    const QString backup = _getUniqueBackupPathForFile(projectPath);
    if (backup.isEmpty()) {
        DVDProjectBundle::recordError(Platform::stringWithFormat(
            DVDProjectBundle::errorText(QStringLiteral("ProjectSaveFailed")),
            QStringLiteral("the backup folder beside the project could not be made")));
        return false;
    }
    if (!m_store->storeToBackupPath(backup)) {
        removeBackupFolder(backup);
        return false;
    }
    if (writeToFile(path, type)) {
        if (!keepBackupFile())
            removeBackupFolder(backup);
        return true;
    }
    if (m_store->restoreFromBackupPath(backup))
        removeBackupFolder(backup);
    // Otherwise the backup stays for the author.
    return false;
}

bool VEZIProjectDocument::writeRecoveryCopy(const QString& bundle, QString* error) const
{
    return m_store && m_store->writeCopyTo(bundle, error);
}

void VEZIProjectDocument::adoptRecoveredCopy(const QString& original)
{
    if (!original.isEmpty() && DVDProjectBundle::isCompleteBundle(original))
        setFileName(original);
    else
        m_fileName.clear();
    m_fileType = QAV_2_0_DocumentType;
    updateChangeCount(0);
    setDocumentEdited(true);
}

bool VEZIProjectDocument::saveToFile(const QString& path, const QString& type, SaveOperation operation)
{
    if (!m_project)
        return false;
    DVDErrorContext::currentErrorContext().clear();
    const QString ownPath = m_store->getPath();
    const bool ok = writeWithBackupToFile(path, type, operation);
    if (operation == kSaveToOperation && !ownPath.isEmpty())
        m_store->setPath(ownPath, false, false); // a copy was written: the document stays where it was
    if (ok) {
        if (operation != kSaveToOperation) {
            if (VEZIProjectRecovery* recovery = VEZIProjectRecovery::shared())
                recovery->forget(this);
            setFileName(path);
            m_fileType = type;
            m_project->clearDirtyFlag();
            updateProjectDirtyStatus(false);
        }
        VEZIDocumentController::sharedDocumentController().noteNewRecentDocument(path);
        DVDErrorContext::currentErrorContext().clear();
        return true;
    }
    QString message = Platform::stringWithFormat(appGeneral(QStringLiteral("VEZIProjectDocumentSaveFailed")), displayName());
    if (DVDErrorPtr error = currentError())
        message += u'\n' + error->message();
    DVDErrorContext::currentErrorContext().clear();
    VEZIShellPanels::shared().runAlert(
        VEZIAlert{appGeneral(QStringLiteral("VEZIProjectDocumentSaveFailedTitle")), message, {appGeneral(QStringLiteral("OK"))}});
    return false;
}

bool VEZIProjectDocument::saveDocument()
{
    if (m_fileName.isEmpty())
        return saveDocumentAs();
    return saveToFile(m_fileName, m_fileType.isEmpty() ? QAV_2_0_DocumentType : m_fileType, kSaveOperation);
}

bool VEZIProjectDocument::saveThroughPanel(SaveOperation operation)
{
    bool saved = false;
    VEZIShellPanels::inProjectFolder([&](const QString& folder) {
        const QString path = VEZIShellPanels::shared().runSavePanel(folder, displayName());
        if (path.isEmpty())
            return;
        Platform::UserDefaults::standard().setString(QFileInfo(path).absolutePath(), kVEZIProjectDocumentDefaultOpenDirectoryKey);
        saved = saveToFile(path, QAV_2_0_DocumentType, operation);
    });
    return saved;
}

void VEZIProjectDocument::revertDocumentToSaved()
{
    VEZIDocumentController::sharedDocumentController().revertDocumentToSaved(this);
}

// ---- Closing ----

bool VEZIProjectDocument::canCloseDocument()
{
    if (PMRScreenRefreshController* watch = PMRScreenRefreshController::sharedInstance())
        watch->startWatchingForInstrument(QStringLiteral("CrestaCommon"), QStringLiteral("Close Document"),
                                          QStringLiteral("seconds to close an existing project"));
    if (!isDocumentEdited())
        return true;
    if (VEZIDocumentController::sharedDocumentController().isReverting()) {
        return runAlert(QStringLiteral("Revert "),
                        QStringLiteral("\"%@\" has been edited.  Are you sure you want to undo changes?"),
                        {QStringLiteral("Revert"), QStringLiteral("Cancel")}) == 0;
    }
    const int answer = runAlert(QStringLiteral("VEZIProjectDocumentSaveQuestion"),
                                QStringLiteral("VEZIProjectDocumentSaveInformative"),
                                {QStringLiteral("VEZIProjectDocumentSave"), QStringLiteral("Cancel"),
                                 QStringLiteral("VEZIProjectDocumentDontSave")});
    switch (answer) {
    case 0:
        return saveDocument();
    case 2:
        return true;
    default:
        return false;
    }
}

void VEZIProjectDocument::close()
{
    if (!isClosing() && m_project) {
        if (VEZIProjectRecovery* recovery = VEZIProjectRecovery::shared())
            recovery->forget(this);
        setFlag(kIsClosing, true);
        m_project->willClose();
        _saveConfigurationIfNeeded();
        orderOutAllWindows();
        for (qsizetype k = m_viewControllers.size() - 1; k >= 0; --k)
            removeViewController(m_viewControllers[k]);
        components().setProject(nullptr);
        setFlag(kIsClosing, false);
        m_project->didClose();
    }
    _ignoreSelection();
}

void VEZIProjectDocument::projectOpenedByAnotherUser(const QVariantMap& info)
{
    const QString user = info.value(QStringLiteral("User")).toString();
    const QString machine = info.value(QStringLiteral("Machine")).toString();
    QString message;
    if (!user.isEmpty() && !machine.isEmpty())
        message = Platform::stringWithFormat(appGeneral(QStringLiteral("SpecificUserAndComputerOpened-%1$@-%2$@")), user, machine);
    else if (!user.isEmpty())
        message = Platform::stringWithFormat(appGeneral(QStringLiteral("SpecificUserOpened-%1$@")), user);
    else if (!machine.isEmpty())
        message = Platform::stringWithFormat(appGeneral(QStringLiteral("SpecificComputerOpened-%1$@")), machine);
    else
        message = appGeneral(QStringLiteral("AnotherUserOpened"));
    VEZIShellPanels::shared().runAlert(
        VEZIAlert{appGeneral(QStringLiteral("AnotherUserOpenedTitle")), message, {appGeneral(QStringLiteral("OK"))}});
}

// ---- Workspace state and windows ----

void VEZIProjectDocument::makeWindowControllers()
{
    if (!m_project)
        return;
    const QVariant saved = m_store->perUserDictionaryObjectForKey(kTemplateStateSaveDateKey);
    const QVariant lastChanges = Platform::UserDefaults::standard().objectForKey(VEZIWorkspaceTemplateManager::dateOfLastTemplateChangesKey());
    const bool showProgress = !m_store->getPath().isEmpty() && m_project->timeOfOneReferenceTask() > 0.5f;
    if (showProgress) {
        DVDDialogManagerInterface::sendStartProgressDialogNoCancelButton();
        DVDDialogManagerInterface::sendSetProgressToBarberPole();
        DVDDialogManagerInterface::sendSetProgressFinishingLoadingText();
    }
    const QString now = referenceDateSecondsText(QDateTime::currentDateTimeUtc());
    m_store->setPerUserDictionaryObject(now, kWorkspaceStateSaveDateKey);
    m_store->setPerUserDictionaryObject(now, kTemplateStateSaveDateKey);
    if (!(saved.isValid() && lastChanges.isValid() && lastChanges.toLongLong() > saved.toLongLong()))
        removePerProjectTemplateState();

    const QVariant configurations = m_store->perUserDictionaryObjectForKey(QAVConfigurationArrayKey);
    if (configurations.isValid()) {
        applyConfigurationArray(configurations.toList());
        // The windows the configuration read come back as they were saved: front, key or minimised.
        QAVModule::displayWindowPostConfigs();
        if (m_workspace)
            m_workspace->orderFrontIfNeeded();
    } else {
        const auto state = components().defaultWorkspaceTemplate(true);
        applyWorkspaceTemplate(state.get());
    }
    if (showProgress)
        DVDDialogManagerInterface::sendStopProgressDialog();
    setDocumentEdited(isDocumentEdited()); // the new window's title
}

void VEZIProjectDocument::removePerProjectTemplateState()
{
    for (const QString& key : m_store->perUserDictionary().keys())
        if (key.startsWith(kTemplateGeometryPrefix))
            m_store->removePerUserDictionaryObjectForKey(key);
}

void VEZIProjectDocument::applyConfigurationArray(const QVariantList& array)
{
    QAVModule::resetWindowPostConfigs();
    const int edited = disableDocumentModifications();
    orderOutAllWindows();
    for (VEZIConfigurableModule* shared : {components().sharedThemePalette(), components().sharedInspector()})
        if (shared)
            shared->orderOutWindows();
    setIsReadingConfiguration(true);
    for (const QVariant& entry : array) {
        const QVariantMap dict = entry.toMap();
        const QString cls = dict.value(QStringLiteral("Class")).toString();
        if (cls == QLatin1String("VEZIProjectWorkspaceModule")) {
            if (m_workspace)
                m_workspace->applyConfigurationDictionary(dict);
            else
                m_workspace = components().makeWorkspace(dict, *this);
        } else if (cls == QLatin1String("VEZIThemePaletteController")) {
            if (auto* palette = components().sharedThemePalette())
                palette->applyConfigurationDictionary(dict);
        } else if (cls == QLatin1String("VEZIInspectorControllerModule")) {
            if (auto* inspector = components().sharedInspector())
                inspector->applyConfigurationDictionary(dict);
        } else if (cls == QLatin1String("SimulatorModule")) {
            if (auto* simulator = components().simulator())
                simulator->applyConfigurationDictionary(dict);
        }
        // Other classes (or none) are skipped: a stored name never makes an arbitrary class.
    }
    setIsReadingConfiguration(false);
    enableDocumentModifications(edited);
}

std::optional<QVariantList> VEZIProjectDocument::configurationArray()
{
    if (!m_workspace)
        return std::nullopt;
    setIsWritingConfiguration(true);
    QVariantList array{m_workspace->configurationDictionary()};
    for (VEZIConfigurableModule* module :
         {components().sharedInspector(), components().sharedThemePalette(), components().simulator()})
        array << (module ? QVariant(module->configurationDictionary()) : QVariant(QVariantMap()));
    setIsWritingConfiguration(false);
    return array;
}

void VEZIProjectDocument::applyWorkspaceTemplate(const VEZIWorkspaceTemplateState* state)
{
    if (!state)
        return;
    applyConfigurationArray(state->configurations);
    if (state->isAutolayout && components().autosizesTemplates())
        components().fitWindowsToScreen();
    if (m_workspace)
        m_workspace->orderFrontIfNeeded();
}

void VEZIProjectDocument::setIsReadingConfiguration(bool on)
{
    if (on == isReadingConfiguration())
        return;
    setFlag(kIsReadingConfiguration, on);
    if (on)
        postProjectNotificationName(VEZIConfigurationChangeStartNotification, {});
}

void VEZIProjectDocument::_saveConfigurationIfNeeded()
{
    if (!flag(kNeedsSaveConfiguration) || !m_project)
        return;
    if (m_fileName.isEmpty()) {
        // An untitled project's windows become the default layout (not fitted to the screen).
        if (const auto array = configurationArray())
            components().saveDefaultWorkspaceTemplate(VEZIWorkspaceTemplateState{*array, false});
    } else {
        _saveConfigurationInProject();
        m_store->savePerUserData();
    }
    setFlag(kNeedsSaveConfiguration, false);
}

void VEZIProjectDocument::_saveConfigurationInProject()
{
    // While hidden the windows are ordered out and their states would be lost.
    if (!m_workspace || components().applicationIsHidden())
        return;
    if (const auto array = configurationArray())
        m_store->setPerUserDictionaryObject(*array, QAVConfigurationArrayKey);
    for (const QString& key : kOlderWorkspaceKeys)
        m_store->removePerUserDictionaryObjectForKey(key);
}

void VEZIProjectDocument::orderOutAllWindows()
{
    const QList<NorvWindowController*> controllers = windowControllers();
    for (qsizetype k = controllers.size() - 1; k >= 0; --k)
        if (QWidget* window = controllers[k]->window())
            window->hide();
    if (m_workspace)
        m_workspace->orderOutWindows();
}

void VEZIProjectDocument::addViewController(NorvModule* module)
{
    if (!module || module->document() == this)
        return;
    if (!m_viewControllers.contains(module))
        m_viewControllers.append(module);
    if (auto* previous = dynamic_cast<VEZIProjectDocument*>(module->document()))
        previous->removeViewController(module);
    module->setDocument(this);
}

void VEZIProjectDocument::removeViewController(NorvModule* module)
{
    if (!m_viewControllers.contains(module))
        return;
    module->setDocument(nullptr);
    m_viewControllers.removeAll(module);
}

// ---- Selection and project notifications ----

void VEZIProjectDocument::_ignoreSelection()
{
    setFlag(kIgnoreSelectionChanges, true);
    m_selectedObjectSet.clear();
    m_hasSelection = false;
    m_lastSelectedItem = 0;
}

QList<DVDOID> VEZIProjectDocument::selectedItems() const
{
    QList<DVDOID> items(m_selectedObjectSet.begin(), m_selectedObjectSet.end());
    const qsizetype last = items.indexOf(m_lastSelectedItem);
    if (last >= 0 && !items.isEmpty())
        items.swapItemsAt(last, items.size() - 1);
    return items;
}

void VEZIProjectDocument::_selectItems(const std::set<DVDOID>& items, DVDOID last)
{
    MethodsFromInterfaceLayer ui(*m_project);
    auto marksSelection = [&](DVDOID oid) {
        const int32_t cls = ui.getClassID(oid);
        return cls == 3 || cls == 13; // tracks and stories keep a selected mark in the project
    };
    for (DVDOID old : m_selectedObjectSet)
        if (!items.count(old) && ui.getDataObject(old) && marksSelection(old))
            ui.setSelected(old, false);
    m_selectedObjectSet = items;
    m_hasSelection = true;
    m_lastSelectedItem = last;
    for (DVDOID oid : items)
        if (ui.getDataObject(oid) && marksSelection(oid))
            ui.setSelected(oid, true);
}

void VEZIProjectDocument::selectItems(const QList<DVDOID>& items, DVDOID lastSelectedItem)
{
    if (!m_project)
        return;
    const std::set<DVDOID> set(items.begin(), items.end());
    const DVDOID last = lastSelectedItem ? lastSelectedItem : (items.isEmpty() ? 0 : items.last());
    if (projectNotificationsStopped() || (m_hasSelection && last == m_lastSelectedItem && set == m_selectedObjectSet))
        return;
    _selectItems(set, last);
    QList<DVDOID> ordered(set.begin(), set.end());
    ordered.removeOne(last);
    if (isValidOID(last))
        ordered << last;
    const QVariantMap form = VEZIProjectItem::propertyListRepresentationFromOIDs(ordered, *m_project);
    Platform::NotificationCenter::defaultCenter().postNotification(VEZISelectionDidChangeNotification, this,
                                                                   {{VEZISelectionArrayKey, form}});
}

void VEZIProjectDocument::addProjectObserver(Platform::ObserverGroup& observers, const QString& name,
                                             Platform::NotificationHandler handler)
{
    observers.add(name, this, std::move(handler));
}

void VEZIProjectDocument::removeProjectObserver(Platform::ObserverGroup& observers, const QString& name)
{
    observers.remove(name, this);
}

VEZIProjectDocument::NotificationsPause::NotificationsPause(VEZIProjectDocument* document) : m_document(document)
{
    if (m_document)
        m_document->stopProjectNotifications();
}

VEZIProjectDocument::NotificationsPause::NotificationsPause(const VEZIProject* project)
    : NotificationsPause(project ? VEZIDocumentController::sharedDocumentController().projectDocumentForProject(project)
                                 : nullptr)
{
}

VEZIProjectDocument::NotificationsPause::~NotificationsPause()
{
    if (m_document)
        m_document->startProjectNotifications();
}

void VEZIProjectDocument::postProjectNotificationName(const QString& name, const QVariantMap& userInfo)
{
    if (projectNotificationsStopped())
        return;
    if (name == VEZISelectionDidChangeNotification && m_project) {
        std::set<DVDOID> set;
        DVDOID last = 0;
        for (DVDOID oid : VEZIProjectItem::oidsFromPropertyListRepresentation(userInfo.value(VEZISelectionArrayKey), *m_project)) {
            set.insert(oid);
            last = oid;
        }
        if (m_hasSelection && last == m_lastSelectedItem && set == m_selectedObjectSet &&
            !userInfo.contains(VEZIPropertyInspectorSubCategoryKey))
            return;
        if (!flag(kIgnoreSelectionChanges))
            _selectItems(set, last);
    }
    Platform::NotificationCenter::defaultCenter().postNotification(name, this, userInfo);
}

#include "VEZIDocumentController.h"

#include "CoreUtils/PMR/Extensions/Paneloft/PMRScreenRefreshController.h"
#include "CoreUtils/PMR/PMR.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/VEZIProject.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "Runtime/Format.h"
#include "Runtime/UserDefaults.h"
#include "VEZIDocumentTypes.h"
#include "VEZIProjectDocument.h"
#include "VEZIShellComponents.h"
#include "VEZIShellPanels.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

namespace {
const QString kPreviousDocumentsKey = QStringLiteral("PreviousDocuments");
const QString kSortRecentDocumentsKey = QStringLiteral("NorvSortRecentDocuments");
const QString kDefaultOpenDirectoryKey = QStringLiteral("NSDefaultOpenDirectory");
const QString kInstrument = QStringLiteral("CrestaCommon");

void startWatch(const QString& name, const QString& comment)
{
    if (PMRScreenRefreshController* watch = PMRScreenRefreshController::sharedInstance())
        watch->startWatchingForInstrument(kInstrument, name, comment);
}

QString appGeneral(const QString& key)
{
    return VEZIProjectDocument::appGeneral(key);
}

QString displayNameOfPath(const QString& path)
{
    QString clean = path;
    while (clean.size() > 1 && clean.endsWith(u'/'))
        clean.chop(1);
    return QFileInfo(clean).fileName();
}
} // namespace

VEZIDocumentController::VEZIDocumentController()
{
    // The project the model asks for is the open document's.
    VEZIProject::setCurrentProjectProvider([] {
        VEZIProjectDocument* document = sharedDocumentController().currentDocument();
        return document ? document->project() : nullptr;
    });
}

VEZIDocumentController::~VEZIDocumentController() = default;

VEZIDocumentController& VEZIDocumentController::sharedDocumentController()
{
    static VEZIDocumentController* controller = new VEZIDocumentController; // lives for the process
    return *controller;
}

// ---- Documents ----

QList<VEZIProjectDocument*> VEZIDocumentController::documents() const
{
    QList<VEZIProjectDocument*> list;
    for (const auto& d : m_documents)
        list << d.get();
    return list;
}

VEZIProjectDocument* VEZIDocumentController::currentDocument() const
{
    return m_documents.empty() ? nullptr : m_documents.front().get();
}

QList<VEZIProjectDocument*> VEZIDocumentController::editedProjectDocuments() const
{
    QList<VEZIProjectDocument*> list;
    for (const auto& d : m_documents)
        if (d->isDocumentEdited())
            list << d.get();
    return list;
}

VEZIProjectDocument* VEZIDocumentController::projectDocumentForProject(const VEZIProject* project) const
{
    for (const auto& d : m_documents)
        if (d->project() == project)
            return d.get();
    return nullptr;
}

void VEZIDocumentController::addDocument(std::unique_ptr<VEZIProjectDocument> document)
{
    m_documents.push_back(std::move(document));
}

void VEZIDocumentController::removeDocument(VEZIProjectDocument* document)
{
    std::erase_if(m_documents, [&](const auto& d) { return d.get() == document; });
}

void VEZIDocumentController::_discardAllDocuments()
{
    m_documents.clear();
}

// ---- Opening and creating ----

void VEZIDocumentController::openDocument()
{
    VEZIShellPanels::inProjectFolder([&](const QString& folder) {
        const QString path = VEZIShellPanels::shared().runOpenPanel(folder);
        if (!path.isEmpty()) {
            Platform::UserDefaults::standard().setString(QFileInfo(path).absolutePath(), kDefaultOpenDirectoryKey);
            openDocumentWithContentsOfFile(path, true);
        }
    });
}

void VEZIDocumentController::newDocument()
{
    startWatch(QStringLiteral("New Document"), QStringLiteral("seconds to open a new project"));
    VEZIShellPanels::inProjectFolder([&](const QString&) { openUntitledDocumentOfType(QAV_2_0_DocumentType, true); });
}

VEZIProjectDocument* VEZIDocumentController::makeUntitledDocumentOfType(const QString& type)
{
    m_isCreatingNewDocument = true;
    auto document = std::make_unique<VEZIProjectDocument>();
    m_isCreatingNewDocument = false;
    if (!document->isUsable())
        return nullptr;
    document->setFileType(QAV_2_0_DocumentType);
    VEZIProjectDocument* made = document.get();
    addDocument(std::move(document));
    return made;
}

VEZIProjectDocument* VEZIDocumentController::openUntitledDocumentOfType(const QString& type, bool display)
{
    VEZIProjectDocument* current = currentDocument();
    VEZIProjectDocument* made = makeUntitledDocumentOfType(type);
    if (made) {
        made->makeWindowControllers();
        if (display)
            made->showWindowsUsingViewConfiguration();
        return made;
    }
    return currentDocument() == current ? current : nullptr;
}

bool VEZIDocumentController::_isNonProjectDocumentType(const QString& type)
{
    return VEZIDocumentTypes::nonProjectTypes().contains(type);
}

bool VEZIDocumentController::_hackImportIfAC3File(const QString& path, const QString& type, VEZIProject* project)
{
    if (type != ac3AudioFile_DocumentType || !project)
        return false;
    DVDOID asset = 0;
    return VEZIShellComponents::shared().newAssetInMainFolder(*project, path, &asset, nullptr);
}

void VEZIDocumentController::reportOpenFailure(const QString& path, const QString& reason)
{
    QString message = Platform::stringWithFormat(
        appGeneral(QStringLiteral("VEZIDocumentControllerOpenFailed")), displayNameOfPath(path));
    if (!reason.isEmpty())
        message += u'\n' + reason;
    VEZIShellPanels::shared().runAlert(VEZIAlert{appGeneral(QStringLiteral("VEZIDocumentControllerOpenFailedTitle")),
                                                 message, {appGeneral(QStringLiteral("OK"))}});
}

VEZIProjectDocument* VEZIDocumentController::makeDocumentWithContentsOfFile(const QString& path, const QString& type)
{
    if (!_isNonProjectDocumentType(type)) {
        auto document = std::make_unique<VEZIProjectDocument>();
        if (!document->isUsable())
            return nullptr; // the open project stayed
        if (!document->readFromFile(path, type))
            return nullptr; // reported by the document
        if (!document->fileName().isEmpty())
            document->setFileName(document->fileName());
        VEZIProjectDocument* made = document.get();
        addDocument(std::move(document));
        return made;
    }

    // A file that goes into a project: only AC-3 audio can be taken in by opening it.
    const QString why = type == ac3AudioFile_DocumentType
                            ? QString()
                            : Platform::stringWithFormat(appGeneral(QStringLiteral("VEZIDocumentControllerNotImportable")), type);
    if (!why.isEmpty()) {
        reportOpenFailure(path, Platform::stringWithFormat(
                                    appGeneral(QStringLiteral("VEZIDocumentControllerCannotOpenIntoProject")),
                                    displayNameOfPath(path), why));
        return nullptr;
    }
    DVDErrorContext::currentErrorContext().clear();
    if (VEZIProjectDocument* current = currentDocument()) {
        if (_hackImportIfAC3File(path, type, current->project())) {
            m_lastOpenWentIntoProject = true;
        } else {
            const DVDErrorPtr error = DVDErrorContext::currentErrorContext().currentError();
            DVDErrorContext::currentErrorContext().clear();
            reportOpenFailure(path, error ? error->message() : QString());
        }
        return nullptr;
    }
    VEZIProjectDocument* made = makeUntitledDocumentOfType(QAV_2_0_DocumentType);
    if (!made)
        return nullptr;
    if (!_hackImportIfAC3File(path, type, made->project())) {
        // No empty untitled project is left behind for a file that did not go in.
        const DVDErrorPtr error = DVDErrorContext::currentErrorContext().currentError();
        DVDErrorContext::currentErrorContext().clear();
        made->close();
        removeDocument(made);
        reportOpenFailure(path, error ? error->message() : QString());
        return nullptr;
    }
    return made;
}

VEZIProjectDocument* VEZIDocumentController::openDocumentWithContentsOfFile(const QString& path, bool display)
{
    const QString type = VEZIDocumentTypes::typeForFile(path);
    if (type.isEmpty()) {
        reportOpenFailure(path, appGeneral(QStringLiteral("VEZIDocumentControllerUnknownType")));
        return nullptr;
    }
    if (!_isNonProjectDocumentType(type) && !QFileInfo::exists(path)) {
        reportOpenFailure(path, QString());
        return nullptr;
    }
    VEZIProjectDocument* before = currentDocument();
    m_lastOpenWentIntoProject = false;
    VEZIProjectDocument* document = makeDocumentWithContentsOfFile(path, type);
    if (!document)
        return nullptr;
    if (document != before) {
        document->makeWindowControllers();
        if (display)
            document->showWindowsUsingViewConfiguration();
        if (!_isNonProjectDocumentType(type) && !document->fileName().isEmpty())
            noteNewRecentDocument(document->fileName());
    }
    return document;
}

std::optional<QList<VEZIProjectDocument*>> VEZIDocumentController::openPreviousDocumentsAndDisplay(bool display)
{
    Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
    if (!defaults.hasValue(kPreviousDocumentsKey))
        return std::nullopt;
    QList<VEZIProjectDocument*> opened;
    for (const QString& path : defaults.stringArrayForKey(kPreviousDocumentsKey))
        if (VEZIProjectDocument* d = openDocumentWithContentsOfFile(path, display))
            opened << d;
    return opened;
}

// ---- Closing and reverting ----

void VEZIDocumentController::recordOpenDocuments()
{
    QStringList paths;
    for (const auto& d : m_documents)
        if (!d->fileName().isEmpty())
            paths << d->fileName();
    Platform::UserDefaults::standard().setObject(paths, kPreviousDocumentsKey);
}

bool VEZIDocumentController::closeAllQAVDocuments()
{
    recordOpenDocuments();
    // Every question is application-modal, so the count is final when the loop ends.
    for (VEZIProjectDocument* document : documents()) {
        if (!document->canCloseDocument())
            break;
        document->close();
        removeDocument(document);
    }
    return m_documents.empty();
}

VEZIProjectDocument* VEZIDocumentController::revertDocumentToSaved(VEZIProjectDocument* document)
{
    VEZIProjectDocument* answer = document;
    VEZIShellPanels::inProjectFolder([&](const QString&) {
        if (!document || document->fileName().isEmpty() || document->fileType().isEmpty() ||
            !QFileInfo::exists(document->fileName()))
            return;
        const QString path = document->fileName();
        m_isReverting = true;
        if (closeAllQAVDocuments())
            answer = openDocumentWithContentsOfFile(path, true);
        m_isReverting = false;
    });
    return answer;
}

bool VEZIDocumentController::saveAllDocuments()
{
    bool all = true;
    VEZIShellPanels::inProjectFolder([&](const QString&) {
        for (VEZIProjectDocument* d : editedProjectDocuments())
            all = d->saveDocument() && all;
    });
    return all;
}

// ---- Open Recent ----

QStringList VEZIDocumentController::recentDocumentPaths() const
{
    return Platform::UserDefaults::standard().stringArrayForKey(kRecentDocumentsKey);
}

void VEZIDocumentController::noteNewRecentDocument(const QString& path)
{
    QStringList paths = recentDocumentPaths();
    paths.removeAll(path);
    paths.prepend(path);
    while (paths.size() > kMaxRecentDocuments)
        paths.removeLast();
    Platform::UserDefaults::standard().setObject(paths, kRecentDocumentsKey);
}

void VEZIDocumentController::clearRecentDocuments()
{
    Platform::UserDefaults::standard().removeObjectForKey(kRecentDocumentsKey);
}

bool VEZIDocumentController::_openRecentDocument(const QString& path)
{
    m_isOpeningRecentDocument = true;
    m_isOpenCancelled = false;
    Platform::ObserverToken cancelObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        this, QStringLiteral("QAVUserCancelledProgressNotification"), nullptr,
        [this](const Platform::Notification&) { doUserCancel(); });
    const bool ok = _openFile(path);
    cancelObservation.reset();
    m_isOpeningRecentDocument = false;
    m_isOpenCancelled = false;
    return ok;
}

bool VEZIDocumentController::_openFile(const QString& path)
{
    startWatch(QStringLiteral("Open Document"), QStringLiteral("seconds to open an existing project"));
    PMRMemoryMeter meter{};
    pmrMemoryMeter_begin(&meter);
    // A failed open has been reported by now and answers failure, also while a project is open;
    // one the author cancelled is no failure.
    const bool ok = openDocumentWithContentsOfFile(path, true) != nullptr || m_lastOpenWentIntoProject ||
                    (m_isOpeningRecentDocument && m_isOpenCancelled);
    pmrMemoryMeter_end(&meter);
    if (PMRInstrument* instrument = pmrContext_instrument(kInstrument)) {
        const QString unit = QStringLiteral("(Bytes)");
        pmrInstrument_logSInt64(instrument, QStringLiteral("Document Memory Delta (Resident)"),
                                pmrMemoryMeter_residentSizeDelta(&meter), unit);
        pmrInstrument_logSInt64(instrument, QStringLiteral("Document Memory Delta (Virtual)"),
                                pmrMemoryMeter_virtualSizeDelta(&meter), unit);
        pmrInstrument_logSInt64(instrument, QStringLiteral("Document Memory (Resident)"),
                                int64_t(pmrMemoryMeter_residentSize()), unit);
        pmrInstrument_logSInt64(instrument, QStringLiteral("Document Memory (Virtual)"), pmrMemoryMeter_virtualSize(), unit);
    }
    return ok;
}

std::vector<std::pair<QString, QString>> VEZIDocumentController::openRecentMenuEntries() const
{
    std::vector<std::pair<QString, QString>> entries;
    for (const QString& path : recentDocumentPaths())
        entries.emplace_back(displayNameOfPath(path), path);
    if (m_sortRecentDocuments < 0)
        m_sortRecentDocuments = Platform::UserDefaults::standard().boolForKey(kSortRecentDocumentsKey) ? 1 : 0;
    if (m_sortRecentDocuments == 1)
        std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
        });
    return entries;
}

void VEZIDocumentController::_updateOpenRecentMenu(QMenu* menu)
{
    menu->clear();
    for (const auto& [name, path] : openRecentMenuEntries()) {
        QAction* item = menu->addAction(name);
        item->setData(path);
        const QString file = path;
        QObject::connect(item, &QAction::triggered, menu, [this, file] { _openRecentDocument(file); });
    }
    menu->addSeparator();
    QAction* clear = menu->addAction(appGeneral(QStringLiteral("VEZIDocumentControllerClearMenu")));
    clear->setEnabled(!recentDocumentPaths().isEmpty());
    QObject::connect(clear, &QAction::triggered, menu, [this] { clearRecentDocuments(); });
}

#include "Commands/VEZIDocumentCommands.h"
#include "Utilities/QAVAdditionsObjects.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "ErrorManagement/DVDError.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "Modules/QAVModule.h"
#include "Modules/QAVPreviewableModule.h"
#include "NorvSupport/NorvInterface/NorvPaneloftExtensions.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Templates/VEZIWorkspaceTemplate.h"
#include "Runtime/Bundle.h"
#include "Runtime/Format.h"
#include "Runtime/UserDefaults.h"
#include "SimulatorModule/SimulatorModule.h"
#include "Utilities/VEZIRecordedErrors.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectWorkspaceModule.h"
#include "VEZIShellPanels.h"
#include "GraphView/DVDGraphView.h"
#include "GraphView/DVDGraphViewPrinting.h"
#include "GraphView/QAVPrintAccessory.h"
#include "GraphView/VEZIProjectGraphModule.h"
#include <QPrinter>

#include <QAction>
#include <QFileInfo>

namespace {

constexpr uint32_t kAtEnd = ~uint32_t(0);
const QString kPaginationModeKey = QStringLiteral("QAVPaginationMode");
const QString kPrintOptionsKey = QStringLiteral("QAVPrintOptions");

QString projectOutline(const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, QString(""), QStringLiteral("ProjectOutline"));
}

VEZIDocumentCommands::ActiveModuleProvider& activeModuleProvider()
{
    static VEZIDocumentCommands::ActiveModuleProvider provider;
    return provider;
}

// A panel of the commands: open panels take several files.
VEZIFilePanel filePanel(VEZIFilePanel::Kind kind, const QString& title, const QString& prompt, const QString& directory,
                        const QStringList& types)
{
    VEZIFilePanel panel;
    panel.kind = kind;
    panel.multiple = kind == VEZIFilePanel::kOpen;
    panel.title = title;
    panel.prompt = prompt;
    panel.directory = directory;
    panel.types = types;
    return panel;
}

// The panel's folder: where it was when it closed, else the folder of the first chosen file.
QString panelFolder(const VEZIFilePanelResult& result)
{
    if (!result.directory.isEmpty())
        return result.directory;
    return result.paths.isEmpty() ? QString() : QFileInfo(result.paths.first()).absolutePath();
}

} // namespace

VEZIDocumentCommands::VEZIDocumentCommands(VEZIProjectDocument& document, VEZIProjectWorkspaceModule* workspace)
    : m_document(document), m_workspace(workspace)
{
}

VEZIProjectWorkspaceModule* VEZIDocumentCommands::workspace() const
{
    return m_workspace ? m_workspace : dynamic_cast<VEZIProjectWorkspaceModule*>(m_document.workspace());
}

void VEZIDocumentCommands::setActiveModuleProvider(ActiveModuleProvider provider)
{
    activeModuleProvider() = std::move(provider);
}

DVDOID VEZIDocumentCommands::_selectedOID() const
{
    NorvModule* module = activeModuleProvider() ? activeModuleProvider()() : NorvKeyWindowActiveModule();
    auto* qav = dynamic_cast<QAVModule*>(module);
    return qav ? qav->selectedOID() : 0;
}

DVDOID VEZIDocumentCommands::_simulateOID() const
{
    NorvModule* module = activeModuleProvider() ? activeModuleProvider()() : NorvKeyWindowActiveModule();
    auto* qav = dynamic_cast<QAVModule*>(module);
    const DVDOID oid = qav ? qav->simulateOID() : 0;
    return isValidOID(oid) ? oid : _simulateDiscOID();
}

DVDOID VEZIDocumentCommands::_simulateDiscOID() const
{
    VEZIProject* project = m_document.project();
    return project ? DVDDiskInterface(*project).getDiskID() : 0;
}

void VEZIDocumentCommands::simulate()
{
    simulateItem(_simulateOID());
}

void VEZIDocumentCommands::simulateItem(DVDOID oid)
{
    if (!isValidOID(oid) || !SimulatorModule::simulateItemWithOID(oid, &m_document))
        VEZIShellPanels::shared().beep();
}

bool VEZIDocumentCommands::validateSimulateItem(QAction* item, DVDOID oid)
{
    VEZIProject* project = m_document.project();
    const bool valid = project && isValidOID(oid);
    if (item) {
        Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Kestrane"));
        if (valid) {
            Tarnelobject* object = MethodsFromInterfaceLayer(*project).getDataObject(oid);
            QString title = bundle.localizedString(QStringLiteral("SimulateMenuTitle"), QString(), QStringLiteral("AppGeneral"));
            title.replace(QLatin1String("%@"), object ? object->getClassName() : QString());
            item->setText(title);
        } else {
            item->setText(bundle.localizedString(QStringLiteral("DisabledSimulateMenuTitle"), QString(), QStringLiteral("AppGeneral")));
        }
    }
    return valid;
}

void VEZIDocumentCommands::showCurrentErrors(const QString& titleKey)
{
    VEZIShowRecordedErrors(VEZIProjectDocument::errorMessages(titleKey));
}

// ---- Adding ----

namespace {
// Everything a command changes as one undo step named after the command ("Undo Add Track").
class NamedUndoStep {
public:
    NamedUndoStep(VEZIProject* project, const char* nameKey)
    {
        if (project && (m_undo = project->getUndoManager()))
            m_frame = m_undo->openUndoFrame(VEZIProjectDocument::appGeneral(QString::fromLatin1(nameKey)));
    }
    ~NamedUndoStep()
    {
        if (m_undo)
            m_undo->closeUndoFrame(m_frame);
    }
    NamedUndoStep(const NamedUndoStep&) = delete;
    NamedUndoStep& operator=(const NamedUndoStep&) = delete;

private:
    DVDUndoManager* m_undo = nullptr;
    uint32_t m_frame = 0;
};
} // namespace

DVDOID VEZIDocumentCommands::addTrackOrSlideshow(bool slideshow)
{
    VEZIProject* project = m_document.project();
    if (!project)
        return 0;
    DVDTrackInterface tracks(*project);
    const DVDOID oid = slideshow ? tracks.createSlideShow() : tracks.createTrack();
    if (!isValidOID(oid)) {
        showCurrentErrors(slideshow ? QStringLiteral("ErrorAddSlideshow") : QStringLiteral("ErrorAddTrack"));
        return oid;
    }
    tracks.createEmptyStreamsForTrack(oid);
    if (slideshow)
        tracks.addCreatedSlideShow(oid, kAtEnd);
    else
        tracks.addCreatedTrack(oid, kAtEnd);
    return oid;
}

void VEZIDocumentCommands::addTrack()
{
    const NamedUndoStep step(m_document.project(), "UndoAddTrack");
    addTrackOrSlideshow(false);
}

void VEZIDocumentCommands::addSlideshow()
{
    const NamedUndoStep step(m_document.project(), "UndoAddSlideshow");
    addTrackOrSlideshow(true);
}

void VEZIDocumentCommands::addMenu()
{
    VEZIProject* project = m_document.project();
    if (!project)
        return;
    const NamedUndoStep step(project, "UndoAddMenu");
    DVDDiskInterface disc(*project);
    const DVDOID oid = disc.createMenu();
    if (!oid) {
        showCurrentErrors(QStringLiteral("ErrorAddMenu"));
        return;
    }
    disc.addCreatedMenu(oid, kAtEnd);
}

void VEZIDocumentCommands::addScript()
{
    VEZIProject* project = m_document.project();
    const NamedUndoStep step(project, "UndoAddScript");
    if (project && !DVDDiskInterface(*project).newScript(kAtEnd))
        showCurrentErrors(QStringLiteral("ErrorAddScript"));
}

void VEZIDocumentCommands::addLanguage()
{
    VEZIProject* project = m_document.project();
    const NamedUndoStep step(project, "UndoAddLanguage");
    if (project && !isValidOID(DVDDiskInterface(*project).newLanguage(kAtEnd)))
        showCurrentErrors(QStringLiteral("ErrorAddLanguage"));
}

void VEZIDocumentCommands::addStory()
{
    VEZIProject* project = m_document.project();
    if (!project)
        return;
    const NamedUndoStep step(project, "UndoAddStory");
    DVDTrackInterface tracks(*project);
    DVDOID target = 0;
    const uint32_t count = tracks.getNumDiskTracks();
    if (count == 0) {
        target = addTrackOrSlideshow(false);
        if (!isValidOID(target))
            return;
    } else {
        const QList<DVDOID> selected = m_document.selectedItems();
        target = tracks.getDiskTrackID(0);
        for (uint32_t i = 0; i < count; ++i) {
            const DVDOID track = tracks.getDiskTrackID(i);
            if (selected.contains(track)) {
                target = track;
                break;
            }
            const uint32_t stories = tracks.getNumTrackStories(track);
            for (uint32_t s = 0; s < stories; ++s) {
                if (selected.contains(tracks.getTrackStoryID(track, s))) {
                    target = track; // a later track holding a selected story wins
                    break;
                }
            }
        }
    }
    addStoryToTrackOID(target);
}

DVDOID VEZIDocumentCommands::addStoryToTrackOID(DVDOID track)
{
    VEZIProject* project = m_document.project();
    if (!project)
        return 0;
    const DVDOID story = DVDTrackInterface(*project).newTrackStory(track);
    if (!isValidOID(story))
        showCurrentErrors(QStringLiteral("ErrorAddStory"));
    return story;
}

// ---- Scripts ----

bool VEZIDocumentCommands::saveScriptWithOID(DVDOID script)
{
    VEZIProject* project = m_document.project();
    if (!project || !isValidOID(script))
        return false;
    MethodsFromInterfaceLayer ui(*project);
    VEZIUserPreferences prefs;
    VEZIFilePanel panel = filePanel(VEZIFilePanel::kSave, VEZIProjectDocument::appGeneral(QStringLiteral("ExportScriptTitle")),
                                    VEZIProjectDocument::appGeneral(QStringLiteral("ExportScriptPrompt")),
                                    prefs.getDefaultDVDScriptFolder(), {QStringLiteral("qavScript")});
    panel.suggestedName = ui.getPropertyName(script);
    const VEZIFilePanelResult chosen = VEZIShellPanels::shared().runFilePanel(panel);
    if (chosen.paths.isEmpty())
        return false;
    prefs.setDefaultDVDScriptFolder(panelFolder(chosen));
    QString error;
    if (!ui.saveItemdescriptionToFile(script, chosen.paths.first(), &error)) {
        // The file could not be written: say so rather than answer a success.
        DVDDialogManagerInterface::showError(error, panel.title);
        return false;
    }
    return true;
}

void VEZIDocumentCommands::importScript()
{
    VEZIProject* project = m_document.project();
    if (!project)
        return;
    VEZIUserPreferences prefs;
    const VEZIFilePanel panel = filePanel(
        VEZIFilePanel::kOpen, VEZIProjectDocument::appGeneral(QStringLiteral("ImportScriptTitle")),
        VEZIProjectDocument::appGeneral(QStringLiteral("ImportScriptPrompt")), prefs.getDefaultDVDScriptFolder(),
        {QStringLiteral("qavScript")});
    const VEZIFilePanelResult chosen = VEZIShellPanels::shared().runFilePanel(panel);
    if (chosen.paths.isEmpty())
        return;
    prefs.setDefaultDVDScriptFolder(panelFolder(chosen));
    DVDDiskInterface disc(*project);
    const DVDOID folder = disc.getScriptFolder(disc.getDiskID());
    DVDErrorContext::currentErrorContext().clear();
    for (const QString& path : chosen.paths)
        disc.loadItemdescriptionFromFile(folder, path);
    showCurrentErrors(QStringLiteral("ErrorTitleLoadScript"));
}

// ---- Item descriptions ----

QString VEZIDocumentCommands::itemDescriptionExtension(int32_t classID)
{
    switch (classID) {
    case eDVDDisk_CLASSID:
        return QStringLiteral("qavDisc");
    case eDVDTrack_CLASSID:
        return QStringLiteral("qavTrack");
    case eDVDSlideShow_CLASSID:
        return QStringLiteral("qavSlideshow");
    case eDVDScript_CLASSID:
        return QStringLiteral("qavScript");
    case eDVDMenu_CLASSID:
        return QStringLiteral("qavMenu");
    default:
        return QString();
    }
}

QString VEZIDocumentCommands::itemDescriptionFileName(DVDOID oid) const
{
    VEZIProject* project = m_document.project();
    if (!project)
        return QString();
    DVDDiskInterface disc(*project);
    const QString extension = itemDescriptionExtension(disc.getClassID(oid));
    if (extension.isEmpty())
        return QString();
    QString name = disc.getPropertyName(oid);
    if (const DVDStandard* standard = disc.getDVDStandard())
        name = Platform::stringWithFormat(QStringLiteral("%@-%@-%@"), name,
                                          standard->version() == 1 ? QStringLiteral("SD") : QStringLiteral("HD"),
                                          standard->isNTSC() ? QStringLiteral("NTSC") : QStringLiteral("PAL"));
    return name + u'.' + extension;
}

void VEZIDocumentCommands::exportItemDescription()
{
    VEZIProject* project = m_document.project();
    const DVDOID oid = _selectedOID();
    if (!project || !isValidOID(oid)) {
        VEZIShellPanels::shared().beep();
        return;
    }
    const QString name = itemDescriptionFileName(oid);
    if (name.isEmpty())
        return; // a marker, a button ...: nothing to export, and nothing to say
    VEZIUserPreferences prefs;
    VEZIFilePanel panel = filePanel(VEZIFilePanel::kSave, projectOutline(QStringLiteral("ExportItemDescription")),
                                    projectOutline(QStringLiteral("ExportPrompt")),
                                    prefs.getDefaultItemDescriptionFolder(), {QFileInfo(name).suffix()});
    panel.suggestedName = name;
    const VEZIFilePanelResult chosen = VEZIShellPanels::shared().runFilePanel(panel);
    if (!chosen.paths.isEmpty()) {
        QString error;
        if (!MethodsFromInterfaceLayer(*project).saveItemdescriptionToFile(oid, chosen.paths.first(), &error))
            DVDDialogManagerInterface::showError(error, panel.title);
    }
    prefs.setDefaultItemDescriptionFolder(panelFolder(chosen));
}

void VEZIDocumentCommands::importItemDescription()
{
    VEZIProject* project = m_document.project();
    if (!project)
        return;
    VEZIUserPreferences prefs;
    const VEZIFilePanel panel =
        filePanel(VEZIFilePanel::kOpen, projectOutline(QStringLiteral("ImportItemDescription")),
                  projectOutline(QStringLiteral("ImportPrompt")), prefs.getDefaultItemDescriptionFolder(),
                  {QStringLiteral("qavTrack"), QStringLiteral("qavSlideshow"), QStringLiteral("qavMenu"),
                   QStringLiteral("qavScript")});
    const VEZIFilePanelResult chosen = VEZIShellPanels::shared().runFilePanel(panel);
    if (!chosen.paths.isEmpty()) {
        DVDDiskInterface disc(*project);
        const DVDOID discID = disc.getDiskID();
        DVDErrorContext::currentErrorContext().clear();
        for (const QString& path : chosen.paths) {
            const QString extension = QFileInfo(path).suffix();
            auto is = [&](const char* ext) { return extension.compare(QLatin1String(ext), Qt::CaseInsensitive) == 0; };
            DVDOID folder = 0;
            if (is("qavTrack"))
                folder = disc.getTrackFolder(discID);
            else if (is("qavSlideshow"))
                folder = disc.getSlideshowFolder(discID);
            else if (is("qavMenu"))
                folder = disc.getMenuFolder(discID);
            else if (is("qavScript"))
                folder = disc.getScriptFolder(discID);
            else
                continue;
            disc.loadItemdescriptionFromFile(folder, path);
        }
        showCurrentErrors(QStringLiteral("ErrorTitleImportItemDesc"));
    }
    prefs.setDefaultItemDescriptionFolder(panelFolder(chosen));
}

// ---- Editors ----

NorvModule* VEZIDocumentCommands::editOID(DVDOID oid)
{
    VEZIProject* project = m_document.project();
    if (!project || !isValidOID(oid))
        return nullptr;
    MethodsFromInterfaceLayer ui(*project);
    const int32_t cls = ui.getClassID(oid);
    if (cls == eDVDButton_CLASSID || cls == eDVDMarker_CLASSID || cls == eDVDStoryEntry_CLASSID)
        oid = ui.getParentIDOfType(oid, {eDVDStory_CLASSID, eDVDTrack_CLASSID, eDVDSlideShow_CLASSID, eDVDMenu_CLASSID});
    if (!isValidOID(oid))
        return nullptr;
    VEZIProjectWorkspaceModule* window = workspace();
    if (!window)
        return nullptr;
    NorvModule* editor = window->editorForID(oid, ui.getClassID(oid), true);
    if (auto* module = dynamic_cast<QAVModule*>(editor)) {
        const int tag = window->tagForModule(module);
        if (tag)
            window->showModule(tag);
        // The viewer comes up with the editor, right behind it (in the editor's own tabs it stays
        // behind the editor's tab).
        if (auto* previewable = dynamic_cast<QAVPreviewableModule*>(module); previewable && previewable->canPreview())
            if (auto* viewer = dynamic_cast<QAVModule*>(previewable->acquirePreviewModule()))
                viewer->orderView(QAVWindowBelow, module);
    }
    return editor;
}

// ---- View toggles ----

namespace {
// Inverts the item's check mark (an unchecked or mixed item becomes checked); the new state.
bool invertState(QAction* item)
{
    const bool on = !item->isChecked();
    item->setCheckable(true);
    item->setChecked(on);
    return on;
}
} // namespace

void VEZIDocumentCommands::setSafeTitleArea(QAction* item)
{
    if (item)
        VEZIUserPreferences().setShowTVSafeArea(invertState(item));
}

void VEZIDocumentCommands::setSafeActionArea(QAction* item)
{
    if (item)
        VEZIUserPreferences().setShowActionSafeArea(invertState(item));
}

void VEZIDocumentCommands::setButtonOutlines(QAction* item)
{
    if (item)
        VEZIUserPreferences().setShowButtonOutlinesFlag(invertState(item));
}

void VEZIDocumentCommands::setButtonDisplayState(int32_t state)
{
    VEZIUserPreferences().setRenderingState(state);
}

void VEZIDocumentCommands::setMenuDisplayState(int32_t state)
{
    VEZIUserPreferences().setDisplayState(state);
}

void VEZIDocumentCommands::setSquarePixel(QAction* item)
{
    if (!item)
        return;
    const bool on = invertState(item);
    const int tag = item->data().toInt();
    if (tag == 32)
        Platform::UserDefaults::standard().setBool(on, QAVDisplaySquarePixelsKey);
    else if (tag == 33)
        Platform::UserDefaults::standard().setBool(!on, QAVDisplaySquarePixelsKey);
    else
        VEZIShellPanels::shared().beep();
}

void VEZIDocumentCommands::applyTemplate(const std::shared_ptr<VEZIWorkspaceTemplate>& workspaceTemplate,
                                         bool optionHeld)
{
    if (!workspaceTemplate)
        return;
    VEZIWorkspaceTemplateManager& manager = VEZIWorkspaceTemplateManager::sharedInstance();
    const bool autosizes = manager.autosizesTemplates();
    if (optionHeld)
        manager.setAutosizesTemplates(!autosizes);
    const VEZIWorkspaceTemplateState state{workspaceTemplate->configurationArray(), workspaceTemplate->isAutolayout()};
    m_document.applyWorkspaceTemplate(&state);
    manager.setAutosizesTemplates(autosizes);
}

void VEZIDocumentCommands::stopPlayback(VEZIProjectDocument& document)
{
    for (NorvModule* module : document.viewControllers()) {
        auto* previewable = dynamic_cast<QAVPreviewableModule*>(module);
        if (previewable && previewable->isPlaying())
            previewable->stop();
    }
}

// ---- Printing the project graph ----

namespace {
QPrinter* g_sharedPrinter = nullptr;

void deleteSharedPrinter()
{
    delete g_sharedPrinter;
    g_sharedPrinter = nullptr;
}
} // namespace

QPrinter& VEZIDocumentCommands::sharedPrinter()
{
    if (!g_sharedPrinter) {
        g_sharedPrinter = new QPrinter(QPrinter::HighResolution);
        qAddPostRoutine(deleteSharedPrinter);
    }
    return *g_sharedPrinter;
}

std::shared_ptr<VEZIDocumentCommands::PrintInfo> VEZIDocumentCommands::printInfo()
{
    auto info = std::make_shared<PrintInfo>();
    _updatePrintInfoFromDefaults(*info);
    return info;
}

bool VEZIDocumentCommands::printShowingPrintPanel(bool showPanels)
{
    VEZIProjectWorkspaceModule* space = workspace();
    auto* graph = space ? dynamic_cast<VEZIProjectGraphModule*>(space->moduleWithClass(VEZIProjectGraphModuleClassName, true))
                        : nullptr;
    DVDGraphView* canvas = graph && graph->view() ? graph->canvas() : nullptr;
    if (!canvas) {
        VEZIShellPanels::shared().beep();
        return false;
    }
    canvas->endEditing();
    QPrinter& printer = sharedPrinter();
    const std::shared_ptr<PrintInfo> info = printInfo();
    // The paper the printer has now, so that full size knows how small the margins may be.
    info->takePageFromPrinter(printer);
    QAVPrintAccessory& accessory = QAVPrintAccessory::sharedInstance();
    accessory.setPrintInfo(info);
    DVDGraphViewPrinting printable(*canvas);
    Glaze::PrintOperation operation(printable, info, &printer);
    operation.setShowsPrintPanel(showPanels);
    operation.setAccessoryView(accessory.accessoryView());
    QWidget* window = space->view() ? space->view()->window() : nullptr;
    const bool printed = operation.runOperation(window);
    accessory.setPrintInfo(nullptr);
    _savePrintInfoToDefaults(*info);
    if (!printed && !operation.errorString().isEmpty())
        VEZIShellPanels::shared().runAlert(VEZIAlert{VEZIProjectDocument::appGeneral(QStringLiteral("PrintFailedTitle")), operation.errorString(),
                                                     {VEZIProjectDocument::appGeneral(QStringLiteral("OK"))}});
    return printed;
}

void VEZIDocumentCommands::_updatePrintInfoFromDefaults(PrintInfo& info)
{
    Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
    const bool automatic = defaults.integerForKey(kPaginationModeKey) == 2;
    info.horizontalAutomatic = automatic;
    info.verticalAutomatic = automatic;
    info.dictionary.insert(kPrintOptionsKey, QVariant(qulonglong(uint32_t(defaults.integerForKey(kPrintOptionsKey)))));
}

void VEZIDocumentCommands::_savePrintInfoToDefaults(const PrintInfo& info)
{
    Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
    const QVariant mode = info.dictionary.value(kPaginationModeKey);
    defaults.setInteger(mode.isValid() ? mode.toLongLong() : (info.horizontalAutomatic ? 2 : 1), kPaginationModeKey);
    defaults.setInteger(info.dictionary.value(kPrintOptionsKey).toLongLong(), kPrintOptionsKey);
}

// ---- Validation ----

const QStringList& VEZIDocumentCommands::validatedActions()
{
    static const QStringList actions{QStringLiteral("addTrack:"),     QStringLiteral("addSlideshow:"),
                                     QStringLiteral("addStory:"),     QStringLiteral("addLanguage:"),
                                     QStringLiteral("exportScript:"), QStringLiteral("exportItemDescription:"),
                                     QStringLiteral("simulate:")};
    return actions;
}

bool VEZIDocumentCommands::validateAction(const QString& action, QAction* item)
{
    VEZIProject* project = m_document.project();
    // At the disc's title limit the commands stay enabled: the disc refuses the new title and the
    // command's alert says which limit (a greyed item would not say why).
    if (action == QLatin1String("addTrack:") || action == QLatin1String("addSlideshow:") ||
        action == QLatin1String("addStory:"))
        return project != nullptr;
    if (action == QLatin1String("addLanguage:")) {
        if (!project)
            return false;
        DVDDiskInterface disc(*project);
        const DVDStandard* standard = disc.getDVDStandard();
        return standard && disc.getNumDiskLanguages() < standard->maxLanguageCount();
    }
    if (action == QLatin1String("exportScript:"))
        return project && MethodsFromInterfaceLayer(*project).getClassID(_selectedOID()) == eDVDScript_CLASSID;
    if (action == QLatin1String("exportItemDescription:"))
        return project && !itemDescriptionExtension(MethodsFromInterfaceLayer(*project).getClassID(_selectedOID())).isEmpty();
    if (action == QLatin1String("simulate:"))
        return validateSimulateItem(item, _simulateOID());
    if (action == QLatin1String("applyTemplate:"))
        return item ? item->isEnabled() : true;
    return true;
}

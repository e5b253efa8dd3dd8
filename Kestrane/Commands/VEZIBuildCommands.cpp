#include "Commands/VEZIBuildCommands.h"

#include "Commands/VEZIDocumentCommands.h"
#include "Compiler/CompilerInterface.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/VEZIAssetRefreshCheck.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "Log/VEZIProjectLogModule.h"
#include "Runtime/Format.h"
#include "Runtime/Log.h"
#include "Runtime/NotificationCenter.h"
#include "UDFBridge/QAVDLTReaderShim.h"
#include "UDFBridge/UI/FormatterDocument.h"
#include "UDFBridge/UI/QAVFormatterShim.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectWorkspaceModule.h"
#include "VEZIShellPanels.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QTabWidget>
#include <QTextEdit>

struct VEZIBuildCommands::Texts {
    bool isHD;
    const char* panelTitle;
    const char* reuseTitle;
    const char* reuseMessage;
    const char* deleteTitle;
    const char* deleteMessage;
    const char* entryClass;
};

namespace {

QString appGeneral(const char* key)
{
    return VEZIProjectDocument::appGeneral(QString::fromLatin1(key));
}

VEZIBuildCommands::EntryFactory& entryFactory()
{
    static VEZIBuildCommands::EntryFactory factory;
    return factory;
}

std::unique_ptr<CompilerInterface> makeEntry(const QString& className)
{
    if (entryFactory())
        return entryFactory()(className);
    return CompilerInterface::createByClassName(className);
}

} // namespace

namespace {
const VEZIBuildCommands::Texts kDVDTexts{false,           "ChooseCompileDirectory", "Same VIDEO_TS Exists",
                                         "Reuse VIDEO_TS", "VIDEO_TS Exists",       "Delete VIDEO_TS",
                                         "DVDCompilerInterface"};
const VEZIBuildCommands::Texts kHDTexts{true,             "ChooseHDCompileDirectory", "Same HVDVD_TS Exists",
                                        "Reuse HVDVD_TS", "HVDVD_TS Exists",          "Delete HVDVD_TS",
                                        "HDDVDCompilerInterface"};
const VEZIBuildCommands::Texts& textsFor(bool isHD)
{
    return isHD ? kHDTexts : kDVDTexts;
}
} // namespace

VEZIBuildCommands::VEZIBuildCommands(VEZIProjectDocument& document, VEZIProjectWorkspaceModule* workspace)
    : m_document(document), m_workspace(workspace)
{
}

VEZIProjectWorkspaceModule* VEZIBuildCommands::workspace() const
{
    return m_workspace ? m_workspace : dynamic_cast<VEZIProjectWorkspaceModule*>(m_document.workspace());
}

void VEZIBuildCommands::setEntryFactory(EntryFactory factory)
{
    entryFactory() = std::move(factory);
}

bool VEZIBuildCommands::isHDProject() const
{
    VEZIProject* project = m_document.project();
    return project && DVDDiskInterface(*project).getDVDStandardVersion() != 1;
}

bool VEZIBuildCommands::refuseForMissingAssets()
{
    VEZIProject* project = m_document.project();
    if (!project)
        return true;
    // The project's own assets and the shapes and patches its menus use.
    if (!DVDDiskInterface(*project).containsMissingAssetsInUse())
        return false;
    DVDDialogManagerInterface::sendShowErrCodeDialog(kMissingAssets);
    return true;
}

void VEZIBuildCommands::reportNotAvailable(const QString& className)
{
    Platform::systemLog(QStringLiteral("The entry object %1 is not available").arg(className));
    DVDDialogManagerInterface::sendShowErrorDialog(
        Platform::stringWithFormat(appGeneral("EntryNotAvailable %1$@ string"), className), appGeneral("Compiler"));
}

void VEZIBuildCommands::build()
{
    if (refuseForMissingAssets())
        return;
    VEZIDocumentCommands::stopPlayback(m_document);
    const bool isHD = isHDProject();
    std::unique_ptr<CompilerInterface> compiler = isHD ? createHDCompilerWithPath(QString(), false, nullptr)
                                                        : createCompilerWithPath(QString(), false, nullptr);
    if (!compiler)
        return; // cancelled, or the entry was reported as not available
    // The sheet belongs to this project's window: after an earlier build's box has closed no window may
    // be active, and a sheet of no window floats apart from the window it stops the work of.
    if (VEZIProjectWorkspaceModule* module = workspace(); module && module->isViewLoaded())
        compiler->setParentWindow(module->view()->window());

    const void* window = workspace() ? static_cast<const void*>(workspace()) : m_document.workspace();
    const QVariantMap info{{QStringLiteral("OutputModule"), QVariant::fromValue(quintptr(window))},
                           {VEZIOutputTextKey, Platform::stringWithFormat(appGeneral("Building Project %1$@ string"),
                                                                          m_document.displayName())},
                           {VEZIOutputTextNeedsNewlineKey, true}};
    Platform::NotificationCenter::defaultCenter().postNotification(VEZIBuildWillBeginNotification, window, info);
    if (VEZIProjectWorkspaceModule* module = workspace())
        module->setCurrentBuildToolbarItemIdentifier(QStringLiteral("build"));

    const char* target = compiler->getTargetDirectory();
    QString folder = target ? QString::fromUtf8(target) : QString();
    if (folder.isEmpty())
        folder = QStringLiteral("/");
    DVDDialogManagerInterface::sendLogStringForProjectToLog(
        Platform::stringWithFormat(appGeneral("Building in Folder %1$@ string"), folder), m_document.project(), kBuildLog);

    const uint32_t status = compiler->doBuild();
    const QString t1 = compiler->getSupplementalErrorString();
    const QString t2 = compiler->getSupplementalErrorString2();
    compiler.reset();

    const QString title = appGeneral("Compiler");
    if (status == 0)
        DVDDialogManagerInterface::sendShowErrCodeDialog(kBuildFinished, title);
    else if (status == kBuildStopped)
        DVDDialogManagerInterface::sendShowErrCodeDialog(kBuildStopped, title);
    else
        DVDDialogManagerInterface::sendShowErrCodeDialog(status, title, t1, t2);
}

void VEZIBuildCommands::format()
{
    VEZIDocumentCommands::stopPlayback(m_document);
    runFormatter(true, true);
}

void VEZIBuildCommands::burn()
{
    if (refuseForMissingAssets())
        return;
    VEZIDocumentCommands::stopPlayback(m_document);
    runFormatter(false, false);
}

void VEZIBuildCommands::buildAndFormat()
{
    if (refuseForMissingAssets())
        return;
    VEZIDocumentCommands::stopPlayback(m_document);
    runFormatter(false, true);
}

void VEZIBuildCommands::runFormatter(bool doOnlyFormat, bool withUI)
{
    const std::shared_ptr<QAVFormatterShim> shim =
        QAVFormatterShim::createDocument(m_document.sharedProject(), m_document.fileName(), doOnlyFormat);
    if (!shim) {
        // A formatter document is open without a request behind it: nothing can be run through it.
        Platform::systemLog(QStringLiteral("The formatter is busy with another document; nothing was formatted"));
        DVDDialogManagerInterface::sendShowErrorDialog(appGeneral("FormatterBusy string"), appGeneral("Compiler"));
        return;
    }
    const QAVFormatterShim::Outcome outcome =
        doOnlyFormat ? shim->doFormatting(nullptr, nullptr, withUI)
                     : shim->doFormatting(&VEZIBuildCommands::_buildCallback, this, withUI);
    // A run with a window showed its result there; a windowless one leaves it to us.
    if (!withUI && !outcome.report.isEmpty()) {
        DVDDialogManagerInterface::sendLogStringForProjectToLog(outcome.report, m_document.project(), kBuildLog);
        DVDDialogManagerInterface::sendShowErrorDialog(outcome.report, outcome.title);
    }
}

bool VEZIBuildCommands::_buildCallback(void* refcon, const QString& path, bool reuse, bool isHD,
                                       FormatterDocument* formatterDoc)
{
    auto* commands = static_cast<VEZIBuildCommands*>(refcon);
    return commands && commands->_obcBuildCallback(path, reuse, isHD, formatterDoc);
}

const QStringList& VEZIBuildCommands::validatedActions()
{
    static const QStringList actions{QStringLiteral("build:"), QStringLiteral("format:"), QStringLiteral("burn:"),
                                     QStringLiteral("buildAndFormat:"), QStringLiteral("readDLT:")};
    return actions;
}

bool VEZIBuildCommands::validateAction(const QString& action) const
{
    VEZIProject* project = m_document.project();
    if (!project || !validatedActions().contains(action))
        return false;
    if (action == QLatin1String("readDLT:"))
        return true; // reads a tape into a new folder; nothing of the project is needed
    // A formatter document without a request of ours is open: the formatter can take no other.
    const auto& formatters = FormatterDocumentRegistry::shared().documents();
    if (!formatters.empty() && !formatters.front()->formatterShim())
        return false;
    if (action == QLatin1String("format:"))
        return true; // formats a folder built before, chosen in the formatter's window
    DVDDiskInterface disc(*project);
    return disc.getNumDiskTitles() + disc.getNumDiskMenus() > 0;
}

void VEZIBuildCommands::readDLT()
{
    VEZIDocumentCommands::stopPlayback(m_document);
    QAVDLTReaderShim reader;
    reader.doReading();
}

bool VEZIBuildCommands::_obcBuildCallback(const QString& path, bool reuse, bool isHD, FormatterDocument* formatterDoc)
{
    std::unique_ptr<CompilerInterface> compiler = isHD ? createHDCompilerWithPath(path, reuse, formatterDoc)
                                                        : createCompilerWithPath(path, reuse, formatterDoc);
    if (!compiler)
        return false;
    const uint32_t status = compiler->doBuild();
    if (VEZIProjectWorkspaceModule* module = workspace())
        module->setCurrentBuildToolbarItemIdentifier(QStringLiteral("build"));
    return status == 0;
}

std::unique_ptr<CompilerInterface> VEZIBuildCommands::createCompilerWithPath(const QString& path, bool reuse,
                                                                             FormatterDocument* formatterDoc)
{
    return createEntry(textsFor(false), path, reuse, formatterDoc);
}

std::unique_ptr<CompilerInterface> VEZIBuildCommands::createHDCompilerWithPath(const QString& path, bool reuse,
                                                                               FormatterDocument* formatterDoc)
{
    return createEntry(textsFor(true), path, reuse, formatterDoc);
}

std::unique_ptr<CompilerInterface> VEZIBuildCommands::createEntry(const Texts& texts, QString path, bool reuse,
                                                                  FormatterDocument* formatterDoc)
{
    VEZIProject* project = m_document.project();
    if (!project)
        return nullptr;
    VEZIUserPreferences prefs;
    if (path.isEmpty()) {
        VEZIFilePanel panel;
        panel.kind = VEZIFilePanel::kFolder;
        panel.title = appGeneral(texts.panelTitle);
        panel.prompt = appGeneral("Choose");
        panel.directory = prefs.getCompilerDirectory();
        const VEZIFilePanelResult chosen = VEZIShellPanels::shared().runFilePanel(panel);
        if (chosen.paths.isEmpty())
            return nullptr;
        path = chosen.paths.first();

        const QString output = outputFolderName(texts.isHD);
        const QDir target(path);
        if (QFileInfo::exists(FormatterDocument::layoutFilePathIn(path, texts.isHD, DVDDiskInterface(*project).getDiskName()))) {
            const int answer = VEZIShellPanels::shared().runAlert(
                VEZIAlert{appGeneral(texts.reuseTitle), appGeneral(texts.reuseMessage),
                          {appGeneral("Reuse"), appGeneral("Cancel"), appGeneral("Delete")}});
            if (answer == 0)
                reuse = true;
            else if (answer == 2)
                reuse = false;
            else
                return nullptr;
        } else if (QFileInfo(target.filePath(output)).isDir()) {
            const int answer = VEZIShellPanels::shared().runAlert(
                VEZIAlert{appGeneral(texts.deleteTitle), appGeneral(texts.deleteMessage),
                          {appGeneral("Delete"), appGeneral("Cancel")}});
            if (answer != 0)
                return nullptr;
            reuse = false;
        } else {
            reuse = false;
        }
    }

    const QString className = QString::fromLatin1(texts.entryClass);
    std::unique_ptr<CompilerInterface> compiler = makeEntry(className);
    if (!compiler) {
        reportNotAvailable(className);
        return nullptr;
    }
    // A file rewritten while the program stayed in front was never refreshed: the build would
    // multiplex it from its old parse. It is read again now, as on coming back to the program.
    if (VEZIAssetRefreshCheck* check = project->getAssetRefreshCheck())
        check->refreshChangedAssetsNow();
    compiler->initWithParams(std::make_shared<DVDProjectCompileSource>(m_document.sharedProject()), path, !reuse,
                             prefs.getCheckForFixMarkersOnBuild() != 0, formatterDoc);

    if (VEZIProjectWorkspaceModule* module = workspace()) {
        const int tag = VEZIProjectWorkspaceModule::moduleTagForModuleClass(QStringLiteral("VEZIProjectLogModule"));
        if (auto* log = dynamic_cast<VEZIProjectLogModule*>(module->moduleWithClass(QStringLiteral("VEZIProjectLogModule")))) {
            log->selectLogResultsTabByIndex(VEZIProjectLogModule::kBuildTab);
            module->showModule(tag);
        }
    }
    prefs.setCompilerDirectory(path);
    // Where the disc was built is remembered with the project, but a build is no edit: no undo step,
    // and a project that was saved stays saved.
    const int edited = m_document.disableDocumentModifications();
    DVDDiskInterface(*project).setLastBuildPath(path);
    m_document.enableDocumentModifications(edited);
    return compiler;
}

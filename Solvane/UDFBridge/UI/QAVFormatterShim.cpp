#include "UDFBridge/UI/QAVFormatterShim.h"

#include "DataObjects/DVDProject.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "UDFBridge/UI/FormatterWindow.h"

namespace {

// Windowless requests run the document's burn run unless another run was installed.
void defaultBurnRun(FormatterDocument& document) { document.doBurn(nullptr); }

QAVFormatterShim::DocumentRun& burnRun()
{
    static QAVFormatterShim::DocumentRun run = defaultBurnRun;
    return run;
}

// Windowed requests run the formatter window modally unless another run was installed.
void defaultWindowRun(FormatterDocument& document) { FormatterWindow::runModal(document); }

QAVFormatterShim::DocumentRun& windowRun()
{
    static QAVFormatterShim::DocumentRun run = defaultWindowRun;
    return run;
}

} // namespace

void QAVFormatterShim::setBurnRun(DocumentRun run)
{
    burnRun() = run ? std::move(run) : DocumentRun(defaultBurnRun);
}

void QAVFormatterShim::setWindowRun(DocumentRun run)
{
    windowRun() = run ? std::move(run) : DocumentRun(defaultWindowRun);
}

std::shared_ptr<QAVFormatterShim> QAVFormatterShim::createDocument(const std::shared_ptr<DVDProject>& project,
                                                                   const QString& projectPath, bool doOnlyFormat)
{
    const auto& documents = FormatterDocumentRegistry::shared().documents();
    if (!documents.empty()) {
        QAVFormatterShim* shim = documents.front()->formatterShim();
        return shim ? std::static_pointer_cast<QAVFormatterShim>(shim->shared_from_this()) : nullptr;
    }
    auto shim = std::make_shared<QAVFormatterShim>();
    shim->initWithProject(project, projectPath, doOnlyFormat);
    return shim;
}

void QAVFormatterShim::initWithProject(const std::shared_ptr<DVDProject>& project, const QString& projectPath,
                                       bool doOnlyFormat)
{
    if (project)
        initAndRegister(project->getDataDispatcher());
    mProject = project;
    mProjectPath = projectPath;
    mDoOnlyFormat = doOnlyFormat;
    mFormatterDocument = nullptr;
}

QAVFormatterShim::~QAVFormatterShim()
{
    if (mFormatterDocument)
        mFormatterDocument->setQAVFormatterShim(nullptr);
}

QAVFormatterShim::Outcome QAVFormatterShim::doFormatting(FormatterDocument::DoFormattingCallback callback,
                                                         void* refcon, bool withUI)
{
    return doFormatting(std::move(callback), refcon, withUI, QVariantMap());
}

QAVFormatterShim::Outcome QAVFormatterShim::doFormatting(FormatterDocument::DoFormattingCallback callback,
                                                         void* refcon, bool withUI,
                                                         const QVariantMap& transientParameters)
{
    FormatterDocumentRegistry& registry = FormatterDocumentRegistry::shared();
    if (!mFormatterDocument) {
        const bool createUI = registry.shouldCreateUI();
        if (!withUI)
            registry.setShouldCreateUI(false);
        mFormatterDocument = registry.openUntitledDocumentOfType(QLatin1String(FormatterDocument::kDocumentType), false);
        if (!withUI)
            registry.setShouldCreateUI(createUI);
    }
    FormatterDocument* document = mFormatterDocument;
    if (!document)
        return Outcome{-27, {}, {}, {}};

    FormatterProjectInfo info;
    if (const auto project = mProject.lock())
        info = FormatterProjectInfo::fromProject(*project, mProjectPath);
    else
        info.projectPath = mProjectPath;

    // Filling the document and checking its folder may have something to say before the window
    // exists; the window takes these over when it is made.
    if (withUI && !document->window())
        FormatterWindow::installAlertsBeforeWindow(*document);
    document->setWithUI(withUI);
    document->setDoOnlyFormat(mDoOnlyFormat);
    document->setFromProject(info);
    document->setQAVFormatterShim(this);
    document->setDoFormattingCallback(std::move(callback), refcon);
    document->setTransientParameters(transientParameters);

    if (!withUI) {
        if (burnRun())
            burnRun()(*document);
    } else if (document->validateDVDStandard()) {
        if (windowRun())
            windowRun()(*document);
    }
    const Outcome outcome{document->lastResult(), document->lastResultText(), document->lastResultTitle(),
                          document->lastResultReport()};
    // Closing ends the document: the next request opens a new one.
    mFormatterDocument = nullptr;
    document->setQAVFormatterShim(nullptr);
    document->close();
    return outcome;
}

// The entry through which the user interface formats: it opens (or reuses) the project's formatter
// document, fills it from the project, runs it with or without its window and closes it.
//
//     auto shim = QAVFormatterShim::createDocument(project, projectPath, true);
//     if (shim)
//         shim->doFormatting(nullptr, nullptr, true);      // format a built folder, with the window
#pragma once

#include "DataObjects/DVDMessageClient.h"
#include "UDFBridge/UI/FormatterDocument.h"

#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

class DVDProject;

class QAVFormatterShim : public DVDMessageClient {
public:
    // How a request runs its document once it is filled: the burn run (without a window; the
    // document's doBurn unless another is installed, and again after setBurnRun(nullptr)) and the
    // window's modal run (the formatter window unless another is installed, and again after
    // setWindowRun(nullptr)).
    using DocumentRun = std::function<void(FormatterDocument&)>;
    static void setBurnRun(DocumentRun run);
    static void setWindowRun(DocumentRun run);

    // The shim of the first open formatter document (which may have none: then nullptr), else a new
    // shim for the project.
    static std::shared_ptr<QAVFormatterShim> createDocument(const std::shared_ptr<DVDProject>& project,
                                                            const QString& projectPath, bool doOnlyFormat);
    ~QAVFormatterShim() override;

    // What a request ended with: the document's final result (0 also when the window was closed
    // without a run; -27 when no document could be opened), its text, and the title and report of
    // the results alert, which only a run with a window shows itself.
    struct Outcome {
        int32_t result = 0;
        QString text;
        QString title;
        QString report;
    };
    Outcome doFormatting(FormatterDocument::DoFormattingCallback callback, void* refcon, bool withUI);
    Outcome doFormatting(FormatterDocument::DoFormattingCallback callback, void* refcon, bool withUI,
                         const QVariantMap& transientParameters);

    bool doOnlyFormat() const { return mDoOnlyFormat; }
    // The document of the running request; nullptr between requests.
    FormatterDocument* formatterDocument() const { return mFormatterDocument; }

    // Registers with the project's data dispatcher; call once after construction.
    void initWithProject(const std::shared_ptr<DVDProject>& project, const QString& projectPath, bool doOnlyFormat);

private:
    std::weak_ptr<DVDProject> mProject;
    QString mProjectPath;
    bool mDoOnlyFormat = true;
    FormatterDocument* mFormatterDocument = nullptr; // the registry owns it
};

// The entry objects through which the user interface starts a build. The user interface knows
// them only by class name: CompilerInterface::createByClassName makes one from a closed registry,
// so that no name from outside can choose arbitrary code.
//
//     auto compiler = CompilerInterface::createByClassName("DVDCompilerInterface");
//     compiler->initWithParams(project, targetDir, rebuildAll, fixMarkers, formatterDoc);
//     const uint32_t result = compiler->doBuild();
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class DVDCompileProject;
class FormatterDocument;
class QWidget;

class CompilerInterface {
public:
    virtual ~CompilerInterface() = default;

    // The project must outlive the entry object. formatterDoc may be null.
    virtual void initWithParams(std::shared_ptr<DVDCompileProject> project, const QString& targetDir, bool rebuildAll,
                                bool fixMarkers, FormatterDocument* formatterDoc) = 0;
    // Builds with the modal progress sheet on the parent window; answers the status code.
    virtual uint32_t doBuild() = 0;
    virtual uint32_t startBuild(uint32_t buildOption) = 0;
    virtual uint32_t reset() = 0;
    virtual uint32_t stop() = 0;
    virtual uint32_t getStatus() const = 0;
    virtual const char* getTargetDirectory() const = 0;
    virtual QString getSupplementalErrorString() const = 0;
    virtual QString getSupplementalErrorString2() const = 0;
    virtual QString getFormatterFile() const { return QString(); }
    // The window doBuild shows its progress sheet on (none: the application's active window).
    virtual void setParentWindow(QWidget*) {}

    // Null for a name that is not registered.
    static std::unique_ptr<CompilerInterface> createByClassName(const QString& className);
    static QStringList registeredClassNames();
};

// The disc-making commands of a project window: Build, Format, Burn, Build and Format, and reading a
// disc image back from tape. They check the project, ask the author for the target folder, make
// the authoring library's entry objects by class name (a closed registry: a name that is not
// registered makes nothing), run them and report the outcome with numbered messages. Entry objects
// run their own modal loops; everything here runs on the main thread and waits for them.
//
//   VEZIBuildCommands commands(document);
//   commands.build();   // asks for a folder, builds, shows "build finished" or the failure
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class CompilerInterface;
class FormatterDocument;
class VEZIProjectDocument;
class VEZIProjectWorkspaceModule;

class VEZIBuildCommands {
public:
    // Status codes the commands show or test.
    static constexpr uint32_t kMissingAssets = 0xC1030023u;
    static constexpr uint32_t kBuildFinished = 0x41030007u;
    static constexpr uint32_t kBuildStopped = 0x41030008u;
    // The log the build lines go to.
    static constexpr int32_t kBuildLog = 2;

    // The workspace is the document's own unless given.
    explicit VEZIBuildCommands(VEZIProjectDocument& document, VEZIProjectWorkspaceModule* workspace = nullptr);

    void build();
    void format();
    void burn();
    void buildAndFormat();
    void readDLT();

    // Whether the command named by action ("build:", "format:", "burn:", "buildAndFormat:",
    // "readDLT:") can run now: the disc has a title or a menu to build, and the formatter is not
    // busy with another request. An HD DVD project's build is enabled: it says that its compiler is
    // not part of this installation.
    bool validateAction(const QString& action) const;
    static const QStringList& validatedActions();

    // The build callback the formatter calls during Burn and Build and Format: refcon is the
    // commands object that started the request; forwards to _obcBuildCallback.
    static bool _buildCallback(void* refcon, const QString& path, bool reuse, bool isHD,
                               FormatterDocument* formatterDoc);

    // The formatter's build request: builds into path (no questions) and answers whether the build
    // succeeded. Nothing is shown here: the formatter reports.
    bool _obcBuildCallback(const QString& path, bool reuse, bool isHD, FormatterDocument* formatterDoc);

    // The entry object for a build into path (empty: the author chooses the folder and answers
    // the reuse or delete question); none when the author cancelled or the entry is not available.
    std::unique_ptr<CompilerInterface> createCompilerWithPath(const QString& path, bool reuse,
                                                              FormatterDocument* formatterDoc);
    std::unique_ptr<CompilerInterface> createHDCompilerWithPath(const QString& path, bool reuse,
                                                                FormatterDocument* formatterDoc);

    // Entry objects by class name; the default is the compilers' closed registry. Tests install
    // their own and put the default back with none.
    using EntryFactory = std::function<std::unique_ptr<CompilerInterface>(const QString& className)>;
    static void setEntryFactory(EntryFactory factory);

    // The folder names of a DVD-Video and an HD DVD build.
    static QString outputFolderName(bool isHD) { return isHD ? QStringLiteral("HVDVD_TS") : QStringLiteral("VIDEO_TS"); }

    // The texts and names that tell a DVD-Video build from an HD DVD build.
    struct Texts;

private:
    std::unique_ptr<CompilerInterface> createEntry(const Texts& texts, QString path, bool reuse,
                                                   FormatterDocument* formatterDoc);
    bool refuseForMissingAssets();
    // Opens the project's formatter request and runs it: format only (no build, no callback) or
    // build through the callback, with or without the formatter window.
    void runFormatter(bool doOnlyFormat, bool withUI);
    // Shows that the named entry object is not part of this installation; claims nothing.
    void reportNotAvailable(const QString& className);
    bool isHDProject() const;
    VEZIProjectWorkspaceModule* workspace() const;

    VEZIProjectDocument& m_document;
    VEZIProjectWorkspaceModule* m_workspace;
};

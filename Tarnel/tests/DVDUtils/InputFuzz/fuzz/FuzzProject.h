// What the project fuzzers share: the application object they need, a new project with the lists the
// application installs, and the clean-up after each input.
#pragma once

#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDProject.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "Runtime/MainThread.h"

#include <QApplication>

#include <memory>
#include <utility>

namespace FuzzProject {

// Styled texts and pictures of a project need the GUI classes; no window is ever shown.
inline void startApplication(int* argc, char*** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(*argc, *argv);
    (void)app;
}

// A new project with the lists a disc's single choices and languages need.
inline std::shared_ptr<DVDProject> newProject()
{
    static const SChoiceList videoSystems[] = {{0, "PAL", "PAL", 0}, {1, "NTSC", "NTSC", 0}, {0, nullptr, nullptr, 0}};
    static const SChoiceList standardVersions[] = {
        {0, "unknown version", "unknown version", 0}, {1, "SD", "SD", 0}, {2, "HD", "HD", 0}, {0, nullptr, nullptr, 0}};
    static const SChoiceList languages[] = {
        {0x656E, "English", "en", 0}, {0x6465, "German", "de", 0}, {0, nullptr, nullptr, 0}};
    auto project = DVDProject::createProject();
    const std::pair<int32_t, const SChoiceList*> lists[] = {{7, videoSystems}, {125, standardVersions}, {9, languages}};
    for (const auto& [nr, table] : lists)
        if (!project->getChoiceList(nr))
            project->setChoiceList(nr, DVDConstChoiceList::create(table, true));
    return project;
}

// Takes the project's disc apart and forgets what the input left behind.
inline void close(DVDProject& project)
{
    if (project.getDVDDisk())
        project.getDVDDisk()->deleteRecursive();
    Platform::EndOfTurnQueue::instance().drain();
    DVDErrorContext::currentErrorContext().clear();
}

} // namespace FuzzProject

// A project holding a new disc. The project's list table gets small stand-ins for the lists the
// disc's single choices and languages need (video system 7, standard version 125, languages 9)
// wherever the table has none of its own.
#pragma once

#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDLanguage.h"
#include "DataObjects/DVDMessageDispatcher.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "Runtime/MainThread.h"

#include <gtest/gtest.h>

namespace disc_test {
inline const SChoiceList kVideoSystems[] = {{0, "PAL", "PAL", 0}, {1, "NTSC", "NTSC", 0}, {0, nullptr, nullptr, 0}};
inline const SChoiceList kStandardVersions[] = {
    {0, "unknown version", "unknown version", 0}, {1, "SD", "SD", 0}, {2, "HD", "HD", 0}, {0, nullptr, nullptr, 0}};
inline const SChoiceList kLanguages[] = {{0x6465, "German", "de", 0},
                                         {0x656E, "English", "en", 0},
                                         {0x6672, "French", "fr", 0},
                                         {0x6A61, "Japanese", "ja", 0},
                                         {0, nullptr, nullptr, 0}};

inline void installMissingLists(DVDProject& project)
{
    const std::pair<int32_t, const SChoiceList*> lists[] = {{7, kVideoSystems}, {125, kStandardVersions}, {9, kLanguages}};
    for (const auto& [nr, table] : lists)
        if (!project.getChoiceList(nr))
            project.setChoiceList(nr, DVDConstChoiceList::create(table, true));
}
} // namespace disc_test

// The message of the error the last failed call left in the error context (empty: none).
inline QString lastError()
{
    const auto e = DVDErrorContext::currentErrorContext().currentError();
    return e ? e->message() : QString();
}

// The project's main asset folder.
inline DVDAssetArray* mainFolder(DVDProject& project)
{
    return dynamic_cast<DVDAssetArray*>(project.getMainAssetArray());
}

struct DiscFixture {
    DiscFixture()
    {
        project = DVDProject::createProject();
        disc_test::installMissingLists(*project);
        project->createNewEmptyDisk();
        disk = project->getDisk();
        undo = project->getUndoManager()->getKorrelUndoManager();
        Platform::EndOfTurnQueue::instance().drain(); // the new project's undo reset
        DVDErrorContext::currentErrorContext().clear();
    }
    ~DiscFixture()
    {
        Platform::EndOfTurnQueue::instance().drain();
        DVDErrorContext::currentErrorContext().clear();
    }
    // Ends the turn (closing its undo group) and undoes it.
    void undoLastTurn()
    {
        Platform::EndOfTurnQueue::instance().drain();
        undo->undo();
    }
    const DVDProperty* property(const char* pname) const
    {
        return disk->getPropertyByNameC(Tarnelobject::kInspectList, pname);
    }
    uint64_t value(const char* pname) const
    {
        const DVDProperty* p = property(pname);
        return p ? p->currentValueForMessage().toULongLong() : ~0ull;
    }

    std::shared_ptr<DVDProject> project;
    DVDDisk* disk = nullptr;
    KorrelUndoManager* undo = nullptr;
};

// A menu stand-in (class 36, 720 x 480 NTSC) holding a button folder, with the user defaults that
// buttons read held for the test: automatic navigation off unless a test turns it on.
#pragma once

#include "DataObjects/Menus/DVDButton.h"
#include "DataObjects/Menus/DVDButtonArray.h"
#include "MenuTestSupport.h"

struct ButtonFixture : DiscFixture {
    ButtonFixture()
    {
        disk->setNTSC(true);
        menu = StandInMenu::make(project.get(), disk);
        menu->layers = project->getChoiceList(106); // no background, no layers
        disk->createAndAddChildProperty(menu);
        folder = DVDButtonArray::createButtonFolder(project.get(), QStringLiteral("ButtonFolder"), menu.get());
        menu->createAndAddChildProperty(folder);
        settle();
    }
    // Ends the turn and forgets what it recorded.
    void settle()
    {
        Platform::EndOfTurnQueue::instance().drain();
        undo->removeAllActions();
        DVDErrorContext::currentErrorContext().clear();
    }
    enum Kind { kButton, kText, kDropZone };
    DVDButton* add(const QRectF& rect, Kind kind = kButton)
    {
        std::shared_ptr<DVDButton> b = kind == kText       ? folder->createTextChild()
                                       : kind == kDropZone ? folder->createDropZoneChild()
                                                           : folder->createDVDButtonChild();
        if (!b || folder->addCreatedChild(b) == Tarnelobject::kNotFound)
            return nullptr;
        b->setRect(rect);
        return b.get();
    }
    DVDButton* at(uint32_t pos) const { return dynamic_cast<DVDButton*>(folder->getChildObj(pos)); }

    ScopedDefaults defaults{{{QStringLiteral("TransitionDefaultType"), QVariant()},
                             {QStringLiteral("TransitionDefaultDuration"), QVariant()},
                             {QStringLiteral("DefaultMenuAutoAssignNavigation"), false},
                             {QStringLiteral("DefaultMenuAutoAssignButtonReading"), QVariant()}}};
    std::shared_ptr<StandInMenu> menu;
    std::shared_ptr<DVDButtonArray> folder;
};

// The fixtures of the menu transition build tests (DVD-Video and HD DVD): a title set whose menu
// buttons lead to its track, and an in-memory project whose one transition is rendered from a model
// project.
#pragma once

#include "Compiler/DVDCompileProjectInMemory.h"
#include "CompilerTestSupport.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/adapter/DVDChecksumInterface.h"

#include <vector>

// One title set with a one-chapter track and one menu whose buttons all lead to the track.
struct TransitionMenus {
    DVDCompileProjectInMemory& project;
    DVDOID track = 0;
    DVDOID menu = 0;
    std::vector<DVDOID> buttons;

    TransitionMenus(DVDCompileProjectInMemory& into, uint32_t buttonCount) : project(into)
    {
        menu = CompilerTest::addMenus(project, 1).front();
        track = CompilerTest::addTrack(project, 1);
        for (uint32_t i = 0; i < buttonCount; ++i) {
            DVDCompileProjectInMemory::Object button;
            button.classID = eDVDButton_CLASSID;
            button.target = track;
            buttons.push_back(project.add(button));
            auto& b = project.movieButtons[buttons.back()];
            b.bounds[0] = 80;
            b.bounds[1] = 100 + 100 * i;
            b.bounds[2] = 200;
            b.bounds[3] = 60;
        }
        for (uint32_t i = 0; i < buttonCount; ++i) {
            auto& b = project.movieButtons[buttons[i]];
            b.down = buttons[(i + 1) % buttonCount];
            b.up = buttons[(i + buttonCount - 1) % buttonCount];
        }
        project.object(menu)->buttonIDs = buttons;
        project.addTitleSet({track}, {menu});
    }

    DVDOID addTransition(bool active = true)
    {
        DVDCompileProjectInMemory::Object transition;
        transition.transitionActive = active;
        transition.duration = 27027000;
        return project.add(transition);
    }
};


// The in-memory project with its transitions rendered from a model project: the transition is the
// model's, its checksum the model's.
class RenderedTransitionProject : public DVDCompileProjectInMemory {
public:
    RenderedTransitionProject(DVDProject* model, DVDOID transition) : mModel(model), mTransition(transition) {}
    DVDProject* dvdProject() const override { return mModel; }
    bool isActualTransitionActive(DVDOID transition) const override
    {
        return transition == mTransition || DVDCompileProjectInMemory::isActualTransitionActive(transition);
    }
    uint64_t generateTransitionCheckSum(DVDOID transition, uint8_t languageIndex) const override
    {
        return transition == mTransition ? DVDChecksumInterface(*mModel).generateTransitionCheckSum(transition, languageIndex)
                                         : DVDCompileProjectInMemory::generateTransitionCheckSum(transition, languageIndex);
    }

private:
    DVDProject* mModel;
    DVDOID mTransition;
};


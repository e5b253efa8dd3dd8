// A new project's document followed by an inspector of its own, with the project's undo steps at
// hand and pictures of the inspector's window when INSPECTOR_PANES_SCREENSHOT names a folder.
#pragma once

#include "../Timeline/TimelineTestSupport.h"

#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "InfoPanes/VEZIInfoPaneViewModules.h"

#include <QCheckBox>
#include <QDir>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

class InspectorTimelineFixture : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        if (HasFatalFailure())
            return;
        inspector = std::make_unique<VEZIInspectorControllerModule>();
        inspector->setDocument(document);
        drain();
    }
    void TearDown() override
    {
        inspector.reset();
        TimelineFixture::TearDown();
    }
    KorrelUndoManager* steps() const { return project->getUndoManager()->getKorrelUndoManager(); }
    void undo()
    {
        steps()->undo();
        drain();
    }
    // A click on a check box's square (a click beside its title would miss a box stretched wide).
    static void clickBox(QCheckBox* box)
    {
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect square = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        QTest::mouseClick(box, Qt::LeftButton, {}, square.center());
        drain();
    }
    void screenshot(const char* name)
    {
        if (const QByteArray folder = qgetenv("INSPECTOR_PANES_SCREENSHOT"); !folder.isEmpty())
            inspector->mainView()->window()->grab().save(QDir(QString::fromLocal8Bit(folder)).filePath(QString::fromLatin1(name)));
    }

    std::unique_ptr<VEZIInspectorControllerModule> inspector;
};

// The author's answers to the title-set questions as modal alert panels: a title, a message and
// three buttons, every text from the string table "ErrorMessages". The application installs them
// (DVDVideoTitleSetQuestions::setShared); headless runs and tests install answers of their own.
#pragma once

#include "DataObjects/TitleSets/DVDVideoTitleSet.h"

#include <QString>
#include <array>

class DSLDiskQuestionPanels : public DVDVideoTitleSetQuestions {
public:
    // The texts of one panel and the answer of each button.
    struct Panel {
        QString title;
        QString message;
        std::array<QString, 3> buttons; // default, alternate, other
        std::array<int32_t, 3> answers;
    };
    static Panel _propertyChangeCompatibilityDialog();
    static Panel _itemMovedCompatibilityDialog();

    int32_t evaluatePropertyChanged(Tarnelobject* menu) override;
    int32_t evaluateItemMoved(Tarnelobject* menu, DVDVideoTitleSet* target) override;

private:
    static int32_t run(const Panel& panel);
};

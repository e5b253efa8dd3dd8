#include "DiscStructure/DSLDiskQuestionPanels.h"

#include "Runtime/Bundle.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {
QString text(const char* key)
{
    static Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
    return bundle.localizedString(QString::fromLatin1(key), QString(), QStringLiteral("ErrorMessages"));
}
} // namespace

DSLDiskQuestionPanels::Panel DSLDiskQuestionPanels::_propertyChangeCompatibilityDialog()
{
    return {text("VTSIncompatibleAfterPropertyChangeTitle"),
            text("VTSIncompatibleAfterPropertyChangeMsg"),
            {text("VTSIncompatibleUpdateVTSButton"), text("VTSIncompatibleCancelButton"), text("VTSIncompatibleUnpinButton")},
            {kUpdateTitleSet, kCancel, kUnlockMenu}};
}

DSLDiskQuestionPanels::Panel DSLDiskQuestionPanels::_itemMovedCompatibilityDialog()
{
    return {text("VTSIncompatibleAfterItemMovedTitle"),
            text("VTSIncompatibleAfterItemMovedMsg"),
            {text("VTSIncompatibleUpdateVTSButton"), text("VTSIncompatibleCancelButton"), text("VTSIncompatibleAddMenuButton")},
            {kUpdateTitleSet, kCancel, kNoConflict}};
}

int32_t DSLDiskQuestionPanels::run(const Panel& panel)
{
    // Without a window system there is nobody to ask: the change is cancelled.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return kCancel;
    QMessageBox box(QMessageBox::Warning, panel.title, panel.message);
    QPushButton* buttons[3];
    buttons[0] = box.addButton(panel.buttons[0], QMessageBox::AcceptRole);
    buttons[1] = box.addButton(panel.buttons[1], QMessageBox::RejectRole);
    buttons[2] = box.addButton(panel.buttons[2], QMessageBox::ActionRole);
    box.setDefaultButton(buttons[0]);
    box.setEscapeButton(buttons[1]);
    box.exec();
    for (int i = 0; i < 3; ++i)
        if (box.clickedButton() == buttons[i])
            return panel.answers[size_t(i)];
    return kCancel;
}

int32_t DSLDiskQuestionPanels::evaluatePropertyChanged(Tarnelobject*)
{
    return run(_propertyChangeCompatibilityDialog());
}

int32_t DSLDiskQuestionPanels::evaluateItemMoved(Tarnelobject*, DVDVideoTitleSet*)
{
    return run(_itemMovedCompatibilityDialog());
}

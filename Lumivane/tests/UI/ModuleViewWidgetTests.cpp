// The module view and the "Layer" dialog on the engine's widget table, as an editor shows them: the
// "Set" buttons in the view window, the dialog opened by one of them and driven like a user would.
#include "FakeHost.h"
#include "ModuleView.h"
#include "SetupData.h"
#include "ZephronUI/ZephronWidgets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <functional>

using namespace Lumivane;

namespace {


void* hostContext()
{
    static int context = 0;
    return &context;
}

const ZModuleServicesAPI* moduleServices()
{
    static ZModuleServicesAPI services = [] {
        ZModuleServicesAPI s {};
        s.context = hostContext();
        return s;
    }();
    return &services;
}

// Screenshots for a person to look at, when VANTARO_SHOTS names a folder.
void keepShot(QWidget* w, const char* name)
{
    const QString folder = qEnvironmentVariable("VANTARO_SHOTS");
    if (!folder.isEmpty())
        w->grab().save(folder + QLatin1Char('/') + QLatin1String(name));
}

// The field beside a label of the dialog (same row).
template <class Field>
Field* fieldBeside(QDialog* dialog, const QString& label)
{
    for (QLabel* l : dialog->findChildren<QLabel*>())
        if (l->text() == label)
            for (Field* f : dialog->findChildren<Field*>())
                if (f->parentWidget() == l->parentWidget() && f->y() == l->y())
                    return f;
    return nullptr;
}

QCheckBox* checkBox(QDialog* dialog, const QString& title)
{
    for (QCheckBox* c : dialog->findChildren<QCheckBox*>())
        if (c->text() == title)
            return c;
    return nullptr;
}

QPushButton* button(QWidget* parent, const QString& title)
{
    for (QPushButton* b : parent->findChildren<QPushButton*>())
        if (b->text() == title)
            return b;
    return nullptr;
}

// Clicks a "Set" button and lets `user` work the dialog it opens.
void withDialog(QPushButton* set, const std::function<void(QDialog*)>& user)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        user(dialog);
    });
    set->click();
    EXPECT_TRUE(seen);
}

} // namespace

TEST(ModuleViewWidgets, TheLayerDialogEditsTheRecordOfItsRow)
{
    QWidget view;
    view.resize(193, 114 + 17 * 3);
    Zephron::setViewWindow(hostContext(), &view);
    view.show();
    Placed placed(kThreeLayers, moduleServices());
    MSetupData& setup = *placed.module()->setup;
    const ZUserInterfaceAPI* ui = Zephron::widgetsInterface();
    OpenModuleView(ui, &setup);

    QList<QPushButton*> sets;
    for (QPushButton* b : view.findChildren<QPushButton*>())
        if (b->text() == QLatin1String("Set"))
            sets.push_back(b);
    ASSERT_EQ(sets.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<QPushButton*>(setup.layers[i].SetButton)->geometry(), QRect(105, 32 + 17 * i, 16, 16));
    keepShot(&view, "module-view.png");

    MLayerSetupData& record = setup.layers[1];
    record.RotationZ = -1.5708f;
    withDialog(static_cast<QPushButton*>(record.SetButton), [](QDialog* dialog) {
        EXPECT_EQ(dialog->size(), QSize(320, 690));
        // The stored rotation is shown as it is, not clamped into the field's range.
        auto* rotation = fieldBeside<QDoubleSpinBox>(dialog, QStringLiteral("Rotation"));
        ASSERT_NE(rotation, nullptr);
        EXPECT_NEAR(rotation->value(), -1.5708, 1e-4);
        fieldBeside<QDoubleSpinBox>(dialog, QStringLiteral("Opacity"))->setValue(0.4);
        fieldBeside<QSpinBox>(dialog, QStringLiteral("Tag"))->setValue(-1);
        checkBox(dialog, QStringLiteral("Mute Layer"))->setChecked(true);
        keepShot(dialog, "layer-dialog.png");
        button(dialog, QStringLiteral("OK"))->click();
    });
    EXPECT_EQ(record.FilterAlpha, 0.4f);
    EXPECT_EQ(record.UserTag, -1);
    EXPECT_EQ(record.Muted, 1);
    EXPECT_NEAR(record.RotationZ, -1.5708, 1e-4);
    // A muted layer's terminals are hidden in the editor; the other layers keep theirs.
    EXPECT_FALSE(Zephron::terminalShown(hostContext(), placed.module()->layers[1]->imageInput.code));
    EXPECT_TRUE(Zephron::terminalShown(hostContext(), placed.module()->layers[0]->imageInput.code));

    // Closing the window is a cancel: nothing changes and the loop ends.
    const MLayerSetupData before = setup.layers[2];
    withDialog(static_cast<QPushButton*>(setup.layers[2].SetButton), [](QDialog* dialog) {
        fieldBeside<QDoubleSpinBox>(dialog, QStringLiteral("Opacity"))->setValue(0.1);
        dialog->close();
    });
    EXPECT_EQ(std::memcmp(&before, &setup.layers[2], sizeof before), 0);
    EXPECT_TRUE(QApplication::topLevelWidgets().size() >= 1);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<QDialog*>(w), nullptr) << "every dialog is disposed of";

    CloseModuleView(ui, &setup);
    EXPECT_TRUE(view.findChildren<QPushButton*>().isEmpty());
    Zephron::setViewWindow(hostContext(), nullptr);
}

#include "ModuleView.h"

#include "ModuleInstance.h"
#include "SetupData.h"

#include <climits>
#include <cstddef>
#include <numbers>
#include <vector>

namespace Lumivane {

namespace {

constexpr int16_t kViewWidth = 183;
constexpr int16_t kHeaderHeight = 26;
constexpr int16_t kRowHeight = 17;

// Whether the table offers every word the view and the dialog use.
bool complete(const ZUserInterfaceAPI* ui)
{
    return ui && ui->DisposeDialog && ui->OpenDrawing && ui->BeginDrawing && ui->EndDrawing && ui->DrawRow
           && ui->GetViewWindow && ui->CreateDialog && ui->RunModal && ui->SetControlAction && ui->GetItemValue
           && ui->AddCheckBox && ui->AddButton && ui->AddIntegerField && ui->AddNumberField && ui->GetItemNumber
           && ui->AddText && ui->AddPane;
}

void refreshLayers(MSetupData& setup, const ZUserInterfaceAPI* ui)
{
    if (setup.owner)
        setup.owner->RefreshTerminalAvailability(ui, setup.hostContext);
}

// One row of the dialog's table and the field of the layer record it edits (base-record fields too).
enum class Kind { Mute, Check, Number, Position, Integer };
struct Row {
    const char* title;
    Kind kind;
    double maximum = 1;
    int32_t MLayerSetupData::*flag = nullptr;
    float MLayerSetupData::*number = nullptr;
    double MLayerSetupData::*position = nullptr;
};

Row check(const char* title, int32_t MLayerSetupData::*field) { return {title, Kind::Check, 1, field}; }
Row number(const char* title, float MLayerSetupData::*field, double maximum = 1)
{
    return {title, Kind::Number, maximum, nullptr, field};
}
Row position(const char* title, double MLayerSetupData::*field)
{
    return {title, Kind::Position, 1, nullptr, nullptr, field};
}

const Row* rows(size_t& count)
{
    static const Row table[] = {
        Row{"Mute Layer", Kind::Mute},
        number("Click Alpha Threshold", &MLayerSetupData::AlphaThresholdForClick),
        number("Mouse Alpha Threshold", &MLayerSetupData::AlphaThresholdForMouse),
        check("Use Alpha Channel", &MLayerSetupData::UseAlphaChannel),
        check("Use Alpha Terminal", &MLayerSetupData::UseAlphaController),
        check("Use Alpha Mask", &MLayerSetupData::UseAlphaLayer),
        number("Opacity", &MLayerSetupData::FilterAlpha),
        number("Red", &MLayerSetupData::FilterRed),
        number("Green", &MLayerSetupData::FilterGreen),
        number("Blue", &MLayerSetupData::FilterBlue),
        position("Placement Top", &MLayerSetupData::PositionTop),
        position("Placement Left", &MLayerSetupData::PositionLeft),
        position("Placement Bottom", &MLayerSetupData::PositionBottom),
        position("Placement Right", &MLayerSetupData::PositionRight),
        // Shown as the record holds it, in radians.
        number("Rotation", &MLayerSetupData::RotationZ, 2 * std::numbers::pi),
        check("Use Rotation Terminal", &MLayerSetupData::UseRotationController),
        check("Premultiplied Alpha", &MLayerSetupData::PremultipliedAlpha),
        Row{"Tag", Kind::Integer},
        check("UseMipMapping", &MLayerSetupData::UseMipMapping),
    };
    count = std::size(table);
    return table;
}

} // namespace

void OpenModuleView(const ZUserInterfaceAPI* ui, void* reference)
{
    auto* setup = static_cast<MSetupData*>(reference);
    if (!setup || !complete(ui))
        return;
    refreshLayers(*setup, ui);
    setup->viewWindow = ui->GetViewWindow(setup->hostContext);
    const auto height = static_cast<int16_t>(kHeaderHeight + kRowHeight * static_cast<int32_t>(setup->layerCount));
    void* drawing = ui->OpenDrawing(setup->viewWindow, {5, 5}, {kViewWidth, height});
    ui->BeginDrawing(drawing);
    ui->DrawRow(setup->hostContext, kZUIHeaderRow, {0, 0, kHeaderHeight, kViewWidth});
    for (uint32_t i = 0; i < setup->layerCount; ++i) {
        const auto top = static_cast<int16_t>(kHeaderHeight + kRowHeight * static_cast<int32_t>(i));
        ui->DrawRow(setup->hostContext, kZUIListRow, {top, 0, static_cast<int16_t>(top + kRowHeight), kViewWidth});
    }
    ui->EndDrawing(drawing);
    if (!setup->layers)
        return;
    for (uint32_t i = 0; i < setup->layerCount; ++i) {
        MLayerSetupData& layer = setup->layers[i];
        const auto y = static_cast<int16_t>(32 + kRowHeight * static_cast<int32_t>(i));
        layer.SetButton = ui->AddButton(setup->viewWindow, {105, y}, {16, 16}, kZUIPlainButton, "Set", 2);
        ui->SetControlAction(layer.SetButton, OnSetButton, setup);
    }
}

void CloseModuleView(const ZUserInterfaceAPI* ui, void* reference)
{
    auto* setup = static_cast<MSetupData*>(reference);
    if (!setup || !ui || !ui->DisposeDialog)
        return;
    ui->DisposeDialog(setup->viewWindow);
    setup->viewWindow = nullptr;
    for (uint32_t i = 0; setup->layers && i < setup->layerCount; ++i)
        setup->layers[i].SetButton = nullptr; // the view's buttons went with it
}

void OnSetButton(const ZUserInterfaceAPI* ui, void* control, void* reference)
{
    auto* setup = static_cast<MSetupData*>(reference);
    if (!setup || !complete(ui))
        return;
    for (uint32_t i = 0; setup->layers && i < setup->layerCount; ++i)
        if (control && setup->layers[i].SetButton == control)
            EditLayer(setup->layers[i], ui, setup->hostContext);
    refreshLayers(*setup, ui);
}

void EditLayer(MLayerSetupData& record, const ZUserInterfaceAPI* ui, void* hostContext)
{
    if (!complete(ui))
        return;
    void* dialog = ui->CreateDialog(hostContext, {-32768, -32768}, {320, 690}, "");
    if (!dialog)
        return;
    if (ui->DialogCreated)
        ui->DialogCreated(dialog, 1);
    ui->AddPane(dialog, {1, 1}, {5, 5}, "Dummy", 0);
    void* pane = ui->AddPane(dialog, {10, 30}, {300, 600}, "Layer", 0);
    void* ok = ui->AddButton(dialog, {240, 630}, {56, 20}, kZUIDefaultButton, "OK", 0);
    void* cancel = ui->AddButton(dialog, {158, 630}, {56, 20}, kZUICancelButton, "Cancel", 0);

    size_t count = 0;
    const Row* table = rows(count);
    std::vector<void*> items(count, nullptr);
    for (size_t i = 0; i < count; ++i) {
        const Row& row = table[i];
        const auto y = static_cast<int16_t>(25 + 30 * static_cast<int32_t>(i));
        switch (row.kind) {
        case Kind::Mute:
        case Kind::Check:
            items[i] = ui->AddCheckBox(pane, {15, y}, {280, 25}, row.title,
                                       row.kind == Kind::Mute ? record.Muted : record.*row.flag, 0);
            break;
        case Kind::Number:
        case Kind::Position:
            ui->AddText(pane, {15, y}, {130, 25}, row.title, 0);
            items[i] = ui->AddNumberField(pane, {135, y}, {160, 25},
                                          row.position ? record.*row.position : double(record.*row.number), 0,
                                          row.maximum, 5, 0);
            break;
        case Kind::Integer:
            ui->AddText(pane, {15, y}, {130, 25}, row.title, 0);
            items[i] = ui->AddIntegerField(pane, {135, y}, {160, 25}, record.UserTag, INT32_MIN, INT32_MAX, 12, 0);
            break;
        }
    }

    void* ended = nullptr;
    do
        ended = ui->RunModal(dialog);
    while (ended != ok && ended != cancel);
    if (ended == cancel) {
        ui->DisposeDialog(dialog);
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        const Row& row = table[i];
        switch (row.kind) {
        case Kind::Mute:
            record.Muted = ui->GetItemValue(items[i]) > 0 ? 1 : 0;
            break;
        case Kind::Check:
            record.*row.flag = ui->GetItemValue(items[i]) != 0 ? 1 : 0;
            break;
        case Kind::Number:
            record.*row.number = static_cast<float>(ui->GetItemNumber(items[i]));
            break;
        case Kind::Position:
            record.*row.position = ui->GetItemNumber(items[i]);
            break;
        case Kind::Integer:
            record.UserTag = ui->GetItemValue(items[i]);
            break;
        }
    }
    if (ui->ValuesStored)
        ui->ValuesStored(hostContext);
    ui->DisposeDialog(dialog);
}

} // namespace Lumivane

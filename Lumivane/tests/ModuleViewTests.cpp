// The module view and the "Layer" dialog, driven through a recording user-interface table: what the
// view draws and creates, what the dialog shows and what it stores back.
#include "FakeHost.h"
#include "ModuleView.h"
#include "SetupData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <numbers>
#include <string>

using namespace Lumivane;

namespace {

// One thing the table made, with the values a test may change before the modal loop ends.
struct Item {
    std::string kind, title;
    ZUIPair position {}, size {};
    int32_t value = 0;
    double number = 0, minimum = 0, maximum = 0;
    ZUIControlAction action = nullptr;
    void* reference = nullptr;
};

struct RecordingUI {
    ZUserInterfaceAPI table {};
    std::deque<Item> items;
    std::vector<std::string> calls;
    std::map<ZCode, ZBool> terminals;
    int window = 0; // the view window's handle
    // Answers the modal loop: change items, then return the ending item.
    std::function<void*(RecordingUI&)> modal;

    static RecordingUI*& current()
    {
        static RecordingUI* ui = nullptr;
        return ui;
    }
    static Item* make(void* parent, const char* kind, ZUIPair position, ZUIPair size, const char* title)
    {
        RecordingUI& ui = *current();
        ui.items.push_back(Item {kind, title ? title : "", position, size});
        (void)parent;
        return &ui.items.back();
    }

    RecordingUI()
    {
        current() = this;
        table.DisposeDialog = [](void* d) { current()->calls.push_back(d ? "DisposeDialog " + item(d).kind : "DisposeDialog null"); };
        table.DialogCreated = [](void*, int32_t flag) { current()->calls.push_back("DialogCreated " + std::to_string(flag)); };
        table.OpenDrawing = [](void* w, ZUIPair origin, ZUIPair size) -> void* {
            current()->calls.push_back("OpenDrawing " + pair(origin) + " " + pair(size) + (w == &current()->window ? " in view" : ""));
            return make(w, "drawing", origin, size, nullptr);
        };
        table.BeginDrawing = [](void*) { current()->calls.push_back("BeginDrawing"); };
        table.EndDrawing = [](void*) { current()->calls.push_back("EndDrawing"); };
        table.DrawRow = [](void*, int32_t style, ZUIRect r) {
            current()->calls.push_back("DrawRow " + std::to_string(style) + " " + std::to_string(r.top) + "," +
                                       std::to_string(r.left) + "," + std::to_string(r.bottom) + "," +
                                       std::to_string(r.right));
        };
        table.GetViewWindow = [](void* host) -> void* {
            current()->calls.push_back(std::string("GetViewWindow") + (host == hostContext() ? " of the module" : ""));
            return &current()->window;
        };
        table.CreateDialog = [](void* host, ZUIPair position, ZUIPair size, const char* title) -> void* {
            current()->calls.push_back("CreateDialog " + pair(position) + " " + pair(size) + " '" + title + "'" +
                                       (host == hostContext() ? " of the module" : ""));
            return make(nullptr, "dialog", position, size, title);
        };
        table.RunModal = [](void*) -> void* {
            RecordingUI& ui = *current();
            return ui.modal ? ui.modal(ui) : nullptr;
        };
        table.SetControlAction = [](void* c, ZUIControlAction action, void* reference) {
            item(c).action = action;
            item(c).reference = reference;
        };
        table.GetItemValue = [](void* i) { return item(i).value; };
        table.GetItemNumber = [](void* i) { return item(i).number; };
        table.AddCheckBox = [](void* p, ZUIPair pos, ZUIPair size, const char* title, int32_t value, int32_t) -> void* {
            Item* i = make(p, "check", pos, size, title);
            i->value = value;
            return i;
        };
        table.AddButton = [](void* p, ZUIPair pos, ZUIPair size, int32_t kind, const char* title, int32_t) -> void* {
            Item* i = make(p, "button", pos, size, title);
            i->value = kind;
            return i;
        };
        table.AddIntegerField = [](void* p, ZUIPair pos, ZUIPair size, int32_t value, int32_t lo, int32_t hi, int32_t,
                                   int32_t) -> void* {
            Item* i = make(p, "integer", pos, size, nullptr);
            i->value = value;
            i->minimum = lo;
            i->maximum = hi;
            return i;
        };
        table.AddNumberField = [](void* p, ZUIPair pos, ZUIPair size, double value, double lo, double hi, int32_t,
                                  int32_t) -> void* {
            Item* i = make(p, "number", pos, size, nullptr);
            i->number = value;
            i->minimum = lo;
            i->maximum = hi;
            return i;
        };
        table.AddText = [](void* p, ZUIPair pos, ZUIPair size, const char* text, int32_t) -> void* {
            return make(p, "text", pos, size, text);
        };
        table.AddPane = [](void* p, ZUIPair pos, ZUIPair size, const char* title, int32_t) -> void* {
            return make(p, "pane", pos, size, title);
        };
        table.SetTerminalEnabled = [](void*, ZCode code, ZBool on) { current()->terminals[code] = on; };
        table.ValuesStored = [](void* host) {
            current()->calls.push_back(std::string("ValuesStored") + (host == hostContext() ? " of the module" : ""));
        };
    }
    ~RecordingUI() { current() = nullptr; }

    static Item& item(void* handle) { return *static_cast<Item*>(handle); }
    static std::string pair(ZUIPair p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
    static void* hostContext()
    {
        static int context = 0;
        return &context;
    }

    // Where the newest dialog's items start.
    size_t dialogStart() const
    {
        for (size_t i = items.size(); i-- > 0;)
            if (items[i].kind == "dialog")
                return i;
        return 0;
    }
    // The newest dialog's field (or check box) that follows the label or has the title.
    Item* field(const std::string& title)
    {
        for (size_t i = dialogStart(); i < items.size(); ++i) {
            if (items[i].title != title)
                continue;
            if (items[i].kind == "check")
                return &items[i];
            if (items[i].kind == "text" && i + 1 < items.size())
                return &items[i + 1];
        }
        return nullptr;
    }
    Item* button(const std::string& title)
    {
        for (size_t i = dialogStart(); i < items.size(); ++i)
            if (items[i].kind == "button" && items[i].title == title)
                return &items[i];
        return nullptr;
    }
    size_t count(const std::string& prefix) const
    {
        return size_t(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }
};

// Module services whose context is the recording table's host context.
const ZModuleServicesAPI* moduleServices()
{
    static ZModuleServicesAPI services = [] {
        ZModuleServicesAPI s {};
        s.context = RecordingUI::hostContext();
        return s;
    }();
    return &services;
}

} // namespace

TEST(ModuleView, TheViewListsTheLayersWithASetButtonEach)
{
    RecordingUI ui;
    Placed placed(kThreeLayers, moduleServices());
    MSetupData& setup = *placed.module()->setup;
    ASSERT_EQ(setup.layerCount, 3u);
    EXPECT_EQ(setup.hostContext, RecordingUI::hostContext());
    auto* view = reinterpret_cast<ZModuleViewAPI*>(placed.host.find(Z_CODE('i', 'v', 'u', 'w'), kThreeLayers));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->header.major, 2);
    EXPECT_EQ(view->instance, &setup);

    view->OpenView(&ui.table, view->instance);
    const std::vector<std::string> expected = {
        "GetViewWindow of the module", "OpenDrawing 5,5 183,77 in view", "BeginDrawing",
        "DrawRow 128 0,0,26,183", "DrawRow 129 26,0,43,183", "DrawRow 129 43,0,60,183", "DrawRow 129 60,0,77,183",
        "EndDrawing",
    };
    EXPECT_EQ(ui.calls, expected);
    EXPECT_EQ(setup.viewWindow, &ui.window);
    for (uint32_t i = 0; i < 3; ++i) {
        ASSERT_NE(setup.layers[i].SetButton, nullptr);
        const Item& button = RecordingUI::item(setup.layers[i].SetButton);
        EXPECT_EQ(button.title, "Set");
        EXPECT_EQ(RecordingUI::pair(button.position), "105," + std::to_string(32 + 17 * i));
        EXPECT_EQ(RecordingUI::pair(button.size), "16,16");
        EXPECT_EQ(button.action, &OnSetButton);
        EXPECT_EQ(button.reference, &setup);
    }
    // Opening the view shows the terminals each layer's record uses: 9 per layer.
    EXPECT_EQ(ui.terminals.size(), 27u);

    view->CloseView(&ui.table, view->instance);
    EXPECT_EQ(ui.calls.back(), "DisposeDialog ");
    EXPECT_EQ(setup.viewWindow, nullptr);
    const size_t before = ui.calls.size();
    CloseModuleView(&ui.table, nullptr);
    OpenModuleView(&ui.table, nullptr);
    EXPECT_EQ(ui.calls.size(), before);
}

TEST(ModuleView, AnInstanceWithoutLayersDrawsOnlyTheHeader)
{
    RecordingUI ui;
    MSetupData setup(nullptr, nullptr, Z_CODE('v', 'o', 0, 0), 0);
    OpenModuleView(&ui.table, &setup);
    const std::vector<std::string> expected = {"GetViewWindow", "OpenDrawing 5,5 183,26 in view", "BeginDrawing",
                                               "DrawRow 128 0,0,26,183", "EndDrawing"};
    EXPECT_EQ(ui.calls, expected);
    EXPECT_TRUE(ui.items.size() == 1 && ui.items[0].kind == "drawing");
}

TEST(ModuleView, TheLayerDialogShowsTheRecordAndStoresItOnOK)
{
    RecordingUI ui;
    Placed placed(kThreeLayers, moduleServices());
    MSetupData& setup = *placed.module()->setup;
    OpenModuleView(&ui.table, &setup);
    MLayerSetupData& record = setup.layers[1];
    record.RotationZ = float(-std::numbers::pi / 2); // a quarter turn back, as stored
    record.UserTag = 7;
    record.UseAlphaChannel = 1;
    const MLayerSetupData untouched = setup.layers[0];

    ui.modal = [](RecordingUI& ui) -> void* {
        // The table of the dialog as it is shown.
        const char* rows[] = {"Mute Layer", "Click Alpha Threshold", "Mouse Alpha Threshold", "Use Alpha Channel",
                              "Use Alpha Terminal", "Use Alpha Mask", "Opacity", "Red", "Green", "Blue",
                              "Placement Top", "Placement Left", "Placement Bottom", "Placement Right", "Rotation",
                              "Use Rotation Terminal", "Premultiplied Alpha", "Tag", "UseMipMapping"};
        for (int i = 0; i < 19; ++i) {
            Item* f = ui.field(rows[i]);
            EXPECT_NE(f, nullptr) << rows[i];
            if (!f)
                continue;
            EXPECT_EQ(f->position.y, 25 + 30 * i) << rows[i];
            EXPECT_EQ(f->position.x, f->kind == "check" ? 15 : 135) << rows[i];
        }
        Item* rotation = ui.field("Rotation");
        EXPECT_NEAR(rotation->number, -1.5708, 1e-4);
        EXPECT_NEAR(rotation->maximum, 2 * std::numbers::pi, 1e-9);
        EXPECT_EQ(ui.field("Tag")->value, 7);
        EXPECT_EQ(ui.field("Use Alpha Channel")->value, 1);
        EXPECT_EQ(ui.button("OK")->value, kZUIDefaultButton);
        EXPECT_EQ(RecordingUI::pair(ui.button("OK")->position), "240,630");
        EXPECT_EQ(RecordingUI::pair(ui.button("Cancel")->position), "158,630");

        ui.field("Mute Layer")->value = -1;       // not above 0: stays unmuted
        ui.field("Use Alpha Channel")->value = 0;
        ui.field("UseMipMapping")->value = -1;     // any non-zero switch is on
        ui.field("Opacity")->number = 0.25;
        ui.field("Placement Top")->number = 0.1;   // positions keep double precision
        ui.field("Tag")->value = -1;
        return ui.button("OK");
    };
    OnSetButton(&ui.table, record.SetButton, &setup);
    EXPECT_EQ(ui.count("CreateDialog -32768,-32768 320,690 '' of the module"), 1u);
    EXPECT_EQ(ui.count("DialogCreated 1"), 1u);
    EXPECT_EQ(record.Muted, 0);
    EXPECT_EQ(record.UseAlphaChannel, 0);
    EXPECT_EQ(record.UseMipMapping, 1);
    EXPECT_EQ(record.FilterAlpha, 0.25f);
    EXPECT_EQ(record.PositionTop, 0.1);
    EXPECT_EQ(record.UserTag, -1);
    EXPECT_NEAR(record.RotationZ, -1.5708, 1e-4);
    EXPECT_EQ(ui.count("ValuesStored of the module"), 1u);
    EXPECT_EQ(ui.calls.back(), "DisposeDialog dialog");
    EXPECT_EQ(std::memcmp(&untouched, &setup.layers[0], sizeof untouched), 0);

    // A muted layer hides all its terminals once the dialog is done.
    ui.modal = [](RecordingUI& ui) -> void* {
        ui.field("Mute Layer")->value = 1;
        return ui.button("OK");
    };
    OnSetButton(&ui.table, record.SetButton, &setup);
    EXPECT_EQ(record.Muted, 1);
    for (const auto& [code, on] : ui.terminals)
        if ((code & 0xFFFF) == 1)
            EXPECT_EQ(on, 0) << std::hex << code;
}

TEST(ModuleView, CancelAndForeignButtonsChangeNothing)
{
    RecordingUI ui;
    Placed placed(kThreeLayers, moduleServices());
    MSetupData& setup = *placed.module()->setup;
    OpenModuleView(&ui.table, &setup);
    const MLayerSetupData before = setup.layers[2];

    ui.modal = [](RecordingUI& ui) -> void* {
        ui.field("Opacity")->number = 0.5;
        ui.field("Mute Layer")->value = 1;
        return ui.button("Cancel");
    };
    OnSetButton(&ui.table, setup.layers[2].SetButton, &setup);
    EXPECT_EQ(std::memcmp(&before, &setup.layers[2], sizeof before), 0);
    EXPECT_EQ(ui.count("ValuesStored"), 0u);
    EXPECT_EQ(ui.calls.back(), "DisposeDialog dialog");

    // A button of no layer opens nothing, but the layers still show their terminals again.
    ui.terminals.clear();
    int stranger = 0;
    OnSetButton(&ui.table, &stranger, &setup);
    EXPECT_EQ(ui.count("CreateDialog"), 1u);
    EXPECT_EQ(ui.terminals.size(), 27u);
}

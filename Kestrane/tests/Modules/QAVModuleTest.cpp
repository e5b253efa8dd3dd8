#include "Modules/QAVModule.h"
#include "Modules/QAVWindowFrames.h"

#include "NorvSupport/NorvInterface/NorvWindowController.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A module with its own tag and content, and (when asked) a window.
class ConfigTestModule : public QAVModule {
public:
    explicit ConfigTestModule(QString className = QStringLiteral("ConfigTestModule"))
        : QAVModule(QString()), m_className(std::move(className))
    {
    }
    QString moduleClassName() const override { return m_className; }
    int tag() const override { return m_tag; }
    void setTag(int tag) override { m_tag = tag; }
    QVariantMap contentConfigurationDictionary() override { return m_content; }
    void takeContentConfigurationFromDictionary(const QVariantMap& d) override { m_content = d; }
    // Finds an existing module of the class anywhere below, as the workspace's registry does.
    NorvModule* moduleWithClass(const QString& className) override { return find(this, className); }

    QString m_className;
    int m_tag = 0;
    QVariantMap m_content;

private:
    static NorvModule* find(NorvModule* module, const QString& className)
    {
        for (NorvModule* sub : module->submodules()) {
            if (auto* qav = dynamic_cast<QAVModule*>(sub); qav && qav->moduleClassName() == className)
                return sub;
            if (NorvModule* found = find(sub, className))
                return found;
        }
        return nullptr;
    }
};

class ModuleConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"PaneA", "PaneB", "PaneC", "ConfigTestModule"}) {
            const QString n = QString::fromLatin1(name);
            QAVModule::registerModuleClass(n, [n] { return new ConfigTestModule(n); });
        }
        QAVModule::setClassNameMap({});
        QAVModule::resetWindowPostConfigs();
    }
    void TearDown() override
    {
        QAVModule::resetWindowPostConfigs();
        QAVModule::setClassNameMap({});
    }
    static QVariantMap entry(const QString& className, const QVariantMap& more = {})
    {
        QVariantMap d = more;
        d.insert(QStringLiteral("Class"), className);
        return d;
    }
};

QStringList classesOf(const NorvModule& module)
{
    QStringList names;
    for (NorvModule* sub : module.submodules())
        names.append(dynamic_cast<QAVModule*>(sub)->moduleClassName());
    return names;
}

} // namespace

TEST(WindowFramesTest, OffsetsAndFlipsRoundTrip)
{
    const QRect primary(0, 0, 1440, 900);
    const QRect frame(100, 60, 640, 480);
    EXPECT_EQ(QAVWindowFrames::flipped(frame, primary), QRect(100, 900 - 540, 640, 480));
    EXPECT_EQ(QAVWindowFrames::flipped(QAVWindowFrames::flipped(frame, primary), primary), frame);

    // 22 below the top of an available area that starts under a 38-high bar: dy = -22.
    const QRect available(0, 38, 1440, 862);
    const QSize offset = QAVWindowFrames::topLeftOffset(QRect(50, 60, 640, 480), available);
    EXPECT_EQ(offset, QSize(50, -22));
    // On a screen of another height the top edge is again 22 below the visible top, same size.
    const QRect other(0, 25, 1920, 1175);
    EXPECT_EQ(QAVWindowFrames::frameAtOffset(QSize(640, 480), offset, other), QRect(50, 47, 640, 480));

    struct Case {
        const char* text;
        std::optional<QSize> size;
    } cases[] = {{"{3, -22}", QSize(3, -22)}, {" { 1.6 , 2 } ", QSize(2, 2)}, {"{1, 2, 3}", std::nullopt},
                 {"", std::nullopt}, {"{a, 2}", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(QAVWindowFrames::sizeFromString(QString::fromLatin1(c.text)), c.size) << c.text;
    EXPECT_EQ(QAVWindowFrames::stringFromSize(QSize(50, -22)), "{50, -22}");
}

TEST(WindowStateTest, StringsMapToNumbers)
{
    EXPECT_EQ(QAVStateStringArray().size(), 5);
    EXPECT_EQ(QAVWindowStateFromString(QString()), QAVVisibleWindowState);
    EXPECT_EQ(QAVWindowStateFromString("QAVMinimizedWindow"), QAVMinimizedWindowState);
    EXPECT_EQ(QAVWindowStateFromString("QAVMainWindow"), QAVMainWindowState);
    EXPECT_EQ(QAVWindowStateFromString("QAVNoSuchWindow"), QAVWindowStateNotFound);
}

TEST_F(ModuleConfigurationTest, DictionaryWritesOnlyWhatIsThere)
{
    ConfigTestModule module;
    QVariantMap d = module.configurationDictionary();
    EXPECT_EQ(d, QVariantMap({{"Class", "ConfigTestModule"}})) << "tag 0, empty content, no submodules";

    module.m_tag = 12;
    module.m_content = {{"Zoom", 2}};
    module.addSubmodule(new ConfigTestModule(QStringLiteral("PaneA")));
    d = module.configurationDictionary();
    EXPECT_EQ(d.value("Tag").toInt(), 12);
    EXPECT_EQ(d.value("Content").toMap(), QVariantMap({{"Zoom", 2}}));
    ASSERT_EQ(d.value("Submodules").toList().size(), 1);
    EXPECT_EQ(d.value("Submodules").toList().at(0).toMap(), QVariantMap({{"Class", "PaneA"}}));
    EXPECT_FALSE(d.contains("Geometry")) << "shell modules keep no view frame";
}

TEST_F(ModuleConfigurationTest, UnclaimedSubmodulesGoAndListedOnesKeepDictionaryOrder)
{
    ConfigTestModule root;
    auto* a = new ConfigTestModule(QStringLiteral("PaneA"));
    auto* b = new ConfigTestModule(QStringLiteral("PaneB"));
    auto* c = new ConfigTestModule(QStringLiteral("PaneC"));
    root.addSubmodule(a);
    root.addSubmodule(b);
    root.addSubmodule(c);

    root.applyConfigurationDictionary(entry("ConfigTestModule",
        {{"Submodules", QVariantList{entry("PaneC", {{"Content", QVariantMap{{"K", 1}}}}), entry("PaneA")}}}));
    ASSERT_EQ(classesOf(root), QStringList({"PaneC", "PaneA"}));
    EXPECT_EQ(root.submodules().at(0), c) << "the registered module moves into place";
    EXPECT_EQ(root.submodules().at(1), a);
    EXPECT_EQ(c->m_content, QVariantMap({{"K", 1}}));
    // b was deleted at the end of the pass (leak checking would report it otherwise).
}

TEST_F(ModuleConfigurationTest, ModuleClaimedLaterInThePassStays)
{
    // b moves from the first container to the second within one pass.
    ConfigTestModule root;
    auto* left = new ConfigTestModule(QStringLiteral("PaneA"));
    auto* right = new ConfigTestModule(QStringLiteral("PaneC"));
    auto* b = new ConfigTestModule(QStringLiteral("PaneB"));
    root.addSubmodule(left);
    root.addSubmodule(right);
    left->addSubmodule(b);
    root.applyConfigurationDictionary(entry("ConfigTestModule",
        {{"Submodules", QVariantList{entry("PaneA"), entry("PaneC", {{"Submodules", QVariantList{entry("PaneB")}}})}}}));
    EXPECT_TRUE(left->submodules().isEmpty());
    ASSERT_EQ(right->submodules().size(), 1);
    EXPECT_EQ(right->submodules().at(0), b);
}

TEST_F(ModuleConfigurationTest, RenamedClassesBuildTheNewOneAndUnknownOnesAreSkipped)
{
    QAVModule::setClassNameMap({{"OldPane", "PaneB"}});
    EXPECT_EQ(QAVModule::mappedClassName("OldPane"), "PaneB");
    EXPECT_EQ(QAVModule::mappedClassName("PaneA"), "PaneA");

    ConfigTestModule root;
    root.applyConfigurationDictionary(entry("ConfigTestModule",
        {{"Submodules", QVariantList{entry("OldPane"), QVariantMap{{"Tag", 3}}, entry("NoSuchPane"), entry("PaneA")}}}));
    EXPECT_EQ(classesOf(root), QStringList({"PaneB", "PaneA"}));
}

TEST_F(ModuleConfigurationTest, RefusedDictionaryLeavesTheModuleAlone)
{
    class Refusing : public ConfigTestModule {
    public:
        std::optional<QVariantMap> validateConfigurationDictionary(const QVariantMap&) override { return std::nullopt; }
    } module;
    module.addSubmodule(new ConfigTestModule(QStringLiteral("PaneA")));
    module.applyConfigurationDictionary(entry("ConfigTestModule", {{"Submodules", QVariantList{}}}));
    EXPECT_EQ(module.submodules().size(), 1);
}

namespace {
class WindowModule : public ConfigTestModule {
public:
    WindowModule() : ConfigTestModule(QStringLiteral("WindowModule"))
    {
        setView(new QWidget); // the window shows the module's view
        setWantsModuleWindow(true);
    }
};
} // namespace

TEST_F(ModuleConfigurationTest, WindowStatesFramesAndTheDeferredPass)
{
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    auto stored = [&](const QRect& qtFrame) {
        return NorvStringFromRect(QAVWindowFrames::flipped(qtFrame, primary));
    };

    WindowModule saved;
    ASSERT_NE(saved.moduleWindow(), nullptr);
    saved.moduleWindow()->setGeometry(available.x() + 40, available.y() + 22, 300, 200);
    QVariantMap d = saved.configurationDictionary();
    EXPECT_EQ(d.value("WindowState").toString(), "QAVHiddenWindow");
    EXPECT_EQ(d.value("WindowTopLeftOffset").toString(), "{40, -22}");
    EXPECT_EQ(d.value("WindowFrame").toString(), stored(QRect(available.x() + 40, available.y() + 22, 300, 200)));

    // The stored frame is elsewhere: the offset decides where the window goes, the frame its size.
    d.insert("WindowFrame", stored(QRect(5, 300, 300, 200)));
    d.insert("WindowState", "QAVVisibleWindow");
    WindowModule visible, hidden, minimised;
    visible.applyConfigurationDictionary(d);
    EXPECT_EQ(visible.moduleWindow()->geometry(), QRect(available.x() + 40, available.y() + 22, 300, 200));
    EXPECT_FALSE(visible.moduleWindow()->isVisible()) << "ordered in only by the deferred pass";
    EXPECT_EQ(QAVModule::configurationFrame(), QRect(available.x() + 40, available.y() + 22, 300, 200));

    // Each window is a pass of its own here; hidden and minimised ones leave the frame empty.
    QVariantMap far = d;
    far.insert("WindowTopLeftOffset", "{400, -300}");
    far.insert("WindowState", "QAVHiddenWindow");
    hidden.applyConfigurationDictionary(far);
    EXPECT_TRUE(QAVModule::configurationFrame().isNull());
    far.insert("WindowState", "QAVMinimizedWindow");
    minimised.applyConfigurationDictionary(far);
    EXPECT_TRUE(QAVModule::configurationFrame().isNull());

    QAVModule::displayWindowPostConfigs();
    EXPECT_TRUE(visible.moduleWindow()->isVisible());
    EXPECT_FALSE(hidden.moduleWindow()->isVisible());
    EXPECT_TRUE(minimised.moduleWindow()->isMinimized());
    EXPECT_EQ(QAVModule::visibleWindowsPostConfiguration(), QList<QWidget*>({visible.moduleWindow()}));
}

// A window whose sheet has the keyboard is kept as the key window; a window of its own with the keyboard
// (not window-modal) leaves it as it is.
TEST_F(ModuleConfigurationTest, AWindowWhoseSheetHasTheKeyboardIsKeptAsKey)
{
    WindowModule module;
    QWidget* window = module.moduleWindow();
    ASSERT_NE(window, nullptr);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }));
    EXPECT_EQ(module.configurationDictionary().value("WindowState").toString(), "QAVKeyWindow");

    for (const bool windowModal : {true, false}) {
        SCOPED_TRACE(windowModal ? "a sheet" : "a window of its own");
        QDialog other(window);
        if (windowModal)
            other.setWindowModality(Qt::WindowModal);
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &other; }));
        EXPECT_EQ(module.configurationDictionary().value("WindowState").toString() == "QAVKeyWindow", windowModal);
        other.hide();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }));
    }
}

TEST_F(ModuleConfigurationTest, OrderingFrontShowsTheWindowOfASubmodule)
{
    WindowModule root;
    auto* leaf = new ConfigTestModule(QStringLiteral("PaneA"));
    leaf->setView(new QWidget(root.view()));
    root.addSubmodule(leaf);
    EXPECT_FALSE(leaf->isVisible());
    leaf->orderFront();
    EXPECT_TRUE(root.moduleWindow()->isVisible());
    EXPECT_TRUE(leaf->isVisible()) << "a plain container shows all its submodules";
}

TEST_F(ModuleConfigurationTest, OnlyThirtyWindowsAreOrderedIn)
{
    std::vector<std::unique_ptr<WindowModule>> modules;
    for (int i = 0; i < 31; ++i) {
        modules.push_back(std::make_unique<WindowModule>());
        modules.back()->applyConfigurationDictionary(
            entry("WindowModule", {{"WindowFrame", "{{0, 0}, {100, 100}}"}, {"WindowState", "QAVVisibleWindow"}}));
    }
    QAVModule::displayWindowPostConfigs();
    EXPECT_TRUE(modules.front()->moduleWindow()->isVisible());
    EXPECT_FALSE(modules.back()->moduleWindow()->isVisible());
}

TEST_F(ModuleConfigurationTest, VisibilityClimbsAndTreeEdits)
{
    ConfigTestModule root;
    auto* mid = new ConfigTestModule(QStringLiteral("PaneA"));
    auto* leaf = new ConfigTestModule(QStringLiteral("PaneB"));
    root.addSubmodule(mid);
    mid->addSubmodule(leaf);
    EXPECT_EQ(root.ancestorSharedWithModule(leaf), &root);
    EXPECT_EQ(leaf->ancestorSharedWithModule(mid), mid);
    EXPECT_EQ(leaf->ancestorSharedWithModule(nullptr), nullptr);
    EXPECT_FALSE(leaf->isVisible()) << "no window anywhere up the chain";

    auto* replacement = new ConfigTestModule(QStringLiteral("PaneC"));
    EXPECT_EQ(root.replaceSubmodule(leaf, replacement), nullptr) << "not a submodule of root";
    std::unique_ptr<NorvModule> old(mid->replaceSubmodule(leaf, replacement));
    EXPECT_EQ(old.get(), leaf);
    EXPECT_EQ(mid->submodules(), QList<NorvModule*>({replacement}));
    mid->removeFromSupermodule();
    EXPECT_TRUE(root.submodules().isEmpty());
    delete mid;
}

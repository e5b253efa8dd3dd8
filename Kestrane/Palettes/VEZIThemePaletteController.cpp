#include "Palettes/VEZIThemePaletteController.h"
#include "VEZIWindowFitting.h"

#include "CoreUtils/QAVThemes/QAVStyle.h"
#include "Glaze/Glaze.h"
#include "CoreUtils/QAVThemes/QAVThemeManager.h"
#include "DataObjects/DVDAssetHierarchicalChoiceLists.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "MenuEditor/VEZIMenuEditorModule.h"
#include "Runtime/Bundle.h"
#include "Runtime/NotificationCenter.h"
#include "VEZIProjectDocument.h"

#include <QApplication>
#include <QListWidget>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>

namespace {

constexpr int kThemePaletteRoleType = Qt::UserRole;     // the style type of a theme or style row
constexpr int kThemePaletteRoleIndex = Qt::UserRole + 1; // its index among the manager's of that type
constexpr int kThemePaletteRoleShape = Qt::UserRole + 2; // the shape asset of a shape row

QString themePaletteText(const char* key, const char* fallback)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString::fromLatin1(fallback), QStringLiteral("Templates"));
}

QListWidgetItem* themePaletteRow(QListWidget* list, int row)
{
    return list && row >= 0 && row < list->count() ? list->item(row) : nullptr;
}

// The theme manager's theme or style a row of the themes or styles list stands for; none.
QAVThemePtr themePaletteElementAtRow(QListWidget* list, int row)
{
    const QListWidgetItem* item = themePaletteRow(list, row);
    return item ? QAVThemeManager::getSharedThemeManager().getNthOfThemeStyle(item->data(kThemePaletteRoleType).toInt(),
                                                                              item->data(kThemePaletteRoleIndex).toUInt())
                : nullptr;
}

// The menu editor of the current document applies, inside one undo step named by the key.
bool themePaletteApply(const char* undoKey, const std::function<void(VEZIMenuEditorModule&)>& apply)
{
    VEZIMenuEditorModule* editor = VEZIMenuEditorModule::currentMenuEditorModule();
    VEZIProjectDocument* document = editor ? editor->projectDocument() : nullptr;
    VEZIProject* project = document ? document->project() : nullptr;
    if (!project || !isValidOID(editor->currentMenu())) {
        QApplication::beep();
        return false;
    }
    const DVDUndoFrameScope frame(project->getUndoManager(), VEZIProjectDocument::appGeneral(QString::fromLatin1(undoKey)));
    apply(*editor);
    return true;
}

} // namespace

VEZIThemePaletteController& VEZIThemePaletteController::sharedThemePaletteController()
{
    static VEZIThemePaletteController shared;
    return shared;
}

void VEZIThemePaletteController::setCurrentMenu(DVDOID menu)
{
    m_currentMenu = menu;
    // The shapes are the project's: another document's menu brings its own.
    reloadShapeList();
}

bool VEZIThemePaletteController::isWindowShown() const
{
    return m_window && m_window->isVisible();
}

void VEZIThemePaletteController::showWindowBeside(const QWidget* projectWindow)
{
    QWidget* w = window();
    if (!m_placed)
        m_placed = VEZIPlaceBesideWindow(w, projectWindow);
    w->show();
    w->raise();
}

QWidget* VEZIThemePaletteController::window()
{
    if (m_window)
        return m_window;
    auto* window = new QWidget(nullptr, Qt::Tool);
    window->setObjectName(QStringLiteral("VEZIThemePalette"));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setWindowTitle(themePaletteText("ThemePaletteTitle", "Themes"));
    // Dark as the program's other windows, its lists included.
    window->setPalette(Glaze::darkPalette());
    window->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(window);
    auto* tabs = new QTabWidget(window);
    m_tabs = tabs;
    const auto addList = [&](const char* key, const char* fallback, bool (VEZIThemePaletteController::*apply)(int)) {
        auto* list = new QListWidget(tabs);
        tabs->addTab(list, themePaletteText(key, fallback));
        QObject::connect(list, &QListWidget::itemClicked, list,
                         [this, list, apply](QListWidgetItem* item) { (this->*apply)(list->row(item)); });
        return list;
    };
    m_themeList = addList("ThemePaletteThemes", "Themes", &VEZIThemePaletteController::applyThemeAtRow);
    m_styleList = addList("ThemePaletteStyles", "Styles", &VEZIThemePaletteController::applyStyleAtRow);
    m_shapeList = addList("ThemePaletteShapes", "Shapes", &VEZIThemePaletteController::applyShapeAtRow);
    column->addWidget(tabs);
    window->resize(240, 360);
    // Escape puts the palette away, as a window manager's close button does (the keyboard's way, and
    // the only one where no window manager draws a frame).
    auto* putAway = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    QObject::connect(putAway, &QShortcut::activated, window, &QWidget::hide);
    m_window = window;
    m_observers.add(VEZIThemeStyleNumChangedNotification, nullptr,
                    [this](const Platform::Notification&) { reloadThemeList(); });
    reloadThemeList();
    reloadShapeList();
    return window;
}

QTabWidget* VEZIThemePaletteController::tabs() const
{
    return qobject_cast<QTabWidget*>(m_tabs.data());
}

QListWidget* VEZIThemePaletteController::themeList() const
{
    return qobject_cast<QListWidget*>(m_themeList.data());
}

QListWidget* VEZIThemePaletteController::styleList() const
{
    return qobject_cast<QListWidget*>(m_styleList.data());
}

QListWidget* VEZIThemePaletteController::shapeList() const
{
    return qobject_cast<QListWidget*>(m_shapeList.data());
}

QStringList VEZIThemePaletteController::themeNames() const
{
    const QAVThemeManager& manager = QAVThemeManager::getSharedThemeManager();
    QStringList names;
    const uint32_t count = manager.getNumOfThemeStyle(kQAVStyleTheme);
    for (uint32_t i = 0; i < count; ++i)
        if (const QAVThemePtr theme = manager.getNthOfThemeStyle(kQAVStyleTheme, i))
            names << theme->getUserName();
    return names;
}

void VEZIThemePaletteController::reloadThemeList()
{
    const QAVThemeManager& manager = QAVThemeManager::getSharedThemeManager();
    for (QListWidget* list : {themeList(), styleList()}) {
        if (!list)
            continue;
        list->clear();
        const bool themes = list == themeList();
        for (int32_t type = themes ? kQAVStyleTheme : kQAVStyleText; type <= (themes ? kQAVStyleTheme : kQAVStyleLayout); ++type) {
            const uint32_t count = manager.getNumOfThemeStyle(type);
            for (uint32_t i = 0; i < count; ++i) {
                const QAVThemePtr theme = manager.getNthOfThemeStyle(type, i);
                if (!theme)
                    continue;
                auto* item = new QListWidgetItem(theme->getUserName(), list);
                item->setData(kThemePaletteRoleType, type);
                item->setData(kThemePaletteRoleIndex, i);
            }
        }
    }
}

void VEZIThemePaletteController::reloadShapeList()
{
    QListWidget* list = shapeList();
    if (!list)
        return;
    list->clear();
    VEZIMenuEditorModule* editor = VEZIMenuEditorModule::currentMenuEditorModule();
    VEZIProjectDocument* document = editor ? editor->projectDocument() : nullptr;
    VEZIProject* project = document ? document->project() : nullptr;
    if (!project)
        return;
    // Core, user and project shapes (the patch folders hold no shapes of a button's own).
    for (int32_t folder = 0; folder < 3; ++folder) {
        const DVDShapeAssetHCL shapes(project, folder);
        const uint32_t count = shapes.getNumItems();
        for (uint32_t i = 0; i < count; ++i) {
            if (!shapes.isValid(i))
                continue;
            auto* item = new QListWidgetItem(shapes.getItemName(i), list);
            item->setData(kThemePaletteRoleShape, QVariant::fromValue<qulonglong>(shapes.getItemValue(i)));
        }
    }
}

bool VEZIThemePaletteController::applyThemeAtRow(int row)
{
    const QAVThemePtr theme = themePaletteElementAtRow(themeList(), row);
    return theme && themePaletteApply("ApplyThemeUndoKey", [&](VEZIMenuEditorModule& editor) { editor.applyQAVTheme(theme); });
}

bool VEZIThemePaletteController::applyStyleAtRow(int row)
{
    const QAVThemePtr style = themePaletteElementAtRow(styleList(), row);
    return style && themePaletteApply("ApplyStyleUndoKey", [&](VEZIMenuEditorModule& editor) { editor.applyQAVStyle(style); });
}

bool VEZIThemePaletteController::applyShapeAtRow(int row)
{
    QListWidgetItem* item = themePaletteRow(shapeList(), row);
    const DVDOID shape = item ? DVDOID(item->data(kThemePaletteRoleShape).toULongLong()) : 0;
    return isValidOID(shape) &&
           themePaletteApply("ApplyShapeUndoKey", [&](VEZIMenuEditorModule& editor) { editor.applyShapeOID(shape); });
}

void VEZIThemePaletteController::orderOutWindows()
{
    if (m_window)
        m_window->hide();
}

QVariantMap VEZIThemePaletteController::configurationDictionary()
{
    return {{QStringLiteral("Class"), QStringLiteral("VEZIThemePaletteController")}};
}

#include "Palettes/VEZIThemePaletteController.h"

#include "CoreUtils/QAVThemes/QAVThemeManager.h"
#include "Runtime/Bundle.h"
#include "Runtime/NotificationCenter.h"

#include <QListWidget>
#include <QVBoxLayout>
#include <QWidget>

VEZIThemePaletteController& VEZIThemePaletteController::sharedThemePaletteController()
{
    static VEZIThemePaletteController shared;
    return shared;
}

QWidget* VEZIThemePaletteController::window()
{
    if (m_window)
        return m_window;
    auto* window = new QWidget(nullptr, Qt::Tool);
    window->setObjectName(QStringLiteral("VEZIThemePalette"));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setWindowTitle(Platform::Bundle::named(QStringLiteral("Kestrane"))
                               .localizedString(QStringLiteral("ThemePaletteTitle"), QStringLiteral("Themes"), QStringLiteral("Templates")));
    auto* column = new QVBoxLayout(window);
    auto* list = new QListWidget(window);
    m_themeList = list;
    column->addWidget(list);
    window->resize(240, 360);
    m_window = window;
    Platform::NotificationCenter::defaultCenter().addObserver(this, VEZIThemeStyleNumChangedNotification, nullptr,
                                                             [this](const Platform::Notification&) { reloadThemeList(); });
    reloadThemeList();
    return window;
}

QListWidget* VEZIThemePaletteController::themeList() const
{
    return qobject_cast<QListWidget*>(m_themeList.data());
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
    QListWidget* list = themeList();
    if (!list)
        return;
    list->clear();
    list->addItems(themeNames());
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

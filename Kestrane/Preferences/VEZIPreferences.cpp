#include "Preferences/VEZIPreferences.h"
#include "Utilities/VEZITableTexts.h"

#include "Glaze/Glaze.h"
#include "Preferences/VEZIColorMappingBaseModule.h"
#include "Preferences/VEZIMenuPrefsModule.h"
#include "Preferences/VEZIPreferencesPane.h"
#include "Preferences/VEZIPrefsModules.h"
#include "Preferences/VEZISubtitlePrefsModule.h"
#include "Runtime/Bundle.h"
#include "Runtime/UserDefaults.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

QPointer<VEZIPreferences>& preferencesSharedWindow()
{
    static QPointer<VEZIPreferences> window;
    return window;
}

} // namespace

VEZIPreferences::VEZIPreferences() : QWidget(nullptr, Qt::Window)
{
    setObjectName(QStringLiteral("VEZIPreferences"));
    setWindowTitle(preferencesText("Preferences"));
    setPalette(Glaze::darkPalette());
    setAutoFillBackground(true);
    setMinimumSize(600, 480);
    auto* outer = new QVBoxLayout(this);
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("VEZIPreferencesToolbar"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_itemGroup = new QActionGroup(this);
    outer->addWidget(m_toolbar);
    m_paneStack = new QStackedWidget(this);
    m_paneStack->setObjectName(QStringLiteral("VEZIPreferencesPaneStack"));
    outer->addWidget(m_paneStack, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancelButton = new QPushButton(preferencesText("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_applyButton = new QPushButton(preferencesText("Apply"), this);
    m_applyButton->setObjectName(QStringLiteral("applyButton"));
    m_okButton = new QPushButton(preferencesText("OK"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setDefault(true);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_applyButton);
    buttons->addWidget(m_okButton);
    outer->addLayout(buttons);
    QObject::connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    QObject::connect(m_applyButton, &QPushButton::clicked, this, [this] { apply(); });
    QObject::connect(m_okButton, &QPushButton::clicked, this, [this] { ok(); });

    addPane(std::make_unique<VEZIMenuPrefsModule>());
    addPane(std::make_unique<VEZIColorMappingBaseModule>());
    addPane(std::make_unique<VEZISubtitlePrefsModule>());
    addPane(std::make_unique<VEZISlideShowPrefsModule>());
    addPane(std::make_unique<VEZIEncodingPrefsModule>());
    addPane(std::make_unique<VEZIBuildFormatPrefsModule>());
    addPane(std::make_unique<VEZIAlignmentPrefsModule>());
    addPane(std::make_unique<VEZISimulatorPrefsModule>());
    refreshButtons();
}

VEZIPreferences::~VEZIPreferences()
{
    // The panes delete their views; the stack must not outlive them holding stale pages.
    m_panes.clear();
}

VEZIPreferences* VEZIPreferences::sharedPreferences()
{
    QPointer<VEZIPreferences>& window = preferencesSharedWindow();
    if (!window)
        window = new VEZIPreferences;
    return window;
}

void VEZIPreferences::showSharedPreferences()
{
    sharedPreferences()->showPreferences();
}

void VEZIPreferences::releaseSharedPreferences()
{
    QPointer<VEZIPreferences>& window = preferencesSharedWindow();
    if (window) {
        window->close();
        delete window.data();
    }
}

void VEZIPreferences::addPane(std::unique_ptr<VEZIPreferencesPane> pane)
{
    const int index = int(m_panes.size());
    pane->setChangeHandler([this] { refreshButtons(); });
    QAction* item = m_toolbar->addAction(pane->label());
    item->setObjectName(pane->identifier());
    item->setCheckable(true);
    m_itemGroup->addAction(item);
    QObject::connect(item, &QAction::triggered, this, [this, index] { selectPane(index); });
    m_items.push_back(item);
    m_panes.push_back(std::move(pane));
}

VEZIPreferencesPane* VEZIPreferences::paneWithIdentifier(const QString& identifier) const
{
    for (const auto& pane : m_panes)
        if (pane->identifier() == identifier)
            return pane.get();
    return nullptr;
}

VEZIPreferencesPane* VEZIPreferences::selectedPane() const
{
    return m_selected >= 0 ? m_panes.at(size_t(m_selected)).get() : nullptr;
}

void VEZIPreferences::selectPane(int index)
{
    if (index < 0 || index >= paneCount())
        return;
    VEZIPreferencesPane* pane = m_panes.at(size_t(index)).get();
    const bool loaded = pane->isViewLoaded();
    QWidget* view = pane->view();
    if (!loaded) {
        auto* scroller = new QScrollArea;
        scroller->setObjectName(pane->identifier() + QStringLiteral("Scroller"));
        scroller->setWidgetResizable(true);
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setWidget(view);
        m_paneStack->addWidget(scroller);
    }
    m_selected = index;
    m_items.at(size_t(index))->setChecked(true);
    for (int i = 0; i < m_paneStack->count(); ++i)
        if (auto* scroller = qobject_cast<QScrollArea*>(m_paneStack->widget(i)); scroller && scroller->widget() == view)
            m_paneStack->setCurrentIndex(i);
    pane->willBeDisplayed();
    refreshButtons();
}

void VEZIPreferences::selectPaneWithIdentifier(const QString& identifier)
{
    for (int i = 0; i < paneCount(); ++i)
        if (m_panes.at(size_t(i))->identifier() == identifier)
            selectPane(i);
}

void VEZIPreferences::showPreferences()
{
    if (!isVisible()) {
        // What was stored since (or dropped when the window closed) is shown afresh.
        for (const auto& pane : m_panes)
            if (pane->isViewLoaded())
                pane->initializeFromDefaults();
        if (m_selected < 0)
            resize(720, 720);
        selectPane(m_selected < 0 ? 0 : m_selected);
    }
    show();
    raise();
    activateWindow();
}

bool VEZIPreferences::hasChanges() const
{
    for (const auto& pane : m_panes)
        if (pane->hasChanges())
            return true;
    return false;
}

void VEZIPreferences::refreshButtons()
{
    if (m_applyButton)
        m_applyButton->setEnabled(hasChanges());
}

void VEZIPreferences::apply()
{
    for (const auto& pane : m_panes)
        if (pane->isViewLoaded() && pane->hasChanges())
            pane->saveChanges();
    Platform::UserDefaults::standard().synchronize();
    refreshButtons();
}

void VEZIPreferences::dropUnappliedChanges()
{
    for (const auto& pane : m_panes)
        if (pane->isViewLoaded())
            pane->cancelChanges();
    refreshButtons();
}

void VEZIPreferences::cancel()
{
    close();
}

void VEZIPreferences::ok()
{
    apply();
    close();
}

void VEZIPreferences::closeEvent(QCloseEvent* event)
{
    dropUnappliedChanges();
    QWidget::closeEvent(event);
}

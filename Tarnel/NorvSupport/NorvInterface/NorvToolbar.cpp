#include "NorvSupport/NorvInterface/NorvToolbar.h"

#include "Glaze/Glaze.h"
#include "NorvSupport/NorvInterface/NorvModule.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "NorvSupport/NorvInterface/NorvWindowController.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/MainThread.h"
#include "Runtime/NotificationCenter.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include <memory>

namespace {

Qt::ToolButtonStyle styleForMode(int mode)
{
    switch (mode) {
    case NorvToolbar::DisplayModeIconAndLabel: return Qt::ToolButtonTextUnderIcon;
    case NorvToolbar::DisplayModeIconOnly: return Qt::ToolButtonIconOnly;
    case NorvToolbar::DisplayModeLabelOnly: return Qt::ToolButtonTextOnly;
    default: return Qt::ToolButtonFollowStyle;
    }
}

} // namespace

NorvToolbar::NorvToolbar(const QString& identifier, QWidget* parent) : QToolBar(parent)
{
    setObjectName(identifier);
    const bool posting = m_notificationPostingEnabled;
    m_notificationPostingEnabled = false;
    m_displayMode = -1;
    setDisplayMode(DisplayModeIconOnly);
    m_notificationPostingEnabled = posting;
}

NorvToolbar::~NorvToolbar()
{
    Platform::EndOfTurnQueue::instance().cancel(this);
    delete m_palette.data();
}

void NorvToolbar::setDisplayMode(int mode)
{
    if (mode == m_displayMode)
        return;
    auto& center = Platform::NotificationCenter::defaultCenter();
    if (m_notificationPostingEnabled)
        center.postNotification(NorvToolbarDisplayModeWillChangeNotification, this,
                                {{QStringLiteral("NewDisplayMode"), mode}});
    m_displayMode = mode;
    setToolButtonStyle(styleForMode(mode));
    if (m_notificationPostingEnabled)
        center.postNotification(NorvToolbarDisplayModeDidChangeNotification, this);
}

void NorvToolbar::showEvent(QShowEvent* event)
{
    QToolBar::showEvent(event);
    Platform::NotificationCenter::defaultCenter().postNotification(NorvToolbarVisibilityDidChangeNotification, this);
}

void NorvToolbar::hideEvent(QHideEvent* event)
{
    QToolBar::hideEvent(event);
    Platform::NotificationCenter::defaultCenter().postNotification(NorvToolbarVisibilityDidChangeNotification, this);
}

bool NorvToolbar::customizationPaletteIsRunning() const
{
    return m_palette && m_palette->isVisible();
}

void NorvToolbar::runCustomizationPalette()
{
    if (m_customizationDisabled) {
        Platform::NotificationCenter::defaultCenter().postNotification(
            NorvToolbarDidTryToCustomizeWhileDisabledNotification, this);
        return;
    }
    m_runningCustomization = true;
    // The palette lists the toolbar's items; unchecking one hides it.
    auto* palette = new QDialog(window());
    palette->setWindowTitle(tr("Customize Toolbar"));
    auto* layout = new QVBoxLayout(palette);
    if (m_itemProvider) {
        // Every allowed item; checking one that is not in the toolbar yet adds it at the end.
        for (const QString& identifier : std::as_const(m_allowedIdentifiers)) {
            if (identifier == NorvToolbarSeparatorItemIdentifier || identifier == NorvToolbarFlexibleSpaceItemIdentifier)
                continue;
            QString title = identifier;
            QAction* present = itemWithIdentifier(identifier);
            if (present && !present->text().isEmpty())
                title = present->text();
            else if (!present) {
                const std::unique_ptr<QAction> preview(m_itemProvider(identifier, false));
                if (preview && !preview->text().isEmpty())
                    title = preview->text();
            }
            auto* box = new QCheckBox(title, palette);
            box->setChecked(present && present->isVisible());
            QObject::connect(box, &QCheckBox::toggled, this, [this, identifier](bool on) {
                if (QAction* item = itemWithIdentifier(identifier))
                    item->setVisible(on);
                else if (on)
                    insertItemWithIdentifier(identifier, -1);
            });
            layout->addWidget(box);
        }
    } else {
        for (QAction* action : actions()) {
            if (action->isSeparator())
                continue;
            auto* box = new QCheckBox(action->text().isEmpty() ? action->objectName() : action->text(), palette);
            box->setChecked(action->isVisible());
            QObject::connect(box, &QCheckBox::toggled, action, &QAction::setVisible);
            layout->addWidget(box);
        }
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, palette);
    QObject::connect(buttons, &QDialogButtonBox::rejected, palette, &QDialog::reject);
    layout->addWidget(buttons);
    QObject::connect(palette, &QDialog::finished, palette, [this] { appDidUpdate(); });
    m_palette = palette;
    palette->setAttribute(Qt::WA_DeleteOnClose);
    palette->open();
}

void NorvToolbar::appDidUpdate()
{
    if (m_runningCustomization && customizationPaletteIsRunning())
        return;
    if (m_runningCustomization) {
        m_runningCustomization = false;
        Platform::NotificationCenter::defaultCenter().postNotification(NorvToolbarDidCustomizeNotification, this);
    }
}

QAction* NorvToolbar::itemWithIdentifier(const QString& identifier) const
{
    for (QAction* action : actions())
        if (action->objectName() == identifier)
            return action;
    return nullptr;
}

void NorvToolbar::setItemProvider(const QStringList& allowedIdentifiers, ItemProvider provider)
{
    m_allowedIdentifiers = allowedIdentifiers;
    m_itemProvider = std::move(provider);
}

QAction* NorvToolbar::insertItemWithIdentifier(const QString& identifier, int index)
{
    const QList<QAction*> present = actions();
    QAction* before = (index >= 0 && index < present.size()) ? present.at(index) : nullptr;
    QAction* item = nullptr;
    if (identifier == NorvToolbarSeparatorItemIdentifier) {
        item = new QAction(this);
        item->setSeparator(true);
    } else if (identifier == NorvToolbarFlexibleSpaceItemIdentifier) {
        auto* space = new QWidgetAction(this);
        auto* spacer = new QWidget;
        spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        space->setDefaultWidget(spacer);
        item = space;
    } else if (m_itemProvider) {
        item = m_itemProvider(identifier, true);
        if (!item)
            return nullptr;
        if (!item->parent())
            item->setParent(this);
        // A window's items send their action to whoever answers it there.
        QObject::connect(item, &QAction::triggered, this, [this, item] {
            const QString action = NorvActionName(item);
            if (!action.isEmpty())
                NorvSendAction(action, item, window());
        });
    } else
        return nullptr;
    if (item->objectName().isEmpty())
        item->setObjectName(identifier);
    if (item->isSeparator() || identifier == NorvToolbarFlexibleSpaceItemIdentifier)
        NorvSetActionName(item, QString()); // sends nothing
    insertAction(before, item);
    if (const QString action = NorvActionName(item); !action.isEmpty())
        item->setEnabled(NorvValidateAction(item, true, window())); // never enabled before its target said so
    return item;
}

void NorvToolbar::validateVisibleItems()
{
    for (QAction* item : actions()) {
        if (!item->isVisible() || item->isSeparator())
            continue;
        const QString action = NorvActionName(item);
        if (!action.isEmpty())
            item->setEnabled(NorvValidateAction(item, true, window()));
    }
}

QColor _NorvTintedColor(const QColor& color, const std::optional<QColor>& tint)
{
    if (!color.isValid())
        return QColor();
    if (!tint || !tint->isValid())
        return color;
    const double f = tint->alphaF();
    QColor out;
    out.setRgbF(color.redF() * (1 - f) + tint->redF() * f, color.greenF() * (1 - f) + tint->greenF() * f,
                color.blueF() * (1 - f) + tint->blueF() * f, color.alphaF());
    return out;
}

QColor _NorvTintedControlColor(const std::optional<QColor>& tint)
{
    return _NorvTintedColor(Glaze::controlColor(), tint);
}

QColor NorvToolbar::backgroundColor() const
{
    if (NorvWindowController* wc = NorvWindowController::controllerOfWidget(this))
        if (auto* provider = dynamic_cast<NorvToolbarTintProvider*>(wc->rootModule()))
            if (auto tint = provider->toolbarTintColor())
                return _NorvTintedControlColor(tint);
    return Glaze::controlColor();
}

void NorvToolbar::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        painter.fillRect(rect(), backgroundColor());
    }
    QToolBar::paintEvent(event);
}

// ---- Pop-up item ----

NorvToolbarPopupItem::NorvToolbarPopupItem(const QString& identifier, const QString& label, const QString& toolTip,
                                           const QString& textModeMenuTitleFormat, QObject* parent)
    : QWidgetAction(parent), m_popupButton(new Glaze::PopUpButton), m_menuTitleFormat(textModeMenuTitleFormat),
      m_label(label)
{
    setObjectName(identifier);
    setText(label);
    setToolTip(toolTip);
    m_popupButton->setToolTip(toolTip);
    m_popupButton->setMinimumSize(64, 5);
    m_popupButton->setMaximumSize(192, 30);
    setDefaultWidget(m_popupButton);
    QObject::connect(m_popupButton, &QComboBox::activated, this, [this](int) { trigger(); });
}

// The menu form has no parent (it is shown on its own); the item owns it.
NorvToolbarPopupItem::~NorvToolbarPopupItem()
{
    delete m_menuForm.data();
}

QMenu* NorvToolbarPopupItem::rebuildMenuFormRepresentationForDisplayMode(int displayMode)
{
    if (!m_popupButton) {
        _TSAssertionFailureHandler(TSAssertionObject(this), "rebuildMenuFormRepresentationForDisplayMode:",
                                   __PRETTY_FUNCTION__, __FILE__, __LINE__,
                                   QStringLiteral("%s should be an instance inheriting from %@, but it is nil"),
                                   "popupButton", QStringLiteral("PopUpButton"));
        return nullptr;
    }
    QString label = m_label;
    if (displayMode == NorvToolbar::DisplayModeLabelOnly) {
        const QString current = m_popupButton->titleOfSelectedItem();
        label = m_menuTitleFormat.isNull() ? Platform::stringWithFormat(QStringLiteral("%@: %@"), m_label, current)
                                           : Platform::stringWithFormat(m_menuTitleFormat, current);
    }
    delete m_menuForm.data();
    auto* menu = new QMenu(label);
    for (int i = 0; i < m_popupButton->count(); ++i) {
        QAction* entry = menu->addAction(m_popupButton->itemText(i));
        entry->setData(i); // the receiver learns the chosen entry from the tag
        QObject::connect(entry, &QAction::triggered, this, [this, i] {
            m_popupButton->setCurrentIndex(i);
            trigger();
        });
    }
    m_menuForm = menu;
    return menu;
}

QMenu* NorvToolbarPopupItem::rebuildMenuFormRepresentation()
{
    int mode = NorvToolbar::DisplayModeIconOnly;
    for (QObject* o : associatedObjects())
        if (auto* toolbar = dynamic_cast<NorvToolbar*>(o)) {
            mode = toolbar->displayMode();
            break;
        }
    return rebuildMenuFormRepresentationForDisplayMode(mode);
}

// A toolbar that can refuse customisation, announces display-mode, visibility and customisation
// changes by notifications, and takes a tint colour from its window's root module; and a toolbar
// item that shows a pop-up button and offers a matching submenu in text-only mode.
#pragma once

#include <QColor>
#include <QPointer>
#include <QToolBar>
#include <QWidgetAction>
#include <functional>
#include <optional>

class QDialog;
class QMenu;
namespace Glaze {
class PopUpButton;
}

inline const QString NorvToolbarDisplayModeWillChangeNotification =
    QStringLiteral("NorvToolbarDisplayModeWillChangeNotification");
inline const QString NorvToolbarDisplayModeDidChangeNotification =
    QStringLiteral("NorvToolbarDisplayModeDidChangeNotification");
inline const QString NorvToolbarVisibilityDidChangeNotification =
    QStringLiteral("NorvToolbarVisibilityDidChangeNotification");
inline const QString NorvToolbarDidTryToCustomizeWhileDisabledNotification =
    QStringLiteral("NorvToolbarDidTryToCustomizeWhileDisabledNotification");
inline const QString NorvToolbarDidCustomizeNotification = QStringLiteral("NorvToolbarDidCustomizeNotification");
// Identifiers that every toolbar understands without asking its provider.
inline const QString NorvToolbarSeparatorItemIdentifier = QStringLiteral("NorvToolbarSeparatorItem");
inline const QString NorvToolbarFlexibleSpaceItemIdentifier = QStringLiteral("NorvToolbarFlexibleSpaceItem");

// A window's root module offers a tint for its toolbars by implementing this.
class NorvToolbarTintProvider {
public:
    virtual ~NorvToolbarTintProvider() = default;
    virtual std::optional<QColor> toolbarTintColor() const = 0;
};

class NorvToolbar : public QToolBar {
public:
    // Display modes: 0 default, 1 icon and label, 2 icon only, 3 label only.
    enum DisplayMode { DisplayModeDefault = 0, DisplayModeIconAndLabel = 1, DisplayModeIconOnly = 2, DisplayModeLabelOnly = 3 };

    explicit NorvToolbar(const QString& identifier, QWidget* parent = nullptr);
    ~NorvToolbar() override;

    QString identifier() const { return objectName(); }
    int displayMode() const { return m_displayMode; }
    void setDisplayMode(int mode);
    void setNotificationPostingEnabled(bool enabled) { m_notificationPostingEnabled = enabled; }

    // Opens the customisation palette, or posts the "tried while disabled" notification.
    void runCustomizationPalette();
    bool customizationPaletteIsRunning() const;
    void setCustomizationDisabled(bool disabled) { m_customizationDisabled = disabled; }
    bool isCustomizationDisabled() const { return m_customizationDisabled; }
    QAction* itemWithIdentifier(const QString& identifier) const;

    // Items by identifier: the provider makes the item of an identifier (told whether it goes into
    // the toolbar or only into the customisation palette); the allowed identifiers are what the
    // palette offers. An item made so sends its action name through the window's responder chain
    // when triggered, and is enabled by validateVisibleItems. An item made for the palette only
    // (not to be inserted) is the toolbar's, which deletes it after use.
    using ItemProvider = std::function<QAction*(const QString& identifier, bool willBeInsertedIntoToolbar)>;
    void setItemProvider(const QStringList& allowedIdentifiers, ItemProvider provider);
    QStringList allowedItemIdentifiers() const { return m_allowedIdentifiers; }
    // Inserts the item of the identifier at index (-1: at the end); null when none is made.
    QAction* insertItemWithIdentifier(const QString& identifier, int index);
    // Enables each visible item that sends an action by asking its target in the window's chain.
    void validateVisibleItems();
    // The background: the control colour tinted with the window's tint colour, if it has one.
    QColor backgroundColor() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void appDidUpdate();

    int m_displayMode = DisplayModeIconOnly;
    bool m_notificationPostingEnabled = true;
    bool m_runningCustomization = false;
    bool m_customizationDisabled = false;
    QPointer<QDialog> m_palette;
    QStringList m_allowedIdentifiers;
    ItemProvider m_itemProvider;
};

// The colour blended with the tint made opaque, by the tint's alpha; the colour when there is no tint.
QColor _NorvTintedColor(const QColor& color, const std::optional<QColor>& tint);
QColor _NorvTintedControlColor(const std::optional<QColor>& tint);

class NorvToolbarPopupItem : public QWidgetAction {
public:
    NorvToolbarPopupItem(const QString& identifier, const QString& label, const QString& toolTip,
                         const QString& textModeMenuTitleFormat, QObject* parent = nullptr);
    ~NorvToolbarPopupItem() override;

    Glaze::PopUpButton* popupButton() const { return m_popupButton; }
    QString textModeMenuTitleFormat() const { return m_menuTitleFormat; }
    QString paletteLabel() const { return m_label; }

    // The menu form: an entry titled with the label whose submenu copies the pop-up's entries; each
    // copied entry carries its position as data and triggers this item.
    QMenu* rebuildMenuFormRepresentationForDisplayMode(int displayMode);
    QMenu* rebuildMenuFormRepresentation();
    QMenu* menuFormRepresentation() const { return m_menuForm; }

private:
    Glaze::PopUpButton* m_popupButton;
    QString m_menuTitleFormat;
    QString m_label;
    QPointer<QMenu> m_menuForm;
};

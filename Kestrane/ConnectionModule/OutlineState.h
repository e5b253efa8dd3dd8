// Remembers which rows of an outline are expanded and which is selected, by item key, so that an
// outline rebuilt from scratch looks as before; the state also goes into a configuration
// dictionary ({"expandedItems": [keys], "selectedItem": key}) and back. Keys come from a delegate
// (the Connections tab answers the target's identifier); without one an item's key is its
// address, valid while the items live. Keys of items hidden inside collapsed parents are kept, so
// expanding the parent later restores them.
#pragma once

#include <QSet>
#include <QString>
#include <QVariantMap>
#include <optional>

class QModelIndex;
class QTreeView;

class OutlineStateDelegate {
public:
    virtual ~OutlineStateDelegate() = default;
    virtual QString keyForOutlineItem(const QModelIndex& item) = 0;
    virtual QString debugStringForOutlineItem(const QModelIndex& item) = 0;
};

class OutlineState {
public:
    explicit OutlineState(OutlineStateDelegate* delegate = nullptr) : m_delegate(delegate) {}

    // Records the expansion of every shown row, then the selected row's key.
    void setToOutline(QTreeView& outline);
    // Expands the remembered rows (walking into what it expands) and selects the remembered one
    // (the lowest row with that key), or nothing.
    void applyToOutline(QTreeView& outline) const;
    QVariantMap dictionary() const;
    void setToDictionary(const QVariantMap& dictionary);
    // Forgets the expanded keys (the selected key stays).
    void clear() { m_expandedItemKeys.clear(); }
    void setDebugEnabled(bool on) { m_isDebugEnabled = on; }

    const QSet<QString>& expandedItemKeys() const { return m_expandedItemKeys; }
    const std::optional<QString>& selectedItemKey() const { return m_selectedItemKey; }

    static inline const QString kExpandedItemsKey = QStringLiteral("expandedItems");
    static inline const QString kSelectedItemKey = QStringLiteral("selectedItem");

private:
    QString keyFor(const QModelIndex& item) const;
    QString debugStringFor(const QModelIndex& item) const;

    QSet<QString> m_expandedItemKeys;
    std::optional<QString> m_selectedItemKey;
    OutlineStateDelegate* m_delegate;
    bool m_isDebugEnabled = false;
};

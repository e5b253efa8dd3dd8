// Batches what a burst of model changes does to an outline (items added, deleted, moved and to
// reload, and the selection to restore) and hands the batch to the outline once, at the end of the
// current event-loop turn (order 10000, after the other work of the turn).
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QSet>
#include <QString>
#include <memory>

class VEZISelectionCollector;

// An outline that applies batches. It cancels pending deliveries when it goes away
// (VEZISelectionCollector::cancelDeliveries).
class VEZISelectionCollectorParent {
public:
    virtual ~VEZISelectionCollectorParent() = default;
    virtual void updateWithSelectionCollector(VEZISelectionCollector& collector) = 0;
};

class VEZISelectionCollector : public std::enable_shared_from_this<VEZISelectionCollector> {
    struct Passkey {};

public:
    static constexpr int kDeliveryOrder = 10000;

    // A collector whose batch reaches parent at the end of this turn; a null parent gets nothing.
    static std::shared_ptr<VEZISelectionCollector> collectorWithParent(VEZISelectionCollectorParent* parent);
    static void cancelDeliveries(VEZISelectionCollectorParent* parent);
    VEZISelectionCollector(Passkey, VEZISelectionCollectorParent* parent);

    // An item is in at most one of the added, deleted and moved sets.
    void itemWasAdded(DVDOID item);
    void itemWasDeleted(DVDOID item);
    void itemWasMoved(DVDOID item);

    void addSelectedItem(DVDOID item) { _selectedItems.insert(item); }
    void addSelectedItemArray(const QList<DVDOID>& items);
    // The selected items less the deleted ones.
    QSet<DVDOID> selectedItems() const { return _selectedItems - _deletedItems; }
    QSet<DVDOID> originalSelectedItems() const { return _selectedItems; }

    void setItemToSelectAfterDeleting(DVDOID item) { _itemToSelect = item; }
    // 0 when there is none or it was deleted itself.
    DVDOID itemToSelectAfterDeleting() const;

    void addReloadItem(DVDOID item) { _reloadItems.insert(item); }
    void removeReloadItem(DVDOID item) { _reloadItems.remove(item); }
    const QSet<DVDOID>& reloadItems() const { return _reloadItems; }
    const QSet<DVDOID>& addedItems() const { return _addedItems; }
    const QSet<DVDOID>& deletedItems() const { return _deletedItems; }
    const QSet<DVDOID>& movedItems() const { return _movedItems; }

    void preventSelectionChanges(bool prevent) { _preventSelectionChanges = prevent; }
    bool selectionChangesPrevented() const { return _preventSelectionChanges; }

    QString description() const;

private:
    VEZISelectionCollectorParent* _parent;
    DVDOID _itemToSelect = 0;
    QSet<DVDOID> _addedItems;
    QSet<DVDOID> _deletedItems;
    QSet<DVDOID> _movedItems;
    QSet<DVDOID> _selectedItems;
    QSet<DVDOID> _reloadItems;
    bool _preventSelectionChanges = false;
};

inline const QString kVEZIStartPreventingSelectionChanges = QStringLiteral("VEZIStartPreventingSelectionChanges");
inline const QString kVEZIStopPreventingSelectionChanges = QStringLiteral("VEZIStopPreventingSelectionChanges");

// Tells outlines to stop or resume reacting to selection changes around a burst of changes.
class VEZIPreventSelectionChangeNotifier {
public:
    // Posts "VEZIStartPreventingSelectionChanges" (prevent) or "VEZIStopPreventingSelectionChanges"
    // with the notifier as object.
    void sendPreventSelectionChanges(bool prevent);
};

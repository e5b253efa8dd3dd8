#include "VEZISelectionCollector.h"

#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/MainThread.h"
#include "Runtime/NotificationCenter.h"

#include <QStringList>
#include <mutex>

namespace {

QString setText(const QSet<DVDOID>& items)
{
    QList<DVDOID> sorted(items.begin(), items.end());
    std::sort(sorted.begin(), sorted.end());
    QStringList texts;
    for (DVDOID item : sorted)
        texts << QString::number(quint64(item));
    return QStringLiteral("(%1)").arg(texts.join(QStringLiteral(", ")));
}

} // namespace

std::shared_ptr<VEZISelectionCollector> VEZISelectionCollector::collectorWithParent(VEZISelectionCollectorParent* parent)
{
    static std::once_flag once;
    std::call_once(once, [] {
        TSSetLogDetailLevelFromDefault(QStringLiteral("VEZISelectionCollector"),
                                       QStringLiteral("VEZISelectionCollectorDebugLevel"));
    });
    auto collector = std::make_shared<VEZISelectionCollector>(Passkey{}, parent);
    if (parent) {
        // The queue keeps the collector until it is delivered.
        Platform::EndOfTurnQueue::instance().perform(
            [collector] { collector->_parent->updateWithSelectionCollector(*collector); }, kDeliveryOrder, parent);
    }
    return collector;
}

void VEZISelectionCollector::cancelDeliveries(VEZISelectionCollectorParent* parent)
{
    if (parent)
        Platform::EndOfTurnQueue::instance().cancel(parent);
}

VEZISelectionCollector::VEZISelectionCollector(Passkey, VEZISelectionCollectorParent* parent) : _parent(parent) {}

void VEZISelectionCollector::itemWasAdded(DVDOID item)
{
    if (_movedItems.contains(item))
        return;
    if (_deletedItems.remove(item)) {
        _movedItems.insert(item); // deleted and added again in one burst: a move (a drag in the outline)
        return;
    }
    _addedItems.insert(item);
}

void VEZISelectionCollector::itemWasDeleted(DVDOID item)
{
    if (_addedItems.remove(item))
        return; // made and gone within the burst: the outline never saw it
    _movedItems.remove(item);
    _deletedItems.insert(item);
}

void VEZISelectionCollector::itemWasMoved(DVDOID item)
{
    _movedItems.insert(item);
    if (!_deletedItems.remove(item))
        _addedItems.remove(item);
}

void VEZISelectionCollector::addSelectedItemArray(const QList<DVDOID>& items)
{
    for (DVDOID item : items)
        _selectedItems.insert(item);
}

DVDOID VEZISelectionCollector::itemToSelectAfterDeleting() const
{
    return _deletedItems.contains(_itemToSelect) ? 0 : _itemToSelect;
}

QString VEZISelectionCollector::description() const
{
    return QStringLiteral("<VEZISelectionCollector: %1>:\nadded = %2\ndeleted = %3\nselected = %4")
        .arg(QString::number(quintptr(this), 16), setText(_addedItems), setText(_deletedItems), setText(_selectedItems));
}

void VEZIPreventSelectionChangeNotifier::sendPreventSelectionChanges(bool prevent)
{
    Platform::NotificationCenter::defaultCenter().postNotification(
        prevent ? kVEZIStartPreventingSelectionChanges : kVEZIStopPreventingSelectionChanges, this);
}

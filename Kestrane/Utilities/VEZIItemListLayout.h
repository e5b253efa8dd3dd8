// A layout that keeps its items in a list of its own and leaves their placing to its subclass.
#pragma once

#include <QLayout>
#include <QList>

class VEZIItemListLayout : public QLayout {
public:
    using QLayout::QLayout;
    ~VEZIItemListLayout() override
    {
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }
    void addItem(QLayoutItem* item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override
    {
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }

protected:
    QList<QLayoutItem*> m_items;
};

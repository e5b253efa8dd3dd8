// A lazily built tree over a source that supplies each node's children, and optionally whether a
// node can be expanded, what it shows, whether it may be dragged and how dragged objects are
// written. The tree knows nothing of the data model: the Connections tab is the source of its
// target tree, whose objects are choice-list items. HierarchyOutlineDataSource serves such a tree
// to a QTreeView (HierarchyOutlineView).
//
//   Hierarchy tree(source);
//   for (HierarchyNode* node : tree.roots()) qDebug() << node->objectValue();
//   tree.refault(); // the next request asks the source again
//
// Main thread only.
#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMimeData;
class Hierarchy;

// What a tree shows: any object the source hands out.
class HierarchyObject {
public:
    virtual ~HierarchyObject() = default;
};
using HierarchyObjectPtr = std::shared_ptr<HierarchyObject>;

class HierarchySource {
public:
    // The optional questions a source answers (HierarchySource::optionalQuestions).
    enum Question : unsigned {
        kHasChildren = 1u << 0,
        kShouldDragItem = 1u << 1,
        kValueForObject = 1u << 2,
        kWriteObjects = 1u << 3,
    };
    virtual ~HierarchySource() = default;
    // The children of object (null: the root's), in order.
    virtual QList<HierarchyObjectPtr> childrenOf(const HierarchyObject* object, Hierarchy& hierarchy) = 0;
    // Which of the questions below the source answers; asked once per tree.
    virtual unsigned optionalQuestions() const { return 0; }
    virtual bool hasChildren(const HierarchyObject& object, Hierarchy& hierarchy) { return false; }
    virtual QVariant valueForObject(const HierarchyObject& object, Hierarchy& hierarchy) { return {}; }
    virtual bool shouldDragItem(const HierarchyObject& object, Hierarchy& hierarchy) { return true; }
    virtual bool writeObjects(const QList<HierarchyObjectPtr>& objects, Hierarchy& hierarchy, QMimeData& data)
    {
        return false;
    }
};

class HierarchyNode {
public:
    HierarchyNode(const HierarchyNode&) = delete;
    HierarchyNode& operator=(const HierarchyNode&) = delete;
    virtual ~HierarchyNode();

    // Built from the source on first request and kept until refault.
    const std::vector<std::unique_ptr<HierarchyNode>>& children();
    int numberOfChildren() { return int(children().size()); }
    // The source's answer when it gives one, else whether there are children.
    bool hasChildren();
    const HierarchyObjectPtr& object() const { return m_object; }
    // The source's value when it gives one, else nothing (the object itself has no value).
    QVariant objectValue();
    // Forgets the cached children (theirs first), so the next request asks the source again.
    void refault();
    HierarchyNode* parent() const { return m_parent; }
    Hierarchy& hierarchy() const { return *m_hierarchy; }
    // The position among the parent's children; 0 for the root.
    int indexInParent() const;
    // Whether the children were built (and not refaulted since).
    bool hasCachedChildren() const { return m_children.has_value(); }

protected:
    HierarchyNode(HierarchySource& source, Hierarchy* hierarchy, HierarchyNode* parent, HierarchyObjectPtr object);
    HierarchySource& m_source;

private:
    friend class HierarchyOutlineDataSource;
    Hierarchy* m_hierarchy;
    HierarchyNode* m_parent;
    mutable int m_rowHint = -1; // where the node last stood among its siblings
    std::optional<bool> m_shownHasChildren; // the last answer given to a view
    HierarchyObjectPtr m_object;
    std::optional<std::vector<std::unique_ptr<HierarchyNode>>> m_children;
};

class Hierarchy : public HierarchyNode {
public:
    explicit Hierarchy(HierarchySource& source);
    const std::vector<std::unique_ptr<HierarchyNode>>& roots() { return children(); }
    // Writes the objects of the nodes that the source lets go (shouldDragItem); false when none is
    // left or the source writes nothing.
    bool writeItems(const QList<HierarchyNode*>& nodes, QMimeData& data);
    bool sourceAnswers(HierarchySource::Question question) const;
    HierarchySource& source() const { return m_source; }

private:
    mutable std::optional<unsigned> m_sourceBits;
};

// The outline view's model over a tree: one column, an index's internal pointer is its node.
class HierarchyOutlineDataSource : public QAbstractItemModel {
public:
    explicit HierarchyOutlineDataSource(Hierarchy& hierarchy) : m_hierarchy(&hierarchy) {}
    void setHierarchy(Hierarchy& hierarchy);
    Hierarchy& hierarchy() const { return *m_hierarchy; }
    // Whether a row may be selected; every row without one.
    void setSelectableTest(std::function<bool(HierarchyNode&)> test) { m_selectable = std::move(test); }
    // Drops the tree's cached children and rebuilds every view of it.
    void reload();
    // Brings the rows up to date in place when the source only added children after the built ones
    // (same: whether a built object and the source's new one show the same), inserting just the
    // new rows; false, changing nothing, for anything else, which then needs reload.
    bool appendInPlace(const std::function<bool(const HierarchyObject&, const HierarchyObject&)>& same);

    HierarchyNode* nodeForIndex(const QModelIndex& index) const;
    QModelIndex indexForNode(HierarchyNode* node) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& = QModelIndex()) const override { return 1; }
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::LinkAction | Qt::CopyAction; }
    // The types that dragged rows carry (what the source writes).
    void setMimeTypes(const QStringList& types) { m_mimeTypes = types; }
    QStringList mimeTypes() const override { return m_mimeTypes; }
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

private:
    Hierarchy* m_hierarchy;
    std::function<bool(HierarchyNode&)> m_selectable;
    QStringList m_mimeTypes;
};

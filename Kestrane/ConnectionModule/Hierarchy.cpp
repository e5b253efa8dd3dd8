#include "ConnectionModule/Hierarchy.h"

#include <QMimeData>

// ---- HierarchyNode ----

HierarchyNode::HierarchyNode(HierarchySource& source, Hierarchy* hierarchy, HierarchyNode* parent,
                             HierarchyObjectPtr object)
    : m_source(source), m_hierarchy(hierarchy), m_parent(parent), m_object(std::move(object))
{
}

HierarchyNode::~HierarchyNode() = default;

const std::vector<std::unique_ptr<HierarchyNode>>& HierarchyNode::children()
{
    if (!m_children) {
        std::vector<std::unique_ptr<HierarchyNode>> built;
        for (HierarchyObjectPtr& object : m_source.childrenOf(m_object.get(), *m_hierarchy))
            built.push_back(std::unique_ptr<HierarchyNode>(new HierarchyNode(m_source, m_hierarchy, this, std::move(object))));
        m_children = std::move(built);
    }
    return *m_children;
}

bool HierarchyNode::hasChildren()
{
    if (m_object && m_hierarchy->sourceAnswers(HierarchySource::kHasChildren))
        return m_source.hasChildren(*m_object, *m_hierarchy);
    return !children().empty();
}

QVariant HierarchyNode::objectValue()
{
    if (m_object && m_hierarchy->sourceAnswers(HierarchySource::kValueForObject))
        return m_source.valueForObject(*m_object, *m_hierarchy);
    return {};
}

void HierarchyNode::refault()
{
    if (!m_children)
        return;
    for (const auto& child : *m_children)
        child->refault();
    m_children.reset();
}

int HierarchyNode::indexInParent() const
{
    if (!m_parent || !m_parent->m_children)
        return 0;
    const auto& siblings = *m_parent->m_children;
    if (m_rowHint >= 0 && size_t(m_rowHint) < siblings.size() && siblings[size_t(m_rowHint)].get() == this)
        return m_rowHint;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this)
            return m_rowHint = int(i);
    return 0;
}

// ---- Hierarchy ----

Hierarchy::Hierarchy(HierarchySource& source) : HierarchyNode(source, this, nullptr, nullptr) {}

bool Hierarchy::sourceAnswers(HierarchySource::Question question) const
{
    if (!m_sourceBits)
        m_sourceBits = m_source.optionalQuestions();
    return (*m_sourceBits & question) != 0;
}

bool Hierarchy::writeItems(const QList<HierarchyNode*>& nodes, QMimeData& data)
{
    QList<HierarchyObjectPtr> objects;
    for (HierarchyNode* node : nodes) {
        if (!node || !node->object())
            continue;
        if (sourceAnswers(HierarchySource::kShouldDragItem) && !m_source.shouldDragItem(*node->object(), *this))
            continue;
        objects << node->object();
    }
    if (objects.isEmpty() || !sourceAnswers(HierarchySource::kWriteObjects))
        return false;
    return m_source.writeObjects(objects, *this, data);
}

// ---- HierarchyOutlineDataSource ----

void HierarchyOutlineDataSource::setHierarchy(Hierarchy& hierarchy)
{
    beginResetModel();
    m_hierarchy = &hierarchy;
    endResetModel();
}

void HierarchyOutlineDataSource::reload()
{
    beginResetModel();
    m_hierarchy->refault();
    endResetModel();
}

namespace {
struct PendingRows {
    HierarchyNode* node;
    QList<HierarchyObjectPtr> added;
};
} // namespace

bool HierarchyOutlineDataSource::appendInPlace(
    const std::function<bool(const HierarchyObject&, const HierarchyObject&)>& same)
{
    // Every built node is asked again, and every built child must show what it showed before: only
    // then are the rows a view holds still true and the new ones can go in after them.
    std::vector<PendingRows> pending;
    std::function<bool(HierarchyNode&)> collect = [&](HierarchyNode& node) {
        if (!node.m_children)
            return true;
        QList<HierarchyObjectPtr> fresh = node.m_source.childrenOf(node.m_object.get(), *node.m_hierarchy);
        const auto& built = *node.m_children;
        if (size_t(fresh.size()) < built.size())
            return false;
        for (size_t i = 0; i < built.size(); ++i) {
            HierarchyNode& child = *built[i];
            if (!child.m_object || !fresh[qsizetype(i)] || !same(*child.m_object, *fresh[qsizetype(i)]))
                return false;
            if (!child.m_children && child.m_shownHasChildren && *child.m_shownHasChildren != child.hasChildren())
                return false;
            if (!collect(child))
                return false;
        }
        if (size_t(fresh.size()) > built.size())
            pending.push_back({&node, fresh.mid(qsizetype(built.size()))});
        return true;
    };
    if (!collect(*m_hierarchy))
        return false;
    for (PendingRows& rows : pending) {
        auto& built = *rows.node->m_children;
        const int first = int(built.size());
        beginInsertRows(indexForNode(rows.node), first, first + int(rows.added.size()) - 1);
        for (HierarchyObjectPtr& object : rows.added)
            built.push_back(std::unique_ptr<HierarchyNode>(
                new HierarchyNode(rows.node->m_source, rows.node->m_hierarchy, rows.node, std::move(object))));
        endInsertRows();
    }
    return true;
}

HierarchyNode* HierarchyOutlineDataSource::nodeForIndex(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<HierarchyNode*>(index.internalPointer()) : m_hierarchy;
}

QModelIndex HierarchyOutlineDataSource::indexForNode(HierarchyNode* node) const
{
    if (!node || node == m_hierarchy)
        return {};
    return createIndex(node->indexInParent(), 0, node);
}

QModelIndex HierarchyOutlineDataSource::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    HierarchyNode* node = nodeForIndex(parent);
    const auto& children = node->children();
    if (row >= int(children.size()))
        return {};
    return createIndex(row, 0, children[size_t(row)].get());
}

QModelIndex HierarchyOutlineDataSource::parent(const QModelIndex& child) const
{
    HierarchyNode* node = child.isValid() ? nodeForIndex(child) : nullptr;
    return node ? indexForNode(node->parent()) : QModelIndex();
}

int HierarchyOutlineDataSource::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    return nodeForIndex(parent)->numberOfChildren();
}

bool HierarchyOutlineDataSource::hasChildren(const QModelIndex& parent) const
{
    HierarchyNode* node = nodeForIndex(parent);
    if (node == m_hierarchy)
        return node->numberOfChildren() > 0;
    const bool answer = node->hasChildren();
    node->m_shownHasChildren = answer;
    return answer;
}

QVariant HierarchyOutlineDataSource::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return nodeForIndex(index)->objectValue();
}

Qt::ItemFlags HierarchyOutlineDataSource::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    HierarchyNode* node = nodeForIndex(index);
    if (m_selectable && !m_selectable(*node))
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QMimeData* HierarchyOutlineDataSource::mimeData(const QModelIndexList& indexes) const
{
    QList<HierarchyNode*> nodes;
    for (const QModelIndex& index : indexes)
        if (index.isValid() && index.column() == 0)
            nodes << nodeForIndex(index);
    auto data = std::make_unique<QMimeData>();
    if (!m_hierarchy->writeItems(nodes, *data))
        return nullptr;
    return data.release();
}

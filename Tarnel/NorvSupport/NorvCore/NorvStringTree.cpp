#include "NorvSupport/NorvCore/NorvStringTree.h"

#include "NorvSupport/NorvCore/NorvFoundationExtra.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Exception.h"
#include "Runtime/Format.h"

std::unique_ptr<NorvStringTreeNode> NorvStringTreeNode::nodeWithString(const QString& string,
                                                                       const QVariant& representedObject)
{
    return std::make_unique<NorvStringTreeNode>(string, representedObject);
}

NorvStringTreeNode::NorvStringTreeNode(const QString& string, const QVariant& representedObject)
    : _string(string), _representedObject(representedObject)
{
}

NorvStringTreeNode::~NorvStringTreeNode()
{
    // Release the sibling chain iteratively, so that a long list does not recurse once per node.
    std::unique_ptr<NorvStringTreeNode> next = std::move(_nextSibling);
    while (next)
        next = std::move(next->_nextSibling);
}

uint32_t NorvStringTreeNode::numSubnodes() const
{
    uint32_t n = 0;
    for (const NorvStringTreeNode* c = _firstChild.get(); c; c = c->_nextSibling.get())
        ++n;
    return n;
}

QList<NorvStringTreeNode*> NorvStringTreeNode::subnodes() const
{
    QList<NorvStringTreeNode*> list;
    for (NorvStringTreeNode* c = _firstChild.get(); c; c = c->_nextSibling.get())
        list.append(c);
    return list;
}

NorvStringTreeNode* NorvStringTreeNode::subnodeAtIndex(uint32_t index) const
{
    uint32_t i = 0;
    for (NorvStringTreeNode* c = _firstChild.get(); c; c = c->_nextSibling.get(), ++i)
        if (i == index)
            return c;
    throw Platform::Exception(kNorvRangeException,
                              Platform::stringWithFormat(QStringLiteral("index %u out of bounds in string node \"%@\" (only %u children)"),
                                                         index, _string, numSubnodes()));
}

uint32_t NorvStringTreeNode::indexOfSubnode(const NorvStringTreeNode* node) const
{
    uint32_t i = 0;
    for (const NorvStringTreeNode* c = _firstChild.get(); c; c = c->_nextSibling.get(), ++i)
        if (c == node)
            return i;
    return kNorvNotFound;
}

NorvStringTreeNode* NorvStringTreeNode::addSubnode(std::unique_ptr<NorvStringTreeNode> node, bool sorted)
{
    if (!node) {
        _TSAssertionFailureHandler(TSAssertionObject(this), "addSubnode:sorted:", __PRETTY_FUNCTION__, __FILE__,
                                   __LINE__, QStringLiteral("%s should be an instance inheriting from %@, but it is nil"),
                                   "subnode", "NorvStringTreeNode");
        return nullptr;
    }
    if (node->_nextSibling) {
        _TSAssertionFailureHandler(TSAssertionObject(this), "addSubnode:sorted:", __PRETTY_FUNCTION__, __FILE__,
                                   __LINE__, QStringLiteral("subnode=%@, subnode._nextSibling=%@"), node->_string,
                                   node->_nextSibling->_string);
        return nullptr;
    }
    NorvStringTreeNode* raw = node.get();
    std::unique_ptr<NorvStringTreeNode>* link = &_firstChild;
    if (sorted) {
        while (*link && QString::compare((*link)->_string, raw->_string, Qt::CaseInsensitive) <= 0)
            link = &(*link)->_nextSibling;
    } else {
        while (*link)
            link = &(*link)->_nextSibling;
    }
    node->_nextSibling = std::move(*link);
    *link = std::move(node);
    return raw;
}

void NorvStringTreeNode::removeSubnode(NorvStringTreeNode* node)
{
    for (std::unique_ptr<NorvStringTreeNode>* link = &_firstChild; *link; link = &(*link)->_nextSibling) {
        if (link->get() == node) {
            std::unique_ptr<NorvStringTreeNode> removed = std::move(*link);
            *link = std::move(removed->_nextSibling);
            return; // removed is destroyed here, without the siblings that stay in the list
        }
    }
    throw Platform::Exception(kNorvRangeException,
                              Platform::stringWithFormat(QStringLiteral("subnode \"%@\" is not a subnode of \"%@\""),
                                                         node ? node->_string : QString(), _string));
}

NorvStringTreeNode* NorvStringTreeNode::subnodeWithString(const QString& string) const
{
    for (NorvStringTreeNode* c = _firstChild.get(); c; c = c->_nextSibling.get())
        if (c->_string == string)
            return c;
    return nullptr;
}

NorvStringTree::NorvStringTree(const QString& pathSeparator) : _pathSeparator(pathSeparator)
{
    NorvAssertNonEmptyString(pathSeparator);
    _rootNode = NorvStringTreeNode::nodeWithString(_pathSeparator);
}

QStringList NorvStringTree::componentsOfPath(const QString& path) const
{
    QStringList components = NorvPathComponents(path);
    if (!components.isEmpty() && components.first() == _pathSeparator)
        components.removeFirst();
    return components;
}

QStringList NorvStringTree::_lookupNode(NorvStringTreeNode** nodeOut, const QString& path) const
{
    NorvAssert(!path.isNull());
    const QStringList components = componentsOfPath(path);
    NorvStringTreeNode* node = _rootNode.get();
    qsizetype i = 0;
    while (node && i < components.size()) {
        NorvStringTreeNode* child = node->subnodeWithString(components.at(i));
        if (!child)
            break;
        node = child;
        ++i;
    }
    if (nodeOut)
        *nodeOut = node;
    return components.mid(i);
}

QVariant NorvStringTree::objectForPath(const QString& path) const
{
    NorvStringTreeNode* node = nullptr;
    if (!_lookupNode(&node, path).isEmpty() || !node)
        return QVariant();
    return node->representedObject();
}

void NorvStringTree::setObjectForPath(const QVariant& object, const QString& path)
{
    NorvStringTreeNode* node = nullptr;
    const QStringList remaining = _lookupNode(&node, path);
    for (const QString& component : remaining)
        node = node->addSubnode(NorvStringTreeNode::nodeWithString(component), _keepNodesSorted);
    node->setRepresentedObject(object);
}

void NorvStringTree::removeAllNodes()
{
    _rootNode = NorvStringTreeNode::nodeWithString(_pathSeparator);
}

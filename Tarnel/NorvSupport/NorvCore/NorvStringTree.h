// Maps paths to objects through a tree of string-labelled nodes, one per path component, like a trie
// over path components: "/a/b" and "/a/c" share the node "a". Children are a singly linked list,
// optionally kept in case-insensitive order.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <memory>

inline const QString kNorvRangeException = QStringLiteral("RangeException");

class NorvStringTreeNode {
public:
    static std::unique_ptr<NorvStringTreeNode> nodeWithString(const QString& string,
                                                              const QVariant& representedObject = QVariant());
    explicit NorvStringTreeNode(const QString& string = QString(QLatin1String("")),
                                const QVariant& representedObject = QVariant());
    ~NorvStringTreeNode();
    NorvStringTreeNode(const NorvStringTreeNode&) = delete;
    NorvStringTreeNode& operator=(const NorvStringTreeNode&) = delete;

    const QString& string() const { return _string; }
    void setString(const QString& string) { _string = string; }
    const QVariant& representedObject() const { return _representedObject; }
    void setRepresentedObject(const QVariant& object) { _representedObject = object; }

    bool isLeaf() const { return !_firstChild; }
    uint32_t numSubnodes() const;
    QList<NorvStringTreeNode*> subnodes() const;
    // Raises kNorvRangeException for an index at or past the end.
    NorvStringTreeNode* subnodeAtIndex(uint32_t index) const;
    // Position of that very node among the children, or 0x7FFFFFFF.
    uint32_t indexOfSubnode(const NorvStringTreeNode* node) const;
    // Links the node in as a child; sorted places it before the first label that compares greater
    // ignoring case. Returns the node, now owned by this one.
    NorvStringTreeNode* addSubnode(std::unique_ptr<NorvStringTreeNode> node, bool sorted = true);
    // Unlinks and destroys the child; raises kNorvRangeException when it is none.
    void removeSubnode(NorvStringTreeNode* node);
    NorvStringTreeNode* subnodeWithString(const QString& string) const;

private:
    QString _string;
    std::unique_ptr<NorvStringTreeNode> _nextSibling;
    std::unique_ptr<NorvStringTreeNode> _firstChild;
    QVariant _representedObject;
};

class NorvStringTree {
public:
    explicit NorvStringTree(const QString& pathSeparator = QStringLiteral("/"));

    // The deepest existing node (optional out-parameter) and the components that have no node yet.
    QStringList _lookupNode(NorvStringTreeNode** node, const QString& path) const;
    QVariant objectForPath(const QString& path) const;
    // Makes the missing nodes; an invalid QVariant clears the object (nodes stay).
    void setObjectForPath(const QVariant& object, const QString& path);
    void removeAllNodes();
    bool keepsNodesSorted() const { return _keepNodesSorted; }
    void setKeepsNodesSorted(bool flag) { _keepNodesSorted = flag; }
    const QString& pathSeparator() const { return _pathSeparator; }
    NorvStringTreeNode* rootNode() const { return _rootNode.get(); }

private:
    QStringList componentsOfPath(const QString& path) const;

    QString _pathSeparator;
    std::unique_ptr<NorvStringTreeNode> _rootNode;
    bool _keepNodesSorted = false;
};

#include "NorvSupport/NorvCore/NorvStringTree.h"

#include "Runtime/Exception.h"

#include <gtest/gtest.h>

namespace {

QStringList labels(const NorvStringTreeNode* node)
{
    QStringList out;
    for (const NorvStringTreeNode* c : node->subnodes())
        out.append(c->string());
    return out;
}

TEST(NorvStringTree, StoresAndLooksUpPaths)
{
    NorvStringTree tree;
    EXPECT_FALSE(tree.objectForPath("/").isValid());
    EXPECT_FALSE(tree.objectForPath("").isValid());
    tree.setObjectForPath(1, "/");
    EXPECT_EQ(tree.objectForPath("/"), 1);

    tree.setObjectForPath("B", "/a/b");
    EXPECT_EQ(tree.objectForPath("/a/b"), "B");
    EXPECT_EQ(tree.objectForPath("a//b/"), "B");
    EXPECT_FALSE(tree.objectForPath("/a").isValid());
    EXPECT_FALSE(tree.objectForPath("/a/b/c").isValid());

    NorvStringTreeNode* node = nullptr;
    EXPECT_EQ(tree._lookupNode(&node, "/a/x/y"), (QStringList{"x", "y"}));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->string(), "a");

    tree.setObjectForPath(QVariant(), "/a/b"); // clears, keeps nodes
    EXPECT_FALSE(tree.objectForPath("/a/b").isValid());
    EXPECT_TRUE(tree._lookupNode(nullptr, "/a/b").isEmpty());

    tree.removeAllNodes();
    EXPECT_TRUE(tree.rootNode()->isLeaf());
    EXPECT_EQ(tree.rootNode()->string(), "/");
}

TEST(NorvStringTree, SortedAndUnsortedInsertion)
{
    for (const bool sorted : {true, false}) {
        NorvStringTree tree;
        tree.setKeepsNodesSorted(sorted);
        for (const char* name : {"b", "a", "C"})
            tree.setObjectForPath(name, QString("/") + name);
        EXPECT_EQ(labels(tree.rootNode()), sorted ? QStringList({"a", "b", "C"}) : QStringList({"b", "a", "C"}));
    }
    NorvStringTreeNode parent("p");
    parent.addSubnode(NorvStringTreeNode::nodeWithString("x", 1));
    parent.addSubnode(NorvStringTreeNode::nodeWithString("X", 2)); // equal labels: after the existing one
    EXPECT_EQ(parent.subnodeAtIndex(1)->representedObject(), 2);
}

TEST(NorvStringTree, CustomSeparatorLabelsTheRoot)
{
    NorvStringTree tree(":");
    tree.setObjectForPath("v", "a/b");
    EXPECT_EQ(tree.rootNode()->string(), ":");
    EXPECT_EQ(tree.objectForPath("a/b"), "v");
}

TEST(NorvStringTree, NodeListOperationsAndErrors)
{
    NorvStringTreeNode parent("p");
    NorvStringTreeNode* first = parent.addSubnode(NorvStringTreeNode::nodeWithString("1"), false);
    NorvStringTreeNode* middle = parent.addSubnode(NorvStringTreeNode::nodeWithString("2"), false);
    NorvStringTreeNode* last = parent.addSubnode(NorvStringTreeNode::nodeWithString("3"), false);
    EXPECT_EQ(parent.numSubnodes(), 3u);
    parent.removeSubnode(middle);
    EXPECT_EQ(parent.subnodes(), (QList<NorvStringTreeNode*>{first, last}));
    EXPECT_EQ(parent.indexOfSubnode(last), 1u);

    NorvStringTreeNode equal("3");
    EXPECT_EQ(parent.indexOfSubnode(&equal), 0x7FFFFFFFu);
    try {
        parent.subnodeAtIndex(2);
        FAIL();
    } catch (const Platform::Exception& e) {
        EXPECT_EQ(e.name(), kNorvRangeException);
        EXPECT_EQ(e.reason(), "index 2 out of bounds in string node \"p\" (only 2 children)");
    }
    try {
        parent.removeSubnode(&equal);
        FAIL();
    } catch (const Platform::Exception& e) {
        EXPECT_EQ(e.reason(), "subnode \"3\" is not a subnode of \"p\"");
    }
    EXPECT_EQ(parent.subnodeWithString("3"), last);
    EXPECT_EQ(parent.subnodeWithString("x"), nullptr);
}

TEST(NorvStringTree, LongSiblingListsAreReleasedWithoutDeepRecursion)
{
    NorvStringTree tree;
    // Descending labels go to the front of a sorted list, so building the list stays cheap.
    for (int i = 200000; i > 0; --i)
        tree.rootNode()->addSubnode(NorvStringTreeNode::nodeWithString(QString::number(i).rightJustified(7, u'0')));
    EXPECT_EQ(tree.rootNode()->subnodeAtIndex(0)->string(), "0000001");
    tree.removeAllNodes();
    EXPECT_TRUE(tree.rootNode()->isLeaf());
}

} // namespace

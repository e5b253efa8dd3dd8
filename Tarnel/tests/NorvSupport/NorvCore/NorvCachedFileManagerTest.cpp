#include "NorvSupport/NorvCore/NorvCachedFileManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class TSFileSystemNodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = QFileInfo(tmp.path()).canonicalFilePath();
        // The tree keeps listings for the life of the process: let the parent be read again so
        // that this new folder is seen.
        if (auto parent = std::dynamic_pointer_cast<TSFileSystemDirectoryNode>(
                TSFileSystemNode::fsNodeForPath(QFileInfo(root).path())))
            parent->_invalidateCachedSubnodes();
        QDir(root).mkpath("a");
        QDir(root).mkpath("b");
        QFile f(root + "/b/x");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(symlink("../b", qPrintable(root + "/a/l")), 0);
    }
    QTemporaryDir tmp;
    QString root;
};

TEST_F(TSFileSystemNodeTest, RootAndDotDot)
{
    const auto rootNode = TSFileSystemNode::fsNodeForRootDirectory();
    EXPECT_EQ(TSFileSystemNode::fsNodeForPath("/"), rootNode);
    EXPECT_EQ(TSFileSystemNode::fsNodeForPath("/."), rootNode);
    EXPECT_EQ(TSFileSystemNode::fsNodeForPath("/.."), nullptr);
    EXPECT_EQ(rootNode->absolutePath(), "/");
    EXPECT_EQ(rootNode->name(), "/");
}

TEST_F(TSFileSystemNodeTest, LinksInsideAndAtTheEndOfPaths)
{
    const auto link = TSFileSystemNode::fsNodeForPath(root + "/a/l");
    ASSERT_TRUE(link);
    EXPECT_TRUE(std::dynamic_pointer_cast<TSFileSystemSymbolicLinkNode>(link)); // the last component is not resolved
    const auto x = TSFileSystemNode::fsNodeForPath(root + "/a/l/x");
    ASSERT_TRUE(x);
    EXPECT_EQ(x->absolutePath(), root + "/b/x");
    EXPECT_EQ(TSFileSystemNode::fsNodeForPath(root + "/a/l/.."), TSFileSystemNode::fsNodeForPath(root + "/a"));
    EXPECT_EQ(link->resolvedFSNode(), TSFileSystemNode::fsNodeForPath(root + "/b"));
    EXPECT_EQ(TSFileSystemNode::fsNodeForPath(root + "/a/missing"), nullptr);
    // Listed entries carry no file status.
    EXPECT_EQ(x->modificationTime(), -978307200.0);
    EXPECT_TRUE(std::dynamic_pointer_cast<TSFileSystemFileNode>(x));
}

TEST_F(TSFileSystemNodeTest, ListingIsKeptUntilInvalidated)
{
    const auto b = std::dynamic_pointer_cast<TSFileSystemDirectoryNode>(TSFileSystemNode::fsNodeForPath(root + "/b"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->subnodes()->size(), 1u);
    QFile f(root + "/b/new");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(b->subnodeNamed("new"), nullptr);
    b->_invalidateCachedSubnodes();
    EXPECT_NE(b->subnodeNamed("new"), nullptr);
}

TEST_F(TSFileSystemNodeTest, RelativePathsAndHome)
{
    const QString old = QDir::currentPath();
    QDir::setCurrent(root + "/a");
    EXPECT_EQ(TSFileSystemNode::fsNodeForPath("l/x"), TSFileSystemNode::fsNodeForPath(root + "/b/x"));
    QDir::setCurrent(old);
    const auto home = TSFileSystemNode::fsNodeForHomeDirectoryOfCurrentUser();
    ASSERT_TRUE(home);
    EXPECT_EQ(home->absolutePath(), QFileInfo(QDir::homePath()).absoluteFilePath());
    EXPECT_EQ(TSFileSystemNode::fsNodeForPath("~"), home);
}

TEST_F(TSFileSystemNodeTest, LinkLoopGivesNothing)
{
    ASSERT_EQ(symlink("q", qPrintable(root + "/p")), 0);
    ASSERT_EQ(symlink("p", qPrintable(root + "/q")), 0);
    const auto p = TSFileSystemNode::fsNodeForPath(root + "/p");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->resolvedFSNode(), nullptr);
    EXPECT_EQ(TSFileSystemNode::fsNodeForPath(root + "/p/x"), nullptr);
}

TEST(TSFileSystemNode, CreatedNodesAndDescriptions)
{
    EXPECT_TRUE(std::dynamic_pointer_cast<TSFileSystemDirectoryNode>(_TSCreateFSNode("d", 4)));
    EXPECT_TRUE(std::dynamic_pointer_cast<TSFileSystemSymbolicLinkNode>(_TSCreateFSNode("l", 10)));
    const auto plain = _TSCreateFSNode("p", 0);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(std::dynamic_pointer_cast<TSFileSystemDirectoryNode>(plain));
    EXPECT_EQ(_TSCreateFSNode("bad", 3), nullptr);
    EXPECT_EQ(plain->subnodes(), std::nullopt);

    struct stat st = {};
    st.st_mode = S_IFREG | 04755;
    st.st_mtime = 978307200 + 10;
    st.st_size = 0x100000005LL;
    const auto file = _TSCreateFSNode("f", 8, &st);
    EXPECT_EQ(file->modificationTime(), 10.0);
    EXPECT_EQ(file->permissions(), 04755);
    EXPECT_EQ(std::dynamic_pointer_cast<TSFileSystemFileNode>(file)->fileSize(), 5u);
    EXPECT_TRUE(file->description().startsWith("<TSFileSystemFileNode:0x"));
    EXPECT_TRUE(file->description().endsWith(":'f'>"));
}

} // namespace

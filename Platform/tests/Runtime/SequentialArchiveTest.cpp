#include "Runtime/SequentialArchive.h"

#include "Runtime/Exception.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

class Node : public Platform::SequentialCodable {
public:
    QString name;
    std::shared_ptr<Node> left, right;
    int32_t versionRead = 0;
    QString archiveClassName() const override { return QStringLiteral("TestNode"); }
    int32_t archiveClassVersion() const override { return 3; }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override
    {
        coder.encodeString(name);
        coder.encodeObject(left.get());
        coder.encodeObject(right.get());
    }
    static Platform::SequentialCodablePtr read(Platform::SequentialUnarchiver& coder)
    {
        auto node = std::make_shared<Node>();
        node->versionRead = coder.versionForClassName(QStringLiteral("TestNode"));
        node->name = coder.decodeString();
        node->left = std::dynamic_pointer_cast<Node>(coder.decodeObject());
        node->right = std::dynamic_pointer_cast<Node>(coder.decodeObject());
        return node;
    }
};

class Scalars : public Platform::SequentialCodable {
public:
    QString archiveClassName() const override { return QStringLiteral("TestScalars"); }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override
    {
        coder.encodeChar(-5);
        coder.encodeUnsignedChar(250);
        coder.encodeShort(-1234);
        coder.encodeUnsignedShort(65000);
        coder.encodeInt(std::numeric_limits<int32_t>::min());
        coder.encodeUnsignedLong(0xDEADBEEFu);
        coder.encodeLongLong(-1);
        coder.encodeUnsignedLongLong(0x8000000000000001ull);
        coder.encodeFloat(1.5f);
        coder.encodeDouble(-2.25);
        coder.encodeBytes(QByteArray("\x00\x01", 2));
        coder.encodeString(QStringLiteral("\u00e9t\u00e9"));
    }
    static Platform::SequentialCodablePtr read(Platform::SequentialUnarchiver& coder)
    {
        EXPECT_EQ(coder.decodeChar(), -5);
        EXPECT_EQ(coder.decodeUnsignedChar(), 250);
        EXPECT_EQ(coder.decodeShort(), -1234);
        EXPECT_EQ(coder.decodeUnsignedShort(), 65000);
        EXPECT_EQ(coder.decodeInt(), std::numeric_limits<int32_t>::min());
        EXPECT_EQ(coder.decodeUnsignedInt(), 0xDEADBEEFu); // "L" and "I" are the same width
        EXPECT_EQ(coder.decodeLongLong(), -1);
        EXPECT_EQ(coder.decodeUnsignedLongLong(), 0x8000000000000001ull);
        EXPECT_EQ(coder.decodeFloat(), 1.5f);
        EXPECT_EQ(coder.decodeDouble(), -2.25);
        EXPECT_EQ(coder.decodeBytes(), QByteArray("\x00\x01", 2));
        EXPECT_EQ(coder.decodeString(), QStringLiteral("\u00e9t\u00e9"));
        EXPECT_TRUE(coder.isAtEnd());
        return std::make_shared<Scalars>();
    }
};

void registerTestClasses()
{
    Platform::registerSequentialClass(QStringLiteral("TestNode"), &Node::read);
    Platform::registerSequentialClass(QStringLiteral("TestScalars"), &Scalars::read);
}

} // namespace

TEST(SequentialArchive, ScalarsRoundTrip)
{
    registerTestClasses();
    Scalars s;
    const QByteArray data = Platform::SequentialArchiver::archivedDataWithRootObject(&s);
    EXPECT_TRUE(data.startsWith("VSQA\x01"));
    EXPECT_TRUE(Platform::SequentialUnarchiver::unarchiveObjectWithData(data));
}

TEST(SequentialArchive, SharedObjectsStayShared)
{
    registerTestClasses();
    auto leaf = std::make_shared<Node>();
    leaf->name = QStringLiteral("leaf");
    Node root;
    root.name = QStringLiteral("root");
    root.left = leaf;
    root.right = leaf;
    auto back = std::dynamic_pointer_cast<Node>(
        Platform::SequentialUnarchiver::unarchiveObjectWithData(Platform::SequentialArchiver::archivedDataWithRootObject(&root)));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, QStringLiteral("root"));
    EXPECT_EQ(back->versionRead, 3);
    ASSERT_TRUE(back->left);
    EXPECT_EQ(back->left->name, QStringLiteral("leaf"));
    EXPECT_EQ(back->left, back->right);
    EXPECT_FALSE(back->left->left);

    EXPECT_FALSE(Platform::SequentialUnarchiver::unarchiveObjectWithData(
        Platform::SequentialArchiver::archivedDataWithRootObject(nullptr)));
}

TEST(SequentialArchive, ReadersMustAskForTheWrittenType)
{
    class Writer : public Platform::SequentialCodable {
    public:
        QString archiveClassName() const override { return QStringLiteral("TestMismatch"); }
        void encodeWithCoder(Platform::SequentialArchiver& coder) const override { coder.encodeUnsignedLongLong(1); }
    } writer;
    Platform::registerSequentialClass(QStringLiteral("TestMismatch"), [](Platform::SequentialUnarchiver& coder) {
        coder.decodeUnsignedLong(); // wrong width
        return Platform::SequentialCodablePtr();
    });
    const QByteArray data = Platform::SequentialArchiver::archivedDataWithRootObject(&writer);
    try {
        Platform::SequentialUnarchiver::unarchiveObjectWithData(data);
        FAIL() << "no exception";
    } catch (const Platform::Exception& e) {
        EXPECT_EQ(e.name(), Platform::kInconsistentArchiveException);
        EXPECT_TRUE(e.reason().contains(QStringLiteral("'L' expected, 'Q' found"))) << e.reason().toStdString();
    }
}

TEST(SequentialArchive, HostileDataIsRefused)
{
    registerTestClasses();
    Node root;
    root.name = QStringLiteral("root");
    root.left = std::make_shared<Node>();
    const QByteArray good = Platform::SequentialArchiver::archivedDataWithRootObject(&root);
    // Every truncation fails cleanly.
    for (qsizetype cut = 0; cut < good.size(); ++cut)
        EXPECT_THROW(Platform::SequentialUnarchiver::unarchiveObjectWithData(good.left(cut)), Platform::Exception);
    // Every single-byte corruption either reads or fails cleanly, never crashes.
    for (qsizetype i = 0; i < good.size(); ++i) {
        for (uint8_t v : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x7F)}) {
            QByteArray bad = good;
            bad[i] = char(v);
            try {
                Platform::SequentialUnarchiver::unarchiveObjectWithData(bad);
            } catch (const Platform::Exception&) {
            }
        }
    }
    // Unregistered class names are never created.
    QByteArray unknown = good;
    unknown.replace(QByteArray("TestNode"), QByteArray("TestNodX"));
    EXPECT_THROW(Platform::SequentialUnarchiver::unarchiveObjectWithData(unknown), Platform::Exception);
}

TEST(SequentialArchive, DeepNestingIsBounded)
{
    registerTestClasses();
    // Built as bytes from the inside out: well-formed objects nested deeper than any model graph.
    auto be32 = [](uint32_t v) {
        return QByteArray(1, char(v >> 24)) + char(v >> 16) + char(v >> 8) + char(v);
    };
    const QByteArray emptyName = QByteArray("$") + QByteArray(4, 0);
    const QByteArray nil("@\0", 2);
    auto record = [&](uint32_t index, const QByteArray& body) {
        return QByteArray("@\x01", 2) + be32(index) + QByteArray("\0\x08", 2) + QByteArray("TestNode") + be32(3) +
               be32(uint32_t(body.size())) + body;
    };
    auto nested = [&](int depth) {
        QByteArray body = emptyName + nil + nil;
        QByteArray rec;
        for (int i = depth - 1; i >= 0; --i) {
            rec = record(uint32_t(i), body);
            body = emptyName + rec + nil;
        }
        return QByteArray("VSQA\x01", 5) + rec;
    };
    EXPECT_TRUE(Platform::SequentialUnarchiver::unarchiveObjectWithData(nested(100)));
    const QByteArray data = nested(2000);
    EXPECT_THROW(Platform::SequentialUnarchiver::unarchiveObjectWithData(data), Platform::Exception);
}

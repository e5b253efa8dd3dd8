#include "Utilities/QAVAdditions.h"

#include "Runtime/Log.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace QAVAdditions;

TEST(QAVAdditionsPaths, RelativePaths)
{
    struct Case {
        const char* path;
        const char* base;
        const char* expected; // nullptr: none
    } cases[] = {
        {"/a/b/c", "/a/d", "../b/c"},
        {"/x/y", "/a/b", "/x/y"},          // only the root shared: unchanged
        {"/a/b/c", "/a/b", "c"},
        {"/a/b", "/a/b/c/d", "../.."},
        {"c/d", "/a/b", "/a/b/c/d"},       // relative receiver joined to the base
        {"/a/b", "a/b", nullptr},          // relative base: none
        {"/a/b/c", "/a/./d/", "../b/c"},  // the base is cleaned first
    };
    for (const Case& c : cases) {
        const auto got = stringRelativeToPath(QString::fromUtf8(c.path), QString::fromUtf8(c.base));
        if (!c.expected)
            EXPECT_FALSE(got.has_value()) << c.path << " vs " << c.base;
        else
            EXPECT_EQ(got.value_or("<none>").toStdString(), c.expected) << c.path << " vs " << c.base;
    }
}

TEST(QAVAdditionsPaths, InsertingCountAndUniquePath)
{
    EXPECT_EQ(stringByInsertingCountAfterName("/m/name.ext", 2), "/m/name 2.ext");
    EXPECT_EQ(stringByInsertingCountAfterName("/m/a.tar.gz", 3), "/m/a 3.tar.gz"); // before the first dot
    EXPECT_EQ(stringByInsertingCountAfterName("noext", 1), "noext 1");
    EXPECT_EQ(stringByInsertingCountAfterName("/m/.hidden", 1), "");

    QTemporaryDir dir;
    const QString movie = dir.filePath("Movie.mov");
    EXPECT_EQ(uniquePath(movie), movie); // nothing there yet
    QFile(movie).open(QIODevice::WriteOnly);
    EXPECT_EQ(uniquePath(movie), dir.filePath("Movie 1.mov"));
    QFile(dir.filePath("Movie 1.mov")).open(QIODevice::WriteOnly);
    EXPECT_EQ(uniquePath(movie), dir.filePath("Movie 2.mov"));
    EXPECT_EQ(uniquePath(dir.path() + "/./Movie.mov"), dir.filePath("Movie 2.mov"));
}

TEST(QAVAdditionsPaths, ModificationDates)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("f");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1000000000, Qt::UTC);
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    f.close();
    EXPECT_EQ(lastModifiedDateAtPath(file), when);
    EXPECT_FALSE(lastModifiedDateAtPath(dir.filePath("missing")).has_value());
    EXPECT_FALSE(lastModifiedDateAtPath(QString()).has_value());
}

TEST(QAVAdditionsStrings, NumericCaseInsensitiveCompare)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"Track 2", "track 10", -1}, {"track 10", "Track 2", 1}, {"ABC", "abc", 0},
        {"a007", "a7", 0},           {"a7b", "a7c", -1},         {"x", "x1", -1},
        {"9", "10", -1},             {"file99z", "file100a", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(numericCaseInsensitiveCompare(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(QAVAdditionsStrings, HexAndBooleans)
{
    struct Case {
        const char* text;
        uint32_t value;
    } cases[] = {{"$1F", 31}, {"$", 0}, {"1f", 31}, {"$zz", 0}, {"", 0}, {"$FFFFFFFF", 0xFFFFFFFFu}};
    for (const Case& c : cases)
        EXPECT_EQ(hexIntValue(QString(c.text)), c.value) << c.text;
    QLineEdit field;
    setHexIntValue(&field, 255);
    EXPECT_EQ(field.text(), "$ff");
    EXPECT_EQ(hexIntValue(&field), 255u);

    EXPECT_EQ(stringForBool(true), "YES");
    EXPECT_TRUE(boolValue("YES"));
    EXPECT_FALSE(boolValue("yes"));
    EXPECT_EQ(stringOrNil(QString()), "nil");
    EXPECT_EQ(stringOrNil(""), "");
}

TEST(QAVAdditionsLists, StableSortWithPredicateAndMissingValues)
{
    struct Item {
        QString name;
        std::optional<int> rank;
        bool pinned;
    };
    const std::vector<Item> items{{"a", 3, false}, {"b", std::nullopt, false}, {"c", 1, true},
                                  {"d", 1, false}, {"e", 2, true},            {"f", 1, false}};
    const std::function<int(const int&, const int&)> cmp = [](const int& x, const int& y) { return (x > y) - (x < y); };
    const std::function<std::optional<int>(const Item&)> rank = [](const Item& i) { return i.rank; };
    const std::function<bool(const Item&)> pinned = [](const Item& i) { return i.pinned; };

    auto names = [](const std::vector<Item>& v) {
        QString s;
        for (const Item& i : v)
            s += i.name;
        return s.toStdString();
    };
    // Pinned first in their old order (c before e although e's rank is higher), then by rank with
    // d before f (equal ranks keep their order), the missing rank last.
    EXPECT_EQ(names(stableSortedArray<Item, int>(items, cmp, rank, pinned)), "cedfab");
    EXPECT_EQ(names(stableSortedArray<Item, int>(items, cmp, rank)), "cdfeab");
    // Descending reverses the three rules but keeps equal items in their order.
    EXPECT_EQ(names(stableSortedArray<Item, int>(items, cmp, rank, nullptr, false)), "baecdf");
    EXPECT_TRUE((stableSortedArray<Item, int>({}, cmp, rank)).empty());
}

TEST(QAVAdditionsWidgets, RecursiveEnableLeavesScrollBars)
{
    QWidget top;
    auto* layout = new QVBoxLayout(&top);
    auto* button = new QPushButton(&top);
    auto* bar = new QScrollBar(&top);
    layout->addWidget(button);
    layout->addWidget(bar);
    recursiveSetEnabled(&top, false);
    EXPECT_FALSE(top.isEnabled());
    EXPECT_TRUE(button->testAttribute(Qt::WA_ForceDisabled));
    EXPECT_FALSE(bar->testAttribute(Qt::WA_ForceDisabled)); // not disabled itself
}

TEST(QAVAdditionsWidgets, RowToCenter)
{
    // 10 visible rows from row 20 of 100.
    EXPECT_EQ(rowToScrollToCenter(5, 20, 10, 100), 1);   // above: 5 - (5 - 1)
    EXPECT_EQ(rowToScrollToCenter(2, 20, 10, 100), 0);   // not below row 0
    EXPECT_EQ(rowToScrollToCenter(40, 20, 10, 100), 45); // below: 40 + 5
    EXPECT_EQ(rowToScrollToCenter(97, 20, 10, 100), 99); // not past the last row
    EXPECT_EQ(rowToScrollToCenter(25, 20, 10, 100), 25); // visible: itself
    EXPECT_EQ(rowToScrollToCenter(5, 20, 9, 100), 1);    // ceil(9 / 2) - 1 = 4
}

namespace {
class ShellThing : public NSObjectQAVAdditions {
public:
    QString className() const override { return QStringLiteral("VEZIDocumentController"); }
};
} // namespace

TEST(QAVAdditionsTexts, ClassScopedTexts)
{
    ShellThing thing;
    EXPECT_EQ(thing.classScopedKey("clearMenu"), "VEZIDocumentControllerClearMenu");
    EXPECT_EQ(thing.localizedStringForKey("clearMenu"), "Clear Menu");
    // The text is a format: "%@" places are filled, in order or by position.
    EXPECT_EQ(thing.localizedStringForFormatKey("cannotOpenIntoProject", {"a.par", "why"}),
              "\"a.par\" cannot be opened into a project: why");

    QStringList lines;
    auto old = Platform::setLogSink([&](const QString& line) { lines << line; });
    EXPECT_EQ(thing.localizedStringForKey("nothingHere"), "VEZIDocumentControllerNothingHere");
    EXPECT_EQ(thing.localizedStringForFormatKey("nothingHere", {"x"}), "VEZIDocumentControllerNothingHere");
    Platform::setLogSink(old);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().contains("no localization for VEZIDocumentControllerNothingHere in AppGeneral"));
}

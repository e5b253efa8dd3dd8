// Helpers the interface adds to Qt's strings, paths, lists, files, widgets and colours, and the
// class-scoped localised texts every interface class has. Main thread only (the sort keeps no
// shared state, so it is also safe elsewhere).
//
//   QAVAdditions::stringRelativeToPath("/a/b/c", "/a/d");          // "../b/c"
//   QAVAdditions::uniquePath("/m/Movie.mov");                       // "/m/Movie 1.mov" when taken
//   QAVAdditions::numericCaseInsensitiveCompare("Track 2", "track 10") < 0
#pragma once

#include <QColor>
#include <QDateTime>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QTabWidget;
class QTableView;
class QWidget;

namespace QAVAdditions {

// ---- Strings ----
QString stringForBool(bool value);                 // "YES" / "NO"
QString stringOrNil(const QString& string);        // "nil" for a null string
bool boolValue(const QString& string);             // equals "YES"
bool containsSubString(const QString& string, const QString& part);
// Case ignored, runs of digits compared by their value: "Track 2" < "track 10". Answers -1, 0, 1.
int numericCaseInsensitiveCompare(const QString& a, const QString& b);
// "dir/name.ext" with " n" after the part of the last component before its first dot:
// "dir/name n.ext". An empty first part gives the empty string.
QString stringByInsertingCountAfterName(const QString& path, int n);
// None when the cleaned base is not absolute; an absolute path relative to the base (unchanged
// when only the root is shared); a relative path joined to the base.
std::optional<QString> stringRelativeToPath(const QString& path, const QString& base);
QString _absolutePathRelativeToAbsolutePath(const QString& path, const QString& base);

// ---- Hexadecimal values of text fields ("$1F") ----
QString hexString(uint32_t value);                 // "$%x"
uint32_t hexIntValue(const QString& text);         // "$1F" -> 31; a lone "$" or junk -> 0
void setHexIntValue(QLineEdit* field, uint32_t value);
uint32_t hexIntValue(const QLineEdit* field);

// ---- Files ----
// The modification time (whole seconds) of the cleaned path; none for an empty path or when the
// file's status cannot be read.
std::optional<QDateTime> lastModifiedDateAtPath(const QString& path);
// The cleaned path when nothing is there, else the first free "name n.ext" (n = 1, 2, ...).
QString uniquePath(const QString& path);
// Links resolved; the path itself when it cannot be resolved.
QString stringByResolvingAliasesInPath(const QString& path);

// ---- Lists ----
// Stable merge sort. With a predicate the items it holds for come first (in their order); then
// by compare of value(item) (or the item itself) where both values are present; a missing value
// sorts after a present one. Descending reverses all three rules.
template <class T, class V = T>
std::vector<T> stableSortedArray(const std::vector<T>& items,
                                 const std::function<int(const V&, const V&)>& compare,
                                 const std::function<std::optional<V>(const T&)>& value = nullptr,
                                 const std::function<bool(const T&)>& subarrayPredicate = nullptr,
                                 bool ascending = true)
{
    const int order = ascending ? 1 : -1;
    auto cmp = [&](const T& a, const T& b) -> int {
        if (subarrayPredicate) {
            const bool pa = subarrayPredicate(a), pb = subarrayPredicate(b);
            if (pa)
                return pb ? 0 : -order;
            if (pb)
                return order;
        }
        std::optional<V> va, vb;
        if (value) {
            va = value(a);
            vb = value(b);
        } else {
            if constexpr (std::is_convertible_v<T, V>) {
                va = V(a);
                vb = V(b);
            }
        }
        if (!va && !vb)
            return 0;
        if (!va)
            return order;
        if (!vb)
            return -order;
        return order * compare(*va, *vb);
    };
    std::vector<T> sorted = items;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const T& a, const T& b) { return cmp(a, b) < 0; });
    return sorted;
}

// ---- Widgets ----
// Sends setEnabled to every child widget (last to first), then to the widget; scroll bars stay.
void recursiveSetEnabled(QWidget* widget, bool enabled);
// The tab whose objectName is the identifier; -1 when none.
int tabViewItemWithIdentifier(const QTabWidget* tabs, const QString& identifier);
// The row to scroll to so that row comes near the middle of `visible` rows starting at `first`
// (rows 0 .. rowCount - 1).
int rowToScrollToCenter(int row, int first, int visible, int rowCount);
void scrollRowToCenter(QTableView* table, int row);
// The outer size of the table's scroll area for n rows of content `width` wide.
QSize scrollViewSizeForNumberRows(const QTableView* table, int rows, int width);
// {"columns": [{"identifier", "width"}...]} in column order; the identifier is the header text.
QVariantMap geometryConfigurationDictionary(const QTableView* table);
void takeGeometryConfigurationFromDictionary(QTableView* table, const QVariantMap& dict);
// Drops pending key presses and releases addressed to the window or its children.
void discardQueuedKeyEvents(QWidget* window);

// ---- Colours ----
QColor invalidTextColor();
QColor connectionLineColor();
QColor menuCornerBackgroundColor();

} // namespace QAVAdditions

// Class-scoped texts: a class's text for a key comes from its string table (by default
// "AppGeneral" of the interface's bundle) under "<ClassName><Key>" (the key's first letter
// upper-cased). Interface classes derive from it and answer their class name.
class NSObjectQAVAdditions {
public:
    virtual ~NSObjectQAVAdditions() = default;
    virtual QString className() const = 0;
    virtual QString localizationStringTableName() const { return QStringLiteral("AppGeneral"); }
    virtual QString displayName() const { return QString(""); }

    QString classScopedKey(const QString& key) const;
    // The text; when the table has none, one line is logged and the class-scoped key is answered.
    QString _localizedStringForClassScopedKey(const QString& key) const;
    QString localizedStringForKey(const QString& key) const;
    // The text used as a format ("%@", "%1$@", "%d" ...) with the arguments; without a text the
    // class-scoped key itself.
    QString localizedStringForFormatKey(const QString& key, const QStringList& arguments) const;
};

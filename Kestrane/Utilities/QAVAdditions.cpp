#include "Utilities/QAVAdditions.h"

#include "Runtime/Bundle.h"
#include "Runtime/Format.h"
#include "Runtime/Log.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QWidget>

#include <sys/stat.h>

namespace QAVAdditions {

QString stringForBool(bool value)
{
    return value ? QStringLiteral("YES") : QStringLiteral("NO");
}

QString stringOrNil(const QString& string)
{
    return string.isNull() ? QStringLiteral("nil") : string;
}

bool boolValue(const QString& string)
{
    return string == QLatin1String("YES");
}

bool containsSubString(const QString& string, const QString& part)
{
    return string.contains(part);
}

int numericCaseInsensitiveCompare(const QString& a, const QString& b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            // Compare the runs by value: skip leading zeros, then the longer run is larger, then
            // the first differing digit decides.
            qsizetype si = i, sj = j;
            while (si < a.size() && a[si] == u'0')
                ++si;
            while (sj < b.size() && b[sj] == u'0')
                ++sj;
            qsizetype ei = si, ej = sj;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            if (ei - si != ej - sj)
                return ei - si < ej - sj ? -1 : 1;
            for (qsizetype k = 0; k < ei - si; ++k)
                if (a[si + k] != b[sj + k])
                    return a[si + k] < b[sj + k] ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

QString stringByInsertingCountAfterName(const QString& path, int n)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString dir = path.left(slash + 1);
    const QString last = path.mid(slash + 1);
    const qsizetype dot = last.indexOf(u'.');
    const QString first = dot < 0 ? last : last.left(dot);
    if (first.isEmpty())
        return QString("");
    const QString rest = dot < 0 ? QString() : last.mid(dot);
    return dir + Platform::stringWithFormat(QStringLiteral("%@ %d"), first, n) + rest;
}

namespace {
QStringList components(const QString& path)
{
    // "/" is the first component of an absolute path, as the platform's path components are.
    QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    if (path.startsWith(u'/'))
        parts.prepend(QStringLiteral("/"));
    return parts;
}
} // namespace

QString _absolutePathRelativeToAbsolutePath(const QString& path, const QString& base)
{
    const QStringList mine = components(path);
    const QStringList theirs = components(base);
    qsizetype common = 0;
    while (common < mine.size() && common < theirs.size() && mine[common] == theirs[common])
        ++common;
    const qsizetype ups = theirs.size() - common;
    if (ups >= theirs.size() - 1)
        return path; // only the root is shared: a relative path would say nothing useful
    QStringList result;
    for (qsizetype k = 0; k < ups; ++k)
        result << QStringLiteral("..");
    result << mine.mid(common);
    return result.join(u'/');
}

std::optional<QString> stringRelativeToPath(const QString& path, const QString& base)
{
    const QString cleanBase = QDir::cleanPath(base);
    if (!cleanBase.startsWith(u'/'))
        return std::nullopt;
    if (path.startsWith(u'/'))
        return _absolutePathRelativeToAbsolutePath(path, cleanBase);
    return QDir::cleanPath(cleanBase + u'/' + path);
}

QString hexString(uint32_t value)
{
    return Platform::stringWithFormat(QStringLiteral("$%x"), value);
}

uint32_t hexIntValue(const QString& text)
{
    QString digits = text;
    if (digits.size() > 1 && digits.startsWith(u'$'))
        digits.remove(0, 1);
    bool ok = false;
    const uint32_t value = digits.toUInt(&ok, 16);
    return ok ? value : 0;
}

void setHexIntValue(QLineEdit* field, uint32_t value)
{
    field->setText(hexString(value));
}

uint32_t hexIntValue(const QLineEdit* field)
{
    return hexIntValue(field->text());
}

std::optional<QDateTime> lastModifiedDateAtPath(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    struct stat info {};
    if (::stat(QFile::encodeName(QDir::cleanPath(path)).constData(), &info) != 0)
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(qint64(info.st_mtime), Qt::UTC);
}

QString uniquePath(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    if (!QFileInfo::exists(clean) && !QFileInfo(clean).isSymLink())
        return clean;
    for (int n = 1;; ++n) {
        const QString candidate = stringByInsertingCountAfterName(clean, n);
        if (candidate.isEmpty())
            return candidate;
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}

QString stringByResolvingAliasesInPath(const QString& path)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? QString(path) : resolved;
}

void recursiveSetEnabled(QWidget* widget, bool enabled)
{
    if (!widget)
        return;
    const QList<QWidget*> children = widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (qsizetype k = children.size() - 1; k >= 0; --k)
        recursiveSetEnabled(children[k], enabled);
    if (!qobject_cast<QScrollBar*>(widget))
        widget->setEnabled(enabled);
}

int tabViewItemWithIdentifier(const QTabWidget* tabs, const QString& identifier)
{
    for (int k = 0; k < tabs->count(); ++k)
        if (tabs->widget(k) && tabs->widget(k)->objectName() == identifier)
            return k;
    return -1;
}

int rowToScrollToCenter(int row, int first, int visible, int rowCount)
{
    if (row < first)
        return std::max(0, row - ((visible + 1) / 2 - 1));
    if (row >= first + visible)
        return std::min(rowCount - 1, row + visible / 2);
    return row;
}

void scrollRowToCenter(QTableView* table, int row)
{
    const int first = table->rowAt(0);
    const int last = table->rowAt(table->viewport()->height() - 1);
    const int rows = table->model() ? table->model()->rowCount() : 0;
    const int visible = first < 0 ? 0 : (last < 0 ? rows : last + 1) - first;
    const int target = rowToScrollToCenter(row, std::max(first, 0), visible, rows);
    if (table->model() && target >= 0)
        table->scrollTo(table->model()->index(target, 0));
}

QSize scrollViewSizeForNumberRows(const QTableView* table, int rows, int width)
{
    const int rowHeight = table->verticalHeader()->defaultSectionSize();
    const int header = table->horizontalHeader()->isVisible() ? table->horizontalHeader()->sizeHint().height() : 0;
    const int frame = 2 * table->frameWidth();
    return QSize(width + frame, rows * rowHeight + header + frame);
}

QVariantMap geometryConfigurationDictionary(const QTableView* table)
{
    QVariantList columns;
    const QAbstractItemModel* model = table->model();
    const int count = model ? model->columnCount() : 0;
    for (int c = 0; c < count; ++c) {
        columns << QVariantMap{{QStringLiteral("identifier"), model->headerData(c, Qt::Horizontal).toString()},
                               {QStringLiteral("width"), double(table->columnWidth(c))}};
    }
    return {{QStringLiteral("columns"), columns}};
}

void takeGeometryConfigurationFromDictionary(QTableView* table, const QVariantMap& dict)
{
    const QAbstractItemModel* model = table->model();
    if (!model)
        return;
    for (const QVariant& entry : dict.value(QStringLiteral("columns")).toList()) {
        const QVariantMap column = entry.toMap();
        const QString identifier = column.value(QStringLiteral("identifier")).toString();
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == identifier)
                table->setColumnWidth(c, int(column.value(QStringLiteral("width")).toDouble()));
    }
}

namespace {
// Swallows key events addressed to a window while the posted events are flushed.
class KeyDiscarder : public QObject {
public:
    explicit KeyDiscarder(QWidget* window) : m_window(window) {}
    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        auto* widget = qobject_cast<QWidget*>(target);
        return widget && (widget == m_window || m_window->isAncestorOf(widget));
    }

private:
    QWidget* m_window;
};
} // namespace

void discardQueuedKeyEvents(QWidget* window)
{
    if (!window)
        return;
    KeyDiscarder discarder(window);
    qApp->installEventFilter(&discarder);
    QCoreApplication::sendPostedEvents();
    qApp->removeEventFilter(&discarder);
}

QColor invalidTextColor()
{
    return QColor(204, 20, 36);
}

QColor connectionLineColor()
{
    return QColor(192, 195, 200);
}

QColor menuCornerBackgroundColor()
{
    return QColor(194, 200, 212);
}

} // namespace QAVAdditions

QString NSObjectQAVAdditions::classScopedKey(const QString& key) const
{
    QString scoped = key;
    if (!scoped.isEmpty())
        scoped[0] = scoped[0].toUpper();
    return className() + scoped;
}

QString NSObjectQAVAdditions::_localizedStringForClassScopedKey(const QString& key) const
{
    const QString table = localizationStringTableName();
    const Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Kestrane"));
    if (!bundle.hasLocalizedString(key, table)) {
        Platform::systemLogFormat(QStringLiteral("%@: no localization for %@ in %@"), className(), key, table);
        return key;
    }
    return bundle.localizedString(key, QString(""), table);
}

QString NSObjectQAVAdditions::localizedStringForKey(const QString& key) const
{
    return _localizedStringForClassScopedKey(classScopedKey(key));
}

QString NSObjectQAVAdditions::localizedStringForFormatKey(const QString& key, const QStringList& arguments) const
{
    const QString scoped = classScopedKey(key);
    const QString format = _localizedStringForClassScopedKey(scoped);
    if (format == scoped)
        return scoped;
    Platform::FormatArgList args;
    for (const QString& a : arguments)
        args.emplace_back(a);
    return Platform::formatString(format, args);
}

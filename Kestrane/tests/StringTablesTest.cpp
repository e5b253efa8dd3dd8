// Every text that the program looks up by a fixed key is in its string table. The keys are collected
// from the sources themselves: calls of Bundle::localizedString, and of the small helpers that wrap it
// ("static QString text(const char* key) { return bundle.localizedString(key, …, "Table"); }"), with the
// key written out, chosen by a condition, assigned to a local, or taken from a list of keys. A missing
// entry shows the user the raw key (or nothing), so each one fails here with the place that asks for it.
#include "WorkspaceTestSupport.h"

#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDAssetHierarchicalChoiceLists.h"
#include "DataObjects/Tarnelobject.h"
#include "CoreUtils/ToolSupport/ErrorTable.h"
#include "Runtime/Bundle.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <optional>

#ifndef VANTARO_SOURCE_DIR
#error "VANTARO_SOURCE_DIR must name the source tree"
#endif

namespace {

struct Lookup {
    QString place; // file:line
    QString bundle;
    QString table;
    QString key;
    int formatArguments = -1; // the arguments of the format call whose text the lookup is; -1 outside one
};

// The text with comments blanked out (line breaks kept, so positions keep their line numbers); string,
// character and raw string literals stay as they are.
QString withoutComments(const QString& s)
{
    QString out = s;
    const qsizetype n = s.size();
    qsizetype i = 0;
    auto blank = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to && k < n; ++k)
            if (out[k] != QLatin1Char('\n'))
                out[k] = QLatin1Char(' ');
    };
    while (i < n) {
        const QChar c = s[i];
        if (c == QLatin1Char('R') && i + 1 < n && s[i + 1] == QLatin1Char('"') &&
            (i == 0 || !(s[i - 1].isLetterOrNumber() || s[i - 1] == QLatin1Char('_')))) {
            const qsizetype open = s.indexOf(QLatin1Char('('), i + 2);
            if (open < 0)
                break;
            const QString close = QLatin1Char(')') + s.mid(i + 2, open - i - 2) + QLatin1Char('"');
            const qsizetype end = s.indexOf(close, open);
            i = end < 0 ? n : end + close.size();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype j = i + 1;
            while (j < n && s[j] != c && s[j] != QLatin1Char('\n'))
                j += s[j] == QLatin1Char('\\') ? 2 : 1;
            i = j + 1;
        } else if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('/')) {
            qsizetype j = s.indexOf(QLatin1Char('\n'), i);
            j = j < 0 ? n : j;
            blank(i, j);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            qsizetype j = s.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            blank(i, j);
            i = j;
        } else {
            ++i;
        }
    }
    return out;
}

// The arguments of the call whose opening parenthesis is at open (split at top-level commas).
std::optional<QStringList> argumentsAt(const QString& s, qsizetype open)
{
    QStringList args;
    int depth = 0;
    qsizetype start = open + 1;
    for (qsizetype j = open; j < s.size(); ++j) {
        const QChar c = s[j];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            ++j;
            while (j < s.size() && s[j] != c)
                j += s[j] == QLatin1Char('\\') ? 2 : 1;
        } else if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
            ++depth;
        } else if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
            if (--depth == 0) {
                args << s.mid(start, j - start).trimmed();
                return args;
            }
        } else if (c == QLatin1Char(',') && depth == 1) {
            args << s.mid(start, j - start).trimmed();
            start = j + 1;
        }
    }
    return std::nullopt;
}

QString unescaped(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text[++i];
            out += next == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : next == QLatin1Char('t') ? QChar(QLatin1Char('\t')) : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The string of a literal argument ("x", QStringLiteral("x"), QLatin1String("x") …).
std::optional<QString> literal(const QString& arg)
{
    static const QRegularExpression re(QStringLiteral(
        R"re(^\s*(?:QStringLiteral|QLatin1String|QLatin1StringView|QString::fromLatin1|QString::fromUtf8|QString)?\s*\(?\s*u?"((?:[^"\\]|\\.)*)"\s*\)?\s*$)re"));
    const QRegularExpressionMatch m = re.match(arg);
    if (!m.hasMatch())
        return std::nullopt;
    return unescaped(m.captured(1));
}

// The expression inside a conversion wrapper: QString::fromLatin1(key) → key.
QString unwrapped(QString expr)
{
    static const QRegularExpression re(QStringLiteral(
        R"re(^\s*(?:QString::fromLatin1|QString::fromUtf8|QLatin1String|QLatin1StringView|QString|QStringView)\s*\((.*)\)\s*$)re"));
    for (;;) {
        const QRegularExpressionMatch m = re.match(expr);
        if (!m.hasMatch() || m.captured(1).contains(QLatin1Char('"')))
            return expr.trimmed();
        expr = m.captured(1);
    }
}

bool isIdentifier(const QString& s)
{
    static const QRegularExpression re(QStringLiteral(R"re(^[A-Za-z_]\w*$)re"));
    return re.match(s).hasMatch();
}

// "cond ? a : b" at the top level of the expression → {a, b}.
std::optional<std::pair<QString, QString>> splitTernary(const QString& e)
{
    int depth = 0;
    qsizetype question = -1;
    int nested = 0;
    for (qsizetype j = 0; j < e.size(); ++j) {
        const QChar c = e[j];
        if (c == QLatin1Char('"')) {
            ++j;
            while (j < e.size() && e[j] != QLatin1Char('"'))
                j += e[j] == QLatin1Char('\\') ? 2 : 1;
        } else if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
            ++depth;
        } else if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
            --depth;
        } else if (depth == 0 && c == QLatin1Char('?')) {
            if (question < 0)
                question = j;
            else
                ++nested;
        } else if (depth == 0 && c == QLatin1Char(':') && question >= 0) {
            if (j + 1 < e.size() && e[j + 1] == QLatin1Char(':')) {
                ++j;
                continue;
            }
            if (nested-- == 0)
                return std::make_pair(e.mid(question + 1, j - question - 1), e.mid(j + 1));
        }
    }
    return std::nullopt;
}

struct Function {
    QString name;
    QStringList parameters;
    qsizetype bodyStart = 0;
};

// The function or lambda whose body encloses pos (the nearest head before it).
std::optional<Function> enclosingFunction(const QString& s, qsizetype pos)
{
    static const QRegularExpression head(QStringLiteral(
        R"re((?:\b(\w+)\s*=\s*\[[^\]]*\]|\b(\w+))\s*\(([^()]*(?:\([^()]*\)[^()]*)*)\)\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?(?:mutable\s*)?(?:->\s*[\w:<>&*\s]+?)?\s*\{)re"));
    static const QSet<QString> keywords{QStringLiteral("if"), QStringLiteral("for"), QStringLiteral("while"),
                                        QStringLiteral("switch"), QStringLiteral("catch"), QStringLiteral("return")};
    const qsizetype from = std::max<qsizetype>(0, pos - 6000);
    std::optional<Function> best;
    for (auto it = head.globalMatch(s.mid(from, pos - from)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        if (keywords.contains(name))
            continue;
        Function f;
        f.name = name;
        f.bodyStart = from + m.capturedEnd(0);
        for (const QString& p : m.captured(3).split(QLatin1Char(','))) {
            static const QRegularExpression last(QStringLiteral(R"re((\w+)\s*(?:=.*)?$)re"));
            f.parameters << last.match(p.trimmed()).captured(1);
        }
        best = f;
    }
    return best;
}

struct Helper {
    int keyIndex = 0;
    int tableIndex = -1; // -1: the table is fixed
    QString table;
    QString bundle;
    bool global = false; // defined in another file, whose header the caller includes
};

class SourceScan {
public:
    QList<Lookup> lookups;
    QStringList unresolved;

    // First pass: the helpers that each file defines. A helper of "X.cpp" that "X.h" declares is
    // used by the files that include "X.h".
    void collectHelpers(const QString& path)
    {
        QList<Lookup> ignoredLookups;
        QStringList ignoredUnresolved;
        std::swap(ignoredLookups, lookups);
        std::swap(ignoredUnresolved, unresolved);
        const QHash<QString, Helper> found = scan(path, QString(), {});
        std::swap(ignoredLookups, lookups);
        std::swap(ignoredUnresolved, unresolved);
        if (!path.endsWith(QLatin1String(".cpp")))
            return;
        QFile header(path.chopped(4) + QStringLiteral(".h"));
        if (!header.open(QIODevice::ReadOnly))
            return;
        const QString declarations = withoutComments(QString::fromUtf8(header.readAll()));
        for (const auto& [name, helper] : found.asKeyValueRange()) {
            if (name == QLatin1String("localizedString") ||
                !declarations.contains(QRegularExpression(QStringLiteral(R"re(\b%1\s*\()re").arg(name))))
                continue;
            Helper h = helper;
            h.global = true;
            m_global.append({QFileInfo(header.fileName()).fileName(), name, h});
        }
    }

    // Second pass: the lookups of fixed keys.
    void scanFile(const QString& path, const QString& place)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return;
        const QString text = QString::fromUtf8(f.readAll());
        QHash<QString, Helper> globals;
        for (const auto& [header, name, helper] : m_global)
            if (text.contains(QRegularExpression(QStringLiteral(R"re(#include\s*"[^"]*\b%1")re").arg(QRegularExpression::escape(header)))))
                globals.insert(name, helper);
        scan(path, place, globals);
    }

private:
    QHash<QString, Helper> scan(const QString& path, const QString& place, const QHash<QString, Helper>& globals)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        m_text = withoutComments(QString::fromUtf8(f.readAll()));
        m_place = place;
        m_constants.clear();
        static const QRegularExpression constant(QStringLiteral(
            R"re(\b(\w+)\s*(?:=|\{|\()\s*(?:QStringLiteral|QLatin1String|QLatin1StringView)?\s*\(?\s*"([^"]*)"\s*\)?\s*[;,})])re"));
        for (auto it = constant.globalMatch(m_text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            m_constants.insert(m.captured(1), m.captured(2));
        }
        QHash<QString, Helper> helpers = globals;
        helpers.insert(QStringLiteral("localizedString"), Helper{0, 2, QString(), QString()});
        QHash<QString, Helper> defined;
        QSet<QString> seen;
        for (bool changed = true; changed;) {
            changed = false;
            const QList<std::pair<QString, Helper>> current(helpers.keyValueBegin(), helpers.keyValueEnd());
            for (const auto& [name, helper] : current) {
                const QRegularExpression call(QStringLiteral(R"re((?<![\w])%1\s*\()re").arg(QRegularExpression::escape(name)));
                for (auto it = call.globalMatch(m_text); it.hasNext() && !changed;) {
                    const QRegularExpressionMatch m = it.next();
                    const qsizetype at = m.capturedStart(0);
                    // Another file's helper is not a member function of some object.
                    if (helper.global && at > 0 && (m_text[at - 1] == QLatin1Char('.') || m_text[at - 1] == QLatin1Char('>')))
                        continue;
                    if (std::optional<Helper> found = visitCall(name, helper, at, m.capturedEnd(0) - 1, seen))
                        if (const auto fn = enclosingFunction(m_text, at); fn && !helpers.contains(fn->name)) {
                            helpers.insert(fn->name, *found);
                            defined.insert(fn->name, *found);
                            changed = true;
                        }
                }
                if (changed)
                    break;
            }
        }
        return defined;
    }

    int lineOf(qsizetype pos) const { return int(m_text.left(pos).count(QLatin1Char('\n'))) + 1; }

    // The bundle named nearest before pos, else the first one named in the file.
    QString bundleAt(qsizetype pos) const
    {
        static const QRegularExpression named(QStringLiteral(R"re(Bundle::named\(\s*(?:QStringLiteral|QLatin1String)?\(?\s*"(\w+)")re"));
        QString found;
        for (auto it = named.globalMatch(m_text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (m.capturedStart(0) > pos && !found.isEmpty())
                break;
            found = m.captured(1);
        }
        return found;
    }

    // The keys an expression can stand for, when all of them are fixed in the source.
    std::optional<QStringList> keysOf(const QString& expression, const Function* function, qsizetype pos, int depth = 0) const
    {
        if (depth > 4)
            return std::nullopt;
        const QString e = unwrapped(expression);
        if (e == QLatin1String("nullptr"))
            return QStringList(); // a branch that looks nothing up
        if (const auto text = literal(e))
            return QStringList{*text};
        if (const auto branches = splitTernary(e)) {
            const auto a = keysOf(branches->first, function, pos, depth + 1);
            const auto b = keysOf(branches->second, function, pos, depth + 1);
            if (a && b)
                return *a + *b;
            return std::nullopt;
        }
        static const QRegularExpression element(QStringLiteral(R"re(^(\w+)\s*\[.*\]$)re"));
        if (const QRegularExpressionMatch m = element.match(e); m.hasMatch()) {
            // A key taken from a list: every literal of the list's initialiser.
            const QRegularExpression list(QStringLiteral(R"re(\b%1\s*\[[^\]]*\]\s*=\s*\{)re").arg(m.captured(1)));
            const QRegularExpressionMatch d = list.match(m_text);
            if (!d.hasMatch())
                return std::nullopt;
            const auto args = argumentsAt(m_text, d.capturedEnd(0) - 1);
            if (!args)
                return std::nullopt;
            QStringList keys;
            static const QRegularExpression quoted(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
            for (const QString& a : *args)
                for (auto it = quoted.globalMatch(a); it.hasNext();)
                    keys << unescaped(it.next().captured(1));
            return keys.isEmpty() ? std::nullopt : std::optional<QStringList>(keys);
        }
        if (!isIdentifier(e) || !function || function->parameters.contains(e))
            return std::nullopt;
        // A local: every value assigned to it in the function before the lookup.
        const QRegularExpression assignment(QStringLiteral(R"re(\b%1\s*=(?!=)\s*([^;]*);)re").arg(e));
        QStringList keys;
        for (auto it = assignment.globalMatch(m_text.mid(function->bodyStart, pos - function->bodyStart)); it.hasNext();) {
            const auto k = keysOf(it.next().captured(1), function, pos, depth + 1);
            if (!k)
                return std::nullopt;
            keys += *k;
        }
        return keys.isEmpty() ? std::nullopt : std::optional<QStringList>(keys);
    }

    // The parameter of the function that the expression is, or that a local set once from it is.
    int parameterIndex(const QString& expression, const Function* function, qsizetype pos) const
    {
        if (!function)
            return -1;
        const QString e = unwrapped(expression);
        if (function->parameters.contains(e))
            return int(function->parameters.indexOf(e));
        if (!isIdentifier(e))
            return -1;
        const QRegularExpression assignment(QStringLiteral(R"re(\b%1\s*=(?!=)\s*([^;]*);)re").arg(e));
        QStringList values;
        for (auto it = assignment.globalMatch(m_text.mid(function->bodyStart, pos - function->bodyStart)); it.hasNext();)
            values << unwrapped(it.next().captured(1));
        return values.size() == 1 && function->parameters.contains(values.first()) ? int(function->parameters.indexOf(values.first()))
                                                                                  : -1;
    }

    // When the call at pos is the text of a format call (Platform::stringWithFormat(text, ...),
    // DVDError::errorWithFormat(text, ...)), directly or through a local it initialises and a later
    // format call takes ("const QString format = text(...); ... stringWithFormat(format, name)"), the
    // number of arguments that call passes for the text's places; -1 otherwise.
    int formatArgumentsAround(qsizetype pos) const
    {
        static const QRegularExpression format(QStringLiteral(R"re(\b(?:stringWithFormat|errorWithFormat)\s*\(\s*$)re"));
        const qsizetype from = std::max<qsizetype>(0, pos - 200);
        if (const QRegularExpressionMatch m = format.match(m_text.mid(from, pos - from)); m.hasMatch()) {
            const auto args = argumentsAt(m_text, m_text.lastIndexOf(QLatin1Char('('), pos));
            return args ? int(args->size()) - 1 : -1;
        }
        // A local of the text, formatted further on in its block.
        static const QRegularExpression local(QStringLiteral(R"re(\b(?:const\s+)?(?:QString|auto)\s+(\w+)\s*=\s*(?:[\w:]+\s*\([^;{}]*\)\s*\.\s*)?$)re"));
        const QRegularExpressionMatch l = local.match(m_text.mid(from, pos - from));
        if (!l.hasMatch())
            return -1;
        const qsizetype end = blockEnd(pos);
        const QRegularExpression use(QStringLiteral(R"re(\b(?:stringWithFormat|errorWithFormat)\s*\(\s*%1\s*[,)])re").arg(l.captured(1)));
        const QRegularExpressionMatch u = use.match(m_text.mid(pos, end - pos));
        if (!u.hasMatch())
            return -1;
        const auto args = argumentsAt(m_text, m_text.indexOf(QLatin1Char('('), pos + u.capturedStart(0)));
        return args ? int(args->size()) - 1 : -1;
    }

    // Where the block that encloses pos closes (the text's end when it does not).
    qsizetype blockEnd(qsizetype pos) const
    {
        int depth = 0;
        for (qsizetype j = pos; j < m_text.size(); ++j) {
            const QChar c = m_text[j];
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                ++j;
                while (j < m_text.size() && m_text[j] != c)
                    j += m_text[j] == QLatin1Char('\\') ? 2 : 1;
            } else if (c == QLatin1Char('{')) {
                ++depth;
            } else if (c == QLatin1Char('}') && --depth < 0) {
                return j;
            }
        }
        return m_text.size();
    }

    std::optional<QString> tableOf(const QString& arg) const
    {
        if (const auto text = literal(arg))
            return text;
        const QString e = unwrapped(arg);
        if (m_constants.contains(e))
            return m_constants.value(e);
        return std::nullopt;
    }

    // Records the lookups of one call of a lookup function; answers the helper that the enclosing
    // function is when it hands its own parameter on as the key.
    std::optional<Helper> visitCall(const QString& name, const Helper& helper, qsizetype at, qsizetype open, QSet<QString>& seen)
    {
        const auto args = argumentsAt(m_text, open);
        if (!args || args->size() <= helper.keyIndex)
            return std::nullopt;
        const std::optional<Function> function = enclosingFunction(m_text, at);
        const QString bundle = helper.bundle.isEmpty() ? bundleAt(at) : helper.bundle;
        std::optional<QString> table;
        int tableParameter = -1;
        if (helper.tableIndex < 0)
            table = helper.table;
        else if (helper.tableIndex >= args->size())
            table = name == QLatin1String("localizedString") ? std::optional<QString>(QStringLiteral("Localizable")) : std::nullopt;
        else if (!(table = tableOf(args->at(helper.tableIndex))) && function)
            tableParameter = int(function->parameters.indexOf(unwrapped(args->at(helper.tableIndex))));

        const QString keyArg = args->at(helper.keyIndex);
        if (const auto keys = keysOf(keyArg, function ? &*function : nullptr, at)) {
            const QString place = m_place + QLatin1Char(':') + QString::number(lineOf(at));
            // The model's error helper formats its text with the argument it is given, if any.
            const int formatArguments =
                name == QLatin1String("DVDRecordModelError") ? int(args->size()) - 1 : formatArgumentsAround(at);
            for (const QString& key : *keys) {
                if (!table || bundle.isEmpty()) {
                    unresolved << place + QStringLiteral(": \"") + key + QLatin1Char('"');
                    continue;
                }
                const QString id = place + bundle + *table + key;
                if (!seen.contains(id)) {
                    seen.insert(id);
                    lookups << Lookup{place, bundle, *table, key, formatArguments};
                }
            }
            return std::nullopt;
        }
        // A helper hands its parameter on as the key, unchanged (perhaps through a local copy).
        const int keyParameter = parameterIndex(keyArg, function ? &*function : nullptr, at);
        if (keyParameter < 0 || (!table && tableParameter < 0))
            return std::nullopt;
        Helper h;
        h.keyIndex = keyParameter;
        h.tableIndex = table ? -1 : tableParameter;
        h.table = table.value_or(QString());
        h.bundle = bundle;
        return h;
    }

    QString m_text;
    QString m_place;
    QHash<QString, QString> m_constants;
    QList<std::tuple<QString, QString, Helper>> m_global; // header, helper name, helper
};

SourceScan scanProgramSources()
{
    const QDir root(QStringLiteral(VANTARO_SOURCE_DIR));
    QStringList files;
    for (const char* part : {"Platform", "Tarnel", "Solvane", "Stratel", "Lumivane", "Kestrane", "Vantaro"}) {
        QDirIterator it(root.filePath(QLatin1String(part)), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = root.relativeFilePath(path);
            if (!relative.contains(QLatin1String("/tests/")) && !relative.contains(QLatin1String("/Resources/")))
                files << path;
        }
    }
    files.sort();
    SourceScan scan;
    for (const QString& path : files)
        scan.collectHelpers(path);
    for (const QString& path : files)
        scan.scanFile(path, root.relativeFilePath(path));
    return scan;
}

TEST(StringTables, EveryFixedKeyThatTheProgramLooksUpHasItsText)
{
    const SourceScan scan = scanProgramSources();
    EXPECT_TRUE(scan.unresolved.isEmpty()) << "lookups whose table or bundle the scan cannot tell:\n"
                                           << scan.unresolved.join(QLatin1Char('\n')).toStdString();

    // The scan itself: lookups written in each of the forms it must understand are among its finds.
    const QList<std::tuple<QString, QString, QString>> known{
        {"Kestrane", "GraphView", "DeleteActionLabel"},              // a lambda over a two-parameter helper
        {"Kestrane", "GraphView", "DeleteTrackWillDeleteManyStoriesTitle"}, // a local chosen by a condition
        {"Kestrane", "ProjectOutline", "DuplicationError"},          // a helper with the table as a parameter
        {"Kestrane", "ProjectOutline", "LayeredMenuToolTip"},        // a const char* chosen by nested conditions
        {"Tarnel", "AssetNames", "MPEG2 Video Asset"},               // a local assigned in a switch
        {"Tarnel", "ErrorMessages", "InitializeAssets"},             // a const char* helper
        {"Solvane", "CompilerNonLegacyErrors", "Beginning_Precompile_Project_Named"}, // a direct lookup in another library
        {"Vantaro", "Localizable", "Couldn't convert to timecode"},  // the default table of the program's bundle
        {"Tarnel", "ObjectName", "DefaultScriptName"},               // a helper of another file, through its header
        {"Tarnel", "AssetNames", "Bitmap Picture Asset"},            // a const char* of a condition with a nullptr branch
        {"Kestrane", "InfoPanes", "2ChannelsKey"},           // a key taken from a list of keys
    };
    QSet<QString> found;
    for (const Lookup& l : scan.lookups)
        found.insert(l.bundle + QLatin1Char('/') + l.table + QLatin1Char('/') + l.key);
    for (const auto& [bundle, table, key] : known)
        EXPECT_TRUE(found.contains(bundle + QLatin1Char('/') + table + QLatin1Char('/') + key))
            << "the scan missed " << bundle.toStdString() << '/' << table.toStdString() << " \"" << key.toStdString() << '"';
    EXPECT_GT(scan.lookups.size(), 500);

    QStringList missing;
    for (const Lookup& l : scan.lookups)
        if (!Platform::Bundle::named(l.bundle).hasLocalizedString(l.key, l.table))
            missing << QStringLiteral("%1: %2/%3 \"%4\"").arg(l.place, l.bundle, l.table, l.key);
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " keys resolve to themselves:\n"
                                   << missing.join(QLatin1Char('\n')).toStdString();
}

// The places a message text has for arguments: positional ones ("%2$@") by their highest number,
// sequential ones ("%@", "%d", "%lu") by their count; "%%" is no place. -1 for a text that mixes both.
int placesOf(const QString& text)
{
    static const QRegularExpression spec(QStringLiteral(R"re(%(%|(\d+)\$[-+ #0]*\d*(?:\.\d+)?(?:hh|h|ll|l|q|L|z|t|j)?[@dDiuUxXoOfFeEgGcCsSpaA]|[-+ #0]*\d*(?:\.\d+)?(?:hh|h|ll|l|q|L|z|t|j)?[@dDiuUxXoOfFeEgGcCsSpaA]))re"));
    int positional = 0, sequential = 0;
    for (auto it = spec.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1) == QLatin1String("%"))
            continue;
        if (!m.captured(2).isEmpty())
            positional = std::max(positional, m.captured(2).toInt());
        else
            ++sequential;
    }
    return positional && sequential ? -1 : positional + sequential;
}

// Whether the text has positional places ("%1$@"): those only arguments fill, never the supplemental
// strings a numbered message takes otherwise.
bool hasPositionalPlace(const QString& text)
{
    static const QRegularExpression positional(QStringLiteral(R"re((?<!%)%\d+\$)re"));
    return positional.match(text).hasMatch();
}

} // namespace

TEST(StringTables, EveryTextFormattedWithArgumentsHasAPlaceForEachOfThem)
{
    const SourceScan scan = scanProgramSources();
    int formatted = 0;
    QStringList wrong;
    for (const Lookup& l : scan.lookups) {
        if (l.formatArguments < 0)
            continue;
        ++formatted;
        const QString text = Platform::Bundle::named(l.bundle).localizedString(l.key, QString(), l.table);
        const int places = placesOf(text);
        if (places != l.formatArguments)
            wrong << l.place + QStringLiteral(": ") + l.bundle + QLatin1Char('/') + l.table + QStringLiteral(" \"") + l.key +
                         QStringLiteral("\" has ") + QString::number(places) + QStringLiteral(" places, the call passes ") +
                         QString::number(l.formatArguments) + QStringLiteral(" arguments");
    }
    EXPECT_GT(formatted, 30);
    // The scan itself: it counts the arguments of each form a text is formatted in.
    const struct {
        const char* table;
        const char* key;
        int arguments;
    } known[] = {
        {"ErrorMessages", "CannotConvertToSDBecauseHDAssetFound", 1}, // the model's error helper, with its argument
        {"ErrorMessages", "MaxNumberOfLanguagesError", 0},            // and without one
        {"ErrorMessages", "TooManyMarkerButtons", 2},                 // a local chosen by a condition, formatted later
        {"ErrorMessages", "CantSaveProblemCopyingAssets", 1},         // a local looked up through its bundle
    };
    for (const auto& k : known)
        EXPECT_TRUE(std::any_of(scan.lookups.begin(), scan.lookups.end(), [&](const Lookup& l) {
            return l.bundle == QLatin1String("Tarnel") && l.table == QLatin1String(k.table) && l.key == QLatin1String(k.key) &&
                   l.formatArguments == k.arguments;
        })) << "the scan did not count " << k.arguments << " arguments for \"" << k.key << '"';
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
}

namespace {

// A numbered message sent by the compilers' messengers: the code as written, and the arguments passed
// (-1: sent with an argument list the scan cannot count).
struct NumberedMessage {
    QString place;
    QString code;
    int arguments;
};

// Every SendMessageCode / SendMessageCodeWithArgs / SendMessageString(code, ...) call of the sources,
// and every constant the sources define as a status code ("NAME = 0x4103002Bu").
struct MessageScan {
    QList<NumberedMessage> messages;
    QHash<QString, QSet<uint32_t>> constants;
};

MessageScan scanNumberedMessages()
{
    const QDir root(QStringLiteral(VANTARO_SOURCE_DIR));
    MessageScan scan;
    static const QRegularExpression call(QStringLiteral(R"re(\b(SendMessageCodeWithArgs|SendMessageCode|SendMessageString)\s*\()re"));
    static const QRegularExpression constant(QStringLiteral(R"re(\b(\w+)\s*=\s*(0x[0-9A-Fa-f]{8})[uU]?\s*[;,])re"));
    for (const char* part : {"Tarnel", "Solvane", "Kestrane", "Vantaro"}) {
        QDirIterator it(root.filePath(QLatin1String(part)), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = root.relativeFilePath(path);
            if (relative.contains(QLatin1String("/tests/")))
                continue;
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString text = withoutComments(QString::fromUtf8(f.readAll()));
            for (auto m = constant.globalMatch(text); m.hasNext();) {
                const QRegularExpressionMatch c = m.next();
                scan.constants[c.captured(1)].insert(c.captured(2).toUInt(nullptr, 16));
            }
            for (auto m = call.globalMatch(text); m.hasNext();) {
                const QRegularExpressionMatch c = m.next();
                const auto args = argumentsAt(text, c.capturedEnd(0) - 1);
                if (!args || args->isEmpty() || args->first().isEmpty())
                    continue; // a declaration or a call without arguments
                const QString name = c.captured(1);
                const QString place = relative + QLatin1Char(':') + QString::number(text.left(c.capturedStart(0)).count(QLatin1Char('\n')) + 1);
                int count = -1;
                if (name == QLatin1String("SendMessageCode"))
                    count = 0;
                else if (name == QLatin1String("SendMessageCodeWithArgs"))
                    count = int(args->size()) - 2;
                else if (args->size() == 3 && args->at(1) == QLatin1String("nullptr"))
                    count = 0;
                else if (args->size() != 3)
                    continue; // the free-text form: a format and its list
                scan.messages << NumberedMessage{place, args->first(), count};
            }
        }
    }
    return scan;
}

} // namespace

TEST(StringTables, EveryNumberedMessageGetsTheArgumentsItsTextHasPlacesFor)
{
    const MessageScan scan = scanNumberedMessages();
    int checked = 0;
    QStringList wrong;
    for (const NumberedMessage& m : scan.messages) {
        if (m.arguments < 0)
            continue;
        // The code: a number written out, or a constant the sources give one value.
        uint32_t code = 0;
        bool ok = false;
        if (m.code.startsWith(QLatin1String("0x")))
            code = QString(m.code).remove(QRegularExpression(QStringLiteral("[uU]$"))).toUInt(&ok, 16);
        else if (const QString name = m.code.section(QLatin1String("::"), -1); scan.constants.value(name).size() == 1)
            code = *scan.constants.value(name).begin(), ok = true;
        if (!ok)
            continue; // a code handed on in a variable
        const QString text = ErrorMessageForCode(code);
        if (text.isEmpty())
            continue;
        ++checked;
        const int places = placesOf(text);
        if (m.arguments > 0 ? places != m.arguments : hasPositionalPlace(text))
            wrong << m.place + QStringLiteral(": ") + m.code + QStringLiteral(" (0x") + QString::number(code, 16) +
                         QStringLiteral(") \"") + text + QStringLiteral("\" has ") + QString::number(places) +
                         QStringLiteral(" places, the call passes ") + QString::number(m.arguments) +
                         QStringLiteral(" arguments");
    }
    // The scan itself: it reaches the compilers' messages, the subtitle preparation of both builds among them.
    EXPECT_GT(checked, 60) << checked;
    for (const char* code : {"COMP_PREPARING_SUBTITLES", "kHDPreparingSubtitles"})
        EXPECT_TRUE(std::any_of(scan.messages.begin(), scan.messages.end(),
                                [&](const NumberedMessage& m) { return m.code == QLatin1String(code) && m.arguments == 1; }))
            << code;
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " messages:\n" << wrong.join(QLatin1Char('\n')).toStdString();
}

namespace {

class StockNames : public WorkspaceFixture {};

TEST_F(StockNames, EveryStockShapeAndPatchThatTheProgramShipsIsShownByItsReadableName)
{
    // The stock folders of the program's bundle, and the sample patches of the layer engine's.
    const QString program = Platform::Bundle::named(QStringLiteral("Vantaro")).resourcePath();
    const QStringList folders{program + QStringLiteral("/Shapes"), program + QStringLiteral("/Patches"),
                              Platform::Bundle::named(QStringLiteral("Stratel")).resourcePath() + QStringLiteral("/Patches")};
    QStringList names;
    for (const QString& folder : folders)
        for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (entry.suffix().compare(QLatin1String("psd"), Qt::CaseInsensitive) == 0 ||
                entry.suffix().compare(QLatin1String("zph"), Qt::CaseInsensitive) == 0)
                names << entry.completeBaseName();
    ASSERT_FALSE(names.isEmpty()) << "no stock shape or patch in " << folders.join(QStringLiteral(", ")).toStdString();

    // An item of the project's stock folders is shown by its stock name (a stock asset's stored name is
    // its file name without the extension); one of the project's own assets keeps its name.
    VEZIProject* project = document->project();
    auto* assets = dynamic_cast<DVDAssetArray*>(project->getDVDAssetArray());
    ASSERT_NE(assets, nullptr);
    for (DVDAssetArray* folder : {assets->getCoreShapeAssetArray(), assets->getCorePatchAssetArray()}) {
        ASSERT_NE(folder, nullptr);
        for (const QString& name : names) {
            const auto item = Tarnelobject::create(project, name, folder, false, false, false);
            ASSERT_NE(item, nullptr);
            const QString shown = DVDAssetDisplayName(item.get());
            EXPECT_FALSE(shown.isEmpty());
            EXPECT_NE(shown, name) << "no readable name for the stock item \"" << name.toStdString() << '"';
            EXPECT_EQ(shown, Platform::Bundle::named(QStringLiteral("Vantaro"))
                                 .localizedString(name, QString(), QStringLiteral("StockShapeNames")));
            item->unRegister();
        }
    }
    const auto own = Tarnelobject::create(project, names.first(), assets->getMainAssetArray(), false, false, false);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(DVDAssetDisplayName(own.get()), names.first());
    own->unRegister();
}

} // namespace

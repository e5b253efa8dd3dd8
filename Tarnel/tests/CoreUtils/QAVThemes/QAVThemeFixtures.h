// Shared pieces of the theme tests: element folders inside a temporary folder, description
// dictionaries, and the outside tools that check written bundles.
#pragma once

#include "CoreUtils/QAVThemes/QAVTheme.h"
#include "support/ScopedElementFolders.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace QAVThemeFixtures {

using ElementFolders = ScopedElementFolders;

inline bool writeThemeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline bool haveTool(const QString& name)
{
    return !QStandardPaths::findExecutable(name).isEmpty();
}

inline QByteArray runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QByteArray();
    return process.readAllStandardOutput();
}

// A description of a theme or style with the given styles.
inline QVariantMap description(const QString& name, const QVariantMap& styles, const QString& type = "Theme")
{
    return {{"Name", name}, {"Type", type}, {"Styles", styles}, {"Version", 0.8}};
}

// A bundle written by hand: folder/<name> with the description in English.lproj (XML).
bool writeBundle(const QString& path, const QVariantMap& description);

} // namespace QAVThemeFixtures

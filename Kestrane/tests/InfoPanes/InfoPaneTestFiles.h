// Files of the inspector tests: a saved project's object data as plistutil reads it, and where the
// tests leave their screenshots (build/test-output).
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QString>

// The property list at file as XML, as plistutil writes it; empty when plistutil could not read it.
inline QString inspectorTestPlistXml(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("plistutil"), {QStringLiteral("-i"), file, QStringLiteral("-f"), QStringLiteral("xml")});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The path of a screenshot named name in the test output folder (made when missing).
inline QString inspectorTestOutput(const QString& name)
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../test-output");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

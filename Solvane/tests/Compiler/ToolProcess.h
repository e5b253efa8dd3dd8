// Outside tools for the compiler tests: whether one is installed, a run of it with its standard
// output and error merged, and the pictures ffprobe decodes of a file.
#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace CompilerTest {

inline bool hasTool(const char* name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

// Runs the program for at most two minutes; its merged output, and its exit code when asked.
inline QString runToolMerged(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(120000));
    if (exitCode)
        *exitCode = process.exitCode();
    return QString::fromLocal8Bit(process.readAll());
}

// How many pictures ffprobe decodes of the file's first video stream; -1, with a failure recorded,
// when ffprobe fails or gives no count.
inline int decodedPictureCount(const QString& file)
{
    int code = 0;
    const QString output = runToolMerged(QStringLiteral("ffprobe"),
                                         {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                          "stream=nb_read_frames", "-of", "csv=p=0", file},
                                         &code);
    // ffprobe ends the CSV row with a separator after the count.
    bool counted = false;
    const int count = output.trimmed().section(QLatin1Char(','), 0, 0).toInt(&counted);
    EXPECT_TRUE(code == 0 && counted) << output.toStdString();
    return code == 0 && counted ? count : -1;
}

} // namespace CompilerTest

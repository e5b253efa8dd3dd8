// Test fixtures made at test time with ffmpeg (lavfi sources), in a temporary folder.
#pragma once

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace TestFixtures {

inline bool haveFfmpeg()
{
    return !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();
}

// Runs ffmpeg quietly with the arguments; true when it succeeded.
inline bool runFfmpeg(const QStringList& arguments, QString* output = nullptr)
{
    QProcess process;
    QStringList all{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                    QStringLiteral("-y")};
    all << arguments;
    process.start(QStringLiteral("ffmpeg"), all);
    if (!process.waitForFinished(120000))
        return false;
    if (output)
        *output = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A movie whose frame N has luma 16 + 3N over the whole picture (grey), 29.97 frames per second,
// H.264 lossless with B-frames and open GOPs, so that every decoded frame names its own index.
inline bool makeIndexMovie(const QString& path, int frames = 40, const QString& size = QStringLiteral("64x48"))
{
    return runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("color=c=gray:s=%1:r=30000/1001,format=yuv420p,geq=lum='16+3*N':cb=128:cr=128")
                          .arg(size),
                      QStringLiteral("-frames:v"), QString::number(frames), QStringLiteral("-c:v"),
                      QStringLiteral("libx264"), QStringLiteral("-qp"), QStringLiteral("0"), QStringLiteral("-bf"),
                      QStringLiteral("2"), QStringLiteral("-g"), QStringLiteral("12"), QStringLiteral("-x264-params"),
                      QStringLiteral("open-gop=1"), path});
}

// The frame index that a decoded grey value stands for (video range luma 16 + 3N shown full range).
inline int frameIndexForGrey(int grey)
{
    return qRound(grey * 219.0 / 255.0 / 3.0);
}

inline bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace TestFixtures

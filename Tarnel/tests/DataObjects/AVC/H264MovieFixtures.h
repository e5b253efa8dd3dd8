// libx264 movie files made with ffmpeg at test time for the H.264 read stream and asset tests, and the
// checks that ffmpeg makes of a converted stream: the decoded frames' MD5s and the units' order.
#pragma once

#include "../../DVDUtils/EncodingBridge/EncodingFixtures.h"
#include "AVCTestSupport.h"

#include <QFile>
#include <QStringList>

namespace H264Fixtures {

using namespace EncodingFixtures;

// x264 at a closed GOP of `keyint` frames, no scene cuts; `extra` adds codec options.
inline bool x264Movie(const QString& out, const QString& size, const QString& rate, int frames, int keyint,
                      const QStringList& extra)
{
    return ffmpeg(lavfi(QStringLiteral("testsrc=s=%1:r=%2").arg(size, rate)) +
                  QStringList{"-frames:v", QString::number(frames), "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt",
                              "yuv420p", "-x264-params",
                              QStringLiteral("keyint=%1:min-keyint=%1:scenecut=0").arg(keyint)} +
                  extra + QStringList{out});
}

// The decoded frames' MD5s in output order (ffmpeg's framemd5, hash column only).
inline QStringList frameHashes(const QString& path, const QString& format = QString())
{
    QStringList args{"-hide_banner", "-v", "error"};
    if (!format.isEmpty())
        args << "-f" << format;
    args << "-i" << path << "-map" << "0:v" << "-f" << "framemd5" << "-";
    QByteArray out;
    if (!run(QStringLiteral("ffmpeg"), args, &out))
        return {};
    QStringList hashes;
    for (const QByteArray& line : out.split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        hashes << QString::fromLatin1(line.split(',').last().trimmed());
    }
    return hashes;
}

// ffmpeg decodes the whole file without an error message.
inline bool decodesCleanly(const QString& path, const QString& format)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), {"-hide_banner", "-v", "error", "-f", format, "-i", path, "-f", "null", "-"});
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return false;
    return process.readAllStandardError().trimmed().isEmpty();
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The NAL unit types of an Annex B stream, in order.
inline std::vector<int> unitTypes(const QByteArray& stream)
{
    const AVCTest::Bytes bytes(stream.begin(), stream.end());
    std::vector<int> types;
    for (const AVCTest::Bytes& unit : AVCTest::splitAnnexB(bytes))
        types.push_back(unit.empty() ? -1 : unit[0] & 0x1F);
    return types;
}

} // namespace H264Fixtures

// Judging a built title with outside tools: ffprobe's reading of its pictures and sound, and the PSNR of
// its decoded pictures against the source's (both decoded to Y4M first, frames paired by index, so that
// their timestamps play no part). Shared by the build tests that put made-at-test-time media on discs.
#pragma once

#include "../Compiler/OpenProjectTestSupport.h"

#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "Runtime/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace CompilerTest {

struct Psnr {
    double y = 0, u = 0, v = 0;
    int frames = 0;
};

// PSNR of `encoded` against `reference` after `referenceFilter` (an ffmpeg filter chain; "null" for none),
// frames paired by index. `encodedFilter` is applied to the title's pictures the same way.
inline Psnr titlePsnr(const QString& dir, const QString& encoded, const QString& reference,
                      const QString& referenceFilter, const QString& encodedFilter = QStringLiteral("null"))
{
    const QString a = QDir(dir).filePath(QStringLiteral("title.y4m"));
    const QString b = QDir(dir).filePath(QStringLiteral("source.y4m"));
    const ToolRun decoded = runMerged(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-i", encoded, "-an", "-vf",
                                                                 encodedFilter, "-pix_fmt", "yuv420p", "-strict",
                                                                 "-1", a});
    EXPECT_EQ(decoded.exitCode, 0) << decoded.output.toStdString();
    const ToolRun source = runMerged(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-i", reference, "-an", "-vf",
                                                                referenceFilter, "-pix_fmt", "yuv420p", "-strict",
                                                                "-1", b});
    EXPECT_EQ(source.exitCode, 0) << source.output.toStdString();
    const ToolRun compared = runMerged(QStringLiteral("ffmpeg"),
                                       // Each picture stamped with its index in one time base: stamped at each
                                       // file's own rate (a title's rate as ffmpeg guesses it from 90 kHz steps,
                                       // 90000/1501, against its source's 60000/1001) the pairs drifted a
                                       // picture apart within 15 pictures.
                                       {"-nostdin", "-i", a, "-i", b, "-lavfi",
                                        "[0:v]settb=1,setpts=N[a];[1:v]settb=1,setpts=N[b];[a][b]psnr=shortest=1",
                                        "-f", "null", "-"});
    Psnr out;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("PSNR y:([0-9.inf]+) u:([0-9.inf]+) v:([0-9.inf]+)")).match(compared.output);
    EXPECT_TRUE(m.hasMatch()) << compared.output.toStdString();
    if (m.hasMatch()) {
        out.y = m.captured(1).toDouble();
        out.u = m.captured(2).toDouble();
        out.v = m.captured(3).toDouble();
    }
    // The last progress line counts the frames compared.
    QRegularExpressionMatchIterator n = QRegularExpression(QStringLiteral("frame= *(\\d+)")).globalMatch(compared.output);
    while (n.hasNext())
        out.frames = n.next().captured(1).toInt();
    return out;
}

// Each coded picture's flags as ffprobe decodes them.
struct PictureFlags {
    int pictures = 0;
    int interlaced = 0;
    int topFirst = 0;
    int repeatFirst = 0;
};

inline PictureFlags pictureFlagsOf(const QString& file)
{
    const ToolRun probed = runMerged(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                                  "frame=interlaced_frame,top_field_first,repeat_pict",
                                                                  "-of", "csv=p=0", file});
    EXPECT_EQ(probed.exitCode, 0) << probed.output.toStdString();
    PictureFlags flags;
    for (const QString& line : probed.output.split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.trimmed().split(',');
        if (fields.size() < 3)
            continue;
        ++flags.pictures;
        flags.interlaced += fields[0].toInt();
        flags.topFirst += fields[1].toInt();
        flags.repeatFirst += fields[2].toInt() > 0 ? 1 : 0;
    }
    return flags;
}

// One stream's entries as ffprobe gives them ("key=value" lines), e.g. streamEntries(vob, "v:0",
// "display_aspect_ratio,width,height") or streamEntries(vob, "a:0", "duration").
inline QMap<QString, QString> streamEntries(const QString& file, const char* stream, const char* entries)
{
    const ToolRun probed = runMerged(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams",
                                                                  QString::fromLatin1(stream), "-show_entries",
                                                                  QStringLiteral("stream=") + QString::fromLatin1(entries),
                                                                  "-of", "default=nw=1", file});
    EXPECT_EQ(probed.exitCode, 0) << probed.output.toStdString();
    QMap<QString, QString> out;
    for (const QString& line : probed.output.split('\n', Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            out.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return out;
}

// The length in seconds of a stream's decoded content (its packets' span, timestamps as decoded).
inline double decodedSeconds(const QString& file, const char* stream)
{
    const ToolRun probed = runMerged(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams",
                                                                  QString::fromLatin1(stream), "-show_entries",
                                                                  "packet=pts_time,duration_time", "-of", "csv=p=0",
                                                                  file});
    EXPECT_EQ(probed.exitCode, 0) << probed.output.toStdString();
    double first = -1, last = -1;
    for (const QString& line : probed.output.split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.trimmed().split(',');
        bool ok = false;
        const double pts = fields.value(0).toDouble(&ok);
        if (!ok)
            continue;
        const double end = pts + fields.value(1).toDouble();
        if (first < 0 || pts < first)
            first = pts;
        last = std::max(last, end);
    }
    return first < 0 ? 0 : last - first;
}

// How much shorter than its source a title's sound may decode: a sound frame and a picture, the
// rounding of the title's end to its last picture and of the sound to whole frames.
constexpr double kTitleEndSoundLossTolerance = 0.07;

struct SoundLengths {
    double title = -1;  // the title's sound, decoded
    double source = -1; // the source's, up to the title's last picture
};

// The title's sound against its source's: as long as the source's up to the title's last picture
// (`pictureSeconds`, the pictures' span as shown), less kTitleEndSoundLossTolerance, and nothing past
// that picture. (A shorter sound may be followed by silence to the title's end: the sound matrix judges
// that.)
inline SoundLengths expectSoundToTheTitlesEnd(const QString& title, const QString& source, double pictureSeconds)
{
    SoundLengths lengths;
    lengths.title = decodedSeconds(title, "a:0");
    lengths.source = std::min(decodedSeconds(source, "a:0"), pictureSeconds);
    EXPECT_LE(lengths.title, pictureSeconds + 0.05) << "the title's sound past its last picture";
    EXPECT_GE(lengths.title, lengths.source - kTitleEndSoundLossTolerance) << "the title's sound against the source's";
    return lengths;
}

// The internal checks that fail while it is in scope, of the code whose file name holds `file`
// (TSAssert's log lines, from any thread), other log lines passed on as before. A build can go through
// with a check failed on the way: a test that holds one keeps it from coming back in silence.
class FailedChecksOf {
public:
    explicit FailedChecksOf(QString file) : m_file(std::move(file))
    {
        m_previous = Platform::setLogSink([this](const QString& text) {
            if (text.startsWith(QStringLiteral("TSAssert:")) && text.contains(m_file)) {
                const std::lock_guard lock(m_mutex);
                m_lines << text;
            }
            if (m_previous) {
                m_previous(text);
            } else {
                const QByteArray line = text.toUtf8();
                std::fprintf(stderr, "%s%s", line.constData(), line.endsWith('\n') ? "" : "\n");
            }
        });
    }
    ~FailedChecksOf() { Platform::setLogSink(m_previous); }
    FailedChecksOf(const FailedChecksOf&) = delete;
    FailedChecksOf& operator=(const FailedChecksOf&) = delete;

    QStringList lines() const
    {
        const std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    const QString m_file;
    Platform::LogSink m_previous;
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

} // namespace CompilerTest

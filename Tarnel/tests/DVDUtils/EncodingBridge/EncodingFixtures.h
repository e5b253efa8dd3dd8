// Media fixtures made at test time with ffmpeg's lavfi sources, and what ffprobe reads from files.
#pragma once

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace EncodingFixtures {

inline bool haveTools()
{
    return !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty();
}

inline bool run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// ffmpeg with "-f lavfi -i <source>" inputs and then the rest of the arguments.
inline bool ffmpeg(const QStringList& arguments)
{
    QStringList all{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                    QStringLiteral("-y")};
    return run(QStringLiteral("ffmpeg"), all + arguments);
}

// ffprobe's JSON of the file's streams, format and chapters.
inline QJsonObject probe(const QString& path)
{
    QByteArray json;
    if (!run(QStringLiteral("ffprobe"),
             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"), QStringLiteral("json"),
              QStringLiteral("-show_streams"), QStringLiteral("-show_format"), QStringLiteral("-show_chapters"),
              QStringLiteral("-count_packets"), path},
             &json))
        return {};
    return QJsonDocument::fromJson(json).object();
}

inline QStringList lavfi(const QString& source)
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source};
}

// A suite whose media live in one temporary folder, made once by Derived::makeFixtures(); its tests
// are skipped without ffmpeg.
template <class Derived>
class FixtureSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!haveTools())
            return;
        dir = new QTemporaryDir;
        ok = Derived::makeFixtures();
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override
    {
        if (!haveTools())
            GTEST_SKIP() << "ffmpeg not installed";
        ASSERT_TRUE(ok);
    }
    static QString path(const QString& name) { return dir->filePath(name); }

    static inline QTemporaryDir* dir = nullptr;
    static inline bool ok = false;
};

// The shared PSNR tool's figure for two pictures (both taken to Y'CbCr 4:4:4 first); 0 when a step fails.
inline double picturePSNR(const QString& mine, const QString& theirs)
{
    if (!ffmpeg({"-i", mine, "-pix_fmt", "yuv444p", mine + ".y4m"}) ||
        !ffmpeg({"-i", theirs, "-pix_fmt", "yuv444p", theirs + ".y4m"}))
        return 0;
    QByteArray out;
    if (!run("/work/shared/tools/psnr", {mine + ".y4m", theirs + ".y4m"}, &out))
        return 0;
    const QByteArray value = out.trimmed();
    return value == "inf" ? 100.0 : value.toDouble();
}

} // namespace EncodingFixtures

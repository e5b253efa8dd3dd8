#include "Compiler/DummyVob.h"

#include "Runtime/Bundle.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace DummyVob {

QString FileName(E_NavDomain domain, uint32_t titleSetIndex)
{
    if (domain == kVMGMDomain)
        return QStringLiteral("VIDEO_TS.VOB");
    return QStringLiteral("VTS_%1_%2.VOB")
        .arg(titleSetIndex + 1, 2, 10, QLatin1Char('0'))
        .arg(domain == kVTSMDomain ? 0 : 1);
}

QString ResourcePath(bool ntsc)
{
    const QString dir = Platform::Bundle::named(QStringLiteral("Solvane")).resourcePath();
    return QDir(dir).filePath(ntsc ? QStringLiteral("still_ntsc.dat") : QStringLiteral("still_pal.dat"));
}

void FillVobuTable(CVobuTable& table, bool ntsc)
{
    table.AppendVobuAtFrame(0, 0, 1, 1, 1);
    table.SetTotalFrames(Frames(ntsc));
    table.SetTotalBlocks(Blocks(ntsc));
}

int32_t Write(const QString& resource, const QString& folder, E_NavDomain domain, uint32_t titleSetIndex, bool ntsc)
{
    QFile source(resource);
    const qint64 expected = qint64(Blocks(ntsc)) * kBlockSize;
    if (!source.open(QIODevice::ReadOnly) || source.size() != expected)
        return kFileErr;
    const QByteArray bytes = source.read(expected);
    if (bytes.size() != expected)
        return kFileErr;
    QSaveFile target(QDir(folder).filePath(FileName(domain, titleSetIndex)));
    if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != expected || !target.commit())
        return kFileErr;
    return 0;
}

} // namespace DummyVob

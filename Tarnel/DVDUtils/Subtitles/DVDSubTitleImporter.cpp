#include "DVDSubTitleImporter.h"

DVDSubTitleImporter::DVDSubTitleImporter(DVDMessageClient* client, uint64_t scrOffset)
    : mSubtitleImporter(client ? std::make_unique<CSubTitleImporter>(client, scrOffset) : nullptr)
{
}

DVDSubTitleImporter::~DVDSubTitleImporter() = default;

QStringList DVDSubTitleImporter::unfilteredFileTypes()
{
    return {QStringLiteral("son"), QStringLiteral("SON"), QStringLiteral("stl"), QStringLiteral("STL"),
            QStringLiteral("txt"), QStringLiteral("TXT"), QStringLiteral("scr"), QStringLiteral("SCR"),
            QStringLiteral("rtf"), QStringLiteral("RTF")};
}

QStringList DVDSubTitleImporter::nameFilters()
{
    QStringList patterns;
    for (const QString& type : unfilteredFileTypes())
        patterns << QStringLiteral("*.") + type;
    return {QStringLiteral("Subtitle scripts and picture lists (%1)").arg(patterns.join(u' ')),
            QStringLiteral("All files (*)")};
}

int32_t DVDSubTitleImporter::importFromFile(const QString& path, DVDOID stream)
{
    return mSubtitleImporter ? mSubtitleImporter->ImportFromFile(path, stream) : SUBTITLE_IMPORT_ERR;
}

uint16_t DVDSubTitleImporter::getNumImportedSubtitles() const
{
    return mSubtitleImporter ? uint16_t(mSubtitleImporter->importedCount()) : 0;
}

QStringList DVDSubTitleImporter::messages() const
{
    return mSubtitleImporter ? mSubtitleImporter->messages() : QStringList {};
}

// libFuzzer target: subtitle files from arbitrary bytes through the importer's readers — the script
// reader (plain text and RTF) with its subtitle lines, "$" property keys and tokens, and the picture
// list reader with its colour, contrast and display-area lines. Every line is read as both kinds.
// Any outcome but a crash, a hang or a sanitizer report is fine.
#include "CoreUtils/ToolSupport/CTimeCode.h"
#include "DVDUtils/Subtitles/CSubTitleImporter.h"
#include "DVDUtils/Subtitles/RTFPlainText.h"

#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

QString Folder()
{
    static const QString folder = [] {
        char name[] = "/tmp/SubtitleScriptFuzzer.XXXXXX";
        if (!::mkdtemp(name))
            std::abort();
        return QString::fromLocal8Bit(name);
    }();
    return folder;
}

void ReadEveryLine(CSubTitleImporter& importer)
{
    QString line;
    while (importer.GetNextLine(line)) {
        (void)importer.GetTokenID(line);
        CTimeCode start, end;
        QString text, picture;
        if (importer.ParseClipInfo(line, start, end, text, picture) == 0 && !text.isEmpty())
            (void)CSubTitleImporter::ConvertTextToNSString(text);
        (void)importer.Parse3rdPartyClipInfo(line, start, end, text, picture);
        uint8_t a = 0, b = 0, c = 0, d = 0;
        (void)CSubTitleImporter::GetColorContrast(line, a, b, c, d);
        int32_t x = 0, y = 0;
        (void)CSubTitleImporter::GetDisplayArea(line, x, y);
        (void)CSubTitleImporter::GetNumTokens(line);
        if (line.startsWith(u'$') && line.size() > 1) {
            // The picture-name token setting is the one property that shapes how later lines read.
            const qsizetype space = line.indexOf(u' ');
            importer.SetFilePathToken(line.mid(space < 0 ? 1 : space + 1));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)RTFPlainText::fromRTF(bytes);
    for (const char* name : {"/script.stl", "/script.rtf", "/list.son"}) {
        const QString path = Folder() + QLatin1String(name);
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                std::abort();
            file.write(bytes);
        }
        CSubTitleImporter importer(nullptr, 0);
        if (importer.ReadFileIntoBuffer(path))
            ReadEveryLine(importer);
    }
    return 0;
}

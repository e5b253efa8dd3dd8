// Runs the libFuzzer targets of the side-file readers and of the project resources from outside (built
// with clang) for a fixed number of inputs each. The side files' seeds are what the program itself makes:
// a resource side file of two resources, a parse-info record of each kind's layout, a stream ending with
// the encoder's index and the same index as its resource, and the source stamps of a sound and a picture.
// The resources' seeds are the stock style, a theme saved by the program, the sample patch and an openers
// marker. A bounded amount of work, not a time limit.
#include "CoreUtils/QAVThemes/QAVTheme.h"
#include "../../../../Platform/tests/Support/FuzzRun.h"
#include "DVDUtils/EncodingBridge/MPEGParInfo.h"
#include "Pellador/ResourceFile.h"
#include "Runtime/Bundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void putWord(QByteArray& out, uint32_t w)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char(uint8_t(w >> shift));
}

// The index words of a closed 15-picture GOP in decode order I B B P B B …, as the encoder stores them.
QByteArray gopWords()
{
    const auto frame = [](uint32_t size, uint32_t temporalRef, uint32_t type) {
        return size << 12 | 2u << 10 | temporalRef << 5 | type << 3 | 3u << 1;
    };
    QByteArray words;
    putWord(words, 15u << 27 | 30u << 20 | 1u << 18 | 2u << 16 | 100u << 1 | 1u);
    putWord(words, frame(40000, 2, 1));
    putWord(words, frame(9000, 0, 3));
    putWord(words, frame(9001, 1, 3));
    for (uint32_t r = 5; r < 15; r += 3) {
        putWord(words, frame(20000 + r, r, 2));
        putWord(words, frame(8000 + r, r - 2, 3));
        putWord(words, frame(8100 + r, r - 1, 3));
    }
    return words;
}

// A stream of zeros followed by the index of two GOPs and its footer.
QByteArray indexedStream(int streamBytes)
{
    QByteArray index("\x00\x00\x01\xB2", 4);
    index += gopWords() + gopWords();
    const uint32_t indexSize = uint32_t(index.size() + 32);
    const uint64_t total = uint64_t(streamBytes) + indexSize;
    for (uint16_t v : {uint16_t(total >> 48), uint16_t(total >> 32), uint16_t(total >> 16), uint16_t(total),
                       uint16_t(indexSize >> 16), uint16_t(indexSize), uint16_t(2)})
        putWord(index, 0xFFFF0000u | v);
    return QByteArray(streamBytes, '\0') + index + "INDX";
}

// The side file's bytes behind its header (magic, version 2, type, creator, device, inode, birth time):
// the part the fuzzer's seeds give when it writes the header itself.
constexpr int kSideHeaderSize = 4 + 2 + 4 + 4 + 8 + 8 + 8;

QByteArray seed(uint8_t reader, uint8_t flags, const QByteArray& body)
{
    return QByteArray(1, char(reader)) + char(flags) + body;
}

} // namespace

TEST(SideFilesFuzz, SideFilesRunBriefly)
{
    const auto fuzzer = FuzzRun::find("SideFileFuzzer");
    if (!fuzzer)
        GTEST_SKIP() << FuzzRun::kNotBuilt;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A resource side file as the program writes it.
    const QString media = dir.filePath(QStringLiteral("movie.m2v"));
    {
        QFile f(media);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("movie");
    }
    ASSERT_EQ(QAVVimoAddResources(media, {{0x696E576F, QByteArray(2, '\0')}, {0x7469436F, QByteArray(14, '\x01')}},
                                  0x5A49444F, 0x4D504547),
              0);
    const QByteArray side = fileBytes(QAVVimoResourceSidePath(media));
    ASSERT_GT(side.size(), kSideHeaderSize);

    // A parse-info record made from the index, as the encoder's stream leaves it.
    const QString stream = dir.filePath(QStringLiteral("clip.m2v"));
    const QByteArray indexed = indexedStream(3000);
    {
        QFile f(stream);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(indexed);
    }
    Par::EncoderSettings settings;
    settings.isNTSC = 1;
    settings.width = 720;
    settings.height = 480;
    settings.frameRate = 30000.0 / 1001.0;
    ASSERT_EQ(MPEGParInfoInterface(stream, dir.filePath(QStringLiteral("clip.par")), settings, true, nullptr, nullptr), 0);
    const QByteArray record = fileBytes(dir.filePath(QStringLiteral("clip.par")));
    ASSERT_EQ(record.size(), 1224 + 30 * 264);
    // The same index as the "tePI" resource: its end, GOP and frame counts (in the machine's order), the words.
    const QByteArray words = gopWords() + gopWords();
    std::vector<uint32_t> head{uint32_t(12 + words.size()), 2, 30};
    const QByteArray resourceIndex =
        QByteArray(reinterpret_cast<const char*>(head.data()), qsizetype(head.size() * 4)) + words;
    // A sound's stamp (28 bytes) and a picture's (40), their fields' places as the program writes them.
    const QByteArray soundStamp = QByteArray::fromHex("61507550") + QByteArray(24, '\x07');
    const QByteArray pictureStamp = soundStamp + QByteArray::fromHex("0101000034120000020000");

    FuzzRun::run(*fuzzer,
                 QList<QByteArray>{seed(0, 0x03, side.mid(kSideHeaderSize)), seed(0, 0x00, side), seed(0, 0x01, side.mid(kSideHeaderSize - 8)),
                  seed(1, 0x00, record), seed(1, 0x02, record), seed(1, 0x04, record), seed(1, 0x06, record),
                  seed(2, 0x00, indexed), seed(2, 0x46, resourceIndex), seed(3, 0x04, QByteArray()),
                  seed(3, 0x0E, QByteArray()), seed(3, 0x20, soundStamp), seed(3, 0x12, pictureStamp),
                  seed(3, 0x30, QByteArray::fromHex("00000000000000000000000000000000000000000000000000000000") +
                                    QByteArray(36, '\x11'))},
                 1500, 16384);
}

TEST(SideFilesFuzz, ProjectResourcesRunBriefly)
{
    const auto fuzzer = FuzzRun::find("ProjectResourceFuzzer");
    if (!fuzzer)
        GTEST_SKIP() << FuzzRun::kNotBuilt;
    const QByteArray separator = "--vantaro-part--";
    const QString stockStyle = Platform::Bundle::named(QStringLiteral("Tarnel")).resourcePath() +
                               QStringLiteral("/Styles/DefaultButtonStyle.qavstyle/Contents/Resources/English.lproj/Description.plist");
    const QByteArray style = fileBytes(stockStyle);
    ASSERT_FALSE(style.isEmpty()) << stockStyle.toStdString();
    // A theme of the stock style's button, saved by the program (its description is written binary).
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString hint;
    const QAVThemePtr stock = QAVTheme::createQAVThemeFromFile(QFileInfo(stockStyle).absolutePath() + QStringLiteral("/../../.."),
                                                               QStringLiteral("STOCK/Default"), kQAVThemeLocationStock, &hint);
    ASSERT_TRUE(stock);
    QVariantMap description = stock->getDictionary();
    description.insert(QStringLiteral("Type"), QStringLiteral("Theme"));
    description.insert(QStringLiteral("Name"), QStringLiteral("Seed"));
    const QAVThemePtr theme = QAVTheme::createTempQAVThemeWithDictionary(description);
    ASSERT_TRUE(theme->saveAs(dir.filePath(QStringLiteral("Seed.qavtemplate")), QStringLiteral("Seed"), QImage(),
                              kQAVThemeLocationShared, false));
    const QString saved = dir.filePath(QStringLiteral("Seed.qavtemplate/Contents/Resources/"));
    const QByteArray themeDescription = fileBytes(saved + QStringLiteral("English.lproj/Description.plist"));
    ASSERT_FALSE(themeDescription.isEmpty());
    const QByteArray patch = fileBytes(Platform::Bundle::named(QStringLiteral("Stratel")).resourcePath() +
                                       QStringLiteral("/Patches/Framed.zph/Contents/Patch.plist"));
    ASSERT_FALSE(patch.isEmpty());
    const QByteArray openers = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Openers</key><array><dict>"
                               "<key>User</key><string>%1$@ %@ Other</string><key>Machine</key><string>host</string>"
                               "</dict></array></dict></plist>";
    FuzzRun::run(*fuzzer,
                 QList<QByteArray>{QByteArray(1, '\0') + themeDescription + separator + fileBytes(saved + QStringLiteral("themeInfo.plist")) +
                      separator + "\"Theme_Name_Localized\" = \"Ardoise\";\n",
                  QByteArray(1, '\1') + style + separator + "<?xml version=\"1.0\"?><plist version=\"1.0\"><array>"
                                                            "<string>THEME-1</string></array></plist>",
                  QByteArray(1, '\2') + patch, QByteArray(1, '\3') + openers},
                 600, 65536);
}

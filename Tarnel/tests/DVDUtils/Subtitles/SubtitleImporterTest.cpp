// Subtitle file import into a real track's subtitle stream: script lines (time codes, text with line
// breaks and style toggles, "$" properties), picture lists with their colour lines, RTF scripts,
// picture names kept inside the script's folder, broken and hostile files, and the import as one
// undo step that leaves the stream alone when it adds nothing or is cancelled.
#include "../../DataObjects/ModelTestSupport.h"
#include "../../DataObjects/Tracks/TrackTestSupport.h"
#include "../../support/ScopedGuiApplication.h"

#include <QDialog> // the progress controller's window

#include "DVDUtils/ModalProgress/ModalProgressController.h"
#include "DVDUtils/Subtitles/CSubTitleImporter.h"
#include "DVDUtils/Subtitles/DVDSubTitleImporter.h"
#include "DVDUtils/Subtitles/RTFPlainText.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/Tracks/DVDTrackArray.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/Tracks/DVDSubtitleInfo.h"
#include "DataObjects/adapter/DVDLanguageInterface.h"
#include "DataObjects/adapter/DVDSubtitlePropInterface.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace track_test;

namespace {

struct ImportFixture : InterfaceFixture {
    ImportFixture() : props(*project)
    {
        stream = track->getSubtitleStream(0);
        frame = uint64_t(CTimeCode::FramesToClock(1, DVDTrackInterface(*project).getTrackTimeCodeFormat(track->getID())));
    }
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // A real picture, so that the importer can decode it.
    QString picture(const QString& name, int width = 16, int height = 8)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        return path;
    }
    int32_t import(const QString& path)
    {
        const int32_t status = importer.ImportFromFile(path, stream->getID());
        Platform::EndOfTurnQueue::instance().drain();
        return status;
    }
    uint32_t clips() const { return stream->numberOfClips(); }
    DVDOID info(uint32_t i) const
    {
        auto* clip = dynamic_cast<DVDSubtitleClip*>(stream->getClip(i));
        return clip && clip->getSubtitleProp() ? clip->getSubtitleProp()->getID() : 0;
    }
    uint64_t start(uint32_t i) const { return stream->getClip(i)->getStartTime(); }
    uint64_t length(uint32_t i) const { return stream->getClip(i)->getDurationForInterface(); }
    QFont fontAt(uint32_t i, qsizetype at) const
    {
        return props.getSubPropAttribString(info(i)).attributesAt(at).value(kDVDFontAttribute).value<QFont>();
    }

    ScopedGuiApplication app;
    DVDSubtitlePropInterface props;
    CSubTitleImporter importer {project.get(), 0};
    DVDStream* stream = nullptr;
    uint64_t frame = 0;
};

constexpr uint64_t kImporterSecond = 27000000;

TEST(SubtitleImporter, ScriptLineGivesTimesLinesAndBoldRun)
{
    ImportFixture f;
    const QString path = f.write(QStringLiteral("one.stl"), "$TapeOffset = FALSE\r\n"
                                                            "01:00:05:10,01:00:08:00, Hello|^Bworld^B\r\n");
    EXPECT_EQ(f.import(path), 0) << f.importer.messages().join(u'\n').toStdString();
    ASSERT_EQ(f.clips(), 1u);
    EXPECT_EQ(f.start(0), 3605 * kImporterSecond + 10 * f.frame);
    EXPECT_EQ(f.length(0), 3608 * kImporterSecond - (3605 * kImporterSecond + 10 * f.frame));
    const DVDStyledText text = f.props.getSubPropAttribString(f.info(0));
    EXPECT_EQ(text.string(), QStringLiteral(" Hello\nworld"));
    EXPECT_FALSE(f.fontAt(0, 1).bold());
    EXPECT_TRUE(f.fontAt(0, 7).bold());
    EXPECT_EQ(f.fontAt(0, 7).pointSize(), 36);
    EXPECT_FALSE(f.props.getSubPropIsBitmap(f.info(0)));
}

// One table over small script files: what each gives, by status, clip count and a check.
TEST(SubtitleImporter, ScriptCasesAsOneTable)
{
    // The longest text a subtitle may hold, then a line of a million characters.
    const std::string longScript = "$TapeOffset = FALSE\n00:00:01:00,00:00:02:00," +
                                   std::string(size_t(CSubTitleImporter::kMaxSubtitleText), 'x') +
                                   "\n00:00:03:00,00:00:04:00," + std::string(1000001, 'y') + "\n";
    struct Case {
        const char* name;
        const char* script;
        int32_t status;
        uint32_t clips;
        std::function<void(ImportFixture&)> check;
    };
    const std::vector<Case> cases {
        {"no space before the equals sign", "$TapeOffset = FALSE\n$Bold=TRUE\n00:00:01:00,00:00:02:00,a\n", 0, 1,
         [](ImportFixture& f) { EXPECT_FALSE(f.fontAt(0, 0).bold()); }},
        {"bold setting", "$TapeOffset = FALSE\n$Bold = TRUE\n00:00:01:00,00:00:02:00,a^Bb\n", 0, 1,
         [](ImportFixture& f) {
             EXPECT_TRUE(f.fontAt(0, 0).bold());
             EXPECT_FALSE(f.fontAt(0, 1).bold());
         }},
        {"semicolons read as colons", "$TapeOffset = FALSE\n00;00;05;10,00;00;06;00,x\n", 0, 1,
         [](ImportFixture& f) { EXPECT_EQ(f.start(0), 5 * kImporterSecond + 10 * f.frame); }},
        {"seven digits fail", "$TapeOffset = FALSE\n00:00:05:1,00:00:06:00,x\n", STIMPORT_NO_SUBTITLES_FOUND, 0,
         [](ImportFixture& f) {
             ASSERT_FALSE(f.importer.messages().isEmpty());
             EXPECT_TRUE(f.importer.messages().first().startsWith(QStringLiteral("case.stl, line 2: ")))
                 << f.importer.messages().first().toStdString();
             EXPECT_TRUE(f.importer.messages().first().contains(QStringLiteral("c1100011")));
         }},
        {"a bad line among good ones", "$TapeOffset = FALSE\n00:00:01:00,00:00:02:00,a\nrubbish\n00:00:03:00,00:00:04:00,b\n",
         STIMPORT_SOME_SUBTITLES_FOUND, 2, nullptr},
        {"overlaps dropped with a status and a line each",
         "$TapeOffset = FALSE\n00:00:01:00,00:00:03:00,a\n00:00:02:00,00:00:04:00,b\n00:00:02:10,00:00:05:00,c\n",
         STIMPORT_SOME_SUBTITLES_FOUND, 1,
         [](ImportFixture& f) {
             const QString all = f.importer.messages().join(u'\n');
             EXPECT_TRUE(all.contains(QLatin1String("line 3: ")) && all.contains(QLatin1String("line 4: ")) &&
                         all.contains(QLatin1String("overlapping")))
                 << all.toStdString();
         }},
        {"a text longer than a subtitle may hold dropped, naming its length", longScript.c_str(),
         STIMPORT_SOME_SUBTITLES_FOUND, 1,
         [](ImportFixture& f) {
             const QString all = f.importer.messages().join(u'\n');
             EXPECT_TRUE(all.contains(QLatin1String("line 3: ")) && all.contains(QLatin1String("1000001 characters")))
                 << all.left(400).toStdString();
             EXPECT_EQ(f.props.getSubPropAttribString(f.info(0)).string().size(), CSubTitleImporter::kMaxSubtitleText);
         }},
        {"end before start dropped", "$TapeOffset = FALSE\n00:00:03:00,00:00:02:00,a\n", STIMPORT_NO_SUBTITLES_FOUND, 0,
         nullptr},
        {"font name with spaces, size, styles and placement",
         "$TapeOffset = FALSE\n$FontName = Times New Roman\n$FontSize = 20\n$Italic = TRUE\n$Underlined = true\n"
         "$HorzAlign = RIGHT\n$VertAlign = TOP\n$XOffset = 12\n$YOffset = -4\n$FadeIn = 3\n$FadeOut = 2\n"
         "$ForceDisplay = TRUE\n00:00:01:00,00:00:02:00,a\n",
         -1, 1,
         [](ImportFixture& f) {
             EXPECT_EQ(f.importer.fontFamily(), QStringLiteral("Times New Roman"));
             const QFont font = f.fontAt(0, 0);
             EXPECT_EQ(font.pointSize(), 20);
             EXPECT_TRUE(font.italic());
             EXPECT_TRUE(font.underline());
             const DVDOID i = f.info(0);
             EXPECT_EQ(f.props.getSubPropTextAlignment(i), 1);
             EXPECT_EQ(f.props.getSubPropVertTextAlignment(i), 0);
             EXPECT_EQ(f.props.getSubPropImageOffset(i), QPointF(0, 0)); // a text subtitle's picture offset
             EXPECT_EQ(f.props.getSubPropTextOffset(i), QPointF(12, -4));
             EXPECT_EQ(f.props.getSubPropFadeIn(i), 3u);
             EXPECT_EQ(f.props.getSubPropFadeOut(i), 2u);
             EXPECT_TRUE(f.props.getSubPropForcedDisplay(i));
         }},
        {"colour and contrast keywords",
         "$TapeOffset = FALSE\n$Color1 = 5\n$ColorIndex2 = 6\n$Color3 = 7\n$Color4 = 8\n$TextContrast = 15\n"
         "$Contrast2 = 14\n$Outline2Contrast = 13\n$Contrast4 = 0\n00:00:01:00,00:00:02:00,a\n",
         0, 1,
         [](ImportFixture& f) {
             BColorInfo c = 0;
             f.props.getSubPropColorInfo(f.info(0), &c);
             using F = DVDColorInfoField;
             EXPECT_EQ(DVDColorInfoGet(c, F::PatternColor), 5u);
             EXPECT_EQ(DVDColorInfoGet(c, F::Emphasis1Color), 6u);
             EXPECT_EQ(DVDColorInfoGet(c, F::Emphasis2Color), 7u);
             EXPECT_EQ(DVDColorInfoGet(c, F::BackgroundColor), 8u);
             EXPECT_EQ(DVDColorInfoGet(c, F::PatternContrast), 15u);
             EXPECT_EQ(DVDColorInfoGet(c, F::Emphasis1Contrast), 14u);
             EXPECT_EQ(DVDColorInfoGet(c, F::Emphasis2Contrast), 13u);
             EXPECT_EQ(DVDColorInfoGet(c, F::BackgroundContrast), 0u);
         }},
        {"wipe colour goes to palette entry 13",
         "$TapeOffset = FALSE\n$SetWipeColor2 = 10,20,30\n$SetWipeColor3 = 300,0,0\n00:00:01:00,00:00:02:00,a\n", 0, 1,
         [](ImportFixture& f) {
             DVDColorPaletteInterface palettes(*f.project);
             const DVDOID palette = DVDTrackInterface(*f.project).getTrackColorPaletteID(f.track->getID());
             EXPECT_EQ(palettes.getPaletteColor(palette, 13), 10u + 256u * 20u + 65536u * 30u);
         }},
        {"a caret before another letter keeps it", "$TapeOffset = FALSE\n00:00:01:00,00:00:02:00,a^xb\n", 0, 1,
         [](ImportFixture& f) { EXPECT_EQ(f.props.getSubPropAttribString(f.info(0)).string(), QStringLiteral("axb")); }},
        {"comments and empty lines", "/ a comment\n\n$TapeOffset = FALSE\n\n00:00:01:00,00:00:02:00,a\n", 0, 1, nullptr},
        {"no text", "$TapeOffset = FALSE\n00:00:01:00,00:00:02:00,\n", STIMPORT_NO_SUBTITLES_FOUND, 0, nullptr},
        {"no second comma", "$TapeOffset = FALSE\n00:00:01:00 00:00:02:00 a\n", STIMPORT_NO_SUBTITLES_FOUND, 0, nullptr},
        {"time code fields out of range", "$TapeOffset = FALSE\n99:99:99:99,00:00:00:00,x\n00:00:00:45,00:00:01:00,y\n"
         "00:60:00:00,00:60:01:00,z\n00:00:01:00,00:00:61:00,w\n24:00:00:00,24:00:01:00,v\n",
         STIMPORT_NO_SUBTITLES_FOUND, 0,
         [](ImportFixture& f) {
             const QString all = f.importer.messages().join(u'\n');
             for (const char* what : {"line 2: cannot be parsed: the time code 99:99:99:99 has hours",
                                      "line 3: cannot be parsed: the time code 00:00:00:45 has frames",
                                      "line 4: cannot be parsed: the time code 00:60:00:00 has minutes",
                                      "line 5: cannot be parsed: the time code 00:00:61:00 has seconds",
                                      "line 6: cannot be parsed: the time code 24:00:00:00 has hours"})
                 EXPECT_TRUE(all.contains(QLatin1String(what))) << what << "\n" << all.toStdString();
         }},
        {"the last label of a day still reads", "$TapeOffset = FALSE\n23:59:58:00,23:59:59:24,x\n", 0, 1,
         [](ImportFixture& f) { EXPECT_EQ(f.length(0), kImporterSecond + 24 * f.frame); }},
        {"a range-checked line among good ones keeps the status",
         "$TapeOffset = FALSE\n00:00:01:00,00:00:02:00,a\n00:00:02:00,00:00:99:00,b\n", STIMPORT_SOME_SUBTITLES_FOUND, 1,
         nullptr},
        {"a negative time code refused, not read as a positive one",
         "$TapeOffset = FALSE\n-00:00:01:00,00:00:02:00,a\n00:00:03:00,-00:00:04:00,b\n", STIMPORT_NO_SUBTITLES_FOUND, 0,
         [](ImportFixture& f) {
             const QString all = f.importer.messages().join(u'\n');
             EXPECT_EQ(all.count(QLatin1String("a time code cannot be negative")), 2) << all.toStdString();
         }},
        {"each subtitle's runs follow the size and styles set before it",
         "$TapeOffset = FALSE\n$FontSize = 20\n00:00:01:00,00:00:02:00,a^Bb\n00:00:03:00,00:00:04:00,^Bc^B^Id\n"
         "$FontSize = 30\n00:00:05:00,00:00:06:00,e^Bf\n$Bold = TRUE\n00:00:07:00,00:00:08:00,g^Bh\n",
         -1, 4,
         [](ImportFixture& f) {
             struct Run {
                 uint32_t clip, at;
                 int size;
                 bool bold, italic;
             };
             for (const Run& r : {Run{0, 0, 20, false, false}, {0, 1, 20, true, false}, {1, 0, 20, true, false},
                                  {1, 1, 20, false, true}, {2, 0, 30, false, false}, {2, 1, 30, true, false},
                                  {3, 0, 30, true, false}, {3, 1, 30, false, false}}) {
                 const QFont font = f.fontAt(r.clip, r.at);
                 EXPECT_EQ(font.pointSize(), r.size) << r.clip << " " << r.at;
                 EXPECT_EQ(font.bold(), r.bold) << r.clip << " " << r.at;
                 EXPECT_EQ(font.italic(), r.italic) << r.clip << " " << r.at;
             }
             EXPECT_EQ(f.fontAt(2, 0).family(), f.fontAt(0, 0).family());
         }},
        {"an empty subtitle (end equal to start) dropped with a status",
         "$TapeOffset = FALSE\n00:00:01:00,00:00:02:00,a\n00:00:03:00,00:00:03:00,b\n", STIMPORT_SOME_SUBTITLES_FOUND,
         1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportFixture f;
        const int32_t status = f.import(f.write(QStringLiteral("case.stl"), c.script));
        if (c.status >= 0) {
            EXPECT_EQ(status, c.status) << f.importer.messages().join(u'\n').toStdString();
        }
        EXPECT_EQ(f.clips(), c.clips);
        if (c.check && f.clips() == c.clips)
            c.check(f);
    }
}

// What a script's bytes are read as: UTF-16 in either byte order with its byte-order mark, UTF-8
// with or without one, and a NUL inside a text dropped without cutting the text.
TEST(SubtitleImporter, ScriptEncodingsAndStrayNULs)
{
    const QString script = QStringLiteral("$TapeOffset = FALSE\r\n00:00:01:00,00:00:02:00,Grüße ünd €\r\n");
    auto utf16 = [&](bool littleEndian) {
        QByteArray bytes = littleEndian ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
        for (const QChar c : script) {
            const char low = char(c.unicode() & 0xFF), high = char(c.unicode() >> 8);
            bytes.append(littleEndian ? low : high);
            bytes.append(littleEndian ? high : low);
        }
        return bytes;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {"UTF-16LE with its mark", utf16(true), QStringLiteral("Grüße ünd €")},
        {"UTF-16BE with its mark", utf16(false), QStringLiteral("Grüße ünd €")},
        {"UTF-8 with its mark", QByteArray("\xEF\xBB\xBF") + script.toUtf8(), QStringLiteral("Grüße ünd €")},
        {"a NUL inside the text", QByteArray("$TapeOffset = FALSE\n00:00:01:00,00:00:02:00,ab", 46) + QByteArray(1, '\0') +
                                      QByteArray("cd\n"),
         QStringLiteral("abcd")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportFixture f;
        EXPECT_EQ(f.import(f.write(QStringLiteral("case.stl"), c.bytes)), 0) << f.importer.messages().join(u'\n').toStdString();
        ASSERT_EQ(f.clips(), 1u);
        EXPECT_EQ(f.props.getSubPropAttribString(f.info(0)).string(), c.text);
        EXPECT_EQ(f.start(0), kImporterSecond);
    }
    // A UTF-16 script cut in the middle of a character is refused, not read as something else.
    ImportFixture f;
    EXPECT_NE(f.import(f.write(QStringLiteral("cut.stl"), utf16(true) + QByteArray(1, 'x'))), 0);
    EXPECT_EQ(f.clips(), 0u);
}

TEST(SubtitleImporter, PictureListsAndPictureNamesInsideTheFolder)
{
    struct Case {
        const char* name;
        const char* list;
        int32_t status;
        uint32_t clips;
        std::function<void(ImportFixture&)> check;
    };
    const std::vector<Case> cases {
        {"list line and colour line",
         "TV_Type (NTSC)\nDisplay_Area (10 20 700 470)\nColor (16 2 3 4)\nContrast (15 0 15 7)\n"
         "0001 00:00:05:00 00:00:07:12 sub0001.tif\n",
         0, 1,
         [](ImportFixture& f) {
             EXPECT_EQ(f.start(0), 5 * kImporterSecond);
             EXPECT_EQ(f.length(0), 2 * kImporterSecond + 12 * f.frame);
             const DVDOID i = f.info(0);
             EXPECT_TRUE(f.props.getSubPropIsBitmap(i));
             EXPECT_EQ(QFileInfo(f.props.getSubPropBitmapFileName(i)).fileName(), QStringLiteral("sub0001.tif"));
             EXPECT_EQ(f.props.getSubPropImageOffset(i), QPointF(10, 20));
             BColorInfo c = 0;
             f.props.getSubPropColorInfo(i, &c);
             using F = DVDColorInfoField;
             EXPECT_EQ(DVDColorInfoGet(c, F::Emphasis2Color), 15u); // 16 counts as 15
             EXPECT_EQ(DVDColorInfoGet(c, F::Emphasis1Color), 2u);
             EXPECT_EQ(DVDColorInfoGet(c, F::PatternColor), 3u);
             EXPECT_EQ(DVDColorInfoGet(c, F::BackgroundColor), 4u);
             EXPECT_EQ(DVDColorInfoGet(c, F::Emphasis2Contrast), 15u);
             EXPECT_EQ(DVDColorInfoGet(c, F::BackgroundContrast), 7u);
         }},
        {"lines beginning with a space", " 0001 00:00:05:00 00:00:07:12 sub0001.tif\n", STIMPORT_NO_SUBTITLES_FOUND, 0,
         nullptr},
        {"missing picture", "0001 00:00:05:00 00:00:07:12 nothere.tif\n0002 00:00:08:00 00:00:09:00 sub0001.tif\n",
         STIMPORT_SOME_SUBTITLES_FOUND, 1, nullptr},
        {"a name climbing out of the folder", "0001 00:00:05:00 00:00:07:12 ../outside.tif\n",
         STIMPORT_NO_SUBTITLES_FOUND, 0,
         [](ImportFixture& f) {
             EXPECT_TRUE(f.importer.messages().join(u'\n').contains(QStringLiteral("list.son, line 1: ")));
             EXPECT_TRUE(f.importer.messages().join(u'\n').contains(QStringLiteral("not inside the script's folder")));
         }},
        {"an absolute name", "0001 00:00:05:00 00:00:07:12 /etc/hostname\n", STIMPORT_NO_SUBTITLES_FOUND, 0, nullptr},
        {"out of order", "0001 00:00:05:00 00:00:07:00 sub0001.tif\n0002 00:00:06:00 00:00:08:00 sub0001.tif\n",
         STIMPORT_SOME_SUBTITLES_FOUND, 1, nullptr},
        {"colour line with three numbers", "Color (1 2 3)\n0001 00:00:05:00 00:00:07:00 sub0001.tif\n",
         STIMPORT_SOME_SUBTITLES_FOUND, 1, nullptr},
        {"pictures that do not decode or are too large",
         "0001 00:00:01:00 00:00:02:00 empty.png\n0002 00:00:03:00 00:00:04:00 cut.png\n"
         "0003 00:00:05:00 00:00:06:00 wide.png\n0004 00:00:07:00 00:00:08:00 sub0001.tif\n",
         STIMPORT_SOME_SUBTITLES_FOUND, 1,
         [](ImportFixture& f) {
             const QString all = f.importer.messages().join(u'\n');
             EXPECT_TRUE(all.contains(QStringLiteral("line 1: line skipped: picture \"empty.png\" cannot be read")))
                 << all.toStdString();
             EXPECT_TRUE(all.contains(QStringLiteral("line 2: line skipped: picture \"cut.png\" cannot be read")))
                 << all.toStdString();
             EXPECT_TRUE(all.contains(QStringLiteral("line 3: line skipped: picture \"wide.png\" is 1921x8")))
                 << all.toStdString();
             EXPECT_EQ(f.start(0), 7 * kImporterSecond);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportFixture f;
        QDir(f.dir.path()).mkdir(QStringLiteral("subs"));
        f.picture(QStringLiteral("subs/sub0001.tif"));
        f.picture(QStringLiteral("outside.tif"));
        f.write(QStringLiteral("subs/empty.png"), QByteArray());
        // A picture cut short inside its pixel data: its header still reads.
        QImage noise(64, 64, QImage::Format_RGB32);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                noise.setPixel(x, y, qRgb((x * 37 + y * 11) & 255, (x * y) & 255, (x ^ y) * 4 & 255));
        QByteArray png;
        QBuffer buffer(&png);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && noise.save(&buffer, "PNG"));
        f.write(QStringLiteral("subs/cut.png"), png.left(png.size() / 2));
        f.picture(QStringLiteral("subs/wide.png"), CSubTitleImporter::kMaxPictureWidth + 1, 8);
        // The list's tape offset: list times are tape times with the track's tape offset (0 here).
        const int32_t status = f.import(f.write(QStringLiteral("subs/list.son"), c.list));
        EXPECT_EQ(status, c.status) << f.importer.messages().join(u'\n').toStdString();
        EXPECT_EQ(f.clips(), c.clips);
        if (c.check && f.clips() == c.clips)
            c.check(f);
    }
}

TEST(SubtitleImporter, ScriptPictureThroughTheFilePathToken)
{
    ImportFixture f;
    f.picture(QStringLiteral("title.tif"));
    const QString path = f.write(QStringLiteral("pics.txt"), "$TapeOffset = FALSE\n$SetFilePathToken = %%\n"
                                                              "01:00:00:00,01:00:02:00,%%title.tif\n"
                                                              "01:00:03:00,01:00:04:00,%%../title.tif\n");
    EXPECT_EQ(f.import(path), STIMPORT_SOME_SUBTITLES_FOUND);
    ASSERT_EQ(f.clips(), 1u);
    EXPECT_TRUE(f.props.getSubPropIsBitmap(f.info(0)));
    EXPECT_EQ(f.props.getSubPropBitmapFileName(f.info(0)), QFileInfo(f.dir.filePath("title.tif")).absoluteFilePath());
    EXPECT_TRUE(f.importer.messages().join(u'\n').contains(QStringLiteral("pics.txt, line 4")));
}

TEST(SubtitleImporter, BrokenAndHostileFilesChangeNothing)
{
    ImportFixture f;
    // Earlier subtitles that every failed import must leave alone.
    ASSERT_EQ(f.import(f.write(QStringLiteral("first.stl"), "$TapeOffset = FALSE\n00:00:01:00,00:00:02:00,keep\n")), 0);
    ASSERT_EQ(f.clips(), 1u);
    const DVDOID kept = f.stream->getClip(0)->getID();

    QByteArray huge(int(CSubTitleImporter::kMaxFileSize) + 10, 'x');
    QByteArray binary;
    for (int i = 0; i < 4096; ++i)
        binary.append(char((i * 37) & 0xFF));
    const struct {
        const char* name;
        QByteArray bytes;
        int32_t status;
    } cases[] = {
        {"truncated.stl", "$TapeOffset = FALSE\n00:00:01:00,00:0", STIMPORT_NO_SUBTITLES_FOUND},
        {"oversized.stl", huge, STIMPORT_FILE_READ_ERR},
        {"binary.stl", binary, STIMPORT_NO_SUBTITLES_FOUND},
        {"longkey.stl", "$" + QByteArray(200, 'K') + " = " + QByteArray(200, 'V') + "\n", STIMPORT_NO_SUBTITLES_FOUND},
        {"longtoken.son", "0001 00:00:01:00 00:00:02:00 " + QByteArray(2000, 'p') + "\n", STIMPORT_NO_SUBTITLES_FOUND},
        {"unbalanced.rtf", "{\\rtf1 {\\b 00:00:01:00,00:00:02:00,x}", STIMPORT_FILE_READ_ERR},
        {"digits.stl", QByteArray(5000, '9') + "," + QByteArray(5000, '9') + ",x\n", STIMPORT_NO_SUBTITLES_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.import(f.write(QString::fromLatin1(c.name), c.bytes)), c.status);
        ASSERT_EQ(f.clips(), 1u);
        EXPECT_EQ(f.stream->getClip(0)->getID(), kept);
        EXPECT_FALSE(f.importer.messages().isEmpty());
    }
    EXPECT_EQ(f.import(f.dir.filePath(QStringLiteral("missing.stl"))), STIMPORT_FILE_READ_ERR);
    EXPECT_EQ(f.importer.messages().value(0), QStringLiteral("missing.stl, line 0: file cannot be read (0x0000006e)"));
}

TEST(SubtitleImporter, ImportIsOneUndoStepAndACancelChangesNothing)
{
    ImportFixture f;
    ASSERT_EQ(f.import(f.write(QStringLiteral("old.stl"), "$TapeOffset = FALSE\n00:00:01:00,00:00:02:00,old a\n"
                                                          "00:00:03:00,00:00:04:00,old b\n")),
              0);
    ASSERT_EQ(f.clips(), 2u);
    f.undo->removeAllActions();
    QByteArray many = "$TapeOffset = FALSE\n";
    for (int i = 0; i < 25; ++i)
        many += QStringLiteral("00:00:%1:00,00:00:%1:10,new %1\n").arg(i + 10, 2, 10, QLatin1Char('0')).toLatin1();
    const QString path = f.write(QStringLiteral("new.stl"), many);

    // A cancel at the 20th subtitle leaves the earlier clips.
    {
        CSubTitleImporter cancelling(f.project.get(), 0);
        ModalProgressController progress(nullptr);
        cancelling.setProgressController(&progress);
        progress.doCancel();
        EXPECT_EQ(cancelling.ImportFromFile(path, f.stream->getID()), STIMPORT_NO_SUBTITLES_FOUND);
        Platform::EndOfTurnQueue::instance().drain();
        EXPECT_EQ(f.clips(), 2u);
        EXPECT_EQ(f.props.getSubPropAttribString(f.info(0)).string(), QStringLiteral("old a"));
    }
    // A new importer replaces the stream's clips in one step; undo brings the old ones back.
    CSubTitleImporter fresh(f.project.get(), 0);
    EXPECT_EQ(fresh.ImportFromFile(path, f.stream->getID()), 0);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(f.clips(), 25u);
    EXPECT_EQ(fresh.importedCount(), 25u);
    EXPECT_EQ(f.undo->undoCount(), 1u);
    f.undo->undo();
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(f.clips(), 2u);
    EXPECT_EQ(f.props.getSubPropAttribString(f.info(1)).string(), QStringLiteral("old b"));
    f.undo->redo();
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(f.clips(), 25u);
}

// An import copies only what the template changes in a new subtitle, noted on the first one made
// after each change of the template. Every subtitle of a long script must still hold what it holds
// when it is the only subtitle of its script (where it gets the whole copy): the same saved form,
// through "$" lines that change the template between subtitles and text and picture subtitles in turn.
TEST(SubtitleImporter, EverySubtitleHoldsWhatItHoldsAlone)
{
    const QStringList lines {
        QStringLiteral("$TapeOffset = FALSE"),
        QStringLiteral("$SetFilePathToken = %%"),
        QStringLiteral("00:00:01:00,00:00:02:00,first"),
        QStringLiteral("00:00:03:00,00:00:04:10,^Bsecond^B|line"),
        QStringLiteral("$ColorIndex1 = 5"),
        QStringLiteral("$XOffset = 12"),
        QStringLiteral("$YOffset = -4"),
        QStringLiteral("00:00:05:00,00:00:06:00,third"),
        QStringLiteral("00:00:07:00,00:00:08:00,%%title.png"),
        QStringLiteral("00:00:09:00,00:00:10:00,fourth"),
        QStringLiteral("$FadeIn = 3"),
        QStringLiteral("$Contrast2 = 7"),
        QStringLiteral("$HorzAlign = RIGHT"),
        QStringLiteral("00:00:11:00,00:00:12:00,%%title.png"),
        QStringLiteral("00:00:13:00,00:00:14:00,fifth"),
        QStringLiteral("00:00:15:00,00:00:16:00,sixth"),
    };
    auto saved = [](ImportFixture& f, uint32_t i) {
        const Tarnelobject* clip = f.stream->getClip(i);
        return clip ? clip->saveToDictionary() : QVariantMap();
    };
    ImportFixture all;
    all.picture(QStringLiteral("title.png"));
    ASSERT_EQ(all.import(all.write(QStringLiteral("all.stl"), lines.join(u'\n').toUtf8() + '\n')), 0)
        << all.importer.messages().join(u'\n').toStdString();
    uint32_t subtitle = 0;
    QStringList header;
    for (const QString& line : lines) {
        if (line.startsWith(u'$')) {
            header << line;
            continue;
        }
        SCOPED_TRACE(line.toStdString());
        // Its script beside the long one, so that its picture is the same file.
        ImportFixture alone;
        ASSERT_EQ(alone.importer.ImportFromFile(
                      all.write(QStringLiteral("alone.stl"), (header + QStringList {line}).join(u'\n').toUtf8()),
                      alone.stream->getID()),
                  0);
        Platform::EndOfTurnQueue::instance().drain();
        ASSERT_EQ(alone.clips(), 1u);
        ASSERT_LT(subtitle, all.clips());
        const QVariantMap expected = saved(alone, 0);
        EXPECT_FALSE(expected.isEmpty());
        const QVariantMap got = saved(all, subtitle);
        EXPECT_EQ(got, expected) << QJsonDocument(QJsonObject::fromVariantMap(got)).toJson().toStdString() << "\n"
                                 << QJsonDocument(QJsonObject::fromVariantMap(expected)).toJson().toStdString();
        ++subtitle;
    }
    EXPECT_EQ(subtitle, all.clips());
    // The template's changes reached the subtitles after them.
    EXPECT_EQ(all.props.getSubPropFadeIn(all.info(0)), 0u);
    EXPECT_EQ(all.props.getSubPropFadeIn(all.info(6)), 3u);
    EXPECT_EQ(all.props.getSubPropTextOffset(all.info(2)), QPointF(12, -4));
    EXPECT_EQ(all.props.getSubPropTextOffset(all.info(3)), QPointF(0, 0)); // a picture's
}

TEST(SubtitleImporter, RTFScriptsAndTheStripper)
{
    const struct {
        const char* rtf;
        const char* text;
    } cases[] = {
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}}{\\colortbl;\\red255\\green0\\blue0;}\\f0 Hello\\par World}",
         "Hello\nWorld"},
        {"{\\rtf1 caf\\'e9 \\{x\\} back\\\\slash}", "caf\xC3\xA9 {x} back\\slash"},
        {"{\\rtf1\\uc1 \\u8364?uro \\u-3?}", "\xE2\x82\xACuro \xEF\xBF\xBD"},
        {"{\\rtf1 {\\*\\generator Writer;}{\\b bold} plain\\tab x}", "bold plain\tx"},
    };
    for (const auto& c : cases) {
        const std::optional<QString> text = RTFPlainText::fromRTF(c.rtf);
        ASSERT_TRUE(text) << c.rtf;
        EXPECT_EQ(*text, QString::fromUtf8(c.text)) << c.rtf;
    }
    EXPECT_FALSE(RTFPlainText::fromRTF("plain text"));
    EXPECT_FALSE(RTFPlainText::fromRTF("{\\rtf1 {unclosed"));
    // What follows the document's own group (a stray brace, padding) is not text.
    EXPECT_EQ(RTFPlainText::fromRTF("{\\rtf1 x}}\0\0").value_or(QString()), QStringLiteral("x"));

    ImportFixture f;
    const QString path = f.write(QStringLiteral("script.rtf"),
                                 "{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}}\\f0 $TapeOffset = FALSE\\par\n"
                                 "00:00:01:00,00:00:02:00,caf\\'e9|^Bbold^B\\par\n}");
    EXPECT_EQ(f.import(path), 0) << f.importer.messages().join(u'\n').toStdString();
    ASSERT_EQ(f.clips(), 1u);
    EXPECT_EQ(f.props.getSubPropAttribString(f.info(0)).string(), QStringLiteral("caf\u00e9\nbold"));
}

TEST(SubtitleImporter, ForeignSubtitleFilesAreNamedNotParsed)
{
    const QByteArray subRip = "1\r\n00:00:01,000 --> 00:00:02,500\r\nHello\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nWorld\r\n";
    const struct {
        const char* name;
        const char* file;
        QByteArray bytes;
        const char* kind; // nullptr: read as a script
    } cases[] = {
        {"SubRip by its extension", "movie.srt", subRip, "SubRip"},
        {"SubRip under a script's name", "movie.txt", "\xEF\xBB\xBF" + subRip, "SubRip"},
        {"WebVTT", "movie.txt", "WEBVTT\n\n00:01.000 --> 00:02.000\nHi\n", "WebVTT"},
        {"WebVTT by its extension", "movie.vtt", "", "WebVTT"},
        {"SubStation Alpha", "movie.txt", "[Script Info]\nTitle: x\n", "SubStation Alpha"},
        {"SubStation Alpha by its extension", "movie.ass", "", "SubStation Alpha"},
        {"a script", "movie.txt", "$TapeOffset = FALSE\n00:00:01:00,00:00:02:00,a\n", nullptr},
        {"a script whose first subtitle is a number", "movie.txt", "12\n00:00:01:00,00:00:02:00,a\n", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImportFixture f;
        const QString path = f.write(QString::fromLatin1(c.file), c.bytes);
        EXPECT_EQ(CSubTitleImporter::ForeignFormatName(path), c.kind ? QString::fromLatin1(c.kind) : QString());
        const int32_t status = f.import(path);
        if (!c.kind) {
            EXPECT_NE(status, STIMPORT_FOREIGN_FORMAT_ERR);
            continue;
        }
        EXPECT_EQ(status, STIMPORT_FOREIGN_FORMAT_ERR);
        EXPECT_EQ(f.clips(), 0u);
        // One message that says what the file is and what is read, no list of lines.
        ASSERT_EQ(f.importer.messages().size(), 1);
        const QString message = f.importer.messages().first();
        EXPECT_TRUE(message.startsWith(QString::fromLatin1(c.file) + QStringLiteral(" is a ") + QString::fromLatin1(c.kind)))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("Subtitle scripts and picture lists are read"))) << message.toStdString();
    }
}

TEST(SubtitleImporter, FileTypesAndTheFrontObject)
{
    EXPECT_EQ(DVDSubTitleImporter::fileTypes(),
              (QStringList {"son", "SON", "stl", "STL", "txt", "TXT", "scr", "SCR", "rtf", "RTF"}));
    EXPECT_EQ(DVDSubTitleImporter::pasteboardTypes(), DVDSubTitleImporter::unfilteredFileTypes());
    // The panels name what they read, and still let any file be chosen as a script.
    const QStringList filters = DVDSubTitleImporter::nameFilters();
    ASSERT_EQ(filters.size(), 2);
    EXPECT_TRUE(filters[0].startsWith(QStringLiteral("Subtitle scripts and picture lists (*.son ")));
    EXPECT_EQ(filters[1], QStringLiteral("All files (*)"));
    DVDSubTitleImporter none(nullptr, 0);
    EXPECT_EQ(none.importFromFile(QStringLiteral("x.stl"), 1), SUBTITLE_IMPORT_ERR);

    ImportFixture f;
    DVDSubTitleImporter front(f.project.get(), 0);
    EXPECT_EQ(front.importFromFile(f.write(QStringLiteral("a.txt"), "$TapeOffset = FALSE\n00:00:01:00,00:00:02:00,a\n"),
                                   f.stream->getID()),
              0);
    EXPECT_EQ(front.getNumImportedSubtitles(), 1u);
    EXPECT_EQ(front.importFromFile(QStringLiteral("a.txt"), 0), SUBTITLE_IMPORT_ERR);
    EXPECT_TRUE(front.messages().value(0).contains(QStringLiteral("c1100010")));
}

TEST(SubtitleImporter, TokensAndTimeCodes)
{
    EXPECT_TRUE(CSubTitleImporter::IsTCString(QStringLiteral("00:00:05:00")));
    EXPECT_FALSE(CSubTitleImporter::IsTCString(QStringLiteral("00:00:05;00")));
    EXPECT_FALSE(CSubTitleImporter::IsTCString(QStringLiteral("0:00:05:00")));
    EXPECT_EQ(CSubTitleImporter::GetNumTokens(QStringLiteral("  a bb\tccc ")), 3);
    uint8_t a = 0, b = 0, c = 0, d = 0;
    EXPECT_TRUE(CSubTitleImporter::GetColorContrast(QStringLiteral("Color (16 2 3 4)"), a, b, c, d));
    EXPECT_EQ(a, 15);
    EXPECT_FALSE(CSubTitleImporter::GetColorContrast(QStringLiteral("Color 16 2 3 4"), a, b, c, d));
    CSubTitleImporter importer(nullptr, 0);
    EXPECT_EQ(importer.GetTokenID(QStringLiteral("color (1 2 3 4)")), 6);
    EXPECT_EQ(importer.GetTokenID(QStringLiteral("# comment")), 0);
    EXPECT_EQ(importer.GetTokenID(QStringLiteral("0001 00:00:05:00 00:00:07:12 sub0001.tif")), 12);
    EXPECT_EQ(importer.GetTokenID(QStringLiteral("0000 00:00:05:00 00:00:07:12 sub0001.tif")), 0);
    importer.SetFilePathToken(QStringLiteral("%%"));
    EXPECT_EQ(importer.GetFilePathToken(), QStringLiteral("%%"));
    importer.SetFilePathToken(QString(20, u'x'));
    EXPECT_TRUE(importer.GetFilePathToken().isEmpty());
}

TEST(SubtitleImporter, TapeTimesCountFromTheVideoStartTimeCode)
{
    ImportFixture f; // PAL, 25 frames a second
    const std::string path = f.dir.path().toStdString() + "/tape.m2v";
    if (M2VTest::run("ffmpeg -v error -y -f lavfi -i testsrc=size=720x576:rate=25 -frames:v 250 -c:v mpeg2video "
                     "-g 12 -bf 2 -b:v 4M -maxrate 8M -bufsize 1835k -aspect 4:3 -timecode 01:00:00:00 '" +
                     path + "'") != 0)
        GTEST_SKIP() << "ffmpeg missing";
    auto* main = dynamic_cast<DVDAssetArray*>(f.project->getMainAssetArray());
    auto asset = std::dynamic_pointer_cast<DVDMPEGVideoAsset>(
        DVDAsset::createAsset(f.project.get(), main, QString::fromStdString(path)));
    ASSERT_TRUE(asset);
    main->addCreatedChild(asset);
    for (int i = 0; i < 4 && asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
        asset->doParse();
    ASSERT_TRUE(f.placeAsset(f.track->getVideoStream(0), asset.get(), 0));
    const uint64_t hour = 3600 * kImporterSecond;
    ASSERT_EQ(DVDTrackInterface(*f.project).getTrackTapeOffsetSCR(f.track->getID()), hour);

    struct Case {
        const char* name;
        QByteArray script;
        uint64_t start, length;
    } cases[] = {
        // Tape times (the default) are moved back by the hour the video starts at.
        {"tape times", "01:00:05:10,01:00:08:00,Hello\n", 5 * kImporterSecond + 10 * f.frame,
         2 * kImporterSecond + 15 * f.frame},
        // With the offset off the times are the track's own.
        {"track times", "$TapeOffset = FALSE\n00:00:05:10,00:00:08:00,Hello\n", 5 * kImporterSecond + 10 * f.frame,
         2 * kImporterSecond + 15 * f.frame},
    };
    for (const Case& c : cases) {
        const int32_t status = f.import(f.write(QStringLiteral("tape.stl"), c.script));
        EXPECT_EQ(status, 0) << c.name << ": " << f.importer.messages().join(u'\n').toStdString();
        ASSERT_GE(f.clips(), 1u) << c.name;
        const uint32_t last = f.clips() - 1;
        EXPECT_EQ(f.start(last), c.start) << c.name;
        EXPECT_EQ(f.length(last), c.length) << c.name;
    }
}

} // namespace

// The import as the window runs it: the project marked as importing, then the stream's durations worked
// out once, bottom up. The clip folder ends with the sum of its clips, the stream with its last clip's end.
TEST(SubtitleImporter, DurationsAfterAnImportAreTheSumsOfTheClips)
{
    ImportFixture f;
    QByteArray script = "$TapeOffset = FALSE\n";
    for (int i = 0; i < 40; ++i)
        script += QStringLiteral("00:00:%1:00,00:00:%1:%2,line %3\n")
                      .arg(i + 1, 2, 10, QLatin1Char('0'))
                      .arg(i % 20 + 2, 2, 10, QLatin1Char('0'))
                      .arg(i)
                      .toUtf8();
    f.project->setWhileImportingIntoProject();
    ASSERT_EQ(f.importer.ImportFromFile(f.write(QStringLiteral("many.stl"), script), f.stream->getID()), 0);
    f.project->clearWhileImportingIntoProject(f.stream->getID());
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(f.clips(), 40u);
    auto sumOfChildren = [](const Tarnelobject* o) {
        uint64_t sum = 0;
        for (uint32_t i = 0; i < o->getNumChildren(); ++i)
            sum += o->getChildObj(i)->getDuration();
        return sum;
    };
    const Tarnelobject* folder = f.stream->getClipFolder();
    ASSERT_NE(folder, nullptr);
    uint64_t clips = 0;
    for (uint32_t i = 0; i < f.clips(); ++i)
        clips += f.length(i);
    EXPECT_EQ(sumOfChildren(folder), clips);
    EXPECT_EQ(folder->getDuration(), clips);
    // The stream's own length (its last clip's end) is the one working everything out again gives.
    const uint64_t stream = f.stream->getDuration();
    EXPECT_EQ(stream, f.start(39) + f.length(39));
    f.track->recalcDurationRec();
    EXPECT_EQ(f.stream->getDuration(), stream);
    EXPECT_EQ(folder->getDuration(), clips);
}

// The subtitles of one import share their text format, and the property objects of their look and
// colours that hold the same, with each other until one of them is changed: a change to one leaves
// the others as they were, through undo and redo, a copy pasted beside them and changed, and a save
// and reopen. One change of each sort of property the look holds.
TEST(SubtitleImporter, SubtitlesSharingAFormatKeepTheirOwnChanges)
{
    struct Change {
        const char* what;
        bool ofASharedProperty; // the text's format is each subtitle's own already
        // step 1 changes the second subtitle, step 2 the pasted copy of the first
        std::function<void(ImportFixture&, DVDOID, int)> apply;
    };
    const std::vector<Change> changes = {
        {"font size (the styled text's format)", false,
         [](ImportFixture& f, DVDOID info, int step) {
             f.props.setSubPropFontSize(info, f.props.getSubPropFontSize(info) + uint32_t(6 * step));
         }},
        {"a colour (the colours' object)", true,
         [](ImportFixture& f, DVDOID info, int step) {
             BColorInfo colors = 0;
             f.props.getSubPropColorInfo(info, &colors);
             const uint32_t pattern = DVDColorInfoGet(colors, DVDColorInfoField::PatternColor);
             colors = DVDColorInfoSet(colors, DVDColorInfoField::PatternColor, (pattern + uint32_t(step)) % 16);
             f.props.setSubPropColorInfo(info, &colors);
         }},
        {"fade-in (a number)", true,
         [](ImportFixture& f, DVDOID info, int step) {
             f.props.setSubPropFadeIn(info, f.props.getSubPropFadeIn(info) + uint32_t(step));
         }},
        {"forced display (a choice)", true,
         [](ImportFixture& f, DVDOID info, int) {
             f.props.setSubPropForcedDisplay(info, !f.props.getSubPropForcedDisplay(info));
         }},
        {"vertical alignment (a choice)", true,
         [](ImportFixture& f, DVDOID info, int step) {
             f.props.setSubPropVertTextAlignment(info, (f.props.getSubPropVertTextAlignment(info) + step) % 3);
         }},
        {"text offset (a point)", true,
         [](ImportFixture& f, DVDOID info, int step) {
             f.props.setSubPropTextOffset(info, f.props.getSubPropTextOffset(info) + QPointF(4 * step, 2 * step));
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        ImportFixture f;
        ASSERT_EQ(f.import(f.write(QStringLiteral("shared.stl"), "$TapeOffset = FALSE\n$FontName = Helvetica\n"
                                                                 "$FontSize = 30\n$ColorIndex1 = 5\n"
                                                                 "00:00:01:00,00:00:02:00,one\n"
                                                                 "00:00:03:00,00:00:04:00,two\n"
                                                                 "00:00:05:00,00:00:06:00,three\n")),
                  0);
        ASSERT_EQ(f.clips(), 3u);
        f.undo->removeAllActions();
        auto saved = [&f](uint32_t i) { return f.stream->getClip(i)->saveToDictionary(); };
        // How many property objects of two subtitles' looks and colours are one and the same.
        auto sharedBetween = [&f](uint32_t a, uint32_t b) {
            uint32_t same = 0;
            std::function<void(const Tarnelobject*, const Tarnelobject*)> walk = [&](const Tarnelobject* x,
                                                                                     const Tarnelobject* y) {
                for (uint32_t i = 0; i < x->getInspectProperties()->count(); ++i)
                    same += x->getProperty(Tarnelobject::kInspectList, i) ==
                            y->getProperty(Tarnelobject::kInspectList, i);
                for (uint32_t i = 0; i < x->getNumChildren() && i < y->getNumChildren(); ++i)
                    walk(x->getChildObj(i), y->getChildObj(i));
            };
            walk(f.project->getObjectByID(f.info(a)), f.project->getObjectByID(f.info(b)));
            return same;
        };
        // All but the text (each subtitle's own) are shared, the colours' object's too, and the
        // clips' own values that they hold alike (not their times).
        const uint32_t sharedAtFirst = sharedBetween(1, 2);
        EXPECT_GT(sharedAtFirst, 15u);
        EXPECT_EQ(sharedBetween(0, 2), sharedAtFirst);
        const Tarnelobject* clip1 = f.stream->getClip(1);
        const Tarnelobject* clip2 = f.stream->getClip(2);
        uint32_t clipsShare = 0;
        for (uint32_t i = 0; i < clip1->getInspectProperties()->count(); ++i)
            clipsShare += clip1->getProperty(Tarnelobject::kInspectList, i) == clip2->getProperty(Tarnelobject::kInspectList, i);
        EXPECT_GT(clipsShare, 3u);
        EXPECT_NE(f.start(1), f.start(2));
        constexpr uint32_t kNone = 0xFFFFFFFFu;
        const QVariantMap first = saved(0), third = saved(2);
        const QVariantMap secondBefore = saved(1);

        change.apply(f, f.info(1), 1);
        Platform::EndOfTurnQueue::instance().drain();
        EXPECT_NE(saved(1), secondBefore);
        EXPECT_EQ(saved(0), first);
        EXPECT_EQ(saved(2), third);
        if (change.ofASharedProperty)
            EXPECT_LT(sharedBetween(1, 2), sharedAtFirst);
        EXPECT_EQ(sharedBetween(0, 2), sharedAtFirst);
        const QVariantMap secondChanged = saved(1);

        ASSERT_TRUE(f.undo->canUndo());
        f.undo->undo();
        Platform::EndOfTurnQueue::instance().drain();
        EXPECT_EQ(saved(1), secondBefore);
        EXPECT_EQ(saved(0), first);
        EXPECT_EQ(saved(2), third);
        f.undo->redo();
        Platform::EndOfTurnQueue::instance().drain();
        EXPECT_EQ(saved(1), secondChanged);
        EXPECT_EQ(saved(0), first);
        EXPECT_EQ(saved(2), third);

        // A copy of the first, pasted into the stream, then changed: the first stays as it was.
        Tarnelobject* folder = f.stream->getClipFolder();
        ASSERT_NE(folder, nullptr);
        const DVDOID original = f.stream->getClip(0)->getID();
        const QByteArray block = f.ui->copyChild(original);
        ASSERT_FALSE(block.isEmpty());
        ASSERT_TRUE(f.ui->pasteChildArray({block}, folder->getID(), QPointF(), 0xFFFFFFFFu));
        Platform::EndOfTurnQueue::instance().drain();
        ASSERT_EQ(f.clips(), 4u);
        uint32_t pasted = kNone, at = kNone;
        for (uint32_t i = 0; i < f.clips(); ++i)
            if (f.stream->getClip(i)->getID() == original)
                at = i;
            else if (f.props.getSubPropAttribString(f.info(i)).string() == QStringLiteral("one"))
                pasted = i;
        ASSERT_NE(pasted, kNone);
        ASSERT_NE(at, kNone);
        change.apply(f, f.info(pasted), 2);
        Platform::EndOfTurnQueue::instance().drain();
        EXPECT_EQ(saved(at), first);
        const QVariantMap pastedForm = saved(pasted);
        std::vector<QVariantMap> forms;
        for (uint32_t i = 0; i < f.clips(); ++i)
            forms.push_back(saved(i));

        // Saved and opened again: every subtitle as it was.
        const QString bundle = f.dir.filePath(QStringLiteral("shared.qavproj"));
        ASSERT_TRUE(DVDProjectStore(*f.project).saveProjectData(bundle));
        auto opened = DVDProject::createProject();
        {
            DVDProjectStore store(*opened);
            const auto data = DVDProjectStore::readProjectData(bundle);
            ASSERT_TRUE(data);
            ASSERT_TRUE(store.loadProjectData(bundle, *data));
        }
        Platform::EndOfTurnQueue::instance().drain();
        ASSERT_NE(opened->getDisk(), nullptr);
        auto* tracks = opened->getDisk()->getDVDTrackArray();
        ASSERT_NE(tracks, nullptr);
        ASSERT_EQ(tracks->getNumChildren(), 1u);
        auto* track = dynamic_cast<DVDTrack*>(tracks->getChildObj(0));
        ASSERT_NE(track, nullptr);
        DVDStream* stream = track->getSubtitleStream(0);
        ASSERT_NE(stream, nullptr);
        ASSERT_EQ(stream->numberOfClips(), 4u);
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(stream->getClip(i)->saveToDictionary(), forms[i]) << i;
        EXPECT_EQ(forms[at], first);
        EXPECT_EQ(forms[pasted], pastedForm);
        EXPECT_NE(forms[pasted], first);
        opened->getDisk()->deleteRecursive();
        Platform::EndOfTurnQueue::instance().drain();
    }
}

// The importer makes each subtitle at its place at once; it must sit where a new clip moved there and
// given its length by its own edits sits: on an empty stream, over or beside a clip already there
// (which refuses or moves it), in highlight areas, shorter than a frame, and at the end of the day.
TEST(SubtitleImporter, ClipsMadeInPlaceSitWhereTheirEditsPutThem)
{
    struct Case {
        const char* what;
        uint64_t start, length; // in frames
    };
    const Case cases[] = {
        {"at the start", 0, 30},
        {"later", 45, 20},
        {"shorter than a frame", 60, 0},
        {"on the clip already there", 110, 10},
        {"ending inside it", 90, 20},
        {"right after it", 150, 15},
        {"across the highlight area's start", 290, 30},
        {"inside the highlight area", 330, 5},
        {"at the end of the day", 24 * 3600 * 30 - 1, 5},
    };
    for (const bool crowded : {false, true}) {
        SCOPED_TRACE(crowded ? "a stream with a clip and highlight areas" : "an empty stream");
        ImportFixture f;
        if (crowded) {
            DVDClip* there = f.stream->createClipWithSetSubtitleDefaults(false);
            ASSERT_NE(there, nullptr);
            there->setStartTime(100 * f.frame);
            there->setDurationForInterface(50 * f.frame);
            f.stream->addCreatedClip(there);
            f.addMarker(300 * f.frame, kChapterCell | kHighlight);
            Platform::EndOfTurnQueue::instance().drain();
            ASSERT_EQ(f.clips(), 1u);
            ASSERT_NE(f.track->getHighlightRangeList(), nullptr);
        }
        const DVDStream::SubtitlePlacement placement = f.stream->subtitlePlacement();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            DVDClip* edited = f.stream->createClipWithSetSubtitleDefaults(false);
            ASSERT_NE(edited, nullptr);
            edited->setStartTime(c.start * f.frame);
            edited->setDurationForInterface(c.length * f.frame);
            DVDClip* placed = f.stream->createPlacedSubtitleClip(placement, c.start * f.frame, c.length * f.frame);
            ASSERT_NE(placed, nullptr);
            EXPECT_EQ(placed->getStartTime(), edited->getStartTime());
            EXPECT_EQ(placed->getDurationForInterface(), edited->getDurationForInterface());
            EXPECT_EQ(placed->getClipOffset(), edited->getClipOffset());
            EXPECT_EQ(placed->getDuration(), edited->getDuration());
        }
        Platform::EndOfTurnQueue::instance().drain();
        EXPECT_EQ(f.clips(), crowded ? 1u : 0u);
    }
}

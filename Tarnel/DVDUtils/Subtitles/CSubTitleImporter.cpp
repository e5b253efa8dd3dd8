#include "CSubTitleImporter.h"
#include "Runtime/FileAccess.h"

#include <QDialog> // before the progress controller, whose window pointer needs the class

#include "DVDUtils/ModalProgress/ModalProgressController.h"
#include "DVDUtils/Subtitles/RTFPlainText.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDMessageClient.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/TarnelobjectArray.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDClipArray.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/Tracks/DVDSubtitleInfo.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDLanguageInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDSubtitlePropInterface.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Runtime/Format.h"
#include "Media/RegularImageReader.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace {

// A missing id that the import goes on without.
void assertionToLog(const char* what, int line)
{
    _TSAssertionToLog(TSAssertionObject(), nullptr, "CSubTitleImporter", __FILE__, line, QString::fromLatin1(what));
}

QString localized(const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Tarnel"))
        .localizedString(key, QString(), QStringLiteral("KolvarErrors"));
}

QString statusText(int32_t status)
{
    switch (status) {
    case STIMPORT_NO_SUBTITLES_FOUND: return QStringLiteral("no subtitles found");
    case STIMPORT_SOME_SUBTITLES_FOUND: return QStringLiteral("line skipped");
    case STIMPORT_FONT_ERR: return QStringLiteral("font replaced by Helvetica");
    case SUBTITLE_SCRIPT_PARSING_ERR: return QStringLiteral("cannot be parsed");
    case SUBTITLE_IMPORT_ERR: return QStringLiteral("import failed");
    case STIMPORT_FILE_READ_ERR: return QStringLiteral("file cannot be read");
    case STIMPORT_FOREIGN_FORMAT_ERR: return QStringLiteral("not a subtitle script");
    default: return QStringLiteral("status %1").arg(uint32_t(status), 8, 16, QLatin1Char('0'));
    }
}

// The printable characters of s (a carriage return left by a DOS line end goes).
QString printable(const QString& s)
{
    QString out;
    for (QChar c : s)
        if (c.isPrint())
            out += c;
    return out;
}

// Eight digits hhmmssff name a time code of the format: hours of one day, minutes and seconds below
// 60, frames below the format's labels per second. Else why says which field is out of range.
bool timeCodeDigitsInRange(const QString& digits, int32_t format, QString* why)
{
    if (digits.size() != 8)
        return false;
    const int limits[4] = {24, 60, 60, CTimeCode::NominalRate(format)};
    static const char* const names[4] = {"hours", "minutes", "seconds", "frames"};
    auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    for (int f = 0; f < 4; ++f) {
        const QChar tens = digits[2 * f], ones = digits[2 * f + 1];
        // Read in place when both are ASCII digits (a script line's always are).
        const int value = isDigit(tens) && isDigit(ones) ? (tens.unicode() - u'0') * 10 + (ones.unicode() - u'0')
                                                         : digits.mid(2 * f, 2).toInt();
        if (value >= limits[f]) {
            if (why)
                *why = QStringLiteral("the time code %1:%2:%3:%4 has %5 out of range")
                           .arg(digits.mid(0, 2), digits.mid(2, 2), digits.mid(4, 2), digits.mid(6, 2))
                           .arg(QLatin1String(names[f]));
            return false;
        }
    }
    return true;
}

// Exactly (0, 0); QPointF's own comparison is fuzzy.
bool isOrigin(QPointF p)
{
    return p.x() == 0 && p.y() == 0;
}

bool familyAvailable(const QString& family)
{
    const QStringList families = QFontDatabase::families();
    for (const QString& f : families)
        if (f.compare(family, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

CSubTitleImporter::CSubTitleImporter(DVDMessageClient* client, uint64_t scrOffset)
    : mSCROffset(scrOffset), mClient(client)
{
}

CSubTitleImporter::~CSubTitleImporter()
{
    endProgress();
}

// ---- Tokens ----

bool CSubTitleImporter::IsSpace(QChar c)
{
    // Named for what it tests in the list reader: a token character.
    return c.isPrint() && !c.isSpace() && c.category() != QChar::Other_Control;
}

qsizetype CSubTitleImporter::GetToken(const QString& text, qsizetype from, QString& token, bool skip)
{
    token.clear();
    qsizetype i = from;
    if (skip)
        while (i < text.size() && !IsSpace(text[i]))
            ++i;
    if (i >= text.size())
        return -1;
    const qsizetype start = i;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    token = text.mid(start, i - start);
    return i;
}

int CSubTitleImporter::GetNumTokens(const QString& text)
{
    int n = 0;
    QString token;
    for (qsizetype at = 0; (at = GetToken(text, at, token, true)) >= 0 && !token.isEmpty();)
        ++n;
    return n;
}

bool CSubTitleImporter::IsTCString(const QString& text)
{
    if (text.size() < 11)
        return false;
    for (int i : {0, 1, 3, 4, 6, 7, 9, 10})
        if (!text[i].isDigit() || text[i].unicode() > 127)
            return false;
    return text[2] == u':' && text[5] == u':' && text[8] == u':';
}

bool CSubTitleImporter::IsSTLine(const QString& line) const
{
    if (GetNumTokens(line) < 4)
        return false;
    QString first, second, third;
    qsizetype at = GetToken(line, 0, first, false);
    if (first.isEmpty() || first.size() > 4)
        return false;
    bool ok = false;
    if (first.toInt(&ok) == 0 || !ok)
        return false;
    at = GetToken(line, at, second, true);
    GetToken(line, at, third, true);
    return IsTCString(second) && IsTCString(third);
}

int32_t CSubTitleImporter::GetTokenID(const QString& line) const
{
    QString token;
    GetToken(line, 0, token, false);
    if (token.isEmpty() || token.startsWith(u'#'))
        return 0;
    static const char* const keywords[] = {"TV_Type", "Tape_Type", "Base_Time", "Pixel_Area", "Display_Area",
                                           "Color",   "Contrast",  "BG",        "PA",         "E1",
                                           "E2"};
    for (int i = 0; i < 11; ++i)
        if (token.compare(QLatin1String(keywords[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    return IsSTLine(line) ? 12 : 0;
}

namespace {
// The numbers after the first "(" of line, at most max of them.
std::vector<long long> numbersInParentheses(const QString& line, size_t max)
{
    std::vector<long long> numbers;
    const qsizetype open = line.indexOf(u'(');
    if (open < 0)
        return numbers;
    qsizetype i = open + 1;
    while (i < line.size() && numbers.size() < max) {
        while (i < line.size() && !line[i].isDigit() && line[i] != u'-' && line[i] != u')')
            ++i;
        if (i >= line.size() || line[i] == u')')
            break;
        const qsizetype start = i;
        ++i;
        while (i < line.size() && line[i].isDigit() && i - start < 10)
            ++i;
        bool ok = false;
        const long long v = line.mid(start, i - start).toLongLong(&ok);
        if (!ok)
            break;
        numbers.push_back(v);
    }
    return numbers;
}
} // namespace

bool CSubTitleImporter::GetColorContrast(const QString& line, uint8_t& a, uint8_t& b, uint8_t& c, uint8_t& d)
{
    const std::vector<long long> n = numbersInParentheses(line, 4);
    if (n.size() < 4)
        return false;
    auto clip = [](long long v) { return uint8_t(std::clamp<long long>(v, 0, 15)); };
    a = clip(n[0]);
    b = clip(n[1]);
    c = clip(n[2]);
    d = clip(n[3]);
    return true;
}

bool CSubTitleImporter::GetDisplayArea(const QString& line, int32_t& x, int32_t& y)
{
    const std::vector<long long> n = numbersInParentheses(line, 2);
    if (n.size() < 2)
        return false;
    x = int32_t(std::clamp<long long>(n[0], INT32_MIN, INT32_MAX));
    y = int32_t(std::clamp<long long>(n[1], INT32_MIN, INT32_MAX));
    return true;
}

void CSubTitleImporter::SetFilePathToken(const QString& token)
{
    if (token.size() >= 1 && token.size() <= kMaxFilePathToken)
        mFilePathToken = token;
    else
        mFilePathToken.clear();
}

// ---- Reading ----

bool CSubTitleImporter::ReadFileIntoBuffer(const QString& path)
{
    mBuffer.clear();
    mReadPos = 0;
    mLineNumber = 0;
    QFile file(path);
    if (!Platform::openRegularFileForReading(file))
        return false;
    if (file.size() > kMaxFileSize)
        return false;
    // What the file holds, not the largest size allowed: reading asks for a buffer of the size given.
    const QByteArray bytes = file.read(std::min<qint64>(file.size(), kMaxFileSize) + 1);
    if (bytes.size() > kMaxFileSize)
        return false;
    if (QFileInfo(path).suffix().compare(QLatin1String("rtf"), Qt::CaseInsensitive) == 0) {
        std::optional<QString> text = RTFPlainText::fromRTF(bytes);
        if (!text)
            return false;
        mBuffer = *text;
        return true;
    }
    QString text;
    const bool utf16LE = bytes.startsWith("\xFF\xFE"), utf16BE = bytes.startsWith("\xFE\xFF");
    if (utf16LE || utf16BE) {
        // A script saved as UTF-16 says so with its byte-order mark.
        QStringDecoder utf16(utf16LE ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        text = utf16.decode(bytes.mid(2));
        if (utf16.hasError() || bytes.size() % 2 != 0)
            return false;
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8.decode(bytes);
        if (utf8.hasError())
            text = QString::fromLatin1(bytes); // an older script in a single-byte code page
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
    }
    // A NUL is no character of a subtitle: the text around it is kept whole.
    text.remove(QChar(0));
    mBuffer = text;
    return true;
}

bool CSubTitleImporter::GetNextLine(QString& line)
{
    line.clear();
    if (mReadPos >= mBuffer.size())
        return false;
    qsizetype end = mReadPos;
    while (end < mBuffer.size() && mBuffer[end] != u'\n' && mBuffer[end] != u'\r')
        ++end;
    line = mBuffer.mid(mReadPos, end - mReadPos);
    ++mLineNumber;
    if (end < mBuffer.size() && mBuffer[end] == u'\r' && end + 1 < mBuffer.size() && mBuffer[end + 1] == u'\n')
        ++end;
    mReadPos = end + 1;
    return true;
}

// ---- Script lines ----

void CSubTitleImporter::ParseProps(const QString& lineIn, DVDOID templateProps, BColorInfo* colorInfo, DVDOID trackID)
{
    (void)colorInfo;
    QString line = lineIn;
    if (!line.isEmpty() && line.back().category() == QChar::Other_Control && line.front().category() != QChar::Other_Control)
        line.chop(1);
    // "$", key, white space, "=", white space, value.
    qsizetype i = 1;
    const qsizetype keyStart = i;
    while (i < line.size() && !line[i].isSpace() && line[i] != u'=')
        ++i;
    const QString key = line.mid(keyStart, i - keyStart);
    const qsizetype afterKey = i;
    while (i < line.size() && line[i].isSpace())
        ++i;
    if (key.isEmpty() || i == afterKey || i >= line.size() || line[i] != u'=')
        return; // "$Bold=TRUE": the key must be followed by white space
    ++i;
    while (i < line.size() && line[i].isSpace())
        ++i;
    const qsizetype valueStart = i;
    while (i < line.size() && !line[i].isSpace())
        ++i;
    const QString value = line.mid(valueStart, i - valueStart);
    if (value.isEmpty())
        return;
    if (key.size() > kMaxPropKey || value.size() > kMaxPropValue) {
        report(0, QStringLiteral("property line too long, ignored"));
        return;
    }

    const QString k = key.toUpper();
    const bool truth = value.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
    const long long number = truth ? 1 : value.toLongLong();
    DVDSubtitlePropInterface props(*mClient);

    auto setField = [&](DVDColorInfoField field) {
        BColorInfo info = 0;
        props.getSubPropColorInfo(templateProps, &info);
        info = DVDColorInfoSet(info, field, uint32_t(number) & 0xFu);
        props.setSubPropColorInfo(templateProps, &info);
    };

    if (k == u"FONTNAME") {
        const QString family = printable(line.mid(valueStart)).trimmed();
        if (family.size() > kMaxFontFamily)
            report(0, QStringLiteral("font name too long, ignored"));
        else
            mFontFamily = family;
    } else if (k == u"FONTSIZE") {
        mFontSize = int32_t(std::clamp<long long>(number, 0, 1000));
    } else if (k == u"ITALIC") {
        mItalic = number != 0;
    } else if (k == u"BOLD") {
        mBold = number != 0;
    } else if (k == u"UNDERLINED") {
        mUnderline = number != 0;
    } else if (k == u"FORCEDISPLAY") {
        props.setSubPropForcedDisplay(templateProps, number != 0);
    } else if (k == u"TAPEOFFSET") {
        mTapeOffset = truth;
    } else if (k == u"HORZALIGN") {
        const QString v = value.toUpper();
        const int align = v == u"LEFT" ? 0 : v == u"RIGHT" ? 1 : v == u"CENTER" ? 2 : -1;
        if (align >= 0)
            props.setSubPropTextAlignment(templateProps, align);
    } else if (k == u"VERTALIGN") {
        const QString v = value.toUpper();
        const int align = v == u"TOP" ? 0 : v == u"CENTER" ? 1 : v == u"BOTTOM" ? 2 : -1;
        if (align >= 0)
            props.setSubPropVertTextAlignment(templateProps, align);
    } else if (k == u"XOFFSET" || k == u"YOFFSET") {
        const double v = double(std::clamp<long long>(number, -32768, 32767));
        QPointF text = props.getSubPropTextOffset(templateProps);
        QPointF image = props.getSubPropImageOffset(templateProps);
        if (k == u"XOFFSET") {
            text.setX(v);
            image.setX(v);
        } else {
            text.setY(v);
            image.setY(v);
        }
        props.setSubPropTextOffset(templateProps, text);
        props.setSubPropImageOffset(templateProps, image);
    } else if (k == u"FADEIN") {
        props.setSubPropFadeIn(templateProps, uint32_t(std::clamp<long long>(number, 0, UINT32_MAX)));
    } else if (k == u"FADEOUT") {
        props.setSubPropFadeOut(templateProps, uint32_t(std::clamp<long long>(number, 0, UINT32_MAX)));
    } else if (k == u"TEXTCONTRAST" || k == u"CONTRAST1") {
        setField(DVDColorInfoField::PatternContrast);
    } else if (k == u"OUTLINE1CONTRAST" || k == u"CONTRAST2") {
        setField(DVDColorInfoField::Emphasis1Contrast);
    } else if (k == u"OUTLINE2CONTRAST" || k == u"CONTRAST3") {
        setField(DVDColorInfoField::Emphasis2Contrast);
    } else if (k == u"BACKGROUNDCONTRAST" || k == u"CONTRAST4") {
        setField(DVDColorInfoField::BackgroundContrast);
    } else if (k == u"COLORINDEX1" || k == u"COLOR1") {
        setField(DVDColorInfoField::PatternColor);
    } else if (k == u"COLORINDEX2" || k == u"COLOR2") {
        setField(DVDColorInfoField::Emphasis1Color);
    } else if (k == u"COLORINDEX3" || k == u"COLOR3") {
        setField(DVDColorInfoField::Emphasis2Color);
    } else if (k == u"COLORINDEX4" || k == u"COLOR4") {
        setField(DVDColorInfoField::BackgroundColor);
    } else if (k.startsWith(u"SETWIPECOLOR") && k.size() == 13 && k[12] >= u'1' && k[12] <= u'4') {
        ParseSubtitleWipeColor(trackID, value, uint8_t(12 + (k[12].unicode() - u'1')));
    } else if (k == u"SETFILEPATHTOKEN") {
        SetFilePathToken(value);
    }
    // The wipe keys and any other key have no effect on the imported subtitles.
}

void CSubTitleImporter::ParseSubtitleWipeColor(DVDOID trackID, const QString& value, uint8_t paletteIndex)
{
    const QStringList parts = value.split(u',');
    if (parts.size() != 3)
        return;
    uint32_t rgb[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const QString part = parts[i].trimmed();
        const int v = part.toInt(&ok);
        if (!ok || part.size() > 31 || v < 0 || v > 255)
            return;
        rgb[i] = uint32_t(v);
    }
    const DVDOID palette = DVDTrackInterface(*mClient).getTrackColorPaletteID(trackID);
    if (!palette) {
        assertionToLog("colorPaletteID", __LINE__);
        return;
    }
    // Stored with the subtitles at the end, so that an import that adds nothing changes nothing.
    mPendingColors.push_back({palette, paletteIndex, rgb[0] + 256 * rgb[1] + 65536 * rgb[2]});
}

QString CSubTitleImporter::ResolvePicturePath(const QString& name, QString* why) const
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        if (why)
            *why = QStringLiteral("no picture name");
        return {};
    }
    if (QDir::isAbsolutePath(trimmed) || trimmed.startsWith(u'/') || trimmed.startsWith(u'\\')) {
        if (why)
            *why = QStringLiteral("picture \"%1\" is not inside the script's folder").arg(trimmed);
        return {};
    }
    const QStringList parts = trimmed.split(QRegularExpression(QStringLiteral("[/\\\\]")));
    if (parts.contains(QStringLiteral(".."))) {
        if (why)
            *why = QStringLiteral("picture \"%1\" is not inside the script's folder").arg(trimmed);
        return {};
    }
    const QString path = QDir(mScriptFolder).filePath(parts.join(u'/'));
    const QFileInfo info(path);
    if (!info.isFile()) {
        if (why)
            *why = QStringLiteral("picture \"%1\" not found").arg(trimmed);
        return {};
    }
    // A link inside the folder may still point out of it.
    const QString folder = QFileInfo(mScriptFolder).canonicalFilePath();
    const QString target = info.canonicalFilePath();
    if (folder.isEmpty() || !target.startsWith(folder + u'/')) {
        if (why)
            *why = QStringLiteral("picture \"%1\" is not inside the script's folder").arg(trimmed);
        return {};
    }
    // Decoded now, so that a damaged picture is refused here rather than by the build. The size is
    // read from the header first: a picture larger than the largest frame is not decoded at all.
    Platform::RegularImageReader file(target);
    QImageReader& reader = file.reader();
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaxPictureWidth || size.height() > kMaxPictureHeight)) {
        if (why)
            *why = QStringLiteral("picture \"%1\" is %2x%3, larger than a %4x%5 frame")
                       .arg(trimmed)
                       .arg(size.width())
                       .arg(size.height())
                       .arg(kMaxPictureWidth)
                       .arg(kMaxPictureHeight);
        return {};
    }
    QImage picture;
    if (!reader.read(&picture) || picture.isNull()) {
        if (why)
            *why = QStringLiteral("picture \"%1\" cannot be read: %2").arg(trimmed, reader.errorString());
        return {};
    }
    if (picture.height() < kMinPictureHeight) {
        if (why)
            *why = QStringLiteral("picture \"%1\" is %2 %3 tall; a subtitle picture needs at least %4 lines")
                       .arg(trimmed)
                       .arg(picture.height())
                       .arg(picture.height() == 1 ? QStringLiteral("line") : QStringLiteral("lines"))
                       .arg(kMinPictureHeight);
        return {};
    }
    return info.absoluteFilePath();
}

int32_t CSubTitleImporter::ParseClipInfo(const QString& line, CTimeCode& start, CTimeCode& end, QString& text,
                                         QString& picturePath)
{
    text.clear();
    picturePath.clear();
    QString digits[2];
    for (QString& d : digits)
        d.reserve(14);
    int commas = 0;
    qsizetype i = 0;
    bool tooLong = false;
    bool negative = false;
    for (; i < line.size() && commas < 2; ++i) {
        const QChar c = line[i];
        if (c == u',') {
            ++commas;
            continue;
        }
        if (c == u'-')
            negative = true;
        if (c.isDigit() && c.unicode() < 128) {
            digits[commas] += c;
            if (digits[commas].size() > 13) {
                tooLong = true;
                break;
            }
        }
    }
    if (commas < 2 || tooLong) {
        report(SUBTITLE_SCRIPT_PARSING_ERR, QStringLiteral("a subtitle line needs a start and an end time"));
        return SUBTITLE_SCRIPT_PARSING_ERR;
    }
    if (negative) {
        report(SUBTITLE_SCRIPT_PARSING_ERR, QStringLiteral("a time code cannot be negative"));
        return SUBTITLE_SCRIPT_PARSING_ERR;
    }
    if (digits[0].size() != 8 || digits[1].size() != 8) {
        report(SUBTITLE_SCRIPT_PARSING_ERR, QStringLiteral("a time code needs eight digits (hh:mm:ss:ff)"));
        return SUBTITLE_SCRIPT_PARSING_ERR;
    }
    while (i < line.size() && !(line[i].isPrint() || line[i].unicode() > 127))
        ++i;
    const qsizetype textStart = i;

    const QString token = mFilePathToken.isEmpty() ? QStringLiteral("//:") : mFilePathToken;
    const qsizetype at = line.indexOf(token);
    if (at >= 0) {
        QString why;
        const QString path = ResolvePicturePath(printable(line.mid(at + token.size())), &why);
        if (path.isEmpty()) {
            report(STIMPORT_SOME_SUBTITLES_FOUND, why);
            return 2;
        }
        picturePath = path;
    } else {
        text = line.mid(textStart);
        if (text.isEmpty()) {
            report(SUBTITLE_SCRIPT_PARSING_ERR, QStringLiteral("a subtitle line without text"));
            return SUBTITLE_SCRIPT_PARSING_ERR;
        }
        // More text than a frame can show would only cost the build its time laying it out.
        if (text.size() > kMaxSubtitleText) {
            report(SUBTITLE_SCRIPT_PARSING_ERR,
                   QStringLiteral("the subtitle's text is %1 characters long; a subtitle may hold at most %2, skipped")
                       .arg(text.size())
                       .arg(kMaxSubtitleText));
            text.clear();
            return SUBTITLE_SCRIPT_PARSING_ERR;
        }
    }
    for (const QString& d : digits) {
        QString why;
        if (!timeCodeDigitsInRange(d, mTimeCodeFormat, &why)) {
            report(SUBTITLE_SCRIPT_PARSING_ERR, why);
            return SUBTITLE_SCRIPT_PARSING_ERR;
        }
    }
    // "hh:mm:ss:ff" from the eight ASCII digits.
    auto label = [](const QString& d) {
        QByteArray text(11, ':');
        for (int f = 0; f < 4; ++f) {
            text[3 * f] = char(d[2 * f].unicode());
            text[3 * f + 1] = char(d[2 * f + 1].unicode());
        }
        return text;
    };
    start.SetFromString(label(digits[0]).constData());
    end.SetFromString(label(digits[1]).constData());
    return 0;
}

int32_t CSubTitleImporter::Parse3rdPartyClipInfo(const QString& line, CTimeCode& start, CTimeCode& end,
                                                 QString& text, QString& picturePath)
{
    text.clear();
    picturePath.clear();
    QString tokens[4];
    qsizetype at = 0;
    for (int n = 0; n < 4; ++n) {
        at = GetToken(line, at, tokens[n], n > 0);
        if (at < 0 || tokens[n].size() > kMaxListToken) {
            report(SUBTITLE_SCRIPT_PARSING_ERR, QStringLiteral("a subtitle line needs a number, two times and a picture"));
            return SUBTITLE_SCRIPT_PARSING_ERR;
        }
    }
    if (tokens[1].size() > 26 || tokens[2].size() > 14 || !IsTCString(tokens[1]) || !IsTCString(tokens[2])) {
        report(SUBTITLE_SCRIPT_PARSING_ERR, QStringLiteral("a time code must read hh:mm:ss:ff"));
        return SUBTITLE_SCRIPT_PARSING_ERR;
    }
    for (const QString& t : {tokens[1], tokens[2]}) {
        QString why;
        if (!timeCodeDigitsInRange(t.left(11).remove(u':'), mTimeCodeFormat, &why)) {
            report(SUBTITLE_SCRIPT_PARSING_ERR, why);
            return SUBTITLE_SCRIPT_PARSING_ERR;
        }
    }
    QString why;
    const QString path = ResolvePicturePath(tokens[3], &why);
    if (path.isEmpty()) {
        report(STIMPORT_SOME_SUBTITLES_FOUND, why);
        return 2;
    }
    picturePath = path;
    start.SetFromString(tokens[1].left(11).toLatin1().constData());
    end.SetFromString(tokens[2].left(11).toLatin1().constData());
    return 0;
}

// ---- Styled text ----

QString CSubTitleImporter::ConvertTextToNSString(const QString& text)
{
    QString out = text;
    out.replace(u'|', u'\n');
    return out;
}

DVDStyledText CSubTitleImporter::ConvertToAttributedString(const QString& textIn)
{
    if (textIn.isEmpty())
        return {};
    const QString text = ConvertTextToNSString(textIn);
    bool bold = mBold, italic = mItalic, underline = mUnderline;

    // Helvetica is the default family and the replacement: the platform's font matching stands in for
    // it, so only another family that the font database does not know is a replaced font.
    if (!mRunStyles.made || mRunStyles.size != mFontSize || mRunStyles.family != mFontFamily) {
        mRunStyles = RunStyles{};
        mRunStyles.made = true;
        mRunStyles.family = mFontFamily;
        mRunStyles.size = mFontSize;
        mRunStyles.familyOK = mFontFamily.compare(QLatin1String("Helvetica"), Qt::CaseInsensitive) == 0 ||
                              familyAvailable(mFontFamily);
    }
    const bool familyOK = mRunStyles.familyOK;
    QString plain;
    struct Chunk {
        qsizetype start, length;
        bool bold, italic, underline;
    };
    std::vector<Chunk> chunks;
    qsizetype chunkStart = 0;
    auto close = [&] {
        if (plain.size() > chunkStart)
            chunks.push_back({chunkStart, plain.size() - chunkStart, bold, italic, underline});
        chunkStart = plain.size();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'^') {
            plain += text[i];
            continue;
        }
        if (i + 1 >= text.size())
            break; // a caret at the very end is dropped
        const QChar next = text[i + 1];
        ++i;
        if (next == u'B' || next == u'I' || next == u'U') {
            close();
            if (next == u'B')
                bold = !bold;
            else if (next == u'I')
                italic = !italic;
            else
                underline = !underline;
        } else {
            plain += next;
        }
    }
    close();

    DVDStyledText styled(plain);
    for (const Chunk& c : chunks) {
        if (!familyOK)
            ++mFontFallbackCount;
        QVariantMap& attributes = mRunStyles.byStyle[(c.bold ? 1 : 0) | (c.italic ? 2 : 0) | (c.underline ? 4 : 0)];
        if (attributes.isEmpty()) {
            QFont font(familyOK ? mFontFamily : QStringLiteral("Helvetica"));
            font.setPointSize(std::max(1, int(mFontSize)));
            font.setBold(c.bold);
            font.setItalic(c.italic);
            font.setUnderline(c.underline);
            attributes.insert(kDVDFontAttribute, QVariant::fromValue(font));
        }
        styled.setAttributes(c.start, c.length, attributes);
    }
    return styled;
}

// ---- Importing ----

void CSubTitleImporter::report(int32_t status, const QString& text)
{
    // The reason in words; the status code, where there is one, after them.
    QString line = QStringLiteral("%1, line %2: ").arg(mFileName).arg(mLineNumber);
    if (status)
        line += statusText(status);
    if (!text.isEmpty())
        line += (status ? QStringLiteral(": ") : QString()) + text;
    if (status)
        line += QStringLiteral(" (0x%1)").arg(uint32_t(status), 8, 16, QLatin1Char('0'));
    mMessages << line;
}

uint64_t CSubTitleImporter::toDVDTime(const CTimeCode& tc) const
{
    const int64_t clock = CTimeCode::FramesToClock(tc.GetTotalFrames(), mTimeCodeFormat);
    return clock > 0 ? uint64_t(clock) : 0;
}

bool CSubTitleImporter::placeStart(DVDOID trackID, uint64_t rawStart, bool list, uint64_t& start) const
{
    start = rawStart;
    if (!mTapeOffset)
        return true;
    if (mSCROffset != mTrackTapeOffset && (list || mSCROffset != 0)) {
        start = rawStart > mSCROffset ? rawStart - mSCROffset : 0;
        return true;
    }
    return DVDTrackInterface(*mClient).getTrackTapeToAbsSCR(trackID, &start) == 0;
}

std::shared_ptr<DVDMessageClient> CSubTitleImporter::holdObject(DVDOID oid) const
{
    DVDMessageClient* object = oid ? MethodsFromInterfaceLayer(*mClient).getObjectPtr(oid) : nullptr;
    return object ? object->shared_from_this() : nullptr;
}

std::optional<CSubTitleImporter::Pending> CSubTitleImporter::makeClip(DVDStream& stream,
                                                                      const DVDStream::SubtitlePlacement& placement,
                                                                      uint64_t start, uint64_t duration, uint64_t rawEnd)
{
    DVDClip* clip = stream.createPlacedSubtitleClip(placement, start, duration);
    if (!clip) {
        assertionToLog("clipID", __LINE__);
        return std::nullopt;
    }
    return Pending {clip, rawEnd, clip->shared_from_this()};
}

void CSubTitleImporter::beginImport(const QString& path, DVDOID trackID)
{
    mFileName = QFileInfo(path).fileName();
    mLineNumber = 0;
    mMessages.clear();
    mPendingColors.clear();
    mMadeThisImport = 0;
    mCancelled = false;
    mScriptFolder = QFileInfo(path).absolutePath();
    DVDTrackInterface tracks(*mClient);
    mTimeCodeFormat = tracks.getTrackTimeCodeFormat(trackID);
    mTrackTapeOffset = tracks.getTrackTapeOffsetSCR(trackID);
    if (mTapeOffset)
        mSCROffset = mTrackTapeOffset;
}

bool CSubTitleImporter::progressStep()
{
    ++mMadeThisImport;
    if (mMadeThisImport == 1 && !mProgress) {
        if (QWidget* window = qobject_cast<QApplication*>(QCoreApplication::instance())
                                  ? QApplication::activeWindow()
                                  : nullptr) {
            mOwnProgress = new ModalProgressController(nullptr);
            mOwnProgress->openBarberPoleSheet(window, localized(QStringLiteral("ImportingSubtitles")));
            mOwnProgress->enableCancelButton();
        }
    }
    ModalProgressController* progress = mProgress ? mProgress : mOwnProgress;
    if (progress && mMadeThisImport % 10 == 0) {
        progress->setSubText(
            Platform::stringWithFormat(localized(QStringLiteral("SubtitlesImported")), int(mMadeThisImport)));
        QCoreApplication::processEvents();
        if (progress->isCanceled()) {
            mCancelled = true;
            return false;
        }
    }
    return true;
}

void CSubTitleImporter::endProgress()
{
    if (mOwnProgress) {
        mOwnProgress->closeSheet();
        delete mOwnProgress;
        mOwnProgress = nullptr;
    }
}

int32_t CSubTitleImporter::commit(DVDOID streamID, std::vector<Pending>& pending)
{
    DVDUndoManager* undo = undoManager();
    const uint32_t frame = undo ? undo->openUndoFrame(QStringLiteral("Import Subtitles")) : 0;
    DVDStreamInterface streams(*mClient);
    DVDColorPaletteInterface palettes(*mClient);
    for (const PendingColor& c : mPendingColors)
        palettes.setPaletteColor(c.palette, c.index, c.color);
    {
        // The clip folder's size and duration are summed once at the end rather than after every
        // subtitle (which made an import of n subtitles cost n squared).
        MethodsFromInterfaceLayer methods(*mClient);
        auto* stream = dynamic_cast<DVDStream*>(methods.getObjectPtr(streamID));
        DVDClipArray* folder = stream ? stream->getClipFolder() : nullptr;
        std::optional<OptimizedMultiDelete> batch;
        if (folder && !OptimizedMultiDelete::theOptimizer())
            batch.emplace(methods.getProjectObject(), folder);
        if (stream && !pending.empty()) {
            if (mImportedCount == 0)
                streams.deleteAllStreamClips(streamID);
            std::vector<DVDClip*> clips;
            clips.reserve(pending.size());
            for (const Pending& p : pending)
                clips.push_back(p.clip);
            stream->addCreatedSubtitleClips(clips);
            mImportedCount += uint32_t(pending.size());
        }
    }
    if (undo)
        undo->closeUndoFrame(frame);
    return 0;
}

bool CSubTitleImporter::startReading(const QString& path, DVDOID streamID, Template& master)
{
    if (!ReadFileIntoBuffer(path)) {
        report(STIMPORT_FILE_READ_ERR, QString());
        return false;
    }
    // The subtitles are made aside, outside undo: only the step that puts them in is recorded.
    if (DVDUndoManager* undo = undoManager())
        undo->stopUndoRecording();
    master.clip = DVDStreamInterface(*mClient).createStreamClip(streamID, true);
    master.hold = holdObject(master.clip);
    master.props = DVDClipInterface(*mClient).getClipSubtitlePropID(master.clip);
    // The stream's clips, the track's frame and its highlight areas, read once for all subtitles.
    master.stream = dynamic_cast<DVDStream*>(MethodsFromInterfaceLayer(*mClient).getObjectPtr(streamID));
    if (master.stream)
        master.placement = master.stream->subtitlePlacement();
    if (!master.clip || !master.props)
        assertionToLog(!master.clip ? "masterClipID" : "masterPropID", __LINE__);
    return true;
}

int32_t CSubTitleImporter::finishReading(DVDOID streamID, std::vector<Pending>& pending)
{
    if (DVDUndoManager* undo = undoManager())
        undo->resumeUndoRecording();
    endProgress();
    if (mCancelled) {
        report(0, QStringLiteral("import cancelled; the stream is unchanged"));
        return STIMPORT_NO_SUBTITLES_FOUND;
    }
    if (pending.empty()) {
        report(STIMPORT_NO_SUBTITLES_FOUND, QString());
        return STIMPORT_NO_SUBTITLES_FOUND;
    }
    commit(streamID, pending);
    return 0;
}

DVDUndoManager* CSubTitleImporter::undoManager() const
{
    DVDProject* project = MethodsFromInterfaceLayer(*mClient).getProjectObject();
    return project ? project->getUndoManager() : nullptr;
}

int32_t CSubTitleImporter::ImportFromFile(const QString& path, DVDOID streamID)
{
    mFileName = QFileInfo(path).fileName();
    mLineNumber = 0;
    mMessages.clear();
    if (!streamID || !mClient) {
        assertionToLog("subTitleStreamID", __LINE__);
        report(SUBTITLE_IMPORT_ERR, QStringLiteral("no subtitle stream"));
        return SUBTITLE_IMPORT_ERR;
    }
    const DVDOID trackID = MethodsFromInterfaceLayer(*mClient).getParentIDOfType(streamID, eDVDTrack_CLASSID);
    if (!trackID || trackID == ~DVDOID(0)) {
        assertionToLog("trackID", __LINE__);
        report(SUBTITLE_IMPORT_ERR, QStringLiteral("the stream belongs to no track"));
        return SUBTITLE_IMPORT_ERR;
    }
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"son" || suffix == u"scr")
        return Import3rdPartyFile(path, trackID, streamID);
    if (const QString kind = ForeignFormatName(path); !kind.isEmpty()) {
        mMessages << QStringLiteral("%1 is a %2 file, which is not read. Subtitle scripts and picture lists are read: "
                                    "convert it to a script first (see the README, \"Subtitle files\").")
                         .arg(mFileName, kind);
        return STIMPORT_FOREIGN_FORMAT_ERR;
    }
    return ImportTextFile(path, trackID, streamID);
}

QString CSubTitleImporter::ForeignFormatName(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"srt")
        return QStringLiteral("SubRip");
    if (suffix == u"vtt")
        return QStringLiteral("WebVTT");
    if (suffix == u"ssa" || suffix == u"ass")
        return QStringLiteral("SubStation Alpha");
    // Under another name: the first lines tell. Only the head of the file is read.
    QFile file(path);
    if (!Platform::openRegularFileForReading(file))
        return {};
    QString head = QString::fromUtf8(file.read(4096));
    if (head.startsWith(QChar(0xFEFF)))
        head.remove(0, 1);
    QStringList lines;
    for (const QString& line : head.split(u'\n')) {
        if (const QString trimmed = line.trimmed(); !trimmed.isEmpty())
            lines << trimmed;
        if (lines.size() == 2)
            break;
    }
    if (lines.isEmpty())
        return {};
    if (lines[0] == u"WEBVTT" || lines[0].startsWith(QStringLiteral("WEBVTT ")) || lines[0].startsWith(QStringLiteral("WEBVTT\t")))
        return QStringLiteral("WebVTT");
    if (lines[0].compare(QStringLiteral("[Script Info]"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("SubStation Alpha");
    // SubRip: a cue number, then "00:00:01,000 --> 00:00:02,500".
    static const QRegularExpression number(QStringLiteral("^\\d+$"));
    static const QRegularExpression times(
        QStringLiteral("^\\d{1,2}:\\d{2}:\\d{2}[,.]\\d{1,3}\\s*-->\\s*\\d{1,2}:\\d{2}:\\d{2}[,.]\\d{1,3}"));
    if (lines.size() == 2 && number.match(lines[0]).hasMatch() && times.match(lines[1]).hasMatch())
        return QStringLiteral("SubRip");
    return {};
}

int32_t CSubTitleImporter::ImportTextFile(const QString& path, DVDOID trackID, DVDOID streamID)
{
    beginImport(path, trackID);
    DVDClipInterface clips(*mClient);
    DVDSubtitlePropInterface props(*mClient);
    Template master;
    if (!startReading(path, streamID, master))
        return STIMPORT_FILE_READ_ERR;
    const DVDOID masterPropID = master.props;
    if (!master.stream) {
        std::vector<Pending> none;
        return finishReading(streamID, none);
    }
    DVDStream* stream = master.stream;
    const DVDStream::SubtitlePlacement& placement = master.placement;

    // What every subtitle copies from the template, read again only after a "$" line changed it:
    // a subtitle's own values are set only where they differ from what the copy gave it.
    struct Copied {
        BColorInfo colors = 0;
        QString bitmap;
        bool isBitmap = false;
        QPointF textOffset, imageOffset;
    };
    std::optional<Copied> copied;
    // Every subtitle is made the same way before it copies the template, so the properties the
    // copy changes are the same for each: noted on the first, only they are copied into the others.
    Tarnelobject::CopyPlan plan;
    auto* masterProps = dynamic_cast<Tarnelobject*>(MethodsFromInterfaceLayer(*mClient).getObjectPtr(masterPropID));
    // The template is a clip of the same track: its text is scaled as every subtitle's.
    std::optional<DVDSubtitleInfo::TextScaling> scaling;
    if (auto* info = dynamic_cast<DVDSubtitleInfo*>(masterProps))
        scaling = info->textScaling();

    int32_t status = 0;
    std::vector<Pending> pending;
    uint64_t previousRawEnd = 0;
    bool havePrevious = false;
    QString line;
    while (!mCancelled && GetNextLine(line)) {
        if (line.trimmed().isEmpty())
            continue;
        if (line[0] == u'$') {
            ParseProps(line, masterPropID, nullptr, trackID);
            copied.reset();
            plan = {};
            continue;
        }
        if (line[0] == u'/')
            continue;
        CTimeCode start {ETimeCodeFormat(mTimeCodeFormat)}, end {ETimeCodeFormat(mTimeCodeFormat)};
        QString text, picture;
        if (ParseClipInfo(line, start, end, text, picture) != 0) {
            status = STIMPORT_SOME_SUBTITLES_FOUND;
            continue;
        }
        const uint64_t rawStart = toDVDTime(start);
        const uint64_t rawEnd = toDVDTime(end);
        uint64_t clipStart = 0;
        if (!placeStart(trackID, rawStart, false, clipStart)) {
            report(STIMPORT_SOME_SUBTITLES_FOUND, QStringLiteral("outside the track's video, skipped"));
            status = STIMPORT_SOME_SUBTITLES_FOUND;
            continue;
        }
        if (rawStart >= rawEnd) {
            report(STIMPORT_SOME_SUBTITLES_FOUND, QStringLiteral("the end is not after the start"));
            status = STIMPORT_SOME_SUBTITLES_FOUND;
            continue;
        }
        // The subtitles come in time order: only the one before can overlap.
        if (havePrevious && rawStart < previousRawEnd) {
            report(STIMPORT_SOME_SUBTITLES_FOUND, QStringLiteral("out of order or overlapping the previous subtitle, skipped"));
            status = STIMPORT_SOME_SUBTITLES_FOUND;
            continue;
        }
        std::optional<Pending> made = makeClip(*stream, placement, clipStart, rawEnd - rawStart, rawEnd);
        if (!made)
            continue;
        const DVDOID propID = clips.getClipSubtitlePropID(made->clip->getID());
        if (!copied) {
            copied.emplace();
            props.getSubPropColorInfo(masterPropID, &copied->colors);
            copied->bitmap = props.getSubPropBitmapFileName(masterPropID);
            copied->isBitmap = props.getSubPropIsBitmap(masterPropID);
            copied->textOffset = props.getSubPropTextOffset(masterPropID);
            copied->imageOffset = props.getSubPropImageOffset(masterPropID);
        }
        auto* subtitleProps = dynamic_cast<Tarnelobject*>(MethodsFromInterfaceLayer(*mClient).getObjectPtr(propID));
        if (masterProps && subtitleProps)
            masterProps->copyPropertyValuesToObject(subtitleProps, 2, plan);
        else
            props.copyProperties_AllRecursiv_From(masterPropID, propID);
        if (copied->bitmap != picture)
            props.setSubPropBitmapFileName(propID, picture);
        if (copied->isBitmap != !picture.isEmpty())
            props.setSubPropIsBitmap(propID, !picture.isEmpty());
        if (!picture.isEmpty() && !isOrigin(copied->textOffset))
            props.setSubPropTextOffset(propID, QPointF(0, 0));
        else if (picture.isEmpty() && !isOrigin(copied->imageOffset))
            props.setSubPropImageOffset(propID, QPointF(0, 0));
        if (!text.isEmpty()) {
            if (auto* info = dynamic_cast<DVDSubtitleInfo*>(subtitleProps); info && scaling)
                info->setSubPropAttribString(ConvertToAttributedString(text), *scaling);
            else
                props.setSubPropAttribString(propID, ConvertToAttributedString(text));
        }
        pending.push_back(std::move(*made));
        previousRawEnd = rawEnd;
        havePrevious = true;
        progressStep();
    }
    if (const int32_t unchanged = finishReading(streamID, pending))
        return unchanged;
    if (mFontFallbackCount > 0 && status == 0) {
        mLineNumber = 0;
        report(STIMPORT_FONT_ERR, QStringLiteral("\"%1\" is not installed").arg(mFontFamily));
        return STIMPORT_FONT_ERR;
    }
    return status;
}

int32_t CSubTitleImporter::Import3rdPartyFile(const QString& path, DVDOID trackID, DVDOID streamID)
{
    beginImport(path, trackID);
    DVDClipInterface clips(*mClient);
    DVDSubtitlePropInterface props(*mClient);
    Template master;
    if (!startReading(path, streamID, master))
        return STIMPORT_FILE_READ_ERR;
    const DVDOID masterPropID = master.props;
    if (!master.stream) {
        std::vector<Pending> none;
        return finishReading(streamID, none);
    }
    DVDStream* stream = master.stream;
    const DVDStream::SubtitlePlacement& placement = master.placement;
    BColorInfo colors = 0;
    props.getSubPropColorInfo(masterPropID, &colors);

    int32_t status = 0;
    std::vector<Pending> pending;
    uint64_t previousRawEnd = 0;
    bool havePrevious = false;
    QString line;
    while (!mCancelled && GetNextLine(line)) {
        if (line.trimmed().isEmpty())
            continue;
        switch (GetTokenID(line)) {
        case 5: {
            int32_t x = 0, y = 0;
            if (GetDisplayArea(line, x, y))
                props.setSubPropImageOffset(masterPropID, QPointF(x, y));
            else
                report(SUBTITLE_SCRIPT_PARSING_ERR, QStringLiteral("Display_Area needs two numbers"));
            break;
        }
        case 6:
        case 7: {
            uint8_t e2 = 0, e1 = 0, p = 0, bg = 0;
            if (!GetColorContrast(line, e2, e1, p, bg)) {
                report(SUBTITLE_SCRIPT_PARSING_ERR, QStringLiteral("four numbers in parentheses expected"));
                status = STIMPORT_SOME_SUBTITLES_FOUND;
                break;
            }
            const bool color = GetTokenID(line) == 6;
            using F = DVDColorInfoField;
            colors = DVDColorInfoSet(colors, color ? F::Emphasis2Color : F::Emphasis2Contrast, e2);
            colors = DVDColorInfoSet(colors, color ? F::Emphasis1Color : F::Emphasis1Contrast, e1);
            colors = DVDColorInfoSet(colors, color ? F::PatternColor : F::PatternContrast, p);
            colors = DVDColorInfoSet(colors, color ? F::BackgroundColor : F::BackgroundContrast, bg);
            props.setSubPropColorInfo(masterPropID, &colors);
            break;
        }
        case 12: {
            CTimeCode start {ETimeCodeFormat(mTimeCodeFormat)}, end {ETimeCodeFormat(mTimeCodeFormat)};
            QString text, picture;
            if (Parse3rdPartyClipInfo(line, start, end, text, picture) != 0) {
                status = STIMPORT_SOME_SUBTITLES_FOUND;
                break;
            }
            const uint64_t rawStart = toDVDTime(start);
            const uint64_t rawEnd = toDVDTime(end);
            uint64_t clipStart = 0;
            if (!placeStart(trackID, rawStart, true, clipStart) || rawStart >= rawEnd ||
                (havePrevious && rawStart < previousRawEnd)) {
                report(STIMPORT_SOME_SUBTITLES_FOUND,
                       QStringLiteral("out of order, overlapping or outside the track's video"));
                status = STIMPORT_SOME_SUBTITLES_FOUND;
                break;
            }
            std::optional<Pending> made = makeClip(*stream, placement, clipStart, rawEnd - rawStart, rawEnd);
            if (!made)
                break;
            const DVDOID propID = clips.getClipSubtitlePropID(made->clip->getID());
            props.copyProperties_ObjectOnly_From(masterPropID, propID);
            props.setSubPropColorInfo(propID, &colors);
            props.setSubPropBitmapFileName(propID, picture);
            props.setSubPropIsBitmap(propID, true);
            props.setSubPropString(propID, QString());
            pending.push_back(std::move(*made));
            previousRawEnd = rawEnd;
            havePrevious = true;
            progressStep();
            break;
        }
        default: break; // comments and the header keywords without effect
        }
    }
    if (const int32_t unchanged = finishReading(streamID, pending))
        return unchanged;
    return status;
}

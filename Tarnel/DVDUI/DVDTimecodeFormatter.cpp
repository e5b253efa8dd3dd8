#include "DVDUI/DVDTimecodeFormatter.h"

#include "Runtime/PropertyList.h"

#include "Runtime/Bundle.h"
#include "Runtime/Format.h"

#include <QMetaType>
#include <vector>

namespace {

constexpr int32_t kSaturated = 2147483647;

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool isSeparator(QChar c)
{
    return DVDTimecodeFormatter::separatorCharacterSet().contains(c);
}

// A run of digits as a signed 32-bit number, saturating.
int32_t saturatedValue(QStringView digits)
{
    int64_t v = 0;
    for (QChar c : digits) {
        v = v * 10 + (c.unicode() - u'0');
        if (v >= kSaturated)
            return kSaturated;
    }
    return int32_t(v);
}

} // namespace

bool DVDTimecodeFormatter::isNumberValue(const QVariant& v)
{
    return Platform::isNumberValue(v);
}

namespace {

// Sets hours, minutes, seconds and frames from the last four values (earlier ones ignored, missing
// ones left alone), as 8-bit fields.
void setUnitsFromTail(DVDTimecode& tc, const std::vector<int32_t>& fields)
{
    const size_t n = fields.size();
    tc.setFrames(uint8_t(fields[n - 1]));
    tc.setSeconds(uint8_t(fields[n - 2]));
    if (n >= 3)
        tc.setMinutes(uint8_t(fields[n - 3]));
    if (n >= 4)
        tc.setHours(uint8_t(fields[n - 4]));
}

} // namespace

DVDTimecodeFormatter::DVDTimecodeFormatter(int32_t format)
    : m_timeCodeFormat(format),
      m_currTimecode(std::make_unique<DVDTimecode>(format)),
      m_lastTimecode(std::make_unique<DVDTimecode>(format))
{
}

DVDTimecodeFormatter::~DVDTimecodeFormatter() = default;

const QString& DVDTimecodeFormatter::validCharacterSet()
{
    static const QString set = QStringLiteral("0123456789+-:;.");
    return set;
}

const QString& DVDTimecodeFormatter::separatorCharacterSet()
{
    static const QString set = QStringLiteral(":;.");
    return set;
}

bool DVDTimecodeFormatter::isValidCharacter(char16_t c) const
{
    return validCharacterSet().contains(QChar(c));
}

QString DVDTimecodeFormatter::stringForObjectValue(const QVariant& value)
{
    if (!isNumberValue(value))
        return QString();
    m_currTimecode->setFromSCR(value.toULongLong() + m_OffsetSCR, m_roundSCRToFrame);
    return stringForTimecode(*m_currTimecode);
}

QString DVDTimecodeFormatter::stringForTimecode(const DVDTimecode& timecode)
{
    QString text = timecode.stringValue();
    if (!m_displaysFrame && text.size() > 2)
        text.chop(3);
    if (m_EstimatedFlag) {
        const QString format = Platform::Bundle::named(QStringLiteral("Tarnel"))
                                   .localizedString(QStringLiteral("EstimatedTimecodeFormat"), QLatin1String(""),
                                                    QStringLiteral("ObjectName"));
        text = Platform::stringWithFormat(format, text);
    }
    _setCurrString(text);
    return text;
}

bool DVDTimecodeFormatter::getObjectValue(QVariant* value, const QString& text, QString* error)
{
    if (m_currString.isNull() || text != m_currString) {
        _setCurrString(text);
        m_lastTimecode->setFromTimecode(*m_currTimecode);
        m_currTimecode->setFromTotalFrames(0);

        std::vector<int32_t> fields;
        QString digits;
        const qsizetype n = text.size();
        qsizetype i = 0;
        while (i < n) {
            while (i < n && isBlank(text[i]))
                ++i;
            if (i >= n)
                break;
            if (text[i].isDigit() && text[i].unicode() < 128) {
                const qsizetype start = i;
                while (i < n && text[i].unicode() >= u'0' && text[i].unicode() <= u'9')
                    ++i;
                const QStringView run = QStringView(text).mid(start, i - start);
                fields.push_back(saturatedValue(run));
                digits += run;
            } else if (isSeparator(text[i])) {
                const qsizetype start = i;
                while (i < n && isSeparator(text[i]))
                    ++i;
                const qsizetype count = i - start;
                fields.insert(fields.end(), size_t(i >= n ? count : count - 1), 0);
            } else {
                while (i < n && !(text[i].unicode() >= u'0' && text[i].unicode() <= u'9'))
                    ++i;
            }
        }

        if (!fields.empty()) {
            if (fields.size() == 1) {
                initTimecodeFromNumber(uint32_t(saturatedValue(digits)));
            } else {
                setUnitsFromTail(*m_currTimecode, fields);
                m_currTimecode->recalculateTimecode();
            }
            const QChar sign = text.isEmpty() ? QChar() : text[0];
            if (sign == u'+' || sign == u'-') {
                if (sign == u'+')
                    m_lastTimecode->addFromTimeCode(*m_currTimecode);
                else
                    m_lastTimecode->subtractFromTimeCode(*m_currTimecode);
                m_lastTimecode->recalculateTimecode();
                m_currTimecode->setFromTimecode(*m_lastTimecode);
            }
        }
        validateWithRange(*m_currTimecode);
    }
    if (!value) {
        if (error)
            *error = Platform::Bundle::named(QStringLiteral("Vantaro"))
                         .localizedString(QStringLiteral("Couldn't convert to timecode"), QLatin1String(""));
        return false;
    }
    *value = QVariant::fromValue<qulonglong>(m_currTimecode->getSCR() - m_OffsetSCR);
    return true;
}

bool DVDTimecodeFormatter::isPartialStringValid(const QString& partial, QString* newEditingString, QString*)
{
    if (newEditingString)
        *newEditingString = QString();
    for (qsizetype i = partial.size() - 1; i >= 0; --i) {
        const QChar c = partial[i];
        if (!isValidCharacter(c.unicode()))
            return false;
        if ((c == u'+' || c == u'-') && i != 0)
            return false;
    }
    return true;
}

void DVDTimecodeFormatter::validateWithRange(DVDTimecode& v) const
{
    if (m_minTimecode && v.getTotalFrames() < m_minTimecode->getTotalFrames())
        v.setFromTimecode(*m_minTimecode);
    if (m_maxTimecode && v.getTotalFrames() > m_maxTimecode->getTotalFrames()) {
        v.setFromTimecode(*m_maxTimecode);
        return;
    }
    auto ceiling = DVDTimecode::createTimecodeTotalSeconds(v.getTimeCodeFormat(), 86400);
    ceiling->subtractFromFrames(1);
    if (v.getTotalFrames() > ceiling->getTotalFrames())
        v.setFromTimecode(*ceiling);
}

void DVDTimecodeFormatter::initTimecodeFromNumber(uint32_t number)
{
    // Two decimal digits per unit from the right; digits beyond eight are ignored.
    m_currTimecode->setFrames(uint8_t(number % 100));
    m_currTimecode->setSeconds(uint8_t(number / 100 % 100));
    m_currTimecode->setMinutes(uint8_t(number / 10000 % 100));
    m_currTimecode->setHours(uint8_t(number / 1000000 % 100));
    m_currTimecode->recalculateTimecode();
    validateWithRange(*m_currTimecode);
}

void DVDTimecodeFormatter::initTimecodeFromString(const QString& text)
{
    std::vector<int32_t> numbers;
    QString digits;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (!(text[i].unicode() >= u'0' && text[i].unicode() <= u'9')) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < n && text[i].unicode() >= u'0' && text[i].unicode() <= u'9')
            ++i;
        const QStringView run = QStringView(text).mid(start, i - start);
        numbers.push_back(saturatedValue(run));
        digits += run;
        if (numbers.size() == 5)
            break;
    }
    if (numbers.size() >= 2) {
        setUnitsFromTail(*m_currTimecode, numbers);
        m_currTimecode->recalculateTimecode();
    } else {
        initTimecodeFromNumber(uint32_t(saturatedValue(digits)));
        m_currTimecode->recalculateTimecode();
    }
}

void DVDTimecodeFormatter::setTimecodeFormat(int32_t format)
{
    m_timeCodeFormat = format;
    for (DVDTimecode* tc : {m_lastTimecode.get(), m_currTimecode.get(), m_minTimecode.get(), m_maxTimecode.get()})
        if (tc)
            tc->setTimeCodeFormat(format);
}

void DVDTimecodeFormatter::setTimecode(const DVDTimecode& timecode)
{
    m_lastTimecode->setTimeCodeFormat(m_currTimecode->getTimeCodeFormat());
    m_lastTimecode->setFromSCR(m_currTimecode->getSCR(), m_roundSCRToFrame);
    m_timeCodeFormat = timecode.getTimeCodeFormat();
    m_currTimecode->setTimeCodeFormat(m_timeCodeFormat);
    m_currTimecode->setFromSCR(timecode.getSCR(), m_roundSCRToFrame);
    for (DVDTimecode* tc : {m_minTimecode.get(), m_maxTimecode.get()})
        if (tc)
            tc->setTimeCodeFormat(m_timeCodeFormat);
}

void DVDTimecodeFormatter::setFromSCR(uint64_t time)
{
    m_lastTimecode->setTimeCodeFormat(m_currTimecode->getTimeCodeFormat());
    m_lastTimecode->setFromSCR(m_currTimecode->getSCR(), m_roundSCRToFrame);
    m_currTimecode->setFromSCR(time, m_roundSCRToFrame);
}

void DVDTimecodeFormatter::setMinTimecode(uint64_t time)
{
    if (!m_minTimecode)
        m_minTimecode = std::make_unique<DVDTimecode>(m_timeCodeFormat);
    m_minTimecode->setFromSCR(time, m_roundSCRToFrame);
}

void DVDTimecodeFormatter::setMaxTimecode(uint64_t time)
{
    if (!m_maxTimecode)
        m_maxTimecode = std::make_unique<DVDTimecode>(m_timeCodeFormat);
    m_maxTimecode->setFromSCR(time, m_roundSCRToFrame);
}

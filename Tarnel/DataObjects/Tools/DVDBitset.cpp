#include "DataObjects/Tools/DVDBitset.h"

#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QStringList>
#include <algorithm>
#include <climits>

namespace {

uint32_t wordsForBits(uint32_t bits) { return uint32_t((uint64_t(bits) + 31) / 32); }

// The integer value of a decimal text as the model reads it: leading blanks, an optional sign, then
// digits up to the first other character; values beyond 32 bits saturate.
int32_t intValueOf(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    int64_t value = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > int64_t(INT32_MAX) + 1)
            value = int64_t(INT32_MAX) + 1;
        ++i;
    }
    if (negative)
        return int32_t(std::max<int64_t>(-value, INT32_MIN));
    return int32_t(std::min<int64_t>(value, INT32_MAX));
}

} // namespace

DVDBitset::DVDBitset() : DVDBitset(32u) {}

DVDBitset::DVDBitset(uint32_t bits) : m_data(std::make_shared<std::vector<uint32_t>>(wordsForBits(bits), 0u)) {}

DVDBitset::DVDBitset(const DVDBitset& other)
    : Platform::SequentialCodable(), Platform::Describable(),
      m_data(std::make_shared<std::vector<uint32_t>>(*other.m_data)), m_infiniteBitSet(other.m_infiniteBitSet)
{
}

DVDBitset& DVDBitset::operator=(const DVDBitset& other)
{
    if (this != &other) {
        m_data = std::make_shared<std::vector<uint32_t>>(*other.m_data);
        m_infiniteBitSet = other.m_infiniteBitSet;
    }
    return *this;
}

std::shared_ptr<DVDBitset> DVDBitset::createDVDBitsetWithBits(uint32_t value)
{
    auto set = std::make_shared<DVDBitset>(32u);
    (*set->m_data)[0] = value;
    return set;
}

void DVDBitset::clear()
{
    std::fill(m_data->begin(), m_data->end(), 0u);
    m_infiniteBitSet = false;
}

void DVDBitset::setSize(uint32_t bits)
{
    const uint32_t needed = wordsForBits(bits);
    if (needed <= dataSize())
        return;
    auto grown = std::make_shared<std::vector<uint32_t>>(needed, fill());
    std::copy(m_data->begin(), m_data->end(), grown->begin());
    m_data = std::move(grown);
}

void DVDBitset::set(uint32_t bit, bool value)
{
    const uint32_t index = bit / 32;
    if (index >= dataSize()) {
        if (value == m_infiniteBitSet)
            return; // the bit already has that value
        setSize(bit == UINT32_MAX ? bit : bit + 1); // ⌈0xFFFFFFFF ÷ 32⌉ words still hold the last bit
    }
    const uint32_t mask = 1u << (bit % 32);
    if (value)
        (*m_data)[index] |= mask;
    else
        (*m_data)[index] &= ~mask;
}

bool DVDBitset::get(uint32_t bit) const
{
    const uint32_t index = bit / 32;
    if (index >= dataSize())
        return m_infiniteBitSet;
    return ((*m_data)[index] >> (bit % 32)) & 1u;
}

void DVDBitset::toggle(uint32_t bit)
{
    const uint32_t index = bit / 32;
    if (index >= dataSize())
        setSize(uint32_t(std::min<uint64_t>(uint64_t(index + 1) * 32, UINT32_MAX)));
    (*m_data)[index] ^= 1u << (bit % 32);
}

uint32_t DVDBitset::getLastSetBit() const
{
    const uint32_t size = dataSize();
    if (size == 0)
        return 0;
    if (m_infiniteBitSet)
        return 32 * size;
    for (uint32_t w = size; w-- > 0;) {
        const uint32_t value = (*m_data)[w];
        if (value == 0)
            continue;
        for (uint32_t pos = 31; pos >= 1; --pos)
            if ((value >> pos) & 1u)
                return 32 * w + pos;
        return 32 * w;
    }
    return 0;
}

bool DVDBitset::isEqual(const DVDBitset* other) const
{
    TSAssert(other != nullptr);
    if (!other)
        return false;
    const uint32_t common = std::min(dataSize(), other->dataSize());
    for (uint32_t i = 0; i < common; ++i)
        if ((*m_data)[i] != (*other->m_data)[i])
            return false;
    const DVDBitset& longer = dataSize() > other->dataSize() ? *this : *other;
    const DVDBitset& shorter = &longer == this ? *other : *this;
    for (uint32_t i = common; i < longer.dataSize(); ++i)
        if ((*longer.m_data)[i] != shorter.fill())
            return false;
    // Sets that differ beyond both storages are different sets.
    return m_infiniteBitSet == other->m_infiniteBitSet;
}

void DVDBitset::copyFrom(const DVDBitset* other)
{
    TSAssert(other != nullptr);
    if (!other || other == this)
        return;
    setSize(uint32_t(std::min<uint64_t>(uint64_t(other->dataSize()) * 32, UINT32_MAX)));
    clear();
    if (dataSize() > other->dataSize() && other->m_infiniteBitSet)
        std::fill(m_data->begin(), m_data->end(), 0xFFFFFFFFu);
    std::copy(other->m_data->begin(), other->m_data->end(), m_data->begin());
    m_infiniteBitSet = other->m_infiniteBitSet;
}

void DVDBitset::combine(const DVDBitset* other, Op op)
{
    TSAssert(other != nullptr);
    if (!other)
        return;
    // Hold the argument's words: the argument may be the receiver itself, whose storage grows.
    const std::shared_ptr<const std::vector<uint32_t>> b = other->m_data;
    const bool bInfinite = other->m_infiniteBitSet;
    const uint32_t last = other->getLastSetBit();
    setSize(last == UINT32_MAX ? last : last + 1);

    const uint32_t bSize = uint32_t(b->size());
    const uint32_t common = std::min(dataSize(), bSize);
    std::vector<uint32_t>& a = *m_data;
    for (uint32_t i = 0; i < common; ++i) {
        switch (op) {
        case Op::And: a[i] &= (*b)[i]; break;
        case Op::Or: a[i] |= (*b)[i]; break;
        case Op::Xor: a[i] ^= (*b)[i]; break;
        }
    }
    for (uint32_t i = common; i < dataSize(); ++i) {
        if (op == Op::And && !bInfinite)
            a[i] = 0;
        else if (op == Op::Or && bInfinite)
            a[i] = 0xFFFFFFFFu;
        else if (op == Op::Xor && bInfinite)
            a[i] = ~a[i];
    }
    if (op == Op::And && !bInfinite)
        m_infiniteBitSet = false;
    else if (op == Op::Or && bInfinite)
        m_infiniteBitSet = true;
    else if (op == Op::Xor && bInfinite)
        m_infiniteBitSet = !m_infiniteBitSet;
}

void DVDBitset::opAnd(const DVDBitset* other) { combine(other, Op::And); }
void DVDBitset::opOr(const DVDBitset* other) { combine(other, Op::Or); }
void DVDBitset::opXor(const DVDBitset* other) { combine(other, Op::Xor); }

void DVDBitset::opNot()
{
    for (uint32_t& w : *m_data)
        w = ~w;
    m_infiniteBitSet = !m_infiniteBitSet;
}

std::shared_ptr<DVDBitset> DVDBitset::andOp(const DVDBitset* other) const
{
    auto result = clone();
    result->opAnd(other);
    return result;
}

std::shared_ptr<DVDBitset> DVDBitset::orOp(const DVDBitset* other) const
{
    auto result = clone();
    result->opOr(other);
    return result;
}

std::shared_ptr<DVDBitset> DVDBitset::xorOp(const DVDBitset* other) const
{
    auto result = clone();
    result->opXor(other);
    return result;
}

std::shared_ptr<DVDBitset> DVDBitset::notOp() const
{
    auto result = clone();
    result->opNot();
    return result;
}

std::shared_ptr<DVDBitsetIterator> DVDBitset::createIterator() const
{
    return DVDBitsetIterator::createDVDBitsetIterator(m_data, m_infiniteBitSet);
}

uint32_t DVDBitset::get32BitValue() const { return m_data->empty() ? 0u : (*m_data)[0]; }

QString DVDBitset::description() const
{
    QString text = Platform::stringWithFormat(QStringLiteral("%@ infinite bit:%d, Storage size (32-bit blocks):%d, Bits:"),
                                              QStringLiteral("<DVDBitset: 0x%1>").arg(quintptr(this), 0, 16),
                                              int(m_infiniteBitSet), dataSize());
    const uint32_t bits = dataSize() * 32;
    text.reserve(text.size() + bits + bits / 8 + bits / 32);
    for (uint32_t bit = 0; bit < bits; ++bit) {
        if (bit % 8 == 0)
            text += u' ';
        if (bit % 32 == 0)
            text += u' ';
        text += get(bit) ? u'1' : u'0';
    }
    return text;
}

// ---- Sequential archive ----

void DVDBitset::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    coder.encodeUnsignedLong(dataSize());
    coder.encodeChar(int8_t(m_infiniteBitSet ? 1 : 0));
    for (uint32_t w : *m_data)
        coder.encodeUnsignedLong(w);
}

std::shared_ptr<DVDBitset> DVDBitset::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    auto set = std::make_shared<DVDBitset>(0u);
    if (coder.versionForClassName(QStringLiteral("DVDBitset")) <= 0)
        return set;
    const uint32_t count = coder.decodeUnsignedLong();
    set->m_infiniteBitSet = coder.decodeChar() != 0;
    // Each word takes five bytes in the archive, so a count beyond what the data holds fails
    // at the first missing word; grow as the words arrive instead of trusting the count.
    std::vector<uint32_t>& words = *set->m_data;
    for (uint32_t i = 0; i < count; ++i)
        words.push_back(coder.decodeUnsignedLong());
    return set;
}

void DVDBitset::registerArchiveClass()
{
    Platform::registerSequentialClass(QStringLiteral("DVDBitset"), [](Platform::SequentialUnarchiver& coder) {
        return std::static_pointer_cast<Platform::SequentialCodable>(DVDBitset::initWithCoder(coder));
    });
}

// ---- Dictionary and byte forms ----

QVariantMap DVDBitset::saveToDictionary() const
{
    QVariantList data;
    data.reserve(qsizetype(dataSize()));
    for (uint32_t w : *m_data)
        data.append(QString::number(int32_t(w)));
    QVariantMap dictionary;
    dictionary.insert(QStringLiteral("data"), data);
    dictionary.insert(QStringLiteral("infinite"), m_infiniteBitSet ? QStringLiteral("1") : QStringLiteral("0"));
    return dictionary;
}

void DVDBitset::loadFromDictionary(const QVariant& value)
{
    if (!value.isValid() || (value.typeId() != QMetaType::QVariantMap && value.typeId() != QMetaType::QVariantHash))
        return;
    const QVariantMap dictionary = value.toMap();
    clear();
    const QVariant infinite = dictionary.value(QStringLiteral("infinite"));
    if (infinite.typeId() == QMetaType::QString && infinite.toString().startsWith(u'1'))
        m_infiniteBitSet = true;
    std::fill(m_data->begin(), m_data->end(), fill());
    const QVariant data = dictionary.value(QStringLiteral("data"));
    if (data.typeId() == QMetaType::QVariantList || data.typeId() == QMetaType::QStringList) {
        const QVariantList words = data.toList();
        setSize(uint32_t(std::min<uint64_t>(uint64_t(words.size()) * 32, UINT32_MAX)));
        for (qsizetype i = 0; i < words.size() && uint64_t(i) < dataSize(); ++i)
            if (words[i].typeId() == QMetaType::QString)
                (*m_data)[size_t(i)] = uint32_t(intValueOf(words[i].toString()));
    }
}

QByteArray DVDBitset::getNSData() const
{
    QByteArray bytes;
    bytes.reserve(qsizetype(dataSize()) * 4);
    for (uint32_t w : *m_data) {
        bytes.append(char(w >> 24));
        bytes.append(char(w >> 16));
        bytes.append(char(w >> 8));
        bytes.append(char(w));
    }
    return bytes;
}

void DVDBitset::setWithNSData(const QByteArray& data)
{
    clear();
    setSize(uint32_t(std::min<uint64_t>(uint64_t(data.size()) * 8, UINT32_MAX)));
    if (uint64_t(dataSize()) * sizeof(uint32_t) < uint64_t(data.size())) {
        _TSAssertionToLog(TSAssertionObject(this), "setWithNSData:", __PRETTY_FUNCTION__, __FILE__, __LINE__,
                          QStringLiteral("Assertion failed: %s"), "(m_dataSize*sizeof(UInt32)) >= [data length]");
        return;
    }
    // A trailing part of fewer than four bytes is not a word; it is left out.
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
    for (qsizetype i = 0; i + 4 <= data.size(); i += 4)
        (*m_data)[size_t(i / 4)] = uint32_t(bytes[i]) << 24 | uint32_t(bytes[i + 1]) << 16 |
                                   uint32_t(bytes[i + 2]) << 8 | uint32_t(bytes[i + 3]);
}

// ---- Iterator ----

DVDBitsetIterator::DVDBitsetIterator(std::shared_ptr<const std::vector<uint32_t>> data, bool infiniteSet)
    : m_BitsetData(std::move(data)), m_BitsetDataSize(m_BitsetData ? uint32_t(m_BitsetData->size()) : 0),
      m_BitsetInfiniteBitSet(infiniteSet)
{
    reset();
}

void DVDBitsetIterator::reset()
{
    m_aktwordIndx = 0;
    m_nextbit = 0;
    m_nextWordBuffer = m_BitsetDataSize > 0 ? (*m_BitsetData)[0] : 0;
}

uint32_t DVDBitsetIterator::getNextSetBit()
{
    while (m_nextWordBuffer == 0) {
        if (m_aktwordIndx + 1 >= m_BitsetDataSize) {
            m_aktwordIndx = m_BitsetDataSize;
            return kEnd;
        }
        ++m_aktwordIndx;
        m_nextbit = 32 * m_aktwordIndx;
        m_nextWordBuffer = (*m_BitsetData)[m_aktwordIndx];
    }
    while ((m_nextWordBuffer & 1u) == 0) {
        m_nextWordBuffer >>= 1;
        ++m_nextbit;
    }
    const uint32_t bit = m_nextbit;
    m_nextWordBuffer >>= 1;
    ++m_nextbit;
    return bit;
}

bool DVDBitsetIterator::hasMoreSetBits() const
{
    if (m_nextWordBuffer != 0)
        return true;
    for (uint32_t w = m_aktwordIndx + 1; w < m_BitsetDataSize; ++w)
        if ((*m_BitsetData)[w] != 0)
            return true;
    return false;
}

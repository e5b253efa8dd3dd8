#include "HDDVDMuxer/PacketDump.h"

#include "Runtime/Format.h"
#include "Runtime/Log.h"
#include "Runtime/PropertyList.h"

#include <QStringList>

#include <algorithm>

namespace {
const char* const kTypeNames[CPacketDumpElement::kNumTypes] = {
    "Unknown    ", "MPEG Video ", "VC9 Video  ", "AVC Video  ", "AC-3 Audio ", "PCM Audio  ",
    "DTS Audio  ", "MPEG Audio ", "Graphics   ", "NAV Pack   ", "Sub Picture", "Padding    "};

const char* const kVOBU = "VOBU#";
const char* const kType = "Packet Type";
const char* const kSCR = "SCR";
const char* const kDTSExists = "DTS Exists";
const char* const kDTS = "DTS";
const char* const kPTSExists = "PTS Exists";
const char* const kPTS = "PTS";
const char* const kPESExt = "PES Extension";
const char* const kStreamID = "Stream ID";
const char* const kSubStreamID = "SubStream ID";
const char* const kPayloadOffset = "Payload Offset";
const char* const kPayloadSize = "Payload Size";
const char* const kStuffingSize = "Stuffing Size";
const char* const kPaddingSize = "Padding Size";

QStringList SortedKeys(const QVariantMap& map)
{
    QStringList keys = map.keys();
    std::sort(keys.begin(), keys.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return keys;
}
} // namespace

// ---- Element ----

QString CPacketDumpElement::GetPacketTypeString() const
{
    return QString::fromLatin1(kTypeNames[m_ePacketType < kNumTypes ? m_ePacketType : kUnknown]);
}

uint32_t CPacketDumpElement::GetPacketTypeFromString(const QString& name)
{
    for (uint32_t i = 1; i < kNumTypes; ++i)
        if (name.compare(QString::fromLatin1(kTypeNames[i]), Qt::CaseInsensitive) == 0)
            return i;
    return kUnknown;
}

QString CPacketDumpElement::GetTimeStampString(uint64_t value, bool present)
{
    return present ? Platform::stringWithFormat("%10lld", int64_t(value)) : QStringLiteral("N/A       ");
}

QString CPacketDumpElement::DumpToString() const
{
    return GetPacketTypeString() +
           Platform::stringWithFormat("\tVOBU:%05d\tSCR:%@\tPTS/DTS:%@/%@\tPESExt:%@\tStreamID:%02X/%02X"
                                      "\tPayload:%04d/%04d\tPadStuff:%04d/%04d",
                                      int32_t(m_nVOBUIndex), GetTimeStampString(m_nSCR, true),
                                      GetTimeStampString(m_nPTS, m_bPTSExists), GetTimeStampString(m_nDTS, m_bDTSExists),
                                      QString::fromLatin1(m_bPESExtension ? "YES" : "NO"), m_nStreamID, m_nSubStreamID,
                                      int32_t(m_nPayloadOffset), int32_t(m_nPayloadSize), int32_t(m_nPaddingSize),
                                      int32_t(m_nStuffingSize));
}

QVariantMap CPacketDumpElement::DumpToDictionary() const
{
    QVariantMap d;
    d.insert(kVOBU, qulonglong(m_nVOBUIndex));
    d.insert(kType, GetPacketTypeString());
    d.insert(kSCR, qulonglong(m_nSCR));
    d.insert(kDTSExists, bool(m_bDTSExists));
    d.insert(kDTS, qulonglong(m_nDTS));
    d.insert(kPTSExists, bool(m_bPTSExists));
    d.insert(kPTS, qulonglong(m_nPTS));
    d.insert(kPESExt, bool(m_bPESExtension));
    d.insert(kStreamID, Platform::stringWithFormat("%02X", m_nStreamID));
    d.insert(kSubStreamID, Platform::stringWithFormat("%02X", m_nSubStreamID));
    d.insert(kPayloadOffset, int(m_nPayloadOffset));
    d.insert(kPayloadSize, int(m_nPayloadSize));
    d.insert(kStuffingSize, int(m_nStuffingSize));
    d.insert(kPaddingSize, int(m_nPaddingSize));
    return d;
}

bool CPacketDumpElement::InitWithDictionary(const QVariantMap& d)
{
    Reset();
    auto u64 = [&](const char* key, uint64_t& out) {
        if (d.contains(key))
            out = d.value(key).toULongLong();
    };
    auto flag = [&](const char* key, uint8_t& out) {
        if (d.contains(key))
            out = d.value(key).toBool() ? 1 : 0;
    };
    auto u16 = [&](const char* key, uint16_t& out) {
        if (d.contains(key))
            out = uint16_t(d.value(key).toUInt());
    };
    auto hex = [&](const char* key, uint32_t& out) {
        if (d.contains(key))
            out = d.value(key).toString().toUInt(nullptr, 16);
    };
    if (d.contains(kVOBU))
        m_nVOBUIndex = d.value(kVOBU).toUInt();
    if (d.contains(kType))
        m_ePacketType = GetPacketTypeFromString(d.value(kType).toString());
    u64(kSCR, m_nSCR);
    flag(kDTSExists, m_bDTSExists);
    u64(kDTS, m_nDTS);
    flag(kPTSExists, m_bPTSExists);
    u64(kPTS, m_nPTS);
    flag(kPESExt, m_bPESExtension);
    hex(kStreamID, m_nStreamID);
    hex(kSubStreamID, m_nSubStreamID);
    u16(kPayloadOffset, m_nPayloadOffset);
    u16(kPayloadSize, m_nPayloadSize);
    u16(kStuffingSize, m_nStuffingSize);
    u16(kPaddingSize, m_nPaddingSize);
    return true;
}

bool CPacketDumpElement::CompareWith(const CPacketDumpElement& o) const
{
    return m_nVOBUIndex != o.m_nVOBUIndex || m_ePacketType != o.m_ePacketType || m_nSCR != o.m_nSCR ||
           m_nDTS != o.m_nDTS || m_nPTS != o.m_nPTS || m_bPESExtension != o.m_bPESExtension ||
           m_nStreamID != o.m_nStreamID || m_nSubStreamID != o.m_nSubStreamID ||
           m_nPayloadOffset != o.m_nPayloadOffset || m_nPayloadSize != o.m_nPayloadSize ||
           m_nStuffingSize != o.m_nStuffingSize || m_nPaddingSize != o.m_nPaddingSize;
}

// ---- Dump ----

CPacketDump::CPacketDump() : m_pCurrElement(new CPacketDumpElement()) {}

CPacketDump::~CPacketDump()
{
    if (m_bDumpOnDestruction)
        DumpToOutput();
    Reset();
    delete m_pCurrElement;
}

void CPacketDump::SetDefaultOutput(DumpOutMode mode, const std::optional<QString>& path)
{
    m_eOutputMode = mode;
    m_OutputPath = path;
}

CPacketDumpElement* CPacketDump::PacketComplete(bool log)
{
    CPacketDumpElement* done = m_pCurrElement ? m_pCurrElement : new CPacketDumpElement();
    m_Elements.push_back(done);
    if (log && done->m_ePacketType != 0)
        Platform::systemLog(done->DumpToString());
    m_pCurrElement = new CPacketDumpElement();
    return m_pCurrElement;
}

bool CPacketDump::DumpToOutput()
{
    return DumpToOutput(m_eOutputMode, m_OutputPath);
}

bool CPacketDump::DumpToOutput(DumpOutMode, const std::optional<QString>& path)
{
    if (m_eOutputMode == kConsole) {
        if (!path)
            for (const CPacketDumpElement* e : m_Elements)
                Platform::systemLog(e->DumpToString());
        return true;
    }
    if (!path)
        return true;
    return Platform::writePropertyListFile(DumpToDictionary(), *path, Platform::PropertyListFormat::XML);
}

QVariantMap CPacketDump::DumpToDictionary() const
{
    // Elements of one VOBU that come back after another VOBU join the entries already stored for it
    // (pack keys are unique), so that nothing recorded is lost.
    QVariantMap outer;
    uint64_t number = 0;
    for (const CPacketDumpElement* e : m_Elements) {
        const QString vobuKey = Platform::stringWithFormat("VOBU #%05d", int32_t(e->m_nVOBUIndex));
        const QString packKey = Platform::stringWithFormat("Pack #%08d ($%08llX-%@)", int32_t(number),
                                                           number * 2048, e->GetPacketTypeString());
        QVariantMap vobu = outer.value(vobuKey).toMap();
        vobu.insert(packKey, e->DumpToDictionary());
        outer.insert(vobuKey, vobu);
        ++number;
    }
    return outer;
}

bool CPacketDump::InitWithDictionary(const QVariantMap& dictionary)
{
    Reset();
    for (const QString& vobuKey : SortedKeys(dictionary)) {
        const QVariantMap vobu = dictionary.value(vobuKey).toMap();
        for (const QString& packKey : SortedKeys(vobu)) {
            auto* e = new CPacketDumpElement();
            e->InitWithDictionary(vobu.value(packKey).toMap());
            m_Elements.push_back(e);
        }
    }
    return true;
}

bool CPacketDump::InitWithFile(const QString& path, QString* error)
{
    const std::optional<QVariant> plist = Platform::readPropertyListFile(path, error);
    if (!plist || plist->typeId() != QMetaType::QVariantMap) {
        if (error && error->isEmpty())
            *error = QStringLiteral("not a packet dump");
        return false;
    }
    return InitWithDictionary(plist->toMap());
}

bool CPacketDump::CompareWith(const CPacketDump& other, bool) const
{
    if (m_Elements.size() != other.m_Elements.size())
        return true;
    auto a = m_Elements.begin();
    for (auto b = other.m_Elements.begin(); b != other.m_Elements.end(); ++a, ++b)
        if ((*a)->CompareWith(**b))
            return true;
    return false;
}

void CPacketDump::Reset()
{
    for (CPacketDumpElement* e : m_Elements)
        delete e;
    m_Elements.clear();
    m_eOutputMode = kConsole;
    m_OutputPath.reset();
    if (m_pCurrElement)
        m_pCurrElement->Reset();
}

#include "CoreUtils/ToolSupport/CDVDLayoutProperties.h"

#include "CoreUtils/ToolSupport/CArchiver.h"

#include <cctype>
#include <cstring>

namespace {

constexpr uint32_t kArchiveError = 0xC10C0007; // ARCHIVE_ERROR

constexpr int32_t kDefaultWords[20] = {0, 0, 0, 0, 0, 1, 2, 1, 'B', '0', '0', '0', '1', '0', '0', 'I', '0', '1', '0', '1'};

void copyText(char* to, size_t capacity, const char* from)
{
    std::memset(to, 0, capacity);
    if (from)
        std::memcpy(to, from, strnlen(from, capacity - 1));
}

uint16_t read16(CArchiver& archiver)
{
    uint16_t value = 0;
    archiver >> value;
    return value;
}

} // namespace

CDVDLayoutProperties::CDVDLayoutProperties()
{
    std::memcpy(m_Words, kDefaultWords, sizeof m_Words);
    copyText(m_MasterID, sizeof m_MasterID, "UNDEFINED");
    copyText(m_DeviceName, sizeof m_DeviceName, "\\\\.\\TAPE0");
}

CDVDLayoutProperties::CDVDLayoutProperties(const CDVDLayoutProperties& other) : CDVDLayoutProperties()
{
    CopyFrom(other);
}

CDVDLayoutProperties& CDVDLayoutProperties::operator=(const CDVDLayoutProperties& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

void CDVDLayoutProperties::CopyFrom(const CDVDLayoutProperties& other)
{
    if (this == &other)
        return;
    m_HeaderWord = other.m_HeaderWord;
    m_CP_SECFlag = other.m_CP_SECFlag;
    m_HeaderByte = other.m_HeaderByte;
    std::memcpy(m_Words, other.m_Words, sizeof m_Words);
    m_LegacyFlag = other.m_LegacyFlag;
    m_PermissiveNames = other.m_PermissiveNames; // before the name, which follows its rule
    SetMasterID(other.m_MasterID);
    copyText(m_TextA, sizeof m_TextA, other.m_TextA);
    copyText(m_TextB, sizeof m_TextB, other.m_TextB);
    m_CellBlocks.CopyFrom(other.m_CellBlocks);
    m_SectorCountA = other.m_SectorCountA;
    copyText(m_DeviceName, sizeof m_DeviceName, other.m_DeviceName);
    m_SectorCountB = other.m_SectorCountB;
    m_WordX = other.m_WordX;
    m_WordY = other.m_WordY;
    copyText(m_FileName, sizeof m_FileName, other.m_FileName);
    m_WordP = other.m_WordP;
    m_WordQ = other.m_WordQ;
    m_WordR = other.m_WordR;
    m_OptionByte1 = other.m_OptionByte1;
    m_OptionByte2 = other.m_OptionByte2;
    m_OptionWord = other.m_OptionWord;
    SetSeamBitList(other.m_SeamBits);
    m_OptionByte3 = other.m_OptionByte3;
    m_TrailingText = other.m_TrailingText;
}

void CDVDLayoutProperties::SetCPM(ECPM value)
{
    m_Words[kWordCPM] = value;
    m_Words[kWordSectorFormat] = value == kCPMProtected ? '1' : '0';
}

void CDVDLayoutProperties::SetCP_SEC(ECP_SEC value)
{
    m_Words[kWordCP_SEC] = value;
    const bool on = value == kCP_SECOn;
    m_Words[kWordCP_SECCharacter] = on ? '3' : '0';
    m_CP_SECFlag = on ? 1 : 0;
}

void CDVDLayoutProperties::SetDiscStructure(EDiscStructure value)
{
    m_Words[kWordDiscStructure] = value;
    m_Words[kWordStructureCode] = value == kDiscStructureSingleLayer ? 0 : 16;
}

void CDVDLayoutProperties::ApplyLayerRule()
{
    if (m_Words[kWordLayers] == kOneLayer) {
        m_Words[kWordDirection] = kDirectionParallel;
        m_Words[kWordDiscStructure] = kDiscStructureSingleLayer;
        m_Words[kWordStructureCode] = 0;
    } else {
        m_Words[kWordDiscStructure] =
            m_Words[kWordDirection] == kDirectionParallel ? kDiscStructureParallel : kDiscStructureOpposite;
        m_Words[kWordStructureCode] = 16;
    }
}

void CDVDLayoutProperties::SetDirectionOfTranslation(EDirectionOfTranslation value)
{
    m_Words[kWordDirection] = value;
    ApplyLayerRule();
}

void CDVDLayoutProperties::SetNumOfDiscLayers(ENumOfDiscLayers value)
{
    m_Words[kWordLayers] = value;
    ApplyLayerRule();
}

uint64_t CDVDLayoutProperties::GetLayer1ByteOffset() const
{
    uint64_t sectorSize = 0;
    switch (m_Words[kWordSectorFormat]) {
    case '0': sectorSize = 2048; break;
    case '1': sectorSize = 2054; break;
    case '6': case '7': sectorSize = 2064; break;
    default: break;
    }
    return (uint64_t(m_SectorCountA) + uint64_t(m_SectorCountB)) * sectorSize;
}

void CDVDLayoutProperties::SetMasterID(const char* text)
{
    if (text == m_MasterID)
        return ValidateName(m_MasterID), void();
    copyText(m_MasterID, sizeof m_MasterID, text);
    ValidateName(m_MasterID);
}

bool CDVDLayoutProperties::ValidCharacter(char c) const
{
    const unsigned char u = static_cast<unsigned char>(c);
    if (m_PermissiveNames)
        return u >= 32 && !std::strchr("*/:;?\\", c);
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_';
}

int32_t CDVDLayoutProperties::ValidateName(char* text) const
{
    if (!text)
        return 0;
    for (char* p = text; *p; ++p) {
        if (!m_PermissiveNames)
            *p = char(std::toupper(static_cast<unsigned char>(*p)));
        if (!ValidCharacter(*p))
            *p = '_';
    }
    return 0;
}

int CDVDLayoutProperties::IsEqual(const CDVDLayoutProperties& o) const
{
    return m_HeaderWord == o.m_HeaderWord && m_CP_SECFlag == o.m_CP_SECFlag && m_HeaderByte == o.m_HeaderByte &&
           std::memcmp(m_Words, o.m_Words, sizeof m_Words) == 0 && std::strcmp(m_MasterID, o.m_MasterID) == 0 &&
           m_LegacyFlag == o.m_LegacyFlag && m_SectorCountA == o.m_SectorCountA &&
           m_SectorCountB == o.m_SectorCountB && std::strcmp(m_DeviceName, o.m_DeviceName) == 0 &&
           m_SeamBits == o.m_SeamBits && m_WordX == o.m_WordX && m_WordY == o.m_WordY &&
           std::strcmp(m_FileName, o.m_FileName) == 0 && m_WordP == o.m_WordP && m_WordQ == o.m_WordQ &&
           m_WordR == o.m_WordR && m_OptionByte1 == o.m_OptionByte1 && m_PermissiveNames == o.m_PermissiveNames &&
           m_OptionByte2 == o.m_OptionByte2 && m_OptionByte3 == o.m_OptionByte3 &&
           m_TrailingText == o.m_TrailingText;
}

int32_t CDVDLayoutProperties::Save(CArchiver& archiver) const
{
    CArchiveChunk chunk(&archiver, kChunkID);
    archiver << uint16_t(m_HeaderWord) << uint16_t(m_CP_SECFlag) << uint16_t(m_HeaderByte);
    for (int32_t word : m_Words)
        archiver << uint16_t(word);
    archiver << m_MasterID << uint16_t(m_LegacyFlag) << m_TextA << m_TextB;
    m_CellBlocks.Save(archiver);
    archiver << m_SectorCountB << m_SectorCountA << m_DeviceName << uint32_t(m_SeamBits.size());
    for (uint64_t bit : m_SeamBits)
        archiver << bit;
    archiver << m_FileName << uint16_t(m_OptionByte1) << uint16_t(m_PermissiveNames) << m_OptionWord
             << uint16_t(m_OptionByte2) << uint16_t(m_OptionByte3) << m_TrailingText;
    return 0;
}

int32_t CDVDLayoutProperties::Load(CArchiver& archiver)
{
    CArchiveChunk chunk(&archiver, 0);
    if (!chunk.IsValid() || chunk.m_Identifier != kChunkID)
        return int32_t(kArchiveError);
    const uint32_t v = archiver.FileVersion();

    m_HeaderWord = read16(archiver);
    m_CP_SECFlag = read16(archiver);
    m_HeaderByte = uint8_t(read16(archiver));
    for (int32_t& word : m_Words)
        word = read16(archiver);
    if (m_Words[kWordCPM] == 0) {
        m_Words[2] = 0;
        m_Words[kWordCP_SEC] = 0;
        m_CP_SECFlag = 0;
    }
    m_Words[12] = '1';

    archiver.ReadString(m_MasterID, sizeof m_MasterID);
    if (v > 0x80008)
        m_LegacyFlag = uint8_t(read16(archiver));
    archiver.ReadString(m_TextA, sizeof m_TextA);
    archiver.ReadString(m_TextB, sizeof m_TextB);

    m_CellBlocks.EraseContents();
    if (v > 0x12FFFF) {
        m_CellBlocks.Load(archiver);
        archiver >> m_SectorCountB >> m_SectorCountA;
    } else if (v > 0x90003) {
        uint32_t total = 0;
        m_CellBlocks.Load(archiver);
        archiver >> total >> m_SectorCountA;
        m_SectorCountB = total - m_SectorCountA;
    } else {
        m_SectorCountA = m_SectorCountB = 0;
    }

    if (v > 0x90004)
        archiver.ReadString(m_DeviceName, sizeof m_DeviceName);

    m_SeamBits.clear();
    if (v > 0x12FFFF) {
        uint32_t count = 0;
        archiver >> count;
        const uint64_t room = archiver.BytesLeftBefore(chunk.EndPosition()) / 8;
        if (count > room) {
            archiver.SetLastError(CStdFile::kReadError); // a count past the chunk's end: damaged
            count = uint32_t(room);
        }
        m_SeamBits.resize(count);
        for (uint64_t& bit : m_SeamBits)
            archiver >> bit;
    } else if (v > 0x9000D) {
        m_SeamBits.resize(2);
        archiver >> m_SeamBits[0] >> m_SeamBits[1];
        uint32_t dropped = 0;
        for (int i = 0; i < 4; ++i)
            archiver >> dropped;
    }

    if (v > 0x9000E)
        archiver.ReadString(m_FileName, sizeof m_FileName);
    if (v > 0x11000C)
        m_OptionByte1 = uint8_t(read16(archiver));
    if (v > 0x120004) {
        uint8_t permissive = uint8_t(read16(archiver));
        m_PermissiveNames = m_LegacyFlag ? 0 : permissive;
    }
    if (v > 0x1FFFFF)
        archiver >> m_OptionWord;
    if (v > 0x21000B) {
        uint8_t byte2 = uint8_t(read16(archiver));
        m_OptionByte2 = m_LegacyFlag ? 1 : byte2;
    }
    if (v > 0x300004) {
        m_OptionByte3 = uint8_t(read16(archiver));
        archiver >> m_TrailingText;
    }
    return 0;
}

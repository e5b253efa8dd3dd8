// Disc-layout settings for mastering (copy protection and sector format, disc structure, direction of
// translation, layers, master identifier, layer break and seam positions, device and file names) with
// their cell blocks. Saved as one chunk 'TOYL' (0x544F594C) of a typed archive; Load reads every file
// version that was ever written.
#pragma once

#include "CoreUtils/ToolSupport/CCellBlockList.h"

#include <cstdint>
#include <string>
#include <vector>

class CArchiver;

enum ECPM : int32_t { kCPMNone = 0, kCPMProtected = 128 };
enum ECP_SEC : int32_t { kCP_SECNone = 0, kCP_SECOn = 64 };
enum EDiscStructure : int32_t { kDiscStructureSingleLayer = 1, kDiscStructureParallel = 33, kDiscStructureOpposite = 49 };
enum EDirectionOfTranslation : int32_t { kDirectionParallel = 'I', kDirectionOpposite = 'O' };
enum ENumOfDiscLayers : int32_t { kOneLayer = '1', kTwoLayers = '2' };

class CDVDLayoutProperties {
public:
    static constexpr uint32_t kChunkID = 0x544F594C; // 'TOYL'
    static constexpr size_t kMasterIDLength = 32;
    static constexpr size_t kTextLength = 255;

    CDVDLayoutProperties();
    CDVDLayoutProperties(const CDVDLayoutProperties& other);
    CDVDLayoutProperties& operator=(const CDVDLayoutProperties& other);
    virtual ~CDVDLayoutProperties() = default;

    void CopyFrom(const CDVDLayoutProperties& other);

    void SetCPM(ECPM value);
    void SetCP_SEC(ECP_SEC value);
    void SetDiscStructure(EDiscStructure value);
    void SetDirectionOfTranslation(EDirectionOfTranslation value);
    void SetNumOfDiscLayers(ENumOfDiscLayers value);
    uint64_t GetLayer1ByteOffset() const;
    void SetMasterID(const char* text);
    const char* GetMasterID() const { return m_MasterID; }
    bool ValidCharacter(char c) const;
    int32_t ValidateName(char* text) const;
    void SetSeamBitList(const std::vector<uint64_t>& seamBits) { m_SeamBits = seamBits; }
    const std::vector<uint64_t>& GetSeamBitList() const { return m_SeamBits; }

    // Every setting except text A, text B, the cell blocks and the option word; neither record changes.
    int IsEqual(const CDVDLayoutProperties& other) const;

    int32_t Save(CArchiver& archiver) const;
    int32_t Load(CArchiver& archiver);

    uint32_t m_HeaderWord = 0;
    int32_t m_CP_SECFlag = 0;
    uint8_t m_HeaderByte = '?';
    int32_t m_Words[20];
    uint8_t m_LegacyFlag = 1;
    char m_MasterID[kMasterIDLength + 1];
    char m_TextA[kTextLength + 1] = {};
    char m_TextB[kTextLength + 1] = {};
    CCellBlockList m_CellBlocks;
    uint32_t m_SectorCountA = 0;
    char m_DeviceName[kTextLength + 1];
    uint32_t m_SectorCountB = 0;
    uint32_t m_WordX = 0, m_WordY = 0;
    char m_FileName[kTextLength + 1] = {};
    uint32_t m_WordP = 0, m_WordQ = 0, m_WordR = 0;
    uint8_t m_OptionByte1 = 0;
    uint8_t m_PermissiveNames = 0;
    uint8_t m_OptionByte2 = 1;
    int32_t m_OptionWord = -1;
    std::vector<uint64_t> m_SeamBits;
    uint8_t m_OptionByte3 = 0;
    std::string m_TrailingText;

    // Named setting words.
    enum : int { kWordCPM = 0, kWordCP_SEC = 1, kWordStructureCode = 4, kWordDiscStructure = 5,
                 kWordSectorFormat = 11, kWordCP_SECCharacter = 14, kWordDirection = 15, kWordLayers = 17 };

private:
    void ApplyLayerRule();
};

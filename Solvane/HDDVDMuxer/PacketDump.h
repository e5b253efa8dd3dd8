// A recorder of program-stream packs for checking a mux against a reference: one element per pack
// (type, VOBU, time stamps, stream ids, layout numbers), printed to the log or stored as a property
// list ("VOBU #00003" dictionaries of "Pack #00000012 ($00006000-NAV Pack   )" entries), read back
// from such a file and compared with another dump. The multiplexer does not feed it; tools and tests
// fill it from written files.
#pragma once

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <list>
#include <optional>

class CPacketDumpElement {
public:
    enum : uint32_t {
        kUnknown = 0, kMPEGVideo, kVC9Video, kAVCVideo, kAC3Audio, kPCMAudio, kDTSAudio, kMPEGAudio, kGraphics,
        kNavPack, kSubPicture, kPadding, kNumTypes
    };

    CPacketDumpElement() = default;
    virtual ~CPacketDumpElement() = default;

    void Reset() { *this = CPacketDumpElement(); }
    // The 11-character name of the type; codes of 12 or more are "Unknown    ".
    QString GetPacketTypeString() const;
    // The code of a name, ignoring case; 0 for anything unmatched.
    static uint32_t GetPacketTypeFromString(const QString& name);
    static QString GetTimeStampString(uint64_t value, bool present);
    QString DumpToString() const;
    QVariantMap DumpToDictionary() const;
    bool InitWithDictionary(const QVariantMap& dictionary);
    // True when the elements differ (the time-stamp present flags are not compared).
    bool CompareWith(const CPacketDumpElement& other) const;

    uint32_t m_nVOBUIndex = 0;
    uint32_t m_ePacketType = 0;
    uint64_t m_nSCR = 0;
    uint8_t m_bDTSExists = 0;
    uint64_t m_nDTS = 0;
    uint8_t m_bPTSExists = 0;
    uint64_t m_nPTS = 0;
    uint8_t m_bPESExtension = 0;
    uint32_t m_nStreamID = 0;
    uint32_t m_nSubStreamID = 0;
    uint16_t m_nPayloadOffset = 0;
    uint16_t m_nPayloadSize = 0;
    uint16_t m_nStuffingSize = 0;
    uint16_t m_nPaddingSize = 0;
};

class CPacketDump {
public:
    enum DumpOutMode : int32_t { kConsole = 0, kPropertyList = 1 };

    CPacketDump();
    virtual ~CPacketDump();
    CPacketDump(const CPacketDump&) = delete;
    CPacketDump& operator=(const CPacketDump&) = delete;

    void SetDefaultOutput(DumpOutMode mode, const std::optional<QString>& path);
    void SetDumpOnDestruction(bool on) { m_bDumpOnDestruction = on ? 1 : 0; }
    CPacketDumpElement* CurrentElement() { return m_pCurrElement; }
    // Appends the current element (printing it when asked and its type is known) and starts a new one.
    CPacketDumpElement* PacketComplete(bool log);
    // By the dump's own mode: the log (console without a path) or the property-list file (with one).
    // False when a file could not be written.
    bool DumpToOutput();
    bool DumpToOutput(DumpOutMode mode, const std::optional<QString>& path);
    QVariantMap DumpToDictionary() const;
    bool InitWithDictionary(const QVariantMap& dictionary);
    // Reads a property-list file written by DumpToOutput; false when it cannot be read.
    bool InitWithFile(const QString& path, QString* error = nullptr);
    // True when the dumps differ in length or in any element.
    bool CompareWith(const CPacketDump& other, bool unused = false) const;
    void Reset();
    const std::list<CPacketDumpElement*>& Elements() const { return m_Elements; }

private:
    std::list<CPacketDumpElement*> m_Elements;
    CPacketDumpElement* m_pCurrElement = nullptr;
    uint8_t m_bDumpOnDestruction = 1;
    DumpOutMode m_eOutputMode = kConsole;
    std::optional<QString> m_OutputPath;
};

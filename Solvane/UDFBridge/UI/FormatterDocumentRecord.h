// Every setting of one formatting run, and the content of the layout file that the compilers leave
// beside a built folder ("VIDEO_TS/%@.layout", "HVDVD_TS/%@.layout").
//
// Four-character codes are 32-bit integers whose bytes, read big-endian, spell the characters.
#pragma once

#include "UDFBuilder/Formatter/CFormatterRecord.h" // FourCC
#include "UDFBuilder/Formatter/CLayerbreakArray.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace Platform {
class SequentialArchiver;
}

// Writes the objects among the layout file's items (strings and the date, each possibly none).
// The archive knows objects by address, so each written object is kept until the writer goes.
class LayoutFileItems {
public:
    explicit LayoutFileItems(Platform::SequentialArchiver& out);
    ~LayoutFileItems();
    void encodeString(const QString& s);
    void encodeDate(const QDateTime& date);

private:
    Platform::SequentialArchiver& m_out;
    std::vector<std::shared_ptr<const void>> m_written;
};

class FormatterDocumentRecord {
public:
    static constexpr uint32_t kLayoutFileVersion = 12;
    static constexpr uint32_t kLayoutFileMagic = 0x66696F6E; // 'fion'

    FormatterDocumentRecord(); // the defaults of a new run
    FormatterDocumentRecord(const FormatterDocumentRecord&) = delete;
    FormatterDocumentRecord& operator=(const FormatterDocumentRecord&) = delete;

    // Getters.
    QString projectName() const { return _projectName; }
    QString discName() const { return _discName; }
    QString providerIdentifier() const { return _providerIdentifier; }
    QDateTime volumeCreationTime() const { return _volumeCreationTime; }
    bool discNameSet() const { return _discNameSet; }
    QString inputPath() const { return _inputPath; }
    QString imageFilePath() const { return _imageFilePath; }
    QString dataInputPath() const { return _dataInputPath; }
    uint32_t discBlockCount() const { return _discBlockCount; }
    uint32_t videoTSBlockCount() const { return _videoTSBlockCount; }
    QString deviceString() const { return _deviceString; }
    bool withData() const { return _withData; }
    bool withJolietExtensions() const { return _withJolietExtensions; }
    uint32_t dvdStandard() const { return _dvdStandard; }
    uint32_t discMedia() const { return _discMedia; }
    uint32_t discLayerCount() const { return _discLayerCount; }
    uint32_t discDirection() const { return _discDirection; }
    uint32_t discSize() const { return _discSize; }
    uint32_t discSideNum() const { return _discSideNum; }
    uint32_t discSideCount() const { return _discSideCount; }
    uint32_t regionCodes() const { return _regionCodes; }
    bool discCopyrightManagement() const { return _discCopyrightManagement; }
    uint32_t discCGMS() const { return _discCGMS; }
    uint32_t discCSS() const { return _discCSS; }
    uint32_t macrovisionLevel() const { return _macrovisionLevel; }
    uint32_t tapeFormat() const { return _tapeFormat; }
    uint32_t simulationMode() const { return _simulationMode; }
    uint32_t losslessLinking() const { return _losslessLinking; }
    CLayerbreakArray* layerbreakArray() { return &_layerbreakArray; }
    const CLayerbreakArray* layerbreakArray() const { return &_layerbreakArray; }
    int32_t selectedLayerbreakTag() const { return _selectedLayerbreakTag; }
    bool seamlessLayerBreak() const { return _seamlessLayerBreak; }

    // Plain setters.
    void setProjectName(const QString& v) { _projectName = v; }
    void setProviderIdentifier(const QString& v) { _providerIdentifier = v; }
    void setVolumeCreationTime(const QDateTime& v) { _volumeCreationTime = v; }
    void setDataInputPath(const QString& v) { _dataInputPath = v; }
    void setImageFilePath(const QString& v) { _imageFilePath = v; }
    void setDiscBlockCount(uint32_t v) { _discBlockCount = v; }
    void setVideoTSBlockCount(uint32_t v) { _videoTSBlockCount = v; }
    void setDeviceString(const QString& v) { _deviceString = v; }
    void setWithJolietExtensions(bool v) { _withJolietExtensions = v; }
    void setDVDStandard(uint32_t v) { _dvdStandard = v; }
    void setDiscMedia(uint32_t v) { _discMedia = v; }
    void setDiscLayerCount(uint32_t v) { _discLayerCount = v; }
    void setDiscDirection(uint32_t v) { _discDirection = v; }
    void setDiscSideCount(uint32_t v) { _discSideCount = v; }
    void setDiscSideNum(uint32_t v) { _discSideNum = v; }
    void setDiscSize(uint32_t v) { _discSize = v; }
    void setRegionCodes(uint32_t v) { _regionCodes = v; }
    void setDiscCopyrightManagement(bool v) { _discCopyrightManagement = v; }
    void setDiscCGMS(uint32_t v) { _discCGMS = v; }
    void setDiscCSS(uint32_t v) { _discCSS = v; }
    void setMacrovisionLevel(uint32_t v) { _macrovisionLevel = v; }
    void setTapeFormat(uint32_t v) { _tapeFormat = v; }
    void setSimulationMode(uint32_t v) { _simulationMode = v; }
    void setLosslessLinking(uint32_t v) { _losslessLinking = v; }
    void setSelectedLayerbreakTag(int32_t v) { _selectedLayerbreakTag = v; }
    void setSeamlessLayerBreak(bool v) { _seamlessLayerBreak = v; }

    // Setters with side effects.
    void setDiscName(const QString& pathOrName); // last path component without extension; also the project name
    void setInputPath(const QString& path);      // kept only when it names an existing folder
    void setWithData(bool withData);

    void addLayerbreakEntry(int32_t kind, const QString& trackName, uint32_t blockNumber, const QString& name,
                            bool isDefault, bool isHDDVDContent);
    void addLayerbreakEntryBit(int32_t kind, uint32_t blockNumber, uint64_t bitNumber);
    // The absolute sector of the selected layer break in [lowest, bound), or -1; title-set candidates
    // resolve through the volume's layout (its formatter's).
    int64_t getLayerbreakPos(uint32_t lowestSector, uint32_t bound, std::vector<uint32_t>& switchBitsLocs,
                             std::vector<uint32_t>& switchBitsOffs, const CVOBLayout* layout);

    // The layout file. The type argument is not used.
    bool writeToFile(const QString& path, const QString& type = QString());
    bool readFromFile(const QString& path, const QString& type, bool isHDDVDContent);
    bool readMarkersFromFile(const QString& path, const QString& type, bool isHDDVDContent, bool clearDualLayerBreaks,
                             bool isProjectHD, bool isDoOnlyFormatDialog);

    // The file's bytes, and reading from bytes (what the file operations use).
    QByteArray layoutData();
    bool readLayoutData(const QByteArray& data, bool isHDDVDContent);
    bool readMarkersFromLayoutData(const QByteArray& data, bool isHDDVDContent, bool clearDualLayerBreaks,
                                   bool isProjectHD, bool isDoOnlyFormatDialog);

private:
    QString _projectName;
    QString _discName;
    QString _providerIdentifier;
    QDateTime _volumeCreationTime;
    bool _discNameSet = false;
    QString _inputPath;
    QString _imageFilePath;
    QString _dataInputPath;
    uint32_t _discBlockCount = 0;
    uint32_t _videoTSBlockCount = 0;
    QString _deviceString;
    bool _withData = false;
    bool _withJolietExtensions = true;
    uint32_t _dvdStandard = FourCC("SD  ");
    uint32_t _discMedia = FourCC("4.7G");
    uint32_t _discLayerCount = FourCC("ONE ");
    uint32_t _discDirection = FourCC("OTP ");
    uint32_t _discSize = FourCC("12CM");
    uint32_t _discSideNum = FourCC("A   ");
    uint32_t _discSideCount = FourCC("ONE ");
    uint32_t _regionCodes = 0x40;
    bool _seamlessLayerBreak = false;
    bool _discCopyrightManagement = false;
    uint32_t _discCGMS = FourCC("PERM");
    uint32_t _discCSS = FourCC("OFF ");
    uint32_t _macrovisionLevel = FourCC("OFF ");
    uint32_t _tapeFormat = FourCC("    ");
    uint32_t _simulationMode = FourCC("OFF ");
    uint32_t _losslessLinking = FourCC("ON  ");
    CLayerbreakArray _layerbreakArray;
    int32_t _selectedLayerbreakTag = -1;
};

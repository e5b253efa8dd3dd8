#include "UDFBridge/UI/FormatterDocumentRecord.h"

#include "Runtime/Bundle.h"
#include "Runtime/Log.h"
#include "Runtime/FileAccess.h"
#include "Runtime/PropertyList.h"
#include "Runtime/Exception.h"
#include "Runtime/SequentialArchive.h"

#include <QFile>
#include <QFileInfo>
#include <mutex>
#include <optional>

using Platform::SequentialArchiver;
using Platform::SequentialUnarchiver;

namespace {

QString formattingText(const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Solvane")).localizedString(key, QStringLiteral(""),
                                                                             QStringLiteral("formatting"));
}

// The objects of the layout file: strings and the creation date, each possibly none.
class LayoutString : public Platform::SequentialCodable {
public:
    explicit LayoutString(const QString& value) : value(value) {}
    QString archiveClassName() const override { return QStringLiteral("String"); }
    void encodeWithCoder(SequentialArchiver& coder) const override { coder.encodeString(value); }
    QString value;
};

class LayoutDate : public Platform::SequentialCodable {
public:
    explicit LayoutDate(const QDateTime& value) : value(value) {}
    QString archiveClassName() const override { return QStringLiteral("Date"); }
    // Milliseconds since the Unix epoch, UTC.
    void encodeWithCoder(SequentialArchiver& coder) const override { coder.encodeLongLong(value.toMSecsSinceEpoch()); }
    QDateTime value;
};

void registerLayoutClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Platform::registerSequentialClass(QStringLiteral("String"), [](SequentialUnarchiver& coder) {
            return std::make_shared<LayoutString>(coder.decodeString());
        });
        Platform::registerSequentialClass(QStringLiteral("Date"), [](SequentialUnarchiver& coder) {
            return std::make_shared<LayoutDate>(QDateTime::fromMSecsSinceEpoch(coder.decodeLongLong(), Qt::UTC));
        });
    });
}

} // namespace

LayoutFileItems::LayoutFileItems(SequentialArchiver& out) : m_out(out)
{
    registerLayoutClasses();
}

LayoutFileItems::~LayoutFileItems() = default;

void LayoutFileItems::encodeString(const QString& s)
{
    if (s.isNull()) {
        m_out.encodeObject(nullptr);
        return;
    }
    auto object = std::make_shared<LayoutString>(s);
    m_out.encodeObject(object.get());
    m_written.push_back(object);
}

void LayoutFileItems::encodeDate(const QDateTime& date)
{
    if (!date.isValid()) {
        m_out.encodeObject(nullptr);
        return;
    }
    auto object = std::make_shared<LayoutDate>(date);
    m_out.encodeObject(object.get());
    m_written.push_back(object);
}

namespace {

QString decodeString(SequentialUnarchiver& in)
{
    const auto object = in.decodeObject();
    if (!object)
        return QString();
    auto* string = dynamic_cast<LayoutString*>(object.get());
    if (!string)
        throw Platform::Exception(Platform::kInconsistentArchiveException, QStringLiteral("a string was expected"));
    return string->value;
}

// Everything the layout file holds, decoded before any of it is applied, so that a damaged file
// leaves the record as it was.
struct LayoutContents {
    uint32_t version = 0;
    QString projectName, discName, providerIdentifier;
    QDateTime volumeCreationTime;
    QString inputPath, dataInputPath, deviceString;
    bool discNameSet = false, withData = false, withJoliet = true;
    uint32_t discMedia = 0, layerCount = 0, direction = 0, sideCount = 0, sideNum = 0, size = 0;
    uint32_t regionCodes = 0;
    bool copyrightManagement = false;
    uint32_t cgms = 0, css = 0, aps = 0, tapeFormat = 0, simulation = 0, lossless = 0;
    std::vector<tLayerbreakRecord> candidates;
    int32_t selection = -1;
    std::optional<bool> seamless;
    std::optional<uint32_t> standard;
};

// Decodes the layout file. The 32-bit items may have been written as "long" or as "int"; the
// archive reads either. Returns nothing for a wrong version or magic or a damaged file; error says why.
std::optional<LayoutContents> decodeLayout(const QByteArray& data, QString& error)
{
    registerLayoutClasses();
    LayoutContents c;
    try {
        SequentialUnarchiver in(data);
        c.version = in.decodeUnsignedLong();
        const uint32_t magic = in.decodeUnsignedLong();
        if (c.version <= 9 || magic != FormatterDocumentRecord::kLayoutFileMagic) {
            error = QStringLiteral("not a layout file of a supported version (version %1)").arg(c.version);
            return std::nullopt;
        }
        c.projectName = decodeString(in);
        c.discName = decodeString(in);
        c.providerIdentifier = decodeString(in);
        if (const auto date = in.decodeObject()) {
            auto* d = dynamic_cast<LayoutDate*>(date.get());
            if (!d)
                throw Platform::Exception(Platform::kInconsistentArchiveException, QStringLiteral("a date was expected"));
            c.volumeCreationTime = d->value;
        }
        c.inputPath = decodeString(in);
        c.dataInputPath = decodeString(in);
        c.deviceString = decodeString(in);
        c.discNameSet = in.decodeChar() != 0;
        c.withData = in.decodeChar() != 0;
        c.withJoliet = in.decodeChar() != 0;
        c.discMedia = uint32_t(in.decodeInt());
        c.layerCount = uint32_t(in.decodeInt());
        c.direction = uint32_t(in.decodeInt());
        c.sideCount = uint32_t(in.decodeInt());
        c.sideNum = uint32_t(in.decodeInt());
        c.size = uint32_t(in.decodeInt());
        c.regionCodes = in.decodeUnsignedLong();
        c.copyrightManagement = in.decodeChar() != 0;
        c.cgms = uint32_t(in.decodeInt());
        c.css = uint32_t(in.decodeInt());
        c.aps = uint32_t(in.decodeInt());
        c.tapeFormat = uint32_t(in.decodeInt());
        c.simulation = uint32_t(in.decodeInt());
        c.lossless = uint32_t(in.decodeInt());
        const uint32_t count = in.decodeUnsignedLong();
        // Counts come from the file: candidates are read one by one, so a damaged count ends at the
        // data's end instead of reserving memory for it.
        for (uint32_t i = 0; i < count; ++i) {
            tLayerbreakRecord r;
            r.kind = in.decodeInt();
            r.block = in.decodeUnsignedLong();
            r.trackName = decodeString(in);
            r.name = decodeString(in);
            const uint32_t bits = in.decodeUnsignedLong();
            for (uint32_t b = 0; b < bits; ++b)
                r.switchBits.push_back(in.decodeUnsignedLongLong());
            c.candidates.push_back(std::move(r));
        }
        c.selection = in.decodeInt();
        if (c.version >= 11)
            c.seamless = in.decodeChar() != 0;
        if (c.version >= 12)
            c.standard = uint32_t(in.decodeInt());
        return c;
    } catch (const Platform::Exception& e) {
        error = e.reason();
        return std::nullopt;
    }
}

std::optional<QByteArray> readWholeFile(const QString& path, QString& error)
{
    QFile f(path);
    if (!Platform::openRegularFileForReading(f)) {
        error = f.errorString();
        return std::nullopt;
    }
    return f.readAll();
}

void reportUnreadable(const QString& path, const QString& error)
{
    Platform::systemLog(QStringLiteral("The layout file %1 could not be read: %2").arg(path, error));
}

} // namespace

FormatterDocumentRecord::FormatterDocumentRecord()
    : _projectName(formattingText(QStringLiteral("NimbrelStrDefaultProjectName"))),
      _discName(formattingText(QStringLiteral("NimbrelStrDefaultDiscName"))),
      _volumeCreationTime(QDateTime::currentDateTime())
{
}

void FormatterDocumentRecord::setDiscName(const QString& pathOrName)
{
    _discNameSet = true;
    const QString last = QFileInfo(pathOrName).fileName();
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    _discName = dot > 0 ? last.left(dot) : last;
    _projectName = _discName;
}

void FormatterDocumentRecord::setInputPath(const QString& path)
{
    _inputPath = (!path.isEmpty() && QFileInfo(path).isDir()) ? path : QString();
    if (_inputPath.isEmpty())
        _videoTSBlockCount = 0;
}

void FormatterDocumentRecord::setWithData(bool withData)
{
    _withData = withData;
    if (!withData)
        _videoTSBlockCount = _discBlockCount;
}

void FormatterDocumentRecord::addLayerbreakEntry(int32_t kind, const QString& trackName, uint32_t blockNumber,
                                                 const QString& name, bool isDefault, bool isHDDVDContent)
{
    _layerbreakArray.AddLayerbreakEntry(kind, trackName, blockNumber, name, isDefault, isHDDVDContent);
    if (isDefault)
        _selectedLayerbreakTag = int32_t(_layerbreakArray.size());
}

void FormatterDocumentRecord::addLayerbreakEntryBit(int32_t kind, uint32_t blockNumber, uint64_t bitNumber)
{
    _layerbreakArray.AddLayerbreakEntryBits(kind, blockNumber, bitNumber);
}

int64_t FormatterDocumentRecord::getLayerbreakPos(uint32_t lowestSector, uint32_t bound,
                                                  std::vector<uint32_t>& switchBitsLocs,
                                                  std::vector<uint32_t>& switchBitsOffs, const CVOBLayout* layout)
{
    int64_t sector = -1;
    int32_t index = -1;
    if (_selectedLayerbreakTag > 0) {
        index = _selectedLayerbreakTag - 1;
        if (size_t(index) >= _layerbreakArray.size())
            return -1; // a selection beyond the candidates names nothing
        sector = _layerbreakArray.GetRealSector(size_t(index), layout);
    } else if (_selectedLayerbreakTag == -1 || _selectedLayerbreakTag == -2) {
        uint32_t s = 0;
        index = _layerbreakArray.GetAutoSector(lowestSector, bound, s, _selectedLayerbreakTag == -2, layout);
        if (index < 0)
            return -1;
        sector = s;
    } else
        return -1;
    if (!_seamlessLayerBreak) {
        _layerbreakArray.GetSwitchBitSectors(size_t(index), switchBitsLocs, layout);
        _layerbreakArray.GetSwitchBitOffsets(size_t(index), switchBitsOffs, layout);
    }
    return sector;
}

QByteArray FormatterDocumentRecord::layoutData()
{
    registerLayoutClasses();
    _layerbreakArray.ClearDVDROMLayerbreakRecordsOnly();
    SequentialArchiver out;
    LayoutFileItems objects(out);
    out.encodeUnsignedLong(kLayoutFileVersion);
    out.encodeUnsignedLong(kLayoutFileMagic);
    objects.encodeString(_projectName);
    objects.encodeString(_discName);
    objects.encodeString(_providerIdentifier);
    objects.encodeDate(_volumeCreationTime);
    objects.encodeString(_inputPath);
    objects.encodeString(_dataInputPath);
    objects.encodeString(_deviceString);
    out.encodeChar(_discNameSet);
    out.encodeChar(_withData);
    out.encodeChar(_withJolietExtensions);
    for (uint32_t v : {_discMedia, _discLayerCount, _discDirection, _discSideCount, _discSideNum, _discSize})
        out.encodeInt(int32_t(v));
    out.encodeUnsignedLong(_regionCodes);
    out.encodeChar(_discCopyrightManagement);
    for (uint32_t v : {_discCGMS, _discCSS, _macrovisionLevel, _tapeFormat, _simulationMode, _losslessLinking})
        out.encodeInt(int32_t(v));
    out.encodeUnsignedLong(uint32_t(_layerbreakArray.size()));
    for (size_t i = 0; i < _layerbreakArray.size(); ++i) {
        const tLayerbreakRecord& r = _layerbreakArray.GetRecord(i);
        out.encodeInt(r.kind);
        out.encodeUnsignedLong(r.block);
        objects.encodeString(r.trackName);
        objects.encodeString(r.name);
        out.encodeUnsignedLong(uint32_t(r.switchBits.size()));
        for (uint64_t p : r.switchBits)
            out.encodeUnsignedLongLong(p);
    }
    out.encodeInt(_selectedLayerbreakTag);
    out.encodeChar(_seamlessLayerBreak);
    out.encodeInt(int32_t(_dvdStandard));
    return out.archiverData();
}

bool FormatterDocumentRecord::writeToFile(const QString& path, const QString&)
{
    const QByteArray data = layoutData();
    QString error;
    // Through a temporary file: a failed write never leaves a damaged layout file behind.
    if (data.isEmpty() || !Platform::writeFileAtomically(path, data, &error)) {
        Platform::systemLog(QStringLiteral("The layout file %1 could not be written: %2").arg(path, error));
        return false;
    }
    return true;
}

bool FormatterDocumentRecord::readLayoutData(const QByteArray& data, bool isHDDVDContent)
{
    QString error;
    auto c = decodeLayout(data, error);
    if (!c)
        return false;
    _projectName = c->projectName;
    _discName = c->discName;
    _providerIdentifier = c->providerIdentifier;
    _volumeCreationTime = c->volumeCreationTime;
    _inputPath = c->inputPath;
    _dataInputPath = c->dataInputPath;
    _deviceString = c->deviceString;
    _discNameSet = c->discNameSet;
    _withData = c->withData;
    _withJolietExtensions = c->withJoliet;
    _discMedia = c->discMedia;
    _discLayerCount = c->layerCount;
    _discDirection = c->direction;
    _discSideCount = c->sideCount;
    _discSideNum = c->sideNum;
    _discSize = c->size;
    _regionCodes = c->regionCodes;
    _discCopyrightManagement = c->copyrightManagement;
    _discCGMS = c->cgms;
    _discCSS = c->css;
    _macrovisionLevel = c->aps;
    _tapeFormat = c->tapeFormat;
    _simulationMode = c->simulation;
    _losslessLinking = c->lossless;
    _layerbreakArray.ClearLayerbreakArray();
    for (tLayerbreakRecord& r : c->candidates) {
        r.isHD = isHDDVDContent;
        r.isDefault = false;
        _layerbreakArray.AddRecord(r);
    }
    _selectedLayerbreakTag = c->selection == -2 ? -1 : c->selection;
    _seamlessLayerBreak = c->seamless.value_or(false);
    _dvdStandard = c->standard.value_or(FourCC("UNK "));
    return true;
}

bool FormatterDocumentRecord::readMarkersFromLayoutData(const QByteArray& data, bool H, bool C, bool P, bool D)
{
    QString error;
    auto c = decodeLayout(data, error);
    if (!c)
        return false;
    _macrovisionLevel = c->aps;
    int32_t base = 0;
    if (C)
        _layerbreakArray.ClearLayerbreakArray();
    else
        base = _layerbreakArray.GetNumVIDEO_TSLayerBreaks();
    for (tLayerbreakRecord& r : c->candidates) {
        r.isHD = H;
        r.isDefault = false;
        if (!C && H)
            r.name += QStringLiteral(" (HVDVD_TS)");
        _layerbreakArray.AddRecord(r);
    }

    const int32_t S = _selectedLayerbreakTag;
    const int32_t F = c->selection;
    const bool usable = F != -1 && F != -2;
    bool mark = false;
    if (!C) {
        if (S == -1) {
        } else if (S == -2) {
            if (D) {
                if (usable) {
                    _selectedLayerbreakTag = base + F;
                    mark = true;
                } else
                    _selectedLayerbreakTag = -1;
            } else if (P && usable) {
                _selectedLayerbreakTag = base + F;
                mark = true;
            }
        } else if ((D || P) && usable) {
            _selectedLayerbreakTag = base + F;
        }
    } else if (S != -1) {
        if (D)
            _selectedLayerbreakTag = F;
        else if (!P || H) {
            _selectedLayerbreakTag = F;
            mark = (S == -2);
        }
    }
    // Only a 1-based index within the array can be marked.
    if (mark && _selectedLayerbreakTag > 0 && size_t(_selectedLayerbreakTag) <= _layerbreakArray.size())
        _layerbreakArray.GetRecord(size_t(_selectedLayerbreakTag - 1)).isDefault = true;
    return true;
}

bool FormatterDocumentRecord::readFromFile(const QString& path, const QString&, bool isHDDVDContent)
{
    QString error;
    const auto data = readWholeFile(path, error);
    if (data && readLayoutData(*data, isHDDVDContent))
        return true;
    reportUnreadable(path, error.isEmpty() ? QStringLiteral("damaged or of an unknown version") : error);
    return false;
}

bool FormatterDocumentRecord::readMarkersFromFile(const QString& path, const QString&, bool isHDDVDContent,
                                                  bool clearDualLayerBreaks, bool isProjectHD, bool isDoOnlyFormatDialog)
{
    QString error;
    const auto data = readWholeFile(path, error);
    if (data && readMarkersFromLayoutData(*data, isHDDVDContent, clearDualLayerBreaks, isProjectHD, isDoOnlyFormatDialog))
        return true;
    reportUnreadable(path, error.isEmpty() ? QStringLiteral("damaged or of an unknown version") : error);
    return false;
}

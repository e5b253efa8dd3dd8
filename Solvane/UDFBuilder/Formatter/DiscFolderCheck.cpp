#include "UDFBuilder/Formatter/DiscFolderCheck.h"

#include "Runtime/Bundle.h"
#include "Runtime/Format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>

namespace DiscFolderCheck {

namespace {

constexpr qint64 kSector = 2048;
// Information files are small; anything far larger is not one.
constexpr qint64 kMaxIfoBytes = 64 * 1024 * 1024;

QString text(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Solvane"))
        .localizedString(QString::fromLatin1(key), QString(), QStringLiteral("formatting"));
}

// A fault found: the message naming the file.
struct Fault {
    QString message;
};

Fault missing(const QString& path)
{
    return {Platform::stringWithFormat(text("kDVDStrFolderFileMissing"), path)};
}

Fault wrongSize(const QString& path, qint64 actual, qint64 expected)
{
    return {Platform::stringWithFormat(text("kDVDStrFolderFileSize"), path, QString::number(actual),
                                       QString::number(expected))};
}

Fault damagedIfo(const QString& path, const char* why)
{
    return {Platform::stringWithFormat(text("kDVDStrFolderIfoDamaged"), path, QString::fromLatin1(why))};
}

Fault stray(const QString& path)
{
    return {Platform::stringWithFormat(text("kDVDStrFolderStrayFile"), path)};
}

class Ifo {
public:
    QByteArray bytes;
    uint32_t u32(qsizetype at) const
    {
        if (at < 0 || at + 4 > bytes.size())
            return 0;
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData() + at);
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
    uint16_t u16(qsizetype at) const
    {
        if (at < 0 || at + 2 > bytes.size())
            return 0;
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData() + at);
        return uint16_t(p[0] << 8 | p[1]);
    }
};

struct Layout {
    bool hd = false;
    QString dir;
    std::set<QString> named; // files the information files name (that are there or must be)

    QString path(const QString& name) const { return QDir(dir).filePath(name); }
};

qint64 sizeOf(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() ? info.size() : -1;
}

// Reads an information file of the kind `identifier` names (or either of two), checks its size
// against its own last sector and its backup against it; its sector count in *ifoSectors.
std::optional<Fault> readIfo(Layout& layout, const QString& name, const QString& backup, const char* identifier,
                             const char* otherIdentifier, qint64 headerBytes, Ifo* ifo, uint32_t* ifoSectors)
{
    const QString path = layout.path(name);
    layout.named.insert(name);
    layout.named.insert(backup);
    const qint64 size = sizeOf(path);
    if (size < 0)
        return missing(path);
    if (size < headerBytes || size > kMaxIfoBytes)
        return damagedIfo(path, "its size is no information file's");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return damagedIfo(path, "it cannot be read");
    ifo->bytes = file.readAll();
    if (ifo->bytes.size() != size)
        return damagedIfo(path, "it cannot be read");
    const QByteArray id = ifo->bytes.left(12);
    if (id != identifier && (!otherIdentifier || id != otherIdentifier))
        return damagedIfo(path, "it does not begin as an information file of its kind");
    *ifoSectors = ifo->u32(0x1C) + 1;
    if (*ifoSectors == 0 || qint64(*ifoSectors) * kSector != size)
        return wrongSize(path, size, qint64(*ifoSectors) * kSector);
    const QString backupPath = layout.path(backup);
    const qint64 backupSize = sizeOf(backupPath);
    if (backupSize < 0)
        return missing(backupPath);
    if (backupSize != size)
        return wrongSize(backupPath, backupSize, size);
    return std::nullopt;
}

// The last sector (plus one) that the cell address table and the VOBU address map at these sectors
// of the information file name in their VOB; 0 for none. A table that does not fit the file is a
// fault of the information file.
std::optional<Fault> addressedSectors(const Ifo& ifo, const QString& ifoPath, uint32_t cellTable, uint32_t vobuMap,
                                      uint64_t* end)
{
    *end = 0;
    if (cellTable != 0) {
        const qsizetype at = qsizetype(cellTable) * kSector;
        const qsizetype last = at + qsizetype(ifo.u32(at + 4)); // the table's end address
        if (at + 8 > ifo.bytes.size() || last >= ifo.bytes.size() || last < at + 7)
            return damagedIfo(ifoPath, "its cell address table lies outside it");
        for (qsizetype entry = at + 8; entry + 12 <= last + 1; entry += 12) {
            const uint32_t first = ifo.u32(entry + 4), lastSector = ifo.u32(entry + 8);
            if (lastSector < first)
                return damagedIfo(ifoPath, "a cell of its address table ends before it begins");
            *end = std::max<uint64_t>(*end, uint64_t(lastSector) + 1);
        }
    }
    if (vobuMap != 0) {
        const qsizetype at = qsizetype(vobuMap) * kSector;
        const qsizetype last = at + qsizetype(ifo.u32(at));
        if (at + 4 > ifo.bytes.size() || last >= ifo.bytes.size() || last < at + 3)
            return damagedIfo(ifoPath, "its VOBU address map lies outside it");
        for (qsizetype entry = at + 4; entry + 4 <= last + 1; entry += 4)
            *end = std::max<uint64_t>(*end, uint64_t(ifo.u32(entry)) + 1);
    }
    return std::nullopt;
}

// A menu video file of `sectors` sectors (none when 0), and what its tables address in it.
std::optional<Fault> checkMenu(Layout& layout, const QString& name, uint64_t sectors, uint64_t addressed)
{
    if (sectors == 0)
        return std::nullopt;
    layout.named.insert(name);
    const QString path = layout.path(name);
    const qint64 size = sizeOf(path);
    if (size < 0)
        return missing(path);
    if (size != qint64(sectors) * kSector || addressed > sectors)
        return wrongSize(path, size, qint64(sectors) * kSector);
    return std::nullopt;
}

// The title video of a set: parts named by `partName`(1, 2, ...) that hold `sectors` sectors between
// them, every part whole sectors, and what the tables address within them.
template <typename PartName>
std::optional<Fault> checkTitles(Layout& layout, PartName partName, uint64_t sectors, uint64_t addressed)
{
    if (sectors == 0)
        return std::nullopt;
    qint64 total = 0;
    QString last;
    for (int part = 1; part <= 99 && uint64_t(total) < sectors * kSector; ++part) {
        const QString name = partName(part);
        const QString path = layout.path(name);
        const qint64 size = sizeOf(path);
        layout.named.insert(name);
        if (size < 0) {
            if (part == 1)
                return missing(path);
            // The parts end short of the set: the last one is cut.
            const qint64 lastSize = sizeOf(layout.path(last));
            return wrongSize(layout.path(last), lastSize, lastSize + qint64(sectors) * kSector - total);
        }
        if (size == 0 || size % kSector != 0)
            return wrongSize(path, size, (size / kSector + 1) * kSector);
        total += size;
        last = name;
    }
    const qint64 expected = qint64(sectors) * kSector;
    if (total != expected || addressed > sectors) {
        const qint64 lastSize = sizeOf(layout.path(last));
        return wrongSize(layout.path(last), lastSize,
                         lastSize + std::max<qint64>(expected, qint64(addressed) * kSector) - total);
    }
    return std::nullopt;
}

// The manager's information file (and its backup), its sector counts checked against one another; the
// sectors of its menu video (0 without one: the manager's last sector then names no file, and other
// authoring tools leave room there).
std::optional<Fault> readManager(Layout& layout, const QString& ifo, const QString& bup, const char* id, Ifo* vmg,
                                 uint64_t* menuSectors)
{
    uint32_t vmgSectors = 0;
    if (auto f = readIfo(layout, ifo, bup, id, nullptr, 0x400, vmg, &vmgSectors))
        return f;
    const uint64_t lastVmg = vmg->u32(0x0C);
    const uint32_t menuStart = vmg->u32(0xC0);
    if (lastVmg + 1 < 2 * uint64_t(vmgSectors) || (menuStart != 0 && (menuStart < vmgSectors ||
                                                                      lastVmg + 1 < uint64_t(menuStart) + vmgSectors)))
        return damagedIfo(layout.path(ifo), "its sector counts contradict one another");
    *menuSectors = menuStart ? lastVmg + 1 - vmgSectors - menuStart : 0;
    return std::nullopt;
}

std::optional<Fault> checkDVD(Layout& layout)
{
    Ifo vmg;
    uint64_t menuSectors = 0;
    if (auto f = readManager(layout, QStringLiteral("VIDEO_TS.IFO"), QStringLiteral("VIDEO_TS.BUP"), "DVDVIDEO-VMG",
                             &vmg, &menuSectors))
        return f;
    const QString vmgPath = layout.path(QStringLiteral("VIDEO_TS.IFO"));
    uint64_t addressed = 0;
    if (auto f = addressedSectors(vmg, vmgPath, vmg.u32(0xD8), vmg.u32(0xDC), &addressed))
        return f;
    if (auto f = checkMenu(layout, QStringLiteral("VIDEO_TS.VOB"), menuSectors, addressed))
        return f;
    const int titleSets = vmg.u16(0x3E);
    if (titleSets < 1 || titleSets > 99)
        return damagedIfo(vmgPath, "its number of title sets is out of range");
    for (int n = 1; n <= titleSets; ++n) {
        const QString base = QStringLiteral("VTS_%1_").arg(n, 2, 10, QLatin1Char('0'));
        Ifo vts;
        uint32_t ifoSectors = 0;
        if (auto f = readIfo(layout, base + QStringLiteral("0.IFO"), base + QStringLiteral("0.BUP"), "DVDVIDEO-VTS",
                             nullptr, 0x400, &vts, &ifoSectors))
            return f;
        const QString ifoPath = layout.path(base + QStringLiteral("0.IFO"));
        const uint64_t lastVts = vts.u32(0x0C);
        const uint32_t menuAt = vts.u32(0xC0), titleAt = vts.u32(0xC4);
        if (titleAt < ifoSectors || (menuAt != 0 && (menuAt < ifoSectors || menuAt > titleAt)) ||
            lastVts + 1 < uint64_t(titleAt) + ifoSectors || (menuAt == 0 && titleAt != ifoSectors))
            return damagedIfo(ifoPath, "its sector counts contradict one another");
        uint64_t menuAddressed = 0, titleAddressed = 0;
        if (auto f = addressedSectors(vts, ifoPath, vts.u32(0xD8), vts.u32(0xDC), &menuAddressed))
            return f;
        if (auto f = addressedSectors(vts, ifoPath, vts.u32(0xE0), vts.u32(0xE4), &titleAddressed))
            return f;
        if (auto f = checkMenu(layout, base + QStringLiteral("0.VOB"), menuAt ? titleAt - menuAt : 0, menuAddressed))
            return f;
        const uint64_t titleSectors = lastVts + 1 - titleAt - ifoSectors;
        if (auto f = checkTitles(
                layout, [&](int part) { return base + QString::number(part) + QStringLiteral(".VOB"); }, titleSectors,
                titleAddressed))
            return f;
    }
    return std::nullopt;
}

std::optional<Fault> checkHD(Layout& layout)
{
    Ifo vmg;
    uint64_t menuSectors = 0;
    if (auto f = readManager(layout, QStringLiteral("HV000I01.IFO"), QStringLiteral("HV000I01.BUP"), "HVDVD-VMG100",
                             &vmg, &menuSectors))
        return f;
    const QString vmgPath = layout.path(QStringLiteral("HV000I01.IFO"));
    if (auto f = checkMenu(layout, QStringLiteral("HV000M02.EVO"), menuSectors, 0))
        return f;
    const int titleSets = vmg.u16(0x3E);
    if (titleSets > 511)
        return damagedIfo(vmgPath, "its number of title sets is out of range");
    for (int n = 1; n <= titleSets; ++n) {
        const QString base = QStringLiteral("HV%1").arg(n, 3, 10, QLatin1Char('0'));
        Ifo vts;
        uint32_t ifoSectors = 0;
        if (auto f = readIfo(layout, base + QStringLiteral("I01.IFO"), base + QStringLiteral("I01.BUP"), "STANDARD-VTS",
                             nullptr, 0x400, &vts, &ifoSectors))
            return f;
        const QString ifoPath = layout.path(base + QStringLiteral("I01.IFO"));
        const uint64_t lastVts = vts.u32(0x0C);
        const uint32_t menuAt = vts.u32(0xC0), titleAt = vts.u32(0xC4);
        if (titleAt < ifoSectors || (menuAt != 0 && (menuAt < ifoSectors || menuAt > titleAt)) ||
            lastVts + 1 < uint64_t(titleAt) + ifoSectors)
            return damagedIfo(ifoPath, "its sector counts contradict one another");
        if (auto f = checkMenu(layout, base + QStringLiteral("M01.EVO"), menuAt ? titleAt - menuAt : 0, 0))
            return f;
        if (auto f = checkTitles(
                layout, [&](int part) { return base + QStringLiteral("T%1.EVO").arg(part, 2, 10, QLatin1Char('0')); },
                lastVts + 1 - titleAt - ifoSectors, 0))
            return f;
    }
    return std::nullopt;
}

// A file of a video folder's own kinds that no information file named.
std::optional<Fault> strayFile(const Layout& layout)
{
    const QStringList kinds = layout.hd ? QStringList{QStringLiteral("IFO"), QStringLiteral("BUP"), QStringLiteral("EVO")}
                                        : QStringList{QStringLiteral("IFO"), QStringLiteral("BUP"), QStringLiteral("VOB")};
    const QFileInfoList entries = QDir(layout.dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries)
        if (kinds.contains(entry.suffix().toUpper()) && !layout.named.count(entry.fileName()))
            return stray(entry.filePath());
    return std::nullopt;
}

} // namespace

QString check(const QString& folder)
{
    Layout layout;
    const QDir top(folder);
    if (QFileInfo(top.filePath(QStringLiteral("VIDEO_TS"))).isDir()) {
        layout.dir = top.filePath(QStringLiteral("VIDEO_TS"));
    } else if (QFileInfo(top.filePath(QStringLiteral("HVDVD_TS"))).isDir()) {
        layout.dir = top.filePath(QStringLiteral("HVDVD_TS"));
        layout.hd = true;
    } else {
        return {};
    }
    std::optional<Fault> fault = layout.hd ? checkHD(layout) : checkDVD(layout);
    if (!fault)
        fault = strayFile(layout);
    return fault ? fault->message : QString();
}

} // namespace DiscFolderCheck

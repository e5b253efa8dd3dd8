#include "Pellador/ResourceFile.h"

#include "Runtime/PropertyList.h"
#include "Runtime/FileAccess.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>

namespace {

constexpr uint32_t kMagic = 0x56525346; // 'VRSF'
// Version 2 adds the file's birth time; version 1 side files are still read by device and inode.
constexpr uint16_t kVersion = 2;

struct Entry {
    uint32_t type = 0;
    int16_t id = 128;
    QByteArray data;
};

struct SideFile {
    uint32_t fileType = 0;
    uint32_t creator = 0;
    std::vector<Entry> entries;
};

// What tells one file from a later file of the same name. An inode number alone does not: a filesystem
// reuses a deleted file's inode for the next file created. The birth time (0 where the filesystem keeps
// none) tells them apart; it stays put while the file is rewritten in place.
struct Identity {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t born = 0; // nanoseconds since the epoch
};

bool identityOf(const QString& path, Identity* identity)
{
    struct statx info {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_INO | STATX_BTIME, &info) != 0)
        return false;
    identity->device = uint64_t(makedev(info.stx_dev_major, info.stx_dev_minor));
    identity->inode = info.stx_ino;
    identity->born = (info.stx_mask & STATX_BTIME)
                         ? uint64_t(info.stx_btime.tv_sec) * 1000000000u + info.stx_btime.tv_nsec
                         : 0;
    return true;
}

// False when the file or its side file is missing, damaged, or belongs to an earlier file of that name.
bool readSide(const QString& path, SideFile* side)
{
    Identity identity;
    if (!identityOf(path, &identity))
        return false;
    QFile file(QAVVimoResourceSidePath(path));
    if (!Platform::openRegularFileForReading(file))
        return false;
    QDataStream in(&file);
    in.setByteOrder(QDataStream::BigEndian);
    quint32 magic = 0, count = 0;
    quint16 version = 0;
    quint64 storedDevice = 0, storedInode = 0, storedBorn = 0;
    in >> magic >> version >> side->fileType >> side->creator >> storedDevice >> storedInode;
    if (version >= 2)
        in >> storedBorn;
    in >> count;
    if (in.status() != QDataStream::Ok || magic != kMagic || version < 1 || version > kVersion ||
        storedDevice != identity.device || storedInode != identity.inode || count > 4096)
        return false;
    if (version >= 2 && storedBorn != identity.born)
        return false;
    for (quint32 i = 0; i < count; ++i) {
        Entry entry;
        quint32 length = 0;
        in >> entry.type >> entry.id >> length;
        if (in.status() != QDataStream::Ok || length > (64u << 20))
            return false;
        entry.data.resize(qsizetype(length));
        if (in.readRawData(entry.data.data(), int(length)) != int(length))
            return false;
        side->entries.push_back(std::move(entry));
    }
    return true;
}

int16_t writeSide(const QString& path, const SideFile& side, Platform::WriteSync sync)
{
    Identity identity;
    if (!identityOf(path, &identity))
        return -43;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out << kMagic << kVersion << side.fileType << side.creator << quint64(identity.device)
        << quint64(identity.inode) << quint64(identity.born) << quint32(side.entries.size());
    for (const Entry& entry : side.entries) {
        out << entry.type << entry.id << quint32(entry.data.size());
        out.writeRawData(entry.data.constData(), int(entry.data.size()));
    }
    // A side file is the program's own, beside its file (often inside a project bundle): a link under
    // its name is replaced, never written through.
    const QFileInfo sidePath(QAVVimoResourceSidePath(path));
    return Platform::writeFileInsideFolder(sidePath.path(), sidePath.fileName(), bytes, nullptr, nullptr, sync)
               ? int16_t(0)
               : int16_t(kResWriteFailed);
}

} // namespace

QString QAVVimoResourceSidePath(const QString& path)
{
    // Beside a file whose name is as long as the file system takes, the side file's name is shortened
    // (Runtime/FileAccess.h), the same way each time.
    return Platform::derivedFilePath(path, QStringLiteral(".rsrc"));
}

int16_t QAVVimoGet1Resource(const QString& path, uint32_t type, QByteArray* data)
{
    SideFile side;
    if (!readSide(path, &side))
        return kResFileNotOpen;
    for (const Entry& entry : side.entries)
        if (entry.type == type) {
            if (data)
                *data = entry.data;
            return 0;
        }
    return kResNotFound;
}

int16_t QAVVimoAddResource(const QString& path, uint32_t type, const QByteArray& data, uint32_t creator,
                           uint32_t fileType, Platform::WriteSync sync)
{
    return QAVVimoAddResources(path, {{type, data}}, creator, fileType, sync);
}

int16_t QAVVimoAddResources(const QString& path, const std::vector<std::pair<uint32_t, QByteArray>>& resources,
                            uint32_t creator, uint32_t fileType, Platform::WriteSync sync)
{
    return QAVVimoUpdateResources(path, resources, {}, creator, fileType, sync);
}

int16_t QAVVimoUpdateResources(const QString& path, const std::vector<std::pair<uint32_t, QByteArray>>& resources,
                               const std::vector<uint32_t>& removed, uint32_t creator, uint32_t fileType,
                               Platform::WriteSync sync)
{
    SideFile side;
    if (!readSide(path, &side)) {
        side = SideFile();
        side.creator = creator;
        side.fileType = fileType;
    }
    for (const uint32_t type : removed)
        std::erase_if(side.entries, [type](const Entry& entry) { return entry.type == type; });
    for (const auto& [type, data] : resources) {
        bool replaced = false;
        for (Entry& entry : side.entries)
            if (entry.type == type) {
                entry.data = data;
                replaced = true;
                break;
            }
        if (!replaced)
            side.entries.push_back(Entry{type, 128, data});
    }
    return writeSide(path, side, sync);
}

int16_t QAVVimoRemoveResource(const QString& path, uint32_t type, Platform::WriteSync sync)
{
    SideFile side;
    if (!readSide(path, &side))
        return kResFileNotOpen;
    for (auto it = side.entries.begin(); it != side.entries.end(); ++it)
        if (it->type == type) {
            side.entries.erase(it);
            return writeSide(path, side, sync);
        }
    return kResNotFound;
}

bool QAVVimoGetFileTypeAndCreator(const QString& path, uint32_t* fileType, uint32_t* creator)
{
    SideFile side;
    if (!readSide(path, &side))
        return false;
    if (fileType)
        *fileType = side.fileType;
    if (creator)
        *creator = side.creator;
    return true;
}

int16_t QAVVimoSetFileTypeAndCreator(const QString& path, uint32_t fileType, uint32_t creator,
                                     Platform::WriteSync sync)
{
    SideFile side;
    if (!readSide(path, &side))
        side = SideFile();
    side.fileType = fileType;
    side.creator = creator;
    return writeSide(path, side, sync);
}

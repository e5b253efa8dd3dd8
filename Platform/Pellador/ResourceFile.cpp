#include "Pellador/ResourceFile.h"

#include "Runtime/PropertyList.h"

#include <QDataStream>
#include <QFile>

#include <sys/stat.h>
#include <vector>

namespace {

constexpr uint32_t kMagic = 0x56525346; // 'VRSF'
constexpr uint16_t kVersion = 1;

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

bool identityOf(const QString& path, uint64_t* device, uint64_t* inode)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    *device = uint64_t(info.st_dev);
    *inode = uint64_t(info.st_ino);
    return true;
}

// False when the file or its side file is missing, damaged, or belongs to an earlier file of that name.
bool readSide(const QString& path, SideFile* side)
{
    uint64_t device = 0, inode = 0;
    if (!identityOf(path, &device, &inode))
        return false;
    QFile file(QAVVimoResourceSidePath(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&file);
    in.setByteOrder(QDataStream::BigEndian);
    quint32 magic = 0, count = 0;
    quint16 version = 0;
    quint64 storedDevice = 0, storedInode = 0;
    in >> magic >> version >> side->fileType >> side->creator >> storedDevice >> storedInode >> count;
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion || storedDevice != device ||
        storedInode != inode || count > 4096)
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

int16_t writeSide(const QString& path, const SideFile& side)
{
    uint64_t device = 0, inode = 0;
    if (!identityOf(path, &device, &inode))
        return -43;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out << kMagic << kVersion << side.fileType << side.creator << quint64(device) << quint64(inode)
        << quint32(side.entries.size());
    for (const Entry& entry : side.entries) {
        out << entry.type << entry.id << quint32(entry.data.size());
        out.writeRawData(entry.data.constData(), int(entry.data.size()));
    }
    return Platform::writeFileAtomically(QAVVimoResourceSidePath(path), bytes) ? int16_t(0) : int16_t(kResWriteFailed);
}

} // namespace

QString QAVVimoResourceSidePath(const QString& path)
{
    return path + QStringLiteral(".rsrc");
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
                           uint32_t fileType)
{
    return QAVVimoAddResources(path, {{type, data}}, creator, fileType);
}

int16_t QAVVimoAddResources(const QString& path, const std::vector<std::pair<uint32_t, QByteArray>>& resources,
                            uint32_t creator, uint32_t fileType)
{
    SideFile side;
    if (!readSide(path, &side)) {
        side = SideFile();
        side.creator = creator;
        side.fileType = fileType;
    }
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
    return writeSide(path, side);
}

int16_t QAVVimoRemoveResource(const QString& path, uint32_t type)
{
    SideFile side;
    if (!readSide(path, &side))
        return kResFileNotOpen;
    for (auto it = side.entries.begin(); it != side.entries.end(); ++it)
        if (it->type == type) {
            side.entries.erase(it);
            return writeSide(path, side);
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

int16_t QAVVimoSetFileTypeAndCreator(const QString& path, uint32_t fileType, uint32_t creator)
{
    SideFile side;
    if (!readSide(path, &side))
        side = SideFile();
    side.fileType = fileType;
    side.creator = creator;
    return writeSide(path, side);
}

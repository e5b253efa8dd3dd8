// libFuzzer target: the side files the program reads back from bundles and media folders, the first
// input byte choosing the reader (modulo 4), the second its variant and the rest giving the file:
//   0  a resource side file ("<file>.rsrc"), read, added to, and removed from;
//   1  a parse-info record (".par"), as a file beside its stream or as the stream's "parI" resource,
//      of each kind (MPEG video, audio, H.264), validated and read unit by unit;
//   2  a stream that ends with the encoder's "INDX" index, or its "tePI" resource, made into a
//      parse-info record the way an encoded movie's is, and the index read as the asset reads it;
//   3  the stamps an encoded file keeps of its source: the "Info" side file of pictures and sounds,
//      the AIFF's "AnER" record and the MPEG file's "inWo", "inRe" and "tiCo" resources.
// A side file's header names the file it belongs to (device, inode, birth time): for the first reader
// the second byte says whether the fuzzer writes a header that names the real file in front of the bytes
// (odd) or leaves the bytes as they are, so that both the header checks and what lies behind them are
// reached; the other readers' resources always come in a side file of the program's own making.
// Any outcome but a crash, a hang or a sanitizer report is fine, with these exceptions: a resource that
// was added reads back as it was added; a record the index made passes the record's own check; a stamp
// made from the source as it is matches it.
#include "DVDUtils/EncodingBridge/EncoderParInfoWrapper.h"
#include "DVDUtils/EncodingBridge/MPEGParInfo.h"
#include "DVDUtils/EncodingBridge/OutputFileWrapper.h"
#include "DVDUtils/EncodingBridge/OutputFiles.h"
#include "DataObjects/AVC/AVCVideoInfoRecord.h"
#include "DataObjects/AssetInfoRecord.h"
#include "DataObjects/AudioInfoRecord.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDSourceStamp.h"
#include "M2V/IndexInfo.h"
#include "Pellador/ResourceFile.h"

#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

const QString& Folder()
{
    static const QString folder = [] {
        char name[] = "/tmp/SideFileFuzzer.XXXXXX";
        if (!::mkdtemp(name))
            std::abort();
        return QString::fromLocal8Bit(name);
    }();
    return folder;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}

// The header a side file of the program's own gives the file at path, with the given version.
QByteArray SideHeader(const QString& path, quint16 version, quint32 fileType, quint32 creator)
{
    struct statx info {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_INO | STATX_BTIME, &info) != 0)
        std::abort();
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out << quint32(0x56525346) << version << fileType << creator
        << quint64(makedev(info.stx_dev_major, info.stx_dev_minor)) << quint64(info.stx_ino);
    if (version >= 2)
        out << quint64((info.stx_mask & STATX_BTIME)
                           ? uint64_t(info.stx_btime.tv_sec) * 1000000000u + info.stx_btime.tv_nsec
                           : 0);
    return bytes;
}

// A side file of one resource, the program's own for the file at path.
QByteArray OneResource(const QString& path, uint32_t type, const QByteArray& data)
{
    QByteArray bytes = SideHeader(path, 2, 0x4D504547, 0x5A49444F);
    QDataStream out(&bytes, QIODevice::Append);
    out.setByteOrder(QDataStream::BigEndian);
    out << quint32(1) << quint32(type) << qint16(128) << quint32(data.size());
    out.writeRawData(data.constData(), int(data.size()));
    return bytes;
}

constexpr uint32_t kTypes[] = {0x70617249 /* parI */, 0x74655049 /* tePI */, 0x416E4552 /* AnER */,
                               0x696E5265 /* inRe */, 0x696E576F /* inWo */, 0x7469436F /* tiCo */,
                               0x656E5374 /* enSt */};

void ResourceSideFile(uint8_t flags, const QByteArray& body)
{
    const QString media = Folder() + QStringLiteral("/media.m2v");
    WriteFile(media, "media");
    const QByteArray header =
        (flags & 1) ? SideHeader(media, quint16(1 + ((flags >> 1) & 1)), 0x4D504547, 0x5A49444F) : QByteArray();
    WriteFile(QAVVimoResourceSidePath(media), header + body);
    for (uint32_t type : kTypes) {
        QByteArray data;
        (void)QAVVimoGet1Resource(media, type, &data);
    }
    uint32_t fileType = 0, creator = 0;
    (void)QAVVimoGetFileTypeAndCreator(media, &fileType, &creator);
    // A resource added to whatever the side file held reads back as it was added.
    const uint32_t type = kTypes[(flags >> 2) % std::size(kTypes)];
    const QByteArray added = body.left(64);
    if (QAVVimoAddResource(media, type, added, 0x5A49444F, 0x4D504547) == 0) {
        QByteArray back;
        if (QAVVimoGet1Resource(media, type, &back) != 0 || back != added)
            __builtin_trap();
        (void)QAVVimoRemoveResource(media, type);
    }
    (void)QAVVimoSetFileTypeAndCreator(media, fileType, creator);
}

template <class Record>
void ReadCommon(Record& record)
{
    QString error;
    (void)record.validateStructure(&error);
    _GeneralParamHeader general;
    (void)record.getGeneralHeader(&general);
    (void)record.getInfoRecordFileSize();
    uint64_t offset = 0;
    (void)record.lastDescriptorOffset(&offset);
}

void ParseInfoRecord(uint8_t flags, const QByteArray& body)
{
    const QString media = Folder() + QStringLiteral("/clip.m2v");
    WriteFile(media, "clip");
    const QString par = media + QStringLiteral(".par");
    QFile::remove(par);
    QFile::remove(QAVVimoResourceSidePath(media));
    switch ((flags >> 1) % 4) {
    case 0:
    case 1: {
        std::shared_ptr<VideoInfoRecord> record;
        if ((flags >> 1) % 4 == 0) {
            WriteFile(par, body);
            record = VideoInfoRecord::createForAsset(media);
        } else {
            WriteFile(QAVVimoResourceSidePath(media), OneResource(media, kParseInfoResourceType, body));
            record = VideoInfoRecord::createFromResourceFork(media);
        }
        if (!record)
            return;
        ReadCommon(*record);
        _VideoParamHeader header;
        (void)record->getVideoInfoHeader(&header);
        _VideoAccessUnitDescriptor desc;
        uint64_t last = 0;
        (void)record->getLastAUDescFromRecord(&last, &desc);
        for (uint64_t id : {uint64_t(0), uint64_t(1), last, last + 1})
            (void)record->getAUFromRecord(id);
        (void)record->getLastAuID();
        (void)record->getStartPTS();
        (void)record->getduration();
        (void)record->isClosedGOP();
        break;
    }
    case 2: {
        WriteFile(par, body);
        auto record = AudioInfoRecord::createForAsset(media);
        if (!record)
            return;
        ReadCommon(*record);
        _AudioParamHeader header;
        (void)record->getAudioInfoHeader(&header);
        _AudioAccessUnitDescriptor desc;
        uint64_t last = 0;
        (void)record->getLastAUDescFromRecord(&last, &desc);
        for (uint64_t id : {uint64_t(0), uint64_t(1), last, last + 1})
            (void)record->getAUFromRecord(id);
        (void)record->getLastAuID();
        (void)record->getStartPTS();
        (void)record->getduration();
        break;
    }
    default: {
        WriteFile(par, body);
        auto record = AVCVideoInfoRecord::createWithPath(par);
        if (!record)
            return;
        ReadCommon(*record);
        _VideoParamHeader header;
        (void)record->getVideoInfoHeader(&header);
        _VideoAccessUnitDescriptor desc;
        uint64_t last = 0;
        (void)record->getLastAUDescFromRecord(&last, &desc);
        std::shared_ptr<AVCAccessUnit> unit;
        for (uint64_t id : {uint64_t(0), uint64_t(1), last, last + 1})
            (void)record->getAU(&unit, id);
        (void)record->getLastAUFromRecord(&unit);
        (void)record->getLastAuID();
        (void)record->getStartPTS();
        (void)record->getduration();
        break;
    }
    }
}

void IndexFooter(uint8_t flags, const QByteArray& body)
{
    const QString folder = Folder() + QStringLiteral("/index");
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder))
        std::abort();
    const QString stream = folder + QStringLiteral("/movie.m2v");
    const bool fromResource = flags & 2;
    if (fromResource) {
        WriteFile(stream, QByteArray("\x00\x00\x01\xB3", 4));
        WriteFile(QAVVimoResourceSidePath(stream), OneResource(stream, EncodingBridge::kResTypeTePI, body));
    } else {
        WriteFile(stream, body);
    }
    // The settings the video asset hands the derivation, from the flags.
    _VideoAttributes attributes;
    attributes.tvSystem = (flags & 4) ? 1 : 2;
    attributes.frameWidth = 720;
    attributes.frameHeight = (flags & 4) ? 576 : 480;
    attributes.frameRate = (flags & 4) ? 25.0 : 30000.0 / 1001.0;
    attributes.timeCodeFormat = (flags >> 3) & 7;
    attributes.aspectRatio = (flags & 0x40) ? 2 : 3;
    Par::EncoderSettings settings = EnocderParInfoWrapper::settingsFromAttributes(attributes);
    const QString par = folder + QStringLiteral("/PAR/movie.m2v.par");
    const int16_t status = MPEGParInfoInterface(stream, QString(), settings, !fromResource, nullptr, nullptr);
    if (status == 0) {
        // What the derivation made is a complete record that its reader takes.
        auto record = VideoInfoRecord::createWithPath(par);
        QString error;
        if (!record || record->validateStructure(&error) != 0) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            __builtin_trap();
        }
        (void)record->getduration();
    }
    (void)DVDMPEGVideoAsset::hasIndexInfo(stream);
    bool completed = false;
    (void)DVDMPEGVideoAsset::fileHasInternalEncodeResourceSignature(stream, &completed);
    if (body.size() >= 32) {
        M2V::IndexFooter footer;
        const auto* bytes = reinterpret_cast<const uint8_t*>(body.constData());
        if (M2V::read_index_footer(bytes + body.size() - 32, &footer) && footer.indexSize <= uint64_t(body.size())) {
            std::vector<M2V::IndexedGop> gops;
            (void)M2V::read_sequence_index(bytes + body.size() - footer.indexSize, footer.indexSize, &gops);
        }
    }
}

void SourceStamps(uint8_t flags, const QByteArray& body)
{
    const QString source = Folder() + QStringLiteral("/source.mov");
    const QString encoded = Folder() + QStringLiteral("/encoded");
    WriteFile(source, "source");
    WriteFile(encoded, "encoded");
    QFile::remove(QAVVimoResourceSidePath(encoded));
    const auto catalog = DVDSourceStamp::readCatalogInfo(source);
    if (!catalog)
        std::abort();
    // The stamp side file: the bytes, or the record the source has now followed by them.
    const bool picture = flags & 2;
    QByteArray stamp = body;
    if (flags & 4)
        stamp = (picture ? DVDSourceStamp::pictureRecord(*catalog, flags & 8, 0x1234) : DVDSourceStamp::audioRecord(*catalog)) + body;
    WriteFile(DVDSourceStamp::sideFilePath(encoded), stamp);
    const QByteArray read =
        DVDSourceStamp::readSideFile(encoded, picture ? DVDSourceStamp::kPictureRecordSize : DVDSourceStamp::kAudioRecordSize);
    const bool matches = picture ? DVDSourceStamp::pictureRecordMatches(read, *catalog, flags & 8, 0x1234)
                                 : DVDSourceStamp::audioRecordMatches(read, *catalog);
    if ((flags & 4) && !matches)
        __builtin_trap(); // the source's own record is its match

    // The encoded files' resources, one of them from the bytes.
    const uint32_t type = kTypes[2 + (flags >> 4) % 5];
    WriteFile(QAVVimoResourceSidePath(encoded), OneResource(encoded, type, body));
    (void)CAiffFileWrapper::movieNeedsEncoding(source, encoded);
    EncodingParams params;
    params.isNTSC = (flags & 8) ? 1 : 0;
    params.width = 720;
    params.height = params.isNTSC ? 480 : 576;
    params.frameRate = params.isNTSC ? 30000.0 / 1001.0 : 25.0;
    (void)COutputFileWrapper::canContMovieEncoding(source, encoded, &params);
    (void)COutputFileWrapper::getPercentEncoded(source, encoded, &params);
    bool completed = false;
    (void)COutputFileWrapper::fileHasInternalEncodeResourceSignature(encoded, &completed);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t flags = data[1];
    const QByteArray body(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    switch (data[0] % 4) {
    case 0: ResourceSideFile(flags, body); break;
    case 1: ParseInfoRecord(flags, body); break;
    case 2: IndexFooter(flags, body); break;
    default: SourceStamps(flags, body); break;
    }
    return 0;
}

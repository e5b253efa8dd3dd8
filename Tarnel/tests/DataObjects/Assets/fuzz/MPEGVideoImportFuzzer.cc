// libFuzzer target for the MPEG-1/MPEG-2 video elementary stream as the import of an .m2v or .m1v file
// reads it: the input is written to a file, whose head the attribute readers of both asset kinds check
// and which the parser then reads through the file reader into a parse-info record, a picture at a
// time, as the asset's parse does; the record's units are then read back as the build reads them.
#include "FuzzInputFile.h"

#include "DataObjects/AssetInfoRecord.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/MPEGVideoParser.h"
#include "DataObjects/Tools/BitStream.h"
#include "DataObjects/Tools/FileReadStream.h"
#include "ErrorManagement/DVDErrorContext.h"

#include <cstddef>
#include <cstdint>

namespace {
constexpr const char* kFuzzer = "MPEGVideoImportFuzzer";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzInputFile::removeAtExit(kFuzzer, {"in.m2v", "in.par"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The refusals the attribute reader records belong to one import; each input is another.
    DVDErrorContext::currentErrorContext().clear();
    const QString path = FuzzInputFile::write(kFuzzer, "in.m2v", data, size);
    for (int32_t version : {1, 2}) {
        _VideoAttributes mpeg2, mpeg1;
        DVDMPEG2VideoAsset::getVideoAttributesFromFile(path, &mpeg2, nullptr, version);
        DVDMPEG1VideoAsset::getVideoAttributesFromFile(path, &mpeg1, nullptr, version);
    }
    DVDMPEGVideoAsset::hasIndexInfo(path);

    const QString recordPath = FuzzInputFile::folder(kFuzzer) + QStringLiteral("/in.par");
    QFile::remove(recordPath);
    auto record = VideoInfoRecord::createWithPath(recordPath);
    if (!record)
        std::abort();
    auto file = std::make_shared<FileReadStream>();
    if (file->openFile(QFile::encodeName(path).constData(), 0) != -1)
        return 0;
    auto parser = MPEGVideoParser::parserFromBitStreamWithInfoRecord(BitStream::bitStreamWithStream(file), record);
    int32_t status = 0;
    for (int guard = 0; guard < 1000000 && (status = parser->parseAU()) == 0; ++guard) {
    }
    (void)status;
    for (uint64_t id = 0; id < parser->getNumFrames(); ++id) {
        _VideoAccessUnitDescriptor d;
        if (record->getAUDescFromRecord(id, &d) != 0)
            break; // a group still open when the stream ended is not written
    }
    uint64_t last = 0;
    _VideoAccessUnitDescriptor d;
    record->getLastAUDescFromRecord(&last, &d);
    record->getStartPTS();
    record->getduration();
    return 0;
}

// libFuzzer target for the MPEG-1 layer II audio frame parser as the import of an .mp2 file drives it:
// the input is written to a file, whose head the attribute reader checks and whose frames the parser
// reads from the file into a parse-info record; the record's frames are then read back as the
// multiplexer reads them.
#include "FuzzInputFile.h"

#include "DataObjects/AudioInfoRecord.h"
#include "DataObjects/DVDMPEG1L2AudioAsset.h"
#include "DataObjects/MPEGAudioParser.h"
#include "DataObjects/Tools/BitStream.h"
#include "DataObjects/Tools/FileReadStream.h"
#include "ErrorManagement/DVDErrorContext.h"

#include <cstddef>
#include <cstdint>

namespace {
constexpr const char* kFuzzer = "MPEGAudioParserFuzzer";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzInputFile::removeAtExit(kFuzzer, {"in.mp2", "in.par"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The refusals the attribute reader records belong to one import; each input is another.
    DVDErrorContext::currentErrorContext().clear();
    const QString path = FuzzInputFile::write(kFuzzer, "in.mp2", data, size);
    DVDMPEG1L2AudioAsset::quickBufferTypeValidation(data, size);
    _AudioAttributes attributes;
    DVDMPEG1L2AudioAsset::getAudioAttributesFromFile(path, &attributes);

    const QString recordPath = FuzzInputFile::folder(kFuzzer) + QStringLiteral("/in.par");
    QFile::remove(recordPath);
    {
        QFile made(recordPath);
        if (!made.open(QIODevice::WriteOnly))
            std::abort();
    }
    auto record = AudioInfoRecord::createWithPath(recordPath);
    if (!record)
        std::abort();
    auto stream = FileReadStream::fileReadStreamWithFilePath(QFile::encodeName(path).constData(), 0);
    if (!stream)
        return 0;
    auto parser = MPEGAudioParser::parserFromBitStreamWithInfoRecord(BitStream::bitStreamWithStream(stream), record);
    int32_t status = 0;
    for (int guard = 0; guard < 1000000 && (status = parser->parseAU()) == 0; ++guard) {
    }
    (void)status;
    for (uint64_t id = 0; id < parser->getNumFrames(); ++id) {
        _AudioAccessUnitDescriptor d;
        if (record->getAUDescFromRecord(id, &d) != 0)
            std::abort(); // a frame the parser recorded is not in the record
    }
    uint64_t last = 0;
    _AudioAccessUnitDescriptor d;
    record->getLastAUDescFromRecord(&last, &d);
    record->getStartPTS();
    record->getduration();
    return 0;
}

// libFuzzer target for the H.264 units of a movie as the import reads them: the decoder configuration
// record ('avcC'), the sequence and picture parameter sets, SEI messages and slice headers. The input is
// an Annex B stream; its units become the samples of a movie file written here (one access unit a
// sample, a new sample at each slice after a slice, sync samples where an IDR slice is), whose 'avcC'
// holds the stream's parameter sets. The movie goes through the read stream as the asset's parse drives
// it, then, when the parse finished, through a reading stream over the record it made, and through the
// attribute check's use of the SPS.
//
// The first input byte chooses: bit 0, the bytes before the first start code are the 'avcC' record
// itself (else it is built from the stream's SPS and PPS units); bits 1-2, the length prefix's size
// (1 to 4 bytes, a unit longer than it can say written with its low bits); bits 3-4, the picture size
// the sample description states; bit 5, the parameter sets stay in the samples too (else they are only
// in the record, as libx264 writes a movie).
#include "DataObjects/AVC/AVCVideoInfoRecord.h"
#include "DataObjects/AVC/VimoH264FileReadStream.h"
#include "Media/SampleTable.h"
#include "../../Assets/fuzz/FuzzInputFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void put32(Bytes& b, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(uint8_t(v >> s));
}
void put16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
void putZeros(Bytes& b, size_t n) { b.insert(b.end(), n, 0); }

Bytes box(const char* type, const Bytes& body)
{
    Bytes b;
    put32(b, uint32_t(8 + body.size()));
    b.insert(b.end(), type, type + 4);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}
Bytes fullBox(const char* type, uint32_t versionAndFlags, const Bytes& body)
{
    Bytes b;
    put32(b, versionAndFlags);
    b.insert(b.end(), body.begin(), body.end());
    return box(type, b);
}
Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes b;
    for (const Bytes& p : parts)
        b.insert(b.end(), p.begin(), p.end());
    return b;
}
// The unity matrix of the movie and track headers.
void putMatrix(Bytes& b)
{
    for (uint32_t v : {0x10000u, 0u, 0u, 0u, 0x10000u, 0u, 0u, 0u, 0x40000000u})
        put32(b, v);
}

struct Unit {
    const uint8_t* data;
    size_t size;
};

// The units of an Annex B stream (3- or 4-byte start codes), and the bytes before the first one.
std::vector<Unit> splitAnnexB(const uint8_t* data, size_t size, Unit* leading)
{
    std::vector<size_t> starts; // first byte after each start code
    for (size_t i = 0; i + 3 <= size; ++i)
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            starts.push_back(i + 3);
            i += 2;
        }
    *leading = {data, starts.empty() ? size : starts[0] - 3};
    std::vector<Unit> units;
    for (size_t k = 0; k < starts.size(); ++k) {
        size_t end = k + 1 < starts.size() ? starts[k + 1] - 3 : size;
        if (k + 1 < starts.size() && end > starts[k] && data[end - 1] == 0)
            --end; // the zero byte of a 4-byte start code
        if (end > starts[k])
            units.push_back({data + starts[k], end - starts[k]});
    }
    return units;
}

bool isSlice(const Unit& u) { return (u.data[0] & 0x1F) == 1 || (u.data[0] & 0x1F) == 2 || (u.data[0] & 0x1F) == 5; }

Bytes movie(const uint8_t* data, size_t size)
{
    const uint8_t flags = data[0];
    const uint32_t prefix = 1 + ((flags >> 1) & 3);
    static const uint16_t kSizes[4][2] = {{1920, 1080}, {1280, 720}, {352, 240}, {720, 480}};
    const uint16_t width = kSizes[(flags >> 3) & 3][0], height = kSizes[(flags >> 3) & 3][1];
    Unit leading;
    const std::vector<Unit> units = splitAnnexB(data + 1, size - 1, &leading);

    Bytes avcC;
    if (flags & 1) {
        avcC.assign(leading.data, leading.data + leading.size);
    } else {
        std::vector<Unit> sps, pps;
        for (const Unit& u : units) {
            if ((u.data[0] & 0x1F) == 7 && sps.size() < 31)
                sps.push_back(u);
            else if ((u.data[0] & 0x1F) == 8 && pps.size() < 255)
                pps.push_back(u);
        }
        const Unit* first = sps.empty() ? nullptr : &sps[0];
        avcC = {1, uint8_t(first && first->size > 1 ? first->data[1] : 100), uint8_t(first && first->size > 2 ? first->data[2] : 0),
                uint8_t(first && first->size > 3 ? first->data[3] : 40), uint8_t(0xFC | (prefix - 1)), uint8_t(0xE0 | sps.size())};
        for (const Unit& u : sps) {
            put16(avcC, uint32_t(std::min<size_t>(u.size, 0xFFFF)));
            avcC.insert(avcC.end(), u.data, u.data + std::min<size_t>(u.size, 0xFFFF));
        }
        avcC.push_back(uint8_t(pps.size()));
        for (const Unit& u : pps) {
            put16(avcC, uint32_t(std::min<size_t>(u.size, 0xFFFF)));
            avcC.insert(avcC.end(), u.data, u.data + std::min<size_t>(u.size, 0xFFFF));
        }
    }

    // Samples: every unit up to and including a slice that another slice follows.
    Bytes mdat;
    std::vector<uint32_t> sampleSizes, syncSamples;
    size_t sampleStart = 0;
    bool sync = false, sawSlice = false;
    auto closeSample = [&] {
        if (mdat.size() == sampleStart)
            return;
        sampleSizes.push_back(uint32_t(mdat.size() - sampleStart));
        if (sync)
            syncSamples.push_back(uint32_t(sampleSizes.size()));
        sampleStart = mdat.size();
        sync = sawSlice = false;
    };
    const bool parameterSetsInSamples = flags & 0x20;
    for (const Unit& u : units) {
        const int type = u.data[0] & 0x1F;
        if ((type == 7 || type == 8) && !parameterSetsInSamples)
            continue;
        if (isSlice(u) && sawSlice)
            closeSample();
        for (int s = int(prefix - 1) * 8; s >= 0; s -= 8)
            mdat.push_back(uint8_t(u.size >> s));
        mdat.insert(mdat.end(), u.data, u.data + u.size);
        if (isSlice(u)) {
            sawSlice = true;
            sync |= (u.data[0] & 0x1F) == 5;
        }
    }
    closeSample();
    if (sampleSizes.empty())
        return {};
    const uint32_t count = uint32_t(sampleSizes.size());
    const uint32_t timeScale = 30000, delta = 1001, duration = count * delta;

    Bytes mvhd, tkhd, mdhd, hdlr, vmhd, dref, avc1, stts, stss, stsc, stsz, stco;
    put32(mvhd, 0), put32(mvhd, 0), put32(mvhd, timeScale), put32(mvhd, duration), put32(mvhd, 0x10000), put16(mvhd, 0x100);
    putZeros(mvhd, 10), putMatrix(mvhd), putZeros(mvhd, 24), put32(mvhd, 2);
    put32(tkhd, 0), put32(tkhd, 0), put32(tkhd, 1), put32(tkhd, 0), put32(tkhd, duration), putZeros(tkhd, 8);
    put16(tkhd, 0), put16(tkhd, 0), put16(tkhd, 0), put16(tkhd, 0), putMatrix(tkhd), put32(tkhd, uint32_t(width) << 16);
    put32(tkhd, uint32_t(height) << 16);
    put32(mdhd, 0), put32(mdhd, 0), put32(mdhd, timeScale), put32(mdhd, duration), put16(mdhd, 0x55C4), put16(mdhd, 0);
    put32(hdlr, 0), hdlr.insert(hdlr.end(), {'v', 'i', 'd', 'e'}), putZeros(hdlr, 12), hdlr.insert(hdlr.end(), {'V', 0});
    put16(vmhd, 0), putZeros(vmhd, 6);
    put32(dref, 1);
    const Bytes url = fullBox("url ", 1, {});
    dref.insert(dref.end(), url.begin(), url.end());
    putZeros(avc1, 6), put16(avc1, 1), putZeros(avc1, 16), put16(avc1, width), put16(avc1, height);
    put32(avc1, 0x480000), put32(avc1, 0x480000), put32(avc1, 0), put16(avc1, 1), putZeros(avc1, 32), put16(avc1, 0x18);
    put16(avc1, 0xFFFF);
    const Bytes avcCBox = box("avcC", avcC);
    avc1.insert(avc1.end(), avcCBox.begin(), avcCBox.end());
    Bytes stsd;
    put32(stsd, 1);
    const Bytes entry = box("avc1", avc1);
    stsd.insert(stsd.end(), entry.begin(), entry.end());
    put32(stts, 1), put32(stts, count), put32(stts, delta);
    put32(stss, uint32_t(syncSamples.size()));
    for (uint32_t s : syncSamples)
        put32(stss, s);
    put32(stsc, 1), put32(stsc, 1), put32(stsc, count), put32(stsc, 1);
    put32(stsz, 0), put32(stsz, count);
    for (uint32_t s : sampleSizes)
        put32(stsz, s);

    const Bytes ftyp = box("ftyp", {'i', 's', 'o', 'm', 0, 0, 2, 0, 'i', 's', 'o', 'm', 'a', 'v', 'c', '1'});
    auto moovWith = [&](uint32_t chunkOffset) {
        Bytes co;
        put32(co, 1), put32(co, chunkOffset);
        const Bytes stbl = box("stbl", join({fullBox("stsd", 0, stsd), fullBox("stts", 0, stts), fullBox("stss", 0, stss),
                                             fullBox("stsc", 0, stsc), fullBox("stsz", 0, stsz), fullBox("stco", 0, co)}));
        const Bytes minf = box("minf", join({fullBox("vmhd", 1, vmhd), box("dinf", fullBox("dref", 0, dref)), stbl}));
        const Bytes mdia = box("mdia", join({fullBox("mdhd", 0, mdhd), fullBox("hdlr", 0, hdlr), minf}));
        const Bytes trak = box("trak", join({fullBox("tkhd", 3, tkhd), mdia}));
        return box("moov", join({fullBox("mvhd", 0, mvhd), trak}));
    };
    const size_t moovSize = moovWith(0).size();
    return join({ftyp, moovWith(uint32_t(ftyp.size() + moovSize + 8)), box("mdat", mdat)});
}

constexpr const char* kFuzzer = "H264MovieFuzzer";
// The stream's window: far smaller than the import's, so that it grows for many samples (and more
// inputs run a second).
constexpr int32_t kBufferSize = 8192;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzInputFile::removeAtExit(kFuzzer, {"in.mp4", "in.par"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const Bytes file = movie(data, size);
    if (file.empty())
        return 0;
    // The sample tables are kept by path, size and time of change: the file's previous input may match.
    Platform::clearMediaSampleTableCache();
    const QString path = FuzzInputFile::write(kFuzzer, "in.mp4", file.data(), file.size());
    const QString recordPath = FuzzInputFile::folder(kFuzzer) + QStringLiteral("/in.par");
    // The parse, as the asset's second level runs it.
    QFile::remove(recordPath);
    auto record = AVCVideoInfoRecord::createWithPath(recordPath);
    if (!record)
        std::abort();
    int32_t status = 0;
    uint64_t bytes = 0, govus = 0;
    {
        VimoH264FileReadStream parsing(kBufferSize, true, record);
        if (parsing.openFile(path, 0, 1, 0, 0) != 0)
            return 0;
        parsing.startParsing();
        uint32_t percent = 0;
        for (int guard = 0; guard < 100000 && (status = parsing.parseNextSample(&percent)) == 0; ++guard) {
        }
        parsing.stopParsing(&bytes, &govus);
        // The attribute check's use of the first description's SPS, rewritten.
        uint32_t length = 0;
        if (auto sps = parsing.spsNALU(&length, 0))
            sps->_verifyReadWrite();
    }
    if (status != kH264ParseComplete)
        return 0;
    // The build's read of the converted stream over the record: in order, then from a few places.
    VimoH264FileReadStream reading(kBufferSize, false, record);
    if (reading.openFile(path, 0, 1, 0, 0) != 0)
        return 0;
    std::vector<char> piece(65536);
    reading.setBytePosition(0);
    while (reading.read(piece.data(), int64_t(piece.size())) > 0) {
    }
    for (uint64_t at : {bytes / 2, uint64_t(1), bytes > 10 ? bytes - 10 : 0}) {
        reading.setBytePosition(int64_t(at));
        reading.read(piece.data(), 4000);
    }
    for (uint64_t id = 0; id < 64; ++id) {
        std::shared_ptr<AVCAccessUnit> unit;
        if (record->getAU(&unit, id) != 0 || !unit)
            break;
    }
    return 0;
}

#include "DataObjects/MPEGVideoParser.h"

#include "DataObjects/AssetInfoRecord.h"
#include "DataObjects/Tools/BitStream.h"
#include "DataObjects/Tools/Stream.h"

#include <algorithm>

namespace {
constexpr uint64_t kUserDataSequenceEnd = uint64_t(1) << 26;
constexpr uint32_t kStartCodePrefix = 0x000001;
// The most bytes one macroblock of a slice may take: the standard's 4,608 bits of a 4:2:0 macroblock
// (6,144 for 4:2:2), doubled for the few it lets go beyond, and rounded up generously.
constexpr int64_t kMaxMacroblockBytes = 1536;
// A slice's header and the start code.
constexpr int64_t kSliceHeaderBytes = 64;

// Where the next bit lies, for the notes: the byte position with the bit index in the low 3 bits.
uint64_t notePosition(BitStream& bs)
{
    return (uint64_t(bs.getBytePosition()) << 3) | uint64_t(bs.getBitPos() & 7);
}
} // namespace

bool MPEGVideoParser::frameRateDurations(uint32_t code, uint64_t* frame, uint64_t* field)
{
    uint64_t f = 0;
    switch (code) {
    case 3: f = 1080000; break;
    case 4: f = 900900; break;
    case 6: f = 540000; break;
    case 7: f = 450450; break;
    default: return false;
    }
    if (frame)
        *frame = f;
    if (field)
        *field = f / 2;
    return true;
}

MPEGVideoParser::MPEGVideoParser(std::shared_ptr<BitStream> bs, std::shared_ptr<VideoInfoRecord> record)
    : BaseParser(std::move(bs)), m_VideoInfoRecord(std::move(record))
{
    m_VideoAUDesc.pictureStructure = 3;
    m_VideoAUDesc.repeatField = 0;
    m_VideoAUDesc.numberOfFields = 2;
    if (m_BS)
        m_Notes = dynamic_cast<MPEGVideoStreamNotes*>(m_BS->getStream());
    if (m_Notes) {
        _streamFlags.respondsToSkip = m_Notes->respondsToSkip();
        _streamFlags.needsDidParseFrameRateNote = m_Notes->needsDidParseFrameRateNote();
        _streamFlags.needsDidParseRepeatFirstFieldNote = m_Notes->needsDidParseRepeatFirstFieldNote();
        _streamFlags.needsDidParseVbvBufferSizeValueNote = m_Notes->needsDidParseVbvBufferSizeValueNote();
        _streamFlags.needsDidParseProfileAndLevelNote = m_Notes->needsDidParseProfileAndLevelNote();
    }
}

std::shared_ptr<MPEGVideoParser> MPEGVideoParser::parserFromBitStreamWithInfoRecord(
    std::shared_ptr<BitStream> bs, std::shared_ptr<VideoInfoRecord> record)
{
    if (!record || !bs)
        return nullptr;
    return std::make_shared<MPEGVideoParser>(std::move(bs), std::move(record));
}

uint16_t MPEGVideoParser::fieldsFor(uint32_t progressiveFrame, uint32_t repeatFirstField, uint32_t topFieldFirst) const
{
    const bool frame = m_VideoAUDesc.pictureStructure == 3;
    if (m_ProgressiveSequence) {
        if (!progressiveFrame || !frame)
            return 0;
        if (repeatFirstField)
            return topFieldFirst ? 6 : 4;
        return topFieldFirst ? 0 : 2;
    }
    if (progressiveFrame)
        return frame ? (repeatFirstField ? 3 : 2) : 0;
    if (repeatFirstField)
        return 0;
    return frame ? 2 : 1;
}

int32_t MPEGVideoParser::parseAU()
{
    if (m_Parsed)
        return 0;
    if (!m_BS || !m_VideoInfoRecord)
        return kMPEGVideoBadStructure;
    BitStream& bs = *m_BS;
    bool pictureSeen = false;
    bool codingExtensionSeen = false;

    for (;;) {
        if (!bs.scanToNextStartCode(kStartCodePrefix, 24))
            return endOfData(pictureSeen);
        const int64_t codePos = bs.getBytePosition() - 3;
        endSlice(codePos);
        if (!m_DidDetermineStreamStart) {
            m_DidDetermineStreamStart = true;
            // Bytes before the first start code belong to no unit.
            if (codePos > 0 && m_VideoAUDesc.offset == 0 && m_VideoAUDesc.prevOffset == 0)
                m_VideoAUDesc.offset = m_VideoAUDesc.prevOffset = uint64_t(codePos);
        }
        const uint32_t code = bs.getBits(8);
        switch (code) {
        case 0x00: { // picture
            if (pictureSeen) {
                bs.setBytePosition(codePos);
                return frameUpdate(false);
            }
            ++m_NumPictureHeader;
            m_LastSliceRow = 0;
            m_PictureDamaged = false;
            m_PictureIsFrame = true;
            m_VideoAUDesc.picHeaderOffset = uint64_t(codePos);
            m_VideoAUDesc.temporalRef = int32_t(bs.getBits(10));
            m_VideoAUDesc.numberOfFields = 2;
            const uint32_t type = bs.getBits(3);
            if (type >= 1 && type <= 3)
                m_VideoAUDesc.FrameType = int32_t(type);
            pictureSeen = true;
            break;
        }
        case 0xB3: { // sequence header
            if (pictureSeen) {
                bs.setBytePosition(codePos);
                return frameUpdate(true);
            }
            ++m_NumSequenceHeader;
            ++m_GopInfo.seqHeaderID;
            m_GopInfo.seqHeaderOffset = uint64_t(codePos);
            if (!bs.scanToNextStartCode(kStartCodePrefix, 24))
                return endOfData(pictureSeen);
            const int64_t nextPos = bs.getBytePosition() - 3;
            m_GopInfo.seqHeaderSize = uint64_t(nextPos - codePos);
            if (bs.nextBits(12) == 0xB51) {
                if (bs.scanToNextStartCode(0x000001B8, 32))
                    m_GopInfo.seqHeadersFullSize = uint64_t(bs.getBytePosition() - 4 - codePos);
            } else {
                m_GopInfo.seqHeadersFullSize = m_GopInfo.seqHeaderSize;
            }
            bs.setBytePosition(codePos + 4);
            m_HorizontalSize = bs.getBits(12);
            m_VerticalSize = bs.getBits(12);
            const uint32_t aspect = bs.getBits(4);
            uint32_t rateCode = bs.getBits(4);
            if (!m_HaveFirstShape) {
                m_FirstShape = {m_HorizontalSize, m_VerticalSize, aspect, rateCode, 0};
                m_HaveFirstShape = true;
            } else if (m_HorizontalSize != m_FirstShape.width || m_VerticalSize != m_FirstShape.height ||
                       aspect != m_FirstShape.aspect || rateCode != m_FirstShape.rateCode) {
                m_ChangedShape = {m_HorizontalSize, m_VerticalSize, aspect, rateCode, m_FirstShape.chroma};
                m_PicturesBeforeChange = m_NumPictureHeader;
                return kMPEGVideoShapeChanged;
            }
            m_VideoAUDesc.hdvInfo.useSeqHeader = 1;
            m_VideoAUDesc.hdvInfo.fr_StreamPosition = uint64_t(bs.getBytePosition());
            m_VideoAUDesc.hdvInfo.fr_BitPosition = uint8_t(bs.getBitPos() & 0xFF);
            if (_streamFlags.needsDidParseFrameRateNote)
                rateCode = m_Notes->didParseFrameRate(notePosition(bs), rateCode);
            if (!setFrameRateCode(rateCode))
                return kMPEGVideoBadStructure;
            bs.getBits(18); // bit_rate_value
            bs.getBits(1);  // marker
            const uint32_t vbv = bs.getBits(10);
            m_VideoAUDesc.hdvInfo.vbv_StreamPosition = uint64_t(bs.getBytePosition());
            m_VideoAUDesc.hdvInfo.vbv_BitPosition = uint8_t(bs.getBitPos() & 0xFF);
            if (_streamFlags.needsDidParseVbvBufferSizeValueNote)
                m_Notes->didParseVbvBufferSizeValue(notePosition(bs), vbv);
            break;
        }
        case 0xB5: { // extension
            const uint32_t id = bs.getBits(4);
            if (id == 1) {
                const uint32_t pli = bs.getBits(8);
                m_VideoAUDesc.hdvInfo.useSeqExtension = 1;
                m_VideoAUDesc.hdvInfo.pli_StreamPosition = uint64_t(bs.getBytePosition());
                m_VideoAUDesc.hdvInfo.pli_BitPosition = uint8_t(bs.getBitPos() & 0xFF);
                if (_streamFlags.needsDidParseProfileAndLevelNote)
                    m_Notes->didParseProfileAndLevelIndication(notePosition(bs), pli);
                m_ProgressiveSequence = bs.getBits(1) != 0;
                const uint32_t chroma = bs.getBits(2);
                if (!m_FirstExtensionSeen) {
                    m_FirstShape.chroma = chroma;
                    m_FirstExtensionSeen = true;
                } else if (chroma != m_FirstShape.chroma) {
                    m_ChangedShape = m_FirstShape;
                    m_ChangedShape.chroma = chroma;
                    m_PicturesBeforeChange = m_NumPictureHeader;
                    return kMPEGVideoShapeChanged;
                }
                ++m_NumSequenceExtension;
                bs.getBits(25);
                bs.getBits(1);
            } else if (id == 8) {
                bs.getBits(18); // f_codes and intra DC precision
                m_VideoAUDesc.pictureStructure = bs.getBits(2);
                m_PictureIsFrame = m_VideoAUDesc.pictureStructure == 3;
                const uint32_t topFieldFirst = bs.getBits(1);
                bs.getBits(5);
                uint32_t repeatFirstField = bs.getBits(1);
                m_VideoAUDesc.hdvInfo.rff_StreamPosition = uint64_t(bs.getBytePosition());
                m_VideoAUDesc.hdvInfo.rff_BitPosition = uint8_t(bs.getBitPos() & 0xFF);
                if (_streamFlags.needsDidParseRepeatFirstFieldNote)
                    repeatFirstField = m_Notes->didParseRepeatFirstField(notePosition(bs), repeatFirstField);
                m_VideoAUDesc.repeatField = repeatFirstField ? 1 : 0;
                bs.getBits(1); // chroma_420_type
                const uint32_t progressiveFrame = bs.getBits(1);
                const uint16_t fields = fieldsFor(progressiveFrame, repeatFirstField, topFieldFirst);
                if (fields == 0)
                    return kMPEGVideoBadStructure;
                m_VideoAUDesc.numberOfFields = fields;
                codingExtensionSeen = true;
            }
            break;
        }
        case 0xB7: { // sequence end
            m_VideoAUDesc.userData |= kUserDataSequenceEnd;
            const int64_t afterEnd = bs.getBytePosition();
            if (bs.scanToNextStartCode(0x000001B3, 32)) {
                bs.setBytePosition(bs.getBytePosition() - 4);
                ++m_NumSeqEndCode;
                break;
            }
            m_Parsed = true;
            bs.setBytePosition(afterEnd);
            int32_t status = 0;
            if (pictureSeen)
                status = frameUpdate(true);
            else
                status = updateGOPFrames();
            ++m_NumSeqEndCode;
            return status ? status : kMPEGVideoStreamFinished;
        }
        case 0xB8: { // group of pictures
            if (pictureSeen) {
                bs.setBytePosition(codePos);
                return frameUpdate(true);
            }
            ++m_NumGopHeader;
            m_GroupHeaderPending = true;
            ++m_GopInfo.gopHeaderID;
            m_GopInfo.prevGOPHeaderOffset = m_GopInfo.gopHeaderOffset;
            m_GopInfo.gopHeaderOffset = uint64_t(codePos);
            bs.getBits(25); // time code
            m_GopInfo.closed = uint8_t(bs.getBits(1));
            break;
        }
        default:
            if (pictureSeen && code >= 0x01 && code <= 0xAF) {
                // Slices come in the order of their rows (below 2,800 lines, where the row is the code).
                if (code < m_LastSliceRow && m_VerticalSize <= 2800)
                    m_PictureDamaged = true;
                m_LastSliceRow = std::max(m_LastSliceRow, code);
                m_SliceStart = codePos;
            }
            if (pictureSeen && codingExtensionSeen && _streamFlags.respondsToSkip) {
                uint64_t position = uint64_t(bs.getBytePosition());
                if (m_Notes->shouldSkipAfterPictureHeaderToBytePosition(&position))
                    bs.setBytePosition(int64_t(position));
            }
            break;
        }
    }
}

void MPEGVideoParser::endSlice(int64_t position)
{
    const int64_t start = m_SliceStart;
    m_SliceStart = -1;
    // An MPEG-2 slice holds at most one row of macroblocks (an MPEG-1 slice may run on over rows); a
    // longer one carries bytes that are no slice's. Skipped slices are not measured.
    if (start < 0 || _streamFlags.respondsToSkip || m_NumSequenceExtension == 0 || m_HorizontalSize == 0)
        return;
    const int64_t macroblocks = (int64_t(m_HorizontalSize) + 15) / 16;
    if (position - start > macroblocks * kMaxMacroblockBytes + kSliceHeaderBytes)
        m_PictureDamaged = true;
}

bool MPEGVideoParser::pictureReachedItsLastRow() const
{
    // A stream that skips over the slices shows none of them: it is taken as complete.
    if (_streamFlags.respondsToSkip || m_VerticalSize == 0 || m_VerticalSize > 2800)
        return true;
    // Macroblock rows of the picture: frames of an interlaced MPEG-2 sequence count them in pairs
    // of field rows, a field picture has half of them.
    const uint32_t frameRows = m_ProgressiveSequence || m_NumSequenceExtension == 0 ? (m_VerticalSize + 15) / 16
                                                                                     : 2 * ((m_VerticalSize + 31) / 32);
    const uint32_t rows = m_PictureIsFrame ? frameRows : frameRows / 2;
    return m_LastSliceRow >= rows;
}

int32_t MPEGVideoParser::endOfData(bool pictureSeen)
{
    endSlice(m_BS->getByteSize());
    m_BS->setBytePosition(m_BS->getByteSize());
    m_Parsed = true;
    m_VideoAUDesc.userData &= ~kUserDataSequenceEnd;
    // A stream cut off inside its last picture (no slice of its last row): that picture is not one.
    // A stream of groups keeps whole groups only: the group it belongs to is left out with it, so that
    // the stream ends with a group that plays (a group without its last pictures has references and
    // times that lead nowhere).
    if (pictureSeen && !pictureReachedItsLastRow()) {
        --m_NumPictureHeader;
        pictureSeen = false;
        m_PicturesLeftOut = 1;
        if (m_GroupHeaderPending && m_NumGopHeader > 0) {
            m_PicturesLeftOut += uint64_t(m_AUArray.size());
            m_NumPictureHeader -= uint64_t(m_AUArray.size());
            m_AUArray.clear();
            --m_NumGopHeader;
        }
    }
    // Headers without a picture after the last unit (or an empty stream) make no unit.
    const int32_t status = pictureSeen ? frameUpdate(true) : updateGOPFrames();
    ++m_NumSeqEndCode;
    return status ? status : kMPEGVideoEndOfData;
}

int32_t MPEGVideoParser::frameUpdate(bool endOfGroup)
{
    const uint64_t position = uint64_t(m_BS->getBytePosition());
    m_VideoAUDesc.size = position - m_VideoAUDesc.picHeaderOffset;
    // An MPEG-2 picture whose slices stop short of its last row lost some (its last picture, cut off
    // at the end of the data, is dropped before it gets here; MPEG-1 slices may run on over rows).
    if (m_PictureDamaged || (m_NumSequenceExtension != 0 && !pictureReachedItsLastRow())) {
        m_VideoAUDesc.userData |= kMPEGVideoUnitDamaged;
        ++m_NumDamaged;
    }
    m_PictureDamaged = false;
    m_AUArray.push_back(VideoAccessUnit::createWithVideoAUDesc(m_VideoAUDesc));
    int32_t status = 0;
    if (endOfGroup)
        status = updateGOPFrames();
    m_VideoAUDesc.prevOffset = m_VideoAUDesc.offset;
    m_VideoAUDesc.offset = position;
    ++m_VideoAUDesc.auID;
    m_VideoAUDesc.userData &= ~(kUserDataSequenceEnd | kMPEGVideoUnitDamaged);
    m_VideoAUDesc.hdvInfo.useSeqHeader = 0;
    m_VideoAUDesc.hdvInfo.useSeqExtension = 0;
    return status;
}

int32_t MPEGVideoParser::updateGOPFrames()
{
    if (m_AUArray.empty())
        return 0;
    std::vector<VideoAccessUnit*> stream;
    stream.reserve(m_AUArray.size());
    for (const auto& unit : m_AUArray)
        stream.push_back(static_cast<VideoAccessUnit*>(unit.get()));
    std::vector<VideoAccessUnit*> display = stream;
    std::stable_sort(display.begin(), display.end(), [](const VideoAccessUnit* a, const VideoAccessUnit* b) {
        return a->displayOrderInGOPCompare(*b) < 0;
    });
    const uint64_t tempRefZeroID = display.front()->getAUID();
    const uint64_t firstPicID = stream.front()->getAUID();

    if (m_NextFieldNumber == 0) {
        m_LastPts = 0;
        m_initialDelay = m_NextPTS = 3 * m_FrameDuration;
        m_LastRefFramePTS = 2 * m_FrameDuration;
    }
    _GOPInfo gop = m_GopInfo;
    gop.gopStartPTS = m_NextPTS;
    for (VideoAccessUnit* unit : display) {
        const uint64_t n = unit->getNumberOfFields();
        uint64_t duration = 0;
        if (n % 2 == 0)
            duration = n / 2 * m_FrameDuration;
        else
            duration = (n - 1) / 2 * m_FrameDuration + ((m_NextFieldNumber % 2) ? m_BottomFieldDuration : m_TopFieldDuration);
        unit->setDuration(duration);
        unit->setPTS(m_NextPTS);
        unit->setPrevPTS(m_LastPts);
        unit->setTempRefZeroID(tempRefZeroID);
        m_LastPts = m_NextPTS;
        m_NextPTS += duration;
        m_NextFieldNumber += n;
    }
    m_EncodedFilePosition = display.back()->getOffset() + display.back()->getSize();

    int64_t lastRefTemporalRef = -1;
    uint64_t running = m_LastRefFramePTS;
    for (VideoAccessUnit* unit : stream) {
        if (unit->getFrameType() == 3) {
            unit->setDTS(unit->getPTS());
        } else if (unit->getTemporalRef() == lastRefTemporalRef) {
            unit->setDTS(running);
            running += unit->getDuration();
        } else {
            unit->setDTS(m_LastRefFramePTS);
            running = m_LastRefFramePTS + unit->getDuration();
            m_LastRefFramePTS = unit->getPTS();
            lastRefTemporalRef = unit->getTemporalRef();
        }
    }

    gop.gopEndPTS = m_NextPTS;
    gop.gopDuration = gop.gopEndPTS - gop.gopStartPTS;
    uint64_t bytes = 0;
    for (VideoAccessUnit* unit : stream)
        bytes += unit->getSize();
    gop.gopBitRate = gop.gopDuration ? uint64_t(double(bytes * 8) / (double(gop.gopDuration) / 27000000.0)) : 0;
    gop.gopSize = stream.size();
    gop.gopHeaderFirstPicID = firstPicID;

    int32_t status = 0;
    for (VideoAccessUnit* unit : stream) {
        unit->setGOPInfo(gop);
        const int32_t written = m_VideoInfoRecord->addAUToRecord(*unit);
        if (written && !status)
            status = written;
    }
    m_AUArray.clear();
    m_GroupHeaderPending = false;
    return status;
}

bool MPEGVideoParser::setFrameRateCode(uint32_t code)
{
    uint64_t frame = 0, field = 0;
    if (!frameRateDurations(code, &frame, &field))
        return false;
    m_PictureRateCode = code;
    m_SequenceIsNTSC = code == 4;
    m_FrameDuration = frame;
    m_TopFieldDuration = m_BottomFieldDuration = field;
    return true;
}

int32_t MPEGVideoParser::addIndexedGroup(const IndexedGroupHeaders& h, std::vector<_VideoAccessUnitDescriptor> units,
                                         bool endsSequence)
{
    if (units.empty() || !m_VideoInfoRecord)
        return kMPEGVideoBadStructure;
    ++m_NumSequenceHeader;
    ++m_GopInfo.seqHeaderID;
    m_GopInfo.seqHeaderOffset = h.seqHeaderOffset;
    m_GopInfo.seqHeaderSize = h.seqHeaderSize;
    m_GopInfo.seqHeadersFullSize = h.seqHeadersFullSize;
    ++m_NumGopHeader;
    ++m_GopInfo.gopHeaderID;
    m_GopInfo.prevGOPHeaderOffset = m_GopInfo.gopHeaderOffset;
    m_GopInfo.gopHeaderOffset = h.gopHeaderOffset;
    m_GopInfo.closed = h.closed ? 1 : 0;
    m_DidDetermineStreamStart = true;
    for (size_t i = 0; i < units.size(); ++i) {
        _VideoAccessUnitDescriptor& unit = units[i];
        unit.auID = m_VideoAUDesc.auID++;
        unit.userData = endsSequence && i + 1 == units.size() ? kUserDataSequenceEnd : 0;
        ++m_NumPictureHeader;
        m_AUArray.push_back(VideoAccessUnit::createWithVideoAUDesc(unit));
    }
    return updateGOPFrames();
}

int32_t MPEGVideoParser::finishIndexed(bool endsSequence)
{
    m_Parsed = true;
    ++m_NumSeqEndCode;
    return endsSequence ? kMPEGVideoStreamFinished : kMPEGVideoEndOfData;
}

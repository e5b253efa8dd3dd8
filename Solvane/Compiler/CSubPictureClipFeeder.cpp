#include "Compiler/CSubPictureClipFeeder.h"

#include "Compiler/CompileAssetPhase.h"
#include "DVDUtils/Compositing/ImageConverters.h"
#include "DataObjects/DVDModelAssert.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

CSubPictureClipFeeder::CSubPictureClipFeeder(const DVDCompileProject* project, DVDOID track, const char* sourceName)
    : mProject(project), mTrack(track), mSourceName(sourceName)
{
}

void CSubPictureClipFeeder::Init(long selector)
{
    mMarkers.reset();
    mCells.reset();
    mUsedStreams.reset();
    mNTSC.reset();
    mPrimaryLength.reset();
    for (StreamCursor& cursor : mCursors)
        cursor = StreamCursor{};
    mAllFed = false;
    mRealTime = false;
    mStopRequest = false;
    mLastStartTime = 0;
    mCurrentClip = 0;
    if (selector == -1) {
        mSingleStream = 0;
        mForcedOnly = false;
        for (uint32_t& next : mNextClip)
            next = 0;
    } else {
        mSingleIndex = uint32_t(selector) & 0x1F;
        mSingleStream = mProject ? mProject->getTrackSubtitleStreamID(mTrack, mSingleIndex) : 0;
        mForcedOnly = (selector & 0x40) == 0;
        mNextClip[mSingleIndex] = 0;
    }
    mQueueThreshold = mSingleStream ? 5 : 5 * UsedStreamCount();
    if (HasMultiplexer())
        SetQueueThreshold(uint16_t(mQueueThreshold));
}

int32_t CSubPictureClipFeeder::ModelFault(const char* text) const
{
    std::string what(text);
    if (mProject) {
        what += " (track \"" + mProject->getTrackName(mTrack).toStdString() + "\"";
        if (mCurrentClip)
            what += ", clip " + std::to_string(mCurrentClip) + " at " +
                    std::to_string(mProject->getClipStart(mCurrentClip)) + " (27 MHz)";
        what += ")";
    }
    DVDModelAssertText(what.c_str(), mSourceName);
    return kModelErr;
}

uint32_t CSubPictureClipFeeder::UsedStreamCount() const
{
    if (!mUsedStreams)
        mUsedStreams = mProject ? std::min<uint32_t>(mProject->getNumTrackSubtitleStreams(mTrack, true), kMaxStreams) : 0;
    return *mUsedStreams;
}

CSubPictureClipFeeder::StreamCursor& CSubPictureClipFeeder::Cursor(uint32_t index)
{
    StreamCursor& cursor = mCursors[index];
    if (!cursor.known) {
        cursor.known = true;
        cursor.stream = StreamID(index);
        cursor.clips = cursor.stream ? mProject->getNumStreamClips(cursor.stream) : 0;
    }
    return cursor;
}

DVDOID CSubPictureClipFeeder::StreamID(unsigned long index) const
{
    if (mSingleStream)
        return mSingleStream;
    return mProject->getTrackSubtitleStreamID(mTrack, uint32_t(index));
}

uint64_t CSubPictureClipFeeder::PrimaryLength() const
{
    if (!mPrimaryLength)
        mPrimaryLength = mProject->getPrimaryStreamLength(mTrack);
    return *mPrimaryLength;
}

bool CSubPictureClipFeeder::IsNTSC() const
{
    if (!mNTSC)
        mNTSC = mProject->isNTSC();
    return *mNTSC;
}

uint32_t CSubPictureClipFeeder::FramesOf(uint64_t duration) const { return FramesAt(IsNTSC(), duration); }

uint32_t CSubPictureClipFeeder::FramesAt(bool ntsc, uint64_t duration)
{
    const double rate = ntsc ? 30000.0 / 1001.0 : 25.0;
    return uint32_t(std::floor(rate * double(duration) / 27000000.0 + 0.49));
}

uint32_t CSubPictureClipFeeder::MeasureUnit(const SubtitlePictureSource& source, bool ntsc, uint32_t frames)
{
    const CodedPicture coded = CodeSource(source, ntsc ? 480 : 576);
    if (coded.status)
        return 0;
    CSPUnit unit{uint8_t(ntsc ? 1 : 0)};
    bool drop = false;
    if (AddUnitCommands(unit, coded, source.colorInfo, frames, source.fadeIn, source.fadeOut, source.forced, false,
                        drop) != 0 ||
        drop || unit.PreCompile() != 0)
        return 0;
    return unit.Size();
}

uint32_t CSubPictureClipFeeder::ScaleContrast(uint32_t colorInfo, uint32_t num, uint32_t den)
{
    if (den == 0)
        return colorInfo;
    uint32_t word = colorInfo & 0xFFFF;
    for (int shift = 16; shift < 32; shift += 4) {
        const uint32_t nibble = (colorInfo >> shift) & 0xF;
        uint32_t scaled = 0;
        if (nibble != 0)
            scaled = std::min<uint32_t>(15, (2 * nibble * num + den) / (2 * den)); // half up
        word |= scaled << shift;
    }
    return word;
}

const std::vector<CSubPictureClipFeeder::MarkerFacts>& CSubPictureClipFeeder::Markers() const
{
    if (!mMarkers) {
        std::vector<MarkerFacts> facts;
        const std::vector<DVDOID> markers = mProject->getTrackMarkerArray(mTrack);
        facts.reserve(markers.size());
        for (size_t i = 0; i < markers.size(); ++i)
            facts.push_back({mProject->getMarkerPos(markers[i]), mProject->getTrackMarkerLength(mTrack, uint32_t(i)),
                             mProject->isMarkerButtonHighlight(markers[i]),
                             mProject->getMarkerStillTime(markers[i]) != 0});
        mMarkers = std::move(facts);
    }
    return *mMarkers;
}

int32_t CSubPictureClipFeeder::MarkerAt(uint64_t time) const
{
    const std::vector<MarkerFacts>& markers = Markers();
    int32_t found = -1;
    for (size_t i = 0; i < markers.size(); ++i)
        if (markers[i].position <= time)
            found = int32_t(i);
    return found;
}

uint64_t CSubPictureClipFeeder::GetLastPossibleSPUTime(uint64_t time) const
{
    const int32_t m = MarkerAt(time);
    if (m < 0)
        return PrimaryLength();
    const MarkerFacts& marker = Markers()[size_t(m)];
    return marker.position + marker.length;
}

bool CSubPictureClipFeeder::IsButtonHighlight(uint64_t time) const
{
    const int32_t m = MarkerAt(time);
    return m >= 0 && Markers()[size_t(m)].highlight;
}

bool CSubPictureClipFeeder::IsCellStill(uint64_t time) const
{
    const int32_t m = MarkerAt(time);
    return m >= 0 && Markers()[size_t(m)].still;
}

long CSubPictureClipFeeder::FindNextSPIndex()
{
    uint32_t first = 0, end = UsedStreamCount();
    if (mSingleStream) {
        first = mSingleIndex;
        end = mSingleIndex + 1;
    }
    long best = -1;
    uint64_t bestDistance = 0;
    for (uint32_t k = first; k < end && k < kMaxStreams; ++k) {
        StreamCursor& cursor = Cursor(k);
        if (cursor.stream == 0) {
            ModelFault("streamID");
            continue;
        }
        if (mNextClip[k] >= cursor.clips)
            continue;
        if (cursor.startOf != mNextClip[k]) {
            const ClipFacts* known = KnownClip(k, mNextClip[k]);
            cursor.start = known ? known->start
                                 : mProject->getClipStart(mProject->getStreamClipID(cursor.stream, mNextClip[k]));
            cursor.startOf = mNextClip[k];
        }
        // Unsigned on purpose: a clip before the last fed start sorts behind every later one.
        const uint64_t distance = cursor.start - mLastStartTime;
        if (mSkipEarlierClips && distance >= kAllSupplied)
            continue;
        if (best < 0 || distance < bestDistance) {
            best = long(k);
            bestDistance = distance;
        }
    }
    return best;
}

int32_t CSubPictureClipFeeder::DoFeed(unsigned long keep)
{
    if (mAllFed)
        return 0;
    if (!HasMultiplexer() || !mProject)
        return kInvalidPtrErr;
    PrepareAhead();
    const int32_t fed = Feed(keep);
    if (fed == 0 && !mAllFed)
        PrepareAhead();
    return fed;
}

int32_t CSubPictureClipFeeder::Feed(unsigned long keep)
{
    uint32_t queued = QueuedUnits();
    for (uint32_t clips = 0;;) {
        // A multiplexer that waits for the unit at its pause point gets it whatever its queue holds.
        if (queued >= keep && (IsMultiplexing() || queued > kQueueCeiling || mRealTime) && !IsMultiplexerWaiting())
            break;
        const long k = FindNextSPIndex();
        if (k < 0) {
            PauseMultiplexerAt(kAllSupplied);
            mAllFed = true;
            return 0;
        }
        WillFeedClip(uint32_t(k), mNextClip[k]);
        if (const int32_t err = FeedAtSPIndex(unsigned(k))) {
            FeedFailed(err);
            return err;
        }
        queued = QueuedUnits();
        if (++clips >= ClipsPerCall())
            break;
        if (mStopRequest) {
            PauseMultiplexerAt(kAllSupplied);
            return 0;
        }
    }
    if (mAnnounceNextClip)
        AnnounceNextClip();
    return 0;
}

void CSubPictureClipFeeder::AnnounceNextClip()
{
    const long k = FindNextSPIndex();
    if (k < 0) {
        PauseMultiplexerAt(kAllSupplied);
        mAllFed = true;
        return;
    }
    const DVDOID stream = StreamID(unsigned(k));
    const DVDOID clip = stream ? mProject->getStreamClipID(stream, mNextClip[k]) : 0;
    // Without the clip the next call reports the missing data; until then the last point stays.
    if (clip)
        PauseMultiplexerAt(mProject->getClipStart(clip));
}

int32_t CSubPictureClipFeeder::FeedAtSPIndex(unsigned long k)
{
    mCurrentClip = 0;
    if (k >= kMaxStreams)
        return ModelFault("k < kMaxStreams");
    StreamCursor& cursor = Cursor(uint32_t(k));
    const DVDOID stream = cursor.stream;
    if (stream == 0)
        return ModelFault("streamID");
    const uint32_t c = mNextClip[k];
    const ClipFacts* known = KnownClip(uint32_t(k), c);
    const DVDOID clip = known ? known->clip : mProject->getStreamClipID(stream, c);
    if (clip == 0)
        return ModelFault("clipID");
    mCurrentClip = clip;
    const uint64_t t = known ? known->start : mProject->getClipStart(clip);
    mLastStartTime = t;
    const DVDOID prop = known ? known->prop : mProject->getClipSubtitlePropID(clip);
    if (prop == 0)
        return ModelFault("clipPropID");

    if (!mForcedOnly || (known ? known->forced : mProject->getSubPropForcedDisplay(prop))) {
        PauseMultiplexerAt(t);
        uint64_t duration = known ? known->duration : mProject->getClipDuration(clip);
        const uint32_t frames = ClipFrames(duration);

        uint64_t next = 0;
        bool contiguous = false;
        if (c + 1 < cursor.clips) {
            const ClipFacts* after = KnownClip(uint32_t(k), c + 1);
            next = after ? after->start : mProject->getClipStart(mProject->getStreamClipID(stream, c + 1));
            if (next == t + duration) {
                contiguous = true;
            } else if (frames == 1) {
                // A one-frame subtitle shows for two frames (the doubling stays when the gap is wider).
                duration *= 2;
                contiguous = next == t + duration;
            }
        } else if (frames == 1 && GetLastPossibleSPUTime(t) > t + 2 * duration) {
            duration *= 2;
        }

        const uint64_t length = PrimaryLength();
        const bool highlight = IsButtonHighlight(t);
        const bool still = IsCellStill(t);
        if (duration > 0) {
            uint64_t cur = t, rest = duration;
            bool firstPiece = true;
            do {
                uint32_t fadeIn = highlight ? 0 : known ? known->fadeIn : mProject->getSubPropFadeIn(prop);
                uint32_t fadeOut = highlight ? 0 : known ? known->fadeOut : mProject->getSubPropFadeOut(prop);
                const uint64_t end = GetLastPossibleSPUTime(cur);
                const uint64_t room = end > cur ? end - cur : 0;
                const bool cut = rest > room;
                const uint64_t piece = cut ? room : rest;
                if (piece == 0)
                    break; // no marker room left: nothing more to show
                if (!firstPiece)
                    fadeIn = 0;
                if (cut)
                    fadeOut = 0;
                const bool noStop = still || cut || contiguous;
                rest -= piece;
                if (const int32_t err = BuildUnit(prop, cur, FramesOf(piece), next, uint32_t(k), fadeIn, fadeOut, noStop)) {
                    ReportUnitFailure(err, prop, uint32_t(k), cur);
                    return err;
                }
                cur += piece;
                firstPiece = false;
            } while (cur < length && rest > 0);
        }
    }
    mNextClip[k] = c + 1;
    return 0;
}

void CSubPictureClipFeeder::ReportUnitFailure(int32_t status, DVDOID prop, uint32_t index, uint64_t time) const
{
    // The unit's own refusals and the coder's; a model question that failed is logged where it failed.
    if (!mProject || (status != int32_t(SPUnit::kSubPicErr) && status != kInvalidPtrErr))
        return;
    int32_t x = 0, y = 0;
    const std::shared_ptr<Platform::Image> image = mProject->getSubPropImage(prop, x, y);
    const bool noLinesLeft = image && uint32_t(image->size().height()) <= mProject->getSubPropScanStart(prop);
    CompileAssetPhase::ReportUnmadeSubPicture(*mProject, mProject->getTrackName(mTrack), index + 1, time,
                                              mProject->getSubPropPictureFileName(prop), noLinesLeft);
}

const std::vector<CSubPictureClipFeeder::CellFacts>& CSubPictureClipFeeder::Cells() const
{
    if (!mCells) {
        std::vector<CellFacts> facts;
        const std::vector<DVDOID> cells = mProject->getTrackCellMarkerArray(mTrack);
        facts.reserve(cells.size());
        for (const DVDOID cell : cells)
            facts.push_back({cell, cell ? mProject->getMarkerPos(cell) : 0,
                             cell != 0 && mProject->isMarkerButtonHighlight(cell)});
        mCells = std::move(facts);
    }
    return *mCells;
}

int32_t CSubPictureClipFeeder::CellMarkerAt(uint64_t start, int32_t& index, DVDOID& marker) const
{
    // The last cell at or before the start, in the cells' own order, as the project finds it.
    const std::vector<CellFacts>& cells = Cells();
    index = -1;
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i].position <= start)
            index = int32_t(i);
    if (index < 0)
        return ModelFault("markerIndex >=0");
    marker = cells[size_t(index)].marker;
    if (marker == 0)
        return ModelFault("markerID");
    return 0;
}

bool CSubPictureClipFeeder::IsCellButtonHighlight(int32_t index) const
{
    const std::vector<CellFacts>& cells = Cells();
    return index >= 0 && size_t(index) < cells.size() && cells[size_t(index)].highlight;
}

CSubPictureClipFeeder::CodedPicture CSubPictureClipFeeder::CodeSource(const SubtitlePictureSource& source,
                                                                    uint32_t frameHeight)
{
    CodedPicture coded;
    const auto failed = [&coded] {
        coded.status = kModelErr;
        coded.fault = "imageInfo";
        return coded;
    };
    // Text alone on a white frame: only the text's pixels are read, the frame's codes are its white.
    if (source.textLayer) {
        QPoint at;
        QSize frame;
        const QImage layer = source.textLayer(at, frame);
        if (!layer.isNull() && layer.format() == QImage::Format_ARGB32_Premultiplied && !frame.isEmpty()) {
            CSubPicRLEncoder coder(frameHeight);
            const int32_t imported = coder.ImportLayer(uint32_t(frame.width()), uint32_t(frame.height()),
                                                       RGBImageViewOf(layer), at.x(), at.y(), source.chromaConversion);
            if (imported == 0)
                return Coded(coder, source.scanStart, 0, 0);
            if (imported != CSubPicRLEncoder::kPartlyTransparent) {
                coded.status = imported;
                coded.fault = "ImportImage";
                return coded;
            }
        }
    }
    int32_t x = 0, y = 0;
    // Drawn by the project: its pixels are the ones a platform image of it would be converted to
    // (a copy without scaling), so they are read as they are.
    QImage drawn;
    std::shared_ptr<Platform::Image> image;
    std::unique_ptr<CNSImage2RGBConverter> converter;
    RGBImageInfo view;
    const RGBImageInfo* pixels = nullptr;
    if (source.drawn) {
        drawn = source.drawn(x, y);
        if (drawn.isNull())
            return failed();
        if (drawn.format() != QImage::Format_ARGB32_Premultiplied)
            drawn = drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        view = RGBImageViewOf(drawn);
        pixels = &view;
    } else {
        image = source.picture ? source.picture(x, y) : nullptr;
        if (!image || image->size().isEmpty())
            return failed();
        converter = std::make_unique<CNSImage2RGBConverter>(image);
        const uint32_t w = uint32_t(image->size().width()), h = uint32_t(image->size().height());
        pixels = &converter->GetRGBImageInfo(w, h, 32, 0, 0, h, w);
    }
    if (!pixels->pixels)
        return failed();
    const RGBImageInfo& info = *pixels;
    CSubPicRLEncoder coder(frameHeight);
    if (const int32_t err = coder.ImportImage(info, source.chromaConversion)) {
        coded.status = err;
        coded.fault = "ImportImage";
        return coded;
    }
    return Coded(coder, source.scanStart, uint32_t(std::max(0, x)), uint32_t(std::max(0, y)));
}

CSubPictureClipFeeder::CodedPicture CSubPictureClipFeeder::Coded(CSubPicRLEncoder& coder, uint32_t firstRow,
                                                               uint32_t x, uint32_t y)
{
    CodedPicture coded;
    if (const int32_t err = coder.DoEncode(firstRow, x, y)) {
        coded.status = err;
        coded.fault = "DoEncode";
        return coded;
    }
    coded.encoded.assign(coder.encodedData(), coder.encodedData() + coder.encodedSize());
    coded.xStart = coder.areaXStart();
    coded.yStart = coder.areaYStart();
    coded.xEnd = coder.areaXEnd();
    coded.yEnd = coder.areaYEnd();
    coded.topField = coder.topFieldOffset();
    coded.bottomField = coder.bottomFieldOffset();
    return coded;
}

int32_t CSubPictureClipFeeder::PictureFault(const CodedPicture& picture) const
{
    if (picture.status == 0)
        return 0;
    const int32_t logged = ModelFault(picture.fault ? picture.fault : "imageInfo");
    return picture.status == kModelErr ? logged : picture.status;
}

int32_t CSubPictureClipFeeder::CodePicture(DVDOID prop, CSubPicRLEncoder& coder) const
{
    int32_t x = 0, y = 0;
    const std::shared_ptr<Platform::Image> image = mProject->getSubPropImage(prop, x, y);
    if (!image || image->size().isEmpty())
        return ModelFault("imageInfo");
    CNSImage2RGBConverter converter(image);
    const uint32_t w = uint32_t(image->size().width()), h = uint32_t(image->size().height());
    const RGBImageInfo& info = converter.GetRGBImageInfo(w, h, 32, 0, 0, h, w);
    if (!info.pixels)
        return ModelFault("imageInfo");
    if (const int32_t err = coder.ImportImage(info, mProject->getSubPropIsChromaConversion(prop))) {
        ModelFault("ImportImage");
        return err;
    }
    if (const int32_t err =
            coder.DoEncode(mProject->getSubPropScanStart(prop), uint32_t(std::max(0, x)), uint32_t(std::max(0, y)))) {
        ModelFault("DoEncode");
        return err;
    }
    return 0;
}

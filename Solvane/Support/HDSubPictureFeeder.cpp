#include "Support/HDSubPictureFeeder.h"

#include "Compiler/MovieButtonCommand.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDUtils/Compositing/ImageConverters.h"
#include "DVDUtils/RLEncoder/CGRUAssembler.h"
#include "DVDUtils/RLEncoder/CHDSPUnit.h"
#include "DVDUtils/RLEncoder/CSPUnit.h"
#include "DataObjects/DVDModelAssert.h"
#include "HDCompiler/CHDDVDMapper.h"
#include "HDCompiler/CHDPGCI.h"
#include "HDDVDMuxer/DVDMuxerBase.h"
#include "HDMuxer/HDAuxDataFeed.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
constexpr const char* kHDSubPictureFeederSource = "CHDSubPictureFeeder";
}

CHDSubPictureFeeder::CHDSubPictureFeeder(CDVDMuxerBase* muxer, CHDDVDMapper* mapper, DVDOID track, long selection)
    : CSubPictureClipFeeder(mapper ? mapper->Project() : nullptr, track, kHDSubPictureFeederSource), mMuxer(muxer),
      mMapper(mapper)
{
    if (!mMuxer)
        DVDModelAssertText("muxer", mSourceName);
    if (!mMapper)
        DVDModelAssertText("dvdMapper", mSourceName);
    mSkipEarlierClips = true;
    mAnnounceNextClip = true;
    Init(selection);
}

CHDSubPictureFeeder::CHDSubPictureFeeder(const DVDCompileProject* project, DVDOID track, long selection)
    : CSubPictureClipFeeder(project, track, kHDSubPictureFeederSource), mPullMode(true)
{
    mSkipEarlierClips = true;
    mAnnounceNextClip = true;
    Init(selection);
}

CHDSubPictureFeeder::~CHDSubPictureFeeder()
{
    for (HD_SPU_DATA_FEED_STRUCT& unit : mPulled)
        std::free(unit.dataPtr);
}

uint32_t CHDSubPictureFeeder::QueuedUnits()
{
    return mMuxer ? mMuxer->QuerySubPicDataFeedQSize() : 0;
}

bool CHDSubPictureFeeder::IsMultiplexing()
{
    return mMuxer && mMuxer->GetStatus() == kModuleStatusRunning;
}

void CHDSubPictureFeeder::PauseMultiplexerAt(uint64_t time)
{
    if (mMuxer)
        mMuxer->PauseAt(time);
}

void CHDSubPictureFeeder::SetQueueThreshold(uint16_t threshold)
{
    if (mMuxer)
        mMuxer->SetSubtitleQThreshold(threshold);
}

bool CHDSubPictureFeeder::IsMultiplexerWaiting()
{
    return mMuxer && mMuxer->GetStatus() == kModuleStatusWaitingForSubPic;
}

void CHDSubPictureFeeder::FeedFailed(int32_t status)
{
    // The engine must not wait for the units of a feed that has ended.
    if (mMuxer)
        mMuxer->EndSubPicFeed(status);
}

double CHDSubPictureFeeder::TrackFrameRate() const
{
    const std::shared_ptr<DVDTrackSpec> spec = mProject ? mProject->getTrackSpec(mTrack) : nullptr;
    const double rate = spec ? spec->frameRate() : 0.0;
    const double rates[] = {24.0, 25.0, 30.0 / 1.001, 30.0, 50.0, 60.0 / 1.001, 60.0};
    for (const double exact : rates)
        if (std::fabs(rate - exact) < 0.005)
            return exact;
    return 30.0 / 1.001;
}

uint32_t CHDSubPictureFeeder::ClipFrames(uint64_t duration) const
{
    return uint32_t(std::floor(TrackFrameRate() * double(duration) / 27000000.0 + 0.49));
}

int32_t CHDSubPictureFeeder::BuildUnit(DVDOID prop, uint64_t start, uint32_t frames, uint64_t nextStart,
                                       uint32_t index, uint32_t fadeIn, uint32_t fadeOut, bool noStop)
{
    if (mProject->isHD(mTrack))
        return GenerateHDSubpictureUnit(prop, start, frames, nextStart, index, fadeIn, fadeOut, noStop);
    return GenerateSubpictureUnit(prop, start, frames, nextStart, index, fadeIn, fadeOut, noStop);
}

int32_t CHDSubPictureFeeder::GenerateHDSubpictureUnit(DVDOID prop, uint64_t start, uint32_t frames,
                                                      uint64_t nextStart, uint32_t index, uint32_t fadeIn,
                                                      uint32_t fadeOut, bool noStop)
{
    const std::shared_ptr<DVDTrackSpec> spec = mProject->getTrackSpec(mTrack);
    const uint32_t lines = spec && spec->height() ? spec->height() : 1080;
    int32_t m = -1;
    DVDOID marker = 0;
    if (const int32_t err = CellMarkerAt(start, m, marker))
        return err;
    if (IsCellButtonHighlight(m) && mGraphicUnitMarkers.count(marker) == 0) {
        if (const int32_t err = GenerateGraphicUnit(prop, start, index))
            return err;
        mGraphicUnitMarkers.insert(marker);
    }
    return GenerateUnit<CHDSPUnit>(lines, prop, start, frames, nextStart, index, fadeIn, fadeOut, noStop);
}

int32_t CHDSubPictureFeeder::GenerateSubpictureUnit(DVDOID prop, uint64_t start, uint32_t frames, uint64_t nextStart,
                                                    uint32_t index, uint32_t fadeIn, uint32_t fadeOut, bool noStop)
{
    const uint32_t lines = mProject->isNTSC() ? 480 : 576;
    return GenerateUnit<CSPUnit>(lines, prop, start, frames, nextStart, index, fadeIn, fadeOut, noStop);
}

template <class Unit>
int32_t CHDSubPictureFeeder::GenerateUnit(uint32_t lines, DVDOID prop, uint64_t start, uint32_t frames,
                                          uint64_t nextStart, uint32_t index, uint32_t fadeIn, uint32_t fadeOut,
                                          bool noStop)
{
    int32_t m = -1;
    DVDOID marker = 0;
    if (const int32_t err = CellMarkerAt(start, m, marker))
        return err;
    CSubPicRLEncoder coder(lines);
    if (const int32_t err = CodePicture(prop, coder))
        return err;

    Unit unit(uint8_t(mProject->isNTSC() ? 1 : 0));
    bool drop = false;
    const bool forced = mProject->getSubPropForcedDisplay(prop) || IsCellButtonHighlight(m);
    const uint32_t status = AddUnitCommands(unit, coder, mProject->getSubPropColorInfo(prop), frames, fadeIn, fadeOut,
                                            forced, noStop, drop);
    if (drop)
        return 0;
    std::vector<uint8_t> bytes;
    if (status == 0)
        bytes = unit.Bytes();
    if (bytes.empty()) {
        ModelFault("subpicture unit");
        return kSubPicErr;
    }
    return DeliverUnit(bytes, start, nextStart, index, uint32_t(m) + mCellNumberOffset + 1);
}

void GRUProjectFacts::SetColours(CGRUAssembler& gru, const DVDCompileProject& project, uint32_t colorInfo,
                                 DVDOID highlightInfo, DVDOID palette)
{
    const BColorInfo info = colorInfo;
    BColorSet sets[3];
    for (uint32_t k = 0; k < 3; ++k) {
        uint8_t bytes[8] = {};
        if (project.getHighlightColorSet(highlightInfo, k, bytes)) {
            sets[k].selection = DVDColorInfoFromBytes(bytes);
            sets[k].action = DVDColorInfoFromBytes(bytes + 4);
        }
    }
    DVDPalette colours{};
    if (palette)
        for (uint32_t i = 0; i < colours.size(); ++i)
            colours[i] = project.getPaletteColor(palette, i);
    gru.SetSDColorInfo(&info, &sets[0], &sets[1], &sets[2], &colours);
}

void GRUProjectFacts::ButtonFacts(const DVDCompileProject& project, DVDOID button, GRUButtonFacts& facts)
{
    facts = GRUButtonFacts{};
    double bounds[4] = {0, 0, 0, 0};
    if (!project.isButtonInvisible(button) && project.getButtonBounds(button, bounds)) {
        const auto toInt = [](double v) { return int32_t(std::clamp(v, -1.0e9, 1.0e9)); };
        facts.rect.left = toInt(bounds[0]);
        facts.rect.top = toInt(bounds[1]);
        facts.rect.right = toInt(bounds[0] + bounds[2] - 1);
        facts.rect.bottom = toInt(bounds[1] + bounds[3] - 1);
    }
    facts.colorSet = uint8_t(project.getButtonGroup(button));
    facts.autoAction = project.isButtonAutoAction(button);
    const DVDOID neighbours[4] = {project.getButtonUp(button), project.getButtonDown(button),
                                  project.getButtonLeft(button), project.getButtonRight(button)};
    for (int n = 0; n < 4; ++n)
        facts.neighbours[n] = neighbours[n] ? project.getButtonLayoutID(neighbours[n]) : -1;
}

int32_t CHDSubPictureFeeder::GenerateGraphicUnit(DVDOID prop, uint64_t start, uint32_t /*index*/)
{
    int32_t m = -1;
    DVDOID marker = 0;
    if (const int32_t err = CellMarkerAt(start, m, marker))
        return err;
    const uint64_t position = mProject->getMarkerPos(marker);
    const std::shared_ptr<DVDTrackSpec> spec = mProject->getTrackSpec(mTrack);
    const uint32_t width = spec ? spec->width() : 0, height = spec ? spec->height() : 0;
    if (width == 0 || height == 0)
        return ModelFault("trackResolution");
    const uint32_t buttons = mProject->getNumMarkerButtons(marker);

    CGRUAssembler gru;
    const uint32_t counted = buttons > GRUnit::kMaxButtons ? GRUnit::kTooManyButtons
                                                           : gru.SetNumButtons(uint8_t(buttons));
    if (counted != 0) {
        ModelFault("graphic unit buttons");
        return int32_t(counted);
    }
    gru.SetGRUResolution(DVDResolutionSpec::initWithWidth(width, height, spec->frameRate()));
    gru.SetTime(position, GetLastPossibleSPUTime(position));

    GRUProjectFacts::SetColours(gru, *mProject, mProject->getSubPropColorInfo(prop),
                                mProject->getMarkerHighlightInfoID(marker), mProject->getTrackColorPaletteID(mTrack));
    const int8_t numPad = mProject->getMarkerNumPadEnabledButtons(marker);
    gru.SetNumSelectButtons(uint8_t(numPad < 0 ? buttons : std::min<uint32_t>(buttons, uint32_t(numPad))));
    gru.SetButtonOffset(mProject->getMarkerButtonOffset(marker));
    gru.SetForceSelectButton(0);
    gru.SetForceActivateButton(0);

    // The subtitle picture at its place on the full frame.
    int32_t x = 0, y = 0;
    const std::shared_ptr<Platform::Image> picture = mProject->getSubPropImage(prop, x, y);
    if (!picture || picture->size().isEmpty())
        return ModelFault("imageInfo");
    CNSImage2RGBConverter converter(picture);
    const uint32_t w = uint32_t(picture->size().width()), h = uint32_t(picture->size().height());
    const RGBImageInfo& drawn = converter.GetRGBImageInfo(w, h, 32, 0, 0, h, w);
    if (!drawn.pixels)
        return ModelFault("imageInfo");
    // The converter draws 32-bit premultiplied ARGB words.
    const QImage cropped(drawn.pixels, int(drawn.width), int(drawn.height), int(drawn.rowBytes),
                         QImage::Format_ARGB32_Premultiplied);
    QImage frame(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    {
        QPainter painter(&frame);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(x, y, cropped);
    }
    gru.SetGraphicImage(frame);

    const uint16_t title = mMapper ? mMapper->GetTitleIndex(mTrack) : 0;
    for (uint32_t i = 0; i < buttons; ++i) {
        const DVDOID button = mProject->getMarkerButtonID(marker, i);
        if (button == 0)
            return ModelFault("buttonID");
        GRUButtonFacts facts;
        GRUProjectFacts::ButtonFacts(*mProject, button, facts);
        uint64_t command = 0;
        if (mMapper) {
            bool callsManager = false;
            const HD_NAV_CMD bytes = MovieHighlight::MovieButtonCommand<CHDPGCI>(*mMapper, button, title, uint16_t(m),
                                                                               i, callsManager);
            for (const uint8_t b : bytes) // disc byte order
                command = command << 8 | b;
        }
        gru.SetButton(button, command, uint8_t(i), facts);
    }

    std::vector<uint8_t> unit;
    if (const uint32_t status = gru.GenerateGRU(unit); status != 0 || unit.empty()) {
        ModelFault("graphic unit");
        return status != 0 ? int32_t(status) : kSubPicErr;
    }
    if (!mMuxer)
        return 0;
    HDAUX_DATA_FEED_STRUCT feed;
    feed.streamID = 0;
    feed.startPTS = position;
    feed.dataSize = uint32_t(unit.size());
    feed.dataPtr = unit.data();
    feed.cellID = uint32_t(m) + mCellNumberOffset + 1;
    return mMuxer->FeedGRUData(&feed);
}

int32_t CHDSubPictureFeeder::DeliverUnit(std::vector<uint8_t>& bytes, uint64_t start, uint64_t nextStart,
                                         uint32_t index, uint32_t cell)
{
    if (mMuxer) {
        HDAUX_DATA_FEED_STRUCT feed;
        feed.streamID = uint8_t(index);
        feed.startPTS = start;
        feed.dataSize = uint32_t(bytes.size());
        feed.dataPtr = bytes.data();
        feed.cellID = cell;
        return mMuxer->FeedSubPicData(&feed);
    }
    if (!mPullMode)
        return kInvalidPtrErr;
    HD_SPU_DATA_FEED_STRUCT record;
    record.dataPtr = static_cast<uint8_t*>(std::malloc(bytes.size()));
    if (!record.dataPtr)
        return 8; // out of memory
    std::memcpy(record.dataPtr, bytes.data(), bytes.size());
    record.streamIndex = uint8_t(index);
    record.startPTS = start;
    record.nextClipStart = nextStart;
    record.dataSize = uint32_t(bytes.size());
    record.cellID = cell;
    record.clipIndex = mNextClip[index];
    mPulled.push_back(record);
    return 0;
}

int32_t CHDSubPictureFeeder::GetNextSPU(HD_SPU_DATA_FEED_STRUCT* record)
{
    if (!mProject)
        return kInvalidPtrErr;
    // One clip may give several units (one per cell) or none (a forced-only skip, a dropped frame).
    while (mPulled.empty()) {
        const long k = FindNextSPIndex();
        if (k < 0)
            return kEOFErr;
        if (const int32_t err = FeedAtSPIndex(unsigned(k)))
            return err;
    }
    HD_SPU_DATA_FEED_STRUCT unit = mPulled.front();
    mPulled.pop_front();
    if (!record) {
        DVDModelAssertText("spuFeederStruct", mSourceName);
        std::free(unit.dataPtr);
        return 0;
    }
    *record = unit;
    return 0;
}

void CHDSubPictureFeeder::SetRealtimeStartOffset(uint64_t time)
{
    if (!mProject || QueuedUnits() > 0)
        return;
    if (!mSingleStream && UsedStreamCount() != 1)
        return;
    mRealTime = true;
    mLastStartTime = time;
    const uint32_t k = mSingleStream ? mSingleIndex : 0;
    const DVDOID stream = StreamID(k);
    if (stream == 0) {
        ModelFault("streamID");
        return;
    }
    const int32_t found = mProject->getStreamClipIndexAtTime(stream, time, 1);
    if (found >= 0) {
        const DVDOID clip = mProject->getStreamClipID(stream, uint32_t(found));
        mLastStartTime = mProject->getClipStart(clip);
        mNextClip[k] = uint32_t(found);
        return;
    }
    // Between clips: the first clip after the time comes next.
    uint32_t c = 0;
    const uint32_t n = mProject->getNumStreamClips(stream);
    while (c < n && mProject->getClipStart(mProject->getStreamClipID(stream, c)) < time)
        ++c;
    mNextClip[k] = c;
}

#include "Compiler/CCellManager.h"

#include "Compiler/CAddressTables.h"
#include "Compiler/CPGCI.h"
#include "Compiler/CVobuTable.h"
#include "HDCompiler/CHDPGCI.h"
#include "HDDVDMuxer/HDVobuTable.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {
constexpr uint32_t kOutOfMemory = 8;
constexpr uint32_t kPrecondition = 0xC1030006u; // COMP_INTERNAL_ERR
} // namespace

// ---- CCellAngleInfo ----

uint32_t CCellAngleInfo::ReallocSpace()
{
    const uint32_t grown = mAllocIlus ? mAllocIlus * 2 : kInitialIlus;
    try {
        mIlus.resize(grown);
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    mAllocIlus = grown;
    return 0;
}

uint32_t CCellAngleInfo::AppendIluInfo(uint32_t start, uint32_t end, uint32_t lastVobuStart)
{
    if (mNumIlus >= mAllocIlus)
        if (const uint32_t result = ReallocSpace())
            return result;
    mIlus[mNumIlus++] = {start, end, lastVobuStart};
    return 0;
}

void CCellAngleInfo::FreeSpace()
{
    mIlus.clear();
    mIlus.shrink_to_fit();
    mNumIlus = 0;
    mAllocIlus = 0;
}

void CCellAngleInfo::AssembleAngleInfo(unsigned char blockPosition)
{
    mBlockPosition = blockPosition;
    if (mNumIlus == 0) {
        mFirstVobuStart = mFirstIlvuEnd = mLastVobuStart = mLastVobuEnd = 0;
        return;
    }
    const IluInfo& first = mIlus[0];
    const IluInfo& last = mIlus[mNumIlus - 1];
    mFirstVobuStart = first.start;
    mFirstIlvuEnd = blockPosition == 0 ? 0 : first.end;
    mLastVobuStart = last.lastVobuStart;
    mLastVobuEnd = last.end;
}

// ---- CCellUnit ----

PB_TIME_STRUCT CellPlaybackTime(const CVobuTable& table, uint64_t duration)
{
    const ETimeCodeFormat format = table.GetTimeCodeFormat();
    CTimeCode time(format);
    time.SetFromTotalFrames(int64_t(CVobuTable::SCRToFrames(duration, format)));
    PB_TIME_STRUCT out{};
    time.FillPBTimeStruct(&out);
    return out;
}

uint32_t CCellUnit::ProcessCellUnit(const CVobuTable& table)
{
    return ProcessCellUnit(TCellVobuSource<CVobuTable>(table));
}

uint32_t CCellUnit::ProcessCellUnit(const CHDVobuTable& table)
{
    return ProcessCellUnit(TCellVobuSource<CHDVobuTable>(table));
}

uint32_t CCellUnit::ProcessCellUnit(const CCellVobuSource& table)
{
    for (CCellAngleInfo& angle : mAngles)
        angle.Reset();
    TSAssert(mFirstVobu < mEndVobu && mEndVobu <= table.NumVobus() && "vobuRange");
    if (mFirstVobu >= mEndVobu || mEndVobu > table.NumVobus())
        return kPrecondition;

    uint32_t status = 0;
    const uint16_t firstVob = table.VobID(mFirstVobu);
    uint32_t runStart = mFirstVobu;
    uint8_t angle = 0;
    for (uint32_t i = mFirstVobu; i < mEndVobu; ++i) {
        const uint16_t vob = table.VobID(i);
        if (i + 1 < mEndVobu && table.VobID(i + 1) == vob)
            continue;
        // Past the angle count the index stays out of range: no run is stored outside the unit.
        angle = vob == firstVob ? 0 : angle < mNumAngles ? uint8_t(angle + 1) : angle;
        if (angle < mNumAngles) {
            CCellAngleInfo& info = mAngles[angle];
            const uint32_t result = info.AppendIluInfo(table.StartBlock(runStart), table.EndBlock(i), table.StartBlock(i));
            if (result && !status)
                status = result;
            info.mVobID = vob;
        } else if (!status) {
            status = kTooManyVobChanges;
        }
        runStart = i + 1;
    }
    for (uint8_t a = 0; a < mNumAngles; ++a)
        mAngles[a].AssembleAngleInfo(mNumAngles == 1 ? 0 : a == 0 ? 1 : a + 1 == mNumAngles ? 3 : 2);

    const uint64_t start = table.StartSCR(mFirstVobu);
    const uint64_t end = mEndVobu < table.NumVobus() ? table.StartSCR(mEndVobu) : table.EndSCR();
    mDuration = end > start ? end - start : 0;
    mPlaybackTime = table.PlaybackTime(mDuration);
    return status;
}

uint32_t CCellUnit::FillCellAddressTable(CVtsCAdt& cAdt, unsigned short& entry, unsigned char angle) const
{
    if (angle >= mNumAngles)
        return kPrecondition;
    const CCellAngleInfo& info = mAngles[angle];
    for (uint32_t k = 0; k < info.mNumIlus; ++k) {
        const CCellAngleInfo::IluInfo& ilu = info.mIlus[k];
        cAdt.SetCellData(entry++, info.mVobID, uint8_t(mCellID), ilu.start, ilu.end);
    }
    return 0;
}

// ---- CCellManager ----

CCellManager::CCellManager(const CVobuTable& table)
    : CCellManager(std::make_unique<TCellVobuSource<CVobuTable>>(table), 0)
{
}

CCellManager::CCellManager(std::unique_ptr<CCellVobuSource> source, uint32_t titleSet)
    : mSource(std::move(source)), mTitleSet(titleSet)
{
    CreateCellUnits();
}

CCellManager::~CCellManager()
{
    EraseContents();
}

void CCellManager::CreateCellUnits()
{
    const CCellVobuSource& table = *mSource;
    const uint32_t count = table.NumVobus();
    CCellUnit* unit = nullptr;
    uint16_t previousFirstVob = 0;
    uint16_t highestInUnit = 0;
    auto finish = [&](uint32_t end) {
        unit->mEndVobu = end;
        const uint32_t result = unit->ProcessCellUnit(table);
        if (result && !mStatus) {
            mStatus = result;
            const std::string program = std::to_string(table.ProgramNum(unit->mFirstVobu));
            const std::string where = mTitleSet ? "title set " + std::to_string(mTitleSet) + ", " : std::string();
            mStatusText = result == CCellUnit::kTooManyVobChanges
                              ? where + "program " + program + ": the VOB id changes more often than its " +
                                    std::to_string(unit->mNumAngles) + " angles allow"
                              : where + "program " + program + ": its cells could not be cut";
        }
    };
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t vob = table.VobID(i);
        if (i == 0 || table.ProgramNum(i) != table.ProgramNum(i - 1)) {
            if (unit)
                finish(i);
            unit = new (std::nothrow) CCellUnit(table.CellID(i));
            if (!unit) {
                mStatus = kOutOfMemory;
                return;
            }
            unit->mFirstVobu = i;
            unit->mStartsNewVob = vob != previousFirstVob;
            previousFirstVob = vob;
            highestInUnit = vob;
            AddCellUnit(unit);
        } else if (vob > highestInUnit) {
            highestInUnit = vob;
            TSAssert(unit->mNumAngles < CCellUnit::kMaxAngles && "numAngles<9");
            if (unit->mNumAngles < CCellUnit::kMaxAngles)
                ++unit->mNumAngles;
        }
        mMaxVobID = std::max(mMaxVobID, vob);
    }
    if (unit)
        finish(count);
    if (count && mMaxVobID == 0)
        mMaxVobID = 1;
}

uint32_t CCellManager::FillCellAddressTable(CVtsCAdt& cAdt) const
{
    // Every angle's own interleaved units: an angle with fewer or more runs than the first gets
    // exactly its entries.
    uint32_t entries = 0;
    for (const CCellUnit* unit : *this)
        for (uint8_t a = 0; a < unit->mNumAngles; ++a)
            entries += unit->mAngles[a].mNumIlus;
    TSAssert(entries <= 0xFFFF && "entries<=65535");
    cAdt.SetNumCells(uint16_t(std::min<uint32_t>(entries, 0xFFFF)));
    cAdt.SetNumVobIDs(mMaxVobID);

    unsigned short entry = 0;
    for (size_t first = 0; first < size();) {
        size_t end = first + 1;
        while (end < size() && !(*this)[end]->mStartsNewVob)
            ++end;
        for (uint8_t angle = 0; angle < CCellUnit::kMaxAngles; ++angle)
            for (size_t u = first; u < end; ++u)
                if ((*this)[u]->mNumAngles > angle)
                    (*this)[u]->FillCellAddressTable(cAdt, entry, angle);
        first = end;
    }
    return 0;
}

bool CCellManager::ContainsCellUnit(CCellUnit* unit) const
{
    return unit && std::find(begin(), end(), unit) != end();
}

long CCellManager::GetCellUnitIndex(CCellUnit* unit) const
{
    if (!unit)
        return -1;
    const auto it = std::find(begin(), end(), unit);
    return it == end() ? -1 : long(it - begin());
}

uint32_t CCellManager::AddCellUnit(CCellUnit* unit)
{
    if (!unit)
        return INVALID_PTR_ERR;
    if (!ContainsCellUnit(unit))
        push_back(unit);
    return 0;
}

uint32_t CCellManager::InsertCellUnitAt(CCellUnit* unit, long index)
{
    if (!unit)
        return INVALID_PTR_ERR;
    if (index < 0 || size_t(index) >= size())
        push_back(unit);
    else
        insert(begin() + index, unit);
    return 0;
}

uint32_t CCellManager::RemoveCellUnit(CCellUnit* unit)
{
    if (!unit)
        return INVALID_PTR_ERR;
    const auto it = std::find(begin(), end(), unit);
    if (it == end())
        return OBJECT_NOT_FOUND_ERR;
    erase(it);
    return 0;
}

void CCellManager::EraseContents()
{
    for (CCellUnit* unit : *this)
        delete unit;
    clear();
}

// ---- CCellPlayInfo ----

CCellPlayInfo::CCellPlayInfo(CCellUnit& unit) : mUnit(unit), mPlaybackTime(unit.mPlaybackTime)
{
    const uint8_t multi = unit.mNumAngles > 1 ? 1 : 0;
    mBlockType = multi;
    mInterleaved = multi;
    mSeamlessAngle = multi;
}

namespace {

// The playback and position entries of a unit's cells in a program chain of either kind.
template <class PGC>
uint32_t CellManagerFillCells(const CCellPlayInfo& info, PGC& pgc, unsigned short& cellNumber, uint32_t maxCells,
                              bool wideCellID)
{
    const CCellUnit& unit = info.mUnit;
    const uint32_t needed = uint32_t(cellNumber) + unit.mNumAngles;
    TSAssert(needed <= maxCells && "cells<=max");
    if (needed > maxCells)
        return kPrecondition;
    if (pgc.mCPbit.GetNumCells() < needed || pgc.mCPosit.GetNumCells() < needed) {
        pgc.SetNumCells(uint16_t(needed));
        if (pgc.mCPbit.GetNumCells() < needed || pgc.mCPosit.GetNumCells() < needed)
            return kOutOfMemory;
    }
    for (uint8_t a = 0; a < unit.mNumAngles; ++a, ++cellNumber) {
        const CCellAngleInfo& angle = unit.mAngles[a];
        uint8_t* pbi = pgc.mCPbit.Record(cellNumber);
        pbi[0] = uint8_t((angle.mBlockPosition & 3) << 6 | (info.mBlockType & 3) << 4 | (info.mSeamlessPlay ? 0x08 : 0) |
                         (info.mInterleaved ? 0x04 : 0) | (info.mSTCDiscontinuity || unit.mStartsNewVob ? 0x02 : 0) |
                         (info.mSeamlessAngle ? 0x01 : 0));
        pbi[1] = uint8_t((pbi[1] & 0x80) | (info.mVobuStillMode ? 0x40 : 0) | (info.mAccessRestricted ? 0x20 : 0) |
                         (info.mCellType & 0x1F));
        pbi[2] = info.mStillTime;
        pbi[3] = info.mCellCommand;
        pbi[4] = info.mPlaybackTime.hours;
        pbi[5] = info.mPlaybackTime.minutes;
        pbi[6] = info.mPlaybackTime.seconds;
        pbi[7] = info.mPlaybackTime.frames;
        IfoBytes::Put32(pbi + 8, angle.mFirstVobuStart);
        IfoBytes::Put32(pbi + 12, angle.mFirstIlvuEnd);
        IfoBytes::Put32(pbi + 16, angle.mLastVobuStart);
        IfoBytes::Put32(pbi + 20, angle.mLastVobuEnd);
        uint8_t* posi = pgc.mCPosit.Record(cellNumber);
        IfoBytes::Put16(posi, angle.mVobID);
        IfoBytes::Put16(posi + 2, wideCellID ? unit.mCellID : uint16_t(unit.mCellID & 0xFF));
    }
    return 0;
}

} // namespace

uint32_t CCellPlayInfo::FillPGCCellPlaybackInfo(CPGCI& pgc, unsigned short& cellNumber) const
{
    return CellManagerFillCells(*this, pgc, cellNumber, 255, false);
}

uint32_t CCellPlayInfo::FillPGCCellPlaybackInfo(CHDPGCI& pgc, unsigned short& cellNumber) const
{
    return CellManagerFillCells(*this, pgc, cellNumber, CHDPGCI::kMaxCount, true);
}

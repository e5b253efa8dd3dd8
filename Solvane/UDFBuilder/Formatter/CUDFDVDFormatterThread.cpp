#include "UDFBuilder/Formatter/CUDFDVDFormatterThread.h"

#include "Burning/Devices/COutputJob.h"
#include "PowerPlant/LException.h"
#include "UDFBridge/UDFBuilder.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"
#include "UDFBuilder/Formatter/CFormatterRecord.h"
#include "UDFBuilder/Formatter/CLayerbreakArray.h"
#include "UDFBuilder/Formatter/CRingBufferTM.h"
#include "UDFBuilder/Formatter/CUDFDVDFormatter.h"
#include "UDFBuilder/Utilities/NimbrelErrorHandler.h"
#include "UDFBuilder/Utilities/PStringUtils.h"

namespace {

constexpr long kCancelMarker = 1;
constexpr long kAbortErr = -27;

void record(long code)
{
    if (code != kAbortErr)
        NimbrelError_SetError(code);
}

} // namespace

CUDFDVDFormatterThread::CUDFDVDFormatterThread(CThreadManager* manager, CThreadManagerNotificationMixin* target,
                                               CUDFDVDFormatter* formatter, CFormatterRecord* record,
                                               COutputJob* job, CUDFBuilder* builder)
    : CThreadManagerThread(manager, target), mFormatter(formatter), mRecord(record), mJob(job), mBuilder(builder)
{
    if (mBuilder)
        mBuilder->SetFormatterThread(this);
}

CUDFDVDFormatterThread::~CUDFDVDFormatterThread()
{
    if (mBuilder)
        mBuilder->SetFormatterThread(nullptr);
}

void CUDFDVDFormatterThread::DieYoung()
{
    // Wakes the builder and the job wherever they wait on the ring buffer; they end with code 1.
    if (CRingBufferTM* ring = mFormatter->GetRingBuffer())
        ring->DieYoung();
    if (mBuilder)
        mBuilder->DieYoung();
}

std::string CUDFDVDFormatterThread::ReelIDFromDiscName(const std::string& name)
{
    return name.size() <= 6 ? name : name.substr(1, 6);
}

std::string CUDFDVDFormatterThread::RegionList(uint32_t rma)
{
    std::string list;
    for (int bit = 0; bit < 8; ++bit) {
        if (rma & (1u << bit))
            continue;
        if (!list.empty())
            list += ",";
        list += std::to_string(bit + 1);
    }
    return list;
}

void CUDFDVDFormatterThread::Log(const char* key) { mFormatter->DoLogging(key, {}); }

void CUDFDVDFormatterThread::Log(const char* key, const std::string& a) { mFormatter->DoLogging(key, {a}); }

void CUDFDVDFormatterThread::Log(const char* key, const std::string& a, const std::string& b)
{
    mFormatter->DoLogging(key, {a, b});
}

void CUDFDVDFormatterThread::SetUpCopy()
{
    // A later copy starts from an empty ring: the previous copy left its end-of-data mark there.
    if (mFormatter->GetCopyCounter() > 1 && mFormatter->GetRingBuffer())
        mFormatter->GetRingBuffer()->Reset();
    if (mBuilder && (mRecord->GetTwoLayerMaster() || mRecord->GetRecorderLayerSwitch())) {
        uint32_t sector = mRecord->GetLayerSwitchSector();
        uint32_t before = sector;
        if (mRecord->GetTwoLayerMaster())
            mBuilder->SetLayerSwitchPos(sector, mRecord->GetSwitchBitSectors());
        else
            mBuilder->SetSimulatedLayerSwitchPos(sector, mRecord->GetSwitchBitSectors());
        mRecord->SetLayerSwitchSector(sector);
        // The builder lowered the break to a block boundary and moved the files with it.
        int32_t delta = int32_t(before - sector);
        if (const std::shared_ptr<CVOBLayout> layout = mFormatter->GetVOBLayout(); layout && delta != 0)
            layout->FixupSectors(-delta);
        mJob->SetSwitchBitSectors(mRecord->GetSwitchBitSectors());
        mJob->SetSwitchBitOffsets(mRecord->GetSwitchBitOffsets());
    }
    SetStreamValues(mFormatter->GetLayerNumber());
    if (mRecord->GetStatus() == CFormatterRecord::kStatusFailed)
        throw LException(kCancelMarker);
}

long CUDFDVDFormatterThread::Run()
{
    long result = 0;
    bool failed = false;
    if (!mJob)
        return 0;
    if (CFormatterDevice* device = mFormatter->GetDevice(); device && device->IsTimeCritical())
        SetFixedPriority();
    mFormatter->SetCopyCounter(1);

    for (;;) {
        bool setUp = true;
        try {
            SetUpCopy();
        } catch (const LException& e) {
            long c = e.GetErrorCode();
            if (c == kCancelMarker)
                result = 0;
            else if (c <= 0) {
                result = c;
                record(c);
            } else
                result = kAbortErr;
            failed = true;
            setUp = false;
        } catch (...) {
            result = kAbortErr;
            failed = true;
            setUp = false;
        }

        if (setUp && mRecord->GetStatus() == CFormatterRecord::kStatusAborted) {
            try {
                mJob->close(int16_t(kAbortErr));
                mJob->end();
                return result;
            } catch (...) {
            }
        }

        if (setUp) {
            mRecord->SetStatus(CFormatterRecord::kStatusWriting);
            try {
                uint32_t position = 0;
                bool udf250 = mBuilder->GetUDF250Flag();
                bool going = udf250 ? mBuilder->WriteDVDHeader_UDF250(position) : mBuilder->WriteDVDHeader(position);
                if (going)
                    going = mBuilder->WriteDVDData(position);
                if (going)
                    udf250 ? mBuilder->WriteDVDFooter_UDF250(position) : mBuilder->WriteDVDFooter(position);
            } catch (const LException& e) {
                long c = e.GetErrorCode();
                if (c < 0) {
                    failed = true;
                    result = c;
                    record(c);
                } else if (long recorded = NimbrelError_GetError(); recorded < 0) {
                    // The ring was aborted because the run failed elsewhere (the writer, or the
                    // user's abort): this copy failed with that error, and no further copy follows.
                    failed = true;
                    result = recorded;
                } else {
                    failed = false; // the cancel marker: the ring buffer or the builder was aborted
                }
            } catch (...) {
                result = kAbortErr;
                failed = true;
            }
        }

        // Finishing: end of data for the writer, wait for it, close the copy.
        try {
            // Looked for every tick rather than every third of a second: the writer of an image file
            // drains the rest in a fraction of that, and the run would otherwise wait the remainder.
            mFormatter->Stop();
            while (!mJob->writingIsFinished())
                COutputJob::IdleAndYield(1);
            bool aborted = mRecord->GetStatus() == CFormatterRecord::kStatusAborted;
            mRecord->SetStatus(CFormatterRecord::kStatusWritten);
            mJob->close(int16_t(!failed && aborted ? kAbortErr : result));
        } catch (const LException& e) {
            long c = e.GetErrorCode();
            if (c < 0) {
                if (!failed) {
                    record(c);
                    result = c;
                }
                failed = true;
            }
        } catch (...) {
            if (!failed)
                result = kAbortErr;
            failed = true;
        }

        if (mFormatter->GetMultiCopy() && !failed) {
            bool again = false;
            try {
                again = mJob->askForMedia(mFormatter->GetNthTime(), 0);
            } catch (const LException& e) {
                long c = e.GetErrorCode();
                if (c < 0) {
                    record(c);
                    failed = true;
                } else {
                    failed = false;
                }
            } catch (...) {
                failed = true;
            }
            if (again && !failed) {
                mFormatter->SetCopyCounter(mFormatter->GetCopyCounter() + 1);
                continue;
            }
        }
        break;
    }

    try {
        mJob->end();
    } catch (const LException& e) {
        if (e.GetErrorCode() < 0 && !failed) {
            record(e.GetErrorCode());
            result = e.GetErrorCode();
        }
    } catch (...) {
        if (!failed)
            result = kAbortErr;
    }
    return result;
}

void CUDFDVDFormatterThread::SetStreamValues(int layer)
{
    try {
        const std::string discName = mRecord->GetDiscName();
        mRecord->SetStatus(CFormatterRecord::kStatusSettingUp);
        Log("kDVDStrFormatterStartFormattingStr");
        mJob->SetVolumeInUse(mRecord->GetVolumeInUse());

        switch (mRecord->GetTapeFormat()) {
        case kTapeFormatCMF:
            mJob->SetFormatSpecification(kFormatCMF);
            Log("kDVDStrFormatterCMFFormattingStr");
            break;
        case kTapeFormatCMF2:
            mJob->SetFormatSpecification(kFormatCMF200);
            Log("kDVDStrFormatterCMF_200_FormattingStr");
            break;
        case kTapeFormatDDP:
            mJob->SetFormatSpecification(kFormatDDP);
            Log("kDVDStrFormatterDDPFormattingStr");
            break;
        case kTapeFormatDDP2:
            mJob->SetFormatSpecification(kFormatDDP210);
            Log("kDVDStrFormatterDDP_210_FormattingStr");
            break;
        case kTapeFormatDDP3:
            mJob->SetFormatSpecification(kFormatDDP300);
            Log("kDVDStrFormatterDDP_300_FormattingStr");
            break;
        default:
            mJob->SetFormatSpecification(kFormatStandardImage);
            Log("kDVDStrFormatterStandardFormattingStr");
            break;
        }

        if (mRecord->GetSimulationMode() == kCodeOff) {
            mJob->SetSimulationMode(false);
            Log("kDVDStrFormatterSimulationModeOffStr");
        } else if (mRecord->GetSimulationMode() == kCodeOn) {
            mJob->SetSimulationMode(true);
            Log("kDVDStrFormatterSimulationModeOnStr");
        }

        Log(mRecord->GetBufferUnderrunFree() ? "kDVDStrFormatterBufferUnderrunOnStr"
                                             : "kDVDStrFormatterBufferUnderrunOffStr");
        mJob->SetBufferUnderrunFree(mRecord->GetBufferUnderrunFree());

        const uint32_t maxBlock = mBuilder ? mBuilder->GetMaxBlockPosition() : 0;
        const uint32_t switchSector = mRecord->GetLayerSwitchSector();
        auto logPath = [&](bool opposite) {
            std::string path = mFormatter->Localized(opposite ? "kDVDStrFormattingOppositeTrackPathStr"
                                                              : "kDVDStrFormattingParallelTrackPathStr");
            Log("kDVDStrFormatterDoingWhichPathStr", path);
        };
        if (mRecord->GetTwoLayerMaster()) {
            mJob->SetNumberOfSectors(maxBlock);
            mJob->SetNLayer(2);
            Log("kDVDStrFormatterNumberOfLayersStr", "2");
            bool opposite = mRecord->GetDiscDirection() == FourCC("OTP ");
            mJob->SetLayer1Direction(opposite ? 'O' : 'I');
            logPath(opposite);
            if (layer == 1) {
                Log("kDVDStrFormatterSecondLayerStr");
                mJob->SetNumberOfSectorsInCurrentLayer(maxBlock - switchSector);
                mJob->SetFirstSectorOfCurrentLayer(switchSector);
            } else {
                Log("kDVDStrFormatterFirstLayerStr");
                Log("kDVDStrFormattingSetLayerSwitchStr", std::to_string(switchSector));
                mJob->SetNumberOfSectorsInCurrentLayer(switchSector);
                mJob->SetFirstSectorOfCurrentLayer(0);
            }
        } else {
            if (mRecord->GetRecorderLayerSwitch()) {
                mJob->SetDualLayerSwitchSector(switchSector);
                Log("kDVDStrFormatterNumberOfLayersStr", "2");
                logPath(true);
                Log("kDVDStrFormattingSetLayerSwitchStr", std::to_string(switchSector));
            } else {
                Log("kDVDStrFormatterNumberOfLayersStr", "1");
            }
            mJob->SetNumberOfSectors(maxBlock);
            mJob->SetNLayer(1);
            mJob->SetLayer1Direction('I');
            mJob->SetFirstSectorOfCurrentLayer(0);
            mJob->SetNumberOfSectorsInCurrentLayer(maxBlock);
        }

        mJob->SetTapeReelID(ReelIDFromDiscName(discName));

        Log("kDVDStrFormatterSidesStr", std::to_string(mRecord->GetSideNumber() + 1),
            std::to_string(mRecord->GetSideCount()));
        mJob->SetSide(mRecord->GetSideNumber());
        mJob->SetNSide(mRecord->GetSideCount());

        const uint32_t rma = mRecord->GetRMA();
        if (rma == 255)
            Log("kDVDStrFormatterNoRMAvalueStr", "255");
        else
            Log("kDVDStrFormatterRMAvalueStr", RegionList(rma));
        mJob->SetRMA(rma);
        mJob->SetLayer(layer);

        if (mRecord->GetDiscSize() == 'A')
            Log("kDVDStrFormatterDiscSize8Str");
        else if (mRecord->GetDiscSize() == 'B')
            Log("kDVDStrFormatterDiscSize12Str");
        mJob->SetDVDStandard(mRecord->GetDVDStandard());
        mJob->SetDiscSize(mRecord->GetDiscSize());
        mJob->SetMediaDiscLaserType(CFormatterRecord::IsBlueLaserMedia(mRecord->GetDiscMedia()));
        mJob->SetHasHDDVDContent(mRecord->GetHasHDDVDContentFlag());

        std::string path;
        if (CFormatterDevice* device = mJob->GetDevice())
            path = device->GetCFURL();
        mJob->SetImageOutputPath(path.empty() ? mRecord->GetImagePath() : path);
        mJob->SetLeadinFilename("LEADIN.DAT");
        mJob->SetImageFilename("IMAGE.DAT");

        const bool copyrighted = mRecord->GetCopyrightedMaterial();
        Log(copyrighted ? "kDVDStrFormatterHasCopyrightMaterialStr" : "kDVDStrFormatterHasNoCopyrightMaterialStr");
        if (copyrighted) {
            Log(mRecord->GetCSS() ? "kDVDStrFormatterHasCSSStr" : "kDVDStrFormatterHasNoCSSStr");
            Log("kDVDStrFormatterCGMSValueStr", std::to_string(mRecord->GetCGMS()));
        }
        mJob->SetCopyrightMaterial(copyrighted);
        mJob->SetHasCSS(mRecord->GetCSS());
        mJob->SetLeadinCPR_MAI(mRecord->GetCSS() ? 1 : 0, uint8_t(rma));
        int type = mFormatter->GetCurrentDeviceType();
        mJob->SetImageCPR_MAI(copyrighted ? 1 : 0, 0, mRecord->GetCGMS(), (type == 9 || type == 10) ? 1 : 0);
        mJob->SetLeadinSSM(0);
        mJob->SetImageSSM(0);

        mJob->ClearVIDEO_TSFiles();
        if (mBuilder)
            for (uint32_t sector : mBuilder->CreateVIDEO_TSAndHVDVD_TSList())
                mJob->AddVIDEO_TSFile(sector);

        mRecord->SetStatus(CFormatterRecord::kStatusOpened);
        mJob->open();
    } catch (const LException& e) {
        long c = e.GetErrorCode();
        if (c > 0)
            return;
        mRecord->SetStatusText(e.what());
        record(c);
        throw;
    } catch (...) {
        if (mRecord->GetStatus() > CFormatterRecord::kStatusSettingUp) {
            try {
                mJob->close(-1);
            } catch (...) {
            }
        }
        throw LException(kCancelMarker);
    }
}

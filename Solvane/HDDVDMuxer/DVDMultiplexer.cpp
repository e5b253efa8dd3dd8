#include "HDDVDMuxer/DVDMultiplexer.h"

#include "CoreUtils/ToolSupport/CTimeCode.h"
#include "HDDVDMuxer/DVDPacketizer.h"
#include "HDDVDMuxer/DVDVideoInput.h"
#include "HDDVDMuxer/NavPackFiles/NavPack.h"
#include "HDDVDMuxer/NavRewriter.h"

#include <algorithm>

namespace {

// Consecutive empty pack slots after which a VOBU that never completes is given up.
constexpr uint32_t kDVDMultiplexerMaxIdleSlots = 4000000;

double DVDMultiplexerTimeCodeRate(int32_t format)
{
    switch (format) {
    case 0:
    case 1:
    case 11:
        return 30000.0 / 1001.0;
    case 2:
    case 3:
        return 30.0;
    case 4:
        return 25.0;
    case 5:
        return 24.0;
    case 6:
    case 7:
        return 60000.0 / 1001.0;
    case 8:
    case 9:
        return 60.0;
    case 10:
        return 50.0;
    default:
        HDMuxAssertText("timecode format");
        return 30000.0 / 1001.0;
    }
}

void DVDMultiplexerLog(const char* instrument, const char* key, double seconds, const QString& comment)
{
    pmrInstrument_logDouble(pmrContext_cppInstrument(QString::fromLatin1(instrument)), QString::fromLatin1(key),
                            seconds, comment);
}

} // namespace

// ---- Construction ----

CDVDMultiplexer::CDVDMultiplexer()
{
    SetStatus(kModuleStatusNone);
    if (const int32_t status = CreateWorkerThread(); status != 0) {
        SetLastError(status);
        SetStatus(kModuleStatusFailed);
    }
}

CDVDMultiplexer::~CDVDMultiplexer()
{
    EndWorkerThread();
}

// ---- The worker ----

int32_t CDVDMultiplexer::ThreadLoop()
{
    // The status is the constructor's (none) or already a started or stopped run's: a worker that begins
    // after a Run or a Stop must not overwrite it.
    for (;;) {
        if (IsThreadExitCalled())
            break;
        WaitForStartEv();
        if (IsThreadExitCalled())
            break;
        // A stop that came before the worker took the start has ended that run already.
        if (!TakeStart())
            continue;
        RunSession();
    }
    if (GetStatus() != kModuleStatusFailed)
        SetStatus(kModuleStatusFinished);
    SetThreadEndedFlag(true);
    return 0;
}

int32_t CDVDMultiplexer::NavRewriterStatus() const
{
    if (!m_pPacketizer)
        return 0;
    for (size_t i = 0; i < m_pPacketizer->GetNumNavRewriters(); ++i)
        if (const CNavRewriter* rewriter = m_pPacketizer->GetNavRewriter(i); rewriter && rewriter->GetStatus() != 0)
            return rewriter->GetStatus();
    return 0;
}

void CDVDMultiplexer::RunSession()
{
    PMRTimer session{};
    pmrTimer_init(&session);
    pmrTimer_begin(&session);
    SetStatus(kModuleStatusRunning);
    SetLastError(0);
    SetLastRunStopped(false);
    SetProgress(0);
    m_nCurrAngle = 0;
    m_nCurrILVUStartLBN = 0;
    m_nVOBUCount = 0;
    m_nVOBUsInCurrILVU = 0;
    m_nVOBUsPerILVU = 3;
    if (!m_pPacketizer || !m_pAngleManager[0]) {
        SetLastError(OBJECT_NOT_FOUND_ERR);
        SetStatus(kModuleStatusFailed);
        return;
    }

    DetermineMuxOutputFormat();
    SetDefaultPCIStruct();
    if (const int32_t status = CalculateInitialDelay(); status != 0) {
        SetLastError(status);
        SetStatus(kModuleStatusFailed);
        return;
    }
    AdjustChapter_N_ExpandedStillList();
    m_pPacketizer->Initialize();
    m_pPacketizer->SetVobuTable(m_pVobuTable);
    m_pPacketizer->SetSplit1GBVobFile(m_bSplit1GBVobFile != 0);

    bool failed = false;
    bool ended = false;
    for (;;) {
        SetStatus(kModuleStatusRunning);
        pmrTimer_init(&m_VobuTimer);
        pmrTimer_begin(&m_VobuTimer);
        int32_t status = GenerateVOBU();
        pmrTimer_end(&m_VobuTimer);
        CDVDAngleManager* current = m_pAngleManager[m_nCurrAngle];
        DVDMultiplexerLog("HD_Muxer_VOBU_Duration", "HD Muxer VOBU duration", pmrTimer_delta(&m_VobuTimer),
                          QStringLiteral("Angle # %1, Vobu # %2").arg(m_nCurrAngle).arg(current ? current->GetVobuCount() : 0));
        // Ends of streams are not failures; a navigation pack that could not be rewritten is.
        if (status == 0 || status == NO_AU_AVAILABLE_ERR || status == EOF_ERR)
            status = NavRewriterStatus();
        if (status != 0 && status != NO_AU_AVAILABLE_ERR && status != EOF_ERR) {
            SetLastError(status);
            failed = true;
            if (const std::string& refusal = m_pPacketizer->GetTableRefusal(); !refusal.empty())
                KeepFailureReason(QString::fromStdString(refusal));
        }
        CDVDAngleManager* main = m_pAngleManager[0];
        if (main->IsVideoDone() &&
            (m_nNumAngles <= 1 || (m_pAngleManager[m_nNumAngles - 1] &&
                                   m_pAngleManager[m_nNumAngles - 1]->IsSecondaryAngleVideoDone())))
            ended = true;
        if (m_nNumAngles > 1 && current) {
            if (m_nCurrAngle != 0) {
                ++m_nVOBUCount;
                current->IncrementVobuIndexInAngleBlock();
            } else {
                main->AudioInputs().TransferTotalAudioPayloadSizeForAngleVOBUs();
                main->MarkCurrElementsAsLastInVOBU(m_nVOBUsInCurrILVU);
                ++m_nVOBUsInCurrILVU;
                if (uint16_t((m_nVOBUCount + 1) / m_nVOBUsPerILVU) != 0 && IsILVUSizeTooSmall())
                    ++m_nVOBUsPerILVU;
                ++m_nVOBUCount;
                current->IncrementVobuIndexInAngleBlock();
            }
        }
        SetProgress(uint32_t(std::max(0, main->GetProgress())));
        const bool stopped = IsStopCalled();
        if (stopped || failed || ended) {
            Finalize();
            if (!failed && (status = NavRewriterStatus()) != 0) {
                SetLastError(status);
                failed = true;
            }
            SetLastRunStopped(stopped && !ended && !failed);
            SetStatus(failed ? kModuleStatusFailed : kModuleStatusFinished);
            break;
        }
    }
    pmrTimer_end(&session);
    DVDMultiplexerLog("HD_Muxer_Session_Duration", "HD Muxer Session Duration", pmrTimer_delta(&session),
                      QStringLiteral("Completing one mux session."));
    DVDMultiplexerLog("HD_Muxer_PatchTime", "HD Muxer Total Patch Time", m_pPacketizer->GetTotalPatchTime(),
                      QStringLiteral("Total patch time for Angle and DSI."));
}

int32_t CDVDMultiplexer::GenerateVOBU()
{
    RecalculateAngleID();
    CDVDAngleManager* manager = m_pAngleManager[m_nCurrAngle];
    if (!manager || !m_pPacketizer)
        return OBJECT_NOT_FOUND_ERR;

    uint32_t allowance = 0;
    if (m_nCurrAngle == 0)
        WaitForPauseUnitForNextVOBU();
    if (m_nNumAngles > 1 && m_nCurrAngle == 0) {
        WaitForSubtitlesForNextVOBU();
        CAUDesc next;
        CDVDVideoInput* video = m_pAngleManager[0]->GetVideoInput();
        if (video && video->PeekNextAUDescritor(&next) == 0) {
            uint32_t estimate = m_pAngleManager[0]->EstimateVideoDataAllowableForVOBU(&next);
            bool replaced = false;
            for (uint16_t i = 1; i < kMaxAngles; ++i) {
                if (!m_pAngleManager[i])
                    continue;
                const uint32_t other = m_pAngleManager[i]->EstimateVideoDataAllowableForVOBU(&next);
                if (other > estimate) {
                    estimate = other;
                    replaced = true;
                }
            }
            allowance = replaced ? estimate : 0;
        }
    }

    int32_t status = manager->DetermineVOBULength(allowance);
    if (status == BLANK_AU_IN_ANGLE_ERR)
        return 0;
    if (status != 0 && status != EOF_ERR)
        return status;
    status = Format_N_WriteNAVPack(m_nCurrAngle);
    manager->NavPackWritten();

    uint32_t idleSlots = 0;
    while (status == 0 || status == EOF_ERR || status == NO_AU_AVAILABLE_ERR) {
        const uint16_t code = manager->PickNextPackToGo();
        uint32_t written = 0;
        bool vobuEnd = false;
        if (code <= 8) {
            status = m_pPacketizer->WriteVideoPack(manager, m_nCurrAngle, written);
        } else if (code >= CDVDAngleManager::kAudioBase && code < CDVDAngleManager::kAudioBase + 8) {
            status = m_pPacketizer->WriteAudioPack(manager, code, written);
        } else if (code >= CDVDAngleManager::kSubPicBase && code < kNoPackCode) {
            if (m_pPacketizer->GetCurrHLIDataSizeInAUDesc(code) == 0 || m_pPacketizer->IsFirstSPPackInAUDesc(code)) {
                status = m_pPacketizer->WriteSubPicPack(manager, code, written);
            } else {
                status = m_pPacketizer->WriteHLIPack(manager, code, written);
                manager->SubPicInputs().UpdateForNextHLIPack(uint16_t(code - CDVDAngleManager::kSubPicBase));
            }
        } else if (code == kNoPackCode) {
            manager->AddPackToSCR();
        } else {
            vobuEnd = true;
        }
        idleSlots = code == kNoPackCode ? idleSlots + 1 : 0;
        manager->UpdateForNextPack(code, written, m_pPacketizer->GetTotalLBN());
        if (vobuEnd || manager->IsCurrVOBUDone())
            break;
        if (idleSlots > kDVDMultiplexerMaxIdleSlots) {
            HDMuxAssertText("a VOBU that never completes");
            status = MUXER_INTERNAL_ERROR;
            break;
        }
        if (m_nCurrAngle == 0 && IsNewPauseRequestPending())
            CheckPausePoint();
    }
    if (m_nCurrAngle != 0)
        manager->RemoveVobuEndMarkerForSPStream(m_nCurrAngle);
    return status;
}

int32_t CDVDMultiplexer::Format_N_WriteNAVPack(uint16_t angle)
{
    CDVDAngleManager* manager = angle < kMaxAngles ? m_pAngleManager[angle] : nullptr;
    CNavPack* nav = manager ? manager->GetNavPack() : nullptr;
    if (!nav || !m_pPacketizer)
        return OBJECT_NOT_FOUND_ERR;
    manager->ResetEndOfRefFrameFlag();
    m_pPacketizer->SetCurrAngleID(angle);
    if (CNavPack* last = m_pPacketizer->GetLastStoredNavPack()) {
        last->CopyDSIPatchedFields(nav);
        nav->ResetDSIPatchedFields();
    }
    CPciGi& pciGi = nav->GetNavPCI().GetPciGi();
    const uint32_t start = pciGi.GetVobuStartPTM();
    const uint32_t end = pciGi.GetVobuEndPTM();
    nav->ResetForReuse();

    nav->SetSCR(nav->m_bEndMarker ? 0xFFFFFFFFu : manager->GetCurrSCRIn90kHz());
    nav->SetLBN(m_pPacketizer->GetTotalLBN());
    nav->SetVobuEA(0);

    if (nav->GetHLIStatus() == 0) {
        CDVDSubPicInputList& sp = manager->SubPicInputs();
        nav->SetHLIStatus(sp.GetCurrHLIStatus());
        nav->SetHLIStartPTM(sp.GetCurrHLIStartTime());
        nav->SetHLIEndPTM(sp.GetCurrHLIEndTime());
        nav->SetButtonSelectEndPTM(sp.GetCurrBtnSLEndTime());
        nav->SetHLICmdChangeStartPTM(sp.GetCurrCmdChangeStartTime());
        if (nav->GetHLIStatus() != 0)
            nav->SetHLIStatus(manager->IsFirstVOBUInCell() ? 1 : 2);
    }

    // Bit 4 keeps what the field holds; bits 25-31 are not user operations.
    const uint32_t mask = manager->GetCurrUOPs();
    const uint32_t kept = pciGi.GetVobuUopCtl() & 0x10u;
    nav->SetVobuUopCtl((mask & 0x01FFFFEFu) | kept);

    nav->SetCellID(manager->GetCellID());
    nav->m_nProgramNo = manager->GetProgramID();
    nav->SetVobIDN(manager->GetVOBID());

    const int32_t format = manager->GetVideoInput() ? manager->GetVideoInput()->GetTimeCodeFormat() : 11;
    const double rate = DVDMultiplexerTimeCodeRate(format);
    const auto frames = int64_t(rate * 300.0 * double(manager->GetCellElapsedTime()) / 27000000.0 + 0.49);
    CTimeCode elapsed(ETimeCodeFormat(format >= 0 && format <= 10 ? format : 0));
    elapsed.SetFromTotalFrames(frames);
    nav->SetCellElapsedTime(&elapsed);

    if (nav->GetHLIStatus() == 1) {
        nav->SetHLIStartPTM(start);
        if (nav->GetHLIEndPTM() != 0xFFFFFFFFu) {
            const auto delay = uint32_t(manager->GetInitialDelay() / 300.0);
            nav->SetHLIEndPTM(nav->GetHLIEndPTM() + delay);
            nav->SetButtonSelectEndPTM(nav->GetButtonSelectEndPTM() + delay);
        }
    }

    nav->SetVOBStartTime(manager->GetVOBStartTime());
    nav->SetVOBEndTime(manager->GetVOBEndTime());
    nav->ResetRefEndAddresses();
    if (end > start)
        manager->AddCellElapsedTime(end - start);

    const int32_t status = m_pPacketizer->WriteNAVPack(manager);
    nav->GetNavDSI().GetSmlPbi().SetCategory(0);
    return status;
}

void CDVDMultiplexer::RecalculateAngleID()
{
    if (m_nNumAngles < 2 || !m_pPacketizer)
        return;
    CDVDAngleManager* main = m_pAngleManager[0];
    CDVDAngleManager* current = m_pAngleManager[m_nCurrAngle];
    if (!main || !current)
        return;
    CDVDVideoInput* mainVideo = main->GetVideoInput();
    const bool blockEnd = mainVideo && mainVideo->IsVOBUAtBoundary();
    if (m_nCurrAngle == 0 && blockEnd) {
        m_nVOBUsPerILVU = m_nVOBUsInCurrILVU ? m_nVOBUsInCurrILVU : 1;
        if (m_bMixedAngleBlock)
            main->MarkCurrVOBUEnd();
    }
    const uint32_t lbn = m_pPacketizer->GetTotalLBN();
    if (m_nCurrAngle == m_nNumAngles - 1 && (m_nVOBUCount & 0xFF) == uint32_t(m_nVOBUsPerILVU) * m_nNumAngles) {
        m_pPacketizer->PatchLastILVUStored(lbn);
        m_nVOBUCount = 0;
        m_nVOBUsInCurrILVU = 0;
        m_nCurrILVUStartLBN = lbn;
        m_nVOBUsPerILVU = 3;
        current->RenewNonVideoCacheObjects();
        if (main->IsMixedAngleMultiplexing() && blockEnd) {
            const bool moreVideo = !main->IsVideoDone();
            CAUDesc next;
            int32_t peek = 0;
            if (CDVDVideoInput* video = current->GetVideoInput())
                peek = video->PrepareNextAUDescForVOBU(&next);
            bool interleaved;
            if (peek == 0 && next.IsBlankDescriptor() && !current->GetNavPack()->m_bFirstVobuInCell) {
                const uint64_t gopEnd = next.IsVideo() ? next.Main().video.gopInfo.gopEndPTS : 0;
                interleaved = double(main->GetVOBStartTime()) * 300.0 >= double(gopEnd);
                if (interleaved)
                    RemoveBlankDescsForAngles(&next);
                main->AudioInputs().ResetVOBUPayloadSizeDQ(true);
                SyncReraderInfoWithMainReader();
                main->SetVOBNumber(main->GetVOBID());
                for (uint16_t i = 1; i < m_nNumAngles && i < kMaxAngles; ++i)
                    if (CDVDAngleManager* angle = m_pAngleManager[i]) {
                        angle->SetVOBNumber(uint8_t(main->GetVOBID() + 1 + i));
                        angle->SetVOBEndTime(main->GetVOBEndTime());
                    }
            } else {
                interleaved = !main->IsMixedAngleMultiplexing();
                main->SetVOBNumber(current->GetVOBID());
                for (uint16_t i = 1; i < m_nNumAngles && i < kMaxAngles; ++i)
                    if (CDVDAngleManager* angle = m_pAngleManager[i])
                        angle->SetVOBNumber(uint8_t(m_pAngleManager[i - 1] ? m_pAngleManager[i - 1]->GetVOBID() + 1 : angle->GetVOBID()));
            }
            main->GetNavPack()->m_bInterleaved = interleaved ? 1 : 0;
            SyncAngleSCRs(moreVideo);
        } else {
            SyncAngleSCRs(false);
        }
    }
    const uint16_t next = uint16_t(uint16_t(m_nVOBUCount / m_nVOBUsPerILVU) % m_nNumAngles);
    if (next != m_nCurrAngle) {
        if (m_nCurrAngle == 0 && main->IsLastVOBUInProgramAhead()) {
            main->ClearLastVOBUInProgramAhead();
            m_pPacketizer->NonVideoPackFootprint().clear();
            return;
        }
        CDVDAngleManager* target = m_pAngleManager[next];
        current->ChangeReaderIDForNonVideoInputs(next);
        if (CNavPack* last = m_pPacketizer->GetLastStoredNavPack()) {
            last->SetVOBUCatUnitEndFlag(1);
            if (!(lbn > last->GetLBN()))
                HDMuxAssertText("nTotalLBN>nVobuStartAddr");
            else
                last->SetVobuEA(lbn - last->GetLBN() - 1);
        }
        if (target) {
            target->GetNavPack()->SetVOBUCatUnitStartFlag(1);
            if (next != 0)
                target->CopyNonVideoPackFootprint(m_pPacketizer->NonVideoPackFootprint());
            else
                m_pPacketizer->NonVideoPackFootprint().clear();
        }
        m_nCurrAngle = next;
    }
}

void CDVDMultiplexer::SyncAngleSCRs(bool setNewVOBOffset)
{
    uint64_t v = 0;
    for (uint16_t i = 0; i < m_nNumAngles && i < kMaxAngles; ++i)
        if (const CDVDAngleManager* angle = m_pAngleManager[i])
            v = std::max({v, angle->GetSCR(), angle->GetVOBUEnd()});
    for (uint16_t i = 0; i < m_nNumAngles && i < kMaxAngles; ++i) {
        if (CDVDAngleManager* angle = m_pAngleManager[i]) {
            angle->SetVOBUEnd(v);
            if (setNewVOBOffset)
                angle->SetSCROffsetForNewVOB(v);
        }
    }
}

void CDVDMultiplexer::RemoveBlankDescsForAngles(const CAUDesc* desc)
{
    for (uint16_t i = 1; i < m_nNumAngles && i < kMaxAngles; ++i) {
        CDVDAngleManager* angle = m_pAngleManager[i];
        if (!angle || !angle->GetVideoInput())
            continue;
        CAUDesc taken;
        angle->GetVideoInput()->GetAUDescForVOBU(&taken);
        angle->IncrementNumVideoAUProcessed();
        const uint64_t takenEnd = taken.IsVideo() ? taken.Main().video.gopInfo.gopEndPTS : 0;
        const uint64_t givenEnd = desc && desc->IsVideo() ? desc->Main().video.gopInfo.gopEndPTS : 0;
        if (takenEnd != givenEnd)
            HDMuxAssertText("pAUDesc->GetGopEndPTS() == rVAUDesc.GetGopEndPTS()");
    }
}

bool CDVDMultiplexer::IsILVUSizeTooSmall()
{
    if (m_nCurrAngle != 0) {
        HDMuxAssertText("IsAtMainAngle()");
        return false;
    }
    CDVDAngleManager* main = m_pAngleManager[0];
    if (!main)
        return false;
    if (main->GetVideoInput() && main->GetVideoInput()->IsVOBUAtBoundary())
        return false;
    const uint32_t lbn = m_pPacketizer->GetTotalLBN();
    if (!(lbn > m_nCurrILVUStartLBN)) {
        HDMuxAssertText("nTotalLBN > m_nCurrILVUStartLBN");
        return true;
    }
    if (lbn - m_nCurrILVUStartLBN <= 460)
        return true;
    return main->IsNextILVUSizeTooSmall();
}

void CDVDMultiplexer::Finalize()
{
    if (!m_pPacketizer)
        return;
    for (uint16_t i = 0; i < m_nNumAngles && i < kMaxAngles; ++i) {
        m_pPacketizer->PatchLastILVUStored(m_pPacketizer->GetTotalLBN());
        CDVDAngleManager* angle = m_pAngleManager[i];
        if (!angle)
            continue;
        angle->GetNavPack()->m_bEndMarker = 1;
        Format_N_WriteNAVPack(i);
        angle->GetNavPack()->m_bEndMarker = 0;
        angle->SetSequentialReadOption(false);
    }
}

void CDVDMultiplexer::SyncReraderInfoWithMainReader()
{
    for (uint16_t i = 1; i < m_nNumAngles && i < kMaxAngles; ++i)
        if (CDVDAngleManager* angle = m_pAngleManager[i])
            angle->SyncReraderInfoWithMainReader();
}

// ---- Fronts ----

CHDDVDMuxer::CHDDVDMuxer()
{
    m_pPacketizer = new CDVDHDPacketizer();
    m_bHDOutput = 1;
}

CHDDVDMuxer::~CHDDVDMuxer()
{
    WaitForIdleMode();
    EndWorkerThread();
    delete m_pPacketizer;
    m_pPacketizer = nullptr;
}

void CHDDVDMuxer::DetermineMuxOutputFormat()
{
    if (m_nVideoFormat <= 2)
        m_eMuxOutputFormat = m_nVideoFormat + 1;
}

CSDDVDMuxer::CSDDVDMuxer()
{
    m_pPacketizer = new CDVDSDPacketizer();
    m_bHDOutput = 0;
}

CSDDVDMuxer::~CSDDVDMuxer()
{
    WaitForIdleMode();
    EndWorkerThread();
    delete m_pPacketizer;
    m_pPacketizer = nullptr;
}

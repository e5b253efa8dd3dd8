#include "Support/CDVDProgressManager.h"

#include "Compiler/DVDCompileProject.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Runtime/Format.h"

#include <algorithm>
#include <cmath>

namespace {

QString compilerString(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Solvane"))
        .localizedString(QString::fromLatin1(key), QStringLiteral(""), QStringLiteral("Compiler"));
}

// A weight in frames times a factor, truncated; values of 2^63 and more convert correctly.
uint64_t truncatedWeight(double value)
{
    if (!(value > 0))
        return 0;
    if (value >= 18446744073709551615.0)
        return UINT64_MAX;
    return uint64_t(value);
}

} // namespace

bool CDVDProgressItem::IsMatch(DVDOID objectID, uint32_t index, EProgressPhaseType phase) const
{
    return mObjectID == objectID && mIndex == index &&
           (phase == eProgressPhaseAny || mPhase == eProgressPhaseAny || phase == mPhase);
}

CDVDProgressManager::CDVDProgressManager(const DVDCompileProject* project) : mProject(project)
{
    Reset();
}

CDVDProgressManager::~CDVDProgressManager()
{
    Reset();
}

void CDVDProgressManager::Reset()
{
    for (CDVDProgressItem* item : *this)
        delete item;
    clear();
    mFoundIndex = -1;
    mTotal = 0;
}

CDVDProgressItem* CDVDProgressManager::AddProgressItem(DVDOID objectID, uint32_t index, EProgressPhaseType phase,
                                                      double factor)
{
    auto* item = new CDVDProgressItem;
    item->mObjectID = objectID;
    item->mIndex = index;
    item->mPhase = phase;

    uint64_t frames = 1;
    if (objectID != 0 && mProject) {
        const int32_t classID = mProject->getClassID(objectID);
        if (classID == 0)
            TSAssert(classID != 0 && "obj");
        if (classID == DVDCompileProject::kMenuClassID || classID == DVDCompileProject::kTrackClassID) {
            const bool menu = classID == DVDCompileProject::kMenuClassID;
            const uint64_t frameTime = std::max<uint64_t>(mProject->dvdTimePerFrame(objectID), 1);
            const uint64_t duration = std::max(menu ? mProject->getMenuMotionDuration(objectID)
                                                    : mProject->getTrackLength(objectID),
                                               frameTime);
            frames = duration / frameTime;
            if (menu) {
                const QString name = mProject->getMenuName(objectID);
                item->SetLabel(index == 0 ? name
                                          : Platform::stringWithFormat(QStringLiteral("%@ : %@ %d"), name,
                                                                       compilerString("Language_Label"), index));
            } else {
                item->SetLabel(mProject->getTrackName(objectID));
            }
            if (mProject->isHD(objectID))
                factor *= 2;
        }
    }
    item->mWeight = truncatedWeight(double(frames) * factor);
    return AddProgressItem(item);
}

CDVDProgressItem* CDVDProgressManager::AddProgressItem(CDVDProgressItem* item)
{
    if (!item)
        return nullptr;
    item->mStart = mTotal;
    mTotal += item->mWeight;
    push_back(item);
    return item;
}

int32_t CDVDProgressManager::FindItemIndexByObject(DVDOID objectID, uint32_t index, EProgressPhaseType phase)
{
    // Reports mostly go to the item of the last report or to the one after it.
    if (mFoundIndex >= 0 && size_t(mFoundIndex) < size()) {
        if ((*this)[size_t(mFoundIndex)]->IsMatch(objectID, index, phase))
            return mFoundIndex;
        if (size_t(mFoundIndex) + 1 < size() && (*this)[size_t(mFoundIndex) + 1]->IsMatch(objectID, index, phase))
            return ++mFoundIndex;
    }
    for (size_t i = 0; i < size(); ++i)
        if ((*this)[i]->IsMatch(objectID, index, phase)) {
            mFoundIndex = int32_t(i);
            return mFoundIndex;
        }
    return -1;
}

CDVDProgressItem* CDVDProgressManager::GetProgressItem(DVDOID objectID, uint32_t index, EProgressPhaseType phase)
{
    const int32_t i = FindItemIndexByObject(objectID, index, phase);
    return i < 0 ? nullptr : (*this)[size_t(i)];
}

QString CDVDProgressManager::PhaseLabel(EProgressPhaseType phase)
{
    static const char* const keys[] = {nullptr,
                                       "eProgressLabel_Initializing",
                                       "eProgressLabel_Encoding",
                                       "eProgressLabel_Muxing",
                                       "eProgressLabel_Rendering",
                                       "eProgressLabel_Generating",
                                       "eProgressLabel_Parsing"};
    if (phase == eProgressPhaseAny || phase >= eProgressPhaseSilent)
        return QStringLiteral("");
    return compilerString(keys[phase]);
}

QString CDVDProgressManager::GetFullProgressLabel(DVDOID objectID, uint32_t index, EProgressPhaseType phase)
{
    const CDVDProgressItem* item = GetProgressItem(objectID, index, phase);
    if (!item)
        return QStringLiteral("");
    const QString phaseText = PhaseLabel(phase == eProgressPhaseAny ? item->mPhase : phase);
    if (item->mLabel.isNull())
        return phaseText;
    return Platform::stringWithFormat(QStringLiteral("%@ %@"), phaseText, item->mLabel);
}

GeneralCallStruct* CDVDProgressManager::EncodeProgressCallStruct(GeneralCallStruct* call, DVDOID objectID,
                                                                 uint32_t index, EProgressPhaseType phase,
                                                                 uint32_t progress)
{
    if (call) {
        call->phase = phase;
        call->progress = progress;
        call->objectID = objectID;
        call->index = index;
        call->cleared = 0;
    }
    return call;
}

void CDVDProgressManager::DecodeProgressCallStruct(const GeneralCallStruct* call, DVDOID& objectID, uint32_t& index,
                                                   EProgressPhaseType& phase, uint32_t& progress)
{
    if (!call)
        return;
    objectID = call->objectID;
    index = call->index;
    phase = EProgressPhaseType(call->phase);
    progress = call->progress;
}

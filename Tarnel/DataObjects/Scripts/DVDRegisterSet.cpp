#include "DataObjects/Scripts/DVDRegisterSet.h"

#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/Scripts/DVDScriptCommand.h"

namespace {
constexpr const char* kDVDRegisterSetSource = "DataObjects/DVDRegisterSet";

bool isCellWidth(uint32_t width)
{
    return width == 1 || width == 2 || width == 4 || width == 8 || width == 16;
}
} // namespace

std::shared_ptr<DVDRegisterSet> DVDRegisterSet::createRegisterSet(DVDProject* project, const QString& name,
                                                                  Tarnelobject* parent)
{
    auto set = std::make_shared<DVDRegisterSet>();
    return set->init(project, name, parent) ? set : nullptr;
}

bool DVDRegisterSet::init(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    if (!Tarnelobject::init(project, name, parent, false, false, false))
        return false;
    disableBroadcastMessagesRecursive(false);
    for (uint32_t i = 0; i < kNumRegisters; ++i) {
        // A register takes its number from the children its parent has when it is made.
        auto reg = DVDRegister::create(project, DVDFormatNumbers(QStringLiteral("Register%d"), {int(i)}), this);
        DVDModelAssert(reg, kDVDRegisterSetSource);
        if (reg)
            createAndAddChildProperty(reg);
    }
    enableBroadcastMessagesRecursive(false);
    return true;
}

DVDRegisterSet::~DVDRegisterSet()
{
    destruct();
}

void DVDRegisterSet::destruct()
{
    _setLastUnpartitionedRegister(nullptr);
}

void DVDRegisterSet::deleteRecursive()
{
    destruct();
    Tarnelobject::deleteRecursive();
}

void DVDRegisterSet::unRegister()
{
    destruct();
    Tarnelobject::unRegister();
}

bool DVDRegisterSet::postProcess()
{
    const bool done = Tarnelobject::postProcess();
    registerWasPartitioned(nullptr);
    return done;
}

// ---- Cell ids ----

bool DVDRegisterSet::getRegisterCellParts(uint32_t cellID, uint32_t* regNr, uint32_t* cellPos, uint32_t* cellWidth)
{
    const uint32_t pos = cellID & 0xFF;
    const uint32_t reg = (cellID >> 8) & 0xFF;
    const uint32_t width = (cellID >> 16) & 0xFF;
    if (regNr)
        *regNr = reg;
    if (cellPos)
        *cellPos = pos;
    if (cellWidth)
        *cellWidth = width;
    return pos <= 15 && reg <= 7 && isCellWidth(width);
}

DVDRegister* DVDRegisterSet::getRegister(uint32_t regNr) const
{
    return regNr < kNumRegisters ? dynamic_cast<DVDRegister*>(getChildObj(regNr)) : nullptr;
}

bool DVDRegisterSet::isRegisterInUse(uint32_t regNr) const
{
    if (regNr > 7)
        return false;
    const DVDRegister* reg = getRegister(regNr);
    DVDModelAssert(reg, kDVDRegisterSetSource);
    return reg && reg->isRegisterInUse();
}

bool DVDRegisterSet::isRegisterCellInUse(uint32_t cellID) const
{
    uint32_t regNr = 0, pos = 0, width = 0;
    if (!getRegisterCellParts(cellID, &regNr, &pos, &width))
        return false;
    const DVDRegister* reg = getRegister(regNr);
    const DVDRegisterCell* cell = reg ? reg->cellAtIndex(pos / width) : nullptr;
    return cell && cell->isInUse();
}

bool DVDRegisterSet::isRegisterCellInUseOID(DVDOID oid) const
{
    const auto* cell = getProject() ? dynamic_cast<const DVDRegisterCell*>(getProject()->getObjectByID(oid)) : nullptr;
    return cell && cell->isInUse();
}

bool DVDRegisterSet::canPartitionRegister(uint32_t regNr) const
{
    if (isRegisterInUse(regNr))
        return false;
    for (uint32_t i = 0; i < kNumRegisters; ++i)
        if (i != regNr)
            if (const DVDRegister* reg = getRegister(i); reg && reg->cellWidth() == 16)
                return true;
    return false;
}

bool DVDRegisterSet::isValidRegisterCell(DVDOID oid) const
{
    const Tarnelobject* cell = getProject() && isValidOID(oid) ? getProject()->getObjectByID(oid) : nullptr;
    return cell && cell->getParent();
}

DVDOID DVDRegisterSet::findRegisterCellByName(const QString& name) const
{
    for (uint32_t i = kNumRegisters; i-- > 0;) {
        const DVDRegister* reg = getRegister(i);
        for (uint32_t n = 0; reg && n < reg->cellCount(); ++n)
            if (const DVDRegisterCell* cell = reg->cellAtIndex(n); cell && cell->getName() == name)
                return cell->getID();
    }
    return 0;
}

DVDRegisterCell* DVDRegisterSet::firstNonPartitionedCell() const
{
    for (uint32_t i = 0; i < kNumRegisters; ++i)
        if (const DVDRegister* reg = getRegister(i))
            for (uint32_t n = 0; n < reg->cellCount(); ++n)
                if (DVDRegisterCell* cell = reg->cellAtIndex(n); notPartitioned(cell))
                    return cell;
    return nullptr;
}

DVDRegisterCell* DVDRegisterSet::lastUnpartitionedCell() const
{
    return m_lastUnpartitionedCell && getProject()
               ? dynamic_cast<DVDRegisterCell*>(getProject()->getObjectByID(m_lastUnpartitionedCell))
               : nullptr;
}

void DVDRegisterSet::removeUserFromAllCells(const void* user) const
{
    for (uint32_t i = 0; i < kNumRegisters; ++i)
        if (const DVDRegister* reg = getRegister(i))
            for (uint32_t n = 0; n < reg->cellCount(); ++n)
                if (DVDRegisterCell* cell = reg->cellAtIndex(n))
                    cell->removeObjectFromUsageList(user);
}

// ---- Keeping one register whole ----

void DVDRegisterSet::registerWasPartitioned(DVDRegister*)
{
    DVDRegister* whole = nullptr;
    uint32_t count = 0;
    for (uint32_t i = kNumRegisters; i-- > 0;)
        if (DVDRegister* reg = getRegister(i); reg && reg->cellWidth() == 16) {
            ++count;
            whole = reg;
        }
    _setLastUnpartitionedRegister(count == 1 ? whole : nullptr);
}

void DVDRegisterSet::_setLastUnpartitionedRegister(DVDRegister* reg)
{
    DVDRegisterCell* cell = reg ? reg->cellAtIndex(0) : nullptr;
    DVDRegisterCell* previous = lastUnpartitionedCell();
    if (cell && cell == previous)
        return;
    if (previous)
        previous->removeObjectFromUsageList(this);
    m_lastUnpartitionedCell = cell ? cell->getID() : 0;
    if (cell)
        cell->addObjectToUsageList(this);
}

bool notPartitioned(const Tarnelobject* object)
{
    const auto* cell = dynamic_cast<const DVDRegisterCell*>(object);
    return cell && cell->getRegisterCellWidth() == 16;
}

// ---- The 16-bit validator ----

DVDRegisterCell* DVDPropertyTracker_Validate16BitGPRM::_firstNonPartitionedRegister() const
{
    const auto* set =
        project() ? dynamic_cast<const DVDRegisterSet*>(project()->getDiskFolder(eDVDRegisterSet_CLASSID)) : nullptr;
    return set ? set->firstNonPartitionedCell() : nullptr;
}

void DVDPropertyTracker_Validate16BitGPRM::propertyDidChange(DVDProperty* property)
{
    auto* c = dynamic_cast<DVDScriptCommand*>(object());
    if (!c || !property || property->getPropertyNameNumber() != DVDScriptCommand::kCommandTypeNr)
        return;
    if (project() && project()->isUndoing())
        return;
    auto narrow = [](const Tarnelobject* cell) {
        const auto* rc = dynamic_cast<const DVDRegisterCell*>(cell);
        return (rc ? rc->getRegisterCellWidth() : 0) < 16;
    };
    const int32_t type = c->getType();
    if (type == DVDScriptCommand::kGPRMMode || type == DVDScriptCommand::kJumpIndirect) {
        if (narrow(c->getArg1()))
            // With every register divided there is no whole cell: the command stays as it is.
            if (DVDRegisterCell* whole = _firstNonPartitionedRegister())
                c->setArg1WithValue(whole);
    } else if (type == DVDScriptCommand::kSetSystemStream) {
        DVDRegisterCell* whole = _firstNonPartitionedRegister();
        if (!whole)
            return;
        if (narrow(c->getAudioGPRMValue()))
            c->setAudioGPRMValue(whole);
        if (narrow(c->getSubtitleGPRMValue()))
            c->setSubtitleGPRMValue(whole);
        if (narrow(c->getAngleGPRMValue()))
            c->setAngleGPRMValue(whole);
    }
}

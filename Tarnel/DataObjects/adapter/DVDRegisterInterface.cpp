#include "DataObjects/adapter/DVDRegisterInterface.h"

#include "DataObjects/DVDRegister.h"
#include "DataObjects/Scripts/DVDRegisterSet.h"
#include "Runtime/PropertyList.h"

#include <atomic>

namespace {
const char* const kDVDRegisterInterfaceSource = "DVDRegisterInterface";
const QString kVersionKey = QStringLiteral("Version");
const QString kRegistersKey = QStringLiteral("Registers");

std::atomic<int32_t> gInUseCount{0};
std::atomic<int32_t> gFirstUsedIndex{0};

bool isCellCount(qsizetype count)
{
    return count == 1 || count == 2 || count == 4 || count == 8 || count == 16;
}
} // namespace

// ---- Registers and cells by number ----

DVDOID DVDRegisterInterface::getOIDOfRegisterWithNumber(uint32_t n) const
{
    return getNthChildID(getRegisterFolder(getDiskID()), n);
}

uint32_t DVDRegisterInterface::getNumOfRegisters() const
{
    return getNumChildren(getRegisterFolder(getDiskID()));
}

uint32_t DVDRegisterInterface::getNumOfRegistersCells(uint32_t n) const
{
    return getNumChildren(getOIDOfRegisterWithNumber(n));
}

DVDOID DVDRegisterInterface::getOIDofRegisterCell(uint32_t n, uint32_t cellNumber) const
{
    return getNthChildID(getOIDOfRegisterWithNumber(n), cellNumber);
}

uint32_t DVDRegisterInterface::getCellID(uint32_t n, uint32_t cellNumber) const
{
    return getRegisterCellID_OID(getOIDofRegisterCell(n, cellNumber));
}

DVDOID DVDRegisterInterface::getOIDofRegisterCell(uint32_t cellID) const
{
    return getOIDofRegisterCell(getRegisterCellRegNr_cellID(cellID), getRegisterCellCellNr_cellID(cellID));
}

QString DVDRegisterInterface::getRegisterCellName_cellID(uint32_t cellID) const
{
    return getRegisterCellName_OID(getOIDofRegisterCell(cellID));
}

QString DVDRegisterInterface::getGenericCellName_OID(DVDOID cell) const
{
    const uint32_t reg = getRegisterCellRegNr_OID(cell);
    if (getNumOfRegistersCells(reg) == 1)
        return QStringLiteral("GPRM %1").arg(reg);
    return QStringLiteral("GPRM %1-%2").arg(reg).arg(getRegisterCellCellNr_OID(cell) + 1);
}

uint32_t DVDRegisterInterface::getRegisterCellCellNr_cellID(uint32_t cellID)
{
    const uint32_t pos = getRegisterCellCellPos_cellID(cellID);
    const uint32_t bits = getRegisterCellCellBits_cellID(cellID);
    DVDModelAssert(bits != 0, kDVDRegisterInterfaceSource);
    if (bits == 0)
        return 0;
    DVDModelAssert((pos % bits) == 0, kDVDRegisterInterfaceSource);
    return pos / bits;
}

// ---- Partitioning ----

void DVDRegisterInterface::_setInUseCount(int32_t count, int32_t firstUsedIndex)
{
    gInUseCount = count;
    gFirstUsedIndex = firstUsedIndex;
}

void DVDRegisterInterface::getInUseCount(int32_t* count, int32_t* firstUsedIndex)
{
    if (count)
        *count = gInUseCount;
    if (firstUsedIndex)
        *firstUsedIndex = gFirstUsedIndex;
}

DVDRegister* DVDRegisterInterface::registerObj(uint32_t n) const
{
    return dynamic_cast<DVDRegister*>(getDataObject(getOIDOfRegisterWithNumber(n)));
}

bool DVDRegisterInterface::canPartitionRegisterWithNumber(uint32_t n) const
{
    const auto* set = dynamic_cast<const DVDRegisterSet*>(getDataObject(getRegisterFolder(getDiskID())));
    return set && set->canPartitionRegister(n);
}

int32_t DVDRegisterInterface::resetRegisterPartitioning()
{
    const uint32_t n = getNumOfRegisters();
    int32_t refused = 0;
    int32_t first = 0;
    for (uint32_t i = 0; i < n; ++i) {
        DVDRegister* reg = registerObj(i);
        if (reg && reg->setRegisterCellWidth(16))
            continue;
        if (refused++ == 0)
            first = int32_t(i);
    }
    if (!refused)
        return kPartitionDone;
    _setInUseCount(refused, first);
    return kPartitionRegistersInUse;
}

int32_t DVDRegisterInterface::exportRegisterPartitioningToPath(const QString& path) const
{
    QVariantList registers;
    const uint32_t n = getNumOfRegisters();
    for (uint32_t i = 0; i < n; ++i) {
        QVariantList names;
        const uint32_t cells = getNumOfRegistersCells(i);
        for (uint32_t k = 0; k < cells; ++k)
            names.append(getPropertyName(getOIDofRegisterCell(i, k)));
        registers.append(QVariant(names));
    }
    const QVariantMap plist{{kVersionKey, 1.0}, {kRegistersKey, registers}};
    return Platform::writePropertyListFile(plist, path, Platform::PropertyListFormat::XML) ? kPartitionDone
                                                                                          : kPartitionUnreadable;
}

int32_t DVDRegisterInterface::importRegisterPartitioningFromPath(const QString& path)
{
    const std::optional<QVariant> plist = Platform::readPropertyListFile(path);
    if (!plist || plist->typeId() != QMetaType::QVariantMap)
        return kPartitionUnreadable;
    const QVariant listed = plist->toMap().value(kRegistersKey);
    // Anything but an array lists no registers.
    const QVariantList entries = listed.typeId() == QMetaType::QVariantList ? listed.toList() : QVariantList();
    const uint32_t n = getNumOfRegisters();
    if (uint32_t(entries.size()) < n)
        return kPartitionTooFewRegisters;
    int32_t refused = 0;
    int32_t first = 0;
    for (uint32_t j = 0; j < n; ++j) {
        const QVariant& entry = entries.at(j);
        const QVariantList names = entry.typeId() == QMetaType::QVariantList ? entry.toList() : QVariantList();
        // Registers before this one keep what the import gave them.
        if (!isCellCount(names.size()))
            return kPartitionMalformedEntry;
        DVDRegister* reg = registerObj(j);
        if (!reg || !reg->setRegisterCellWidth(16 / uint32_t(names.size()))) {
            if (refused++ == 0)
                first = int32_t(j);
            continue;
        }
        for (uint32_t k = 0; k < uint32_t(names.size()); ++k)
            setRegisterCellName_OID(getOIDofRegisterCell(j, k), names.at(k).toString());
    }
    if (!refused)
        return kPartitionDone;
    _setInUseCount(refused, first);
    return kPartitionRegistersInUse;
}

// ---- One cell ----

DVDRegisterCell* DVDRegisterInterface::registerCellObj(DVDOID cell) const
{
    return objectOfClass<DVDRegisterCell>(cell, "registerCellObj");
}

QString DVDRegisterInterface::getRegisterCellName_OID(DVDOID cell) const
{
    const DVDRegisterCell* c = registerCellObj(cell);
    return c ? c->getCellName() : QString();
}

uint32_t DVDRegisterInterface::getRegisterCellID_OID(DVDOID cell) const
{
    const DVDRegisterCell* c = registerCellObj(cell);
    return c ? c->getCellID() : 0;
}

uint32_t DVDRegisterInterface::getRegisterCellRegNr_OID(DVDOID cell) const
{
    const DVDRegisterCell* c = registerCellObj(cell);
    return c ? c->getRegNr() : 0;
}

uint32_t DVDRegisterInterface::getRegisterCellCellNr_OID(DVDOID cell) const
{
    const DVDRegisterCell* c = registerCellObj(cell);
    return c ? c->getCellNr() : 0;
}

uint32_t DVDRegisterInterface::getRegisterCellCellPos_OID(DVDOID cell) const
{
    const DVDRegisterCell* c = registerCellObj(cell);
    return c ? c->getCellPos() : 0;
}

uint32_t DVDRegisterInterface::getRegisterCellCellBits_OID(DVDOID cell) const
{
    const DVDRegisterCell* c = registerCellObj(cell);
    return c ? c->getCellBits() : 0;
}

void DVDRegisterInterface::setRegisterCellName_OID(DVDOID cell, const QString& name)
{
    if (DVDRegisterCell* c = registerCellObj(cell))
        c->setCellName(name);
}

bool DVDRegisterInterface::isRegisterCellUsed_OID(DVDOID cell) const
{
    const DVDRegisterCell* c = registerCellObj(cell);
    return c && c->isUsed();
}

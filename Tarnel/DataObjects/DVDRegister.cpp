#include "DataObjects/DVDRegister.h"
#include "DataObjects/DVDLoadDamage.h"

#include "DataObjects/DVDChildProperty.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDNumericProperty.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDStringConstants_Property.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/Bundle.h"
#include "Runtime/NotificationCenter.h"

const QString DVDRegisterCellWidthDidChangeNotification = QStringLiteral("DVDRegisterCellWidthDidChange");
const QString DVDRegisterCellUsageDidChangeNotification = QStringLiteral("DVDRegisterCellUsageDidChange");

namespace {

const char* const kDVDRegisterSource = "DVDRegister";
const QString kInUseKey = QStringLiteral("isInUse");
const QString kSubArrKey = QStringLiteral("SubArr");
const QString kSubKey = QStringLiteral("Sub");

bool isCellWidth(uint32_t width)
{
    return width == 1 || width == 2 || width == 4 || width == 8 || width == 16;
}

const DVDMessageClient* sender(const Tarnelobject* object)
{
    return object;
}

void logLoadError(const Tarnelobject& object, const QString& what, const QString& key = kSubArrKey)
{
    TSLog(QStringLiteral("DVDObjectDictionary"), 0, QStringLiteral("%@ \"%@\" (%@), key \"%@\": %@"),
          object.getClassPersName(), object.getName(), QString::number(object.getID(), 16), key, what);
    DVDLoadDamage::note(&object, key, what);
}

} // namespace

bool DVDIsValidRegisterCellID(uint32_t cellID)
{
    return (cellID & 0xFF) <= 15 && ((cellID >> 8) & 0xFF) <= 7 && isCellWidth((cellID >> 16) & 0xFF) &&
           (cellID >> 24) == 0;
}

QString DVDFormatNumbers(const QString& format, std::initializer_list<int> numbers)
{
    // Only "%d" takes a number: a translated format can never make this read anything else.
    QString out;
    auto next = numbers.begin();
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == QLatin1Char('%') && i + 1 < format.size()) {
            if (format[i + 1] == QLatin1Char('d')) {
                out += next != numbers.end() ? QString::number(*next++) : QString();
                ++i;
                continue;
            }
            if (format[i + 1] == QLatin1Char('%')) {
                out += QLatin1Char('%');
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

// ---- DVDRegisterCell ----

bool DVDRegisterCell::init(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    return init(project, name, parent, 16, 0);
}

bool DVDRegisterCell::init(DVDProject* project, const QString& name, Tarnelobject* parent, uint32_t,
                           uint32_t cellNumber)
{
    if (!Tarnelobject::init(project, name, parent, true, false))
        return false;
    const auto* reg = dynamic_cast<const DVDRegister*>(parent);
    m_RegisterCellIDID = addUIntegerInspPropertyNr(kRegisterCellIDNr, reg ? reg->cellIDForCellNumber(cellNumber) : 0);
    return true;
}

namespace {
// The property kept at index, or found by its name number (a cell or register read from an archive
// knows no indexes).
DVDProperty* ownProperty(const Tarnelobject& object, uint32_t index, int32_t nameNr)
{
    DVDProperty* p = object.getProperty(Tarnelobject::kInspectList, index);
    if (p && p->getPropertyNameNumber() == nameNr)
        return p;
    return object.getPropertyByNameNr(Tarnelobject::kInspectList, nameNr);
}
} // namespace

uint32_t DVDRegisterCell::getRegisterCellID() const
{
    const auto* value = dynamic_cast<const DVDNumericProperty<uint32_t, PROPERTYTYPE_UINTEGER>*>(
        ownProperty(*this, m_RegisterCellIDID, kRegisterCellIDNr));
    return value ? value->getValue() : 0;
}

void DVDRegisterCell::addObjectToUsageList(const void* user)
{
    if (!m_usageSet)
        m_usageSet = std::make_unique<QSet<const void*>>();
    const bool first = m_usageSet->isEmpty();
    if (first)
        willChangeValueForKey(kInUseKey);
    m_usageSet->insert(user);
    if (first)
        didChangeValueForKey(kInUseKey);
    Platform::NotificationCenter::defaultCenter().postNotification(DVDRegisterCellUsageDidChangeNotification,
                                                                   sender(this));
}

void DVDRegisterCell::removeObjectFromUsageList(const void* user)
{
    if (!m_usageSet)
        return;
    const bool last = m_usageSet->size() == 1 && m_usageSet->contains(user);
    if (last)
        willChangeValueForKey(kInUseKey);
    m_usageSet->remove(user);
    if (m_usageSet->isEmpty())
        m_usageSet.reset();
    if (last)
        didChangeValueForKey(kInUseKey);
    Platform::NotificationCenter::defaultCenter().postNotification(DVDRegisterCellUsageDidChangeNotification,
                                                                   sender(this));
}

QString DVDRegisterCell::getCellName() const
{
    return getNameForInterface();
}

void DVDRegisterCell::setCellName(const QString& name)
{
    setNameForInterface(name);
}

uint32_t DVDRegisterCell::getCellID() const
{
    if (!getProject())
        return getRegisterCellID();
    return MethodsFromInterfaceLayer(*getProject())
        .getUInt32Property(getID(), getPropertyStringWithNumber(kRegisterCellIDNr));
}

uint32_t DVDRegisterCell::getCellNr() const
{
    const uint32_t width = getCellBits();
    DVDModelAssert(width != 0, kDVDRegisterSource);
    if (width == 0)
        return 0;
    DVDModelAssert(getCellPos() % width == 0, kDVDRegisterSource);
    return getCellPos() / width;
}

// ---- DVDRegister ----

std::shared_ptr<DVDRegister> DVDRegister::create(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    auto reg = std::make_shared<DVDRegister>();
    return reg->init(project, name, parent) ? reg : nullptr;
}

bool DVDRegister::init(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    if (!TarnelobjectArray::init(project, name, parent, eDVDRegisterCell_CLASSID, QStringLiteral("RegisterCell"), false,
                                 false))
        return false;
    const uint32_t number = parent ? parent->getNumChildren() : 0;
    m_RegisterNrID = addUIntegerInspPropertyNr(kRegisterNumberNr, number);
    m_RegisterCellSizeID = addSingleChoiceInspPropertyNrWithValue(kRegisterCellWidthNr, 16, getChoiceList(kCellWidthListNr));
    addCellDirectly(gprmName(number), 0);
    return true;
}

uint32_t DVDRegister::getRegisterNr() const
{
    const auto* p = dynamic_cast<const DVDNumericProperty<uint32_t, PROPERTYTYPE_UINTEGER>*>(
        ownProperty(*this, m_RegisterNrID, kRegisterNumberNr));
    return p ? p->getValue() : 0;
}

uint32_t DVDRegister::getRegisterCellSize() const
{
    const auto* p = dynamic_cast<const DVDSingleChoiceProperty*>(
        ownProperty(*this, m_RegisterCellSizeID, kRegisterCellWidthNr));
    return p ? uint32_t(p->getSelectedItemValue()) : 0;
}

uint32_t DVDRegister::cellCount() const
{
    const uint32_t width = getRegisterCellSize();
    return width ? 16 / width : 0;
}

DVDRegisterCell* DVDRegister::cellAtIndex(uint32_t n) const
{
    return n < cellCount() ? dynamic_cast<DVDRegisterCell*>(getChildObj(n)) : nullptr;
}

uint32_t DVDRegister::cellIDForCellNumber(uint32_t n) const
{
    const uint32_t width = getRegisterCellSize();
    return width * 65536 + getRegisterNr() * 256 + n * width;
}

bool DVDRegister::isRegisterInUse() const
{
    for (uint32_t i = 0; i < getNumChildren(); ++i)
        if (const auto* cell = dynamic_cast<const DVDRegisterCell*>(getChildObj(i)); cell && cell->isInUse())
            return true;
    return false;
}

bool DVDRegister::setRegisterCellWidth(uint32_t width)
{
    if (width == getRegisterCellSize())
        return true;
    if (isRegisterInUse() || !isCellWidth(width))
        return false;
    sendValueToChoiceListProperty(getPropertyStringWithNumber(kRegisterCellWidthNr), getID(), width);
    return getRegisterCellSize() == width;
}

bool DVDRegister::changeProperty(DVDProperty* property, DVDMessage* message)
{
    if (!property || ownProperty(*this, m_RegisterCellSizeID, kRegisterCellWidthNr) != property)
        return TarnelobjectArray::changeProperty(property, message);
    const uint32_t before = getRegisterCellSize();
    const bool changed = TarnelobjectArray::changeProperty(property, message);
    if (getRegisterCellSize() != before)
        _cellSizeHasChanged();
    Platform::NotificationCenter::defaultCenter().postNotification(DVDRegisterCellWidthDidChangeNotification,
                                                                   sender(this));
    return changed;
}

bool DVDRegister::handleDirectMessages(DVDMessage* message)
{
    if (!message)
        return false;
    // Requests that would add, remove or move cells are answered as refused.
    switch (message->getMessageType()) {
    case eMESSAGE_ADD_CHILD: message->appendUInt64Value(kDVDInvalidChildOID); return true;
    case eMESSAGE_INSERT_CHILD_WITHDATA:
    case eMESSAGE_ADD_CREATED_CHILD: message->appendUInt32Value(kNotFound); return true;
    case eMESSAGE_DELETE_CHILD:
    case eMESSAGE_DELETE_CHILD_WITH_REFERENCE:
    case eMESSAGE_DELETE_CHILD_FOR_UNDO:
    case eMESSAGE_MOVE_CHILD: message->appendBoolValue(false); return true;
    case eMESSAGE_DELETE_SELECTED_CHILDREN:
    case eMESSAGE_MOVE_SELECTED_CHILDREN:
    case eMESSAGE_CREATE_CHILD: return true;
    default: return TarnelobjectArray::handleDirectMessages(message);
    }
}

QString DVDRegister::gprmName(uint32_t reg)
{
    return QStringLiteral("GPRM %1").arg(reg);
}

QString DVDRegister::defaultCellName(uint32_t reg, uint32_t cellNumber)
{
    static Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
    const QString format =
        bundle.localizedString(QStringLiteral("DefaultRegisterCellName"), QStringLiteral(""), QStringLiteral("ObjectName"));
    return DVDFormatNumbers(format, {int(reg), int(cellNumber)});
}

void DVDRegister::removeAllCellsDirectly()
{
    while (getNumChildren() > 0) {
        const uint32_t last = getNumChildren() - 1;
        const std::shared_ptr<Tarnelobject> cell = getRealChildProperties()->getItem(last);
        getRealChildProperties()->deleteItem(last);
        getChildProperties()->deleteItem(last);
        if (cell) {
            cell->updateObjectStatus(kStatusDeleted);
            cell->deleteRecursive();
            cell->unRegister();
        }
    }
}

void DVDRegister::addCellDirectly(const QString& name, uint32_t cellNumber)
{
    auto cell = std::make_shared<DVDRegisterCell>();
    if (!cell->init(getProject(), name, this, getRegisterCellSize(), cellNumber))
        return;
    auto entry = DVDChildProperty::createDVDChildPropertyWithNSString(getID(), 0, false, name, name, name, 0,
                                                                      cell->getID(), uint32_t(cell->getClassID()));
    const uint32_t at = getRealChildProperties()->addItem(cell);
    getChildProperties()->addItem(entry);
    entry->setPropertyID(at);
    cell->setParent(this);
    if (getObjectStatus() == kStatusAttached)
        cell->updateObjectStatus(kStatusAttached);
}

void DVDRegister::_cellSizeHasChanged()
{
    const uint32_t reg = getRegisterNr();
    const uint32_t width = getRegisterCellSize();
    DVDModelAssert(width == 1 || width == 2 || width == 4 || width == 8 || width == 16, kDVDRegisterSource);

    QStringList names;
    for (uint32_t i = 0; i < getNumChildren(); ++i)
        if (const Tarnelobject* cell = getChildObj(i))
            names << cell->getName();
    removeAllCellsDirectly();

    const uint32_t count = cellCount();
    if (!names.isEmpty()) {
        if (names[0] == gprmName(reg))
            names[0] = defaultCellName(reg, 1);
        else if (count == 1 && names[0] == defaultCellName(reg, 1))
            names[0] = gprmName(reg);
    }
    for (uint32_t n = 0; n < count; ++n)
        addCellDirectly(n < uint32_t(names.size()) ? names[int(n)] : defaultCellName(reg, n + 1), n);
    setDirty();

    if (auto* set = dynamic_cast<DVDRegisterSetP*>(getParent()))
        set->registerWasPartitioned(this);
}

bool DVDRegister::validateName(const QString& name, const Tarnelobject* child) const
{
    const Tarnelobject* set = getParent();
    if (!set)
        return true;
    for (uint32_t r = 0; r < set->getNumChildren(); ++r) {
        const Tarnelobject* reg = set->getChildObj(r);
        for (uint32_t c = 0; reg && c < reg->getNumChildren(); ++c) {
            const Tarnelobject* cell = reg->getChildObj(c);
            if (cell && cell != child && cell->getName() == name)
                return false;
        }
    }
    return true;
}

bool DVDRegister::saveChildrenToDictionary(QVariantMap& dict) const
{
    bool ok = true;
    QVariantList cells;
    for (uint32_t i = 0; i < getNumChildren(); ++i)
        if (const Tarnelobject* cell = getChildObj(i)) {
            QVariantMap cellDict;
            ok = cell->saveToDictionary(cellDict) && ok;
            cells.append(cellDict);
        }
    dict.insert(kSubArrKey, cells);
    return ok;
}

bool DVDRegister::loadChildrenFromDictionary(const QVariantMap& dict, int depth)
{
    if (getNumChildren() != cellCount())
        _cellSizeHasChanged();
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < getNumChildren(); ++i)
        ids.push_back(static_cast<DVDRegisterCell*>(getChildObj(i))->getRegisterCellID());

    bool ok = true;
    const auto found = dict.constFind(kSubArrKey);
    if (found == dict.cend()) {
        // Older files keyed the cells by name like other objects.
        ok = dict.contains(kSubKey) ? Tarnelobject::loadChildrenFromDictionary(dict, depth) : true;
    } else if (found->typeId() != QMetaType::QVariantList) {
        logLoadError(*this, QStringLiteral("not an array, skipped"));
        ok = false;
    } else {
        const QVariantList cells = found->toList();
        if (uint32_t(cells.size()) != getNumChildren()) {
            logLoadError(*this, QStringLiteral("%1 cells stored for %2").arg(cells.size()).arg(getNumChildren()));
            ok = false;
        }
        for (uint32_t i = 0; i < getNumChildren() && i < uint32_t(cells.size()); ++i) {
            if (cells[int(i)].typeId() != QMetaType::QVariantMap) {
                logLoadError(*this, QStringLiteral("cell %1 is not a dictionary, skipped").arg(i));
                ok = false;
                continue;
            }
            ok = getChildObj(i)->loadFromDictionaryAtDepth(cells[int(i)].toMap(), depth + 1) && ok;
        }
    }
    // A cell's id follows from its register; a stored one that disagrees is damage.
    for (uint32_t i = 0; i < getNumChildren(); ++i) {
        auto* id = dynamic_cast<DVDNumericProperty<uint32_t, PROPERTYTYPE_UINTEGER>*>(
            getChildObj(i)->getPropertyByNameNr(kInspectList, DVDRegisterCell::kRegisterCellIDNr));
        if (id && id->getValue() != ids[i]) {
            logLoadError(*this, QStringLiteral("cell %1 stored another id, kept its own").arg(i),
                         found == dict.cend() ? kSubKey : kSubArrKey);
            id->setValue(ids[i]);
            ok = false;
        }
    }
    return ok;
}

// ---- Choice lists ----

uint32_t DVDRegisterCL::contribution(const DVDRegister* reg) const
{
    if (!_unpartitionedOnly)
        return reg->cellCount();
    return reg->getRegisterCellSize() == 16 ? 1 : 0;
}

bool DVDRegisterCL::getIndices(uint32_t index, DVDRegister** regOut, uint32_t* cell) const
{
    const Tarnelobject* set = _project ? _project->getDiskFolder(eDVDRegisterSet_CLASSID) : nullptr;
    if (!set)
        return false;
    uint64_t total = 0;
    for (uint32_t r = 0; r < set->getNumChildren(); ++r) {
        auto* reg = dynamic_cast<DVDRegister*>(set->getChildObj(r));
        if (!reg)
            continue;
        const uint32_t n = contribution(reg);
        if (index < total + n) {
            *regOut = reg;
            *cell = uint32_t(index - total);
            return true;
        }
        total += n;
    }
    return false;
}

DVDRegisterCell* DVDRegisterCL::cellOf(uint32_t index) const
{
    DVDRegister* reg = nullptr;
    uint32_t cell = 0;
    return getIndices(index, &reg, &cell) ? reg->cellAtIndex(cell) : nullptr;
}

uint32_t DVDRegisterCL::getNumItems() const
{
    const Tarnelobject* set = _project ? _project->getDiskFolder(eDVDRegisterSet_CLASSID) : nullptr;
    if (!set)
        return 0;
    uint32_t n = 0;
    for (uint32_t r = 0; r < set->getNumChildren(); ++r)
        if (const auto* reg = dynamic_cast<const DVDRegister*>(set->getChildObj(r)))
            n += contribution(reg);
    return n;
}

QString DVDRegisterCL::getItemName(uint32_t index) const
{
    const DVDRegisterCell* cell = cellOf(index);
    return cell ? cell->getName() : QString();
}

QString DVDRegisterCL::getPName(uint32_t index) const
{
    const DVDRegisterCell* cell = cellOf(index);
    return cell ? cell->getRefName() : QString();
}

uint64_t DVDRegisterCL::getItemValue(uint32_t index) const
{
    const DVDRegisterCell* cell = cellOf(index);
    return cell ? cell->getID() : 0;
}

uint32_t DVDRegisterCellCL::getNumItems() const
{
    if (!m_Register)
        return 0;
    DVDModelAssert(m_Register->getNumChildren() == m_Register->getNumOfCells(), kDVDRegisterSource);
    return m_Register->getNumOfCells();
}

QString DVDRegisterCellCL::getItemName(uint32_t index) const
{
    const DVDRegisterCell* cell = m_Register ? m_Register->cellAtIndex(index) : nullptr;
    return cell ? cell->getName() : QString();
}

QString DVDRegisterCellCL::getPName(uint32_t index) const
{
    const DVDRegisterCell* cell = m_Register ? m_Register->cellAtIndex(index) : nullptr;
    return cell ? cell->getRefName() : QString();
}

uint64_t DVDRegisterCellCL::getItemValue(uint32_t index) const
{
    const DVDRegisterCell* cell = m_Register ? m_Register->cellAtIndex(index) : nullptr;
    return cell ? cell->getID() : 0;
}

#include "NorvSupport/NorvCore/NorvArchiveBinding.h"

#include "NorvSupport/NorvCore/NorvPListArchiver.h"
#include "NorvSupport/NorvCore/NorvPListUnarchiver.h"
#include "Runtime/Exception.h"
#include "Runtime/Format.h"

#include <map>
#include <cctype>
#include <mutex>

namespace {

// One map per archive mask, class to its list. Guarded: building a list builds its superclass's.
std::recursive_mutex g_bindingMutex;
// Node-based maps: the lists handed out stay where they are while other classes are added.
std::map<const NorvClass*, NorvArchiveBindingList>* g_bindingMaps[8] = {};

const std::optional<QStringList>& ownKeysForMask(const NorvClass& cls, int mask)
{
    switch (mask & 3) {
    case 0: return cls.archivableAttributes;
    case 1: return cls.archivableRelationships;
    case 2: return cls.archivableUserAttributes;
    default: return cls.archivableUserRelationships;
    }
}

bool isNil(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return true;
    if (v.metaType() == QMetaType::fromType<std::nullptr_t>())
        return true;
    return NorvVariantHoldsObject(v) && !NorvObjectFromVariant(v);
}

} // namespace

NorvArchiveBinding::NorvArchiveBinding(const NorvClass& targetClass, const QString& key, int mask)
    : _keyBinding(targetClass.accessorForKey(key)), _key(key), _archiveKey(targetClass.archiveName(key)),
      _archiveMask(mask), _targetClass(&targetClass)
{
    if (!_keyBinding)
        throw Platform::Exception(Platform::kInvalidArgumentException,
                                  Platform::stringWithFormat(QStringLiteral("class %@ has no accessor for key '%@'"),
                                                             targetClass.name(), key));
}

std::shared_ptr<NorvArchiveBinding> NorvArchiveBinding::bindingWithClass(const NorvClass& cls, const QString& key,
                                                                         int mask)
{
    if (mask & kNorvArchiveMaskRead)
        return std::make_shared<NorvUnarchivingBinding>(cls, key, mask);
    QByteArray latin = key.toLatin1();
    if (!latin.isEmpty())
        latin[0] = char(std::toupper(static_cast<unsigned char>(latin[0])));
    const QString testName = QStringLiteral("shouldArchive") + QString::fromLatin1(latin.left(1)) + key.mid(1);
    if (cls.testNamed(testName))
        return std::make_shared<NorvConditionalArchivingBinding>(cls, key, mask, testName);
    return std::make_shared<NorvArchivingBinding>(cls, key, mask);
}

void NorvArchiveBinding::writeValueForObject(NorvObject&, NorvPListArchiver&) {}
void NorvArchiveBinding::readValueForObject(NorvObject&, NorvPListUnarchiver&) {}

NorvArchivingBinding::NorvArchivingBinding(const NorvClass& targetClass, const QString& key, int mask)
    : NorvArchiveBinding(targetClass, key, mask)
{
}

void NorvArchivingBinding::writeValueForObject(NorvObject& object, NorvPListArchiver& archiver)
{
    const QVariant value = _keyBinding->get(object);
    if (isNil(value))
        return;
    // The operation chosen for the first value is kept for every later object.
    if (!_archiveSelector)
        _archiveSelector = selectorForArchiveMask(value, _archiveMask);
    const bool weakly = NorvObject::relationshipIsWeak(object.norvClass(), _key, archiver);
    archiver.performEncode(*_archiveSelector, value, _archiveKey, weakly);
}

NorvConditionalArchivingBinding::NorvConditionalArchivingBinding(const NorvClass& targetClass, const QString& key,
                                                                 int mask, const QString& shouldArchiveSelector)
    : NorvArchivingBinding(targetClass, key, mask), _shouldArchiveSelector(shouldArchiveSelector),
      _shouldArchiveMethod(targetClass.testNamed(shouldArchiveSelector))
{
}

void NorvConditionalArchivingBinding::writeValueForObject(NorvObject& object, NorvPListArchiver& archiver)
{
    if (_shouldArchiveMethod && !(*_shouldArchiveMethod)(object))
        return;
    NorvArchivingBinding::writeValueForObject(object, archiver);
}

NorvUnarchivingBinding::NorvUnarchivingBinding(const NorvClass& targetClass, const QString& key, int mask)
    : NorvArchiveBinding(targetClass, key, mask), _isScalar(_keyBinding->isScalar)
{
}

void NorvUnarchivingBinding::readValueForObject(NorvObject& object, NorvPListUnarchiver& unarchiver)
{
    if (!_unarchiveSelector) {
        if (_isScalar) {
            _unarchiveSelector = NorvArchiveOp::decodeNumber;
        } else {
            const QVariant raw = unarchiver.valueForKey(_archiveKey);
            if (!raw.isValid())
                return;
            _unarchiveSelector = selectorForArchiveMask(raw, _archiveMask);
        }
    }
    const QVariant value = unarchiver.performDecode(*_unarchiveSelector, _archiveKey);
    if (!value.isValid())
        return;
    _keyBinding->set(object, value);
}

const NorvArchiveBindingList& _archiveBindingsForClassAndArchiveMask(const NorvClass& cls, int mask)
{
    static const NorvArchiveBindingList empty;
    if (mask < 0 || mask > 7)
        return empty;
    std::lock_guard lock(g_bindingMutex);
    auto*& map = g_bindingMaps[mask];
    if (!map)
        map = new std::map<const NorvClass*, NorvArchiveBindingList>;
    if (const auto it = map->find(&cls); it != map->end())
        return it->second;

    NorvArchiveBindingList list;
    const auto* opposite = g_bindingMaps[mask ^ kNorvArchiveMaskRead];
    const auto oppositeIt = opposite ? opposite->find(&cls) : decltype(opposite->find(&cls))();
    if (opposite && oppositeIt != opposite->end()) {
        for (const auto& b : oppositeIt->second)
            list.push_back(NorvArchiveBinding::bindingWithClass(b->targetClass(), b->key(), mask));
    } else {
        if (const NorvClass* super = cls.superclass())
            for (const auto& b : _archiveBindingsForClassAndArchiveMask(*super, mask))
                list.push_back(NorvArchiveBinding::bindingWithClass(cls, b->key(), mask));
        if (const auto& own = ownKeysForMask(cls, mask))
            for (const QString& key : *own)
                list.push_back(NorvArchiveBinding::bindingWithClass(cls, key, mask));
    }
    return map->emplace(&cls, std::move(list)).first->second;
}

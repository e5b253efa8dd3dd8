// Saving and loading of data objects as object dictionaries, and post-processing of built trees.
#include "CoreUtils/CollectionAddition.h"
#include "DataObjects/DVDLoadDamage.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDDictionaryProperty.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDPostProcessProgress.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDSerializeItemdescription.h"
#include "DataObjects/DVDStringProperty.h"
#include "DataObjects/OZRContext.h"
#include "DataObjects/OZRProgressReporter.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/TarnelobjectArray.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"

#include <QSet>
#include <algorithm>
#include <functional>
#include <typeinfo>
#include <vector>

namespace {

const QString kTarnelobjectSavingClassKey = QStringLiteral("Class");
const QString kTarnelobjectSavingNameKey = QStringLiteral("Name");
const QString kTarnelobjectSavingPropertiesKey = QStringLiteral("Properties");
const QString kTarnelobjectSavingExtendedKey = QStringLiteral("Extended");
const QString kTarnelobjectSavingSubKey = QStringLiteral("Sub");
const QString kTarnelobjectSavingChildrenKey = QStringLiteral("Children");

void logError(const Tarnelobject& object, const QString& key, const QString& what)
{
    TSLog(QStringLiteral("DVDObjectDictionary"), 0, QStringLiteral("%@ \"%@\" (%@), key \"%@\": %@"),
          object.getClassPersName(), object.getName(), QString::number(object.getID(), 16), key, what);
    // A part that is missing, or unknown to this version, is no damage.
    if (!what.startsWith(QLatin1String("missing")) && !what.startsWith(QLatin1String("no such property")))
        DVDLoadDamage::note(&object, key, what);
}

// Whether a stored value nests deeper than limit (stops looking at the limit).
bool nestsDeeperThan(const QVariant& value, int limit)
{
    if (limit < 0)
        return true;
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            if (nestsDeeperThan(it.value(), limit - 1))
                return true;
    } else if (value.typeId() == QMetaType::QVariantList) {
        for (const QVariant& v : value.toList())
            if (nestsDeeperThan(v, limit - 1))
                return true;
    }
    return false;
}

// Applies one stored entry to a property. A value of another property-list type than the one the
// property writes, a value nested too deep or one the kind refuses leaves the value that was there.
bool applyEntry(Tarnelobject& object, DVDProperty& property, const QVariant& stored)
{
    const QString key = property.getPersistenceNameNS();
    if (nestsDeeperThan(stored, Tarnelobject::kMaxStoredValueDepth)) {
        logError(object, key, QStringLiteral("value nested too deep, default kept"));
        return false;
    }
    // Text (plain, limited or a file name) is stored as text and keeps its value when it refuses one,
    // so the escaped copy of the value that the general checks below make is not needed; most of a
    // project's values are text.
    const std::type_info& kind = typeid(property);
    if (kind == typeid(DVDTextProperty) || kind == typeid(DVDStringProperty) || kind == typeid(DVDFilenameProperty)) {
        if (_IsPList(stored, false, nullptr) != kPListText) {
            logError(object, key, QStringLiteral("value of the wrong type, default kept"));
            return false;
        }
        if (property.setWithDictValueRepresentation(stored))
            return true;
        logError(object, key, QStringLiteral("value refused, default kept"));
        return false;
    }
    const QVariant before = property.getDictValueRepresentation();
    // A file tells apart text, data, numbers, dates, arrays and dictionaries, nothing finer.
    if (before.isValid() && _IsPList(before, false, nullptr) != _IsPList(stored, false, nullptr)) {
        logError(object, key, QStringLiteral("value of the wrong type, default kept"));
        return false;
    }
    if (property.setWithDictValueRepresentation(stored))
        return true;
    logError(object, key, QStringLiteral("value refused, default kept"));
    if (before.isValid())
        property.setWithDictValueRepresentation(before);
    return false;
}

} // namespace

// ---- Saving ----

QVariantMap Tarnelobject::saveToDictionary() const
{
    QVariantMap dict;
    saveToDictionary(dict);
    return dict;
}

bool Tarnelobject::saveToDictionary(QVariantMap& dict) const
{
    dict.insert(kTarnelobjectSavingClassKey, getClassPersName());
    dict.insert(kTarnelobjectSavingNameKey, getPersName());
    saveClassKeysToDictionary(dict);

    QVariantMap properties;
    const bool folder = isArray();
    if (m_inspectProperties)
        for (uint32_t i = 0; i < m_inspectProperties->count(); ++i) {
            const DVDProperty* p = m_inspectProperties->getItem(i).get();
            // Folders write every property.
            if (p && (folder || !skipProperty(p)))
                p->saveToDictionary(properties);
        }
    dict.insert(kTarnelobjectSavingPropertiesKey, properties);

    if (m_extendedProperties && m_extendedProperties->count() > 0) {
        QVariantMap extended;
        for (uint32_t i = 0; i < m_extendedProperties->count(); ++i)
            if (const DVDProperty* p = m_extendedProperties->getItem(i).get())
                p->saveToDictionary(extended);
        if (!extended.isEmpty())
            dict.insert(kTarnelobjectSavingExtendedKey, extended);
    }
    return getNumChildren() == 0 || saveChildrenToDictionary(dict);
}

bool Tarnelobject::saveChildrenToDictionary(QVariantMap& dict) const
{
    bool ok = true;
    QVariantMap sub;
    for (uint32_t i = 0; i < getNumChildren(); ++i) {
        const Tarnelobject* child = getChildObj(i);
        if (!child)
            continue;
        QVariantMap childDict;
        ok = child->saveToDictionary(childDict) && ok;
        const QString key = child->getPersName();
        if (sub.contains(key)) {
            // A second entry under the same key would replace the first child's data.
            logError(*this, kTarnelobjectSavingSubKey, QStringLiteral("two children named \"%1\"; the child at position %2 was not saved")
                                         .arg(key)
                                         .arg(i));
            ok = false;
            continue;
        }
        sub.insert(key, childDict);
    }
    dict.insert(kTarnelobjectSavingSubKey, sub);
    return ok;
}

bool TarnelobjectArray::saveChildrenToDictionary(QVariantMap& dict) const
{
    bool ok = true;
    QVariantList children;
    for (uint32_t i = 0; i < getNumChildren(); ++i)
        if (const Tarnelobject* child = getChildObj(i)) {
            QVariantMap childDict;
            ok = child->saveToDictionary(childDict) && ok;
            children.append(childDict);
        }
    dict.insert(kTarnelobjectSavingChildrenKey, children);
    return ok;
}

// ---- Loading ----

bool Tarnelobject::loadPropertiesFromDictionary(const QVariant& stored)
{
    if (!stored.isValid())
        return true;
    if (stored.typeId() != QMetaType::QVariantMap) {
        logError(*this, kTarnelobjectSavingPropertiesKey, QStringLiteral("not a dictionary, skipped"));
        return false;
    }
    const QVariantMap entries = stored.toMap();
    const QString nameBefore = getName();
    bool ok = true;
    // The entries some property took, by the address of their key in the map: every entry is
    // usually taken, and then no entry is looked up again.
    std::vector<const QString*> taken;
    taken.reserve(size_t(entries.size()));
    if (m_inspectProperties)
        for (uint32_t i = 0; i < m_inspectProperties->count(); ++i) {
            DVDProperty* p = m_inspectProperties->getItem(i).get();
            if (!p || !p->isPersistent())
                continue;
            const QString key = p->getPersistenceNameNS();
            const auto it = entries.constFind(key);
            if (it != entries.cend())
                taken.push_back(&it.key());
            if (it == entries.cend()) {
                // Only a property that would have written an entry can miss one: saving leaves out
                // what the object skips (a button's or menu's slots of languages the disc lacks).
                if (p->getDictValueRepresentation().isValid() && (isArray() || !skipProperty(p)))
                    logError(*this, key, QStringLiteral("missing, default kept"));
                continue;
            }
            // A value read into a property shared with other objects is read into this one's own copy.
            if (p->isShared())
                p = propertyToChange(kInspectList, i);
            ok = applyEntry(*this, *p, it.value()) && ok;
        }
    std::sort(taken.begin(), taken.end(), std::less<>());
    taken.erase(std::unique(taken.begin(), taken.end()), taken.end());
    if (qsizetype(taken.size()) != entries.size())
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            if (!std::binary_search(taken.begin(), taken.end(), &it.key(), std::less<>()))
                logError(*this, it.key(), QStringLiteral("no such property, ignored"));
    // Only an object in its parent's list has an entry there to rename: a child still being read
    // (free, not yet added) has none, and looking for it cost a search of the whole folder.
    if (getName() != nameBefore && m_Parent &&
        (getObjectStatus() == kStatusDetached || getObjectStatus() == kStatusAttached))
        m_Parent->nameOfChildChanged(getID());
    return ok;
}

bool Tarnelobject::loadExtendedFromDictionary(const QVariant& stored)
{
    if (!stored.isValid())
        return true;
    if (stored.typeId() != QMetaType::QVariantMap) {
        logError(*this, kTarnelobjectSavingExtendedKey, QStringLiteral("not a dictionary, skipped"));
        return false;
    }
    bool ok = true;
    const QVariantMap entries = stored.toMap();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (DVDProperty* existing = getPropertyByNameNS(kExtendedList, it.key())) {
            ok = applyEntry(*this, *existing, it.value()) && ok;
            continue;
        }
        auto p = DVDDictionaryProperty::createDictionaryProperty(getID(), 0, it.key(), it.key(), QVariantMap(), false,
                                                                 true, true);
        if (p && applyEntry(*this, *p, it.value()))
            addProperty(kExtendedList, p);
        else
            ok = false;
    }
    return ok;
}

bool Tarnelobject::loadFromDictionaryAtDepth(const QVariantMap& dict, int depth)
{
    if (depth > kMaxStoredTreeDepth) {
        logError(*this, kTarnelobjectSavingPropertiesKey, QStringLiteral("object tree nested too deep, skipped"));
        return false;
    }
    bool ok = loadPropertiesFromDictionary(dict.value(kTarnelobjectSavingPropertiesKey));
    ok = loadExtendedFromDictionary(dict.value(kTarnelobjectSavingExtendedKey)) && ok;
    return loadChildrenFromDictionary(dict, depth) && ok;
}

bool Tarnelobject::loadChildrenFromDictionary(const QVariantMap& dict, int depth)
{
    const auto found = dict.constFind(kTarnelobjectSavingSubKey);
    if (found == dict.cend())
        return true;
    if (found->typeId() != QMetaType::QVariantMap) {
        logError(*this, kTarnelobjectSavingSubKey, QStringLiteral("not a dictionary, skipped"));
        return false;
    }
    const QVariantMap sub = found->toMap();
    bool ok = true;
    for (uint32_t i = 0; i < getNumChildren(); ++i) {
        Tarnelobject* child = getChildObj(i);
        if (!child)
            continue;
        const auto entry = sub.constFind(child->getPersName());
        if (entry == sub.cend())
            continue;
        if (entry->typeId() != QMetaType::QVariantMap) {
            logError(*this, kTarnelobjectSavingSubKey + QStringLiteral("/") + entry.key(), QStringLiteral("not a dictionary, skipped"));
            ok = false;
            continue;
        }
        ok = child->loadFromDictionaryAtDepth(entry->toMap(), depth + 1) && ok;
    }
    return ok;
}

bool TarnelobjectArray::loadChildrenFromDictionary(const QVariantMap& dict, int depth)
{
    const auto found = dict.constFind(kTarnelobjectSavingChildrenKey);
    if (found == dict.cend())
        return true;
    if (found->typeId() != QMetaType::QVariantList) {
        logError(*this, kTarnelobjectSavingChildrenKey, QStringLiteral("not an array, skipped"));
        return false;
    }
    bool ok = true;
    const QVariantList children = found->toList();
    for (int i = 0; i < children.size(); ++i) {
        if (children[i].typeId() != QMetaType::QVariantMap) {
            logError(*this, kTarnelobjectSavingChildrenKey + QStringLiteral("/%1").arg(i), QStringLiteral("not a dictionary, skipped"));
            ok = false;
            continue;
        }
        const std::shared_ptr<Tarnelobject> child = createChild(nullptr);
        if (!child) {
            logError(*this, kTarnelobjectSavingChildrenKey + QStringLiteral("/%1").arg(i), QStringLiteral("no child could be made"));
            ok = false;
            continue;
        }
        ok = child->loadFromDictionaryAtDepth(children[i].toMap(), depth + 1) && ok;
        addCreatedChild(child);
    }
    return ok;
}

// ---- Post-processing ----

namespace {

bool isContentFolder(int32_t classID)
{
    return classID == eDVDAssetFolder_CLASSID || classID == eDVDScriptFolder_CLASSID ||
           classID == eDVDMenuContainer_CLASSID || classID == eDVDTrackFolder_CLASSID ||
           classID == eDVDSlideShowFolder_CLASSID;
}

QString diskProgressText(const char* key)
{
    static Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
    return bundle.localizedString(QString::fromLatin1(key), QStringLiteral(""), QStringLiteral("ErrorMessages"));
}

// The reporting context's answer; true (go on) when nobody reports.
bool reportProgress(uint32_t value)
{
    if (auto context = OZR::theContext(); context && context->progressReporter()->appProgressReporter())
        return context->progressReporter()->setProgress(value);
    return true;
}

void reportProgressText2(const QString& text)
{
    if (auto context = OZR::theContext())
        context->progressReporter()->setProgressText2(text);
}

} // namespace

bool Tarnelobject::postProcess()
{
    const uint32_t n = getNumChildren();
    Tarnelobject* disk = (getClassID() == eDVDDisk_CLASSID || (m_Parent && m_Parent->getClassID() == eDVDDisk_CLASSID))
                             ? getDVDDisk()
                             : nullptr;
    auto* progress = dynamic_cast<DVDPostProcessProgressP*>(disk);

    if (progress && disk == this) {
        // The last fifth of a load, shared by the content folders in proportion to their children.
        progress->setMinProgress(800);
        progress->setMaxProgress(1000);
        uint64_t total = 0;
        for (uint32_t i = 0; i < n; ++i)
            if (const Tarnelobject* c = getChildObj(i); c && isContentFolder(c->getClassID()))
                total += c->getNumChildren();
        uint32_t mark = 800;
        for (uint32_t i = 0; i < n; ++i) {
            Tarnelobject* child = getChildObj(i);
            if (!child)
                continue;
            uint32_t end = mark;
            if (total > 0 && isContentFolder(child->getClassID()))
                end = uint32_t(mark + uint64_t(child->getNumChildren()) * 200 / total);
            progress->setMinProgress(mark);
            progress->setMaxProgress(end);
            mark = end;
            if (i == 0)
                reportProgressText2(diskProgressText("InitializeAssets"));
            else if (i == 1)
                reportProgressText2(diskProgressText("MakeConnections"));
            child->postProcess();
        }
    } else if (progress && m_Parent == disk && isContentFolder(getClassID())) {
        const uint32_t base = progress->getMinProgress();
        const uint32_t range = progress->getMaxProgress() > base ? progress->getMaxProgress() - base : 0;
        const uint64_t step = n ? uint64_t(range) * 1000 / n : 0;
        uint64_t sum = 0;
        for (uint32_t i = 0; i < n; ++i) {
            if (Tarnelobject* child = getChildObj(i))
                child->postProcess();
            if (step == 0)
                continue;
            sum += step;
            if (!reportProgress(uint32_t(sum / 1000 + base))) {
                progress->cancelPostProcess();
                return false;
            }
        }
    } else {
        for (uint32_t i = 0; i < n; ++i)
            if (Tarnelobject* child = getChildObj(i))
                child->postProcess();
    }

    if (m_inspectProperties)
        for (uint32_t i = 0; i < m_inspectProperties->count(); ++i)
            if (DVDProperty* p = m_inspectProperties->getItem(i).get())
                p->postProcess();
    checkValidity();
    return true;
}

// ---- Item descriptions ----

bool Tarnelobject::saveItemDescriptionTo(const QString& path, QString* error) const
{
    if (path.isEmpty())
        return false;
    return DVDSerializeItemdescription::serializeRootObject(this, path, error);
}

std::shared_ptr<Tarnelobject> TarnelobjectArray::loadItemDescriptionFrom(const QString& path, QString* error)
{
    if (path.isEmpty())
        return nullptr;
    return DVDSerializeItemdescription::deserializeRootObjectFromFile(path, this, error);
}

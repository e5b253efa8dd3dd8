#include "DataObjects/DVDCachedChoiceList.h"

#include "CoreUtils/PMR/Extensions/Paneloft/PMRRunLoopReporter.h"
#include "CoreUtils/PMR/PMR.h"
#include "CoreUtils/PMR/PMRInstrument.h"
#include "DataObjects/DVDChoiceListSources.h"
#include "DataObjects/DVDHierarchicalChoiceList.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Tarnelobject.h"
#include "Runtime/Bundle.h"

#include <QMap>
#include <algorithm>
#include <new>

namespace {

// The counters of one event-loop turn and the reporter that resets and logs them.
class CacheStatistics : public PMRRunLoopReporterDelegate {
public:
    static CacheStatistics& shared()
    {
        static CacheStatistics statistics;
        return statistics;
    }

    void pmrRunLoopDidBegin() override { counters = {}; }
    void pmrRunLoopDidEnd() override
    {
        PMRInstrument* instrument = pmrContext_cppInstrument(QStringLiteral("DVDCachedChoiceLists"));
        if (!instrument)
            return;
        const QString unit = QStringLiteral("(Count)");
        if (counters.findMisses)
            instrument->doLog(QStringLiteral("Find Value - Cache Misses / RunLoop Cycle"), counters.findMisses, unit);
        if (counters.countMisses)
            instrument->doLog(QStringLiteral("NumItems - Cache Misses / RunLoop Cycle"), counters.countMisses, unit);
        if (counters.namesRebuilt)
            instrument->doLog(QStringLiteral("PName Cache Items Rebuilt / RunLoop Cycle"), counters.namesRebuilt,
                              unit);
    }

    DVDCachedChoiceList::TurnCounters counters;

private:
    CacheStatistics() : reporter(this) {}
    PMRRunLoopReporter reporter;
};

DVDCachedChoiceList::TurnCounters& counters()
{
    return CacheStatistics::shared().counters;
}

} // namespace

std::vector<int32_t> DVDTargetChangeTypesForAssetType(int32_t assetType)
{
    switch (assetType) {
    case kDVDAssetTypeVideo: return {kTargetChangeVideoAssets};
    case kDVDAssetTypeAudio: return {kTargetChangeAudioAssets};
    case kDVDAssetTypePicture: return {kTargetChangeStillAssets};
    case kDVDAssetTypePatch: return {kTargetChangePatches};
    case 0:
    case kDVDAssetTypeFolder: return {kTargetChangeVideoAssets, kTargetChangeAudioAssets, kTargetChangeStillAssets};
    default: return {};
    }
}

// ---- DVDCachedChoiceList ----

DVDCachedChoiceList::DVDCachedChoiceList(std::shared_ptr<DVDChoiceList> list) : m_choicelist(std::move(list))
{
    if (!m_choicelist)
        m_choicelist = std::make_shared<DVDChoiceList>();
}

DVDCachedChoiceList::~DVDCachedChoiceList() = default;

std::shared_ptr<DVDCachedChoiceList> DVDCachedChoiceList::createDVDCachedChoiceList(std::shared_ptr<DVDChoiceList> list)
{
    return std::make_shared<DVDCachedChoiceList>(std::move(list));
}

std::shared_ptr<DVDCachedChoiceList> DVDCachedChoiceList::createDVDCachedChoiceList(
    std::shared_ptr<DVDChoiceList> list, DVDProject* project, std::initializer_list<int32_t> types)
{
    auto cached = createDVDCachedChoiceList(std::move(list));
    if (project)
        for (int32_t type : types)
            project->registerForTargetChange(cached, type);
    return cached;
}

DVDCachedChoiceList::TurnCounters DVDCachedChoiceList::turnCounters()
{
    return counters();
}

void DVDCachedChoiceList::setDefaultListNr(uint32_t nr)
{
    DVDChoiceList::setDefaultListNr(nr);
    m_choicelist->setDefaultListNr(nr);
}

void DVDCachedChoiceList::cacheNumItems(bool on)
{
    if (on == m_cacheNumItems)
        return;
    m_cacheNumItems = on;
    m_numItemsCached = false;
}

void DVDCachedChoiceList::cacheFindValue(bool on)
{
    if (on == bool(m_findValueCache))
        return;
    if (!on) {
        m_findValueCache.reset();
        return;
    }
    // Without memory the list simply stays uncached.
    m_findValueCache.reset(new (std::nothrow) FindSlot[kFindCacheSlots]);
}

void DVDCachedChoiceList::cachePName(bool on)
{
    if (on == bool(m_choiceDict))
        return;
    if (on)
        m_choiceDict = std::make_unique<QHash<QString, uint32_t>>();
    else
        m_choiceDict.reset();
}

void DVDCachedChoiceList::resetNumItemsCache()
{
    m_numItemsCached = false;
}

void DVDCachedChoiceList::resetFindValueCache()
{
    if (m_findValueCache)
        std::fill(m_findValueCache.get(), m_findValueCache.get() + kFindCacheSlots, FindSlot());
}

void DVDCachedChoiceList::resetCache()
{
    resetNumItemsCache();
    resetFindValueCache();
    if (m_choiceDict)
        m_choiceDict->clear();
}

uint32_t DVDCachedChoiceList::getNumItems() const
{
    if (!m_cacheNumItems)
        return m_choicelist->getNumItems();
    if (!m_numItemsCached) {
        numItems_cache = m_choicelist->getNumItems();
        m_numItemsCached = true;
        ++counters().countMisses;
    } else {
        ++counters().countHits;
    }
    return numItems_cache;
}

uint32_t DVDCachedChoiceList::firstIndexOf(uint64_t value) const
{
    FindSlot& slot = m_findValueCache[value % kFindCacheSlots];
    if (!slot.used || slot.key != value) {
        slot.used = true;
        slot.key = value;
        slot.first = m_choicelist->findValue(value, 0);
        ++counters().findMisses;
    } else {
        ++counters().findHits;
    }
    return slot.first;
}

uint32_t DVDCachedChoiceList::findValue(uint64_t value, uint32_t start) const
{
    if (!m_findValueCache)
        return m_choicelist->findValue(value, start);
    const uint32_t first = firstIndexOf(value);
    // Not in the list at all, or its first place lies within the search: the remembered answer.
    if (first == POS_NOTFOUND || first >= start)
        return first;
    return m_choicelist->findValue(value, start);
}

bool DVDCachedChoiceList::valueIsInList(uint64_t value) const
{
    // A value the list shows is in it; lists may also accept values they do not show.
    if (m_findValueCache && firstIndexOf(value) != POS_NOTFOUND)
        return true;
    return m_choicelist->valueIsInList(value);
}

void DVDCachedChoiceList::reloadDictFromList()
{
    if (!m_choiceDict)
        return;
    // An emptied list must not keep the names it had.
    m_choiceDict->clear();
    const uint32_t n = getNumItems();
    for (uint32_t i = 0; i < n; ++i) {
        const QString name = m_choicelist->getPName(i);
        // The first item of a name is what a search from the start finds.
        if (!name.isNull() && !m_choiceDict->contains(name))
            m_choiceDict->insert(name, i);
    }
    counters().namesRebuilt += n;
}

uint32_t DVDCachedChoiceList::findPName(const QString& name, uint32_t start, bool ignoringCase) const
{
    if (!m_choiceDict || ignoringCase)
        return m_choicelist->findPName(name, start, ignoringCase);
    if (name.isNull())
        return POS_NOTFOUND;
    if (m_choiceDict->isEmpty())
        const_cast<DVDCachedChoiceList*>(this)->reloadDictFromList();
    const auto it = m_choiceDict->constFind(name);
    if (it == m_choiceDict->cend())
        return POS_NOTFOUND;
    if (it.value() >= start)
        return it.value();
    return m_choicelist->findPName(name, start, false);
}

// ---- The registry ----

void DVDCachedChoiceListRegistry::registerForTargetChange(const std::shared_ptr<DVDCachedChoiceList>& list,
                                                          int32_t type)
{
    if (list && type >= 0 && type < kTargetChangeTypeCount)
        m_lists[type].push_back(list);
}

void DVDCachedChoiceListRegistry::triggerTargetChange(int32_t type)
{
    if (type < 0 || type >= kTargetChangeTypeCount)
        return;
    for (const auto& list : m_lists[type])
        list->resetCache();
}

void DVDCachedChoiceListRegistry::activateAll()
{
    for (const auto& lists : m_lists)
        for (const auto& list : lists) {
            list->cacheNumItems(true);
            list->cacheFindValue(true);
            list->cachePName(true);
        }
}

void DVDCachedChoiceListRegistry::reloadAllPNameCaches()
{
    for (const auto& lists : m_lists)
        for (const auto& list : lists)
            list->reloadDictFromList();
}

const std::vector<std::shared_ptr<DVDCachedChoiceList>>& DVDCachedChoiceListRegistry::listsForType(int32_t type) const
{
    static const std::vector<std::shared_ptr<DVDCachedChoiceList>> none;
    return type >= 0 && type < kTargetChangeTypeCount ? m_lists[type] : none;
}

// ---- DVDConstHChoiceList ----

namespace {

// A constant list over entries it owns (the names are localised already).
struct OwnedEntries {
    std::vector<QByteArray> texts;
    std::vector<SChoiceList> entries;
};

class OwnedConstChoiceList : private OwnedEntries, public DVDConstChoiceList {
public:
    explicit OwnedConstChoiceList(OwnedEntries&& owned)
        : OwnedEntries(std::move(owned)), DVDConstChoiceList(OwnedEntries::entries.data(), true)
    {
    }
};

struct HEntry {
    const SChoiceList* source;
    QString name;
};

// Inserted after the last entry whose name is not greater (case-insensitively): ascending, with
// equal names in table order.
void sortIn(std::vector<HEntry>& entries, HEntry entry)
{
    auto at = std::upper_bound(entries.begin(), entries.end(), entry, [](const HEntry& a, const HEntry& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    entries.insert(at, std::move(entry));
}

std::shared_ptr<DVDChoiceList> makeList(const std::vector<HEntry>& group)
{
    OwnedEntries owned;
    owned.texts.reserve(group.size() * 2);
    for (const HEntry& e : group) {
        owned.texts.push_back(e.name.toUtf8());
        owned.texts.push_back(QByteArray(e.source->pname ? e.source->pname : ""));
    }
    for (size_t i = 0; i < group.size(); ++i) {
        const SChoiceList* s = group[i].source;
        owned.entries.push_back({s->value, owned.texts[2 * i].constData(),
                                 s->pname ? owned.texts[2 * i + 1].constData() : nullptr, s->icon});
    }
    owned.entries.push_back({0, nullptr, nullptr, 0});
    return std::make_shared<OwnedConstChoiceList>(std::move(owned));
}

QString constCLText(const QString& key)
{
    static Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
    const QString text = bundle.localizedString(key, QStringLiteral(""), QStringLiteral("ConstCLData"));
    return text.isEmpty() ? key : text;
}

} // namespace

DVDConstHChoiceList::DVDConstHChoiceList(const SChoiceList* table) : DVDConstHChoiceList(table, constCLText) {}

DVDConstHChoiceList::DVDConstHChoiceList(const SChoiceList* table, const std::function<QString(const QString&)>& lookup)
    : DVDCompChoiceList(buildParts(table, lookup), false)
{
}

std::vector<DVDChoiceListPtr> DVDConstHChoiceList::buildParts(const SChoiceList* table,
                                                              const std::function<QString(const QString&)>& lookup)
{
    // Categories by case-insensitive name; a QMap on the folded name keeps that order.
    QMap<QString, std::pair<QString, std::vector<HEntry>>> categories;
    std::vector<HEntry> uncategorised;
    for (const SChoiceList* e = table; e && e->name; ++e) {
        const QString text = lookup(QString::fromUtf8(e->name));
        const QStringList parts = text.split(QLatin1Char(':'));
        if (parts.size() == 2 && !parts[0].isEmpty()) {
            auto& category = categories[parts[0].toCaseFolded()];
            if (category.first.isEmpty())
                category.first = parts[0];
            sortIn(category.second, {e, parts[1]});
        } else {
            sortIn(uncategorised, {e, text});
        }
    }
    std::vector<DVDChoiceListPtr> parts;
    for (const auto& category : categories) // values: (name as first spelt, entries)
        parts.push_back(DVDHierarchicalChoiceList::create(category.first, category.first, makeList(category.second)));
    if (!uncategorised.empty())
        parts.push_back(makeList(uncategorised));
    return parts;
}

// ---- Transitions ----

namespace {
DVDTransitionSource* gTransitionSource = nullptr;
}

DVDTransitionSource* DVDTransitionSource::sharedSource()
{
    return gTransitionSource;
}

void DVDTransitionSource::setSharedSource(DVDTransitionSource* source)
{
    gTransitionSource = source;
}

bool DVDTransitionCL::discIsNTSC() const
{
    const Tarnelobject* disk = m_Project ? m_Project->getDVDDisk() : nullptr;
    const auto* standard = dynamic_cast<const DVDVideoStandardP*>(disk);
    return standard && standard->isNTSC();
}

void DVDTransitionCL::releaseArray() const
{
    _constChoiceList.clear();
    _built = false;
}

void DVDTransitionCL::buildChoiceList() const
{
    const bool ntsc = discIsNTSC();
    if (_built && _isNTSC == ntsc)
        return;
    releaseArray();
    _isNTSC = ntsc;
    _built = true;
    const DVDTransitionSource* source = DVDTransitionSource::sharedSource();
    if (!source)
        return;
    const QStringList keys = source->arrayOfTransitionKeys(ntsc);
    _constChoiceList.reserve(keys.size());
    for (qsizetype k = 0; k < keys.size(); ++k) {
        const QString localized = source->localizedNameForKey(keys[k]);
        _constChoiceList.push_back(
            {kFirstTransitionValue + uint64_t(k), localized.isEmpty() ? keys[k] : localized, keys[k]});
    }
}

uint32_t DVDTransitionCL::getNumItems() const
{
    buildChoiceList();
    return uint32_t(_constChoiceList.size());
}

QString DVDTransitionCL::getItemName(uint32_t index) const
{
    buildChoiceList();
    DVDModelAssert(index < _constChoiceList.size(), "DVDTransitionCL");
    return index < _constChoiceList.size() ? _constChoiceList[index].name : QString();
}

QString DVDTransitionCL::getPName(uint32_t index) const
{
    buildChoiceList();
    DVDModelAssert(index < _constChoiceList.size(), "DVDTransitionCL");
    return index < _constChoiceList.size() ? _constChoiceList[index].pname : QString();
}

uint64_t DVDTransitionCL::getItemValue(uint32_t index) const
{
    buildChoiceList();
    DVDModelAssert(index < _constChoiceList.size(), "DVDTransitionCL");
    return index < _constChoiceList.size() ? _constChoiceList[index].value : 0;
}

#include "DataObjects/Serialize/DVDDataObjectTreeBuilder.h"

#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDLoadDamage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDPostProcessProgress.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/OZRContext.h"
#include "DataObjects/OZRProgressReporter.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/TarnelobjectArray.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"

#include <QHash>

namespace {

constexpr const char* kDVDDataObjectTreeBuilderSource = "DataObjects/Serialize/DVDDataObjectTreeBuilder";
const QString kPropertiesKey = QStringLiteral("Properties");
const QString kExtendedKey = QStringLiteral("Extended");
const QString kSubKey = QStringLiteral("Sub");
const QString kSubArrKey = QStringLiteral("SubArr");
const QString kChildrenKey = QStringLiteral("Children");
const QString kClassKey = QStringLiteral("Class");
const QString kNameKey = QStringLiteral("Name");
const QString kAssetFileTypeKey = QStringLiteral("AssetFileType");
const QString kLayerNamesKey = QStringLiteral("LayerNames");

// The project's disc class unless a caller installed another maker.
DVDDataObjectTreeBuilder::DiskMaker& diskMaker()
{
    static DVDDataObjectTreeBuilder::DiskMaker maker;
    return maker;
}

std::shared_ptr<Tarnelobject> makeDisk(DVDProject* project)
{
    if (diskMaker())
        return diskMaker()(project);
    return DVDDisk::createDVDDiskNoLanguage(project, QString());
}

QHash<QString, DVDDataObjectConverterRegistry::Maker>& converterMakers()
{
    static QHash<QString, DVDDataObjectConverterRegistry::Maker> makers;
    return makers;
}

void logSkipped(const Tarnelobject* object, const QString& key, const QString& what)
{
    TSLog(QStringLiteral("DVDObjectDictionary"), 0, QStringLiteral("%@ \"%@\", key \"%@\": %@"),
          object ? object->getClassPersName() : QStringLiteral("-"), object ? object->getName() : QString(), key, what);
    DVDLoadDamage::note(object, key, what);
}

// The entry as a record; none when it is missing or not a dictionary.
const QVariantMap* asRecord(const QVariant& value, QVariantMap& storage)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return nullptr;
    storage = value.toMap();
    return &storage;
}

QVariant entry(const QVariantMap* record, const QString& key) { return record ? record->value(key) : QVariant(); }

std::shared_ptr<OZRAppProgressReporter> appReporter()
{
    auto context = OZR::theContext();
    return context ? context->progressReporter()->appProgressReporter() : nullptr;
}

// Nested deeper than this the stored tree is not followed (a hostile file must not exhaust the stack).
constexpr int kMaxDepth = Tarnelobject::kMaxStoredTreeDepth;

} // namespace

std::shared_ptr<Tarnelobject> DVDBuilderAdditions::builderBuildChildForParent(DVDDataObjectTreeBuilder& builder,
                                                                              const QVariantMap* record)
{
    return builder.buildChildForTarnelobjectArray(dynamic_cast<TarnelobjectArray*>(this), record, false);
}

// ---- Converters ----

DVDDataObjectTreeBuilder::DVDDataObjectTreeBuilder(uint32_t version) : m_version(version) { _initConverters(); }

DVDDataObjectTreeBuilder::~DVDDataObjectTreeBuilder() { _clearConverters(); }

void DVDDataObjectTreeBuilder::_clearConverters() { m_converters.clear(); }

void DVDDataObjectTreeBuilder::_addConverterDelegate(std::unique_ptr<DVDDataObjectConverting> converter)
{
    if (converter)
        m_converters.push_back(std::move(converter));
}

void DVDDataObjectTreeBuilder::addRegisteredConverters(const QStringList& names)
{
    for (const QString& name : names) {
        if (auto converter = DVDDataObjectConverterRegistry::make(name))
            _addConverterDelegate(std::move(converter));
        else
            m_missing << name;
    }
}

void DVDDataObjectTreeBuilder::preBuild()
{
    for (auto& c : m_converters)
        c->preBuild();
}

void DVDDataObjectTreeBuilder::postBuild()
{
    for (auto& c : m_converters)
        c->postBuild();
}

QVariant DVDDataObjectTreeBuilder::preApplyProperties(Tarnelobject* object, const QVariant& properties)
{
    QVariant current = properties;
    for (auto& c : m_converters)
        if (c->handlesObject(object))
            current = c->preApplyProperties(object, current);
    return current;
}

void DVDDataObjectTreeBuilder::postApplyProperties(Tarnelobject* object)
{
    for (auto& c : m_converters)
        if (c->handlesObject(object))
            c->postApplyProperties(object);
}

// ---- Progress ----

uint32_t DVDDataObjectTreeBuilder::getMinProgress() const
{
    const auto* band = dynamic_cast<const DVDPostProcessProgressP*>(m_disk);
    return band ? band->getMinProgress() : m_minProgress;
}

uint32_t DVDDataObjectTreeBuilder::getMaxProgress() const
{
    const auto* band = dynamic_cast<const DVDPostProcessProgressP*>(m_disk);
    return band ? band->getMaxProgress() : m_maxProgress;
}

void DVDDataObjectTreeBuilder::setProgressBand(uint32_t min, uint32_t max)
{
    if (auto* band = dynamic_cast<DVDPostProcessProgressP*>(m_disk)) {
        band->setMinProgress(min);
        band->setMaxProgress(max);
    }
    m_minProgress = min;
    m_maxProgress = max;
}

bool DVDDataObjectTreeBuilder::reportProgress(uint32_t value)
{
    const auto reporter = appReporter();
    if (reporter && !OZR::theContext()->progressReporter()->setProgress(value)) {
        m_canceled = true;
        return false;
    }
    return true;
}

bool DVDDataObjectTreeBuilder::reportText(const QString& key)
{
    if (!appReporter())
        return true;
    const QString text = Platform::Bundle::named(QStringLiteral("Tarnel"))
                             .localizedString(key, QStringLiteral(""), QStringLiteral("ErrorMessages"));
    if (!OZR::theContext()->progressReporter()->setProgressText2(text)) {
        m_canceled = true;
        return false;
    }
    return true;
}

void DVDDataObjectTreeBuilder::_setProgressTextForObject(const Tarnelobject* object)
{
    if (!object)
        return;
    switch (object->getClassID()) {
    case eDVDTrackFolder_CLASSID: reportText(QStringLiteral("LoadTracks")); break;
    case eDVDSlideShowFolder_CLASSID: reportText(QStringLiteral("LoadSlideshows")); break;
    case eDVDMenuContainer_CLASSID: reportText(QStringLiteral("LoadMenus")); break;
    case eDVDScriptFolder_CLASSID: reportText(QStringLiteral("LoadScripts")); break;
    case eDVDAssetFolder_CLASSID: reportText(QStringLiteral("LoadAssets")); break;
    default: break;
    }
}

// ---- Dispatch ----

void DVDDataObjectTreeBuilder::setDiskMaker(DiskMaker maker) { diskMaker() = std::move(maker); }

std::shared_ptr<Tarnelobject> DVDDataObjectTreeBuilder::buildIntoProject(const QVariantMap& diskRecord,
                                                                         DVDProject* project)
{
    Tarnelobject::beginMeasureInstances();
    std::shared_ptr<Tarnelobject> disk = makeDisk(project);
    if (disk)
        buildObject(disk.get(), &diskRecord);
    Tarnelobject::endMeasureInstances();
    return disk;
}

std::shared_ptr<Tarnelobject> DVDDataObjectTreeBuilder::buildIntoArray(const QVariantMap& record, Tarnelobject* folder)
{
    return buildChildForParent(folder, &record);
}

void DVDDataObjectTreeBuilder::buildObject(Tarnelobject* object, const QVariantMap* record)
{
    if (!object) {
        DVDModelAssertText("buildObject", kDVDDataObjectTreeBuilderSource);
        return;
    }
    if (m_depth >= kMaxDepth) {
        logSkipped(object, kSubKey, QStringLiteral("object tree nested too deep, defaults kept"));
        return;
    }
    ++m_depth;
    if (auto* own = dynamic_cast<DVDBuilderAdditions*>(object))
        own->builderBuildObject(*this, record);
    else if (dynamic_cast<DVDBuildableAssetFolderP*>(object))
        buildDVDAssetArray(object, record);
    else if (dynamic_cast<DVDBuildableRegisterP*>(object))
        buildDVDRegister(object, record);
    else if (dynamic_cast<DVDBuildablePictureP*>(object))
        buildDVDPictureAsset(object, record);
    else if (object->getClassID() == eDVDDisk_CLASSID)
        buildDVDDisk(object, record);
    else if (object->isArray())
        buildTarnelobjectArray(object, record);
    else
        buildTarnelobject(object, record);
    --m_depth;
}

std::shared_ptr<Tarnelobject> DVDDataObjectTreeBuilder::buildChildForParent(Tarnelobject* folder,
                                                                            const QVariantMap* record)
{
    if (auto* own = dynamic_cast<DVDBuilderAdditions*>(folder))
        return own->builderBuildChildForParent(*this, record);
    if (dynamic_cast<DVDBuildableAssetFolderP*>(folder))
        return buildChildForDVDAssetArray(folder, record);
    auto* array = dynamic_cast<TarnelobjectArray*>(folder);
    if (!array) {
        DVDModelAssertText("buildChildForParent", kDVDDataObjectTreeBuilderSource);
        return nullptr;
    }
    return buildChildForTarnelobjectArray(array, record, dynamic_cast<DVDBuildAddsChildFirstP*>(folder) != nullptr);
}

// ---- Steps ----

void DVDDataObjectTreeBuilder::buildProperties(Tarnelobject* object, const QVariantMap* record)
{
    const QVariant props = preApplyProperties(object, entry(record, kPropertiesKey));
    if (props.typeId() == QMetaType::QVariantMap)
        object->loadPropertiesFromDictionary(props);
    else if (props.isValid())
        logSkipped(object, kPropertiesKey, QStringLiteral("not a dictionary, defaults kept"));
    const QVariant extended = entry(record, kExtendedKey);
    if (extended.isValid())
        object->loadExtendedFromDictionary(extended);
    postApplyProperties(object);
}

void DVDDataObjectTreeBuilder::buildTarnelobject(Tarnelobject* object, const QVariantMap* record)
{
    buildProperties(object, record);
    const QVariant sub = entry(record, kSubKey);
    if (sub.typeId() != QMetaType::QVariantMap) {
        if (sub.isValid())
            logSkipped(object, kSubKey, QStringLiteral("not a dictionary, children keep their defaults"));
        return;
    }
    const QVariantMap children = sub.toMap();
    for (uint32_t i = 0; i < object->getNumChildren(); ++i) {
        Tarnelobject* child = object->getChildObj(i);
        if (!child)
            continue;
        QVariantMap storage;
        buildObject(child, asRecord(children.value(child->getPersName()), storage));
    }
}

void DVDDataObjectTreeBuilder::buildTarnelobjectArray(Tarnelobject* folder, const QVariantMap* record)
{
    const Tarnelobject* parent = folder->getParent();
    bool reporting = parent && parent->getClassID() == eDVDDisk_CLASSID;
    const uint32_t min = getMinProgress();
    const uint32_t max = getMaxProgress();
    buildProperties(folder, record);
    const QVariant stored = entry(record, kChildrenKey);
    if (stored.typeId() != QMetaType::QVariantList) {
        if (stored.isValid())
            logSkipped(folder, kChildrenKey, QStringLiteral("not an array, no children built"));
        return;
    }
    const QVariantList children = stored.toList();
    if (children.isEmpty())
        return;
    const uint64_t step = max > min ? uint64_t(max - min) * 1000 / uint64_t(children.size()) : 0;
    reporting = reporting && step != 0;
    uint64_t sum = 0;
    for (qsizetype i = 0; i < children.size(); ++i) {
        QVariantMap storage;
        if (const QVariantMap* child = asRecord(children[i], storage))
            buildChildForParent(folder, child);
        else
            logSkipped(folder, kChildrenKey + QStringLiteral("/%1").arg(i), QStringLiteral("not a dictionary, skipped"));
        sum += step;
        if (reporting && !reportProgress(uint32_t(min + sum / 1000)))
            return;
        if (m_canceled)
            return;
    }
}

std::shared_ptr<Tarnelobject> DVDDataObjectTreeBuilder::buildChildForTarnelobjectArray(TarnelobjectArray* folder,
                                                                                       const QVariantMap* record,
                                                                                       bool addFirst)
{
    if (!folder || !record)
        return nullptr;
    std::shared_ptr<Tarnelobject> child = folder->createChild(nullptr);
    if (!child) {
        logSkipped(folder, kChildrenKey, QStringLiteral("the folder made no child"));
        return nullptr;
    }
    if (addFirst) {
        folder->addCreatedChild(child);
        buildObject(child.get(), record);
    } else {
        buildObject(child.get(), record);
    }
    if (const QString reason = folder->reasonToLeaveOutLoadedChild(*child); !reason.isEmpty()) {
        logSkipped(folder, kChildrenKey, QStringLiteral("\"%1\" left out: %2").arg(child->getName(), reason));
        if (addFirst)
            folder->takeOutChildAtPos(folder->findChildByOID(child->getID()));
        child->deleteRecursive();
        return nullptr;
    }
    if (!addFirst)
        folder->addCreatedChild(child);
    return child;
}

std::shared_ptr<Tarnelobject> DVDDataObjectTreeBuilder::buildChildForDVDAssetArray(Tarnelobject* folder,
                                                                                   const QVariantMap* record)
{
    auto* assets = dynamic_cast<DVDBuildableAssetFolderP*>(folder);
    auto* array = dynamic_cast<TarnelobjectArray*>(folder);
    if (!assets || !array || !record)
        return nullptr;
    if (!record->contains(kClassKey) || !record->contains(kNameKey)) {
        logSkipped(folder, kChildrenKey, QStringLiteral("an entry without \"Class\" or \"Name\", skipped"));
        return nullptr;
    }
    const QString name = record->value(kNameKey).toString();
    std::shared_ptr<Tarnelobject> child;
    if (record->value(kClassKey).toString().compare(persistentClassNameForClassID(eDVDAssetFolder_CLASSID),
                                                    Qt::CaseInsensitive) == 0)
        child = assets->createSubFolder(name);
    else if (record->contains(kAssetFileTypeKey))
        child = assets->createChildAssetWithFormat(record->value(kAssetFileTypeKey).toString(), name);
    if (!child) {
        logSkipped(folder, kChildrenKey, QStringLiteral("no asset could be made for \"%1\", skipped").arg(name));
        return nullptr;
    }
    buildObject(child.get(), record);
    array->addCreatedChild(child);
    return child;
}

void DVDDataObjectTreeBuilder::buildDVDAssetArray(Tarnelobject* folder, const QVariantMap* record)
{
    auto* assets = dynamic_cast<DVDBuildableAssetFolderP*>(folder);
    const uint32_t a = getMinProgress();
    const uint32_t b = getMaxProgress();
    const bool reporting = b > a && b - a > 10;
    buildProperties(folder, record);
    if (!assets)
        return;

    // The top folder fills its fixed sub-folders; the main, project shape and patch folders make
    // children; the stock and user folders keep only their properties.
    const int32_t type = assets->getFolderType();
    const bool fixed = type == 0;
    if (!fixed && type != 1 && type != 4 && type != 7)
        return;
    QVariantMap sub;
    QVariantList list;
    uint32_t n = 0;
    if (fixed) {
        const QVariant stored = entry(record, kSubKey);
        if (stored.typeId() != QMetaType::QVariantMap) {
            if (stored.isValid())
                logSkipped(folder, kSubKey, QStringLiteral("not a dictionary, children keep their defaults"));
            return;
        }
        sub = stored.toMap();
        n = folder->getNumChildren();
    } else {
        const QVariant stored = entry(record, kChildrenKey);
        if (stored.typeId() != QMetaType::QVariantList) {
            if (stored.isValid())
                logSkipped(folder, kChildrenKey, QStringLiteral("not an array, no children built"));
            return;
        }
        list = stored.toList();
        n = uint32_t(list.size());
    }
    if (n == 0)
        return;
    const uint64_t g = uint64_t(b > a ? b - a : 0) * 1000 / n;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t bandMax = uint32_t(a + (uint64_t(i) + 1) * g / 1000);
        setProgressBand(uint32_t(a + uint64_t(i) * g / 1000), bandMax);
        QVariantMap storage;
        if (fixed) {
            if (Tarnelobject* child = folder->getChildObj(i))
                buildObject(child, asRecord(sub.value(child->getPersName()), storage));
        } else if (const QVariantMap* child = asRecord(list[i], storage)) {
            buildChildForDVDAssetArray(folder, child);
        } else {
            logSkipped(folder, kChildrenKey + QStringLiteral("/%1").arg(i), QStringLiteral("not a dictionary, skipped"));
        }
        if ((reporting && !reportProgress(bandMax)) || m_canceled)
            return; // the band stays where the cancel found it
    }
    setProgressBand(a, b);
}

void DVDDataObjectTreeBuilder::buildDVDPictureAsset(Tarnelobject* asset, const QVariantMap* record)
{
    const QVariant names = entry(record, kLayerNamesKey);
    if (auto* picture = dynamic_cast<DVDBuildablePictureP*>(asset); picture && names.typeId() == QMetaType::QVariantList)
        picture->setLayerNames(names.toStringList());
    buildTarnelobject(asset, record);
}

void DVDDataObjectTreeBuilder::buildDVDDisk(Tarnelobject* disk, const QVariantMap* record)
{
    m_canceled = false;
    m_disk = disk;
    if (auto reporter = appReporter()) {
        OZRProgressReporter* progress = OZR::theContext()->progressReporter();
        const bool go = progress->setProgress(0) && progress->setProgressToNormal();
        if (!go)
            m_canceled = true;
    }
    reportText(QStringLiteral("LoadProject"));
    buildProperties(disk, record);
    if (m_canceled)
        return;

    const QVariant stored = entry(record, kSubKey);
    if (stored.typeId() == QMetaType::QVariantMap) {
        const QVariantMap sub = stored.toMap();
        reportProgress(0);
        setProgressBand(0, 200);
        const uint32_t n = disk->getNumChildren();
        Tarnelobject* assets = nullptr;
        for (uint32_t i = 0; i < n && !assets; ++i)
            if (Tarnelobject* c = disk->getChildObj(i); c && c->getClassID() == eDVDAssetFolder_CLASSID)
                assets = c;
        if (assets) {
            _setProgressTextForObject(assets);
            QVariantMap storage;
            buildObject(assets, asRecord(sub.value(assets->getPersName()), storage));
        }
        if (m_canceled)
            return;
        reportProgress(200);
        const uint32_t step = n > 1 ? 600 / (n - 1) : 600;
        uint32_t k = 0;
        for (uint32_t i = 0; i < n && !m_canceled; ++i) {
            Tarnelobject* child = disk->getChildObj(i);
            if (!child || child == assets)
                continue;
            setProgressBand(200 + k * step, 200 + (k + 1) * step);
            _setProgressTextForObject(child);
            QVariantMap storage;
            buildObject(child, asRecord(sub.value(child->getPersName()), storage));
            if (!m_canceled)
                reportProgress(200 + (k + 1) * step);
            ++k;
        }
        if (m_canceled)
            return;
    } else if (stored.isValid()) {
        logSkipped(disk, kSubKey, QStringLiteral("not a dictionary, children keep their defaults"));
    }
    reportProgress(800);
}

void DVDDataObjectTreeBuilder::buildDVDRegister(Tarnelobject* reg, const QVariantMap* record)
{
    auto* cells = dynamic_cast<DVDBuildableRegisterP*>(reg);
    const uint32_t sizeBefore = cells ? cells->getCellSize() : 0;
    buildProperties(reg, record);
    if (cells && cells->getCellSize() != sizeBefore)
        cells->_cellSizeHasChanged();

    QVariant stored = entry(record, kSubArrKey);
    if (!stored.isValid()) {
        const QVariant sub = entry(record, kSubKey);
        if (sub.typeId() == QMetaType::QVariantMap)
            stored = sub.toMap().values(); // older files: the cells by name, in name order
    }
    if (stored.typeId() != QMetaType::QVariantList) {
        if (stored.isValid())
            logSkipped(reg, kSubArrKey, QStringLiteral("not an array, cells keep their defaults"));
        return;
    }
    const QVariantList list = stored.toList();
    for (uint32_t i = 0; i < reg->getNumChildren() && i < uint32_t(list.size()); ++i) {
        Tarnelobject* cell = reg->getChildObj(i);
        if (!cell)
            continue;
        QVariantMap storage;
        buildObject(cell, asRecord(list[int(i)], storage));
        reg->nameOfChildChanged(cell->getID());
    }
}

// ---- Builders of older formats ----

const QStringList& DVDDataObject200TreeBuilder::converterNames()
{
    static const QStringList names{
        QStringLiteral("DVDTrackSDResolution_Converter"),    QStringLiteral("DVDButtonToUnitSquare_Converter"),
        QStringLiteral("DVDSubtitleToUnitSquare_Converter"), QStringLiteral("DVDSubtitleTextScalePAL_Converter"),
        QStringLiteral("DVDButtonTextScalePAL_Converter"),   QStringLiteral("DVDGuideToUnitSquare_Converter"),
        QStringLiteral("DVDMenuToMultipleAudio_Converter"),  QStringLiteral("DVDMenuRecalcMaxDuration_Converter"),
        QStringLiteral("DVDSlideshowLoopAudio_Converter"),   QStringLiteral("DVDMenuSDResolution_Converter"),
        QStringLiteral("DVDDiskSDResolution_Converter"),     QStringLiteral("DVDVimoVideoResolution_Converter"),
        QStringLiteral("DVDHiddenLoopPoint_Converter"),      QStringLiteral("DVDVideoTitleSet_InitialAllocation")};
    return names;
}

const QStringList& DVDDataObject201TreeBuilder::converterNames()
{
    static const QStringList names = [] {
        QStringList n = DVDDataObject200TreeBuilder::converterNames();
        n.removeAll(QStringLiteral("DVDMenuToMultipleAudio_Converter"));
        n.removeAll(QStringLiteral("DVDMenuRecalcMaxDuration_Converter"));
        n.removeAll(QStringLiteral("DVDSlideshowLoopAudio_Converter"));
        return n;
    }();
    return names;
}

const QStringList& DVDDataObject202TreeBuilder::converterNames()
{
    static const QStringList names{QStringLiteral("DVD1440x1080i_4x3Correction")};
    return names;
}

DVDDataObject200TreeBuilder::DVDDataObject200TreeBuilder(uint32_t version) : DVDDataObjectTreeBuilder(version)
{
    addRegisteredConverters(converterNames());
}

DVDDataObject201TreeBuilder::DVDDataObject201TreeBuilder() : DVDDataObjectTreeBuilder(201)
{
    addRegisteredConverters(converterNames());
}

DVDDataObject202TreeBuilder::DVDDataObject202TreeBuilder() : DVDDataObjectTreeBuilder(202)
{
    addRegisteredConverters(converterNames());
}

// ---- Converter registry ----

void DVDDataObjectConverterRegistry::registerConverter(const QString& name, Maker maker)
{
    converterMakers().insert(name, std::move(maker));
}

void DVDDataObjectConverterRegistry::unregisterConverter(const QString& name) { converterMakers().remove(name); }

std::unique_ptr<DVDDataObjectConverting> DVDDataObjectConverterRegistry::make(const QString& name)
{
    const auto it = converterMakers().constFind(name);
    return it == converterMakers().cend() || !*it ? nullptr : (*it)();
}

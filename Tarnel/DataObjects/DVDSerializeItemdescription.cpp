#include "DataObjects/DVDSerializeItemdescription.h"

#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDFileReference.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/DVDSavedForms.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/Scripts/DVDScript.h"
#include "DataObjects/Serialize/Converters/DVDVersionConverters.h"
#include "DataObjects/Serialize/DVDDataObjectBuilderFactory.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/TarnelobjectArray.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "DiscStructure/DSLDisk.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "Runtime/Format.h"
#include "Runtime/PropertyList.h"

using namespace ItemDescription;

namespace {

constexpr const char* kDVDSerializeItemdescriptionSource = "DataObjects/Serialize/DVDSerializeItemdescription";

bool isMap(const QVariant& v) { return v.typeId() == QMetaType::QVariantMap; }
bool isList(const QVariant& v) { return v.typeId() == QMetaType::QVariantList; }

bool isAllocatedItem(const Tarnelobject* object)
{
    return dynamic_cast<const DVDMenu*>(object) || dynamic_cast<const DVDTrack*>(object) ||
           dynamic_cast<const DVDScript*>(object);
}

void recordAndFill(const QString& text, QString* error)
{
    DVDErrorContext::currentErrorContext().recordError(DVDError::errorWithFormat(QStringLiteral("%@"), text));
    if (error)
        *error = text;
}

// What the reading needs of a file before it builds anything: a dictionary whose "Items" is a
// non-empty list of records and whose asset entries, if any, are dictionaries with a record.
bool isWellFormed(const QVariantMap& top)
{
    const QVariant items = top.value(kItemsKey);
    if (!isList(items) || items.toList().isEmpty())
        return false;
    for (const QVariant& item : items.toList())
        if (!isMap(item))
            return false;
    const QVariant references = top.value(kReferencesKey);
    if (!references.isValid())
        return true;
    if (!isMap(references))
        return false;
    const QVariant assets = references.toMap().value(kAssetsKey);
    if (!assets.isValid())
        return true;
    if (!isList(assets))
        return false;
    for (const QVariant& entry : assets.toList())
        if (!isMap(entry) || !isMap(entry.toMap().value(kReferencedObjectKey)))
            return false;
    return true;
}

} // namespace

// ---- Converters of the import ----

bool ItemDescription::AllocateToVTS::handlesObject(Tarnelobject* object) { return isAllocatedItem(object); }

QVariant ItemDescription::AllocateToVTS::preApplyProperties(Tarnelobject*, const QVariant& properties)
{
    if (DVDConverterStoredInt(properties, QStringLiteral("VTSItemLocked")) == 1) {
        QVariantMap copy = properties.toMap();
        copy.insert(QStringLiteral("VTSItemLocked"), QStringLiteral("0"));
        return copy;
    }
    return properties;
}

bool ItemDescription::DVDVideoTitleSet_DeferAllocation::handlesObject(Tarnelobject* object)
{
    return isAllocatedItem(object);
}

void ItemDescription::DVDVideoTitleSet_DeferAllocation::preBuild()
{
    DVDModelAssert(m_layer != nullptr, kDVDSerializeItemdescriptionSource);
    if (m_layer)
        m_layer->stopObserving();
}

QVariant ItemDescription::DVDVideoTitleSet_DeferAllocation::preApplyProperties(Tarnelobject* object,
                                                                              const QVariant& properties)
{
    m_project = object->getProject();
    m_objects.push_back(object->getID());
    return properties;
}

void ItemDescription::DVDVideoTitleSet_DeferAllocation::postBuild()
{
    if (!m_layer)
        return;
    m_layer->startObserving();
    for (uint64_t oid : m_objects)
        if (Tarnelobject* object = m_project ? m_project->getObjectByID(oid) : nullptr)
            m_layer->assignToVTS(object);
    m_objects.clear();
}

void DVDAssetRemap_Converter::addMapping(const QString& storedReference, DVDAsset* asset)
{
    DVDModelAssert(asset != nullptr, kDVDSerializeItemdescriptionSource);
    if (asset)
        m_mapping.insert(storedReference, asset->getRelRefName());
}

QVariant DVDAssetRemap_Converter::preApplyProperties(Tarnelobject* object, const QVariant& properties)
{
    if (!isMap(properties) || m_mapping.isEmpty() || !object)
        return properties;
    QVariantMap copy = properties.toMap();
    bool changed = false;
    for (auto it = copy.begin(); it != copy.end(); ++it) {
        if (it.value().typeId() != QMetaType::QString)
            continue;
        const QString value = it.value().toString();
        const auto mapped = m_mapping.constFind(value);
        if (mapped == m_mapping.cend())
            continue;
        // Names, texts and other values that happen to equal an asset's name stay as they are.
        const auto* choice = dynamic_cast<const DVDSingleChoiceProperty*>(
            object->getPropertyByNameNS(Tarnelobject::kInspectList, it.key()));
        if (!choice || !choice->getChoiceList() || !choice->getChoiceList()->isAssetList())
            continue;
        it.value() = *mapped;
        changed = true;
    }
    return changed ? QVariant(copy) : properties;
}

// ---- Texts ----

QString DVDSerializeItemdescription::cannotBeReadText(const QString& path)
{
    return Platform::formatString(DVDProjectBundle::errorText(QStringLiteral("ItemDescriptionCannotBeRead-%@")),
                                  Platform::FormatArgList{Platform::FormatArg(path)});
}

QString DVDSerializeItemdescription::mismatchText(const QString& path, const QString& explanation)
{
    return Platform::formatString(DVDProjectBundle::errorText(QStringLiteral("ItemDescriptionMismatch-%@")),
                                  Platform::FormatArgList{Platform::FormatArg(path), Platform::FormatArg(explanation)});
}

// ---- Writing ----

bool DVDSerializeItemdescription::serializeRootObject(const Tarnelobject* root, const QString& path, QString* error)
{
    if (!root || !root->getProject()) {
        if (error)
            *error = QStringLiteral("the object belongs to no project");
        return false;
    }
    DVDSerializeItemdescription serializer(root->getProject());
    return serializer.serializeRootObjectToFile(root, path, error);
}

bool DVDSerializeItemdescription::_needsReferences(const Tarnelobject* object)
{
    return !dynamic_cast<const DVDDisk*>(object);
}

QVariantMap DVDSerializeItemdescription::_serializeToDictionary(const Tarnelobject* root)
{
    QVariantMap dict;
    dict.insert(kCurrentSchemeVersionKey, kCurrentSchemeVersion);
    DVDProjectBundle::insertFileFormatVersionInto(dict);
    dict.insert(kItemsKey, QVariantList{root->saveToDictionary()});
    if (_needsReferences(root))
        _serializeReferencesFor(root, dict);
    return dict;
}

bool DVDSerializeItemdescription::serializeRootObjectToFile(const Tarnelobject* root, const QString& path,
                                                            QString* error)
{
    const QVariantMap dict = _serializeToDictionary(root);
    QString why;
    const bool succeeded = Platform::writePropertyListFile(dict, path, Platform::PropertyListFormat::XML, &why);
    DVDModelAssert(succeeded, kDVDSerializeItemdescriptionSource);
    if (!succeeded && error)
        *error = why;
    return succeeded;
}

void DVDSerializeItemdescription::_serializeReferencesFor(const Tarnelobject* object, QVariantMap& dict)
{
    QVariantMap references;
    _serializeAssetsFor(object, references);
    _serializeDiscFor(object, references);
    if (dynamic_cast<const DVDMenu*>(object))
        _serializeLanguagesFor(object, references);
    dict.insert(kReferencesKey, references);
}

QString DVDSerializeItemdescription::_encodeParentToString(const DVDAsset* asset)
{
    const auto* parent = asset ? dynamic_cast<const DVDAssetArray*>(asset->getParent()) : nullptr;
    if (!parent)
        return QString();
    switch (parent->getFolderType()) {
    case DVDAssetArray::kProjectAssetsFolder: return QStringLiteral("AssetFolder");
    case DVDAssetArray::kUserShapesFolder:
    case DVDAssetArray::kProjectShapesFolder: return QStringLiteral("ShapeFolder");
    case DVDAssetArray::kUserPatchesFolder:
    case DVDAssetArray::kProjectPatchesFolder: return QStringLiteral("PatchFolder");
    default: return QString();
    }
}

void DVDSerializeItemdescription::_serializeAssetsFor(const Tarnelobject* object, QVariantMap& references)
{
    DVDFileReferenceSet used;
    object->getUsedAssets(&used);
    QVariantList assets;
    for (const auto& reference : used) {
        if (!dynamic_cast<const DVDFileReferenceForAsset*>(reference.get()))
            continue;
        Tarnelobject* found = mProject->getObjectByID(reference->oid());
        auto* asset = dynamic_cast<DVDAsset*>(found);
        DVDModelAssert((found == nullptr) || asset != nullptr, kDVDSerializeItemdescriptionSource);
        const QString parent = _encodeParentToString(asset);
        if (!asset || parent.isEmpty())
            continue;
        assets.append(QVariantMap{{kParentKey, parent},
                                  {kReferencedAsKey, asset->getRelRefName()},
                                  {kReferencedObjectKey, asset->saveToDictionary()}});
    }
    references.insert(kAssetsKey, assets);
}

void DVDSerializeItemdescription::_insertCompatibilityInfoFrom(const DVDDisk* disk, QVariantMap& dict)
{
    if (!disk)
        return;
    dict.insert(kVideoStandardKey, disk->isNTSC() ? QStringLiteral("NTSC") : QStringLiteral("PAL"));
    dict.insert(kDVDStandardVersionKey, disk->getDVDStandardVersion() == 1 ? QStringLiteral("SD") : QStringLiteral("HD"));
}

void DVDSerializeItemdescription::_serializeDiscFor(const Tarnelobject* object, QVariantMap& references)
{
    QVariantMap disc;
    _insertCompatibilityInfoFrom(dynamic_cast<const DVDDisk*>(object->getDVDDisk()), disc);
    references.insert(kDiscKey, disc);
}

void DVDSerializeItemdescription::_serializeLanguagesFor(const Tarnelobject* object, QVariantMap& references)
{
    const auto* disk = dynamic_cast<const DVDDisk*>(object->getDVDDisk());
    Tarnelobject* languages = disk ? disk->getDVDLanguageArray() : nullptr;
    QVariantList list;
    for (uint32_t i = 0; languages && i < languages->getNumChildren(); ++i)
        if (Tarnelobject* language = languages->getChildObj(i))
            list.append(QVariantMap{{kReferencedObjectKey, language->saveToDictionary()}});
    references.insert(kLanguagesKey, list);
}

// ---- Reading ----

QVariantMap DVDSerializeItemdescription::_getCompatibilityInfoFrom(const QVariantMap& top)
{
    return top.value(kReferencesKey).toMap().value(kDiscKey).toMap();
}

bool DVDSerializeItemdescription::_is(const QVariantMap& compatibility, const DVDDisk* disk)
{
    if (!disk)
        return false;
    const int32_t wanted = compatibility.value(kDVDStandardVersionKey).toString() == QStringLiteral("SD") ? 1 : 2;
    const bool ntsc = compatibility.value(kVideoStandardKey).toString() == QStringLiteral("NTSC");
    return disk->getDVDStandardVersion() == wanted && disk->isNTSC() == ntsc;
}

QString DVDSerializeItemdescription::_createMismatchErrorFor(const QVariantMap& compatibility, const DVDDisk* disk)
{
    if (!disk)
        return QString();
    const QString standard = compatibility.value(kDVDStandardVersionKey).toString();
    const QString video = compatibility.value(kVideoStandardKey).toString();
    const bool sameStandard = disk->getDVDStandardVersion() == (standard == QStringLiteral("SD") ? 1 : 2);
    const bool sameVideo = disk->isNTSC() == (video == QStringLiteral("NTSC"));
    auto text = [](const char* key, Platform::FormatArgList args) {
        return Platform::formatString(DVDProjectBundle::errorText(QString::fromLatin1(key)), args);
    };
    if (sameStandard && sameVideo)
        return QString();
    if (sameStandard)
        return text("ItemDescriptionMismatch-Explain-Video-%@", {Platform::FormatArg(video)});
    if (sameVideo)
        return text("ItemDescriptionMismatch-Explain-Standard-%@", {Platform::FormatArg(standard)});
    return text("ItemDescriptionMismatch-Explain-Both-%1$@-%2$@",
                {Platform::FormatArg(standard), Platform::FormatArg(video)});
}

DVDAssetArray* DVDSerializeItemdescription::_decodeParentFromString(const QString& parent) const
{
    auto* top = mProject ? dynamic_cast<DVDAssetArray*>(mProject->getDVDAssetArray()) : nullptr;
    if (!top)
        return nullptr;
    if (parent == QStringLiteral("AssetFolder"))
        return dynamic_cast<DVDAssetArray*>(top->getMainAssetArray());
    if (parent == QStringLiteral("ShapeFolder"))
        return top->getProjectShapeAssetArray();
    if (parent == QStringLiteral("PatchFolder"))
        return top->getProjectPatchAssetArray();
    return nullptr;
}

int32_t DVDSerializeItemdescription::_differentiateQTAssetType(const QString& className)
{
    if (className == classNameForClassID(eDVDVideoAsset_CLASSID))
        return 1;
    if (className == classNameForClassID(eDVDAudioAsset_CLASSID))
        return 2;
    return 0;
}

void DVDSerializeItemdescription::_deserializeAssetsFrom(const QVariantList& assets, DVDDataObjectTreeBuilder& builder)
{
    for (const QVariant& value : assets) {
        const QVariantMap entry = value.toMap();
        DVDAssetArray* folder = _decodeParentFromString(entry.value(kParentKey).toString());
        DVDModelAssert(folder != nullptr, kDVDSerializeItemdescriptionSource);
        if (!folder)
            continue;
        const QVariantMap record = entry.value(kReferencedObjectKey).toMap();
        const QVariantMap properties = record.value(QStringLiteral("Properties")).toMap();
        const QString file = DVDStringWithoutQuotes(properties.value(QStringLiteral("File")).toString());
        const QString type = DVDStringWithoutQuotes(properties.value(QStringLiteral("ObjectType")).toString());
        DVDAsset* asset = file.isEmpty() ? nullptr : folder->findAsset(file, _differentiateQTAssetType(type), 0);
        if (!asset) {
            asset = dynamic_cast<DVDAsset*>(builder.buildIntoArray(record, folder).get());
            if (!asset)
                continue;
            mProject->setPostProcessing(true);
            asset->postProcess();
            mProject->setPostProcessing(false);
        }
        const QString storedName = entry.value(kReferencedAsKey).toString();
        if (storedName != asset->getRelRefName()) {
            if (!mRemap) {
                auto remap = std::make_unique<DVDAssetRemap_Converter>();
                mRemap = remap.get();
                builder._addConverterDelegate(std::move(remap));
            }
            mRemap->addMapping(storedName, asset);
        }
    }
}

void DVDSerializeItemdescription::_fixupBaseobject(Tarnelobject* object)
{
    object->setName(object->getName());
    object->postProcess();
}

std::shared_ptr<Tarnelobject> DVDSerializeItemdescription::deserializeRootObjectFromFile(const QString& path,
                                                                                        TarnelobjectArray* folder,
                                                                                        QString* error)
{
    if (!folder || !folder->getProject()) {
        if (error)
            *error = cannotBeReadText(path);
        return nullptr;
    }
    DVDSerializeItemdescription serializer(folder->getProject());
    auto* disk = dynamic_cast<DVDDisk*>(folder->getDVDDisk());
    const bool check = !(disk && folder == disk->getDVDScriptArray());
    return serializer.deserializeRootObjectFromFile(path, folder, check, error);
}

std::shared_ptr<Tarnelobject> DVDSerializeItemdescription::deserializeRootObjectFromFile(const QString& path,
                                                                                        TarnelobjectArray* folder,
                                                                                        bool checkCompatibility,
                                                                                        QString* error)
{
    const std::optional<QVariant> plist = Platform::readPropertyListFile(path);
    const QVariantMap top = plist && isMap(*plist) ? plist->toMap() : QVariantMap();
    const QVariantMap compatibility = _getCompatibilityInfoFrom(top);
    auto* disk = dynamic_cast<DVDDisk*>(folder->getDVDDisk());
    mProject->setWhileImportingIntoProject();
    std::shared_ptr<Tarnelobject> result;

    std::unique_ptr<DVDDataObjectTreeBuilder> builder;
    if (!isWellFormed(top) || (checkCompatibility && compatibility.isEmpty())) {
        recordAndFill(cannotBeReadText(path), error);
    } else if (checkCompatibility && !_is(compatibility, disk)) {
        recordAndFill(mismatchText(path, _createMismatchErrorFor(compatibility, disk)), error);
    } else {
        builder = DVDDataObjectBuilderFactory::createBuilderWithVersion(DVDProjectBundle::getFileFormatVersionFrom(top));
        if (!builder->missingConverters().isEmpty()) {
            recordAndFill(cannotBeReadText(path), error);
            builder.reset();
        }
    }
    if (builder) {
        MethodsFromInterfaceLayer(*mProject).sendComplexChangeNotification();
        DSLDisk* layer = disk ? disk->getDVDSpecificationLayerDisk() : nullptr;
        builder->_addConverterDelegate(std::make_unique<AllocateToVTS>(layer));
        builder->_addConverterDelegate(std::make_unique<DVDVideoTitleSet_DeferAllocation>(layer));
        builder->preBuild();
        _deserializeAssetsFrom(top.value(kReferencesKey).toMap().value(kAssetsKey).toList(), *builder);

        std::vector<std::shared_ptr<Tarnelobject>> built;
        for (const QVariant& item : top.value(kItemsKey).toList())
            if (auto object = builder->buildIntoArray(item.toMap(), folder))
                built.push_back(object);
        mProject->setPostProcessing(true);
        for (const auto& object : built)
            _fixupBaseobject(object.get());
        builder->postBuild();
        mProject->startAssetProcessing();
        mProject->setPostProcessing(false);
        builder.reset();
        if (!built.empty())
            result = built.front();
        else
            recordAndFill(cannotBeReadText(path), error);
    }
    mProject->clearWhileImportingIntoProject(0);
    return result;
}

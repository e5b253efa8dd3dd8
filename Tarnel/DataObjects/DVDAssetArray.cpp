#include "DataObjects/DVDAssetArray.h"

#include "DataObjects/DVDAssetGenerator.h"
#include "DataObjects/DVDAssetScheduler.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDModelTexts.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDPatchAsset.h"
#include "DataObjects/DVDPictureAsset.h"
#include "DataObjects/DVDSubtitleAsset.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/adapter/DVDPathInterface.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace {
const QString kChildrenKey = QStringLiteral("Children");
const QString kClassKey = QStringLiteral("Class");
const QString kNameKey = QStringLiteral("Name");
const QString kFormatKey = QStringLiteral("AssetFileType");

// The special folders in the order the super folder makes and holds them.
struct SpecialFolder {
    int32_t type;
    const char* name;
};
constexpr SpecialFolder kSpecialFolders[DVDAssetArray::kSpecialFolderCount] = {
    {DVDAssetArray::kProjectAssetsFolder, "Project Assets"}, {DVDAssetArray::kCoreShapesFolder, "Core Shapes"},
    {DVDAssetArray::kUserShapesFolder, "User Shapes"},       {DVDAssetArray::kProjectShapesFolder, "Project Shapes"},
    {DVDAssetArray::kStockPatchesFolder, "Stock Patches"},   {DVDAssetArray::kUserPatchesFolder, "User Patches"},
    {DVDAssetArray::kProjectPatchesFolder, "Project Patches"},
};

int32_t kindOf(const Tarnelobject* child)
{
    if (const auto* asset = dynamic_cast<const DVDAssetP*>(child))
        return asset->getAssetType();
    return dynamic_cast<const DVDAssetArray*>(child) ? DVDAssetArray::kFolderCounterKey : 0;
}
} // namespace

std::shared_ptr<DVDAssetArray> DVDAssetArray::createMainAssetsFolder(DVDProject* project, const QString& name,
                                                                     Tarnelobject* parent)
{
    auto folder = std::make_shared<DVDAssetArray>();
    return folder->init(project, name, parent, true, kSuperFolder) ? folder : nullptr;
}

std::shared_ptr<DVDAssetArray> DVDAssetArray::createSubAssetsFolder(DVDProject* project, const QString& name,
                                                                    Tarnelobject* parent)
{
    auto folder = std::make_shared<DVDAssetArray>();
    return folder->init(project, name, parent, false, kProjectAssetsFolder) ? folder : nullptr;
}

std::shared_ptr<DVDAssetArray> DVDAssetArray::createSpecialAssetsFolder(DVDProject* project, const QString& name,
                                                                        Tarnelobject* parent, int32_t folderType)
{
    if (folderType < kProjectAssetsFolder || folderType > kProjectPatchesFolder)
        return nullptr;
    auto folder = std::make_shared<DVDAssetArray>();
    return folder->init(project, name, parent, false, folderType) ? folder : nullptr;
}

bool DVDAssetArray::init(DVDProject* project, const QString& name, Tarnelobject* parent, bool mainAssetArray,
                         int32_t folderType)
{
    if (!TarnelobjectArray::init(project, name, parent, eDVDAsset_CLASSID,
                                 persistentClassNameForClassID(eDVDAsset_CLASSID), !mainAssetArray, false))
        return false;
    m_isSuperArray = mainAssetArray;
    m_folderType = mainAssetArray ? kSuperFolder : folderType;
    m_specialFolderChildID.fill(kNotFound);
    if (!mainAssetArray) {
        createAssetsFromDirectories();
        return true;
    }
    m_assetScheduler = DVDAssetScheduler::createWithAssetArray(this);
    m_assetGenerator = DVDAssetGenerator::createWithAssetArray(this);
    for (int i = 0; i < kSpecialFolderCount; ++i)
        m_specialFolders[i] =
            createSpecialAssetsFolder(project, QString::fromLatin1(kSpecialFolders[i].name), this, kSpecialFolders[i].type);
    for (int i = 0; i < kSpecialFolderCount; ++i)
        if (m_specialFolders[i])
            m_specialFolderChildID[i] = addCreatedChild(m_specialFolders[i]);
    return true;
}

QString DVDAssetArray::getBaseName() const
{
    return m_folderType == kProjectAssetsFolder ? DVDObjectNameText("DefaultAssetFolderName")
                                                : QStringLiteral("Assets");
}

QString DVDAssetArray::getRelRefName() const
{
    const auto* parent = dynamic_cast<const DVDAssetArray*>(getParent());
    if (m_folderType != kProjectAssetsFolder || !parent || parent->m_folderType != kProjectAssetsFolder)
        return QString();
    const QString parentName = parent->getRelRefName();
    if (parentName.isEmpty())
        return getRefName();
    return QStringLiteral("%1 of %2").arg(getRefName(), parentName);
}

DVDAssetArray* DVDAssetArray::getSpecialFolder(int32_t folderType) const
{
    if (!m_isSuperArray || folderType < kProjectAssetsFolder || folderType > kProjectPatchesFolder)
        return nullptr;
    return m_specialFolders[folderType - 1].get();
}

uint32_t DVDAssetArray::getSpecialFolderChildID(int32_t folderType) const
{
    if (!m_isSuperArray || folderType < kProjectAssetsFolder || folderType > kProjectPatchesFolder)
        return kNotFound;
    return m_specialFolderChildID[folderType - 1];
}

DVDAssetArray* DVDAssetArray::getSuperAssetArray() const
{
    if (m_isSuperArray)
        return const_cast<DVDAssetArray*>(this);
    const auto* parent = dynamic_cast<const DVDAssetArray*>(getParent());
    return parent ? parent->getSuperAssetArray() : nullptr;
}

uint32_t DVDAssetArray::getNumOfChildType(int32_t kind) const
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < getNumChildren(); ++i)
        if (kindOf(getChildObj(i)) == kind)
            ++n;
    return n;
}

uint32_t DVDAssetArray::getSumOfChildType(int32_t kind) const
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < getNumChildren(); ++i) {
        const Tarnelobject* child = getChildObj(i);
        if (kindOf(child) == kind)
            ++n;
        if (const auto* folder = dynamic_cast<const DVDAssetArray*>(child))
            n += folder->getSumOfChildType(kind);
    }
    return n;
}

std::shared_ptr<Tarnelobject> DVDAssetArray::createChild(DVDMessage* request)
{
    // The super folder holds its seven folders and nothing else; a request that names a file asks
    // for an import, which this folder does not make.
    if (m_isSuperArray || (request && request->getCountValues() > 0))
        return nullptr;
    return createSubFolder(DVDObjectNameText("DefaultAssetFolderName"));
}

std::shared_ptr<Tarnelobject> DVDAssetArray::createChildOfClass(const QString& className, const QString& flavour,
                                                                const QString& name)
{
    if (className.isEmpty())
        return nullptr;
    switch (classIDForPersistentClassName(className)) {
    case 23:
    case 24:
    case 25:
    case 26:
    case eDVDShape_CLASSID:
    case eDVDPatchAsset_CLASSID:
        return createChildAssetWithFormat(flavour, name);
    case eDVDAssetFolder_CLASSID:
        return createSubFolder(name);
    default:
        return nullptr;
    }
}

std::shared_ptr<Tarnelobject> DVDAssetArray::createSubFolder(const QString& name)
{
    return createSubAssetsFolder(getProject(), name, this);
}

std::shared_ptr<Tarnelobject> DVDAssetArray::createChildAssetWithFormat(const QString& assetFileType,
                                                                        const QString& name)
{
    const int32_t format = DVDAsset::getAssetFormat(assetFileType);
    std::shared_ptr<DVDAsset> asset = createChildAssetWithFormat(format, name);
    if (asset)
        asset->setAssetFileType(format);
    return asset;
}

std::shared_ptr<DVDAsset> DVDAssetArray::createChildAssetWithFormat(int32_t format, const QString& name)
{
    int32_t kind = 0;
    switch (format) {
    case 1: case 2: case 3: case 4: case 5: kind = DVDAsset::eASSETTYPE_VIDEO; break;
    case 6: case 7: case 8: case 9: case 12: case 14: kind = DVDAsset::eASSETTYPE_AUDIO; break;
    case 15: case 16: case 17: kind = DVDAsset::eASSETTYPE_PICTURE; break;
    case 20: kind = DVDAsset::eASSETTYPE_PATCH; break;
    // Subtitle assets come back too: a saved project must not lose them.
    case 18: case 19: kind = DVDAsset::eASSETTYPE_SUBTITLE; break;
    default: return nullptr;
    }
    QElapsedTimer timer;
    timer.start();
    std::shared_ptr<DVDAsset> asset;
    if (kind == DVDAsset::eASSETTYPE_PATCH)
        asset = std::make_shared<DVDPatchAsset>();
    else if (kind == DVDAsset::eASSETTYPE_SUBTITLE)
        asset = std::make_shared<DVDSubtitleAsset>();
    else if (kind == DVDAsset::eASSETTYPE_AUDIO)
        asset = DVDAudioAsset::newAssetForLoading(format);
    else if (kind == DVDAsset::eASSETTYPE_VIDEO)
        asset = DVDVideoAsset::newAssetForLoading(format);
    else if (kind == DVDAsset::eASSETTYPE_PICTURE)
        asset = std::make_shared<DVDPictureAsset>();
    if (!asset)
        asset = std::make_shared<DVDAsset>();
    if (!asset->initDeserialize(getProject(), name, this, kind, format))
        return nullptr;
    DVDAsset::recordElapsed(QStringLiteral("Asset Deserialize"), TSClassName(typeid(*asset)), asset->getAssetFileName(),
                            timer);
    return asset;
}

bool DVDAssetArray::contentsFromDisk() const
{
    return m_folderType == kCoreShapesFolder || m_folderType == kUserShapesFolder ||
           m_folderType == kStockPatchesFolder || m_folderType == kUserPatchesFolder;
}

bool DVDAssetArray::saveChildrenToDictionary(QVariantMap& dict) const
{
    if (m_isSuperArray)
        return Tarnelobject::saveChildrenToDictionary(dict);
    if (contentsFromDisk())
        return true;
    return TarnelobjectArray::saveChildrenToDictionary(dict);
}

bool DVDAssetArray::loadChildrenFromDictionary(const QVariantMap& dict, int depth)
{
    if (m_isSuperArray)
        return Tarnelobject::loadChildrenFromDictionary(dict, depth);
    if (contentsFromDisk())
        return true;
    const auto found = dict.constFind(kChildrenKey);
    if (found == dict.cend())
        return true;
    if (found->typeId() != QMetaType::QVariantList)
        return false;
    bool ok = true;
    for (const QVariant& entry : found->toList()) {
        if (entry.typeId() != QMetaType::QVariantMap) {
            ok = false;
            continue;
        }
        const QVariantMap childDict = entry.toMap();
        // The loader decides what a child it cannot make costs: here the rest of the folder loads.
        const std::shared_ptr<Tarnelobject> child =
            createChildOfClass(childDict.value(kClassKey).toString(), childDict.value(kFormatKey).toString(),
                               childDict.value(kNameKey).toString());
        if (!child) {
            ok = false;
            continue;
        }
        ok = child->loadFromDictionaryAtDepth(childDict, depth + 1) && ok;
        addCreatedChild(child);
    }
    return ok;
}

void DVDAssetArray::createAssetsFromDirectories()
{
    if (!contentsFromDisk())
        return;
    const bool shapes = m_folderType == kCoreShapesFolder || m_folderType == kUserShapesFolder;
    const bool stock = m_folderType == kCoreShapesFolder || m_folderType == kStockPatchesFolder;
    const int32_t element = shapes ? DVDPathInterface::kShapes : DVDPathInterface::kPatches;
    const QString lower = shapes ? QStringLiteral("psd") : QStringLiteral("zph");
    const QString upper = lower.toUpper();

    QString first, second;
    if (stock) {
        first = DVDPathInterface::applicationResourcePath(element);
        second = DVDPathInterface::userDefinedStockElementsPathExistsForType(element)
                     ? DVDPathInterface::userDefinedStockElementsPathForType(element)
                     : DVDPathInterface::installedStockElementsPathForType(element);
    } else {
        first = DVDPathInterface::localApplicationSupportPath(element);
        if (DVDPathInterface::userDefinedCustomElementsPathExistsForType(element))
            second = DVDPathInterface::userDefinedCustomElementsPathForType(element);
    }
    for (const QString& folder : {first, second}) {
        if (folder.isEmpty())
            continue;
        const QDir dir(folder);
        for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
            if (entry.startsWith(QLatin1Char('.')))
                continue;
            const QString suffix = QFileInfo(entry).suffix();
            if (suffix != lower && suffix != upper)
                continue;
            // Entries no kind takes are skipped without a report.
            if (std::shared_ptr<DVDAsset> asset = DVDAsset::createAsset(getProject(), this, dir.filePath(entry)))
                addCreatedChild(asset);
        }
    }
}

// ---- Finding ----

namespace {
// Visits the assets of a folder in order, descending into sub-folders where they stand, until the
// visitor answers true; a position without a child ends the walk.
template <class Visit>
bool walkAssets(const Tarnelobject* folder, bool recursive, Visit&& visit)
{
    for (uint32_t i = 0; i < folder->getNumChildren(); ++i) {
        const Tarnelobject* child = folder->getChildObj(i);
        if (!child)
            return false;
        if (auto* asset = dynamic_cast<DVDAsset*>(const_cast<Tarnelobject*>(child))) {
            if (visit(asset))
                return true;
        } else if (recursive && dynamic_cast<const DVDAssetArray*>(child)) {
            if (walkAssets(child, recursive, visit))
                return true;
        }
    }
    return false;
}
} // namespace

bool DVDAssetArray::passesTypeFilter(const DVDAsset& asset, int32_t ofType, int32_t orType)
{
    const int32_t kind = asset.getAssetType();
    return ofType == 0 || kind == ofType || kind == orType;
}

DVDAsset* DVDAssetArray::findAsset(const QString& path, int32_t ofType, int32_t orType) const
{
    DVDAsset* found = nullptr;
    walkAssets(this, true, [&](DVDAsset* asset) {
        if (asset->getAssetFileName() != path || !passesTypeFilter(*asset, ofType, orType))
            return false;
        found = asset;
        return true;
    });
    return found;
}

DVDAsset* DVDAssetArray::findAssetByFilename(const QString& fileName, int32_t ofType, int32_t orType) const
{
    if (fileName.isEmpty())
        return nullptr;
    DVDAsset* found = nullptr;
    walkAssets(this, true, [&](DVDAsset* asset) {
        if (QFileInfo(asset->getAssetFileName()).fileName() != fileName || !passesTypeFilter(*asset, ofType, orType))
            return false;
        found = asset;
        return true;
    });
    return found;
}

std::vector<DVDOID> DVDAssetArray::collectAllAssetsInPathAndBelow(const QString& directory) const
{
    std::vector<DVDOID> ids;
    if (directory.isEmpty())
        return ids;
    const QString prefix = directory.endsWith(QLatin1Char('/')) ? directory : directory + QLatin1Char('/');
    walkAssets(this, true, [&](DVDAsset* asset) {
        if (asset->getAssetFileName().startsWith(prefix))
            ids.push_back(asset->getID());
        return false;
    });
    return ids;
}

std::vector<DVDAsset*> DVDAssetArray::collectAllAssets() const
{
    std::vector<DVDAsset*> assets;
    walkAssets(this, true, [&](DVDAsset* asset) {
        assets.push_back(asset);
        return false;
    });
    return assets;
}

std::vector<DVDAsset*> DVDAssetArray::findAssetsWithRootName(const QString& rootName, const QString& directory,
                                                             int32_t ofType, int32_t orType, bool recursive) const
{
    std::vector<DVDAsset*> found;
    if (rootName.isEmpty())
        return found;
    walkAssets(this, recursive, [&](DVDAsset* asset) {
        const QString file = asset->getAssetFileName();
        if (file.isEmpty() || !passesTypeFilter(*asset, ofType, orType))
            return false;
        const QFileInfo info(file);
        if (info.completeBaseName() == rootName && (directory.isEmpty() || info.path() == directory))
            found.push_back(asset);
        return false;
    });
    return found;
}

QString DVDAssetArray::shortNameForAssetPath(const QString& path)
{
    if (path.isNull())
        return QString();
    QString name = QFileInfo(path).completeBaseName();
    for (const QLatin1String marker : {QLatin1String("_PAL_"), QLatin1String("_NTSC_")}) {
        const qsizetype at = name.indexOf(marker);
        if (at >= 0)
            return name.left(at);
    }
    return name;
}

DVDAsset* DVDAssetArray::findMatchingAudioAsset(const DVDAsset& video) const
{
    const QString file = video.getAssetFileName();
    const QString root = shortNameForAssetPath(file);
    const QString directory = QFileInfo(file).path();
    std::vector<DVDAsset*> audio = findAssetsWithRootName(root, directory, DVDAsset::eASSETTYPE_AUDIO, 0, false);
    if (audio.empty())
        audio = findAssetsWithRootName(root, directory, DVDAsset::eASSETTYPE_AUDIO, 0, true);
    // The sound of another movie that shares the stem (movie.mp4 beside movie.m2v) belongs to that
    // movie: only a sound file of the stem, or the video's own file, is its companion.
    const DVDAssetArray* top = getSuperAssetArray();
    std::erase_if(audio, [&](const DVDAsset* asset) {
        const QString own = asset->getAssetFileName();
        return own != file && (top ? top : this)->findAsset(own, DVDAsset::eASSETTYPE_VIDEO) != nullptr;
    });
    if (audio.empty())
        return nullptr;
    for (DVDAsset* asset : audio)
        if (asset->getAssetFileName() == file)
            return asset;
    return audio.front();
}

// ---- Moving ----

bool DVDAssetArray::moveAssetAtPos(uint32_t pos, DVDAssetArray* folder, uint32_t toPos)
{
    DVDModelAssert(folder != nullptr, "DVDAssetArray");
    if (!folder || pos >= getNumChildren())
        return false;
    if (folder == this) {
        _triggerTargetChangeForChild(nullptr);
        return moveChildFrom(pos, toPos == kNotFound ? getNumChildren() - 1 : toPos);
    }
    Tarnelobject* child = getChildObj(pos);
    // A folder never moves into itself or below itself.
    for (const Tarnelobject* up = folder; up; up = up->getParent())
        if (up == child)
            return false;
    // The scheduler and the lists follow the child; its files stay where they are. The parse
    // worker rests over the whole move, so it never sees the child between the two folders.
    DVDAssetScheduler::PauseScope pause(getAssetScheduler());
    childLeaves(child, false);
    if (!moveChildFromPos(pos, toPos, folder)) {
        childArrives(child);
        return false;
    }
    folder->childArrives(child);
    return true;
}

// ---- Messages ----

std::optional<QString> DVDAssetArray::nameFromMessage(const DVDMessage& message)
{
    switch (message.getValueType(0)) {
    case eDATATYPE_STRING:
    case eDATATYPE_NSSTRING: return message.getNSStringValue(0);
    case eDATATYPE_CHARP: {
        const char* text = message.getCharPointerValue(0);
        return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
    }
    default: return std::nullopt;
    }
}

bool DVDAssetArray::handleDirectMessages(DVDMessage* message)
{
    if (!message)
        return false;
    switch (message->getMessageType()) {
    case eMESSAGE_ADD_ASSETFOLDER: {
        std::optional<QString> name = message->getCountValues() == 0
                                          ? std::optional<QString>(DVDObjectNameText("DefaultAssetFolderName"))
                                          : nameFromMessage(*message);
        std::shared_ptr<Tarnelobject> folder = name ? createSubFolder(*name) : nullptr;
        const bool added = folder && addCreatedChild(folder) != kNotFound;
        message->appendUInt64Value(added ? folder->getID() : kDVDInvalidChildOID);
        return true;
    }
    case eMESSAGE_ADD_ASSETFOLDER_IF_NOT_EXISTS: {
        const std::optional<QString> name = nameFromMessage(*message);
        DVDAssetArray* folder = name ? addFolderIfNotExist(*name) : nullptr;
        message->appendUInt64Value(folder ? folder->getID() : kDVDInvalidChildOID);
        return true;
    }
    case eMESSAGE_MOVE_CHILD:
        // Into another asset folder: the asset move, so the scheduler and the lists follow and a
        // folder never lands inside itself.
        if (message->getCountValues() >= 3 && message->getValueType(0) == eDATATYPE_UINT32 &&
            message->getValueType(1) == eDATATYPE_UINT32 && message->getValueType(2) == eDATATYPE_UINT64) {
            Tarnelobject* dest = getProject() ? getProject()->getObjectByID(message->getUInt64Value(2)) : nullptr;
            if (auto* folder = dynamic_cast<DVDAssetArray*>(dest); folder && folder != this) {
                message->appendBoolValue(moveAssetAtPos(message->getUInt32Value(0), folder, message->getUInt32Value(1)));
                return true;
            }
        }
        return TarnelobjectArray::handleDirectMessages(message);
    default:
        if (message->getMessageType() >= eMESSAGE_ADD_ASSET && message->getMessageType() <= 1419)
            return handleAssetMessage(*message);
        return TarnelobjectArray::handleDirectMessages(message);
    }
}

// ---- Folders ----

DVDAssetArray* DVDAssetArray::addFolderIfNotExist(const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    // The name itself, then "name 2" up to "name 9998": the first folder of that name, or the
    // first free name for a new one.
    for (int counter = 1; counter <= 9998; ++counter) {
        const QString candidate = counter == 1 ? name : QStringLiteral("%1 %2").arg(name).arg(counter);
        const uint32_t pos = findChildByName(candidate);
        if (pos == kNotFound) {
            std::shared_ptr<Tarnelobject> folder = createSubFolder(candidate);
            if (!folder || addCreatedChild(folder) == kNotFound)
                return nullptr;
            return static_cast<DVDAssetArray*>(folder.get());
        }
        if (auto* existing = dynamic_cast<DVDAssetArray*>(getChildObj(pos)))
            return existing;
    }
    return nullptr;
}

#include "CoreUtils/QAVThemes/QAVTheme.h"

#include "CoreUtils/QAVThemes/QAVBundlePaths.h"
#include "ErrorManagement/DVDError.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Runtime/Exception.h"
#include "Runtime/PropertyList.h"
#include "Media/RegularImageReader.h"
#include "Runtime/FileAccess.h"
#include "NorvSupport/NorvCore/NorvFileManager.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUuid>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>


namespace {

const QString kLogAspect = QStringLiteral("QAVThemes");
const QString kThemeExtension = QStringLiteral("qavtemplate");
const QString kStyleExtension = QStringLiteral("qavstyle");
const QString kDescriptionFile = QStringLiteral("Description.plist");
const QString kWrittenDescriptionFolder = QStringLiteral("/Contents/Resources/English.lproj/");
const QString kQAVThemeNotSet = QStringLiteral("notset");

// Kinds a theme loads, in order; the drop zone only for single styles.
constexpr int32_t kLoadOrder[] = {kQAVStyleButton, kQAVStyleText, kQAVStyleMenu, kQAVStyleLayout, kQAVStyleGuide,
                                  kQAVStyleDropZone};

bool readMap(const QString& path, QVariantMap* out)
{
    const std::optional<QVariant> plist = Platform::readPropertyListFile(path);
    if (!plist || plist->typeId() != QMetaType::QVariantMap)
        return false;
    *out = plist->toMap();
    return true;
}

// A version as written: the float's shortest decimal form, so that 0.8 is stored as 0.8.
double storedVersion(float version)
{
    return QString::number(double(version), 'g', 7).toDouble();
}

} // namespace

QAVTheme::QAVTheme(const QVariantMap& dictionary, const QString& persistentName, int32_t location)
    : mThemePName(persistentName), mThemeUName(QStringLiteral("")), mLocation(location)
{
    loadDictionary(dictionary);
}

QAVThemePtr QAVTheme::createTempQAVThemeWithDictionary(const QVariantMap& dictionary)
{
    return std::make_shared<QAVTheme>(dictionary, QString(), kQAVThemeLocationTemporary);
}

uint32_t QAVTheme::dvdStandardFlag(uint32_t flags, const QString& compatibility)
{
    if (compatibility == QLatin1String("DVDStandard_SD_only"))
        return flags & 1;
    if (compatibility == QLatin1String("DVDStandard_HD_only"))
        return flags & 2;
    if (compatibility == QLatin1String("DVDStandard_SD_or_HD"))
        return flags & 3;
    return 0;
}

void QAVTheme::loadDictionary(const QVariantMap& dictionary)
{
    const QVariant version = dictionary.value(QStringLiteral("Version"));
    mTemplateVersion = Platform::isNumberValue(version) ? version.toFloat() : kQAVDefaultTemplateVersion;

    const QVariant standard = dictionary.value(QStringLiteral("DVDStandard"));
    if (standard.typeId() == QMetaType::QString)
        mDVDStandardCompatibilityString = standard.toString();

    mThemeUName = dictionary.value(QStringLiteral("Name")).toString();

    const QVariant type = dictionary.value(QStringLiteral("Type"));
    mIsTheme = !(type.typeId() == QMetaType::QString &&
                 type.toString().compare(QLatin1String("Style"), Qt::CaseInsensitive) == 0);

    const QVariant format = dictionary.value(QStringLiteral("Format"));
    mNTSCContent = mPalContent = true;
    if (format.isValid()) {
        const QString text = format.toString();
        if (text.compare(QLatin1String("NTSC"), Qt::CaseInsensitive) == 0)
            mPalContent = false;
        else if (text.compare(QLatin1String("PAL"), Qt::CaseInsensitive) == 0)
            mNTSCContent = false;
    }

    if (mIsTheme) {
        const QVariant id = dictionary.value(QStringLiteral("ThemeID"));
        mThemeID = id.typeId() == QMetaType::QString ? id.toString() : mThemePName;
    } else {
        const QVariant list = dictionary.value(QStringLiteral("ThemeIDList"));
        mAssociatedThemes = list.typeId() == QMetaType::QVariantList ? list.toStringList() : QStringList();
    }

    const QVariantMap styles = dictionary.value(QStringLiteral("Styles")).toMap();
    for (const int32_t kind : kLoadOrder) {
        if (kind == kQAVStyleDropZone && mIsTheme)
            continue; // themes never carry a drop-zone style
        const QString name = QAVStylePersistentNameForType(kind);
        QVariant sub = styles.value(name);
        if (!sub.isValid())
            sub = styles.value(QAVStyleShortNameForType(kind));
        if (!sub.isValid())
            continue;
        const QVariantMap subDictionary = sub.toMap();
        if (QAVStylePtr style = QAVStyle::createQAVStyleWithDictionary(subDictionary, name, mTemplateVersion))
            mStyles.append(std::move(style));
        const QVariant resolution = subDictionary.value(QStringLiteral("MenuStyle_Resolution"));
        if (resolution.isValid() && kind != kQAVStyleGuide && kind != kQAVStyleDropZone)
            mResolutionString = resolution.toString();
    }
    const QVariant resolution = dictionary.value(QStringLiteral("MenuStyle_Resolution"));
    if (resolution.isValid())
        mResolutionString = resolution.toString();
}

// ---- reading ----

QAVThemePtr QAVTheme::createQAVThemeFromFile(const QString& path, const QString& persistentName, int32_t location,
                                              QString* hint)
{
    if (!QFileInfo(path).isDir())
        return nullptr;
    QVariantMap description;
    bool found = hint && !hint->isEmpty() && readMap(path + *hint + kDescriptionFile, &description);
    if (!found) {
        const QString folder = QAVBundlePaths::localizedResourceFolder(path, kDescriptionFile);
        if (folder.isNull()) {
            TSLog(kLogAspect, 0, QStringLiteral("Skipping the bundle %@: it has no Description.plist"), path);
            return nullptr;
        }
        if (!readMap(path + folder + kDescriptionFile, &description)) {
            TSLog(kLogAspect, 0, QStringLiteral("Skipping the bundle %@: its Description.plist is damaged"), path);
            return nullptr;
        }
        if (hint)
            *hint = folder;
    }

    QAVThemePtr theme = std::make_shared<QAVTheme>(description, persistentName, location);
    theme->mPathToBundle = path;
    const QStringList used = theme->collectAllUsedAssets();
    if (!used.isEmpty()) {
        const QHash<QString, QString> absolute = createAbsolutePathes(used, path);
        if (!absolute.isEmpty())
            theme->replaceAssets(absolute);
    }
    if (hint && QFileInfo::exists(path + *hint + QStringLiteral("Label.strings"))) {
        theme->localizeWithBundle(path);
        QFile labels(path + *hint + QStringLiteral("Label.strings"));
        QHash<QString, QString> table;
        if (Platform::openRegularFileForReading(labels))
            Platform::Bundle::parseStrings(QString::fromUtf8(labels.readAll()), table);
        theme->mThemeUName = table.value(QStringLiteral("Theme_Name_Localized"), theme->mThemeUName);
    }
    if (theme->mIsTheme)
        theme->loadThemeId();
    else
        theme->loadThemeAssociations();
    return theme;
}

// ---- styles ----

int32_t QAVTheme::getStyleType() const
{
    if (mIsTheme)
        return kQAVStyleTheme;
    return mStyles.isEmpty() ? kQAVStyleNone : mStyles.first()->getType();
}

QAVStylePtr QAVTheme::getNthStyle(uint32_t index) const
{
    return index < uint32_t(mStyles.size()) ? mStyles[qsizetype(index)] : nullptr;
}

QAVStylePtr QAVTheme::getStyleOfType(int32_t type) const
{
    for (const QAVStylePtr& style : mStyles)
        if (style->getType() == type)
            return style;
    return nullptr;
}

QAVStylePtr QAVTheme::getStyleOfPersistenName(const QString& name) const
{
    for (const QAVStylePtr& style : mStyles)
        if (style->getPersistentName().compare(name, Qt::CaseInsensitive) == 0)
            return style;
    return nullptr;
}

QAVStylePtr QAVTheme::getStyleOfUserName(const QString& name) const
{
    for (const QAVStylePtr& style : mStyles)
        if (style->getUserName().compare(name, Qt::CaseInsensitive) == 0)
            return style;
    return nullptr;
}

QAVStylePtr QAVTheme::getTextStyle() const { return getStyleOfPersistenName(QStringLiteral("StyleName_Text")); }
QAVStylePtr QAVTheme::getButtonStyle() const { return getStyleOfPersistenName(QStringLiteral("StyleName_Button")); }
QAVStylePtr QAVTheme::getDropZoneStyle() const { return getStyleOfPersistenName(QStringLiteral("StyleName_DropZone")); }
QAVStylePtr QAVTheme::getMenuStyle() const { return getStyleOfPersistenName(QStringLiteral("StyleName_Menu")); }
QAVStylePtr QAVTheme::getGuideStyle() const { return getStyleOfPersistenName(QStringLiteral("StyleName_Guide")); }
QAVStylePtr QAVTheme::getLayoutStyle() const { return getStyleOfPersistenName(QStringLiteral("StyleName_Layout")); }

QAVStylePtr QAVTheme::addEmptyStyle(int32_t type)
{
    if (type < kQAVStyleText || type > kQAVStyleLayout)
        return nullptr;
    QAVStylePtr style = QAVStyle::createQAVStyleWithDictionary(QVariantMap(), QAVStylePersistentNameForType(type));
    if (style)
        mStyles.append(style);
    return style;
}

QVariantMap QAVTheme::subDictionaries() const
{
    QVariantMap styles;
    for (const QAVStylePtr& style : mStyles)
        if (style->getCheckState() != 0)
            styles.insert(style->getPersistentName(), style->getDictionary());
    return styles;
}

QVariantMap QAVTheme::getDictionary() const
{
    QVariantMap dictionary;
    if (!mThemeUName.isNull())
        dictionary.insert(QStringLiteral("Name"), mThemeUName);
    dictionary.insert(QStringLiteral("Type"), mIsTheme ? QStringLiteral("Theme") : QStringLiteral("Style"));
    dictionary.insert(QStringLiteral("Styles"), subDictionaries());
    dictionary.insert(QStringLiteral("Version"), storedVersion(mTemplateVersion));
    if (!mResolutionString.isNull())
        dictionary.insert(QStringLiteral("MenuStyle_Resolution"), mResolutionString);
    if (!mDVDStandardCompatibilityString.isNull())
        dictionary.insert(QStringLiteral("DVDStandard"), mDVDStandardCompatibilityString);
    if (mIsTheme) {
        if (!mThemeID.isNull())
            dictionary.insert(QStringLiteral("ThemeID"), mThemeID);
    } else {
        dictionary.insert(QStringLiteral("ThemeID"), QVariant(mAssociatedThemes));
    }
    QString format = QStringLiteral("Both");
    if (mNTSCContent != mPalContent)
        format = mNTSCContent ? QStringLiteral("NTSC") : QStringLiteral("PAL");
    dictionary.insert(QStringLiteral("Format"), format);
    return dictionary;
}

void QAVTheme::applyTheme(const QAVTheme& other)
{
    for (const QAVStylePtr& theirs : other.mStyles) {
        if (theirs->getCheckState() == 0)
            continue;
        QAVStylePtr mine = getStyleOfType(theirs->getType());
        if (!mine)
            mine = addEmptyStyle(theirs->getType());
        if (mine)
            mine->applyStyle(*theirs);
    }
}

void QAVTheme::applyDictionary(const QVariantMap& dictionary)
{
    applyTheme(*createTempQAVThemeWithDictionary(dictionary));
}

// ---- media ----

QStringList QAVTheme::collectAllUsedAssets() const
{
    QSet<QString> paths;
    for (const QAVStylePtr& style : mStyles)
        if (style->getCheckState() != 0)
            style->collectUsedAssetsInto(paths);
    QStringList list(paths.begin(), paths.end());
    list.sort();
    return list;
}

bool QAVTheme::replaceAssets(const QHash<QString, QString>& map)
{
    bool replaced = false;
    for (const QAVStylePtr& style : mStyles)
        if (style->getCheckState() != 0)
            replaced = style->replaceAssets(map) || replaced;
    return replaced;
}

void QAVTheme::localizeWithBundle(const QString& bundlePath)
{
    for (const QAVStylePtr& style : mStyles)
        style->localizeWithBundle(bundlePath);
}

QHash<QString, QString> QAVTheme::createAbsolutePathes(const QStringList& paths, const QString& bundlePath)
{
    QHash<QString, QString> result;
    for (const QString& path : paths) {
        if (QDir::isAbsolutePath(path) || result.contains(path))
            continue;
        const QString inside = QAVBundlePaths::resolveInside(bundlePath, path);
        if (inside.isNull()) {
            QAVBundlePaths::reportRefusedPath(bundlePath, path);
            result.insert(path, kQAVThemeNotSet);
        } else {
            result.insert(path, inside);
        }
    }
    return result;
}

QString QAVTheme::copyFile(const QString& source, const QString& bundlePath)
{
    if (source.isEmpty() || bundlePath.isEmpty() || !QFileInfo::exists(source) || !QFileInfo(bundlePath).isDir())
        return QString();
    const QString first = QStringLiteral("Contents/Resources/") + QFileInfo(source).fileName();
    QString candidate = first;
    const qsizetype slash = first.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = first.lastIndexOf(QLatin1Char('.'));
    const bool hasExtension = dot > slash;
    const QString stem = hasExtension ? first.left(dot) : first;
    const QString extension = hasExtension ? first.mid(dot + 1) : QString();
    for (int counter = 0; QFileInfo::exists(bundlePath + QLatin1Char('/') + candidate); ++counter) {
        if (counter > 997)
            return QString();
        candidate = stem + QString::number(counter) + QLatin1Char('.') + extension;
    }
    if (!QAVBundlePaths::copyItem(source, bundlePath + QLatin1Char('/') + candidate, false))
        return QString();
    return candidate;
}

std::optional<QHash<QString, QString>> QAVTheme::copyAllAssets(const QStringList& paths, const QString& bundlePath)
{
    QHash<QString, QString> copied;
    for (const QString& path : paths) {
        if (copied.contains(path))
            continue;
        const QString target = copyFile(path, bundlePath);
        if (target.isNull()) {
            const QString format = Platform::Bundle::named(QStringLiteral("Tarnel"))
                                       .localizedString(QStringLiteral("CantSaveProblemCopyingAssets"), QString(),
                                                        QStringLiteral("ErrorMessages"));
            DVDErrorContext::ConvenienceClassCovers::recordError(DVDError::errorWithFormat(format, path));
            return std::nullopt;
        }
        copied.insert(path, target);
    }
    return copied;
}

QString QAVTheme::getThumbnailPath() const
{
    if (mPathToBundle.isEmpty())
        return QString();
    const QString path = mPathToBundle + QStringLiteral("/Contents/Resources/thumbnail.tif");
    return QFileInfo(path).isFile() ? path : QString();
}

QImage QAVTheme::getThumbnailForceRefresh(bool force)
{
    if (!mThumbnail.isNull() && !force)
        return mThumbnail;
    const QString path = getThumbnailPath();
    if (!path.isEmpty())
        mThumbnail = Platform::RegularImageReader(path)->read();
    if (mThumbnail.isNull()) {
        const int32_t type = getStyleType();
        if (type >= kQAVStyleText && type <= kQAVStyleLayout)
            mThumbnail = mStyles.first()->createStyleThumbnail();
    }
    return mThumbnail;
}

// ---- disk ----

bool QAVTheme::writeBinaryPlist(const QVariant& plist, const QString& path)
{
    return Platform::writePropertyListFile(plist, path, Platform::PropertyListFormat::Binary);
}

bool QAVTheme::writeBundle(const QString& folder, const QAVTheme& staged)
{
    const QString resources = folder + QStringLiteral("/Contents/Resources");
    if (!QDir().mkdir(resources + QStringLiteral("/English.lproj")))
        return false;
    if (!writeBinaryPlist(staged.getDictionary(), folder + kWrittenDescriptionFolder + kDescriptionFile))
        return false;
    // The id and association files do not decide the save: a theme without one reads its id from
    // the description or its persistent name.
    if (staged.mIsTheme)
        writeBinaryPlist(QVariantMap{{QStringLiteral("ThemeID"), staged.mThemeID}},
                         resources + QStringLiteral("/themeInfo.plist"));
    else
        writeBinaryPlist(QVariant(staged.mAssociatedThemes), resources + QStringLiteral("/Connections.plist"));
    return true;
}

bool QAVTheme::saveAs(const QString& requestedPath, const QString& userName, const QImage& thumbnail,
                      int32_t location, bool selfContained)
{
    if (mLocation != kQAVThemeLocationTemporary)
        return false;
    const QString extension = mIsTheme ? kThemeExtension : kStyleExtension;
    const QByteArray packageType = mIsTheme ? QByteArrayLiteral("qavTqavX") : QByteArrayLiteral("qavSqavX");
    QString path = requestedPath;
    if (QFileInfo(path).suffix() != extension)
        path += QLatin1Char('.') + extension;
    // An existing folder is never replaced or removed.
    if (QFileInfo::exists(path))
        return false;
    const QFileInfo target(path);
    if (!QFileInfo(target.absolutePath()).isDir())
        return false;

    // Built beside the target so that the final rename stays on one file system.
    QTemporaryDir building(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral("-XXXXXX"));
    if (!building.isValid())
        return false;
    const QString folder = building.path();
    // What is left of a failed write goes by its name (see _cleanupFailedTheme).
    building.setAutoRemove(false);
    bool kept = false;
    const auto removeUnkept = qScopeGuard([&] {
        if (!kept)
            _cleanupFailedTheme(folder);
    });
    const QString resources = folder + QStringLiteral("/Contents/Resources");
    {
        if (!QDir().mkdir(folder + QStringLiteral("/Contents")))
            return false;
        QFile pkgInfo(folder + QStringLiteral("/Contents/PkgInfo"));
        if (!pkgInfo.open(QIODevice::WriteOnly) || pkgInfo.write(packageType) != packageType.size())
            return false;
        pkgInfo.close();
        if (!QDir().mkdir(resources))
            return false;
    }

    bool thumbnailWritten = false;
    if (!thumbnail.isNull()) {
        QByteArray tiff;
        QBuffer buffer(&tiff);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "tiff");
        thumbnailWritten = writer.write(thumbnail) &&
                           Platform::writeFileAtomically(resources + QStringLiteral("/thumbnail.tif"), tiff);
        if (!thumbnailWritten)
            TSLog(kLogAspect, 0, QStringLiteral("The thumbnail of %@ could not be written: %@"), path,
                  writer.errorString());
    }

    QAVThemePtr rebuilt;
    if (selfContained) {
        const std::optional<QHash<QString, QString>> copies = copyAllAssets(collectAllUsedAssets(), folder);
        if (!copies)
            return false;
        rebuilt = createTempQAVThemeWithDictionary(getDictionary());
        rebuilt->replaceAssets(*copies);
    } else {
        rebuilt = createTempQAVThemeWithDictionary(getDictionary());
    }

    // The new state is built apart and taken over only when the bundle is in place.
    QAVTheme staged(*this);
    staged.mStyles.clear();
    staged.applyTheme(*rebuilt);
    staged.mThemeUName = userName;
    if (staged.mIsTheme)
        staged._generateThemeID();
    if (!writeBundle(folder, staged))
        return false;

    // The mode of a folder made in place (the temporary folder starts private); the folder itself,
    // never what a link put in its place leads to.
    if (const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        fd >= 0) {
        ::fchmod(fd, 0777 & ~static_cast<mode_t>(NorvFileManager::currentUmask()));
        ::close(fd);
    }
    if (QFileInfo::exists(path) || !QDir().rename(folder, path))
        return false;
    kept = true;

    *this = staged;
    mPathToBundle = path;
    mLocation = location;
    if (thumbnailWritten)
        mThumbnail = Platform::RegularImageReader(path + QStringLiteral("/Contents/Resources/thumbnail.tif"))->read();
    const QHash<QString, QString> absolute = createAbsolutePathes(collectAllUsedAssets(), path);
    if (!absolute.isEmpty())
        replaceAssets(absolute);
    return true;
}

void QAVTheme::deleteFromDisk()
{
    if (mPathToBundle.isEmpty())
        return;
    _cleanupFailedTheme(mPathToBundle);
    mPathToBundle = QString();
    mLocation = kQAVThemeLocationTemporary;
}

// The theme goes by its name: a link at its place goes as a link, and nothing it leads to is touched.
void QAVTheme::_cleanupFailedTheme(const QString& path)
{
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
}

// ---- ids and associations ----

bool QAVTheme::wrongKind(bool wantTheme, const char* function, int line, const char* condition) const
{
    if (mIsTheme == wantTheme)
        return false;
    _TSAssertionToLog(TSAssertionObject(this), function, function, __FILE__, line,
                      QStringLiteral("Assertion failed: %s"), condition);
    return true;
}

QStringList QAVTheme::getAssociatedThemes() const
{
    if (wrongKind(false, __func__, __LINE__, "![self isTheme]"))
        return QStringList();
    return mAssociatedThemes;
}

void QAVTheme::associateTheme(const QString& themeID)
{
    if (!wrongKind(false, __func__, __LINE__, "![self isTheme]") && !mAssociatedThemes.contains(themeID))
        mAssociatedThemes.append(themeID);
}

void QAVTheme::removeThemeAssociation(const QString& themeID)
{
    if (!wrongKind(false, __func__, __LINE__, "![self isTheme]"))
        mAssociatedThemes.removeAll(themeID);
}

void QAVTheme::setAssociatedThemes(const QStringList& themeIDs)
{
    if (!wrongKind(false, __func__, __LINE__, "![self isTheme]"))
        mAssociatedThemes = themeIDs;
}

bool QAVTheme::isAssociatedWithThemeID(const QString& themeID) const
{
    if (wrongKind(false, __func__, __LINE__, "![self isTheme]"))
        return false;
    return mAssociatedThemes.contains(themeID);
}

QString QAVTheme::_connectionPath() const
{
    return mPathToBundle + QStringLiteral("/Contents/Resources/Connections.plist");
}

QString QAVTheme::_themeIdPath() const
{
    return mPathToBundle + QStringLiteral("/Contents/Resources/themeInfo.plist");
}

bool QAVTheme::saveThemeAssociations() const
{
    if (wrongKind(false, __func__, __LINE__, "![self isTheme]"))
        return false;
    return writeBinaryPlist(QVariant(mAssociatedThemes), _connectionPath());
}

void QAVTheme::loadThemeAssociations()
{
    if (wrongKind(false, __func__, __LINE__, "![self isTheme]"))
        return;
    const std::optional<QVariant> list = Platform::readPropertyListFile(_connectionPath());
    if (list && list->typeId() == QMetaType::QVariantList)
        setAssociatedThemes(list->toStringList());
}

bool QAVTheme::saveThemeId() const
{
    if (wrongKind(true, __func__, __LINE__, "[self isTheme]"))
        return false;
    return writeBinaryPlist(QVariantMap{{QStringLiteral("ThemeID"), getThemeID()}}, _themeIdPath());
}

void QAVTheme::loadThemeId()
{
    if (wrongKind(true, __func__, __LINE__, "[self isTheme]"))
        return;
    QVariantMap info;
    if (readMap(_themeIdPath(), &info) && info.value(QStringLiteral("ThemeID")).typeId() == QMetaType::QString)
        setThemeID(info.value(QStringLiteral("ThemeID")).toString());
}

void QAVTheme::setThemeID(const QString& themeID)
{
    if (mIsTheme)
        mThemeID = themeID;
}

void QAVTheme::_generateThemeID()
{
    mThemeID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// ---- Archiving ----

void QAVTheme::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    coder.encodeString(mThemePName);
    coder.encodeString(mPathToBundle);
    coder.encodeUnsignedInt(uint32_t(mLocation));
    // The description travels as a binary property list: every value it holds is one.
    coder.encodeBytes(Platform::dataFromPropertyList(getDictionary(), Platform::PropertyListFormat::Binary)
                          .value_or(QByteArray()));
}

std::shared_ptr<QAVTheme> QAVTheme::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    const QString persistentName = coder.decodeString();
    const QString bundlePath = coder.decodeString();
    const int32_t location = int32_t(coder.decodeUnsignedInt());
    const QByteArray description = coder.decodeBytes();
    QString error;
    const std::optional<QVariant> dictionary = Platform::propertyListFromData(description, &error);
    if (!dictionary || dictionary->typeId() != QMetaType::QVariantMap)
        throw Platform::Exception(Platform::kInconsistentArchiveException,
                                  QStringLiteral("QAVTheme: the archived description is damaged (%1)").arg(error));
    auto theme = std::make_shared<QAVTheme>(dictionary->toMap(), persistentName, location);
    theme->mPathToBundle = bundlePath;
    return theme;
}

void QAVTheme::registerArchiveClass()
{
    Platform::registerSequentialClass(QStringLiteral("QAVTheme"), [](Platform::SequentialUnarchiver& coder) {
        return std::static_pointer_cast<Platform::SequentialCodable>(QAVTheme::initWithCoder(coder));
    });
}

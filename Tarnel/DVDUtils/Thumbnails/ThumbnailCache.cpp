#include "DVDUtils/Thumbnails/ThumbnailCache.h"
#include "Runtime/FileAccess.h"

#include "CoreUtils/ImageUtils/QAVImageRep.h"
#include "DataObjects/CDVDCheckSumGenerator.h"
#include "DataObjects/DVDConnectionList.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "Graphics/ImageRep.h"
#include "Runtime/Exception.h"
#include "Runtime/Format.h"
#include "Runtime/MainThread.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>
#include <cstring>

using ImagePtr = ThumbnailCache::ImagePtr;

// The recorded call of a background making: its eight arguments, kept alive until the completion, and
// its result.
struct ThumbnailCache::Invocation {
    std::shared_ptr<ThumbnailCache> cache;
    QString path;
    QSizeF size;
    uint64_t time = 0;
    uint64_t objectID = 0;
    uint64_t checksum = 0;
    CreationCallback creationCallback;
    uint64_t notificationObjectID = 0;
    DVDProject* project = nullptr;
    std::shared_ptr<DVDMessageClient> projectHold;
    QString key;
    ImagePtr result;
    Platform::ObserverToken observer;

    // The performer's thread may drop the last reference to a making; the project it held is let go
    // on the main thread, where projects live and die.
    ~Invocation()
    {
        if (projectHold && !Platform::isMainThread())
            Platform::performOnMainThread([hold = std::move(projectHold)]() mutable { hold.reset(); });
    }
};

Q_DECLARE_METATYPE(std::shared_ptr<ThumbnailCache::Invocation>)

namespace {

std::mutex& sharedCachesMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<ThumbnailCache>& sharedDefault()
{
    static std::shared_ptr<ThumbnailCache> cache;
    return cache;
}
std::shared_ptr<ThumbnailCache>& sharedHiRes()
{
    static std::shared_ptr<ThumbnailCache> cache;
    return cache;
}

QString sizeNotation(QSizeF size)
{
    // The platform's size notation: "{160, 120}".
    return QStringLiteral("{%1, %2}")
        .arg(QString::number(double(float(size.width())), 'g', 9), QString::number(double(float(size.height())), 'g', 9));
}

QSizeF imageSize(const Platform::Image& image) { return image.size(); }

void registerArchiveClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Platform::registerSequentialClass(QStringLiteral("CachedImage"), [](Platform::SequentialUnarchiver& coder) {
            return std::static_pointer_cast<Platform::SequentialCodable>(CachedImage::initWithCoder(coder));
        });
        Platform::registerSequentialClass(QStringLiteral("ThumbnailCache"), [](Platform::SequentialUnarchiver& coder) {
            return std::static_pointer_cast<Platform::SequentialCodable>(ThumbnailCache::initWithCoder(coder));
        });
    });
}

[[noreturn]] void damaged(const QString& reason)
{
    throw Platform::Exception(Platform::kInconsistentArchiveException, reason);
}

} // namespace

// ===================================================================================== CachedImage

CachedImage::CachedImage(ImagePtr image, const QString& path, uint64_t time, uint64_t objectID, uint64_t checksum,
                         QSizeF size)
    : _image(std::move(image)), _time(time), _width(float(size.width())), _height(float(size.height())),
      _path(path.isNull() ? QString("") : path), _objectID(objectID), _checksum(checksum)
{
}

void CachedImage::setSize(QSizeF size)
{
    _width = float(size.width());
    _height = float(size.height());
}

void CachedImage::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    coder.encodeString(_path);
    coder.encodeUnsignedLongLong(_objectID);
    coder.encodeUnsignedLongLong(_checksum);
    coder.encodeUnsignedLongLong(_time);
    coder.encodeFloat(_width);
    coder.encodeFloat(_height);
    // The bitmap's rows as the entry's size gives them (whole pixels); an image whose bitmap is not
    // of that size is written without pixels and left out when read back.
    std::shared_ptr<QAVImageRep> rep = _image ? QAVImageRepExtensions::qavImageRep(*_image) : nullptr;
    const uint8_t* bitmap = rep && rep->pixelsWide() == int(_width) && rep->pixelsHigh() == int(_height)
                                ? rep->bitmapData()
                                : nullptr;
    const uint32_t bytesPerRow = bitmap ? rep->bytesPerRow() : 0;
    const uint32_t rows = bitmap ? uint32_t(_height) : 0;
    coder.encodeUnsignedInt(bytesPerRow);
    coder.encodeBytes(bitmap ? QByteArray(reinterpret_cast<const char*>(bitmap), qsizetype(bytesPerRow) * rows)
                             : QByteArray());
}

std::shared_ptr<CachedImage> CachedImage::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    const QString path = coder.decodeString();
    const uint64_t objectID = coder.decodeUnsignedLongLong();
    const uint64_t checksum = coder.decodeUnsignedLongLong();
    const uint64_t time = coder.decodeUnsignedLongLong();
    const float width = coder.decodeFloat();
    const float height = coder.decodeFloat();
    const uint32_t bytesPerRow = coder.decodeUnsignedInt();
    // The sizes come from the file: each is checked before it decides how much is copied.
    if (!std::isfinite(width) || !std::isfinite(height) || width < 1 || height < 1 ||
        double(width) * double(height) > double(ThumbnailCache::kArchiveMaxEntryPixels))
        damaged(QStringLiteral("a cached image of %1 x %2 pixels").arg(double(width)).arg(double(height)));
    const uint32_t pixelsWide = uint32_t(width);
    const uint32_t pixelsHigh = uint32_t(height);
    const QByteArray bitmap = coder.decodeBytes(); // its length is checked against the data by the coder
    if (bytesPerRow == 0 && bitmap.isEmpty())
        return nullptr; // written without pixels: left out
    if (uint64_t(bytesPerRow) < uint64_t(pixelsWide) * 4 || uint64_t(bytesPerRow) > uint64_t(pixelsWide) * 4 + 64)
        damaged(QStringLiteral("a cached image of %1 bytes per row for %2 pixels").arg(bytesPerRow).arg(pixelsWide));
    if (uint64_t(bitmap.size()) != uint64_t(bytesPerRow) * pixelsHigh)
        damaged(QStringLiteral("a cached image of %1 bytes for %2 rows of %3").arg(bitmap.size()).arg(pixelsHigh).arg(bytesPerRow));
    const QSizeF size(width, height);
    ImagePtr image = QAVImageRepExtensions::imageWithQAVImageRepWithCopyOfBitmapData(bitmap.constData(), bytesPerRow,
                                                                                    size);
    if (!image)
        damaged(QStringLiteral("a cached image that could not be made"));
    return std::make_shared<CachedImage>(std::move(image), path, time, objectID, checksum, size);
}

// ===================================================================================== ThumbnailCache

ThumbnailCache::ThumbnailCache()
{
    _pathMap.reserve(50);
    _taskList.reserve(10);
}

ThumbnailCache::ThumbnailCache(uint64_t capacity, uint64_t maxPixelCount) : ThumbnailCache()
{
    _maxCapacity = capacity;
    _maxThumbnailPixelCount = maxPixelCount;
}

ThumbnailCache::~ThumbnailCache() = default;

std::shared_ptr<ThumbnailCache> ThumbnailCache::defaultCache()
{
    std::lock_guard lock(sharedCachesMutex());
    if (!sharedDefault())
        sharedDefault() = std::make_shared<ThumbnailCache>(kDefaultMaxCapacity, kDefaultMaxThumbnailPixelCount);
    return sharedDefault();
}

std::shared_ptr<ThumbnailCache> ThumbnailCache::defaultHiResPictureCache()
{
    std::lock_guard lock(sharedCachesMutex());
    if (!sharedHiRes())
        sharedHiRes() = std::make_shared<ThumbnailCache>(kHiResMaxCapacity, kHiResMaxThumbnailPixelCount);
    return sharedHiRes();
}

std::shared_ptr<ThumbnailCache> ThumbnailCache::replaceDefaultCache(std::shared_ptr<ThumbnailCache> cache)
{
    std::lock_guard lock(sharedCachesMutex());
    sharedDefault() = std::move(cache);
    return sharedDefault();
}

std::shared_ptr<ThumbnailCache> ThumbnailCache::replaceHighResPictureCache(std::shared_ptr<ThumbnailCache> cache)
{
    std::lock_guard lock(sharedCachesMutex());
    sharedHiRes() = std::move(cache);
    return sharedHiRes();
}

QString ThumbnailCache::keyFromElements(const QString& path, uint64_t time, uint64_t objectID, uint64_t checksum,
                                        QSizeF size)
{
    return Platform::stringWithFormat(QStringLiteral("%qu %@ %qu %@ %qu"), objectID, path.isNull() ? QString("") : path,
                                      time, sizeNotation(size), checksum);
}

QString ThumbnailCache::keyFromCachedImage(const CachedImage& entry)
{
    return keyFromElements(entry.getPath(), entry.getTime(), entry.getObjectID(), entry.getChecksum(), entry.getSize());
}

uint32_t ThumbnailCache::pixelCount(QSizeF size)
{
    const double count = double(float(size.width())) * double(float(size.height()));
    if (!(count > 0))
        return 0;
    return count >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(count);
}

// ---- Lookup or create ----

ImagePtr ThumbnailCache::getThumbnail(const QString& path, uint64_t time, uint64_t objectID, uint64_t checksum,
                                      QSizeF size, const CreationCallback& creationCallback,
                                      uint64_t notificationObjectID, DVDProject* project)
{
    const bool byPath = !path.isEmpty();
    if (!byPath && objectID == 0)
        return nullptr;
    // A size of 0 asks for nothing; a negative or undefined one is bad input and makes nothing either.
    if (!(float(size.width()) > 0.0f) || !(float(size.height()) > 0.0f))
        return nullptr;
    const QString key = keyFromElements(byPath ? path : QString(""), time, objectID, checksum, size);

    std::unique_lock lock(m_Mutex);
    if (ImagePtr hit = searchLocked(key))
        return hit;

    // Background making needs a cache that a shared pointer owns (the making keeps it alive).
    std::shared_ptr<ThumbnailCache> self = notificationObjectID != 0 && project ? weak_from_this().lock() : nullptr;
    if (self && isSafeFileForAsynchProcessing(path)) {
        // A request for a key already being made joins that making.
        if (!_taskList.contains(key)) {
            auto invocation = std::make_shared<Invocation>();
            invocation->cache = std::move(self);
            invocation->path = path;
            invocation->size = size;
            invocation->time = time;
            invocation->objectID = objectID;
            invocation->checksum = checksum;
            invocation->creationCallback = creationCallback;
            invocation->notificationObjectID = notificationObjectID;
            invocation->project = project;
            invocation->projectHold = project->weak_from_this().lock();
            invocation->key = key;
            _taskList.insert(key);
            lock.unlock();
            scheduleInBackground(invocation, key);
        }
        return nullptr;
    }

    ImagePtr image;
    if (creationCallback) {
        // Other lookups go on while the callback runs.
        lock.unlock();
        image = creationCallback();
        lock.lock();
    } else if (byPath) {
        image = createThumbnailForImagePath(path, size);
    }
    if (image) {
        const QSizeF made = imageSize(*image);
        if (float(made.width()) != float(size.width()) || float(made.height()) != float(size.height())) {
            if (ImagePtr resized = QAVImageRepExtensions::resizedImageWithQAVImageRepWithSize(*image, size))
                image = resized;
        }
        addLocked(image, byPath ? path : QString(""), time, objectID, checksum, size);
    }
    return image;
}

ImagePtr ThumbnailCache::createThumbnailInBackground(const QString& path, QSizeF size, uint64_t time,
                                                     uint64_t objectID, uint64_t checksum,
                                                     const CreationCallback& creationCallback, uint64_t, DVDProject*)
{
    return getThumbnail(path, time, objectID, checksum, size, creationCallback, 0, nullptr);
}

// ---- Search and add ----

ImagePtr ThumbnailCache::searchLocked(const QString& key)
{
    if (key.isEmpty())
        return nullptr;
    const auto it = _pathMap.constFind(key);
    if (it == _pathMap.constEnd())
        return nullptr;
    CachedImage* entry = it.value().get();
    if (entry != _mru) {
        _removeElement(entry);
        _addElementAsMRU(entry);
    }
    return entry->getImage();
}

ImagePtr ThumbnailCache::searchThumbnailInCacheByKey(const QString& key)
{
    std::lock_guard lock(m_Mutex);
    return searchLocked(key);
}

ImagePtr ThumbnailCache::searchThumbnailInCacheForElements(const QString& path, uint64_t time, uint64_t objectID,
                                                           uint64_t checksum, QSizeF size)
{
    return searchThumbnailInCacheByKey(keyFromElements(path, time, objectID, checksum, size));
}

void ThumbnailCache::addThumbnailForPath(const ImagePtr& image, const QString& path, uint64_t time, uint64_t objectID,
                                         uint64_t checksum, QSizeF size)
{
    std::lock_guard lock(m_Mutex);
    addLocked(image, path, time, objectID, checksum, size);
}

ImagePtr ThumbnailCache::addThumbnailPath(const ImagePtr& image, const QString& path, uint64_t time, uint64_t objectID,
                                          uint64_t checksum, QSizeF size)
{
    std::lock_guard lock(m_Mutex);
    if (!_pathMap.contains(keyFromElements(path, time, objectID, checksum, size)))
        addLocked(image, path, time, objectID, checksum, size);
    return image;
}

void ThumbnailCache::addLocked(const ImagePtr& image, const QString& path, uint64_t time, uint64_t objectID,
                               uint64_t checksum, QSizeF size)
{
    if (!image)
        return;
    const uint64_t m = pixelCount(size);
    if (m > _maxThumbnailPixelCount)
        return;
    auto entry = std::make_shared<CachedImage>(image, path, time, objectID, checksum, size);
    const QString key = keyFromCachedImage(*entry);
    if (!_pathMap.isEmpty())
        while (_capacity + m > _maxCapacity && removeLRU()) {
        }
    addMRU(std::move(entry), key);
}

void ThumbnailCache::addMRU(std::shared_ptr<CachedImage> entry, const QString& key)
{
    // The entry it replaces lives on until this function returns.
    // (An entry entered again under its own key is first taken out too, so it is never linked twice.)
    std::shared_ptr<CachedImage> replaced;
    const auto it = _pathMap.find(key);
    if (it != _pathMap.end()) {
        replaced = it.value();
        _removeElement(replaced.get());
        subtractPixels(pixelCount(replaced->getSize()));
    }
    CachedImage* raw = entry.get();
    _pathMap.insert(key, std::move(entry));
    _addElementAsMRU(raw);
    _capacity += pixelCount(raw->getSize());
}

bool ThumbnailCache::removeLRU()
{
    if (!_lru)
        return false;
    CachedImage* victim = _lru;
    const std::shared_ptr<CachedImage> hold = _pathMap.value(keyFromCachedImage(*victim));
    _lru = victim->getPrev();
    if (_lru)
        _lru->setNext(nullptr);
    else
        _mru = nullptr;
    victim->setPrev(nullptr);
    victim->setNext(nullptr);
    _pathMap.remove(keyFromCachedImage(*victim));
    subtractPixels(pixelCount(victim->getSize()));
    return true;
}

void ThumbnailCache::_removeElement(CachedImage* entry)
{
    CachedImage* prev = entry->getPrev();
    CachedImage* next = entry->getNext();
    if (prev)
        prev->setNext(next);
    if (next)
        next->setPrev(prev);
    if (_mru == entry)
        _mru = next;
    if (_lru == entry)
        _lru = prev;
    if (!_mru && _lru)
        _mru = _lru;
    if (!_lru && _mru)
        _lru = _mru;
    entry->setPrev(nullptr);
    entry->setNext(nullptr);
}

void ThumbnailCache::_addElementAsMRU(CachedImage* entry)
{
    entry->setNext(_mru);
    entry->setPrev(nullptr);
    if (_mru)
        _mru->setPrev(entry);
    _mru = entry;
    if (!_lru)
        _lru = entry;
}

void ThumbnailCache::subtractPixels(uint64_t count)
{
    _capacity = count > _capacity ? 0 : _capacity - count;
}

// ---- Files ----

ImagePtr ThumbnailCache::createThumbnailForImagePath(const QString& path, QSizeF size)
{
    ImagePtr image = QAVImageRepExtensions::imageWithQAVImageRepForFile(path, size);
    if (!image)
        return nullptr;
    // Decoded now, so that drawing it later does not read the file.
    std::shared_ptr<QAVImageRep> rep = QAVImageRepExtensions::qavImageRep(*image);
    if (!rep || !rep->bitmapData())
        return nullptr;
    return image;
}

bool ThumbnailCache::isSafeFileForAsynchProcessing(const QString& path)
{
    if (path.isEmpty())
        return true;
    const QString extension = QFileInfo(path).suffix();
    if (extension.isEmpty())
        return false;
    static const QStringList upper = {QStringLiteral("TIFF"), QStringLiteral("TIF"), QStringLiteral("FAX"),
                                      QStringLiteral("BMP"),  QStringLiteral("ICO"), QStringLiteral("CUR"),
                                      QStringLiteral("GIF"),  QStringLiteral("PNG"), QStringLiteral("JPEG"),
                                      QStringLiteral("JPG")};
    if (upper.contains(extension.toUpper()))
        return true;
    // Read unfiltered by the JPEG, PDF and EPS image representations.
    static const QStringList asWritten = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe"),
                                          QStringLiteral("pdf"), QStringLiteral("eps"),  QStringLiteral("epi"),
                                          QStringLiteral("epsf"), QStringLiteral("epsi"), QStringLiteral("ps")};
    return asWritten.contains(extension);
}

// ---- Removal ----

bool ThumbnailCache::removeThumbnailsWithOID(uint64_t objectID)
{
    if (objectID == 0)
        return false;
    std::lock_guard lock(m_Mutex);
    bool removed = false;
    const auto snapshot = _pathMap; // keeps every entry alive while the map changes
    for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it) {
        if (it.value()->getObjectID() != objectID)
            continue;
        _pathMap.remove(it.key());
        subtractPixels(pixelCount(it.value()->getSize()));
        _removeElement(it.value().get());
        removed = true;
    }
    return removed;
}

bool ThumbnailCache::removeFromAllCachesWithOID(uint64_t objectID)
{
    const bool hiRes = defaultHiResPictureCache()->removeThumbnailsWithOID(objectID);
    const bool small = defaultCache()->removeThumbnailsWithOID(objectID);
    return hiRes || small;
}

void ThumbnailCache::removeAllThumbnails()
{
    std::lock_guard lock(m_Mutex);
    const auto hold = std::move(_pathMap);
    _pathMap.clear();
    for (const auto& entry : hold) {
        entry->setPrev(nullptr);
        entry->setNext(nullptr);
    }
    _mru = _lru = nullptr;
    _capacity = 0;
}

uint64_t ThumbnailCache::getCapacity() const
{
    std::lock_guard lock(m_Mutex);
    return _capacity;
}

size_t ThumbnailCache::entryCount() const
{
    std::lock_guard lock(m_Mutex);
    return size_t(_pathMap.size());
}

QStringList ThumbnailCache::keysByRecency() const
{
    std::lock_guard lock(m_Mutex);
    QStringList keys;
    for (const CachedImage* e = _mru; e; e = e->getNext())
        keys << keyFromCachedImage(*e);
    return keys;
}

// ---- Background task set ----

void ThumbnailCache::addKeyInBackgroundTaskList(const QString& key)
{
    std::lock_guard lock(m_Mutex);
    _taskList.insert(key);
}

void ThumbnailCache::removeKeyInBackgroundTaskList(const QString& key)
{
    std::lock_guard lock(m_Mutex);
    _taskList.remove(key);
}

bool ThumbnailCache::findKeyInBackgroundTaskList(const QString& key) const
{
    std::lock_guard lock(m_Mutex);
    return _taskList.contains(key);
}

// ---- Geometry ----

bool ThumbnailCache::equalAspectRatiosForSizeSmall(QSizeF small, QSizeF large, QRectF* maxEnclosedRect)
{
    const float a = float(small.width()), b = float(small.height()), c = float(large.width()),
                d = float(large.height());
    if (a * d == b * c) {
        if (maxEnclosedRect)
            *maxEnclosedRect = QRectF(0, 0, a, b);
        return true;
    }
    if (maxEnclosedRect && a > 0 && b > 0 && c > 0 && d > 0) {
        const float r = c / d;
        if (r > a / b)
            *maxEnclosedRect = QRectF(0, (b - a / r) / 2, a, a / r);
        else
            *maxEnclosedRect = QRectF((a - r * b) / 2, 0, r * b, b);
    }
    return false;
}

uint64_t ThumbnailCache::getPathValidationCode(const CachedImage& entry)
{
    return CDVDCheckSumGenerator::generateFilePathCheckSum(entry.getPath());
}

// ---- Background making ----

void ThumbnailCache::scheduleInBackground(const std::shared_ptr<Invocation>& invocation, const QString&)
{
    // The completion is handled on the main thread, where the generator's queue lives too.
    Platform::performOnMainThread(
        [invocation] {
            ThumbnailCache* cache = invocation->cache.get();
            if (!cache) {
                return;
            }
            invocation->observer = Platform::NotificationCenter::defaultCenter().addObserver(
                cache, kBackgroundTaskPerformedNotification, invocation.get(),
                [cache](const Platform::Notification& note) { cache->backgroundTaskWasPerformed(note); });
            BackgroundThumbnailGenerator::defaultGenerator().generateThumbnailUsingInvocation(invocation);
        },
        false);
}

void ThumbnailCache::backgroundTaskWasPerformed(const Platform::Notification& notification)
{
    if (notification.name != kBackgroundTaskPerformedNotification)
        return;
    const auto invocation = notification.userInfo.value(QAVArgument).value<std::shared_ptr<Invocation>>();
    if (!invocation || invocation.get() != notification.object)
        return;
    invocation->observer.reset();
    invocation->creationCallback = nullptr;
    const ImagePtr image = invocation->result;
    const QSizeF size = invocation->size;
    const bool byPath = !invocation->path.isEmpty();
    if (image && (byPath || invocation->objectID != 0) && size.width() > 0 && size.height() > 0 &&
        imageSize(*image).width() > 0 && imageSize(*image).height() > 0) {
        addThumbnailPath(image, byPath ? invocation->path : QString(""), invocation->time, invocation->objectID,
                         invocation->checksum, size);
        DVDProject* project = invocation->project;
        const DVDConnectionList* connections = project ? project->getDVDConnectionList() : nullptr;
        const std::vector<DVDOID> owners =
            connections ? connections->getAllConnectionsWithTargetOID(invocation->notificationObjectID)
                        : std::vector<DVDOID>();
        if (!owners.empty()) {
            QVariantList list;
            for (DVDOID oid : owners)
                list << QVariant::fromValue<qulonglong>(oid);
            QVariantMap info;
            info.insert(kConnectionDVDIDListKey, list);
            info.insert(kObjectIDKey, QVariant::fromValue<qulonglong>(invocation->notificationObjectID));
            info.insert(kProjectKey, QVariant::fromValue(static_cast<void*>(project)));
            if (byPath) {
                info.insert(kPathKey, invocation->path);
                info.insert(kImageKey, QVariant::fromValue(image));
                info.insert(kRequestedImageSizeKey, sizeNotation(size));
            }
            Platform::NotificationCenter::defaultCenter().postNotification(kAsynchronousImageIsNowAvailableNotification,
                                                                           this, info);
        }
    }
    removeKeyInBackgroundTaskList(invocation->key);
    // Done with the project: the performer's thread may still hold the making for a moment.
    invocation->projectHold.reset();
}

// ---- Archive ----

void ThumbnailCache::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    std::lock_guard lock(m_Mutex);
    const auto entries = _pathMap.values();
    coder.encodeUnsignedInt(uint32_t(entries.size()));
    for (const auto& entry : entries) {
        coder.encodeObject(entry.get());
        coder.encodeUnsignedLongLong(getPathValidationCode(*entry));
    }
    coder.encodeUnsignedLongLong(_capacity);
    coder.encodeUnsignedLongLong(_maxCapacity);
    coder.encodeUnsignedLongLong(_maxThumbnailPixelCount);
}

std::shared_ptr<ThumbnailCache> ThumbnailCache::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    auto cache = std::make_shared<ThumbnailCache>();
    std::lock_guard lock(cache->m_Mutex);
    // The count is not trusted for any allocation: entries are read one by one, and the coder fails
    // at the end of the data.
    const uint32_t n = coder.decodeUnsignedInt();
    std::vector<std::shared_ptr<CachedImage>> kept;
    for (uint32_t i = 0; i < n; ++i) {
        const Platform::SequentialCodablePtr object = coder.decodeObject();
        const uint64_t code = coder.decodeUnsignedLongLong();
        if (!object)
            continue; // an entry written without pixels
        const auto entry = std::dynamic_pointer_cast<CachedImage>(object);
        if (!entry)
            damaged(QStringLiteral("a thumbnail cache entry that is not a cached image"));
        if (code != getPathValidationCode(*entry))
            continue; // the file changed or is gone
        kept.push_back(entry);
    }
    coder.decodeUnsignedLongLong(); // the held count is recounted from what is kept
    cache->_maxCapacity = coder.decodeUnsignedLongLong();
    cache->_maxThumbnailPixelCount = coder.decodeUnsignedLongLong();
    // Oldest first: the first kept entry ends least recently used. The held count is the sum of what
    // was kept, whatever the archive claims, and the archived budget is kept to.
    for (auto& entry : kept) {
        if (pixelCount(entry->getSize()) > cache->_maxThumbnailPixelCount)
            continue;
        const QString key = keyFromCachedImage(*entry);
        cache->addMRU(std::move(entry), key);
    }
    while (cache->_capacity > cache->_maxCapacity && cache->removeLRU()) {
    }
    return cache;
}

QByteArray ThumbnailCache::archivedData() const
{
    registerArchiveClasses();
    return Platform::SequentialArchiver::archivedDataWithRootObject(this);
}

std::shared_ptr<ThumbnailCache> ThumbnailCache::cacheWithArchivedData(const QByteArray& data, QString* error)
{
    registerArchiveClasses();
    try {
        auto cache = std::dynamic_pointer_cast<ThumbnailCache>(Platform::SequentialUnarchiver::unarchiveObjectWithData(data));
        if (!cache && error)
            *error = QStringLiteral("the archive holds no thumbnail cache");
        return cache;
    } catch (const Platform::Exception& e) {
        if (error)
            *error = e.reason();
        return nullptr;
    }
}

bool ThumbnailCache::writeToFile(const QString& path, QString* error) const
{
    return Platform::writeFileAtomically(path, archivedData(), error, nullptr);
}

std::shared_ptr<ThumbnailCache> ThumbnailCache::readFromFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!Platform::openRegularFileForReading(file)) {
        if (error)
            *error = file.errorString();
        return nullptr;
    }
    return cacheWithArchivedData(file.readAll(), error);
}

bool ThumbnailCache::postProcess(DVDProject& project)
{
    constexpr int32_t kVideo = 1, kPicture = 3;
    std::lock_guard lock(m_Mutex);
    QHash<uint64_t, uint64_t> mapping;
    DVDAssetFolderInterface folders(project);
    for (const auto& entry : std::as_const(_pathMap)) {
        if (entry->getPath().isEmpty() || entry->getObjectID() == 0 || mapping.contains(entry->getObjectID()))
            continue;
        DVDOID first = 0, second = 0;
        if (folders.findAssetInMainFolder(entry->getPath(), &first, &second, kVideo, kPicture) && first)
            mapping.insert(entry->getObjectID(), first);
    }
    const auto snapshot = _pathMap;
    for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it) {
        const auto& entry = it.value();
        if (entry->getObjectID() == 0 || !mapping.contains(entry->getObjectID()))
            continue;
        _pathMap.remove(it.key());
        entry->setObjectID(mapping.value(entry->getObjectID()));
        const QString key = keyFromCachedImage(*entry);
        // Its place in the recency list stays; an entry already under the new key gives way.
        if (const auto clash = _pathMap.value(key); clash && clash != entry) {
            _removeElement(clash.get());
            subtractPixels(pixelCount(clash->getSize()));
        }
        _pathMap.insert(key, entry);
    }
    return true;
}

namespace {
struct EntryCopy {
    ThumbnailCache::ImagePtr image;
    QString path;
    uint64_t time;
    uint64_t objectID;
    uint64_t checksum;
    QSizeF size;
};
} // namespace

std::shared_ptr<ThumbnailCache> ThumbnailCache::copyWithEntries(const std::function<bool(const CachedImage&)>& keep) const
{
    auto copy = std::make_shared<ThumbnailCache>(_maxCapacity, _maxThumbnailPixelCount);
    std::scoped_lock lock(m_Mutex, copy->m_Mutex);
    // From the least to the most recently used, so the copy's order is the same.
    for (const CachedImage* entry = _lru; entry; entry = entry->getPrev())
        if (keep(*entry))
            copy->addLocked(entry->getImage(), entry->getPath(), entry->getTime(), entry->getObjectID(),
                            entry->getChecksum(), entry->getSize());
    return copy;
}

size_t ThumbnailCache::addEntriesFrom(const ThumbnailCache& other)
{
    if (&other == this)
        return 0;
    std::vector<EntryCopy> entries;
    {
        std::lock_guard lock(other.m_Mutex);
        for (const CachedImage* entry = other._lru; entry; entry = entry->getPrev())
            entries.push_back({entry->getImage(), entry->getPath(), entry->getTime(), entry->getObjectID(),
                               entry->getChecksum(), entry->getSize()});
    }
    std::lock_guard lock(m_Mutex);
    size_t added = 0;
    for (const EntryCopy& e : entries) {
        if (_pathMap.contains(keyFromElements(e.path, e.time, e.objectID, e.checksum, e.size)))
            continue;
        addLocked(e.image, e.path, e.time, e.objectID, e.checksum, e.size);
        ++added;
    }
    return added;
}

// ===================================================================================== generator

BackgroundThumbnailGenerator& BackgroundThumbnailGenerator::defaultGenerator()
{
    static BackgroundThumbnailGenerator generator;
    return generator;
}

void BackgroundThumbnailGenerator::generateThumbnailUsingInvocation(
    const std::shared_ptr<ThumbnailCache::Invocation>& invocation)
{
    if (_performerQueue.capacity() < 10)
        _performerQueue.reserve(10);
    auto performer = QAVBackgroundPerformer::create(QVariantList{QVariant::fromValue(static_cast<void*>(this))},
                                                    QVariantList{QVariant::fromValue(invocation)},
                                                    &BackgroundThumbnailGenerator::performerCallback, this);
    addToPerformerQueue(std::move(performer));
}

void BackgroundThumbnailGenerator::addToPerformerQueue(std::shared_ptr<QAVBackgroundPerformer> performer)
{
    _performerQueue.push_back(std::move(performer));
    if (_performerQueue.size() == 1)
        startNextPerformer();
}

void BackgroundThumbnailGenerator::removeFromPerformerQueue(QAVBackgroundPerformer* performer)
{
    std::erase_if(_performerQueue, [performer](const auto& p) { return p.get() == performer; });
}

void BackgroundThumbnailGenerator::startNextPerformer()
{
    if (!_performerQueue.empty())
        _performerQueue.front()->start();
}

QVariant BackgroundThumbnailGenerator::performerCallback(const QVariant&, const QVariant* argument)
{
    if (!argument || !argument->canConvert<std::shared_ptr<ThumbnailCache::Invocation>>())
        return QVariant();
    const auto invocation = argument->value<std::shared_ptr<ThumbnailCache::Invocation>>();
    if (!invocation || !invocation->cache)
        return QVariant();
    invocation->result = invocation->cache->createThumbnailInBackground(
        invocation->path, invocation->size, invocation->time, invocation->objectID, invocation->checksum,
        invocation->creationCallback, invocation->notificationObjectID, invocation->project);
    return invocation->result ? QVariant::fromValue(invocation->result) : QVariant();
}

void BackgroundThumbnailGenerator::performerDidPerformSelector(const Platform::Notification& notification)
{
    const QVariant argument = notification.userInfo.value(QAVArgument);
    const auto invocation = argument.value<std::shared_ptr<ThumbnailCache::Invocation>>();
    Platform::NotificationCenter::defaultCenter().postNotification(kBackgroundTaskPerformedNotification,
                                                                   invocation.get(), notification.userInfo);
}

void BackgroundThumbnailGenerator::performerDidEndPerforming(QAVBackgroundPerformer& performer)
{
    // The finished performer goes after this report has returned to its thread.
    QAVBackgroundPerformer* finished = &performer;
    Platform::performOnMainThread(
        [this, finished] {
            removeFromPerformerQueue(finished);
            startNextPerformer();
        },
        false);
}

// ===================================================================================== disc adapter


std::shared_ptr<ThumbnailCache> ThumbnailCacheDiskAdapter::cache() const
{
    return m_cache ? m_cache : ThumbnailCache::defaultCache();
}

QImage ThumbnailCacheDiskAdapter::findThumbnail(uint64_t time, DVDOID objectID, uint64_t checksum, QSizeF size)
{
    const ImagePtr image = cache()->findThumbnail(QString(""), time, objectID, checksum, size);
    return image ? DVDThumbnailImages::toQImage(*image) : QImage();
}

QImage ThumbnailCacheDiskAdapter::addThumbnail(const QImage& image, uint64_t time, DVDOID objectID, uint64_t checksum,
                                               QSizeF size)
{
    const ImagePtr made = DVDThumbnailImages::fromQImage(image);
    if (!made)
        return QImage();
    cache()->addThumbnailPath(made, QString(""), time, objectID, checksum, size);
    return image;
}

void ThumbnailCacheDiskAdapter::installAsDiskCache()
{
    static ThumbnailCacheDiskAdapter adapter;
    DVDDiskThumbnailCacheP::setDefaultCache(&adapter);
}

// ===================================================================================== picture source

std::shared_ptr<Platform::Image> ThumbnailCachePictureSource::thumbnailForImagePath(const QString& path, DVDOID oid,
                                                                                    QSizeF size)
{
    // The file's path code (path and modification time) is the checksum: a picture changed on disk is
    // made again rather than answered from the cache.
    const std::shared_ptr<ThumbnailCache> cache = m_cache ? m_cache : ThumbnailCache::defaultHiResPictureCache();
    return cache->getThumbnail(path, 0, oid, CDVDCheckSumGenerator::generateFilePathCheckSum(path), size, nullptr);
}

std::shared_ptr<Platform::Image> ThumbnailCachePictureSource::thumbnailForImagePathInBackground(const QString& path,
                                                                                                DVDOID oid, QSizeF size,
                                                                                                DVDProject& project)
{
    // The same key as the lookup at once, so that either finds what the other made.
    const std::shared_ptr<ThumbnailCache> cache = m_cache ? m_cache : ThumbnailCache::defaultHiResPictureCache();
    return cache->getThumbnail(path, 0, oid, CDVDCheckSumGenerator::generateFilePathCheckSum(path), size, nullptr, oid,
                               &project);
}

void ThumbnailCachePictureSource::installAsPictureSource()
{
    DVDPictureThumbnailSource::install(std::make_shared<ThumbnailCachePictureSource>());
}

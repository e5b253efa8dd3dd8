// The process-wide thumbnail cache: images of assets, menus and transitions kept in memory under their
// object id, file path, time, requested size and content checksum, bounded by a pixel budget, the least
// recently used evicted first. A lookup finds the image, makes it at once (through the caller's creation
// callback, or by reading a picture file), or hands the making to a background performer and answers
// none; the finished image then enters the cache on the main thread and is announced with
// "DVD_NOTIFICATION_ASYNCHRONOUS_IMAGE_IS_NOW_AVAILABLE". A cache can be archived, restored (entries
// whose file changed are dropped) and re-keyed to the asset ids of a newly loaded project.
//
//   ImagePtr image = ThumbnailCache::defaultCache()->getThumbnailForObjectID(oid, time, checksum,
//                                                                             QSizeF(160, 120), make);
#pragma once

#include "DVDUtils/Thumbnails/QAVBackgroundPerformer.h"
#include "DataObjects/DVDDiskThumbnails.h"
#include "DataObjects/DVDPictureAsset.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "Runtime/SequentialArchive.h"

#include <QHash>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class DVDProject;
class DVDMessageClient;
namespace Platform {
class Image;
}

inline const QString kBackgroundTaskPerformedNotification = QStringLiteral("DVD_NOTIFICATION_BACKGROUND_TASK_PERFORMED");
inline const QString kAsynchronousImageIsNowAvailableNotification =
    QStringLiteral("DVD_NOTIFICATION_ASYNCHRONOUS_IMAGE_IS_NOW_AVAILABLE");
inline const QString kConnectionDVDIDListKey = QStringLiteral("ConnectionDVDIDListKey");
inline const QString kObjectIDKey = QStringLiteral("ObjectIDKey");
inline const QString kProjectKey = QStringLiteral("ProjectKey");
inline const QString kPathKey = QStringLiteral("PathKey");
inline const QString kImageKey = QStringLiteral("ImageKey");
inline const QString kRequestedImageSizeKey = QStringLiteral("RequestedImageSizeKey");

// One cache entry, linked into the cache's recency list.
class CachedImage : public Platform::SequentialCodable {
public:
    using ImagePtr = std::shared_ptr<Platform::Image>;

    CachedImage(ImagePtr image, const QString& path, uint64_t time, uint64_t objectID, uint64_t checksum,
                QSizeF size);
    CachedImage(ImagePtr image, const QString& path, uint64_t time, QSizeF size)
        : CachedImage(std::move(image), path, time, 0, 0, size)
    {
    }
    CachedImage(ImagePtr image, uint64_t objectID, uint64_t checksum, QSizeF size)
        : CachedImage(std::move(image), QString(), 0, objectID, checksum, size)
    {
    }

    const ImagePtr& getImage() const { return _image; }
    void setImage(ImagePtr image) { _image = std::move(image); }
    uint64_t getTime() const { return _time; }
    void setTime(uint64_t time) { _time = time; }
    QSizeF getSize() const { return QSizeF(_width, _height); }
    void setSize(QSizeF size);
    const QString& getPath() const { return _path; }
    void setPath(const QString& path) { _path = path; }
    uint64_t getObjectID() const { return _objectID; }
    void setObjectID(uint64_t objectID) { _objectID = objectID; }
    uint64_t getChecksum() const { return _checksum; }
    void setChecksum(uint64_t checksum) { _checksum = checksum; }
    CachedImage* getPrev() const { return _prev; }
    CachedImage* getNext() const { return _next; }
    void setPrev(CachedImage* prev) { _prev = prev; }
    void setNext(CachedImage* next) { _next = next; }

    QString archiveClassName() const override { return QStringLiteral("CachedImage"); }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    // Reads an entry, checking row bytes and height against the data and the archive limits before
    // any pixel is copied; throws Platform::Exception on damaged data.
    static std::shared_ptr<CachedImage> initWithCoder(Platform::SequentialUnarchiver& coder);

private:
    ImagePtr _image;
    uint64_t _time = 0;
    float _width = 0;
    float _height = 0;
    QString _path;
    uint64_t _objectID = 0;
    uint64_t _checksum = 0;
    CachedImage* _prev = nullptr;
    CachedImage* _next = nullptr;
};

class ThumbnailCache : public Platform::SequentialCodable, public std::enable_shared_from_this<ThumbnailCache> {
public:
    using ImagePtr = std::shared_ptr<Platform::Image>;
    // The recorded call that makes an image; an empty answer is no image.
    using CreationCallback = std::function<ImagePtr()>;

    static constexpr uint64_t kDefaultMaxCapacity = 1000000;
    static constexpr uint64_t kDefaultMaxThumbnailPixelCount = 19200;
    static constexpr uint64_t kHiResMaxCapacity = 25000000;
    static constexpr uint64_t kHiResMaxThumbnailPixelCount = 2500000;
    // The largest entry an archive may bring back, whatever the archived limits say.
    static constexpr uint64_t kArchiveMaxEntryPixels = 16u * 1024u * 1024u;

    ThumbnailCache();
    ThumbnailCache(uint64_t capacity, uint64_t maxPixelCount); // initWithCapacity:andMaxPixelCount:
    ~ThumbnailCache() override;
    ThumbnailCache(const ThumbnailCache&) = delete;
    ThumbnailCache& operator=(const ThumbnailCache&) = delete;

    // ---- Shared caches ----
    static std::shared_ptr<ThumbnailCache> defaultCache();
    static std::shared_ptr<ThumbnailCache> defaultHiResPictureCache();
    static std::shared_ptr<ThumbnailCache> replaceDefaultCache(std::shared_ptr<ThumbnailCache> cache);
    static std::shared_ptr<ThumbnailCache> replaceHighResPictureCache(std::shared_ptr<ThumbnailCache> cache);

    // ---- Keys ----
    static QString keyFromElements(const QString& path, uint64_t time, uint64_t objectID, uint64_t checksum,
                                   QSizeF size);
    static QString keyFromCachedImage(const CachedImage& entry);
    static uint32_t pixelCount(QSizeF size);

    // ---- Lookup or create ----
    ImagePtr getThumbnail(const QString& path, uint64_t time, uint64_t objectID, uint64_t checksum, QSizeF size,
                          const CreationCallback& creationCallback, uint64_t notificationObjectID,
                          DVDProject* project);
    ImagePtr getThumbnail(const QString& path, uint64_t time, uint64_t objectID, uint64_t checksum, QSizeF size,
                          const CreationCallback& creationCallback)
    {
        return getThumbnail(path, time, objectID, checksum, size, creationCallback, 0, nullptr);
    }
    ImagePtr getThumbnailForObjectID(uint64_t objectID, uint64_t time, uint64_t checksum, QSizeF size,
                                     const CreationCallback& creationCallback)
    {
        return getThumbnail(QString(""), time, objectID, checksum, size, creationCallback, 0, nullptr);
    }
    ImagePtr getThumbnailForImagePath(const QString& path, uint64_t objectID, uint64_t time, QSizeF size,
                                      const CreationCallback& creationCallback)
    {
        return getThumbnail(path, time, objectID, 0, size, creationCallback, 0, nullptr);
    }
    ImagePtr getThumbnailForImagePath(const QString& path, uint64_t objectID, QSizeF size,
                                      uint64_t notificationObjectID, DVDProject* project)
    {
        return getThumbnail(path, 0, objectID, 0, size, nullptr, notificationObjectID, project);
    }
    ImagePtr getThumbnailForImagePath(const QString& path, uint64_t objectID, QSizeF size)
    {
        return getThumbnail(path, 0, objectID, 0, size, nullptr, 0, nullptr);
    }

    // ---- Search and add (each takes the mutex) ----
    ImagePtr searchThumbnailInCacheForElements(const QString& path, uint64_t time, uint64_t objectID,
                                               uint64_t checksum, QSizeF size);
    ImagePtr findThumbnail(const QString& path, uint64_t time, uint64_t objectID, uint64_t checksum, QSizeF size)
    {
        return searchThumbnailInCacheForElements(path, time, objectID, checksum, size);
    }
    ImagePtr searchThumbnailInCacheByKey(const QString& key);
    // addThumbnail:forPath:…: adds (or replaces) the entry.
    void addThumbnailForPath(const ImagePtr& image, const QString& path, uint64_t time, uint64_t objectID,
                             uint64_t checksum, QSizeF size);
    // addThumbnail:path:…: adds only when the elements are not found; answers the image given.
    ImagePtr addThumbnailPath(const ImagePtr& image, const QString& path, uint64_t time, uint64_t objectID,
                              uint64_t checksum, QSizeF size);

    static ImagePtr createThumbnailForImagePath(const QString& path, QSizeF size);
    static bool isSafeFileForAsynchProcessing(const QString& path);

    bool removeThumbnailsWithOID(uint64_t objectID);
    static bool removeFromAllCachesWithOID(uint64_t objectID);
    void removeAllThumbnails();
    uint64_t getMaxThumbnailPixelCount() const { return _maxThumbnailPixelCount; }
    uint64_t getMaxCapacity() const { return _maxCapacity; }
    uint64_t getCapacity() const;
    size_t entryCount() const;
    // Keys from the most to the least recently used (for inspection).
    QStringList keysByRecency() const;

    void addKeyInBackgroundTaskList(const QString& key);
    void removeKeyInBackgroundTaskList(const QString& key);
    bool findKeyInBackgroundTaskList(const QString& key) const;

    static bool equalAspectRatiosForSizeSmall(QSizeF small, QSizeF large, QRectF* maxEnclosedRect);
    static uint64_t getPathValidationCode(const CachedImage& entry);

    // ---- Archive ----
    QString archiveClassName() const override { return QStringLiteral("ThumbnailCache"); }
    int32_t archiveClassVersion() const override { return 2; }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    static std::shared_ptr<ThumbnailCache> initWithCoder(Platform::SequentialUnarchiver& coder);
    // The cache's archive bytes, and a cache read back from them (none, with *error set, for damaged
    // data).
    QByteArray archivedData() const;
    static std::shared_ptr<ThumbnailCache> cacheWithArchivedData(const QByteArray& data, QString* error = nullptr);
    // Saves through a temporary file and a rename; reads a saved cache (none when missing or damaged).
    bool writeToFile(const QString& path, QString* error = nullptr) const;
    static std::shared_ptr<ThumbnailCache> readFromFile(const QString& path, QString* error = nullptr);
    // Re-keys entries of files to the ids of the project's video and picture assets; answers true.
    bool postProcess(DVDProject& project);
    // A new cache with the same limits holding copies of the entries that keep answers true for, in
    // the same recency order.
    std::shared_ptr<ThumbnailCache> copyWithEntries(const std::function<bool(const CachedImage&)>& keep) const;
    // Adds the other cache's entries, its least recently used first; a key already here keeps its
    // entry. Answers how many were added.
    size_t addEntriesFrom(const ThumbnailCache& other);

    // ---- Background making ----
    // Runs on a performer's thread: the lookup-or-create without notification, so the callback makes
    // the image and it enters the cache there.
    ImagePtr createThumbnailInBackground(const QString& path, QSizeF size, uint64_t time, uint64_t objectID,
                                         uint64_t checksum, const CreationCallback& creationCallback,
                                         uint64_t notificationObjectID, DVDProject* project);

    struct Invocation;

private:
    // All of these run under the caller's hold of m_Mutex.
    ImagePtr searchLocked(const QString& key);
    void addLocked(const ImagePtr& image, const QString& path, uint64_t time, uint64_t objectID, uint64_t checksum,
                   QSizeF size);
    void addMRU(std::shared_ptr<CachedImage> entry, const QString& key);
    bool removeLRU();
    void _removeElement(CachedImage* entry);
    void _addElementAsMRU(CachedImage* entry);
    void subtractPixels(uint64_t count);

    void scheduleInBackground(const std::shared_ptr<Invocation>& invocation, const QString& key);
    void backgroundTaskWasPerformed(const Platform::Notification& notification);

    QHash<QString, std::shared_ptr<CachedImage>> _pathMap;
    QSet<QString> _taskList;
    uint64_t _capacity = 0;
    uint64_t _maxCapacity = kDefaultMaxCapacity;
    uint64_t _maxThumbnailPixelCount = kDefaultMaxThumbnailPixelCount;
    CachedImage* _mru = nullptr;
    CachedImage* _lru = nullptr;
    mutable std::mutex m_Mutex;
    friend class BackgroundThumbnailGenerator;
};

// Runs the background makings one at a time, in the order requested, each on a performer's thread.
class BackgroundThumbnailGenerator : public QAVBackgroundPerformerDelegate {
public:
    static BackgroundThumbnailGenerator& defaultGenerator();

    void generateThumbnailUsingInvocation(const std::shared_ptr<ThumbnailCache::Invocation>& invocation);
    // Performers waiting or running (main thread).
    size_t queueLength() const { return _performerQueue.size(); }

    void performerDidPerformSelector(const Platform::Notification& notification) override;
    void performerDidEndPerforming(QAVBackgroundPerformer& performer) override;

private:
    void addToPerformerQueue(std::shared_ptr<QAVBackgroundPerformer> performer);
    void removeFromPerformerQueue(QAVBackgroundPerformer* performer);
    void startNextPerformer();
    static QVariant performerCallback(const QVariant& receiver, const QVariant* argument);

    std::vector<std::shared_ptr<QAVBackgroundPerformer>> _performerQueue;
};

// The disc's thumbnail lookups over a thumbnail cache (the shared default one unless given).
class ThumbnailCacheDiskAdapter : public DVDDiskThumbnailCacheP {
public:
    explicit ThumbnailCacheDiskAdapter(std::shared_ptr<ThumbnailCache> cache = nullptr) : m_cache(std::move(cache)) {}
    QImage findThumbnail(uint64_t time, DVDOID objectID, uint64_t checksum, QSizeF size) override;
    QImage addThumbnail(const QImage& image, uint64_t time, DVDOID objectID, uint64_t checksum, QSizeF size) override;
    // Installs one adapter over the shared default cache as the disc's cache.
    static void installAsDiskCache();

private:
    std::shared_ptr<ThumbnailCache> cache() const;
    std::shared_ptr<ThumbnailCache> m_cache;
};

// Picture assets' thumbnails through a thumbnail cache (the shared high-resolution one unless given).
class ThumbnailCachePictureSource : public DVDPictureThumbnailSource {
public:
    explicit ThumbnailCachePictureSource(std::shared_ptr<ThumbnailCache> cache = nullptr) : m_cache(std::move(cache)) {}
    std::shared_ptr<Platform::Image> thumbnailForImagePath(const QString& path, DVDOID oid, QSizeF size) override;
    // A picture not in the cache yet is made by the background generator and announced to the
    // project's users of the asset ("DVD_NOTIFICATION_ASYNCHRONOUS_IMAGE_IS_NOW_AVAILABLE").
    std::shared_ptr<Platform::Image> thumbnailForImagePathInBackground(const QString& path, DVDOID oid, QSizeF size,
                                                                       DVDProject& project) override;
    // Installs one source over the shared high-resolution cache for every picture asset.
    static void installAsPictureSource();

private:
    std::shared_ptr<ThumbnailCache> m_cache;
};

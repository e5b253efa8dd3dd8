// Helpers of the asset folder tests. A small asset kind: files with the extension "clip" holding one
// line "<video|audio> <duration> [hd]" become assets of that kind that must be encoded. Link holders
// stand in for the menus and tracks that use assets.
#pragma once

#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDChoiceList.h"

#include <QFile>
#include <QFileInfo>

class ClipTestAsset : public DVDAsset {
public:
    static bool isClip(const QString& path, bool, int32_t)
    {
        return QFileInfo(path).suffix() == QLatin1String("clip") && QFileInfo(path).isFile();
    }
    static std::shared_ptr<DVDAsset> make(DVDProject* project, Tarnelobject* parent, const QString& path)
    {
        if (!isClip(path, false, 0))
            return nullptr;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return nullptr;
        const QList<QByteArray> words = f.readLine().simplified().split(' ');
        if (words.size() < 2)
            return nullptr;
        const bool video = words[0] == "video";
        auto asset = std::make_shared<ClipTestAsset>();
        asset->m_duration = words[1].toULongLong();
        asset->m_hd = words.size() > 2 && words[2] == "hd";
        if (!asset->init(project, QString(), parent, true, QFileInfo(path).canonicalFilePath(), "Clip",
                         video ? eASSETTYPE_VIDEO : eASSETTYPE_AUDIO,
                         video ? eASSETFORMAT_VIDEO_MPEG2 : eASSETFORMAT_AUDIO_PCM))
            return nullptr;
        return asset;
    }
    // Registered once as a video/audio class of the cluster (it takes only its own files).
    static void registerKind()
    {
        static const bool once = [] {
            DVDAssetCluster::add({QStringLiteral("DVDAsset"), 9, QStringLiteral("ClipTestAsset"), &make, &isClip});
            DVDAssetCluster::add({QStringLiteral("DVDTemporalAsset"), 9, QStringLiteral("ClipTestAsset"), nullptr, &isClip});
            return true;
        }();
        (void)once;
    }

    uint64_t getAssetDuration() override { return m_duration; }
    uint64_t getAssetSize() override { return 1000; }
    bool ofTypeThatMustBeEncoded() override { return true; }
    bool ofTypeThatMustBeParsed() override { return true; }
    bool isTargetResolutionHD() override { return m_hd; }

    uint64_t m_duration = 0;
    bool m_hd = false;

protected:
    // Association needs the file (the base kind's part never fails).
    bool associateWithFile(const QString& path) override
    {
        return QFileInfo::exists(path) && DVDAsset::associateWithFile(path);
    }
};

// Writes a clip file; answers its path.
inline QString writeClip(const QString& path, const QByteArray& line)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(line + "\n");
    return path;
}

inline QString writeAssetFile(const QString& path, const QByteArray& bytes = "subtitle")
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return QFileInfo(path).canonicalFilePath();
}

// A list of link targets that offers the given ids.
class AssetTargetList : public DVDChoiceList {
public:
    std::vector<DVDOID> ids{0};
    uint32_t getNumItems() const override { return uint32_t(ids.size()); }
    QString getPName(uint32_t i) const override { return i < ids.size() ? QString::number(ids[i]) : QString(); }
    QString getItemName(uint32_t i) const override { return getPName(i); }
    uint64_t getItemValue(uint32_t i) const override { return i < ids.size() ? ids[i] : 0; }
    bool isAssetList() const override { return true; }
};

// A data object of a given class id (3 track, 4 slideshow, 36 menu) that holds links.
class LinkHolder : public Tarnelobject {
public:
    explicit LinkHolder(int32_t classID) : m_classID(classID) {}
    int32_t getClassID() const override { return m_classID; }

private:
    int32_t m_classID;
};

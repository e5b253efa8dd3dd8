// Choice lists of targets inside a track (the track and its markers), of a story's entries, of
// the layers of a picture, of the disc's languages and of the stream numbers navigation can select.
// Like the other object lists they read their source on every call. Object items have their object
// id as value, stream items their 1-based stream number, layer items their layer index. Where a list
// can sit below a node of a hierarchical list its hierarchical name is the shorter one.
#pragma once

#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDObjectChoiceLists.h"

class DVDLayeredPictureP;
class DVDMarkerFolderP;
class DVDMenuP;
class DVDProject;
class DVDTrackP;
class DVDTrackFolderP;
class Tarnelobject;

// The children of the disc's language folder.
class DVDLanguageCL : public DVDObjectChoiceList {
public:
    explicit DVDLanguageCL(DVDProject* project) : m_Project(project) {}

protected:
    Tarnelobject* sourceFolder() const override;

private:
    DVDProject* m_Project;
};

// Item 0 is the track itself, then its chapter markers (flag set) or all its markers.
class DVDMarkerCL : public DVDChoiceList {
public:
    DVDMarkerCL(DVDTrackP* track, bool chapterMarker) : _track(track), _chapterMarker(chapterMarker) {}
    explicit DVDMarkerCL(DVDTrackP* track) : DVDMarkerCL(track, true) {}

    Tarnelobject* markerArray() const;
    uint32_t getNumItems() const override;
    QString getItemName(uint32_t index) const override;
    QByteArray getItemNameC(uint32_t index) const override;
    QString getItemNameH(uint32_t index) const override;
    QString getPName(uint32_t index) const override;
    uint64_t getItemValue(uint32_t index) const override;
    uint32_t getItemIcon(uint32_t index) const override;
    bool isJumpList() const override { return true; }

private:
    Tarnelobject* itemObject(uint32_t index) const;
    bool isSlideshowTrack() const;

    DVDTrackP* _track;
    bool _chapterMarker;
};

// The chapter markers of a track, without the track.
class DVDChapterMarkerCL : public DVDChoiceList {
public:
    explicit DVDChapterMarkerCL(DVDTrackP* track) : _track(track) {}

    Tarnelobject* markerArray() const;
    uint32_t getNumItems() const override;
    QString getItemName(uint32_t index) const override;
    QByteArray getItemNameC(uint32_t index) const override;
    QString getPName(uint32_t index) const override;
    uint64_t getItemValue(uint32_t index) const override;
    uint32_t getItemIcon(uint32_t) const override { return 10; }
    bool isJumpList() const override { return true; }

private:
    Tarnelobject* itemObject(uint32_t index) const;

    DVDTrackP* _track;
};

// Every track of the disc with all its markers: per track the track, then its markers.
class DVDTrackMarkerCL : public DVDChoiceList {
public:
    explicit DVDTrackMarkerCL(DVDProject* project) : m_Project(project) {}

    uint32_t getNumItems() const override;
    QString getItemName(uint32_t index) const override;
    // A marker's C name carries its track's: "<track>::<marker>", at most 255 bytes.
    QByteArray getItemNameC(uint32_t index) const override;
    QString getPName(uint32_t index) const override;
    uint64_t getItemValue(uint32_t index) const override;
    uint32_t getItemIcon(uint32_t) const override { return 9; }
    bool isJumpList() const override { return true; }

private:
    // The object at index and, for a marker, its track.
    Tarnelobject* itemObject(uint32_t index, const Tarnelobject** track = nullptr) const;

    DVDProject* m_Project;
};

// Item 0 is the story (the entry folder's parent), then its entries.
class DVDStoryEntriesCL : public DVDChoiceList {
public:
    explicit DVDStoryEntriesCL(Tarnelobject* storyEntryFolder) : m_StoryEntryFolder(storyEntryFolder) {}

    uint32_t getNumItems() const override;
    QString getItemName(uint32_t index) const override;
    QByteArray getItemNameC(uint32_t index) const override;
    QString getItemNameH(uint32_t index) const override;
    QString getPName(uint32_t index) const override;
    uint64_t getItemValue(uint32_t index) const override;
    uint32_t getItemIcon(uint32_t index) const override;

private:
    Tarnelobject* itemObject(uint32_t index) const;

    Tarnelobject* m_StoryEntryFolder;
};

// The layers of a picture; a layer without a name or whose name begins with "-" is a separator.
class DVDLayerCL : public DVDChoiceList {
public:
    explicit DVDLayerCL(DVDLayeredPictureP* picture) : m_Picture(picture) {}

    uint32_t getNumItems() const override;
    QString getItemName(uint32_t index) const override;
    QString getPName(uint32_t index) const override { return getItemName(index); }
    uint64_t getItemValue(uint32_t index) const override;
    uint32_t getItemIcon(uint32_t index) const override;
    bool isSeparator(uint32_t index) const override;
    bool isLayerList() const override { return true; }

private:
    DVDLayeredPictureP* m_Picture;
};

// The layer list of a menu's background picture, read through the menu on every call. Persistent
// names are the layer names in double quotes.
class DVDMenuActualLayerCL : public DVDChoiceList {
public:
    DVDMenuActualLayerCL(DVDProject* project, DVDMenuP* menu) : m_Project(project), m_Menu(menu) {}

    uint32_t getNumItems() const override;
    QString getItemName(uint32_t index) const override;
    QByteArray getItemNameC(uint32_t index) const override;
    QString getPName(uint32_t index) const override;
    QByteArray getPNameC(uint32_t index) const override;
    uint64_t getItemValue(uint32_t index) const override;
    uint32_t getItemIcon(uint32_t index) const override;
    bool isSeparator(uint32_t index) const override;
    bool isLayerList() const override { return true; }

protected:
    // The picture's id as the menu names it (background here, overlay in the subclass).
    virtual uint64_t pictureID() const;
    std::shared_ptr<DVDChoiceList> sourceList() const;

    DVDProject* m_Project;
    DVDMenuP* m_Menu;
};

// The same over the menu's overlay picture; not offered as a layer list.
class DVDMenuOverlayCL : public DVDMenuActualLayerCL {
public:
    using DVDMenuActualLayerCL::DVDMenuActualLayerCL;
    bool isLayerList() const override { return false; }

protected:
    uint64_t pictureID() const override;
};

// Stream numbers 1..n. With the flag clear all numbers up to the fixed maximum are offered, those
// no track uses marked "(not set)"; with the flag set only up to the largest number in use.
class DVDStreamNumberCL : public DVDChoiceList {
public:
    uint32_t getNumItems() const override;
    QString getItemName(uint32_t index) const override;
    QString getPName(uint32_t index) const override;
    uint64_t getItemValue(uint32_t index) const override { return uint64_t(index) + 1; }
    uint32_t getItemIcon(uint32_t) const override { return m_icon; }

protected:
    struct Tables {
        uint32_t maximum;
        const SChoiceListShort* notSet;
        const SChoiceListShort* min;
        const SChoiceList* set;
        uint32_t (DVDTrackFolderP::*largestInUse)() const;
        bool (DVDTrackFolderP::*inUse)(uint32_t) const;
    };
    DVDStreamNumberCL(DVDProject* project, bool minStyle, const Tables& tables, uint32_t icon)
        : m_Project(project), m_minStyle(minStyle), m_tables(tables), m_icon(icon)
    {
    }

private:
    const DVDTrackFolderP* trackFolder() const;

    DVDProject* m_Project;
    bool m_minStyle;
    Tables m_tables;
    uint32_t m_icon;
};

class DVDAudioStreamCL : public DVDStreamNumberCL {
public:
    DVDAudioStreamCL(DVDProject* project, bool minStyle);
};

class DVDSubtitleStreamCL : public DVDStreamNumberCL {
public:
    DVDSubtitleStreamCL(DVDProject* project, bool minStyle);
};

class DVDAngleCL : public DVDStreamNumberCL {
public:
    DVDAngleCL(DVDProject* project, bool minStyle);
};

extern const SChoiceListShort S_CL_AUDIOSTREAM_MIN[];
extern const SChoiceListShort S_CL_AUDIOSTREAM_NOTSET[];
extern const SChoiceList S_CL_AUDIOSTREAM_SET[];
extern const SChoiceListShort S_CL_SUBTITLESTREAM_MIN[];
extern const SChoiceListShort S_CL_SUBTITLESTREAM_NOTSET[];
extern const SChoiceList S_CL_SUBTITLESTREAM_SET[];
extern const SChoiceListShort S_CL_ANGLE_MIN[];
extern const SChoiceListShort S_CL_ANGLE_NOTSET[];
extern const SChoiceList S_CL_ANGLE_SET[];

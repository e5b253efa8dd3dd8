#include "DataObjects/DVDMarkerChoiceLists.h"

#include "DataObjects/DVDChoiceListSources.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Tarnelobject.h"

namespace {
const char* const kDVDMarkerChoiceListsSource = "DVDChoiceList";

// At most max bytes of UTF-8 text, never cutting a character in two.
QByteArray cutUtf8(QByteArray text, int max)
{
    if (text.size() <= max)
        return text;
    int end = max;
    while (end > 0 && (uchar(text[end]) & 0xC0) == 0x80)
        --end;
    text.truncate(end);
    return text;
}

const DVDMarkerFolderP* markerFolderRole(const Tarnelobject* folder)
{
    return dynamic_cast<const DVDMarkerFolderP*>(folder);
}

// Child n of the marker folder, or its n-th chapter marker.
Tarnelobject* markerOf(const Tarnelobject* folder, uint32_t n, bool chapterMarkers)
{
    if (!folder)
        return nullptr;
    if (chapterMarkers) {
        const DVDMarkerFolderP* markers = markerFolderRole(folder);
        return markers && n < markers->numOfChapterMarker() ? markers->getNthChapterMarker(n) : nullptr;
    }
    return n < folder->getNumChildren() ? folder->getChildObj(n) : nullptr;
}

uint32_t markerCount(const Tarnelobject* folder, bool chapterMarkers)
{
    if (!folder)
        return 0;
    if (chapterMarkers) {
        const DVDMarkerFolderP* markers = markerFolderRole(folder);
        return markers ? markers->numOfChapterMarker() : 0;
    }
    return folder->getNumChildren();
}
} // namespace

// Stream-number tables: display-name keys of "ConstCLData"; the persistent names are the numbers.
const SChoiceListShort S_CL_AUDIOSTREAM_MIN[] = {
    {1, "Audio Stream 1", 0},
    {2, "Audio Stream 2", 0},
    {3, "Audio Stream 3", 0},
    {4, "Audio Stream 4", 0},
    {5, "Audio Stream 5", 0},
    {6, "Audio Stream 6", 0},
    {7, "Audio Stream 7", 0},
    {8, "Audio Stream 8", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_AUDIOSTREAM_NOTSET[] = {
    {1, "1 (not set)", 0},
    {2, "2 (not set)", 0},
    {3, "3 (not set)", 0},
    {4, "4 (not set)", 0},
    {5, "5 (not set)", 0},
    {6, "6 (not set)", 0},
    {7, "7 (not set)", 0},
    {8, "8 (not set)", 0},
    {0, nullptr, 0},
};
const SChoiceList S_CL_AUDIOSTREAM_SET[] = {
    {1, "Audio Stream 1", "1", 0},
    {2, "Audio Stream 2", "2", 0},
    {3, "Audio Stream 3", "3", 0},
    {4, "Audio Stream 4", "4", 0},
    {5, "Audio Stream 5", "5", 0},
    {6, "Audio Stream 6", "6", 0},
    {7, "Audio Stream 7", "7", 0},
    {8, "Audio Stream 8", "8", 0},
    {0, nullptr, nullptr, 0},
};
const SChoiceListShort S_CL_SUBTITLESTREAM_MIN[] = {
    {1, "Subtitle Stream 1", 8},
    {2, "Subtitle Stream 2", 8},
    {3, "Subtitle Stream 3", 8},
    {4, "Subtitle Stream 4", 8},
    {5, "Subtitle Stream 5", 8},
    {6, "Subtitle Stream 6", 8},
    {7, "Subtitle Stream 7", 8},
    {8, "Subtitle Stream 8", 8},
    {9, "Subtitle Stream 9", 8},
    {10, "Subtitle Stream 10", 8},
    {11, "Subtitle Stream 11", 8},
    {12, "Subtitle Stream 12", 8},
    {13, "Subtitle Stream 13", 8},
    {14, "Subtitle Stream 14", 8},
    {15, "Subtitle Stream 15", 8},
    {16, "Subtitle Stream 16", 8},
    {17, "Subtitle Stream 17", 8},
    {18, "Subtitle Stream 18", 8},
    {19, "Subtitle Stream 19", 8},
    {20, "Subtitle Stream 20", 8},
    {21, "Subtitle Stream 21", 8},
    {22, "Subtitle Stream 22", 8},
    {23, "Subtitle Stream 23", 8},
    {24, "Subtitle Stream 24", 8},
    {25, "Subtitle Stream 25", 8},
    {26, "Subtitle Stream 26", 8},
    {27, "Subtitle Stream 27", 8},
    {28, "Subtitle Stream 28", 8},
    {29, "Subtitle Stream 29", 8},
    {30, "Subtitle Stream 30", 8},
    {31, "Subtitle Stream 31", 8},
    {32, "Subtitle Stream 32", 8},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_SUBTITLESTREAM_NOTSET[] = {
    {1, "1 (not set)", 8},
    {2, "2 (not set)", 8},
    {3, "3 (not set)", 8},
    {4, "4 (not set)", 8},
    {5, "5 (not set)", 8},
    {6, "6 (not set)", 8},
    {7, "7 (not set)", 8},
    {8, "8 (not set)", 8},
    {9, "9 (not set)", 8},
    {10, "10 (not set)", 8},
    {11, "11 (not set)", 8},
    {12, "12 (not set)", 8},
    {13, "13 (not set)", 8},
    {14, "14 (not set)", 8},
    {15, "15 (not set)", 8},
    {16, "16 (not set)", 8},
    {17, "17 (not set)", 8},
    {18, "18 (not set)", 8},
    {19, "19 (not set)", 8},
    {20, "20 (not set)", 8},
    {21, "21 (not set)", 8},
    {22, "22 (not set)", 8},
    {23, "23 (not set)", 8},
    {24, "24 (not set)", 8},
    {25, "25 (not set)", 8},
    {26, "26 (not set)", 8},
    {27, "27 (not set)", 8},
    {28, "28 (not set)", 8},
    {29, "29 (not set)", 8},
    {30, "30 (not set)", 8},
    {31, "31 (not set)", 8},
    {32, "32 (not set)", 8},
    {0, nullptr, 0},
};
const SChoiceList S_CL_SUBTITLESTREAM_SET[] = {
    {1, "Subtitle Stream 1", "1", 8},
    {2, "Subtitle Stream 2", "2", 8},
    {3, "Subtitle Stream 3", "3", 8},
    {4, "Subtitle Stream 4", "4", 8},
    {5, "Subtitle Stream 5", "5", 8},
    {6, "Subtitle Stream 6", "6", 8},
    {7, "Subtitle Stream 7", "7", 8},
    {8, "Subtitle Stream 8", "8", 8},
    {9, "Subtitle Stream 9", "9", 8},
    {10, "Subtitle Stream 10", "10", 8},
    {11, "Subtitle Stream 11", "11", 8},
    {12, "Subtitle Stream 12", "12", 8},
    {13, "Subtitle Stream 13", "13", 8},
    {14, "Subtitle Stream 14", "14", 8},
    {15, "Subtitle Stream 15", "15", 8},
    {16, "Subtitle Stream 16", "16", 8},
    {17, "Subtitle Stream 17", "17", 8},
    {18, "Subtitle Stream 18", "18", 8},
    {19, "Subtitle Stream 19", "19", 8},
    {20, "Subtitle Stream 20", "20", 8},
    {21, "Subtitle Stream 21", "21", 8},
    {22, "Subtitle Stream 22", "22", 8},
    {23, "Subtitle Stream 23", "23", 8},
    {24, "Subtitle Stream 24", "24", 8},
    {25, "Subtitle Stream 25", "25", 8},
    {26, "Subtitle Stream 26", "26", 8},
    {27, "Subtitle Stream 27", "27", 8},
    {28, "Subtitle Stream 28", "28", 8},
    {29, "Subtitle Stream 29", "29", 8},
    {30, "Subtitle Stream 30", "30", 8},
    {31, "Subtitle Stream 31", "31", 8},
    {32, "Subtitle Stream 32", "32", 8},
    {0, nullptr, nullptr, 0},
};
const SChoiceListShort S_CL_ANGLE_MIN[] = {
    {1, "Angle 1", 22},
    {2, "Angle 2", 22},
    {3, "Angle 3", 22},
    {4, "Angle 4", 22},
    {5, "Angle 5", 22},
    {6, "Angle 6", 22},
    {7, "Angle 7", 22},
    {8, "Angle 8", 22},
    {9, "Angle 9", 22},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_ANGLE_NOTSET[] = {
    {1, "1 (not set)", 22},
    {2, "2 (not set)", 22},
    {3, "3 (not set)", 22},
    {4, "4 (not set)", 22},
    {5, "5 (not set)", 22},
    {6, "6 (not set)", 22},
    {7, "7 (not set)", 22},
    {8, "8 (not set)", 22},
    {9, "9 (not set)", 22},
    {0, nullptr, 0},
};
const SChoiceList S_CL_ANGLE_SET[] = {
    {1, "1", "1", 22},
    {2, "2", "2", 22},
    {3, "3", "3", 22},
    {4, "4", "4", 22},
    {5, "5", "5", 22},
    {6, "6", "6", 22},
    {7, "7", "7", 22},
    {8, "8", "8", 22},
    {9, "9", "9", 22},
    {0, nullptr, nullptr, 0},
};

// ---- DVDLanguageCL ----

Tarnelobject* DVDLanguageCL::sourceFolder() const
{
    return m_Project ? m_Project->getDVDLanguageArray() : nullptr;
}

// ---- DVDMarkerCL ----

Tarnelobject* DVDMarkerCL::markerArray() const
{
    return _track ? _track->getMarkerFolder() : nullptr;
}

Tarnelobject* DVDMarkerCL::itemObject(uint32_t index) const
{
    const Tarnelobject* folder = markerArray();
    if (!folder)
        return nullptr;
    return index == 0 ? folder->getParent() : markerOf(folder, index - 1, _chapterMarker);
}

bool DVDMarkerCL::isSlideshowTrack() const
{
    const Tarnelobject* folder = markerArray();
    if (const DVDMarkerFolderP* markers = markerFolderRole(folder))
        return markers->isParentSlideshow();
    return _track && _track->isSlideshow();
}

uint32_t DVDMarkerCL::getNumItems() const
{
    const Tarnelobject* folder = markerArray();
    return folder ? 1 + markerCount(folder, _chapterMarker) : 0;
}

QString DVDMarkerCL::getItemName(uint32_t index) const
{
    const Tarnelobject* o = itemObject(index);
    if (!o)
        return QString();
    return index == 0 ? o->getName() : o->getShortRelRefName();
}

QByteArray DVDMarkerCL::getItemNameC(uint32_t index) const
{
    const Tarnelobject* o = itemObject(index);
    return o ? o->getNameC() : QByteArray();
}

QString DVDMarkerCL::getItemNameH(uint32_t index) const
{
    const Tarnelobject* o = itemObject(index);
    if (!o)
        return QString();
    if (index == 0)
        return localizedItemName(_track && _track->isSlideshow() ? "[Slideshow]" : "[Track]");
    return o->getName();
}

QString DVDMarkerCL::getPName(uint32_t index) const
{
    const Tarnelobject* o = itemObject(index);
    return o ? o->getRelRefName() : QString();
}

uint64_t DVDMarkerCL::getItemValue(uint32_t index) const
{
    const Tarnelobject* o = itemObject(index);
    return o ? o->getID() : 0;
}

uint32_t DVDMarkerCL::getItemIcon(uint32_t index) const
{
    if (!itemObject(index))
        return 0;
    if (isSlideshowTrack())
        return index == 0 ? 12 : 25;
    return index == 0 ? 9 : 10;
}

// ---- DVDChapterMarkerCL ----

Tarnelobject* DVDChapterMarkerCL::markerArray() const
{
    return _track ? _track->getMarkerFolder() : nullptr;
}

Tarnelobject* DVDChapterMarkerCL::itemObject(uint32_t index) const
{
    return markerOf(markerArray(), index, true);
}

uint32_t DVDChapterMarkerCL::getNumItems() const
{
    return markerCount(markerArray(), true);
}

QString DVDChapterMarkerCL::getItemName(uint32_t index) const
{
    const Tarnelobject* o = itemObject(index);
    return o ? o->getShortRelRefName() : QString();
}

QByteArray DVDChapterMarkerCL::getItemNameC(uint32_t index) const
{
    const Tarnelobject* o = itemObject(index);
    return o ? o->getNameC() : QByteArray();
}

QString DVDChapterMarkerCL::getPName(uint32_t index) const
{
    const Tarnelobject* o = itemObject(index);
    return o ? o->getRelRefName() : QString();
}

uint64_t DVDChapterMarkerCL::getItemValue(uint32_t index) const
{
    const Tarnelobject* o = itemObject(index);
    return o ? o->getID() : 0;
}

// ---- DVDTrackMarkerCL ----

Tarnelobject* DVDTrackMarkerCL::itemObject(uint32_t index, const Tarnelobject** trackOut) const
{
    const Tarnelobject* tracks = m_Project ? m_Project->getDVDTrackArray() : nullptr;
    uint32_t start = 0;
    for (uint32_t t = 0; tracks && t < tracks->getNumChildren(); ++t) {
        Tarnelobject* track = tracks->getChildObj(t);
        const auto* role = dynamic_cast<const DVDTrackP*>(track);
        if (!role)
            continue;
        const Tarnelobject* folder = role->getMarkerFolder();
        const uint32_t width = 1 + markerCount(folder, false);
        if (index < start + width) {
            if (index == start)
                return track;
            if (trackOut)
                *trackOut = track;
            return markerOf(folder, index - start - 1, false);
        }
        start += width;
    }
    return nullptr;
}

uint32_t DVDTrackMarkerCL::getNumItems() const
{
    const Tarnelobject* tracks = m_Project ? m_Project->getDVDTrackArray() : nullptr;
    uint32_t n = 0;
    for (uint32_t t = 0; tracks && t < tracks->getNumChildren(); ++t)
        if (const auto* role = dynamic_cast<const DVDTrackP*>(tracks->getChildObj(t)))
            n += 1 + markerCount(role->getMarkerFolder(), false);
    return n;
}

QString DVDTrackMarkerCL::getItemName(uint32_t index) const
{
    const Tarnelobject* track = nullptr;
    const Tarnelobject* o = itemObject(index, &track);
    if (!o)
        return QString();
    return track ? o->getShortRelRefName() : o->getName();
}

QByteArray DVDTrackMarkerCL::getItemNameC(uint32_t index) const
{
    const Tarnelobject* track = nullptr;
    const Tarnelobject* o = itemObject(index, &track);
    if (!o)
        return QByteArray();
    if (!track)
        return o->getNameC();
    return cutUtf8(track->getNameC() + "::" + o->getNameC(), 255);
}

QString DVDTrackMarkerCL::getPName(uint32_t index) const
{
    const Tarnelobject* o = itemObject(index);
    return o ? o->getRelRefName() : QString();
}

uint64_t DVDTrackMarkerCL::getItemValue(uint32_t index) const
{
    const Tarnelobject* o = itemObject(index);
    return o ? o->getID() : 0;
}

// ---- DVDStoryEntriesCL ----

Tarnelobject* DVDStoryEntriesCL::itemObject(uint32_t index) const
{
    const Tarnelobject* folder = m_StoryEntryFolder;
    if (!folder)
        return nullptr;
    if (index == 0)
        return folder->getParent();
    return index - 1 < folder->getNumChildren() ? folder->getChildObj(index - 1) : nullptr;
}

uint32_t DVDStoryEntriesCL::getNumItems() const
{
    return m_StoryEntryFolder ? 1 + m_StoryEntryFolder->getNumChildren() : 0;
}

QString DVDStoryEntriesCL::getItemName(uint32_t index) const
{
    const Tarnelobject* o = itemObject(index);
    return o ? o->getShortRelRefName() : QString();
}

QByteArray DVDStoryEntriesCL::getItemNameC(uint32_t index) const
{
    const Tarnelobject* o = itemObject(index);
    return o ? o->getNameC() : QByteArray();
}

QString DVDStoryEntriesCL::getItemNameH(uint32_t index) const
{
    const Tarnelobject* o = itemObject(index);
    if (!o)
        return QString();
    return index == 0 ? localizedItemName("[Story]") : o->getShortRelRefName(0);
}

QString DVDStoryEntriesCL::getPName(uint32_t index) const
{
    const Tarnelobject* o = itemObject(index);
    return o ? o->getRelRefName() : QString();
}

uint64_t DVDStoryEntriesCL::getItemValue(uint32_t index) const
{
    const Tarnelobject* o = itemObject(index);
    return o ? o->getID() : 0;
}

uint32_t DVDStoryEntriesCL::getItemIcon(uint32_t index) const
{
    if (!itemObject(index))
        return 0;
    return index == 0 ? 23 : 24;
}

// ---- DVDLayerCL ----

uint32_t DVDLayerCL::getNumItems() const
{
    return m_Picture ? m_Picture->getNumLayers() : 0;
}

QString DVDLayerCL::getItemName(uint32_t index) const
{
    return m_Picture && index < m_Picture->getNumLayers() ? m_Picture->getLayerName(index) : QString();
}

uint64_t DVDLayerCL::getItemValue(uint32_t index) const
{
    return index < getNumItems() ? index : 0;
}

uint32_t DVDLayerCL::getItemIcon(uint32_t index) const
{
    return index < getNumItems() ? 16 : 0;
}

bool DVDLayerCL::isSeparator(uint32_t index) const
{
    const QString name = getItemName(index);
    return name.isEmpty() || name.startsWith(QLatin1Char('-'));
}

// ---- DVDMenuActualLayerCL, DVDMenuOverlayCL ----

uint64_t DVDMenuActualLayerCL::pictureID() const
{
    return m_Menu ? m_Menu->getActualPictureAsset() : 0;
}

uint64_t DVDMenuOverlayCL::pictureID() const
{
    return m_Menu ? m_Menu->getOverlayPictureAsset() : 0;
}

std::shared_ptr<DVDChoiceList> DVDMenuActualLayerCL::sourceList() const
{
    const uint64_t id = pictureID();
    if (!id || !m_Project)
        return nullptr;
    auto* picture = dynamic_cast<DVDLayeredPictureP*>(m_Project->getObjectByID(id));
    return picture ? picture->getLayerChoiceList() : nullptr;
}

uint32_t DVDMenuActualLayerCL::getNumItems() const
{
    const auto list = sourceList();
    return list ? list->getNumItems() : 0;
}

QString DVDMenuActualLayerCL::getItemName(uint32_t index) const
{
    const auto list = sourceList();
    return list ? list->getItemName(index) : QString();
}

QByteArray DVDMenuActualLayerCL::getItemNameC(uint32_t index) const
{
    const auto list = sourceList();
    return list ? list->getItemNameC(index) : QByteArray();
}

QString DVDMenuActualLayerCL::getPName(uint32_t index) const
{
    return QStringLiteral("\"%1\"").arg(getItemName(index));
}

QByteArray DVDMenuActualLayerCL::getPNameC(uint32_t index) const
{
    return QStringLiteral("\"%1\"").arg(getItemName(index).left(255)).toUtf8();
}

uint64_t DVDMenuActualLayerCL::getItemValue(uint32_t index) const
{
    const auto list = sourceList();
    return list ? list->getItemValue(index) : 0;
}

uint32_t DVDMenuActualLayerCL::getItemIcon(uint32_t index) const
{
    const auto list = sourceList();
    return list ? list->getItemIcon(index) : 0;
}

bool DVDMenuActualLayerCL::isSeparator(uint32_t index) const
{
    const auto list = sourceList();
    return list ? list->isSeparator(index) : true;
}

// ---- Stream numbers ----

const DVDTrackFolderP* DVDStreamNumberCL::trackFolder() const
{
    return m_Project ? dynamic_cast<const DVDTrackFolderP*>(m_Project->getDVDTrackArray()) : nullptr;
}

uint32_t DVDStreamNumberCL::getNumItems() const
{
    if (!m_minStyle)
        return m_tables.maximum;
    const DVDTrackFolderP* tracks = trackFolder();
    // More streams in use than the format has would index past the tables.
    return tracks ? qMin((tracks->*m_tables.largestInUse)(), m_tables.maximum) : 0;
}

QString DVDStreamNumberCL::getItemName(uint32_t index) const
{
    if (index >= m_tables.maximum)
        return QStringLiteral("");
    const DVDTrackFolderP* tracks = trackFolder();
    const bool inUse = tracks && (tracks->*m_tables.inUse)(index);
    if (!inUse)
        return localizedItemName(m_tables.notSet[index].name);
    return localizedItemName(m_minStyle ? m_tables.min[index].name : m_tables.set[index].name);
}

QString DVDStreamNumberCL::getPName(uint32_t index) const
{
    if (index >= m_tables.maximum) {
        DVDModelAssertText("stream index past the last stream", kDVDMarkerChoiceListsSource);
        return QStringLiteral("0");
    }
    return QString::fromLatin1(m_tables.set[index].pname);
}

DVDAudioStreamCL::DVDAudioStreamCL(DVDProject* project, bool minStyle)
    : DVDStreamNumberCL(project, minStyle,
                        {8, S_CL_AUDIOSTREAM_NOTSET, S_CL_AUDIOSTREAM_MIN, S_CL_AUDIOSTREAM_SET,
                         &DVDTrackFolderP::getMaxAudioStream, &DVDTrackFolderP::isAudioStreamSet},
                        0)
{
}

DVDSubtitleStreamCL::DVDSubtitleStreamCL(DVDProject* project, bool minStyle)
    : DVDStreamNumberCL(project, minStyle,
                        {32, S_CL_SUBTITLESTREAM_NOTSET, S_CL_SUBTITLESTREAM_MIN, S_CL_SUBTITLESTREAM_SET,
                         &DVDTrackFolderP::getMaxSubtitleStream, &DVDTrackFolderP::isSubtitleStreamSet},
                        8)
{
}

DVDAngleCL::DVDAngleCL(DVDProject* project, bool minStyle)
    : DVDStreamNumberCL(project, minStyle,
                        {9, S_CL_ANGLE_NOTSET, S_CL_ANGLE_MIN, S_CL_ANGLE_SET, &DVDTrackFolderP::getMaxAngle,
                         &DVDTrackFolderP::isAngleSet},
                        22)
{
}

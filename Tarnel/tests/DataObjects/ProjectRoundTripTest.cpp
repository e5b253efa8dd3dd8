// A project saved and reopened holds what it held. One project holds an object of every class the
// project file stores (assets of every format a DVD-Video disc takes, imported from media made here),
// made the way the program makes them; it is saved through its own save and reopened into a fresh
// project. The reopened disc must save the same dictionary (values it measures anew apart), and
// reopening must log no saved value without a property and no property without its saved value. The
// classes come from the project file's class table and the asset format table: a class or format
// added there fails here until this project holds one, or the table below says why it does not.
//
// Before saving, every saved property of every object is given a value other than the one it was
// made with (the next choice, a number one step away, a longer text, a moved point or rectangle, a
// dictionary with one more entry); each must be saved as set and read back so, or a table says why
// not. A value dropped on reopening and replaced by its default shows that way.
//
// Properties that decide what kind of object it is (a button's kind, a marker's type, a register's
// cell width) keep the value the program gave them, or are changed through the program's own command:
// written directly they would make objects the program never makes. A media file that is missing when
// the project is reopened keeps the measure the project saved.
//
// A reopened movie asset keeps its encode settings end to end: the rate answered, the encode request.
#include "../../../Platform/tests/Graphics/LayeredPictureWriter.h"
#include "../DVDUtils/EncodingBridge/DTSFixture.h"
#include "../DVDUtils/EncodingBridge/EncodingFixtures.h"
#include "DiscTestSupport.h"
#include "ModelTestSupport.h"

#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDRegister.h"
#include "DataObjects/DVDEncodedMaterial.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDGroupInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDScriptInterface.h"
#include "DataObjects/adapter/DVDStoryInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDVideoTitleSetInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/Log.h"
#include "Runtime/MainThread.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMutex>
#include <QSet>
#include <set>

#include <functional>
#include <map>

using namespace EncodingFixtures;

namespace {

// Every log line while it lives, from any thread.
class LogLines {
public:
    LogLines()
    {
        m_old = Platform::setLogSink([this](const QString& line) {
            QMutexLocker lock(&m_mutex);
            m_lines << line;
        });
    }
    ~LogLines() { Platform::setLogSink(m_old); }
    // The lines that say a saved value found no property, or a property found no saved value.
    QStringList lostValues() const
    {
        QMutexLocker lock(&m_mutex);
        QStringList out;
        for (const QString& l : m_lines)
            if (l.contains(QLatin1String("no such property")) || l.contains(QLatin1String("missing, default kept")))
                out << l;
        return out;
    }
    // Failed assertions in functions whose name contains the text.
    QStringList assertionsIn(const QString& function) const
    {
        QMutexLocker lock(&m_mutex);
        QStringList out;
        for (const QString& l : m_lines)
            if (l.contains(QLatin1String("TSAssert")) && l.contains(function))
                out << l;
        return out;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_lines;
    Platform::LogSink m_old;
};

// Classes of the project file's table that no project file holds as an object of its own.
const std::map<int32_t, const char*> kNeverStored = {
    {eTarnelobject_CLASSID, "the abstract base of every object"},
    {eTarnelobjectArray_CLASSID, "the abstract base of every folder"},
    {eDVDStream_CLASSID, "abstract: every stream is a video, audio or subtitle stream"},
    {eDVDClip_CLASSID, "abstract: every clip is a video, audio or subtitle clip"},
    {eDVDTransitionBase_CLASSID, "abstract: every transition is a menu or slide transition"},
    {eDVDAsset_CLASSID, "assets are saved under their kind's class"},
    {eDVDStreamFolder_CLASSID, "abstract: every stream folder is a video, audio or subtitle stream folder"},
    {eDVDMarkerReference_CLASSID, "no class of the program answers it: a story entry names its marker through its "
                                  "\"Marker\" property"},
    {eDVDConnection_CLASSID, "no class of the program answers it: links between objects are properties"},
    {eDVDConnectionFolder_CLASSID, "no class of the program answers it: links between objects are properties"},
};

// Saved values the reopened project works out anew rather than reads: (property name) → why.
const std::map<QString, const char*> kWorkedOutOnReopening = {
    {QStringLiteral("Size"), "sizes are measured again from the media and the menus' renderings"},
    {QStringLiteral("Duration"), "durations are measured again from the media and the clips"},
    {QStringLiteral("VTSMenuDomainSize"), "measured again from the title set's menus"},
    {QStringLiteral("DVDExtVideoTitleSetCompatibilityString"), "worked out again from the menu's title set"},
};

// Saved properties that keep their value while the others are changed before saving: "Class/Key"
// (or "*/Key" for every class) → why.
const std::map<QString, const char*> kKeptAsMade = {
    {QStringLiteral("Disk/DefaultShape"), "the shapes come from the shape folders on disk: a test home has one shape"},
    {QStringLiteral("Button/ButtonShape"), "the shapes come from the shape folders on disk: a test home has one shape"},
    {QStringLiteral("Menu/Layer"), "lists the layers of the menu's background: a flat picture has one"},
    {QStringLiteral("Track/TrackIsSlideshow"), "the kind of track, fixed by the folder that holds it"},
    {QStringLiteral("SlideShow/TrackIsSlideshow"), "the kind of track, fixed by the folder that holds it"},
    {QStringLiteral("Disk/CurrentLanguage"), "names the language being edited, no saved choice of the user"},
    {QStringLiteral("Button/IsTextOnlyButton"), "the kind of object, fixed when it is made: the menu's text object "
                                                "saves the other value"},
    {QStringLiteral("Button/IsDropZoneButton"), "the kind of object, fixed when it is made: the menu's drop zone "
                                                "saves the other value"},
    {QStringLiteral("Marker/MarkerType"), "the kind of marker: a chapter marker that stops being one through the "
                                          "program loses the story entries and buttons that need it; the marker "
                                          "with buttons is made a highlight marker through the program"},
    {QStringLiteral("Register/RegisterCellWidth"), "divides the register into its cells: changed through the "
                                                   "register's own command before the others (8-bit cells)"},
    // The asset's "File" is changed to a path where no file is: the reopened asset cannot measure
    // its file and must keep the measure it saved, which a relink checks the found file against.
    {QStringLiteral("*/OrgFileSize"), "the media file's measure, as measured when the asset was made"},
    {QStringLiteral("*/OrgFileModDate"), "the media file's measure, as measured when the asset was made"},
};

// Asset formats (codes of the format table) that a DVD-Video project cannot hold, and why.
const std::map<int32_t, const char*> kFormatsNotInThisProject = {
    {DVDAsset::eASSETFORMAT_UNKNOWN, "no asset is of no format"},
    {DVDAsset::eASSETFORMAT_AUDIO_MPEG2, "no asset kind reads MPEG-2 audio; the reader makes none"},
    {DVDAsset::eASSETFORMAT_AUDIO_SDDS, "no asset kind reads SDDS; the reader makes none"},
    {DVDAsset::eASSETFORMAT_VIDEOAUDIO_VIMO, "a movie's sound is saved as a movie-sound asset (12)"},
    {DVDAsset::eASSETFORMAT_VIDEO_VIMO_HDV, "HD DVD only: a DVD-Video project refuses HDV movies"},
    {DVDAsset::eASSETFORMAT_VIDEO_VIMO_H264, "HD DVD only: a DVD-Video project refuses H.264 movies"},
    {DVDAsset::eASSETFORMAT_PICTURE_BMP, "no path of the program makes it: the picture reader takes a BMP file "
                                         "as every flat picture, format 17 (still.bmp here)"},
    {DVDAsset::eASSETFORMAT_SUBTITLE_VIMO, "no path of the program makes it: the subtitle importer makes format 19"},
};

void forEachObject(Tarnelobject& object, const std::function<void(Tarnelobject&)>& visit)
{
    visit(object);
    for (uint32_t i = 0; i < object.getNumChildren(); ++i)
        if (Tarnelobject* child = object.getChildObj(i))
            forEachObject(*child, visit);
}

// The paths at which two saved dictionaries differ ("Disk/Sub/Menus/Children/0/Properties/Name: a | b").
void roundTripDifferences(const QVariant& a, const QVariant& b, const QString& path, QStringList& out)
{
    if (a.typeId() == QMetaType::QVariantMap && b.typeId() == QMetaType::QVariantMap) {
        const QVariantMap ma = a.toMap(), mb = b.toMap();
        QSet<QString> keys;
        for (auto it = ma.cbegin(); it != ma.cend(); ++it)
            keys.insert(it.key());
        for (auto it = mb.cbegin(); it != mb.cend(); ++it)
            keys.insert(it.key());
        QStringList sorted = keys.values();
        sorted.sort();
        for (const QString& k : sorted)
            roundTripDifferences(ma.value(k), mb.value(k), path + QLatin1Char('/') + k, out);
        return;
    }
    if (a.typeId() == QMetaType::QVariantList && b.typeId() == QMetaType::QVariantList) {
        const QVariantList la = a.toList(), lb = b.toList();
        for (int i = 0; i < std::max(la.size(), lb.size()); ++i)
            roundTripDifferences(i < la.size() ? la[i] : QVariant(), i < lb.size() ? lb[i] : QVariant(),
                        path + QStringLiteral("/%1").arg(i), out);
        return;
    }
    if (a != b)
        out << QStringLiteral("%1: %2 (%3) | %4 (%5)")
                   .arg(path, a.toString(), QString::fromLatin1(a.typeName()), b.toString(),
                        QString::fromLatin1(b.typeName()));
}

// Every "Class" and "AssetFileType" value of a saved dictionary.
void classesIn(const QVariant& value, QSet<QString>& classes, QSet<QString>& formats)
{
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        if (map.value(QStringLiteral("Class")).typeId() == QMetaType::QString)
            classes.insert(map.value(QStringLiteral("Class")).toString());
        if (map.value(QStringLiteral("AssetFileType")).typeId() == QMetaType::QString)
            formats.insert(map.value(QStringLiteral("AssetFileType")).toString());
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            classesIn(it.value(), classes, formats);
    } else if (value.typeId() == QMetaType::QVariantList) {
        for (const QVariant& v : value.toList())
            classesIn(v, classes, formats);
    }
}

void endRoundTripTurn() { Platform::EndOfTurnQueue::instance().drain(); }

// ---- Non-default values ----
// A value the kind takes that differs from the present one: a saved value dropped on reopening and
// replaced by its default then shows. Numbers step by one inside their bounds, texts grow, choices
// take another item, points and rectangles move, dictionaries take one more entry.

// Candidates for another value of the same saved form.
QVariantList otherForms(const QVariant& value)
{
    QVariantList out;
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QString text = value.toString();
        bool isInteger = false;
        const qlonglong n = text.toLongLong(&isInteger);
        if (isInteger) {
            out << QString::number(n + 1) << QString::number(n - 1);
            break;
        }
        bool isNumber = false;
        const double d = text.toDouble(&isNumber);
        if (isNumber) {
            out << QString::number(d + 1) << QString::number(d - 1);
            break;
        }
        out << text + QStringLiteral(" (2)");
        break;
    }
    case QMetaType::Bool:
        out << !value.toBool();
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        out << value.toLongLong() + 1 << value.toLongLong() - 1;
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        out << value.toDouble() + 1 << value.toDouble() - 1;
        break;
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            for (const QVariant& other : otherForms(it.value())) {
                QVariantMap changed = map;
                changed.insert(it.key(), other);
                out << changed;
            }
        break;
    }
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        for (int i = 0; i < list.size(); ++i)
            for (const QVariant& other : otherForms(list[i])) {
                QVariantList changed = list;
                changed[i] = other;
                out << changed;
            }
        break;
    }
    default:
        break;
    }
    return out;
}

// Gives the property another value it takes; answers whether it has one now.
bool giveOtherValue(DVDProperty& p)
{
    const QVariant before = p.getDictValueRepresentation();
    if (auto* choice = dynamic_cast<DVDSingleChoiceProperty*>(&p)) {
        // A button names the last button it can: the first button's neighbours come later in the
        // menu, so reading must resolve names of buttons not read yet.
        const bool lastFirst = choice->getChoiceList() && choice->getChoiceList()->isButtonList();
        for (uint32_t n = 0; n < choice->getNumItems(); ++n) {
            const uint32_t i = lastFirst ? choice->getNumItems() - 1 - n : n;
            const QString item = choice->getChoiceList() ? choice->getChoiceList()->getPName(i) : QString();
            if (item.isEmpty() || item == QLatin1String("-"))
                continue; // a separator of the menu, no value
            if (choice->setSelectedIndex(i) && p.getDictValueRepresentation() != before)
                return true;
        }
        choice->setWithDictValueRepresentation(before);
        return false;
    }
    if (auto* styled = dynamic_cast<DVDAttribStringProperty*>(&p)) {
        if (styled->setNSStringValue(styled->getNSStringValue() + QStringLiteral(" (2)")) &&
            p.getDictValueRepresentation() != before)
            return true;
        p.setWithDictValueRepresentation(before);
        return false;
    }
    QVariantList candidates = otherForms(before);
    if (p.getPropertyType() == PROPERTYTYPE_DICTIONARY) {
        QVariantMap more = before.toMap();
        more.insert(QStringLiteral("RoundTrip"), QStringLiteral("kept"));
        candidates.prepend(more);
    }
    for (const QVariant& c : candidates) {
        if (p.setWithDictValueRepresentation(c) && p.getDictValueRepresentation() != before)
            return true;
        p.setWithDictValueRepresentation(before);
    }
    return false;
}

// One saved property given another value: the object, the list, the key and the value.
struct Changed {
    const Tarnelobject* object; // while the saved project lives
    const DVDProperty* property;
    QString className;
    uint32_t list;
    QString key;
    QVariant value;
    QString path; // of the object's property list in the disc's saved dictionary
};

// The saved properties of an object: the inspect properties saving writes, and the extended ones.
std::vector<std::pair<uint32_t, DVDProperty*>> savedProperties(const Tarnelobject& o)
{
    std::vector<std::pair<uint32_t, DVDProperty*>> out;
    if (const auto& list = o.getInspectProperties())
        for (uint32_t i = 0; i < list->count(); ++i)
            if (DVDProperty* p = list->getItem(i).get();
                p && p->isPersistent() && (o.isArray() || !o.skipProperty(p)) &&
                p->getDictValueRepresentation().isValid())
                out.emplace_back(Tarnelobject::kInspectList, p);
    if (const auto& list = o.getExtendedProperties())
        for (uint32_t i = 0; i < list->count(); ++i)
            if (DVDProperty* p = list->getItem(i).get(); p && p->isPersistent() && p->getDictValueRepresentation().isValid())
                out.emplace_back(Tarnelobject::kExtendedList, p);
    return out;
}

// Whether saving puts the object's children under "Sub" by name (else in "Children" by position):
// plain objects, and the asset super folder that holds the special asset folders.
bool savesChildrenByName(const Tarnelobject& o)
{
    if (o.getClassPersName() == QLatin1String("Register"))
        return false;
    if (const auto* assets = dynamic_cast<const DVDAssetArray*>(&o))
        return assets->getSuperAssetArray() == assets;
    return !o.isArray();
}

// Where saving puts each object in the disc's dictionary ("Sub/Menus/Children/0").
void dictionaryPaths(const Tarnelobject& o, const QString& path, std::map<const Tarnelobject*, QString>& out)
{
    out[&o] = path;
    for (uint32_t i = 0; i < o.getNumChildren(); ++i)
        if (const Tarnelobject* child = o.getChildObj(i))
            dictionaryPaths(*child,
                            path + (savesChildrenByName(o) ? QStringLiteral("/Sub/") + child->getPersName()
                                    : o.getClassPersName() == QLatin1String("Register")
                                        ? QStringLiteral("/SubArr/%1").arg(i)
                                        : QStringLiteral("/Children/%1").arg(i)),
                            out);
}

QVariant roundTripValueAt(const QVariant& root, const QString& path)
{
    QVariant v = root;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (v.typeId() == QMetaType::QVariantList) {
            bool ok = false;
            const int i = part.toInt(&ok);
            const QVariantList l = v.toList();
            v = ok && i >= 0 && i < l.size() ? l[i] : QVariant();
        } else {
            v = v.toMap().value(part);
        }
    }
    return v;
}

// The reopened project, built through the project's own reading.
struct Reopened {
    explicit Reopened(const QString& bundle)
    {
        project = DVDProject::createProject();
        disc_test::installMissingLists(*project);
        store = std::make_unique<DVDProjectStore>(*project);
        const auto data = DVDProjectStore::readProjectData(bundle);
        loaded = data && store->loadProjectData(bundle, *data);
        endRoundTripTurn();
    }
    ~Reopened()
    {
        endRoundTripTurn();
        if (project && project->getDVDDisk())
            project->getDVDDisk()->deleteRecursive();
        endRoundTripTurn();
    }
    std::shared_ptr<DVDProject> project;
    std::unique_ptr<DVDProjectStore> store;
    bool loaded = false;
};

} // namespace

class ProjectRoundTrip : public FixtureSuite<ProjectRoundTrip> {
public:
    static bool makeFixtures()
    {
        const QStringList ntsc = lavfi("testsrc=size=720x480:rate=30000/1001") +
                                 QStringList{"-frames:v", "30", "-g", "15", "-bf", "2", "-flags", "+cgop",
                                             "-sc_threshold", "1000000000", "-b:v", "5M", "-maxrate", "8M",
                                             "-bufsize", "1835k", "-aspect", "4:3"};
        const QStringList tone = lavfi("sine=f=440:r=48000:d=1");
        if (!QDir().mkpath(path("Spin.zph/Contents")) ||
            !QImage(64, 48, QImage::Format_ARGB32).save(path("Spin.zph/Contents/Highlight.tif"), "TIFF"))
            return false;
        // A subtitle stream's file is known by the kind the import asks for, not by its bytes.
        QFile sub(path("talk.sub"));
        if (!sub.open(QIODevice::WriteOnly) || sub.write("subtitle stream") <= 0)
            return false;
        sub.close();
        QFile psd(path("layers.psd"));
        if (!psd.open(QIODevice::WriteOnly) || psd.write(TestFixtures::standardLayeredPicture()) <= 0)
            return false;
        psd.close();
        if (!QFile::copy(path("layers.psd"), path("shape.psd")))
            return false;
        return ffmpeg(ntsc + QStringList{"-c:v", "mpeg2video", "-f", "mpeg2video", path("title.m2v")}) &&
               ffmpeg(lavfi("testsrc=size=352x240:rate=30000/1001") +
                      QStringList{"-frames:v", "15", "-c:v", "mpeg1video", "-b:v", "1M", "-maxrate", "1M",
                                  "-bufsize", "320k", "-aspect", "4:3", "-f", "mpeg1video", path("old.m1v")}) &&
               ffmpeg(lavfi("testsrc=s=320x240:r=30000/1001:d=1") +
                      QStringList{"-c:v", "mpeg4", "-q:v", "10", path("movie.mov")}) &&
               ffmpeg(tone + QStringList{"-c:a", "ac3", "-b:a", "192k", path("tone.ac3")}) &&
               ffmpeg(tone + QStringList{"-c:a", "mp2", "-b:a", "192k", "-f", "mp2", path("tone.mp2")}) &&
               ffmpeg(tone + QStringList{"-ac", "2", "-c:a", "pcm_s16be", path("tone.aiff")}) &&
               ffmpeg(tone + QStringList{"-c:a", "pcm_s16le", path("tone.wav")}) &&
               writeDTSCoreFrames(path("tone.dts"), 40) &&
               ffmpeg(lavfi("testsrc=size=720x480") + QStringList{"-frames:v", "1", path("still.png")}) &&
               ffmpeg(lavfi("testsrc=size=720x480") + QStringList{"-frames:v", "1", path("still.bmp")});
    }

protected:
    DVDOID import(DVDProject& project, const QString& file)
    {
        DVDOID asset = 0, second = 0;
        DVDAssetFolderInterface(project).newAssetInMainFolder(path(file), &asset, &second, 0, 0, false);
        EXPECT_TRUE(isValidOID(asset)) << file.toStdString();
        if (auto* a = dynamic_cast<DVDAsset*>(MethodsFromInterfaceLayer(project).getDataObject(asset)))
            for (int i = 0; i < 4 && a->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
                a->doParse();
        endRoundTripTurn();
        return asset;
    }

    // A disc with an object of every stored class, made through the adapters the window's commands use.
    void fill(DVDProject& p)
    {
        DVDDiskInterface disc(p);
        disc.setNTSC(1);
        endRoundTripTurn();
        const uint64_t second = disc.getDVDTimePerSecond();
        // Two languages: the second slot of every per-language property is saved, the rest are not.
        disc.newLanguage(~0u);
        disc.newLanguage(~0u);
        endRoundTripTurn();

        const DVDOID video = import(p, "title.m2v");
        import(p, "old.m1v");
        const DVDOID movie = import(p, "movie.mov");
        const DVDOID ac3 = import(p, "tone.ac3");
        import(p, "tone.mp2");
        const DVDOID aiff = import(p, "tone.aiff");
        import(p, "tone.wav");
        import(p, "tone.dts");
        const DVDOID still = import(p, "still.png");
        import(p, "still.bmp");
        import(p, "layers.psd");
        import(p, "Spin.zph");
        DVDAssetFolderInterface folders(p);
        DVDOID subtitle = 0, none = 0;
        folders.newAssetInMainFolder(path("talk.sub"), &subtitle, &none, DVDAsset::eASSETTYPE_SUBTITLE, 0, false);
        EXPECT_TRUE(isValidOID(subtitle)) << "the subtitle import";
        // A picture added to the project's own shapes is a shape.
        auto* assets = dynamic_cast<DVDAssetArray*>(
            MethodsFromInterfaceLayer(p).getDataObject(folders.getMainAssetFolderID()));
        DVDAssetArray* shapes = assets && assets->getSuperAssetArray() ? assets->getSuperAssetArray()->getProjectShapeAssetArray() : nullptr;
        EXPECT_TRUE(shapes) << "the project's shapes folder";
        if (shapes) {
            DVDOID shape = 0;
            folders.newAsset(shapes->getID(), path("shape.psd"), &shape, &none, 0, 0, false);
            EXPECT_TRUE(isValidOID(shape)) << "a shape";
        }
        endRoundTripTurn();

        DVDTrackInterface tracks(p);
        DVDStreamInterface streams(p);
        DVDMarkerInterface markers(p);
        const DVDOID track = disc.createTrack();
        tracks.createEmptyStreamsForTrack(track);
        disc.addCreatedTrack(track, ~0u);
        tracks.PopulateTrackWithVideoAsset(track, video, true, false);
        endRoundTripTurn();
        streams.newStreamClipAt(tracks.getTrackAudioStreamID(track, 0), ac3, 0);
        const DVDOID subtitles = tracks.getTrackSubtitleStreamID(track, 0);
        const DVDOID subtitleClip = streams.createStreamClip(subtitles, true);
        streams.addCreatedStreamClip(subtitles, subtitleClip);
        const DVDOID chapter = tracks.newTrackMarkerAt(track, second / 2);
        tracks.newTrackMarkerAt(track, second / 4); // another marker for the story entry to name
        endRoundTripTurn();
        // A chapter marker that also shows buttons: a type other than a new marker's.
        EXPECT_TRUE(markers.setMarkerButtonHighlight(chapter, true));
        markers.newMarkerButton(chapter, -1);
        const DVDOID story = tracks.newTrackStory(track);
        endRoundTripTurn();
        DVDStoryInterface(p).newStoryEntry(story, -1);
        endRoundTripTurn();

        const DVDOID movieTrack = disc.createTrack();
        tracks.createEmptyStreamsForTrack(movieTrack);
        disc.addCreatedTrack(movieTrack, ~0u);
        tracks.PopulateTrackWithVideoAsset(movieTrack, movie, true, false);
        endRoundTripTurn();

        const DVDOID slideshow = disc.newTrack(~0u, true);
        endRoundTripTurn();
        tracks.newSlideshowClip(slideshow, still, 0);
        tracks.newSlideshowAudioClip(slideshow, aiff, -1);
        endRoundTripTurn();

        DVDMenuInterface menus(p);
        const DVDOID menu = disc.newMenu(~0u);
        endRoundTripTurn();
        // Three buttons: the first one's neighbours, set when buttons are added, name the second; in
        // the round trip it names the third, a button read after it.
        const DVDOID button = menus.newMenuButton(menu, -1);
        menus.newMenuButton(menu, -1);
        menus.newMenuButton(menu, -1);
        menus.newMenuTextObject(menu, -1);
        menus.newMenuDropZone(menu, -1);
        menus.newMenuGuide(menu, -1);
        menus.setMenuVideoAssetID(menu, still);
        menus.addMenuAudioAsset(menu, ac3);
        endRoundTripTurn();
        DVDButtonInterface(p).setButtonTarget(button, track);

        const DVDOID script = disc.newScript(~0u);
        endRoundTripTurn();
        DVDScriptInterface(p).newScriptCommand(script, -1);
        const DVDOID group = disc.newGroup(~0u);
        endRoundTripTurn();
        DVDGroupInterface(p).addObjectToGroup(group, track);
        DVDVideoTitleSetInterface sets(p);
        if (sets.canAddVideoTitleSet())
            sets.createVideoTitleSet();
        disc.setDiskStartupAction(menu);
        endRoundTripTurn();
        // A register divided into 8-bit cells, through the register's own command.
        const Tarnelobject* registers = p.getDisk() ? p.getDisk()->getDVDRegisterSet() : nullptr;
        auto* reg = registers ? dynamic_cast<DVDRegister*>(registers->getChildObj(1)) : nullptr;
        ASSERT_TRUE(reg);
        EXPECT_TRUE(reg->setRegisterCellWidth(8));
        EXPECT_EQ(reg->getNumChildren(), 2u);
        endRoundTripTurn();
    }

    void TearDown() override { endRoundTripTurn(); }
};

TEST_F(ProjectRoundTrip, EveryStoredClassKeepsEverySavedProperty)
{
    QTemporaryDir saved;
    QString bundle;
    QVariantMap written;
    std::vector<Changed> changed;
    {
        DiscFixture f;
        fill(*f.project);
        // Every saved property of every object takes a value other than the one it was made with.
        // A class's property counts as changed when one object of the class took another value:
        // a reference with nothing else to name (an empty marker's default button, the one menu a
        // title set can name) keeps its value in that object.
        QStringList unchanged;
        QSet<QString> changedNames;
        forEachObject(*f.disk, [&](Tarnelobject& o) {
            // The shapes and patches of the program's and the user's folders (types 2, 3, 5, 6) are
            // read from those folders each time, never saved.
            if (const auto* folder = dynamic_cast<const DVDAssetArray*>(o.getParent());
                folder && std::set<int32_t>{2, 3, 5, 6}.count(folder->getFolderType()))
                return;
            for (const auto& [list, p] : savedProperties(o)) {
                const QString key = p->getPersistenceNameNS();
                const QString name = o.getClassPersName() + QLatin1Char('/') + key;
                if (kKeptAsMade.count(name) || kKeptAsMade.count(QStringLiteral("*/") + key) ||
                    kWorkedOutOnReopening.count(key))
                    continue;
                // A folder held under its parent's "Sub" is found there by its name when the project
                // is read: its name is fixed.
                if (key == QLatin1String("Name") && o.getParent() && savesChildrenByName(*o.getParent()))
                    continue;
                if (!giveOtherValue(*p)) {
                    unchanged << name;
                    continue;
                }
                changedNames.insert(name);
                if (key == QLatin1String("Name") && o.getParent())
                    o.getParent()->nameOfChildChanged(o.getID());
                changed.push_back({&o, p, o.getClassPersName(), list, key, QVariant(), QString()});
            }
        });
        // A reference names its target: read the values once every name has changed.
        for (Changed& c : changed)
            c.value = c.property->getDictValueRepresentation();
        unchanged.removeDuplicates();
        unchanged.removeIf([&](const QString& name) { return changedNames.contains(name); });
        EXPECT_TRUE(unchanged.isEmpty()) << "saved properties that took no other value:\n"
                                         << unchanged.join('\n').toStdString();
        endRoundTripTurn();
        DVDProjectStore store(*f.project);
        ASSERT_TRUE(store.saveProjectData(saved.filePath("RoundTrip"))) << "the project's own save";
        bundle = store.getPath();
        written = f.disk->saveToDictionary();
        std::map<const Tarnelobject*, QString> paths;
        dictionaryPaths(*f.disk, QString(), paths);
        for (Changed& c : changed)
            c.path = paths.at(c.object) +
                     (c.list == Tarnelobject::kInspectList ? QStringLiteral("/Properties") : QStringLiteral("/Extended"));
        f.disk->deleteRecursive();
    }
    ASSERT_GT(changed.size(), 100u);

    // Every class and asset format of the tables is in the file, or never is.
    QSet<QString> classes, formats;
    classesIn(written, classes, formats);
    for (const DVDClassNameEntry& e : gClassNameTable) {
        const bool stored = classes.contains(QString::fromLatin1(e.persistentName));
        const bool never = kNeverStored.count(e.classID) != 0;
        EXPECT_NE(stored, never) << e.persistentName << (stored ? " is stored though listed as never stored"
                                                                : " is in no project of this test");
    }
    for (int32_t code = 0; code <= DVDAsset::eASSETFORMAT_PATCHFILE; ++code) {
        const QString key = DVDAsset::getAssetFormatString(code);
        if (code != 0 && key == QLatin1String("unknown"))
            continue; // no format has the code
        const bool stored = formats.contains(key);
        const bool never = kFormatsNotInThisProject.count(code) != 0;
        EXPECT_NE(stored, never) << "asset format " << code << " (" << key.toStdString() << ")"
                                 << (stored ? " is stored though listed as not" : " is in no project of this test");
    }

    {
        // The reader's complaints reach the log sink.
        LogLines probe;
        DiscFixture g;
        g.disk->loadPropertiesFromDictionary(QVariantMap{{QStringLiteral("NoSuchKey"), QStringLiteral("1")}});
        ASSERT_TRUE(probe.lostValues().join('\n').contains(QLatin1String("NoSuchKey")));
    }
    LogLines log;
    Reopened again(bundle);
    ASSERT_TRUE(again.loaded);
    EXPECT_TRUE(log.lostValues().isEmpty()) << log.lostValues().join('\n').toStdString();
    // Every link of every class finds its target again: nothing of it counts as damage.
    EXPECT_FALSE(again.store->wasLoadedDamaged()) << lastError().toStdString();
    QStringList diff;
    roundTripDifferences(written, again.project->getDVDDisk()->saveToDictionary(), QStringLiteral("Disk"), diff);
    QStringList unexpected;
    for (const QString& line : diff) {
        const QString key = line.section(QLatin1Char(':'), 0, 0).section(QLatin1Char('/'), -1);
        if (kWorkedOutOnReopening.count(key) == 0)
            unexpected << line;
    }
    EXPECT_TRUE(unexpected.isEmpty()) << "saved | reopened:\n" << unexpected.join('\n').toStdString();

    // Each changed value was saved as it was set and reads back so in the reopened project.
    const QVariant reopened = again.project->getDVDDisk()->saveToDictionary();
    QStringList notSaved, notBack;
    for (const Changed& c : changed) {
        const QString line = QStringLiteral("%1/%2 (%3)").arg(c.path, c.key, c.className);
        if (roundTripValueAt(written, c.path).toMap().value(c.key) != c.value)
            notSaved << line;
        else if (roundTripValueAt(reopened, c.path).toMap().value(c.key) != c.value)
            notBack << line;
    }
    EXPECT_TRUE(notSaved.isEmpty()) << "changed values saved otherwise:\n" << notSaved.join('\n').toStdString();
    EXPECT_TRUE(notBack.isEmpty()) << "changed values lost on reopening:\n" << notBack.join('\n').toStdString();

    // The stream's file is missing in the reopened project (its "File" was changed): the measure it
    // kept lets a relink take the lost file again, not another stream of the kind.
    DVDAsset* title = nullptr;
    forEachObject(*again.project->getDVDDisk(), [&](Tarnelobject& o) {
        if (auto* a = dynamic_cast<DVDAsset*>(&o); a && !title && a->getAssetFileName().contains(QLatin1String("title.m2v")))
            title = a;
    });
    ASSERT_TRUE(title);
    ASSERT_FALSE(QFileInfo::exists(title->getAssetFileName()));
    EXPECT_FALSE(title->acceptThisFileToDrop(path("old.m1v"))) << "a stream of another size";
    EXPECT_TRUE(title->acceptThisFileToDrop(path("title.m2v")));
}

TEST_F(ProjectRoundTrip, AMovieKeepsItsEncodeSettings)
{
    QTemporaryDir saved;
    QString bundle;
    constexpr int32_t kRate = 4000000;
    QString resolution;
    EncodingParams chosen;
    {
        DiscFixture f;
        DVDDiskInterface(*f.project).setNTSC(1);
        endRoundTripTurn();
        const DVDOID id = import(*f.project, "movie.mov");
        auto* movie = dynamic_cast<DVDVimoVideoAsset*>(f.project->getObjectByID(id));
        ASSERT_TRUE(movie);
        // Another resolution than the one the movie's size suggests.
        const auto* choice = dynamic_cast<const DVDSingleChoiceProperty*>(
            movie->getPropertyByNameNS(Tarnelobject::kInspectList, QStringLiteral("Resolution")));
        ASSERT_TRUE(choice && choice->getChoiceList());
        const QString suggested = movie->getResolution();
        for (uint32_t i = 0; i < choice->getNumItems() && resolution.isEmpty(); ++i) {
            const QString name = choice->getChoiceList()->getPName(i);
            if (name != suggested && movie->setResolution(name))
                resolution = name;
        }
        ASSERT_FALSE(resolution.isEmpty());
        movie->_setCodecFromResolution();
        EncodingParams params;
        movie->getEncodingParamsFromProperties(&params);
        params.bitRate = kRate;
        params.isTwoPass = 1;
        movie->setEncodingPropertiesWithParams(params, false);
        ASSERT_EQ(movie->encodingPropertyValue(509), kRate);
        movie->getEncodingParamsFromProperties(&chosen);
        DVDProjectStore store(*f.project);
        ASSERT_TRUE(store.saveProjectData(saved.filePath("Movie")));
        bundle = store.getPath();
        f.disk->deleteRecursive();
    }

    LogLines log;
    Reopened again(bundle);
    ASSERT_TRUE(again.loaded);
    DVDVimoVideoAsset* movie = nullptr;
    forEachObject(*again.project->getDVDDisk(), [&](Tarnelobject& o) {
        if (!movie)
            movie = dynamic_cast<DVDVimoVideoAsset*>(&o);
    });
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->encodingPropertyValue(509), kRate);
    EncodingParams params;
    movie->getEncodingParamsFromProperties(&params);
    EXPECT_EQ(params.bitRate, kRate);
    EXPECT_EQ(params.isTwoPass, 1);
    EXPECT_EQ(movie->getResolution(), resolution);
    EXPECT_EQ(params.width, chosen.width) << "the saved resolution";
    EXPECT_EQ(params.height, chosen.height);
    EXPECT_EQ(params.frameRate, chosen.frameRate);
    EXPECT_EQ(movie->getVideoBitRate(), uint64_t(kRate)) << "the stream the movie stands for";

    // The encode the asset asks for carries the saved rate.
    QTemporaryDir work;
    DVDEncodedMaterial request(movie->getAssetFileName(), work.filePath("movie.m2v"), work.filePath("movie.par"),
                               movie->getID(), again.project.get(), 0);
    ASSERT_TRUE(request.hasEncodeSettings());
    EXPECT_EQ(request.encodeSettings().bitRate, kRate);
    EXPECT_FALSE(request.buildServerRequest().isEmpty());

    EXPECT_TRUE(log.lostValues().isEmpty()) << log.lostValues().join('\n').toStdString();
    EXPECT_TRUE(log.assertionsIn(QStringLiteral("DVDVimoVideoAsset")).isEmpty())
        << log.assertionsIn(QStringLiteral("DVDVimoVideoAsset")).join('\n').toStdString();
}

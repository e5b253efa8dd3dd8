#include "DataObjects/DVDConstantStrings.h"

#include "DataObjects/DVDModelAssert.h"
#include "Runtime/Bundle.h"

#include <QHash>

namespace {
constexpr const char* kDVDConstantStringsSource = "DataObjects/DVDConstantStrings";
}

const DVDClassNameEntry gClassNameTable[_eLAST_CLASSID_] = {
    {0, "Basisobject"},
    {1, "Disk"},
    {2, "Language"},
    {3, "Track"},
    {4, "SlideShow"},
    {5, "Script"},
    {6, "Asset"},
    {7, "Button"},
    {8, "Stream"},
    {9, "AudioStream"},
    {10, "VideoStream"},
    {11, "SubtitleStream"},
    {12, "Marker"},
    {13, "Story"},
    {14, "MarkerReference"},
    {15, "Clip"},
    {16, "AudioClip"},
    {17, "VideoClip"},
    {18, "SubtitleClip"},
    {19, "SubtitleInfo"},
    {20, "RegisterSet"},
    {21, "Register"},
    {22, "RegisterCell"},
    {23, "AudioAsset"},
    {24, "PhotoshopAsset"},
    {25, "SPUS"},
    {26, "VideoAsset"},
    {27, "BasisobjectArray"},
    {28, "LanguageFolder"},
    {29, "TrackFolder"},
    {30, "SlideShowFolder"},
    {31, "MenuContainer"},
    {32, "ScriptFolder"},
    {33, "AssetFolder"},
    {34, "ClipFolder"},
    {35, "ButtonFolder"},
    {36, "Menu"},
    {37, "StreamFolder"},
    {38, "VideoStreamFolder"},
    {39, "AudioStreamFolder"},
    {40, "SubtitleStreamFolder"},
    {41, "SequenceFolder"},
    {42, "StoryFolder"},
    {43, "StoryEntryFolder"},
    {44, "ColorPaletteInfo"},
    {45, "HighlightInfo"},
    {46, "ColorInfo"},
    {47, "ColorSet"},
    {48, "Precondition"},
    {49, "StoryEntry"},
    {50, "ScriptCommandArray"},
    {51, "ScriptCommand"},
    {52, "Connection"},
    {53, "ConnectionFolder"},
    {54, "GroupArray"},
    {55, "Group"},
    {56, "ViewInfo"},
    {57, "ShapeAsset"},
    {58, "GuideFolder"},
    {59, "Guide"},
    {60, "PatchAsset"},
    {61, "TransitionBase"},
    {62, "MenuTransition"},
    {63, "SlideTransition"},
    {64, "TransitionMedia"},
    {65, "MenuAudioStream"},
    {66, "MenuAudioStreamFolder"},
    {67, "VideoTitleSetFolder"},
    {68, "VideoTitleSet"},
    {69, "OIDReferenceFolder"},
    {70, "OIDReference"},
};

namespace {

struct ClassNameMaps {
    QHash<int32_t, QString> byID;
    QHash<QString, int32_t> byName;
};

const ClassNameMaps& classNameMaps()
{
    // Built once; function-local statics make the first build safe from any thread.
    static const ClassNameMaps maps = [] {
        ClassNameMaps m;
        for (const DVDClassNameEntry& e : gClassNameTable) {
            const QString name = QString::fromLatin1(e.persistentName);
            m.byID.insert(e.classID, name);
            m.byName.insert(name, e.classID);
        }
        if (m.byID.size() != (_eLAST_CLASSID_ - eTarnelobject_CLASSID))
            DVDModelAssertText("[_persistentNames count] == (_eLAST_CLASSID_ - eTarnelobject_CLASSID)", kDVDConstantStringsSource);
        return m;
    }();
    return maps;
}

QString persistentNameOrEmpty(int32_t classID)
{
    const auto& byID = classNameMaps().byID;
    const auto it = byID.constFind(classID);
    if (it == byID.constEnd()) {
        DVDModelAssertText("persistentName", kDVDConstantStringsSource);
        return QStringLiteral("");
    }
    return it.value();
}

} // namespace

QString persistentClassNameForClassID(int32_t classID)
{
    return persistentNameOrEmpty(classID);
}

QString classNameForClassID(int32_t classID)
{
    // Every object made asks for its class's name: the table is read once for each class.
    static const QHash<int32_t, QString> names = [] {
        QHash<int32_t, QString> byID;
        Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
        const QString table = QStringLiteral("ObjectName");
        for (const DVDClassNameEntry& e : gClassNameTable) {
            const QString persistentName = QString::fromLatin1(e.persistentName);
            if (bundle.hasLocalizedString(persistentName, table))
                byID.insert(e.classID, bundle.localizedString(persistentName, QStringLiteral(""), table));
        }
        return byID;
    }();
    if (const auto it = names.constFind(classID); it != names.constEnd())
        return it.value();
    const QString persistentName = persistentNameOrEmpty(classID);
    if (persistentName.isEmpty()) {
        DVDModelAssertText("localizedName", kDVDConstantStringsSource);
        return QStringLiteral("");
    }
    static Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
    const QString table = QStringLiteral("ObjectName");
    if (!bundle.hasLocalizedString(persistentName, table)) {
        DVDModelAssertText("localizedName", kDVDConstantStringsSource);
        return QStringLiteral("");
    }
    return bundle.localizedString(persistentName, QStringLiteral(""), table);
}

int32_t classIDForPersistentClassName(const QString& persistentName)
{
    return classNameMaps().byName.value(persistentName, -1);
}

// Class ids of the data-object classes and their names. The persistent class name is the value of
// "Class" in the project file and the middle of every model notification name, so the table may
// never change; the localised name comes from the string table "ObjectName" of this library.
#pragma once

#include <QString>
#include <cstdint>

enum DVDClassID : int32_t {
    eTarnelobject_CLASSID = 0,
    eDVDDisk_CLASSID = 1,
    eDVDLanguage_CLASSID = 2,
    eDVDTrack_CLASSID = 3,
    eDVDSlideShow_CLASSID = 4,
    eDVDScript_CLASSID = 5,
    eDVDAsset_CLASSID = 6,
    eDVDButton_CLASSID = 7,
    eDVDStream_CLASSID = 8,
    eDVDAudioStream_CLASSID = 9,
    eDVDVideoStream_CLASSID = 10,
    eDVDSubtitleStream_CLASSID = 11,
    eDVDMarker_CLASSID = 12,
    eDVDStory_CLASSID = 13,
    eDVDMarkerReference_CLASSID = 14,
    eDVDClip_CLASSID = 15,
    eDVDAudioClip_CLASSID = 16,
    eDVDVideoClip_CLASSID = 17,
    eDVDSubtitleClip_CLASSID = 18,
    eDVDSubtitleInfo_CLASSID = 19,
    eDVDRegisterSet_CLASSID = 20,
    eDVDRegister_CLASSID = 21,
    eDVDRegisterCell_CLASSID = 22,
    eDVDAudioAsset_CLASSID = 23,
    eDVDPictureAsset_CLASSID = 24,
    eDVDSubtitleAsset_CLASSID = 25,
    eDVDVideoAsset_CLASSID = 26,
    eTarnelobjectArray_CLASSID = 27,
    eDVDLanguageFolder_CLASSID = 28,
    eDVDTrackFolder_CLASSID = 29,
    eDVDSlideShowFolder_CLASSID = 30,
    eDVDMenuContainer_CLASSID = 31,
    eDVDScriptFolder_CLASSID = 32,
    eDVDAssetFolder_CLASSID = 33,
    eDVDClipFolder_CLASSID = 34,
    eDVDButtonFolder_CLASSID = 35,
    eDVDMenu_CLASSID = 36,
    eDVDStreamFolder_CLASSID = 37,
    eDVDVideoStreamFolder_CLASSID = 38,
    eDVDAudioStreamFolder_CLASSID = 39,
    eDVDSubtitleStreamFolder_CLASSID = 40,
    eDVDSequenceFolder_CLASSID = 41,
    eDVDStoryFolder_CLASSID = 42,
    eDVDStoryEntryFolder_CLASSID = 43,
    eDVDColorPaletteInfo_CLASSID = 44,
    eDVDHighlightInfo_CLASSID = 45,
    eDVDColorInfo_CLASSID = 46,
    eDVDColorSet_CLASSID = 47,
    eDVDPrecondition_CLASSID = 48,
    eDVDStoryEntry_CLASSID = 49,
    eDVDScriptCommandArray_CLASSID = 50,
    eDVDScriptCommand_CLASSID = 51,
    eDVDConnection_CLASSID = 52,
    eDVDConnectionFolder_CLASSID = 53,
    eDVDGroupArray_CLASSID = 54,
    eDVDGroup_CLASSID = 55,
    eDVDViewInfo_CLASSID = 56,
    eDVDShape_CLASSID = 57,
    eDVDGuideFolder_CLASSID = 58,
    eDVDGuide_CLASSID = 59,
    eDVDPatchAsset_CLASSID = 60,
    eDVDTransitionBase_CLASSID = 61,
    eDVDMenuTransition_CLASSID = 62,
    eDVDSlideTransition_CLASSID = 63,
    eDVDTransitionMedia_CLASSID = 64,
    eDVDMenuAudioStream_CLASSID = 65,
    eDVDMenuAudioStreamFolder_CLASSID = 66,
    eDVDVideoTitleSetFolder_CLASSID = 67,
    eDVDVideoTitleSet_CLASSID = 68,
    eDVDOIDReferenceFolder_CLASSID = 69,
    eDVDOIDReference_CLASSID = 70,
    _eLAST_CLASSID_ = 71, // one past the last class id
    eLAST_CLASSID_ = _eLAST_CLASSID_,
};

struct DVDClassNameEntry {
    int32_t classID;
    const char* persistentName;
};
// The 71 class ids in order, 0 to 70.
extern const DVDClassNameEntry gClassNameTable[_eLAST_CLASSID_];

// The persistent name; an id outside the table is a failed assertion and gives "".
QString persistentClassNameForClassID(int32_t classID);
// The localised name from "ObjectName"; a missing entry is a failed assertion and gives "".
QString classNameForClassID(int32_t classID);
// The class id of a persistent name, -1 when the name is not in the table (exact comparison).
int32_t classIDForPersistentClassName(const QString& persistentName);

// The project's shared choice lists: the table of lists 0 to 128 that choice properties draw their
// items from (by number, so archived properties find their list again), and the constant tables
// behind them. The table is built once per project, on its first request; lists over project
// content read the project on every call or are cached (DVDCachedChoiceList).
//
// Numbers 80 and 114 stay empty; 126 (the resolutions of the disc's standard) is installed by the
// disc with DVDProject::setChoiceList.
#pragma once

#include "DataObjects/DVDChoiceList.h"

#include <map>
#include <memory>

class DVDProject;

// Builds every list of the table into lists (keyed by number, each stamped with its number). The
// cached lists register with the project's registry, which must exist.
void DVDBuildProjectChoiceLists(DVDProject* project, std::map<int32_t, std::shared_ptr<DVDChoiceList>>& lists);

// The language list for editors outside a project, and the same after a "not Specified" item.
std::shared_ptr<DVDChoiceList> DVDCreateTempChoiceListForLanguage();
std::shared_ptr<DVDChoiceList> DVDCreateTempChoiceListForLanguageWithNS();

// Values of the user-operation list are the bit numbers of the DVD user-operation mask.
// Media type 6 has a persistent name of its own; "4.7 Gigabytes" stays media type 4.
extern const SChoiceListShort S_CL_ONOFF[];
extern const SChoiceListShort S_CL_ALL_NONE[];
extern const SChoiceListShort S_CL_VIDEOSTANDARD[];
extern const SChoiceListShort S_CL_DVD_STANDARD_VERSION[];
extern const SChoiceListShort S_CL_DISC_MEDIA_TYPE[];
extern const SChoiceListShort S_CL_DISC_SIDE[];
extern const SChoiceListShort S_CL_PHYSICAL_DISC_SIZE[];
extern const SChoiceListShort S_CL_NUMBER_DISC_SIDES[];
extern const SChoiceListShort S_CL_LAYER_TYPE[];
extern const SChoiceListShort S_CL_DVD_LAYOUT[];
extern const SChoiceListShort S_CL_TRACK_PATH_DIRECTION[];
extern const SChoiceListShort S_CL_COPY_GENERATION[];
extern const SChoiceListShort S_CL_COPYRIGHT_PROTECTION[];
extern const SChoiceListShort S_CL_MACROVISION[];
extern const SChoiceListShort S_CL_RATING_LEVEL[];
extern const SChoiceListShort S_CL_COMPATIBILITY_FLAGS[];
extern const SChoiceListShort S_CL_USER_OPERATIONS[];
extern const SChoiceListShort S_CL_16X9_MENU_ASPECT_RATIO[];
extern const SChoiceListShort S_CL_BUTTON_PRESELECT_SOURCE[];
extern const SChoiceListShort S_CL_MENU_END_STATE[];
extern const SChoiceListShort S_CL_HIGHLIGHT_COLOR_CODE[];
extern const SChoiceListShort S_CL_OVERLAY_ENCODING[];
extern const SChoiceListShort S_CL_VERT_TEXT_ALIGN[];
extern const SChoiceListShort S_CL_MENU_GUIDES[];
extern const SChoiceListShort S_CL_ASSET_TYPE[];
extern const SChoiceListShort S_CL_ASSET_FILE_FORMAT[];
extern const SChoiceListShort S_CL_ASSET_ASPECT_RATIO[];
extern const SChoiceListShort S_CL_CLIP_ATTRIBUTE[];
extern const SChoiceListShort S_CL_STREAM_ATTRIBUTE[];
extern const SChoiceListShort S_CL_MARKER_TYPE[];
extern const SChoiceListShort S_CL_MPA_MODE[];
extern const SChoiceListShort S_CL_SLIDESHOW_AUDIO_MODE[];
extern const SChoiceListShort S_CL_ENCODING_FIELD_ORDER_TYPES[];
extern const SChoiceListShort S_CL_ENCODING_MOTION_EST_TYPES[];
extern const SChoiceListShort S_CL_SCRIPT_COMMAND_TYPE[];
extern const SChoiceListShort S_CL_SCRIPT_ARGUMENT_TYPE[];
extern const SChoiceListShort S_CL_SCRIPT_SET_OPERATOR_TYPE[];
extern const SChoiceListShort S_CL_SCRIPT_COMPARE_OPERATOR_TYPE[];
extern const SChoiceListShort S_CL_SCRIPT_SPECIAL_VALUE[];
extern const SChoiceListShort S_CL_JUMP_TARGET_ADRESSING[];
extern const SChoiceListShort S_CL_REGISTER_CELL_SIZE[];
extern const SChoiceListShort S_CL_DISPLAY_CONDITION[];
extern const SChoiceListShort S_CL_TRANS_ON_OFF[];
extern const SChoiceListShort S_CL_COLORS[];
extern const SChoiceListShort S_CL_TRANSPARENCY[];
extern const SChoiceListShort S_CL_BUTTON_NUMBER[];
extern const SChoiceListShort S_CL_SCRIPT_SPRM_REGISTER[];
extern const SChoiceList S_CL_NOTSET[];
extern const SChoiceList S_CL_NOTSPEC[];
extern const SChoiceList S_CL_1STBUTTON[];
extern const SChoiceList S_CL_RETURN[];
extern const SChoiceList S_CL_STOP[];
extern const SChoiceList S_CL_SAMEASDISC[];
extern const SChoiceList S_CL_SAMEASTRACK[];
extern const SChoiceList S_CL_SAMEASMENU[];
extern const SChoiceList S_CL_SAMEASSLIDESHOW[];
extern const SChoiceList S_CL_RETURN_STOP_SAMEAS[];
extern const SChoiceList S_CL_LAYERSWITCH_AUTO[];
extern const SChoiceList S_CL_TRANSASSET[];
extern const SChoiceList S_CL_TRANSITION_MODES[];
extern const SChoiceList S_CL_NO_TRANSITION[];
extern const SChoiceList S_CL_SUBTITLE_ONOFF[];
extern const SChoiceList S_CL_ALLOWED[];
extern const SChoiceList S_CL_REGIONCODE[];
extern const SChoiceList S_CL_DISPLAYMODE[];
extern const SChoiceList S_CL_SELECTIONTYPE[];
extern const SChoiceList S_CL_WAIT[];
extern const SChoiceList S_CL_SHADOWTYPE[];
// 186 languages, every ISO 639-1 code among them; values are the two-letter codes, first letter in the
// high byte (en = 0x656E).
extern const SChoiceList S_CL_LANGUAGE_NEW[];
constexpr uint32_t kLanguageTableSize = 186;
// The language list's code for a two-letter code: the code itself when the list holds it, the newer
// code for an older form of the same language (iw he, in id, ji yi, jw jv), 0 for 0 (not set);
// kNoListLanguage when the list holds no such language.
constexpr uint32_t kNoListLanguage = 0xFFFFFFFFu;
uint32_t DVDListLanguageCode(uint16_t code);

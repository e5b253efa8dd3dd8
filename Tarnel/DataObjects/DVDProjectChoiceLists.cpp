#include "DataObjects/DVDProjectChoiceLists.h"

#include "DataObjects/DVDAssetHierarchicalChoiceLists.h"
#include "DataObjects/DVDCachedChoiceList.h"
#include "DataObjects/DVDHierarchicalChoiceList.h"
#include "DataObjects/DVDMarkerChoiceLists.h"

#include <utility>
#include "DataObjects/DVDObjectChoiceLists.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDRegister.h"
#include "Runtime/Bundle.h"

// ---- Constant tables ----

const SChoiceListShort S_CL_ONOFF[] = {
    {1, "On", 0},
    {0, "Off", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_ALL_NONE[] = {
    {0, "All", 0},
    {1, "None", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_VIDEOSTANDARD[] = {
    {0, "PAL", 0},
    {1, "NTSC", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_DVD_STANDARD_VERSION[] = {
    {0, "unknown version", 0},
    {1, "SD", 0},
    {2, "HD", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_DISC_MEDIA_TYPE[] = {
    {0, "1.46 Gigabytes", 0},
    {1, "2.66 Gigabytes", 0},
    {2, "2.6 Gigabytes", 0},
    {3, "3.95 Gigabytes", 0},
    {4, "4.7 Gigabytes", 0},
    {5, "8.54 Gigabytes", 0},
    {6, "4.7 Gigabytes (Media Type 6)", 0},
    {7, "9.4 Gigabytes", 0},
    {8, "15 Gigabytes", 0},
    {9, "30 Gigabytes", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_DISC_SIDE[] = {
    {0, "Side A", 0},
    {1, "Side B", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_PHYSICAL_DISC_SIZE[] = {
    {0, "8 cm", 0},
    {1, "12 cm", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_NUMBER_DISC_SIDES[] = {
    {1, "1", 0},
    {2, "2", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_LAYER_TYPE[] = {
    {0, "Single", 0},
    {1, "Dual", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_DVD_LAYOUT[] = {
    {0, "DVD Video", 0},
    {1, "DVD ROM", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_TRACK_PATH_DIRECTION[] = {
    {0, "Opposite", 0},
    {1, "Parallel", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_COPY_GENERATION[] = {
    {0, "Copying Permitted", 0},
    {1, "One Copy Permitted", 0},
    {2, "No Copy Permitted", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_COPYRIGHT_PROTECTION[] = {
    {0, "Format for CSS", 0},
    {1, "Don't Format for CSS", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_MACROVISION[] = {
    {0, "Off", 0},
    {1, "Type 1", 0},
    {2, "Type 2", 0},
    {3, "Type 3", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_RATING_LEVEL[] = {
    {0, "Not Rated", 0},
    {1, "1 - G", 0},
    {2, "2", 0},
    {3, "3 - PG", 0},
    {4, "4 - PG-13", 0},
    {5, "5", 0},
    {6, "6 - R", 0},
    {7, "7 - NC-17", 0},
    {8, "8", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_COMPATIBILITY_FLAGS[] = {
    {0, "Last Chapter Skip", 0},
    {1, "First Chapter Skip", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_USER_OPERATIONS[] = {
    {2, "Title Play", 0},
    {1, "PTT Search / PTT Play", 0},
    {0, "Time Search / Time Play", 0},
    {3, "Stop", 0},
    {16, "ResumeKey", 0},
    {5, "Time / PTT Search", 0},
    {18, "Still Off", 0},
    {19, "Pause On / Off", 0},
    {8, "Forward Scan", 0},
    {9, "Backward Scan", 0},
    {7, "Next Program", 0},
    {6, "Previous Program", 0},
    {4, "Go Up", 0},
    {20, "Audio Stream Change", 0},
    {21, "Subpicture Stream Change", 0},
    {22, "Angle Change", 0},
    {24, "Video Presentation Mode Change", 0},
    {11, "Root Menu", 0},
    {10, "Title Menu", 0},
    {12, "Subpicture Menu", 0},
    {13, "Audio Menu", 0},
    {14, "Angle Menu", 0},
    {15, "Chapter Menu", 0},
    {17, "Button Selection / Activation", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_16X9_MENU_ASPECT_RATIO[] = {
    {0, "Force to Letterbox", 0},
    {1, "Force to Pan & Scan", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_BUTTON_PRESELECT_SOURCE[] = {
    {0, "Default", 0},
    {1, "Audio Stream", 0},
    {2, "Subtitle Stream", 0},
    {3, "Camera Angle", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_MENU_END_STATE[] = {
    {0, "Still", 0},
    {1, "Timeout", 0},
    {2, "Loop", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_HIGHLIGHT_COLOR_CODE[] = {
    {0, "Emphasis 2", 0},
    {1, "Emphasis 1", 0},
    {2, "Pattern", 0},
    {3, "Background", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_OVERLAY_ENCODING[] = {
    {0, "grayscale", 0},
    {1, "chroma", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_VERT_TEXT_ALIGN[] = {
    {0, "Top", 0},
    {1, "Center", 0},
    {2, "Bottom", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_MENU_GUIDES[] = {
    {0, "Vertical", 0},
    {1, "Horizontal", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_ASSET_TYPE[] = {
    {0, "Unknown", 0},
    {1, "Video", 0},
    {2, "Audio", 0},
    {3, "Still Image", 0},
    {5, "Subtitle", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_ASSET_FILE_FORMAT[] = {
    {0, "Unknown", 0},
    {1, "MPEG 1", 0},
    {2, "MPEG 2", 0},
    {3, "Vimoreel Video", 0},
    {4, "Vimoreel HDV Video", 0},
    {5, "Vimoreel H.264 Video", 0},
    {6, "PCM Audio", 0},
    {7, "AC3 Audio", 0},
    {8, "MPEG 1 Layer 2 Audio", 0},
    {9, "DTS Audio", 0},
    {10, "MPEG2 Audio", 0},
    {11, "SDDS Audio", 0},
    {12, "Vimoreel Audio", 0},
    {14, "Vimoreel Audio/Video", 0},
    {15, "Photoshop", 0},
    {16, "BMP", 0},
    {17, "Vimoreel Picture", 0},
    {18, "Vimoreel", 0},
    {19, "Substream", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_ASSET_ASPECT_RATIO[] = {
    {0, "Unknown", 0},
    {1, "Square", 0},
    {2, "4x3", 0},
    {3, "16x9", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_CLIP_ATTRIBUTE[] = {
    {0, "Clip Disabled", 0},
    {1, "Clip Selected", 0},
    {2, "Clip Fade Applied", 0},
    {3, "Clip Locked", 0},
    {4, "Clip Normal", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_STREAM_ATTRIBUTE[] = {
    {0, "Stream Disabled", 0},
    {1, "Stream Selected", 0},
    {2, "Stream Muted", 0},
    {3, "Stream Locked", 0},
    {4, "Stream Normal", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_MARKER_TYPE[] = {
    {0, "Chapter", 0},
    {1, "Cell", 0},
    {2, "Highlight", 0},
    {3, "Dual Layer", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_MPA_MODE[] = {
    {1, "Mono", 0},
    {2, "Stereo", 0},
    {0xFFFFFFFFFFFFFFFFull, "-", 0},
    {3, "2.1 or 3.0", 0},
    {4, "3.1 or 4.0", 0},
    {5, "4.1 or 5.0", 0},
    {6, "5.1 or 6.0", 0},
    {7, "6.1 or 7.0", 0},
    {8, "7.1 or 8.0", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_SLIDESHOW_AUDIO_MODE[] = {
    {0, "Normal Audio", 0},
    {1, "Loop Audio", 0},
    {2, "Fit To Audio", 0},
    {3, "Audio Clip Per Slide", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_ENCODING_FIELD_ORDER_TYPES[] = {
    {0, "Auto", 0},
    {1, "Top", 0},
    {2, "Bottom", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_ENCODING_MOTION_EST_TYPES[] = {
    {0, "Good", 0},
    {1, "Better", 0},
    {2, "Best", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_SCRIPT_COMMAND_TYPE[] = {
    {0, "Nop", 0},
    {1, "Jump", 0},
    {2, "Set GPRM", 0},
    {3, "Goto", 0},
    {4, "Set System Stream", 0},
    {5, "Resume", 0},
    {6, "GPRM Mode", 0},
    {7, "Exit", 0},
    {8, "Exit Pre-Script", 0},
    {9, "Jump Indirect", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_SCRIPT_ARGUMENT_TYPE[] = {
    {0, "GPRM", 0},
    {1, "SPRM", 0},
    {2, "Immediate", 0},
    {3, "Jump Target", 0},
    {4, "Special", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_SCRIPT_SET_OPERATOR_TYPE[] = {
    {0, "mov", 0},
    {1, "swp", 0},
    {2, "add", 0},
    {3, "sub", 0},
    {4, "mul", 0},
    {5, "div", 0},
    {6, "mod", 0},
    {7, "ran", 0},
    {8, "and", 0},
    {9, "or", 0},
    {10, "xor", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_SCRIPT_COMPARE_OPERATOR_TYPE[] = {
    {1, "=", 0},
    {2, "!=", 0},
    {3, ">=", 0},
    {4, ">", 0},
    {5, "<=", 0},
    {6, "<", 0},
    {0, "&", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_SCRIPT_SPECIAL_VALUE[] = {
    {0, "Current Item", 0},
    {1, "Last Item", 0},
    {2, "Last Track", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_JUMP_TARGET_ADRESSING[] = {
    {0, "direct", 0},
    {1, "indexed", 0},
    {2, "register", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_REGISTER_CELL_SIZE[] = {
    {16, "16 Bit", 0},
    {8, "8 Bit", 0},
    {4, "4 Bit", 0},
    {2, "2 Bit", 0},
    {1, "1 Bit", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_DISPLAY_CONDITION[] = {
    {0, "Menu Language", 0},
    {1, "Audio Language", 0},
    {2, "Subtitle Language", 0},
    {3, "Audio Stream Number", 0},
    {4, "Subtitle Stream Number", 0},
    {5, "Player Aspect Ratio", 0},
    {6, "Last Track Played", 0},
    {7, "Last Chapter Played", 0},
    {8, "Last Button Selected", 0},
    {9, "Player Region Code", 0},
    {10, "Parental Level", 0},
    {11, "Video Player Config", 0},
    {12, "Audio Player Config", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_TRANS_ON_OFF[] = {
    {0, "Off", 0},
    {0xFFFFFF0Bull, "Still Transition", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_COLORS[] = {
    {0, "black", 0},
    {0x333333ull, "color2", 1},
    {0x999999ull, "color3", 2},
    {0xCCCCCCull, "color4", 3},
    {0x996633ull, "color5", 4},
    {0x663300ull, "color6", 5},
    {0x6600ull, "color7", 6},
    {0x33CC00ull, "color8", 7},
    {0x99FFull, "color9", 8},
    {204, "color10", 9},
    {0x330099ull, "color11", 10},
    {0xFF0099ull, "color12", 11},
    {0xCC0000ull, "color13", 12},
    {0xFF6680ull, "color14", 13},
    {0xFFFF00ull, "color15", 14},
    {0xFFFFFFull, "white", 15},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_TRANSPARENCY[] = {
    {0, "0%", 0},
    {1, "6%", 1},
    {2, "13%", 2},
    {3, "20%", 3},
    {4, "26%", 4},
    {5, "33%", 5},
    {6, "40%", 6},
    {7, "46%", 7},
    {8, "53%", 8},
    {9, "60%", 9},
    {10, "66%", 10},
    {11, "73%", 11},
    {12, "80%", 12},
    {13, "86%", 13},
    {14, "93%", 14},
    {15, "100%", 15},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_BUTTON_NUMBER[] = {
    {1, "1", 0},
    {2, "2", 0},
    {3, "3", 0},
    {4, "4", 0},
    {5, "5", 0},
    {6, "6", 0},
    {7, "7", 0},
    {8, "8", 0},
    {9, "9", 0},
    {10, "10", 0},
    {11, "11", 0},
    {12, "12", 0},
    {13, "13", 0},
    {14, "14", 0},
    {15, "15", 0},
    {16, "16", 0},
    {17, "17", 0},
    {18, "18", 0},
    {19, "19", 0},
    {20, "20", 0},
    {21, "21", 0},
    {22, "22", 0},
    {23, "23", 0},
    {24, "24", 0},
    {25, "25", 0},
    {26, "26", 0},
    {27, "27", 0},
    {28, "28", 0},
    {29, "29", 0},
    {30, "30", 0},
    {31, "31", 0},
    {32, "32", 0},
    {33, "33", 0},
    {34, "34", 0},
    {35, "35", 0},
    {36, "36", 0},
    {0, nullptr, 0},
};
const SChoiceListShort S_CL_SCRIPT_SPRM_REGISTER[] = {
    {0, "SPRM 0", 0},
    {1, "SPRM 1", 0},
    {2, "SPRM 2", 0},
    {3, "SPRM 3", 0},
    {4, "SPRM 4", 0},
    {5, "SPRM 5", 0},
    {6, "SPRM 6", 0},
    {7, "SPRM 7", 0},
    {8, "SPRM 8", 0},
    {9, "SPRM 9", 0},
    {10, "SPRM 10", 0},
    {11, "SPRM 11", 0},
    {12, "SPRM 12", 0},
    {13, "SPRM 13", 0},
    {14, "SPRM 14", 0},
    {15, "SPRM 15", 0},
    {16, "SPRM 16", 0},
    {17, "SPRM 17", 0},
    {18, "SPRM 18", 0},
    {19, "SPRM 19", 0},
    {20, "SPRM 20", 0},
    {21, "SPRM 21", 0},
    {22, "SPRM 22", 0},
    {23, "SPRM 23", 0},
    {0, nullptr, 0},
};
const SChoiceList S_CL_NOTSET[] = {
    {0, "not set", "notSet", 2},
    {0, nullptr, nullptr, 0},
};
const SChoiceList S_CL_NOTSPEC[] = {
    {0, "not Specified", "notSet", 2},
    {0, nullptr, nullptr, 0},
};
const SChoiceList S_CL_1STBUTTON[] = {
    {0, "1st Button", "1stButton", 0},
    {0, nullptr, nullptr, 0},
};
const SChoiceList S_CL_RETURN[] = {
    {0xFFFFFF01ull, "ResumeKey", "ResumeKey", 4},
    {0, nullptr, nullptr, 0},
};
const SChoiceList S_CL_STOP[] = {
    {0xFFFFFF00ull, "Stop", "Stop", 7},
    {0, nullptr, nullptr, 0},
};
const SChoiceList S_CL_SAMEASDISC[] = {
    {0xFFFFFF03ull, "Same as Disc", "SameAsDisc", 5},
    {0, nullptr, nullptr, 0},
};
const SChoiceList S_CL_SAMEASTRACK[] = {
    {0xFFFFFF08ull, "Same as Track", "SameAsTrack", 6},
    {0, nullptr, nullptr, 0},
};
const SChoiceList S_CL_SAMEASMENU[] = {
    {0xFFFFFF08ull, "Same as Menu", "SameAsMenu", 27},
    {0, nullptr, nullptr, 0},
};
const SChoiceList S_CL_SAMEASSLIDESHOW[] = {
    {0xFFFFFF08ull, "Same as Slideshow", "Same as Slideshow", 0},
    {0, nullptr, nullptr, 0},
};
const SChoiceList S_CL_RETURN_STOP_SAMEAS[] = {
    {0xFFFFFF01ull, "ResumeKey", "ResumeKey", 4},
    {0xFFFFFF00ull, "Stop", "Stop", 7},
    {0xFFFFFF03ull, "Same as Disc", "SameAsDisc", 5},
    {0xFFFFFF08ull, "Same as Track", "SameAsTrack", 6},
    {0, nullptr, nullptr, 0},
};
const SChoiceList S_CL_LAYERSWITCH_AUTO[] = {
    {0, "Auto", "auto", 2},
    {0, nullptr, nullptr, 0},
};
const SChoiceList S_CL_TRANSASSET[] = {
    {0, "Default", "default", 2},
    {0xFFFFFF06ull, "Solid Color", "transColor", 26},
    {0, nullptr, nullptr, 0},
};
const SChoiceList S_CL_TRANSITION_MODES[] = {
    {0xFFFFFF0Aull, "Video Transition", "VideoTransition", 30},
    {0, nullptr, nullptr, 0},
};
const SChoiceList S_CL_NO_TRANSITION[] = {
    {0xFFFFFF0Eull, "No Transition", "No Transition", 0},
    {0, nullptr, nullptr, 0},
};
const SChoiceList S_CL_SUBTITLE_ONOFF[] = {
    {1, "On", "On", 0},
    {0, "Off", "Off", 0},
    {0, nullptr, nullptr, 0},
};
const SChoiceList S_CL_ALLOWED[] = {
    {1, "Allowed", "permitted", 0},
    {0, "Denied", "prohibited", 0},
    {0, nullptr, nullptr, 0},
};
const SChoiceList S_CL_REGIONCODE[] = {
    {1, "1 USA", "1", 0},
    {2, "2 Europe, Japan", "2", 0},
    {3, "3 Indonesia, Taiwan", "3", 0},
    {4, "4 South America, Australia", "4", 0},
    {5, "5 Russia, India", "5", 0},
    {6, "6 China", "6", 0},
    {7, "7 Reserved", "7", 0},
    {8, "8 In Flight Entertainment", "8", 0},
    {0, nullptr, nullptr, 0},
};
const SChoiceList S_CL_DISPLAYMODE[] = {
    {0, "4:3", "displayMode_4to3", 0},
    {1, "16:9 Pan Scan", "displayMode_16to9_PanScan", 0},
    {2, "16:9 Letterbox", "displayMode_16to9_LetterBox", 0},
    {3, "16:9 Pan Scan & Letterbox", "displayMode_16to9_PanScanAndLetterBox", 0},
    {0, nullptr, nullptr, 0},
};
const SChoiceList S_CL_SELECTIONTYPE[] = {
    {0, "not set", "notSet", 2},
    {0xFFFFFFFFFFFFFFFFull, "-", "-", 0},
    {1, "Track", "buttonSelectionType_Title", 9},
    {2, "Audio Stream", "buttonSelectionType_Audio", 0},
    {3, "Subtitle Stream", "buttonSelectionType_Subtitle", 8},
    {0, nullptr, nullptr, 0},
};
const SChoiceList S_CL_WAIT[] = {
    {0, "None", "notSet", 0},
    {255, "Infinite", "waitForever", 0},
    {0xFFFFFFFFFFFFFFFFull, "-", "-", 0},
    {1, "waitxSeconds", "WaitSeconds", 0},
    {0, nullptr, nullptr, 0},
};
const SChoiceList S_CL_SHADOWTYPE[] = {
    {0, "not set", "notSet", 2},
    {0xFFFFFFFFFFFFFFFFull, "-", "-", 0},
    {1, "One Pixel Border", "shadowType_SmallBorder", 0},
    {2, "Two Pixel Border", "shadowType_Border", 0},
    {3, "Drop Shadow", "shadowType_DropShadow", 0},
    {0, nullptr, nullptr, 0},
};

const SChoiceList S_CL_LANGUAGE_NEW[] = {
    {0x6162, "Abkhazian_cat", "\"Abkhazian\"", 0},
    {0x6F6D, "Afan_cat", "\"Afan\"", 0},
    {0x6161, "Afar_cat", "\"Afar\"", 0},
    {0x6166, "Afrikaans_cat", "\"Afrikaans\"", 0},
    {0x616B, "Akan_cat", "\"Akan\"", 0},
    {0x7371, "Albanian_cat", "\"Albanian\"", 0},
    {0x616D, "Amharic_cat", "\"Amharic\"", 0},
    {0x6172, "Arabic_cat", "\"Arabic\"", 0},
    {0x616E, "Aragonese_cat", "\"Aragonese\"", 0},
    {0x6879, "Armenian_cat", "\"Armenian\"", 0},
    {0x6173, "Assamese_cat", "\"Assamese\"", 0},
    {0x6176, "Avaric_cat", "\"Avaric\"", 0},
    {0x6165, "Avestan_cat", "\"Avestan\"", 0},
    {0x6179, "Aymara_cat", "\"Aymara\"", 0},
    {0x617A, "Azerbaijani_cat", "\"Azerbaijani\"", 0},
    {0x626D, "Bambara_cat", "\"Bambara\"", 0},
    {0x6261, "Bashkir_cat", "\"Bashkir\"", 0},
    {0x6575, "Basque_cat", "\"Basque\"", 0},
    {0x626E, "Bengali_cat", "\"Bengali\"", 0},
    {0x647A, "Bhutani_cat", "\"Bhutani\"", 0},
    {0x6268, "Bihari_cat", "\"Bihari\"", 0},
    {0x6269, "Bislama_cat", "\"Bislama\"", 0},
    {0x6273, "Bosnian_cat", "\"Bosnian\"", 0},
    {0x6272, "Breton_cat", "\"Breton\"", 0},
    {0x6267, "Bulgarian_cat", "\"Bulgarian\"", 0},
    {0x6D79, "Burmese_cat", "\"Burmese\"", 0},
    {0x6265, "Byelorussian_cat", "\"Byelorussian\"", 0},
    {0x6B6D, "Cambodian_cat", "\"Cambodian\"", 0},
    {0x6361, "Catalan_cat", "\"Catalan\"", 0},
    {0x6368, "Chamorro_cat", "\"Chamorro\"", 0},
    {0x6365, "Chechen_cat", "\"Chechen\"", 0},
    {0x6E79, "Chichewa_cat", "\"Chichewa\"", 0},
    {0x7A68, "Chinese_cat", "\"Chinese\"", 0},
    {0x6375, "Church Slavic_cat", "\"Church Slavic\"", 0},
    {0x6376, "Chuvash_cat", "\"Chuvash\"", 0},
    {0x6B77, "Cornish_cat", "\"Cornish\"", 0},
    {0x636F, "Corsican_cat", "\"Corsican\"", 0},
    {0x6372, "Cree_cat", "\"Cree\"", 0},
    {0x6872, "Croatian_cat", "\"Croatian\"", 0},
    {0x6373, "Czech_cat", "\"Czech\"", 0},
    {0x6461, "Danish_cat", "\"Danish\"", 0},
    {0x6476, "Divehi_cat", "\"Divehi\"", 0},
    {0x6E6C, "Dutch_cat", "\"Dutch\"", 0},
    {0x656E, "English_cat", "\"English\"", 0},
    {0x656F, "Esperanto_cat", "\"Esperanto\"", 0},
    {0x6574, "Estonian_cat", "\"Estonian\"", 0},
    {0x6565, "Ewe_cat", "\"Ewe\"", 0},
    {0x666F, "Faroese_cat", "\"Faroese\"", 0},
    {0x666A, "Fiji_cat", "\"Fiji\"", 0},
    {0x6669, "Finnish_cat", "\"Finnish\"", 0},
    {0x6672, "French_cat", "\"French\"", 0},
    {0x6679, "Frisian_cat", "\"Frisian\"", 0},
    {0x6666, "Fulah_cat", "\"Fulah\"", 0},
    {0x676C, "Galician_cat", "\"Galician\"", 0},
    {0x6C67, "Ganda_cat", "\"Ganda\"", 0},
    {0x6B61, "Georgian_cat", "\"Georgian\"", 0},
    {0x6465, "German_cat", "\"German\"", 0},
    {0x656C, "Greek_cat", "\"Greek\"", 0},
    {0x6B6C, "Greenlandic_cat", "\"Greenlandic\"", 0},
    {0x676E, "Guarani_cat", "\"Guarani\"", 0},
    {0x6775, "Gujarati_cat", "\"Gujarati\"", 0},
    {0x6874, "Haitian_cat", "\"Haitian\"", 0},
    {0x6861, "Hausa_cat", "\"Hausa\"", 0},
    {0x6865, "Hebrew_cat", "\"Hebrew\"", 0},
    {0x687A, "Herero_cat", "\"Herero\"", 0},
    {0x6869, "Hindi_cat", "\"Hindi\"", 0},
    {0x686F, "Hiri Motu_cat", "\"Hiri Motu\"", 0},
    {0x6875, "Hungarian_cat", "\"Hungarian\"", 0},
    {0x6973, "Icelandic_cat", "\"Icelandic\"", 0},
    {0x696F, "Ido_cat", "\"Ido\"", 0},
    {0x6967, "Igbo_cat", "\"Igbo\"", 0},
    {0x6964, "Indonesian_cat", "\"Indonesian\"", 0},
    {0x6961, "Interlingua_cat", "\"Interlingua\"", 0},
    {0x6965, "Interlingue_cat", "\"Interlingue\"", 0},
    {0x6975, "Inuktitut_cat", "\"Inuktitut\"", 0},
    {0x696B, "Inupiak_cat", "\"Inupiak\"", 0},
    {0x6761, "Irish_cat", "\"Irish\"", 0},
    {0x6974, "Italian_cat", "\"Italian\"", 0},
    {0x6A61, "Japanese_cat", "\"Japanese\"", 0},
    {0x6A76, "Javanese_cat", "\"Javanese\"", 0},
    {0x6B6E, "Kannada_cat", "\"Kannada\"", 0},
    {0x6B72, "Kanuri_cat", "\"Kanuri\"", 0},
    {0x6B73, "Kashmiri_cat", "\"Kashmiri\"", 0},
    {0x6B6B, "Kazakh_cat", "\"Kazakh\"", 0},
    {0x6B69, "Kikuyu_cat", "\"Kikuyu\"", 0},
    {0x7277, "Kinyarwanda_cat", "\"Kinyarwanda\"", 0},
    {0x6B79, "Kirghiz_cat", "\"Kirghiz\"", 0},
    {0x726E, "Kirundi_cat", "\"Kirundi\"", 0},
    {0x6B76, "Komi_cat", "\"Komi\"", 0},
    {0x6B67, "Kongo_cat", "\"Kongo\"", 0},
    {0x6B6F, "Korean_cat", "\"Korean\"", 0},
    {0x6B6A, "Kuanyama_cat", "\"Kuanyama\"", 0},
    {0x6B75, "Kurdish_cat", "\"Kurdish\"", 0},
    {0x6C6F, "Laothian_cat", "\"Laothian\"", 0},
    {0x6C61, "Latin_cat", "\"Latin\"", 0},
    {0x6C76, "Latvian_cat", "\"Latvian\"", 0},
    {0x6C69, "Limburgish_cat", "\"Limburgish\"", 0},
    {0x6C6E, "Lingala_cat", "\"Lingala\"", 0},
    {0x6C74, "Lithuanian_cat", "\"Lithuanian\"", 0},
    {0x6C75, "Luba-Katanga_cat", "\"Luba-Katanga\"", 0},
    {0x6C62, "Luxembourgish_cat", "\"Luxembourgish\"", 0},
    {0x6D6B, "Macedonian_cat", "\"Macedonian\"", 0},
    {0x6D67, "Malagasy_cat", "\"Malagasy\"", 0},
    {0x6D73, "Malay_cat", "\"Malay\"", 0},
    {0x6D6C, "Malayalam_cat", "\"Malayalam\"", 0},
    {0x6D74, "Maltese_cat", "\"Maltese\"", 0},
    {0x6776, "Manx_cat", "\"Manx\"", 0},
    {0x6D69, "Maori_cat", "\"Maori\"", 0},
    {0x6D72, "Marathi_cat", "\"Marathi\"", 0},
    {0x6D68, "Marshallese_cat", "\"Marshallese\"", 0},
    {0x6D6F, "Moldavian_cat", "\"Moldavian\"", 0},
    {0x6D6E, "Mongolian_cat", "\"Mongolian\"", 0},
    {0x6E61, "Nauru_cat", "\"Nauru\"", 0},
    {0x6E76, "Navajo_cat", "\"Navajo\"", 0},
    {0x6E67, "Ndonga_cat", "\"Ndonga\"", 0},
    {0x6E65, "Nepali_cat", "\"Nepali\"", 0},
    {0x6E64, "North Ndebele_cat", "\"North Ndebele\"", 0},
    {0x7365, "Northern Sami_cat", "\"Northern Sami\"", 0},
    {0x6E6F, "Norwegian_cat", "\"Norwegian\"", 0},
    {0x6E62, "Norwegian Bokmal_cat", "\"Norwegian Bokmal\"", 0},
    {0x6E6E, "Norwegian Nynorsk_cat", "\"Norwegian Nynorsk\"", 0},
    {0x6F63, "Occitan_cat", "\"Occitan\"", 0},
    {0x6F6A, "Ojibwa_cat", "\"Ojibwa\"", 0},
    {0x6F72, "Oriya_cat", "\"Oriya\"", 0},
    {0x6F73, "Ossetian_cat", "\"Ossetian\"", 0},
    {0x7069, "Pali_cat", "\"Pali\"", 0},
    {0x7073, "Pashto_cat", "\"Pashto\"", 0},
    {0x6661, "Persian_cat", "\"Persian\"", 0},
    {0x706C, "Polish_cat", "\"Polish\"", 0},
    {0x7074, "Portuguese_cat", "\"Portuguese\"", 0},
    {0x7061, "Punjabi_cat", "\"Punjabi\"", 0},
    {0x7175, "Quechua_cat", "\"Quechua\"", 0},
    {0x726D, "Rhaeto-Romance_cat", "\"Rhaeto-Romance\"", 0},
    {0x726F, "Romanian_cat", "\"Romanian\"", 0},
    {0x7275, "Russian_cat", "\"Russian\"", 0},
    {0x736D, "Samoan_cat", "\"Samoan\"", 0},
    {0x7367, "Sangho_cat", "\"Sangho\"", 0},
    {0x7361, "Sanskrit_cat", "\"Sanskrit\"", 0},
    {0x7363, "Sardinian_cat", "\"Sardinian\"", 0},
    {0x6764, "Scots Gaelic_cat", "\"Scots Gaelic\"", 0},
    {0x7372, "Serbian_cat", "\"Serbian\"", 0},
    {0x7368, "Serbo-Croatian_cat", "\"Serbo-Croatian\"", 0},
    {0x7374, "Sesotho_cat", "\"Sesotho\"", 0},
    {0x746E, "Setswana_cat", "\"Setswana\"", 0},
    {0x736E, "Shona_cat", "\"Shona\"", 0},
    {0x6969, "Sichuan Yi_cat", "\"Sichuan Yi\"", 0},
    {0x7364, "Sindhi_cat", "\"Sindhi\"", 0},
    {0x7369, "Singhalese_cat", "\"Singhalese\"", 0},
    {0x7373, "Siswati_cat", "\"Siswati\"", 0},
    {0x736B, "Slovak_cat", "\"Slovak\"", 0},
    {0x736C, "Slovenian_cat", "\"Slovenian\"", 0},
    {0x736F, "Somali_cat", "\"Somali\"", 0},
    {0x6E72, "South Ndebele_cat", "\"South Ndebele\"", 0},
    {0x6573, "Spanish_cat", "\"Spanish\"", 0},
    {0x7375, "Sundanese_cat", "\"Sundanese\"", 0},
    {0x7377, "Swahili_cat", "\"Swahili\"", 0},
    {0x7376, "Swedish_cat", "\"Swedish\"", 0},
    {0x746C, "Tagalog_cat", "\"Tagalog\"", 0},
    {0x7479, "Tahitian_cat", "\"Tahitian\"", 0},
    {0x7467, "Tajik_cat", "\"Tajik\"", 0},
    {0x7461, "Tamil_cat", "\"Tamil\"", 0},
    {0x7474, "Tatar_cat", "\"Tatar\"", 0},
    {0x7465, "Telugu_cat", "\"Telugu\"", 0},
    {0x7468, "Thai_cat", "\"Thai\"", 0},
    {0x626F, "Tibetan_cat", "\"Tibetan\"", 0},
    {0x7469, "Tigrinya_cat", "\"Tigrinya\"", 0},
    {0x746F, "Tonga_cat", "\"Tonga\"", 0},
    {0x7473, "Tsonga_cat", "\"Tsonga\"", 0},
    {0x7472, "Turkish_cat", "\"Turkish\"", 0},
    {0x746B, "Turkmen_cat", "\"Turkmen\"", 0},
    {0x7477, "Twi_cat", "\"Twi\"", 0},
    {0x7567, "Uighur_cat", "\"Uighur\"", 0},
    {0x756B, "Ukrainian_cat", "\"Ukrainian\"", 0},
    {0x7572, "Urdu_cat", "\"Urdu\"", 0},
    {0x757A, "Uzbek_cat", "\"Uzbek\"", 0},
    {0x7665, "Venda_cat", "\"Venda\"", 0},
    {0x7669, "Vietnamese_cat", "\"Vietnamese\"", 0},
    {0x766F, "Volapuk_cat", "\"Volapuk\"", 0},
    {0x7761, "Walloon_cat", "\"Walloon\"", 0},
    {0x6379, "Welsh_cat", "\"Welsh\"", 0},
    {0x776F, "Wolof_cat", "\"Wolof\"", 0},
    {0x7868, "Xhosa_cat", "\"Xhosa\"", 0},
    {0x7969, "Yiddish_cat", "\"Yiddish\"", 0},
    {0x796F, "Yoruba_cat", "\"Yoruba\"", 0},
    {0x7A61, "Zhuang_cat", "\"Zhuang\"", 0},
    {0x7A75, "Zulu_cat", "\"Zulu\"", 0},
    {0, nullptr, nullptr, 0},
};

uint32_t DVDListLanguageCode(uint16_t code)
{
    static constexpr std::pair<uint16_t, uint16_t> kOlderForms[] = {
        {0x6977, 0x6865}, {0x696E, 0x6964}, {0x6A69, 0x7969}, {0x6A77, 0x6A76}};
    if (code == 0)
        return 0;
    for (const auto& [older, newer] : kOlderForms)
        if (code == older)
            code = newer;
    for (const SChoiceList* e = S_CL_LANGUAGE_NEW; e->name; ++e)
        if (e->value == code)
            return code;
    return kNoListLanguage;
}

// ---- The table ----

namespace {

using ListPtr = std::shared_ptr<DVDChoiceList>;

QString nodeName(const char* key)
{
    static Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
    const QString k = QString::fromUtf8(key);
    const QString text = bundle.localizedString(k, QStringLiteral(""), QStringLiteral("ConstCLData"));
    return text.isEmpty() ? k : text;
}

ListPtr constant(const SChoiceList* table)
{
    return DVDConstChoiceList::create(table);
}

ListPtr shortList(const SChoiceListShort* table, int32_t type = 3)
{
    return DVDConstChoiceList_Short::create(table, type);
}

ListPtr withSeparators(const std::vector<ListPtr>& parts, int32_t jump = 2, int32_t asset = 2)
{
    return DVDCompChoiceList::create(parts, true, jump, asset);
}

ListPtr withoutSeparators(const std::vector<ListPtr>& parts, int32_t jump = 2, int32_t asset = 2, int32_t layer = 2,
                          int32_t button = 2)
{
    return DVDCompChoiceList::create(parts, false, jump, asset, layer, button);
}

// A node whose display name is the key's text and whose persistent name is pname.
ListPtr node(const char* key, ListPtr list, const char* pname = nullptr)
{
    return DVDHierarchicalChoiceList::create(nodeName(key), QString::fromUtf8(pname ? pname : key), std::move(list));
}

} // namespace

void DVDBuildProjectChoiceLists(DVDProject* p, std::map<int32_t, std::shared_ptr<DVDChoiceList>>& L)
{
    auto cached = [p](ListPtr list, std::initializer_list<int32_t> types) -> ListPtr {
        return DVDCachedChoiceList::createDVDCachedChoiceList(std::move(list), p, types);
    };

    L[0] = shortList(S_CL_YESNO, 0);
    L[1] = constant(S_CL_NOTSET);
    L[2] = constant(S_CL_1STBUTTON);
    L[3] = shortList(S_CL_ONOFF);
    L[4] = constant(S_CL_SUBTITLE_ONOFF);
    L[5] = constant(S_CL_ALLOWED);
    L[6] = withSeparators({constant(S_CL_SAMEASTRACK), L[5]});
    L[7] = shortList(S_CL_VIDEOSTANDARD);
    L[8] = constant(S_CL_REGIONCODE);
    L[9] = DVDConstHChoiceList::create(S_CL_LANGUAGE_NEW);
    L[10] = withSeparators({constant(S_CL_NOTSPEC), L[9]});
    L[11] = shortList(S_CL_COLORS, 1);
    L[12] = shortList(S_CL_TRANSPARENCY, 1);
    L[13] = constant(S_CL_SELECTIONTYPE);
    L[14] = constant(S_CL_WAIT);
    L[15] = shortList(S_CL_MACROVISION, 0);
    L[16] = withSeparators({constant(S_CL_SAMEASDISC), L[15]});
    L[17] = constant(S_CL_DISPLAYMODE);
    L[18] = constant(S_CL_SHADOWTYPE);
    L[19] = shortList(S_CL_MPA_MODE, 0);
    L[20] = shortList(S_CL_REGISTER_CELL_SIZE, 0);
    L[21] = shortList(S_CL_JUMP_TARGET_ADRESSING);
    L[22] = shortList(S_CL_OVERLAY_ENCODING);
    L[23] = node("Tracks and Stories", cached(std::make_shared<DVDTrackAndStoryHCL>(p),
                                              {kTargetChangeTracks, kTargetChangeTrackMarkers, kTargetChangeStories,
                                               kTargetChangeStoryEntries}));
    L[24] = node("Slideshows",
                 cached(std::make_shared<DVDTrackHCL>(p, true), {kTargetChangeSlideshows, kTargetChangeSlideshowMarkers}));
    L[25] = cached(std::make_shared<DVDTrackHCL>(p, false, false), {kTargetChangeTracks, kTargetChangeTrackMarkers});
    L[26] = node("Menus", cached(std::make_shared<DVDMenuHCL>(p), {kTargetChangeMenus, kTargetChangeButtons}));
    L[27] = std::make_shared<DVDTrackCL>(p, true);
    L[28] = node("Scripts", cached(std::make_shared<DVDScriptCL>(p), {kTargetChangeScripts}));
    L[29] = cached(std::make_shared<DVDAssetHCL>(p, kAssetFilterVideo), {kTargetChangeVideoAssets});
    L[30] = cached(std::make_shared<DVDAssetHCL>(p, kAssetFilterAudio), {kTargetChangeAudioAssets});
    L[31] = std::make_shared<DVDAssetHCL>(p, kAssetFilterPatch);
    L[32] = cached(std::make_shared<DVDAssetHCL>(p, kAssetFilterStill), {kTargetChangeStillAssets});
    L[33] = cached(std::make_shared<DVDAssetHCL>(p, kAssetFilterSubtitle),
                   {kTargetChangeVideoAssets, kTargetChangeAudioAssets, kTargetChangeStillAssets});
    L[34] = withSeparators({L[26], L[23], L[24], L[28]});
    L[35] = withSeparators({L[1], L[26], L[23], L[24], L[28]});
    L[36] = withSeparators({L[1], constant(S_CL_RETURN), L[34]});
    L[37] = withSeparators({L[1], constant(S_CL_STOP), L[34]});
    L[38] = withSeparators({L[1], constant(S_CL_SAMEASDISC), L[34]});
    L[39] = withSeparators({L[1], constant(S_CL_SAMEASTRACK), L[34]});
    L[40] = withoutSeparators({L[35], constant(S_CL_RETURN_STOP_SAMEAS)}, 1, 1, 1, 1);
    L[41] = withSeparators({L[1], L[25]});
    L[42] = withSeparators({L[1], L[29]}, 2, 0);
    L[43] = withSeparators({L[1], L[30]}, 2, 0);
    L[44] = withSeparators({L[1], L[31]}, 2, 0);
    L[45] = withSeparators({L[1], L[32]}, 2, 0);
    const ListPtr videoAndStills =
        cached(std::make_shared<DVDAssetHCL>(p, kAssetFilterVideoAndStill), {kTargetChangeVideoAssets, kTargetChangeStillAssets});
    L[46] = withSeparators({L[1], videoAndStills});
    L[47] = withoutSeparators({constant(S_CL_TRANSASSET), node("StillsKey", L[32], "Stills"), node("Video", L[42])}, 2, 0);
    L[48] = withSeparators({shortList(S_CL_TRANS_ON_OFF), constant(S_CL_TRANSITION_MODES)});
    L[49] = withSeparators({shortList(S_CL_TRANS_ON_OFF), constant(S_CL_TRANSITION_MODES), constant(S_CL_SAMEASMENU)});
    L[50] = shortList(S_CL_TRANS_ON_OFF);
    L[51] = withSeparators({shortList(S_CL_TRANS_ON_OFF), constant(S_CL_SAMEASSLIDESHOW)});
    L[52] = withSeparators({shortList(S_CL_TRANS_ON_OFF), constant(S_CL_SAMEASTRACK)});
    L[53] = withSeparators({L[1], L[28]});
    L[54] = std::make_shared<DVDAudioStreamCL>(p, false);
    L[55] = std::make_shared<DVDSubtitleStreamCL>(p, false);
    L[56] = std::make_shared<DVDAngleCL>(p, false);
    L[57] = withSeparators({L[1], L[54]});
    L[58] = withSeparators({L[1], L[55]});
    L[59] = withSeparators({L[1], L[56]});
    L[60] = std::make_shared<DVDRegisterCL>(p, false);
    L[61] = std::make_shared<DVDRegisterCL>(p, true);
    L[62] = std::make_shared<DVDLanguageCL>(p);
    L[63] = shortList(S_CL_TITLEPOS);
    L[64] = shortList(S_CL_BUTTONPOS);
    L[65] = shortList(S_CL_TEXTPOS);
    L[66] = shortList(S_CL_CLIP_ATTRIBUTE);
    L[67] = shortList(S_CL_STREAM_ATTRIBUTE);
    L[68] = shortList(S_CL_DISC_MEDIA_TYPE);
    L[69] = shortList(S_CL_DISC_SIDE);
    L[70] = shortList(S_CL_PHYSICAL_DISC_SIZE);
    L[71] = shortList(S_CL_USER_OPERATIONS);
    L[72] = shortList(S_CL_COMPATIBILITY_FLAGS);
    L[73] = shortList(S_CL_MARKER_TYPE);
    L[74] = shortList(S_CL_BUTTON_PRESELECT_SOURCE);
    L[75] = shortList(S_CL_MENU_END_STATE);
    L[76] = shortList(S_CL_SCRIPT_ARGUMENT_TYPE);
    L[77] = shortList(S_CL_SCRIPT_COMMAND_TYPE);
    L[78] = shortList(S_CL_SCRIPT_SET_OPERATOR_TYPE);
    L[79] = shortList(S_CL_SCRIPT_COMPARE_OPERATOR_TYPE);
    L[81] = shortList(S_CL_SCRIPT_SPRM_REGISTER);
    L[82] = shortList(S_CL_SCRIPT_SPECIAL_VALUE);
    L[83] = shortList(S_CL_ASSET_TYPE);
    L[84] = shortList(S_CL_ASSET_FILE_FORMAT);
    L[85] = shortList(S_CL_RATING_LEVEL);
    L[86] = std::make_shared<DVDGroupCL>(p);
    L[87] = withSeparators({L[1], L[86]});
    L[88] = shortList(S_CL_SLIDESHOW_AUDIO_MODE);
    L[89] = shortList(S_CL_DVD_LAYOUT);
    L[90] = shortList(S_CL_LAYER_TYPE);
    L[91] = shortList(S_CL_COPY_GENERATION);
    L[92] = shortList(S_CL_COPYRIGHT_PROTECTION);
    L[93] = withSeparators({L[1], L[23]});
    L[94] = shortList(S_CL_BUTTON_NUMBER);
    L[95] = shortList(S_CL_DISPLAY_CONDITION);
    L[96] = shortList(S_CL_ASSET_ASPECT_RATIO);
    L[97] = withSeparators({constant(S_CL_SAMEASTRACK), L[15]});
    const ListPtr coreShapes = cached(std::make_shared<DVDShapeAssetHCL>(p, 0), {kTargetChangeCoreShapes});
    const ListPtr userShapes = cached(std::make_shared<DVDShapeAssetHCL>(p, 1), {kTargetChangeUserShapes});
    const ListPtr projectShapes = cached(std::make_shared<DVDShapeAssetHCL>(p, 2), {kTargetChangeProjectShapes});
    const ListPtr patches = cached(withoutSeparators({std::make_shared<DVDShapeAssetHCL>(p, 3),
                                                      std::make_shared<DVDShapeAssetHCL>(p, 4),
                                                      std::make_shared<DVDShapeAssetHCL>(p, 5)},
                                                     2, 0),
                                   {kTargetChangePatches});
    L[98] = withoutSeparators({L[1], node("Core Shapes", coreShapes), node("User Shapes", userShapes),
                               node("Project Shapes", projectShapes), node("Patch Shapes", patches)},
                              2, 0);
    L[99] = shortList(S_CL_TRACK_PATH_DIRECTION);
    L[100] = std::make_shared<DVDTrackCL>(p, false);
    L[101] = withoutSeparators({L[40], L[100], L[27]});
    L[102] = shortList(S_CL_NUMBER_DISC_SIDES);
    L[103] = shortList(S_CL_VERT_TEXT_ALIGN, 0);
    L[104] = shortList(S_CL_HIGHLIGHT_COLOR_CODE, 0);
    L[105] = withSeparators({L[1], L[34], videoAndStills});
    L[106] = shortList(nullptr, 0);
    L[107] = withSeparators({L[95], L[61]});
    L[108] = shortList(S_CL_16X9_MENU_ASPECT_RATIO);
    L[109] = withoutSeparators({L[1], node("Core Shapes", coreShapes), node("User Shapes", userShapes)}, 2, 0);
    L[110] = shortList(S_CL_MENU_GUIDES);
    L[111] = shortList(S_CL_ENCODING_FIELD_ORDER_TYPES);
    L[112] = shortList(S_CL_ENCODING_MOTION_EST_TYPES);
    L[113] = shortList(S_CL_ALL_NONE);
    L[115] = withSeparators({constant(S_CL_LAYERSWITCH_AUTO), L[25]});
    L[116] = constant(S_CL_AUDIOSTREAM_SET);
    L[117] = constant(S_CL_SUBTITLESTREAM_SET);
    L[118] = std::make_shared<DVDTransitionCL>(p);
    L[119] = withSeparators({L[1], L[118]});
    L[120] = withSeparators({L[1], constant(S_CL_SAMEASSLIDESHOW), L[118]});
    L[121] = withSeparators({L[1], L[118], constant(S_CL_TRANSITION_MODES)});
    L[122] = withSeparators({L[1], constant(S_CL_SAMEASMENU), L[118], constant(S_CL_TRANSITION_MODES)});
    L[123] = withSeparators({constant(S_CL_NO_TRANSITION), L[118]});
    L[124] = withSeparators({L[1], constant(S_CL_SAMEASTRACK), L[118]});
    L[125] = shortList(S_CL_DVD_STANDARD_VERSION);
    // 126, the resolutions of the disc's standard, is installed by the disc.
    L[127] = withoutSeparators({L[1], L[100], L[27]}, 0);
    L[128] = cached(std::make_shared<DVDMenuCL>(p), {kTargetChangeMenus});

    for (auto& [nr, list] : L)
        if (list)
            list->setDefaultListNr(uint32_t(nr));
}

std::shared_ptr<DVDChoiceList> DVDCreateTempChoiceListForLanguage()
{
    return DVDConstHChoiceList::create(S_CL_LANGUAGE_NEW);
}

std::shared_ptr<DVDChoiceList> DVDCreateTempChoiceListForLanguageWithNS()
{
    return withoutSeparators({constant(S_CL_NOTSPEC), DVDCreateTempChoiceListForLanguage()});
}

// ---- DVDProject: the table and the cached lists ----

void DVDProject::choiceListInitialization()
{
    // The cached lists register while the table is made.
    initChoiceListCache();
    std::map<int32_t, std::shared_ptr<DVDChoiceList>> lists;
    DVDBuildProjectChoiceLists(this, lists);
    // Lists installed before the table was made keep their place.
    for (auto& [nr, list] : lists)
        m_ChoiceLists.try_emplace(nr, std::move(list));
}

std::shared_ptr<DVDChoiceList> DVDProject::getItemChoiceList()
{
    if (!m_ItemChoiceList)
        m_ItemChoiceList = std::make_shared<DVDItemCL>(this);
    return m_ItemChoiceList;
}

void DVDProject::initChoiceListCache()
{
    if (!m_CachedChoiceList)
        m_CachedChoiceList = std::make_shared<DVDCachedChoiceListRegistry>();
}

void DVDProject::deleteChoiceListCache()
{
    m_CachedChoiceList.reset();
}

void DVDProject::registerForTargetChange(const std::shared_ptr<DVDCachedChoiceList>& list, int32_t type)
{
    if (m_CachedChoiceList)
        m_CachedChoiceList->registerForTargetChange(list, type);
}

void DVDProject::triggerTargetChange(int32_t type)
{
    if (m_CachedChoiceList)
        m_CachedChoiceList->triggerTargetChange(type);
}

void DVDProject::triggerAllTargetChange()
{
    for (int32_t type = 0; type < kTargetChangeTypeCount; ++type)
        triggerTargetChange(type);
}

void DVDProject::activateAllTargetChange()
{
    if (m_CachedChoiceList)
        m_CachedChoiceList->activateAll();
}

void DVDProject::reloadAllPNameCaches()
{
    if (m_CachedChoiceList)
        m_CachedChoiceList->reloadAllPNameCaches();
}

// Every class id and property-name number against reference lists kept here as text and parsed,
// in both directions, so that a slip in the C++ tables (a renamed key, a shifted number) cannot
// hide behind the same slip in the test.
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDObjectID.h"
#include "DataObjects/DVDStringConstants_Property.h"

#include "ModelTestSupport.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

const char* const kReferenceClasses = R"REF(0 "Basisobject" `Tarnelobject`; 1 "Disk" `DVDDisk`; 2 "Language" `DVDLanguage`; 3 "Track" `DVDTrack`; 4 "SlideShow" `DVDTrack`; 5 "Script" `DVDScript`; 6 "Asset" `DVDAsset`; 7 "Button" `DVDButton`; 8 "Stream" `DVDStream`; 9 "AudioStream" `DVDAudioStream`; 10 "VideoStream" `DVDVideoStream`; 11 "SubtitleStream" `DVDSubtitleStream`; 12 "Marker" `DVDMarker`; 13 "Story" `DVDStory`; 14 "MarkerReference" (no class); 15 "Clip" `DVDClip`; 16 "AudioClip" `DVDAudioClip`; 17 "VideoClip" `DVDVideoClip`; 18 "SubtitleClip" `DVDSubtitleClip`; 19 "SubtitleInfo" `DVDSubtitleInfo`; 20 "RegisterSet" `DVDRegisterSet`; 21 "Register" `DVDRegister`; 22 "RegisterCell" `DVDRegisterCell`; 23 "AudioAsset" `DVDAudioAsset`; 24 "PhotoshopAsset" `DVDPictureAsset`; 25 "SPUS" `DVDSubtitleAsset`; 26 "VideoAsset" `DVDVideoAsset`; 27 "BasisobjectArray" `TarnelobjectArray`; 28 "LanguageFolder" `DVDLanguageArray`; 29 "TrackFolder" `DVDTrackArray`; 30 "SlideShowFolder" `DVDTrackArray`; 31 "MenuContainer" `DVDMenuArray`; 32 "ScriptFolder" `DVDScriptArray`; 33 "AssetFolder" `DVDAssetArray`; 34 "ClipFolder" `DVDClipArray`; 35 "ButtonFolder" `DVDButtonArray`; 36 "Menu" `DVDMenu`; 37 "StreamFolder" `DVDStreamArray`; 38 "VideoStreamFolder" `DVDVideoStreamArray`; 39 "AudioStreamFolder" `DVDAudioStreamArray`; 40 "SubtitleStreamFolder" `DVDSubtitleStreamArray`; 41 "SequenceFolder" `DVDMarkerArray`; 42 "StoryFolder" `DVDStoryArray`; 43 "StoryEntryFolder" `DVDStoryEntryArray`; 44 "ColorPaletteInfo" `DVDColorPalette`; 45 "HighlightInfo" `DVDHighlightInfo`; 46 "ColorInfo" `DVDColorInfo`; 47 "ColorSet" `DVDColorSet`; 48 "Precondition" `DVDPrecondition`; 49 "StoryEntry" `DVDStoryEntry`; 50 "ScriptCommandArray" `DVDScriptCommandArray`; 51 "ScriptCommand" `DVDScriptCommand`; 52 "Connection" (no class); 53 "ConnectionFolder" (no class); 54 "GroupArray" `DVDGroupArray`; 55 "Group" `DVDGroup`; 56 "ViewInfo" `DVDViewInfo`; 57 "ShapeAsset" `DVDPictureAsset`; 58 "GuideFolder" `DVDGuideArray`; 59 "Guide" `DVDGuide`; 60 "PatchAsset" `DVDPatchAsset`; 61 "TransitionBase" `DVDTransition`; 62 "MenuTransition" `DVDMenuTransition`; 63 "SlideTransition" `DVDSlideTransition`; 64 "TransitionMedia" `DVDTransitionMedia`; 65 "MenuAudioStream" `DVDMenuAudioStream`; 66 "MenuAudioStreamFolder" `DVDMenuAudioStreamArray`; 67 "VideoTitleSetFolder" `DVDVideoTitleSetArray`; 68 "VideoTitleSet" `DVDVideoTitleSet`; 69 "OIDReferenceFolder" `DVDOIDReferenceArray`; 70 "OIDReference" `DVDOIDReference`.)REF";

const char* const kReferenceProperties = R"REF(1 "Access"; 2 "Action"; 3 "ActivatedColor"; 4 "ActivatedState"; 5 "ActivatedTransp"; 6 "AspectRatio"; 7 "Asset"; 8 "AssetChoice"; 9 "Audio"; 10 "AudioLanguage#1"; 11 "AudioLanguage#2"; 12 "AudioLanguage#3"; 13 "AudioLanguage#4"; 14 "AudioLanguage#5"; 15 "AudioLanguage#6"; 16 "AudioLanguage#7"; 17 "AudioLanguage#8"; 18 "Auto-Action"; 19 "BaseTemplateName"; 20 "BitsPerSample"; 21 "Bits/Secod(Avg.)"; 22 "Bottom"; 23 "ButtonChoice"; 24 "ButtonHilites"; 25 "ButtonLinks"; 26 "ButtonShape"; 27 "ButtonOffset"; 28 "NumPadEnabled"; 29 "ArrayDefaultButton"; 30 "CanBeAccessed"; 31 "Channels"; 32 "ChildObjectType"; 33 "CommandsFree"; 34 "CommandsUsed"; 35 "Comment"; 36 "CompatibilityFlags"; 37 "CountOfTotalObjects"; 38 "CurrentAudioStreamIs"; 39 "CurrentLanguage"; 40 "CurrentSubtitleStreamIs"; 41 "CurrentTrackIs"; 42 "DRC"; 43 "DefLabelBackColor"; 44 "DefLabelColor"; 45 "DefLabelFont"; 46 "DefLabelPosition"; 47 "DefLabelTextSize"; 48 "DefaultButton"; 49 "DefaultDelay"; 50 "Dimensions"; 51 "DiskTextLanguage"; 52 "Display"; 53 "DisplayMode"; 54 "MarkerButtonFolder"; 55 "MarkerButtonOffset"; 56 "MarkerDefaultButton"; 57 "MarkerHighlightInfo"; 58 "MarkerType"; 59 "MarkerUserOperations"; 60 "Still"; 61 "MenuAspectRatioPanScan"; 62 "RatingLevelGlobal"; 63 "MenuDisplayMode"; 64 "MenuColorInfo"; 65 "NavigationDown"; 66 "Duration"; 67 "File"; 68 "EncodedFile"; 69 "EncodedMenuFile"; 70 "EncodedOverlayFile"; 71 "IsMenuEncoded"; 72 "IsOverlayEncoded"; 73 "IsEncoded"; 74 "PercentEncoded"; 75 "FilePos"; 76 "Flags"; 77 "Format"; 78 "Frequency"; 79 "Height"; 80 "HeightInt"; 81 "HorizontalOffset"; 82 "JumpWhenActivated"; 83 "JumpWhenFinished"; 84 "JumpChoice"; 85 "Label"; 86 "LabelBackColor"; 87 "LabelFont"; 88 "LabelForeColor"; 89 "LabelPosition"; 90 "LabelTextSize"; 91 "Language"; 92 "Languages"; 93 "Layer"; 94 "Layers"; 95 "Layers(AlwaysVisible)"; 96 "NavigationLeft"; 97 "Left"; 98 "MacrovisionLevel"; 99 "Menu"; 100 "Mode"; 101 "Name"; 102 "NormalState"; 103 "ObjectType"; 104 "Ok"; 105 "OverlayPicture"; 106 "PictureRate"; 107 "Pictures"; 108 "PreScript"; 109 "PropName"; 110 "RegionCode"; 111 "Remote-ControlButtons"; 112 "RenderNavigationInfos"; 113 "NavigationRight"; 114 "Right"; 115 "ScriptText"; 116 "SelectedState"; 117 "SelectedTransp"; 118 "SelectionCondition"; 119 "SelectionType"; 120 "SetAudioStreamTo"; 121 "SetSubtitleStreamTo"; 122 "SetAngleTo"; 123 "SetSubtitle"; 124 "Size"; 125 "StartupAction(JumpTo)"; 126 "Subtitle"; 127 "SubtitleClipInfo"; 128 "SubtitleColorInfo"; 129 "Chapter"; 130 "Template"; 131 "TemplateType"; 132 "TextShadow"; 133 "Thumbheight"; 134 "ThumbnailFile"; 135 "ThumbnailFrame"; 136 "ThumbnailTemplate"; 137 "Thumbposition"; 138 "Thumbsize"; 139 "TimePosition"; 140 "Timeout"; 141 "Title"; 142 "MenuTitle"; 143 "TitleBackColor"; 144 "TitleFont"; 145 "TitleForeColor"; 146 "TitlePosition"; 147 "TitleTextSize"; 148 "Top"; 149 "TopOffsetFromBottom"; 150 "Toplevel"; 151 "Angle"; 152 "TrackIsSlideshow"; 153 "PreconditionAppliesToStories"; 154 "Line21TopFieldSwitch"; 155 "Line21BottomFieldSwitch"; 156 "NavigationUp"; 157 "UseHilite"; 158 "UsedFonts"; 159 "User"; 160 "UserOperations"; 161 "Variable1"; 162 "Variable2"; 163 "Variable3"; 164 "Variable4"; 165 "Variable5"; 166 "Variable6"; 167 "Variable7"; 168 "Variable8"; 169 "VariableNames"; 170 "Variables"; 171 "Version"; 172 "VerticalOffset"; 173 "Video"; 174 "VideoStandard"; 175 "SystemSettings"; 176 "Width"; 177 "WidthInt"; 178 "MenuButtonFont"; 179 "MenuButtonForeColor"; 180 "MenuButtonShape"; 181 "MenuButtonTextSize"; 182 "ThemeKind"; 183 "BackgrondMotion"; 184 "MotionDuration"; 185 "MenuOrgTitle"; 186 "MenuRendererButtonID"; 187 "ButtonName"; 188 "ButtonShapeName"; 189 "ButtonKind"; 190 "IsMainMenu"; 191 "IsMotionMenu"; 192 "BitRate"; 193 "Thumbnailsize"; 194 "Display<>"; 195 "SnapToGrid"; 196 "AudioAsset"; 197 "Motion"; 198 "TitleFrame"; 199 "TimeoutDuration"; 200 "UseMotionMenues"; 201 "ClipPosition"; 202 "ClipLength"; 203 "ClipOffset"; 204 "ClipHoldLength"; 205 "ClipName"; 206 "ClipAttribute"; 207 "ClipIsFabricated"; 208 "StreamAttribute"; 209 "StreamClipFolder"; 210 "SelectionColorInfo"; 211 "ActionColorInfo"; 212 "ColorPalette"; 213 "Color0"; 214 "Color1"; 215 "Color2"; 216 "Color3"; 217 "Color4"; 218 "Color5"; 219 "Color6"; 220 "Color7"; 221 "Color8"; 222 "Color9"; 223 "Color10"; 224 "Color11"; 225 "Color12"; 226 "Color13"; 227 "Color14"; 228 "Color15"; 229 "Emphasis1Color"; 230 "Emphasis2Color"; 231 "BackgroundColor"; 232 "PatternColor"; 233 "Emphasis1Contrast"; 234 "Emphasis2Contrast"; 235 "BackgroundContrast"; 236 "PatternContrast"; 237 "NextJump"; 238 "PrevJump"; 239 "Line21Bits"; 240 "Line21File"; 241 "LoopPoint"; 242 "DiscMediaType"; 243 "DiscSide"; 244 "CSSProtection"; 245 "DiscVolume"; 246 "PhysicalDiscSize"; 247 "ProviderID"; 248 "DefaultButtonNumber"; 249 "EndJump"; 250 "MenuKey"; 251 "Marker"; 252 "ParameterNumber"; 253 "Value"; 254 "OperationType"; 255 "PreconditionTarget"; 256 "PreconditionEnabled"; 257 "DisableNext"; 258 "DisablePrev"; 259 "AccessURL"; 260 "AccessName"; 261 "AccessEnabled"; 262 "ButtonPreselectSource"; 263 "UpTarget"; 264 "MenuEndState"; 265 "InvisibleButton"; 266 "ComplexButton"; 267 "SystemSetting"; 268 "ButtonID"; 269 "ButtonRect"; 270 "ButtonGroup"; 271 "AbstractVTSAllocation"; 272 "RatingLevel"; 273 "TextInfo"; 274 "SubtitleInfo"; 275 "BitmapFilename"; 276 "IsBitmap"; 277 "String"; 278 "Antialias"; 279 "FadeInFrames"; 280 "FadeOutFrames"; 281 "Decode4x3"; 282 "Decode16x9LB"; 283 "Decode16x9PS"; 284 "DecodeWide"; 285 "SubtitleTextOffset"; 286 "ForceDisplay"; 287 "VerticalTextAlignment"; 288 "ArgumentType"; 289 "SPRMRegister"; 290 "GPRMRegister"; 291 "ArgumentImmediate"; 292 "SpecialValue"; 293 "CommandType"; 294 "OperatorType"; 295 "TargetType"; 296 "CompareOperatorType"; 297 "Argument1"; 298 "CompareArgument1"; 299 "ScriptTarget"; 300 "SubtitleEnabled"; 301 "SubtitleValue"; 302 "SubtitleGPRM"; 303 "AudioEnabled"; 304 "AudioValue"; 305 "AudioGPRM"; 306 "AngleEnabled"; 307 "AngleValue"; 308 "AngleGPRM"; 309 "SetSystemIsImmediate"; 310 "Compare"; 311 "ButtonIndex"; 312 "GPRMTarget"; 313 "GPRMLoopTarget"; 314 "CounterMode"; 315 "GotoTarget"; 316 "ParentalLevel"; 317 "TitleSetID"; 318 "MaxCommands"; 319 "MenuTitleSetID"; 320 "MenuTimeout"; 321 "MenuTimeoutTarget"; 322 "ButtonFolder"; 323 "MenuHighlightInfo"; 324 "HighlightInfoButtonArray"; 325 "Precondition"; 326 "UOP"; 327 "Type"; 328 "VideoStreamArray"; 329 "AudioStreamArray"; 330 "AudioStream"; 331 "ProxyAudioStreamArray"; 332 "ProxyAudioStream"; 333 "SubtitleStream"; 334 "MarkerArray"; 335 "StoryNextTarget"; 336 "StoryPrevTarget"; 337 "StoryPrescriptTarget"; 338 "StoryPrecondition"; 339 "StoryUserOperations"; 340 "StoryArray"; 341 "StoryEntryArray"; 342 "ConnectionSource"; 343 "ConnectionTarget"; 344 "ViewInfo"; 345 "ViewInfoPosition"; 346 "ViewInfoColor"; 347 "ViewInfoGroup"; 348 "OIDArray"; 349 "OIDArraySize"; 350 "ViewInfoSize"; 351 "TextHdr"; 352 "Text"; 353 "TextFont"; 354 "TextPosition"; 355 "TextboxAllignment"; 356 "RegisterNumber"; 357 "RegisterCellID"; 358 "RegisterCellWidth"; 359 "Script2ndArgumentType"; 360 "Script2ndArgumentSPRMRegister"; 361 "Script2ndArgumentGPRMRegister"; 362 "Script2ndArgumentImmediateValue"; 363 "Script2ndArgumentSpecialValue"; 364 "Script2ndCompareArgumentType"; 365 "Script2ndCompareArgumentSPRMRegister"; 366 "Script2ndCompareArgumentGPRMRegister"; 367 "Script2ndCompareArgumentImmediateValue"; 368 "Script2ndCompareArgumentSpecialValue"; 369 "OverlayEncoding"; 370 "SlideshowAudioMode"; 371 "Return"; 372 "DVDLayout"; 373 "LayerType"; 374 "TimeSearch/TimePlay"; 375 "CGMS"; 376 "CopyrightProtection"; 377 "AllowUnicode"; 378 "DualLayerBreak"; 379 "SeamlessLayerBreak"; 380 "DisplayCondition"; 381 "MenuLanguage"; 382 "AudioLanguage"; 383 "SubtitleLanguage"; 384 "AudioStreamNumber"; 385 "SubtitleStreamNumber"; 386 "AspectRatioCond"; 387 "LastTrackPlayed"; 388 "LastChapterPlayed"; 389 "LastButtonSelected"; 390 "PlayerRegionCode"; 391 "ParentalLevelCond"; 392 "VideoPlayerConfig"; 393 "AudioPlayerConfig"; 394 "Variable"; 395 "CompareOperator"; 396 "OtherwiseGoTo"; 397 "ApplyToStories"; 398 "Asset0"; 399 "Asset1"; 400 "Asset2"; 401 "Asset3"; 402 "Asset4"; 403 "Asset5"; 404 "Asset6"; 405 "Asset7"; 406 "Asset8"; 407 "Asset9"; 408 "Asset10"; 409 "Asset11"; 410 "Asset12"; 411 "Asset13"; 412 "Asset14"; 413 "Asset15"; 414 "AudioAsset0"; 415 "AudioAsset1"; 416 "AudioAsset2"; 417 "AudioAsset3"; 418 "AudioAsset4"; 419 "AudioAsset5"; 420 "AudioAsset6"; 421 "AudioAsset7"; 422 "AudioAsset8"; 423 "AudioAsset9"; 424 "AudioAsset10"; 425 "AudioAsset11"; 426 "AudioAsset12"; 427 "AudioAsset13"; 428 "AudioAsset14"; 429 "AudioAsset15"; 430 "OverlayAsset0"; 431 "OverlayAsset1"; 432 "OverlayAsset2"; 433 "OverlayAsset3"; 434 "OverlayAsset4"; 435 "OverlayAsset5"; 436 "OverlayAsset6"; 437 "OverlayAsset7"; 438 "OverlayAsset8"; 439 "OverlayAsset9"; 440 "OverlayAsset10"; 441 "OverlayAsset11"; 442 "OverlayAsset12"; 443 "OverlayAsset13"; 444 "OverlayAsset14"; 445 "OverlayAsset15"; 446 "Text0"; 447 "Text1"; 448 "Text2"; 449 "Text3"; 450 "Text4"; 451 "Text5"; 452 "Text6"; 453 "Text7"; 454 "Text8"; 455 "Text9"; 456 "Text10"; 457 "Text11"; 458 "Text12"; 459 "Text13"; 460 "Text14"; 461 "Text15"; 462 "UserOperationsSameAsTrack"; 463 "WaitAfterPlayback"; 464 "InfiniteWaitAfterPlayback"; 465 "WaitAfterPlaybackTime"; 466 "isButton"; 467 "MaintainAspectRatio"; 468 "TrackPathDirection"; 469 "DVDROMContentPath"; 470 "LastBuildPath"; 471 "ScriptCommandFolder"; 472 "ButtonShapeRect"; 473 "NumberDiscSides"; 474 "isLayeredMenu"; 475 "MotionStart"; 476 "MotionEnd"; 477 "Shadow"; 478 "ShadowHeight"; 479 "ShadowRadius"; 480 "ShadowAzimuth"; 481 "ShadowKa"; 482 "ShadowElevation"; 483 "ShadowSaturate"; 484 "TextIsPartOfHighlight"; 485 "TextHighlightColorCode"; 486 "ButtonHighlightColorCode"; 487 "ButtonContentAsset"; 488 "ButtonStartFrame"; 489 "ItemID"; 490 "Script2ndArgumentItemID"; 491 "Script2ndCompareArgumentItemID"; 492 "ButtonNormalState"; 493 "ButtonSelectedState"; 494 "ButtonActivatedState"; 495 "HasShadow"; 496 "ViewThumbframeTime"; 497 "DefaultShape"; 498 "IsTextOnlyButton"; 499 "MenuBackgroundColor"; 500 "GuideType"; 501 "GuideOffset"; 502 "GuideFolder"; 503 "ButtonContentAssetOffset"; 504 "ButtonRotation"; 505 "IsDropZoneButton"; 506 "SimpleColorMapping"; 507 "EncodingDropFrame"; 508 "EncodingAspectRatio"; 509 "EncodingBitrate"; 510 "EncodingFieldOrder"; 511 "EncodingTimecode"; 512 "EncodingVBR"; 513 "EncodingMaxBitrate"; 514 "EncodingTwoPass"; 515 "EncodingMotionEst"; 516 "EncodingParse"; 517 "TextDefault"; 518 "ButtonDefault"; 519 "HasTextShadow"; 520 "ShadowOpacity"; 521 "ShadowAngle"; 522 "ShadowOffset"; 523 "ShadowColor"; 524 "DisplayConditionEnabled"; 525 "EnabledSubtitleStreams"; 526 "EnabledAudioStreams"; 527 "StreamOffset"; 528 "SubtitleImageOffset"; 529 "LastAppliedTemplate"; 530 "isSingleFieldBG"; 531 "PlayCursorPosition"; 532 "OrgFileSize"; 533 "OrgFileModDate"; 534 "SubtitleVisible"; 535 "TransitionType"; 536 "TransitionDuration"; 537 "TransitionParameters"; 538 "TransitionStartMedia"; 539 "TransitionEndMedia"; 540 "TransitionMediaID"; 541 "TransitionMediaColor"; 542 "TransitionMediaOffset"; 543 "TransitionMediaDuration"; 544 "TransitionMode"; 545 "Transition"; 546 "TransitionMediaMode"; 547 "ViewInfoAttentionLevel"; 548 "JacketPicture"; 549 "JacketPictureSmall"; 550 "JacketPictureMedium"; 551 "JacketPictureLarge"; 552 "MenuMaxDuration"; 553 "ViewInfoIsSet"; 554 "DVDStandardVersion"; 555 "Resolution"; 556 "OIDReference"; 557 "VTSTrackFolder"; 558 "VTSMenuFolder"; 559 "VTSScriptFolder"; 560 "VTSSpecAttributes"; 561 "VTSItemLocked"; 562 "VTSAutoCreated"; 563 "VTSMenuDomainSize".)REF";

struct Named {
    int number;
    QString name;
};

QList<Named> parse(const char* text, const QString& pattern)
{
    QList<Named> out;
    QRegularExpression re(pattern);
    auto it = re.globalMatch(QString::fromUtf8(text));
    while (it.hasNext()) {
        const auto m = it.next();
        out.append({m.captured(1).toInt(), m.captured(2)});
    }
    return out;
}

QList<Named> referenceClasses()
{
    return parse(kReferenceClasses, QStringLiteral(R"RE((\d+) "([^"]+)")RE"));
}

QList<Named> referenceProperties()
{
    return parse(kReferenceProperties, QStringLiteral(R"RE((\d+) "([^"]*)")RE"));
}

TEST(DVDClassNames, EveryClassIDAndPersistentNameInBothDirections)
{
    const QList<Named> ref = referenceClasses();
    ASSERT_EQ(ref.size(), 71);
    AssertionCapture asserts;
    for (int i = 0; i < ref.size(); ++i) {
        SCOPED_TRACE(ref[i].name.toStdString());
        EXPECT_EQ(ref[i].number, i);
        EXPECT_EQ(gClassNameTable[i].classID, i);
        EXPECT_EQ(persistentClassNameForClassID(i), ref[i].name);
        EXPECT_EQ(classIDForPersistentClassName(ref[i].name), i);
        // Every class has a display name in the "ObjectName" table.
        EXPECT_FALSE(classNameForClassID(i).isEmpty());
    }
    EXPECT_EQ(asserts.count(), 0);
    EXPECT_EQ(int(_eLAST_CLASSID_), 71);
    EXPECT_EQ(int(eTarnelobject_CLASSID), 0);
    EXPECT_EQ(classIDForPersistentClassName(QStringLiteral("track")), -1);
}

TEST(DVDClassNames, NamedConstantsMatchTheirIDs)
{
    const struct {
        int id;
        int expected;
    } cases[] = {
        {eDVDDisk_CLASSID, 1},        {eDVDTrack_CLASSID, 3},        {eDVDSlideShow_CLASSID, 4},
        {eDVDScript_CLASSID, 5},      {eDVDButton_CLASSID, 7},       {eDVDMarker_CLASSID, 12},
        {eDVDStory_CLASSID, 13},      {eDVDVideoClip_CLASSID, 17},   {eDVDAudioAsset_CLASSID, 23},
        {eDVDPictureAsset_CLASSID, 24}, {eDVDVideoAsset_CLASSID, 26}, {eTarnelobjectArray_CLASSID, 27},
        {eDVDMenu_CLASSID, 36},       {eDVDShape_CLASSID, 57},       {eDVDPatchAsset_CLASSID, 60},
        {eDVDSlideTransition_CLASSID, 63}, {eDVDOIDReference_CLASSID, 70},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.id, c.expected);
}

TEST(DVDClassNames, UnknownIDsFallBackToEmptyAfterAssertions)
{
    {
        AssertionCapture asserts;
        EXPECT_EQ(persistentClassNameForClassID(71), QString());
        EXPECT_EQ(asserts.count(), 1);
    }
    {
        AssertionCapture asserts;
        EXPECT_EQ(classNameForClassID(71), QString());
        EXPECT_EQ(asserts.count(), 2);
    }
    {
        AssertionCapture asserts;
        EXPECT_EQ(persistentClassNameForClassID(-1), QString());
        EXPECT_EQ(asserts.count(), 1);
    }
    // Ids without a class keep their names.
    EXPECT_EQ(persistentClassNameForClassID(14), QStringLiteral("MarkerReference"));
    EXPECT_EQ(persistentClassNameForClassID(52), QStringLiteral("Connection"));
    EXPECT_EQ(persistentClassNameForClassID(53), QStringLiteral("ConnectionFolder"));
}

TEST(DVDPropertyNames, EveryNumberAndPersistentNameInBothDirections)
{
    const QList<Named> ref = referenceProperties();
    ASSERT_EQ(ref.size(), 563);
    AssertionCapture asserts;
    QSet<QString> seen;
    for (int i = 0; i < ref.size(); ++i) {
        const int nr = i + 1;
        SCOPED_TRACE(ref[i].name.toStdString());
        EXPECT_EQ(ref[i].number, nr);
        EXPECT_EQ(gPropertyTable[nr].property_nr, nr);
        EXPECT_EQ(getPropertyStringWithNumber(nr), ref[i].name);
        EXPECT_EQ(findNumberOfPropertyString(ref[i].name), uint32_t(nr));
        EXPECT_FALSE(seen.contains(ref[i].name)) << "duplicate key";
        seen.insert(ref[i].name);
        // Display names exist for every key and are never empty.
        EXPECT_FALSE(localizedPropertyName(ref[i].name).isEmpty());
    }
    EXPECT_EQ(asserts.count(), 0);
    // The bounding records.
    EXPECT_EQ(gPropertyTable[0].property_nr, 0);
    EXPECT_EQ(gPropertyTable[0].property_string, nullptr);
    EXPECT_EQ(gPropertyTable[564].property_nr, 564);
    EXPECT_EQ(gPropertyTable[564].property_string, nullptr);
}

TEST(DVDPropertyNames, LookupEdges)
{
    AssertionCapture asserts;
    EXPECT_TRUE(getPropertyStringWithNumber(0).isNull());
    EXPECT_TRUE(getPropertyStringWithNumber(564).isNull());
    EXPECT_TRUE(getPropertyStringWithNumber(-1).isNull());
    EXPECT_TRUE(getPropertyStringWithNumber(INT32_MIN).isNull());
    EXPECT_TRUE(getPropertyStringWithNumber(INT32_MAX).isNull());
    EXPECT_EQ(getPropertyStringWithNumber(1), QStringLiteral("Access"));
    EXPECT_EQ(getPropertyStringWithNumber(563), QStringLiteral("VTSMenuDomainSize"));
    EXPECT_EQ(findNumberOfPropertyString(QStringLiteral("Name")), 101u);
    EXPECT_EQ(findNumberOfPropertyString(QStringLiteral("name")), 0u);
    EXPECT_EQ(findNumberOfPropertyString(QStringLiteral("NoSuchProperty")), 0u);
    EXPECT_EQ(findNumberOfPropertyString(QString()), 0u);
    EXPECT_EQ(findNumberOfPropertyString(QStringLiteral("")), 0u);
    // Keys of stored projects, misspellings and punctuation included.
    EXPECT_EQ(findNumberOfPropertyString(QStringLiteral("Bits/Secod(Avg.)")), 21u);
    EXPECT_EQ(findNumberOfPropertyString(QStringLiteral("BackgrondMotion")), 183u);
    EXPECT_EQ(findNumberOfPropertyString(QStringLiteral("Display<>")), 194u);
    EXPECT_EQ(asserts.count(), 0);
    // A display name falls back to the key when there is no translation.
    EXPECT_EQ(localizedPropertyName(QStringLiteral("NoSuchProperty")), QStringLiteral("NoSuchProperty"));
    EXPECT_EQ(localizedPropertyName(QStringLiteral("Bits/Secod(Avg.)")), QStringLiteral("Bits/Second (Avg.)"));
}

TEST(DVDObjectID, ValidityAndParts)
{
    const struct {
        DVDOID oid;
        bool valid;
    } cases[] = {
        {0, false},
        {~DVDOID(0), false},
        {1, true},
        {~DVDOID(0) - 1, true},
        {DVDMakeBroadcastOID(1, 3), true}, // a broadcast address is a usable id
        {DVDOID(1) << 63, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidOID(c.oid), c.valid) << std::hex << c.oid;

    const DVDOID oid = DVDMakeOID(1, 1, 257);
    EXPECT_EQ(oid, 0x0001000100000101ull);
    EXPECT_EQ(DVDOIDProjectPart(oid), 1);
    EXPECT_EQ(DVDOIDGroupPart(oid), 1);
    EXPECT_EQ(DVDOIDSerial(oid), 257u);
    EXPECT_EQ(DVDOIDHighWord(oid), 0x00010001u);
    EXPECT_EQ(DVDMakeOID(0, 8, 2), 0x0000000800000002ull);
}

} // namespace

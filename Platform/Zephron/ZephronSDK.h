// The layer engine's interface, shared by the engine, its client library and its plug-in bundles.
//
// Everything here has C layout. A published record is a header (category, type, major, minor), the
// publisher's instance word and then its operations as function pointers, in slot order: slot k is the
// operation that a 32-bit engine kept at byte 16 + 4k (file records: 12 + 4k, no instance word).
// Absent operations are null. Engine objects are typed opaque pointers, checked against the engine's
// live set: a stale or foreign handle answers 0 and is reported, it never crashes.
#pragma once

#include <cstddef>
#include <cstdint>

// Values that pass through the records as the project's property-list trees and strings.
class QString;
class QVariant;
class QTextDocument;

extern "C" {

typedef uint32_t ZCode;
typedef uint8_t ZBool;

#define Z_CODE(a, b, c, d) \
    ((ZCode)(((uint32_t)(a) << 24) | ((uint32_t)(b) << 16) | ((uint32_t)(c) << 8) | (uint32_t)(d)))

struct ZEngine;
struct ZPatch;
struct ZGroup;
struct ZModule;
struct ZWire;
struct ZTerminal;
struct ZFrame;
struct ZBitmapRef;

// ---- Reporter, allocator, splash ----------------------------------------------------------------

typedef int32_t CErrorType;

struct CErrorHandler {
    void* reporterWord; // passed first to every callback
    void (*ErrorBeginAction)(void* reporterWord, const char* actionName);
    void (*ErrorEndAction)(void* reporterWord);
    void (*ErrorError)(void* reporterWord, CErrorType type, const char* message, const char* context,
                       const char* sourceFile, long line);
    void (*ErrorMissingModule)(void* reporterWord, ZCode category, ZCode identifier, const char* name,
                               const char* sourceFile, long line);
};
typedef const CErrorHandler* COpaqueErrorReporter;

struct ZMemoryAllocator {
    void* (*MemAllocator)(size_t size, uint32_t flags);
    void (*MemDeallocator)(void* block);
};

// The engine calls message(text, record) while it opens; the text is 8-bit Roman.
struct ZSplashRecord {
    void (*message)(const char* text, const void* record);
    const void* userRecord;
};

// ---- Published records ---------------------------------------------------------------------------

struct ZRecordHeader {
    ZCode category;
    ZCode type;
    uint16_t major;
    uint16_t minor;
};

// 'sapi' 'fmxp' 1.1 (engine): file packages. Operations from byte 12, no instance word.
struct ZFilePackageAPI {
    ZRecordHeader header;
    void* (*OpenRead)(const char* url);                 // @12 a ".zph" bundle folder, by file URL
    void* (*OpenWrite)(const char* url);                // @16
    void* reserved20;                                   // @20
    void* reserved24;                                   // @24
    void* (*FileReference)(void* package);              // @28 of a read package
    void* (*WriteFileReference)(void* package);         // @32 of a write package
    void* reserved36;                                   // @36
    void (*Close)(void** package);                      // @40
    void* reserved44;                                   // @44
    void (*SetOption)(int32_t value);                   // @48
};

// 'sapi' 'fmxc' 1.0 (engine): file chunks. Operations from byte 12, no instance word.
struct ZFileChunkAPI {
    ZRecordHeader header;
    void* reserved12;                                   // @12
    void* reserved16;                                   // @16
    void* (*FindChunk)(void* fileReference, const char* name); // @20
};

// 'sapi' 'tmct' 4.1 (patch): patch-level time control; instance first.
struct ZPatchTimeControlAPI {
    ZRecordHeader header;
    void* instance;
    void* reserved16;                                   // @16
    void* reserved20;                                   // @20
    void* reserved24;                                   // @24
    void (*SetMode)(void* instance, ZCode mode);        // @28 'manu' or 'auto'
    void (*Step)(void* instance);                       // @32
};

// 'sapi' 'tmct' 1.0 (group): time control; instance first.
struct ZTimeControlAPI {
    ZRecordHeader header;
    void* instance;
    void (*SetTime)(void* instance, double seconds);    // @16
    void* reserved20;                                   // @20
    void* reserved24;                                   // @24
    void (*StopTime)(void* instance);                   // @28
    void (*StartTime)(void* instance);                  // @32
    void (*SetSpeed)(void* instance, float speed);      // @36
};

// 'sapi' 'gtim' 1.0 (group): time manager; instance first.
struct ZGroupTimeAPI {
    ZRecordHeader header;
    void* instance;
    double (*CurrentTime)(void* instance);              // @16
};

// 'sapi' 'ptim' 4.0 (patch): the patch clock for plug-ins. TimeOfFrame takes no context.
struct ZPatchTimeManagerAPI {
    ZRecordHeader header;
    void* instance;                                             // word 3
    double (*CurrentTime)(void* instance, double rate);         // word 4
    void* reserved5;                                            // word 5
    int64_t (*CurrentFrame)(void* instance, double rate);       // word 6
    void* reserved7;                                            // word 7
    double (*TimeOfFrame)(int64_t frame, double rate);          // word 8
};

// 'ctrl' 'vocn' 4.1 (patch, from the video-output plug-in): leading 0, instance last.
struct ZVideoOutputControlAPI {
    ZRecordHeader header;
    void* instance;
    void (*SetBackgroundColor)(void* zero, uint32_t color, void* instance);                 // @16
    ZBool (*GetBackgroundColor)(void* zero, uint32_t* color, void* instance);               // @20
    void (*SetClippingEnabled)(void* zero, ZBool flag, void* instance);                     // @24
    void (*SetScissorRect)(void* zero, float x, float y, float w, float h, void* instance); // @28
    void (*SetCameraDistance)(void* zero, float distance, void* instance);                  // @32
    void (*SetUseBackgroundScissoring)(void* zero, ZBool flag, void* instance);             // @36
    void (*TransitionCaptureNextFrame)(void* zero, void* instance);                         // @40
    void (*TransitionStop)(void* zero, void* instance);                                     // @44
    void (*TransitionStart)(void* zero, const void* dictionary, ZBool flag, void* instance); // @48
    void (*TransitionSetValue)(void* zero, float value, void* instance);                    // @52
    void (*SetTVSafeAreaEnabled)(void* zero, ZBool flag, void* instance);                   // @56
};

// The video output reports mouse actions on a layer through this glue.
typedef void (*ZMouseGlue)(int32_t action, void* layer);

// 'ctrl' 'vocn' 4.1 (a layer's group, from the video-output module): leading 0, instance last.
struct ZGroupVideoOutputControlAPI {
    ZRecordHeader header;
    void* instance;
    void (*SetLayerIndex)(void* zero, int32_t index, void* instance);                          // @16
    ZBool (*GetLayerIndex)(void* zero, int32_t* index, void* instance);                        // @20
    void (*SetMouseGlue)(void* zero, ZMouseGlue glue, void* layer, void* instance);            // @24
    void (*SetRect)(void* zero, float x, float y, float w, float h, void* instance);           // @28
    ZBool (*GetRect)(void* zero, float* x, float* y, float* w, float* h, void* instance);     // @32
    void (*SetRotationCenter)(void* zero, float x, float y, float z, void* instance);         // @36
    void (*SetRotation1)(void* zero, float angle, const float* axis, void* instance);         // @40
    void (*SetRotation2)(void* zero, float a, float b, float c, void* instance);              // @44
    void (*SetRotation3)(void* zero, float angle, const float* axis, void* instance);         // @48
    void (*SetScale)(void* zero, float scale, void* instance);                                // @52
    void (*SetZ)(void* zero, float z, void* instance);                                        // @56
    void (*SetVisible)(void* zero, ZBool flag, void* instance);                               // @60
    ZBool (*GetVisible)(void* zero, void* instance);                                          // @64
    void (*SetFreezeFrame)(void* zero, ZBool flag, void* instance);                           // @68
    ZBool (*GetFreezeFrame)(void* zero, void* instance);                                      // @72
    void (*SetConstantColor)(void* zero, float a, float r, float g, float b, void* instance); // @76
    ZBool (*GetConstantColor)(void* zero, float* a, float* r, float* g, float* b, void* instance); // @80
};

// ---- Module control records (instance first, except the video output's: instance last) -------

// 'ctrl' 'iprm' 2.1: parameters by key. Copies belong to the caller. @24 lists what a patch file keeps.
struct ZParameterAPI {
    ZRecordHeader header;
    void* instance;
    void (*SetParameter)(void* instance, const QString* key, const QVariant* value); // @16
    QVariant* (*CopyParameter)(void* instance, const QString* key);                  // @20
    QVariant* (*CopySavedParameters)(void* instance);                                // @24 a map
};

struct ZRange {
    int32_t location;
    int32_t length;
};

// 'ctrl' 'txct' 0.1: plain text.
struct ZTextControlAPI {
    ZRecordHeader header;
    void* instance;
    ZBool (*AssignText)(void* instance, const QString* text);           // @16
    QString* (*CreateCopyText)(void* instance);                          // @20 the caller's
    void (*SetSelection)(void* instance, const ZRange* range);           // @24
    ZBool (*SetFont)(void* instance, const QString* fontName);           // @28
    void (*SetStyle)(void* instance, int32_t style);                     // @32
    void (*SetTextColor)(void* instance, uint32_t color);                // @36
    void (*SetBackgroundColor)(void* instance, uint32_t color);          // @40
    void (*SetSizeFactor)(void* instance, float factor);                 // @44
    void (*SetAlignment)(void* instance, int32_t alignment);             // @48
    void (*SetWrapping)(void* instance, ZBool flag);                     // @52
};

// 'ctrl' 'ctxc' 2.1: text of the platform's text system.
struct ZNativeTextControlAPI {
    ZRecordHeader header;
    void* instance;
    ZBool (*SetText)(void* instance, const QTextDocument* text);                    // @16
    void (*SetBackgroundColor)(void* instance, uint32_t color);                     // @20
    void (*SetShadow)(void* instance, const QString* shadow);                       // @24
    void (*SetStandardSize)(void* instance, float width, float height);             // @28
    void (*SetPremultipliedOutput)(void* instance, ZBool flag);                     // @32
    void (*SetTextRectangle)(void* instance, float x, float y, float w, float h);   // @36
};

typedef void (*ZMediaChangeGlue)(void* module, ZBool changed, const void* mediaInterface);

// 'ctrl' 'mdct' 3.0: a list of media, each a file or a caller's picture. Pictures stay the caller's.
struct ZMediaControlAPI {
    ZRecordHeader header;
    void* instance;
    ZBool (*InsertMediaFromFile)(void* instance, int32_t index, const char* url);                       // @16
    ZBool (*InsertMediaFromImage)(void* instance, int32_t index, const void* pixels, int32_t rowBytes,
                                  int32_t width, int32_t height, float factor, ZBool nonNative);       // @20
    ZBool (*InsertMediaFromFileWithLayout)(void* instance, int32_t index, const char* url, float x, float y,
                                           float w, float h);                                          // @24
    void (*RemoveMedia)(void* instance, int32_t index);                                                 // @28
    double (*GetTotalDuration)(void* instance);                                                         // @32
    void (*SetCurrentMedia)(void* instance, int32_t index, ZBool flag);                                 // @36
    int32_t (*GetCurrentMedia)(void* instance);                                                         // @40
    void (*CacheMedia)(void* instance, int32_t index);                                                  // @44
    ZBool (*SetMediaLayout)(void* instance, int32_t index, float x, float y, float w, float h);        // @48
    ZBool (*SetMediaDurations)(void* instance, int32_t index, double in, double hold, double out);      // @52
    ZBool (*SetMediaEnding)(void* instance, int32_t index, int32_t ending);                             // @56
    ZBool (*SetMediaStartFrame)(void* instance, int32_t index, double seconds);                         // @60
    ZBool (*SetMediaUseTransparentColor)(void* instance, int32_t index, ZBool flag);                    // @64
    ZBool (*SetMediaTransparentColor)(void* instance, int32_t index, uint32_t color, float tolerance);  // @68
    ZBool (*SetImageLayout)(void* instance, float x, float y, float w, float h, uint32_t background,
                            ZBool flag);                                                               // @72
    void (*UpdateMedia)(void* instance, int32_t index);                                                 // @76
    int32_t (*GetNumOfLayers)(void* instance, int32_t index);                                           // @80
    void (*EnableLayer)(void* instance, int32_t media, int32_t layer, ZBool flag, double alpha);        // @84
    void (*SetMediaChangeCallback)(void* instance, ZMediaChangeGlue glue, void* module);                // @88
    void (*SetResolutionMode)(void* instance, ZBool flag, int32_t a, int32_t b);                        // @92
    void (*SetPlayHints)(void* instance, ZBool flag, int32_t fieldMode);                                // @96
    void (*SetUseBicubicResampling)(void* instance, ZBool flag);                                        // @100
    void (*SetUseEmbeddedProfile)(void* instance, ZBool flag);                                          // @104
    void (*SetAspectRatioMode)(void* instance, int32_t mode);                                           // @108
};

// 'ctrl' 'snct' 1.2: sound. No stock module offers it.
struct ZSoundControlAPI {
    ZRecordHeader header;
    void* instance;
    ZBool (*SetSoundTrack)(void* instance, const void* movie);                   // @16
    ZBool (*SetStartFrame)(void* instance, double seconds);                      // @20
    ZBool (*SetDurations)(void* instance, double in, double hold, double out);   // @24
    ZBool (*SetVolume)(void* instance, float volume);                            // @28
};

// 'ctrl' 'vocn' 4.1 (a video-output module): the export's arguments first, the instance last.
struct ZModuleVideoOutputAPI {
    ZRecordHeader header;
    void* instance;
    void (*SetModuleIndex)(int32_t index, void* instance);                                          // @16
    ZBool (*GetModuleIndex)(int32_t* index, void* instance);                                        // @20
    int32_t (*GetTaggedLayerIndex)(ZCode tag, void* instance);                                      // @24
    void (*SetLayerPosition)(uint32_t layer, float x, float y, float w, float h, void* instance);   // @28
    ZBool (*GetLayerPosition)(uint32_t layer, float* x, float* y, float* w, float* h, void* instance); // @32
    void (*SetLayerRotation)(uint32_t layer, float angle, void* instance);                          // @36
    ZBool (*GetLayerRotation)(uint32_t layer, float* angle, void* instance);                        // @40
    void (*SetLayerZ)(uint32_t layer, float z, void* instance);                                     // @44
    void (*SetLayerVisible)(uint32_t layer, ZBool flag, void* instance);                            // @48
    ZBool (*GetLayerVisible)(uint32_t layer, void* instance);                                       // @52
    void (*SetLayerFreezeFrame)(uint32_t layer, ZBool flag, void* instance);                        // @56
    ZBool (*GetLayerFreezeFrame)(uint32_t layer, void* instance);                                   // @60
    void (*SetLayerConstantColor)(uint32_t layer, float a, float r, float g, float b, void* instance); // @64
    ZBool (*GetLayerConstantColor)(uint32_t layer, float* a, float* r, float* g, float* b, void* instance); // @68
    void (*SetLayerAlphaMode)(uint32_t layer, ZBool a, ZBool b, ZBool c, void* instance);           // @72
    ZBool (*GetLayerAlphaMode)(uint32_t layer, ZBool* a, ZBool* b, ZBool* c, void* instance);       // @76
    void (*SetLayerMousing)(uint32_t layer, float a, float b, void* instance);                      // @80
    ZBool (*GetLayerMousing)(uint32_t layer, float* a, float* b, void* instance);                   // @84
    void (*SetLayerPremultipliedAlpha)(uint32_t layer, ZBool flag, void* instance);                 // @88
    void* reserved92;                                                                               // @92
    void (*SetLayerTextureClientStorage)(uint32_t layer, ZBool flag, void* instance);               // @96
    void (*SetLayerUseScissoring)(uint32_t layer, ZBool flag, void* instance);                      // @100
    void (*SetLayerUseMipMapping)(uint32_t layer, ZBool flag, void* instance);                      // @104
    void (*SetLayerUseNearestFiltering)(uint32_t layer, ZBool flag, void* instance);                // @108
};

// 'ctrl' 'yuvi' 1.1: a decoder's 4:2:2 buffer, read in place.
struct ZYUVImporterAPI {
    ZRecordHeader header;
    void* instance;
    ZBool (*SetFrameBuffer)(void* instance, const void* buffer, int32_t width, int32_t height, int32_t rowBytes,
                            ZBool yuvs);                                                    // @16
    void (*FrameChanged)(void* instance);                                                   // @20
    void (*SetImageLayout)(void* instance, float x, float y, float w, float h);            // @24
};


// ---- Saved settings ------------------------------------------------------------------------------

// A node of the engine's saved-settings tree: a dictionary or an array of dictionaries. The engine keeps
// the tree as property-list values (QVariant maps and lists) and writes it into patch files.
struct ZDictionary;

// The engine's dictionary operations; slot k is word k of the table (the header fills words 0 to 2).
struct ZDictionaryAPI {
    ZRecordHeader header;
    ZDictionary* (*NewChildArray)(ZDictionary* dictionary, const char* key);                   // word 3
    ZDictionary* (*AddChildDictionary)(ZDictionary* parent, const char* name);                  // word 4
    ZDictionary* (*GetChild)(ZDictionary* dictionary, const char* key);                         // word 5
    int32_t (*Count)(ZDictionary* array);                                                        // word 6
    ZDictionary* (*ItemAt)(ZDictionary* array, int32_t index);                                   // word 7
    void* reserved8;
    int32_t (*GetBool)(ZDictionary* dictionary, const char* key);                                // word 9
    int64_t (*GetInt64)(ZDictionary* dictionary, const char* key);                               // word 10
    void* reserved11;
    double (*GetDouble)(ZDictionary* dictionary, const char* key);                               // word 12
    void* reserved13[3];
    // count: the buffer's capacity on entry, the number of values found on return
    void (*GetDoubleArray)(ZDictionary* dictionary, const char* key, double* buffer, int32_t* count); // word 16
    void* reserved17[3];
    void (*SetBool)(ZDictionary* dictionary, const char* key, ZBool value);                      // word 20
    int32_t (*SetInt64)(ZDictionary* dictionary, const char* key, int64_t value);                // word 21
    void (*SetDouble)(ZDictionary* dictionary, const char* key, double value);                   // word 22
    void* reserved23;
    void (*SetDoubleArray)(ZDictionary* dictionary, const char* key, const double* values, int32_t count); // word 24
};

// 'psav' 'tawv' 1.1 (patch), 'rsav' 'tawv' 1.1 (group), 'isav' <module type> 1.1 (module): settings the
// engine saves with a patch and hands back when it is read. Instance first; 1 on success.
struct ZSettingsAPI {
    ZRecordHeader header;
    void* instance;
    ZBool (*Save)(void* instance, ZDictionary* dictionary, const ZDictionaryAPI* api);      // @16
    ZBool (*Restore)(void* instance, ZDictionary* dictionary, const ZDictionaryAPI* api);   // @20
};

// ---- Module views: the patch editor's user-interface table ---------------------------------------

// Positions (x, y) from the top-left of the parent and sizes (width, height), in pixels.
struct ZUIPair {
    int16_t x;
    int16_t y;
};
struct ZUIRect {
    int16_t top, left, bottom, right;
};

struct ZUserInterfaceAPI;
// A control's action: the table, the control and the reference given with it.
typedef void (*ZUIControlAction)(const ZUserInterfaceAPI* ui, void* control, void* reference);

// Button kinds; row styles of a module view's list.
enum : int32_t { kZUIPlainButton = 0, kZUIDefaultButton = 1, kZUICancelButton = 2 };
enum : int32_t { kZUIHeaderRow = 0x80, kZUIListRow = 0x81 };

// The engine's user-interface table: windows, drawings, controls and modal loops of the patch editor,
// by word position. Handles (windows, dialogs, panes, items, drawings) are the engine's; texts are
// UTF-8. A bundle builds a view's or a dialog's contents through it and reads the values back.
struct ZUserInterfaceAPI {
    void* context;                                                                              // word 0
    void* reserved1[2];
    void (*DisposeDialog)(void* dialog);                                                        // word 3
    void (*DialogCreated)(void* dialog, int32_t flag);                                          // word 4
    void* reserved5[7];
    void* (*OpenDrawing)(void* window, ZUIPair origin, ZUIPair size);                           // word 12
    void* reserved13[6];
    void (*BeginDrawing)(void* drawing);                                                        // word 19
    void (*EndDrawing)(void* drawing);                                                          // word 20
    void* reserved21[8];
    void (*DrawRow)(void* hostContext, int32_t style, ZUIRect rect);                            // word 29
    void* reserved30[2];
    void* (*GetViewWindow)(void* hostContext);                                                  // word 32
    void* reserved33[7];
    // Position (-32768, -32768) leaves the placement to the engine.
    void* (*CreateDialog)(void* hostContext, ZUIPair position, ZUIPair size, const char* title); // word 40
    void* reserved41[2];
    void* (*RunModal)(void* dialog); // the item that ended the loop                            // word 43
    void (*SetControlAction)(void* control, ZUIControlAction action, void* reference);          // word 44
    int32_t (*GetItemValue)(void* item);                                                        // word 45
    void* reserved46[9];
    void* (*AddCheckBox)(void* parent, ZUIPair position, ZUIPair size, const char* title, int32_t value,
                         int32_t zero);                                                         // word 55
    void* reserved56[10];
    void* (*AddButton)(void* parent, ZUIPair position, ZUIPair size, int32_t kind, const char* title,
                       int32_t style);                                                          // word 66
    void* reserved67[5];
    void* (*AddIntegerField)(void* parent, ZUIPair position, ZUIPair size, int32_t value, int32_t minimum,
                             int32_t maximum, int32_t twelve, int32_t zero);                    // word 72
    void* (*AddNumberField)(void* parent, ZUIPair position, ZUIPair size, double value, double minimum,
                            double maximum, int32_t five, int32_t zero);                        // word 73
    void* reserved74[3];
    double (*GetItemNumber)(void* item);                                                        // word 77
    void* reserved78[2];
    void* (*AddText)(void* parent, ZUIPair position, ZUIPair size, const char* text, int32_t zero); // word 80
    void* (*AddSeparator)(void* parent, ZUIPair position, ZUIPair size);                        // word 81
    void* (*AddPane)(void* parent, ZUIPair position, ZUIPair size, const char* title, int32_t zero); // word 82
    void* reserved83;
    void* (*AddColorPicker)(void* parent, ZUIPair position, ZUIPair size, uint32_t color,
                            const char* prompt);                                                // word 84
    void* reserved85[15];
    void (*SetTerminalEnabled)(void* hostContext, ZCode terminal, ZBool enabled);               // word 100
    void (*ValuesStored)(void* hostContext);                                                    // word 101
};
static_assert(offsetof(ZUserInterfaceAPI, DisposeDialog) == 3 * sizeof(void*), "user-interface word 3");
static_assert(offsetof(ZUserInterfaceAPI, GetViewWindow) == 32 * sizeof(void*), "user-interface word 32");
static_assert(offsetof(ZUserInterfaceAPI, AddButton) == 66 * sizeof(void*), "user-interface word 66");
static_assert(offsetof(ZUserInterfaceAPI, AddColorPicker) == 84 * sizeof(void*), "user-interface word 84");
static_assert(offsetof(ZUserInterfaceAPI, ValuesStored) == 101 * sizeof(void*), "user-interface word 101");

// 'ivuw' <module type> 2.1 (module): the module's own view in the patch editor. The engine calls
// OpenView when it shows the module and CloseView when it hides it; instance is passed last.
struct ZModuleViewAPI {
    ZRecordHeader header;
    void (*OpenView)(const ZUserInterfaceAPI* ui, void* instance);                             // @16
    void (*CloseView)(const ZUserInterfaceAPI* ui, void* instance);                            // @20
    void (*Nothing)(const ZUserInterfaceAPI* ui, void* instance);                              // @24
    void* instance;
};

// ---- Image services ------------------------------------------------------------------------------

// Pixel formats of a pixel map: 32 host-order 0xAARRGGBB words; the 4:2:2 orders keep their codes.
enum : int32_t { kZPixelARGB32 = 32, kZPixel2vuy = -1, kZPixelYuvs = -2, kZPixelMask8 = 8 };
// Alpha kinds: 0 none (masks, 4:2:2), 1 straight, 2 premultiplied by the engine.
enum : int32_t { kZAlphaNone = 0, kZAlphaStraight = 1, kZAlphaPremultiplied = 2 };

// A frame's pixels as the engine describes them. The seed changes exactly when the pixels do.
struct ZPixelMap {
    const void* baseAddress;
    int32_t rowBytes;
    int32_t width;
    int32_t height;
    int32_t pixelFormat;
    uint32_t seed;
    ZBool byteSwapped;      // always 0: words are host order
    ZBool alphaInLowByte;   // always 0
    int32_t alphaKind;
};

// 'sapi' 'bmsv' 5.1 (patch): frames and bitmap references. Operations from byte 12, no instance word.
struct ZImageServicesAPI {
    ZRecordHeader header;
    ZBitmapRef* (*InitBitmapRef)(ZFrame* frame);                    // @12 holds the frame
    void (*ReleaseBitmapRef)(ZBitmapRef** ref);                     // @16
    void* reserved20;                                               // @20
    void* reserved24;                                               // @24
    void (*AcquireFrame)(ZFrame* frame);                            // @28
    void (*ReleaseFrame)(ZFrame* frame);                            // @32
    const ZPixelMap* (*FramePixelMap)(ZFrame* frame);               // @36
    ZPixelMap* (*WritablePixelMap)(ZFrame* frame);                  // @40 moves the seed
    void* reserved44;                                               // @44
    uint32_t (*Seed)(const ZPixelMap* map);                         // @48
    void* reserved52[6];                                            // @52-@72
    ZBool (*IsByteSwapped)(const ZPixelMap* map);                   // @76
    int32_t (*AlphaKind)(const ZPixelMap* map);                     // @80
    void* reserved84;                                               // @84
    const ZPixelMap* (*BitmapRefPixelMap)(ZBitmapRef* ref);         // @88
};

// Frames are reference counted; a new frame holds one reference for its maker. Pixels given by a
// caller are not copied and must outlive the frame; owned pixels are freed with it.
ZFrame* ZFrame_NewWithPixels(const void* pixels, int32_t rowBytes, int32_t width, int32_t height, int32_t format,
                             int32_t alphaKind);
ZFrame* ZFrame_NewOwned(int32_t width, int32_t height, int32_t format, int32_t alphaKind);
// Tells the frame that its pixels changed: moves the seed.
void ZFrame_Changed(ZFrame* frame);
const ZImageServicesAPI* ZephronImageServices(void);

struct ZSize32 {
    float width;
    float height;
};

// 'vmgr' 'scrm' 1.1 (patch, from the video-output plug-in): instance first.
struct ZOutputContextAPI {
    ZRecordHeader header;
    void* instance;
    void (*SetOutputContext)(void* instance, void* context, float scale, double frameRate,
                             const ZSize32* calculationSize, ZBool flipVertical, ZBool noFlush);  // @16
    void (*PrepareIdle)(void* instance);                                                        // @20
    void (*MouseEvent)(void* instance, float x, float y, ZBool buttonDown);                     // @24
    ZGroup* (*HitTest)(void* instance, float x, float y, ZBool threshold, void* zero, uint32_t* word,
                       float* hitX, float* hitY);                                               // @28
    ZBool (*CopyPixels)(void* instance, int32_t width, int32_t height, int32_t rowBytes, void* buffer,
                        ZBool flag);                                                            // @32
};

// 'ptpf' 'tawv' 2.1 (patch, from the video-output plug-in): the engine drives a patch's frames through it.
struct ZPatchPerformAPI {
    ZRecordHeader header;
    void* instance;
    void (*Start)(void* instance);                      // @16
    void (*Stop)(void* instance);                       // @20
    void (*Frame)(void* instance);                      // @24
};

// ---- Plug-in protocol ----------------------------------------------------------------------------

enum ZSelector : int32_t {
    kZModuleOpen = 1,
    kZModuleClose = 2,
    kZPatchOpen = 1001,
    kZPatchClose = 1002,
    kZGroupOpen = 2001,
    kZGroupClose = 2002,
    kZInstanceOpen = 3001,
    kZInstanceClose = 3002,
    kZInstanceResetEnables = 3200,
    kZInstanceStartPerforming = 3201,
    kZInstanceStopPerforming = 3202,
    kZInstanceConfigure = 3301,
    // The engine asks a source module for the frame on one of its outputs; request is a ZOutputRequest.
    kZInstanceOutputFrame = 3400,
};

enum ZTerminalDirection : int32_t { kZTerminalInput = 0, kZTerminalOutput = 1 };

// A module's terminals, answered by the bundle at instance open.
struct ZTerminalInfo {
    ZCode code;
    int32_t direction;
    ZCode type;             // 'imag' pictures, 'ddes', 'ctrl'
};

// The request of kZInstanceOutputFrame: the bundle sets frame to a frame it has acquired for the caller,
// or leaves it null for no picture.
struct ZOutputRequest {
    ZCode terminal;
    ZFrame* frame;
};

struct ZHostContext {
    ZCode category;         // answered by the bundle at module open: the category of its types
    ZCode code;             // the module type asked for (instance open)
    const ZCode* typeList;  // answered by the bundle at module open
    int32_t typeCount;
    const ZTerminalInfo* terminalTable; // answered by the bundle at instance open
    int32_t terminalCount;
    void* request;
};

// What the host offers a bundle during a call: publishing records on the object being opened, and
// looking records up on the patch of that object.
struct ZHostServices {
    void (*Publish)(struct ZModuleCall* call, ZRecordHeader* record);
    ZRecordHeader* (*GetExportedAPI)(struct ZModuleCall* call, ZCode category, ZCode type, uint16_t major,
                                     uint16_t minor);
    ZGroup* (*ParentGroup)(struct ZModuleCall* call);
};

// ---- Module services: connections, requests and their answers -------------------------------------

// The five words with which a module asks for what arrives at an input during one frame.
struct ZRequestWords {
    int32_t frameContext;
    double time;
    int64_t frame;
};

// What a module offers on one connection of a terminal: a data type and its descriptor ('imag': an image
// description the engine may rewrite; 'ctrl': a 64-bit float; 'ddes': eight zero bytes).
struct ZConnectionOffer {
    int32_t frameContext;
    ZCode dataType;
    uint8_t flag;
    uint8_t pad[3];
    void* descriptor;
    uint32_t reserved[10];
};

// A request for an input's frame or value. The engine fills the three reply words: for pictures A is
// the frame and B its description; for controllers A is the address of the current value (a 32-bit float).
struct ZInputRequest {
    ZRequestWords request;
    int32_t zero;
    void* replyA;           // @24
    void* replyC;           // @28
    void* replyB;           // @32
    uint32_t reserved[8];
};

struct ZConnectionState {
    int32_t frameContext;
    int32_t suspended;
};

// A value travelling on a terminal ('ddes': three 32-bit words, the state then two zeros).
struct ZDataRecord {
    double time;
    ZCode dataType;
    void* value;
    uint32_t reserved[8];
};

// The module-level services of one instance; context is passed back first. GetInputFrame answers by
// setting *ready (possibly later, from another thread) and *valid when the reply words hold something.
struct ZModuleServicesAPI {
    void* context;                                                                              // word 0
    void* reserved1[5];
    int32_t (*ConnectionCount)(void* context, ZCode terminal);                                  // word 6
    void* reserved7;
    int32_t (*FrameContext)(void* context);                                                     // word 8
    ZBool (*DescribeConnection)(void* context, ZCode terminal, int32_t index, ZConnectionOffer* offer); // word 9
    ZBool (*SendOutput)(void* context, ZCode terminal, int32_t zero, const ZDataRecord* data, uint8_t* ready,
                        uint8_t* done);                                                         // word 10
    void (*GetInputFrame)(void* context, ZCode terminal, int32_t connection, ZInputRequest* request,
                          uint8_t* ready, uint8_t* valid);                                      // word 11
    void (*SetConnectionState)(void* context, ZCode terminal, int32_t index, const ZConnectionState* state); // word 12
    void (*ReleaseInputFrame)(void* context, ZCode terminal, int32_t zero, int32_t frameContext); // word 13
};

struct ZModuleCall {
    int32_t selector;
    ZHostContext* host;
    void** objectWord;      // the bundle's word for this object; the host clears it after the close
    ZEngine* engine;
    ZPatch* patch;
    ZGroup* group;
    ZModule* module;
    const ZHostServices* services;
    COpaqueErrorReporter reporter;
    const ZModuleServicesAPI* moduleServices; // instance selectors; null when the host offers none
};

typedef int32_t (*ZModuleMainProc)(ZModuleCall* call);

// In-process bundles (tests): joins the bundles of the next Engine_Open.
void ZephronRegisterModule(ZModuleMainProc entry);
void ZephronUnregisterModule(ZModuleMainProc entry);

// ---- Engine calls --------------------------------------------------------------------------------

ZEngine* Engine_Open(COpaqueErrorReporter reporter, int32_t size, const char* path,
                     const ZMemoryAllocator* allocator, const ZSplashRecord* splash);
void Engine_Close(COpaqueErrorReporter reporter, ZEngine** engine);
void Engine_ListUsedModules(ZEngine* engine, COpaqueErrorReporter reporter);
ZRecordHeader* Engine_GetExportedAPI(ZEngine* engine, COpaqueErrorReporter reporter, ZCode category, ZCode type,
                                     uint16_t major, uint16_t minor);

ZPatch* Engine_NewPatch(ZEngine* engine, COpaqueErrorReporter reporter, void* unused);
void Engine_DeletePatch(ZEngine* engine, COpaqueErrorReporter reporter, ZPatch** patch);
ZRecordHeader* Patch_GetExportedAPI(ZPatch* patch, COpaqueErrorReporter reporter, ZCode category, ZCode type,
                                    uint16_t major, uint16_t minor);
ZGroup* Patch_NewTopGroup(ZPatch* patch, COpaqueErrorReporter reporter);
ZBool Patch_IsPerforming(ZPatch* patch, COpaqueErrorReporter reporter);
ZBool Patch_PerformStart(ZPatch* patch, COpaqueErrorReporter reporter);
void Patch_PerformStop(ZPatch* patch, COpaqueErrorReporter reporter);
void Patch_PerformIdle(ZPatch* patch, COpaqueErrorReporter reporter);
void Patch_SetPreference(ZPatch* patch, COpaqueErrorReporter reporter, ZCode code, int32_t value);
int32_t Patch_GetPreference(ZPatch* patch, COpaqueErrorReporter reporter, ZCode code);

ZGroup* Group_NewGroup(ZGroup* parent, COpaqueErrorReporter reporter);
void Group_DeleteGroup(ZGroup* parent, COpaqueErrorReporter reporter, ZGroup** group);
ZRecordHeader* Group_GetExportedAPI(ZGroup* group, COpaqueErrorReporter reporter, ZCode category, ZCode type,
                                    uint16_t major, uint16_t minor);
void Group_SetFrontEndUserPtr(ZGroup* group, COpaqueErrorReporter reporter, void* word);
void* Group_GetFrontEndUserPtr(ZGroup* group, COpaqueErrorReporter reporter);
ZBool Group_IsPerforming(ZGroup* group, COpaqueErrorReporter reporter);
ZBool Group_PerformStart(ZGroup* group, COpaqueErrorReporter reporter);
ZBool Group_PerformStop(ZGroup* group, COpaqueErrorReporter reporter);
ZModule* Group_NewModule(ZGroup* group, COpaqueErrorReporter reporter, ZCode category, ZCode identifier);
// flag 1: nested groups are searched too.
ZModule* Group_FindModule(ZGroup* group, COpaqueErrorReporter reporter, const char* tag, int32_t flag);
void Module_SetTag(ZModule* module, COpaqueErrorReporter reporter, const char* tag);
// Signature 0 is the module's first output; any other code names a terminal.
ZTerminal* Module_GetTerminalBySignature(ZModule* module, COpaqueErrorReporter reporter, ZCode signature);
ZWire* Group_NewWire(ZGroup* group, COpaqueErrorReporter reporter, const char* kind);
// First the source's output, then the target's input.
ZBool Wire_Connect(ZWire* wire, COpaqueErrorReporter reporter, ZTerminal* terminal);
// The frame that arrives at an input terminal now, acquired for the caller (release it through
// 'bmsv'), or null when nothing is wired or the source gives no picture.
ZFrame* Module_GetInputFrame(ZModule* module, COpaqueErrorReporter reporter, ZCode terminal);

// Patch files. Readers and writers are passed through uncalled (the engine keeps its own chunks).
typedef void* ZChunkProc;
// Answers whether an object is written; the module, or null for the group itself.
typedef ZBool (*ZPatchFilterProc)(ZPatch* patch, ZGroup* group, ZModule* module, ZWire* wire, void* filterWord);
ZBool Patch_ReadFromFile(ZPatch* patch, COpaqueErrorReporter reporter, ZGroup* group, void* fileReference,
                         ZChunkProc patchReader, ZChunkProc groupReader, ZChunkProc moduleReader,
                         ZChunkProc wireReader, void* userWord);
ZBool Patch_WriteToFile(ZPatch* patch, COpaqueErrorReporter reporter, ZGroup* group, void* fileReference,
                        ZChunkProc patchWriter, ZChunkProc groupWriter, ZChunkProc moduleWriter,
                        ZChunkProc wireWriter, void* writersWord, void* filter, void* filterWord,
                        const void* saveOptions, int32_t flag);
ZRecordHeader* Module_GetExportedAPI(ZModule* module, COpaqueErrorReporter reporter, ZCode category, ZCode type,
                                     uint16_t major, uint16_t minor);

// True when a record of (category, type) with the same major and at least the minor asked is wanted.
ZBool ZephronVersionMatches(const ZRecordHeader* record, ZCode category, ZCode type, uint16_t major,
                            uint16_t minor);

} // extern "C"

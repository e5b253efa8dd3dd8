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
    void* (*OpenRead)(const char* url);                 // @12
    void* reserved16;                                   // @16
    void* reserved20;                                   // @20
    void* reserved24;                                   // @24
    void* (*FileReference)(void* package);              // @28
    void* (*FileReferenceNamed)(void* package, const char* name); // @32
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

// 'ctrl' 'vocn' 4.1 (a layer's group, from the video-output module): leading 0, instance last.
// Only the layer index is used so far; the remaining sixteen operations follow it.
struct ZGroupVideoOutputControlAPI {
    ZRecordHeader header;
    void* instance;
    void (*SetLayerIndex)(void* zero, int32_t index, void* instance);                       // @16
};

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
};

struct ZHostContext {
    ZCode category;         // answered by the bundle at module open: the category of its types
    ZCode code;             // the module type asked for (instance open)
    const ZCode* typeList;  // answered by the bundle at module open
    int32_t typeCount;
    const void* terminalTable;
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
ZRecordHeader* Module_GetExportedAPI(ZModule* module, COpaqueErrorReporter reporter, ZCode category, ZCode type,
                                     uint16_t major, uint16_t minor);

// True when a record of (category, type) with the same major and at least the minor asked is wanted.
ZBool ZephronVersionMatches(const ZRecordHeader* record, ZCode category, ZCode type, uint16_t major,
                            uint16_t minor);

} // extern "C"

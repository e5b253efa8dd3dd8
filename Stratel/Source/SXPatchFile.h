// Patch files: packages opened through the engine's file-package record, read and written by the engine
// inside an error-reporting action; the patch-information record and the texts of file actions and errors.
#pragma once

#include "SXEngine.h"

class QUrl;

// A package opened for reading; closed when it goes.
class UReadPackage {
public:
    explicit UReadPackage(const ZFilePackageAPI* api) : mAPI(api) {}
    virtual ~UReadPackage();
    UReadPackage(const UReadPackage&) = delete;
    UReadPackage& operator=(const UReadPackage&) = delete;

    bool Open(const QUrl& url);
    void* GetHandle() const { return mHandle; }
    const ZFilePackageAPI* GetAPI() const { return mAPI; }

protected:
    void* mHandle = nullptr;
    const ZFilePackageAPI* mAPI;
};

// A package opened for writing; the bundle appears whole when the engine has written it.
class UWritePackage : public UReadPackage {
public:
    using UReadPackage::UReadPackage;
    bool Open(const QUrl& url);
};

struct FPatchInfo {
    FPatchInfo() { DefaultValues(); }
    void DefaultValues();
    void ReadSelf() {}
    bool WriteSelf() const { return true; }

    int32_t words[5];
    uint8_t flags[2];
    int32_t moreWords[2];
    char texts[4][256];
    int32_t lastWord;
};

enum FErrorAction : int32_t {
    kReadPatchFile = 0,
    kWritePatchFile,
    kReadPatchInterfaceInformation,
    kWritePatchInterfaceInformation,
    kReadParameterFile,
    kWriteParameterFile,
    kReadPlatformFile,
    kWritePlatformFile,
};

enum FErrorIndex : int32_t {
    kErrorCreateChunk = 0,
    kErrorChunkOverflow,
    kErrorUnknownFormat,
    kErrorUnknownDataIgnored,
};

extern const char* const gErrorActionTable[8];
extern const char* const gErrorNameTable[4];
// Null outside the tables.
const char* GetActionName(int32_t action);
const char* GetErrorMessage(int32_t index);

class FPatchFileParser {
public:
    static bool ReadFromFile(COpaqueErrorReporter handler, const UReadPackage& package,
                             const ZFileChunkAPI* chunkAPI, FPatchInfo* info, ZPatch* patch, ZGroup* group,
                             ZChunkProc patchReader, ZChunkProc groupReader, ZChunkProc moduleReader,
                             ZChunkProc wireReader, void* userWord);
    static bool WriteToFile(COpaqueErrorReporter handler, const UWritePackage& package,
                            const ZFileChunkAPI* chunkAPI, FPatchInfo* info, ZPatch* patch, ZGroup* group,
                            void* filter, void* filterWord, ZChunkProc patchWriter, ZChunkProc groupWriter,
                            ZChunkProc moduleWriter, ZChunkProc wireWriter, void* writersWord,
                            const void* saveOptions, int32_t flag);
};

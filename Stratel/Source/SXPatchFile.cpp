#include "SXPatchFile.h"

#include <QUrl>

#include <cstring>

namespace {

// Begins an action on construction and ends it on destruction, so an exception still ends it.
class ErrorAction {
public:
    ErrorAction(COpaqueErrorReporter handler, FErrorAction action) : mHandler(handler)
    {
        if (mHandler && mHandler->ErrorBeginAction)
            mHandler->ErrorBeginAction(mHandler->reporterWord, GetActionName(action));
    }
    ~ErrorAction()
    {
        if (mHandler && mHandler->ErrorEndAction)
            mHandler->ErrorEndAction(mHandler->reporterWord);
    }
    ErrorAction(const ErrorAction&) = delete;
    ErrorAction& operator=(const ErrorAction&) = delete;

private:
    COpaqueErrorReporter mHandler;
};

} // namespace

const char* const gErrorActionTable[8] = {
    "Read Patch File",     "Write Patch File",     "Read Patch Interface Information",
    "Write Patch Interface Information", "Read Parameter File", "Write Parameter File",
    "Read Platform File",  "Write Platform File",
};

const char* const gErrorNameTable[4] = {
    "Could not create a file chunk. Disk may be full or locked",
    "Too much data was saved into a file chunk",
    "File format is unknown.",
    "Unknown data was found and ignored.",
};

const char* GetActionName(int32_t action)
{
    return action >= 0 && action < 8 ? gErrorActionTable[action] : nullptr;
}

const char* GetErrorMessage(int32_t index)
{
    return index >= 0 && index < 4 ? gErrorNameTable[index] : nullptr;
}

UReadPackage::~UReadPackage()
{
    if (mHandle && mAPI && mAPI->Close)
        mAPI->Close(&mHandle);
}

bool UReadPackage::Open(const QUrl& url)
{
    if (!mAPI || !mAPI->OpenRead || mHandle)
        return false;
    mHandle = mAPI->OpenRead(url.toString(QUrl::FullyEncoded).toUtf8().constData());
    return mHandle != nullptr;
}

bool UWritePackage::Open(const QUrl& url)
{
    if (!mAPI || !mAPI->OpenWrite || mHandle)
        return false;
    mHandle = mAPI->OpenWrite(url.toString(QUrl::FullyEncoded).toUtf8().constData());
    return mHandle != nullptr;
}

void FPatchInfo::DefaultValues()
{
    std::memset(words, 0, sizeof words);
    flags[0] = flags[1] = 1;
    std::memset(moreWords, 0, sizeof moreWords);
    std::memset(texts, 0, sizeof texts);
    lastWord = 0;
}

bool FPatchFileParser::ReadFromFile(COpaqueErrorReporter handler, const UReadPackage& package,
                                    const ZFileChunkAPI* chunkAPI, FPatchInfo* info, ZPatch* patch, ZGroup* group,
                                    ZChunkProc patchReader, ZChunkProc groupReader, ZChunkProc moduleReader,
                                    ZChunkProc wireReader, void* userWord)
{
    ErrorAction action(handler, kReadPatchFile);
    if (info)
        info->DefaultValues();
    const ZFilePackageAPI* api = package.GetAPI();
    void* reference = api && api->FileReference ? api->FileReference(package.GetHandle()) : nullptr;
    bool result = true;
    if (patch)
        result = Patch_ReadFromFile(patch, handler, group, reference, patchReader, groupReader, moduleReader,
                                    wireReader, userWord) != 0;
    // The information chunk is looked up, but the record keeps its defaults whatever it holds.
    if (info && chunkAPI && chunkAPI->FindChunk)
        chunkAPI->FindChunk(reference, "Patch Info Chunk");
    return result;
}

bool FPatchFileParser::WriteToFile(COpaqueErrorReporter handler, const UWritePackage& package,
                                   const ZFileChunkAPI*, FPatchInfo*, ZPatch* patch, ZGroup* group, void* filter,
                                   void* filterWord, ZChunkProc patchWriter, ZChunkProc groupWriter,
                                   ZChunkProc moduleWriter, ZChunkProc wireWriter, void* writersWord,
                                   const void* saveOptions, int32_t flag)
{
    ErrorAction action(handler, kWritePatchFile);
    const ZFilePackageAPI* api = package.GetAPI();
    void* reference = api && api->WriteFileReference ? api->WriteFileReference(package.GetHandle()) : nullptr;
    if (!patch)
        return true;
    return Patch_WriteToFile(patch, handler, group, reference, patchWriter, groupWriter, moduleWriter, wireWriter,
                             writersWord, filter, filterWord, saveOptions, flag) != 0;
}

#include "SXEngine.h"

#include "Runtime/Log.h"

#include <execinfo.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

void ErrorBeginAction(void*, const char*)
{
}

void ErrorEndAction(void*)
{
}

void ErrorError(void*, CErrorType, const char* message, const char* context, const char* sourceFile, long line)
{
    std::printf("Error: %s in: %s (%s l.%ld)\n", message ? message : "", context ? context : "",
                sourceFile ? sourceFile : "", line);
    std::fflush(stdout);
}

char codeChar(ZCode code, int shift)
{
    return static_cast<char>((code >> shift) & 0xFF);
}

void ErrorMissingModule(void*, ZCode category, ZCode identifier, const char* name, const char*, long)
{
    std::printf("Missing Module: %s (%c%c%c%c/%c%c%c%c)", name ? name : "", codeChar(category, 24),
                codeChar(category, 16), codeChar(category, 8), codeChar(category, 0), codeChar(identifier, 24),
                codeChar(identifier, 16), codeChar(identifier, 8), codeChar(identifier, 0));
    std::fflush(stdout);
}

void* MemAllocator(size_t size, uint32_t)
{
    return std::malloc(size);
}

void MemDeallocator(void* block)
{
    std::free(block);
}

// The engine hands its messages over in 8-bit Roman; Latin-1 covers what it sends.
void SplashScreenMessage(const char* message, const void* record)
{
    const auto* splash = static_cast<const ZSplashRecord*>(record);
    const auto* callbacks = splash ? static_cast<const _SXSplashScreenCallbacks*>(splash->userRecord) : nullptr;
    if (!callbacks || !callbacks->message || !message)
        return;
    callbacks->message(QString::fromLatin1(message), callbacks->userWord);
}

} // namespace

extern "C" {

const CErrorHandler gErrorReporter = {nullptr, ErrorBeginAction, ErrorEndAction, ErrorError, ErrorMissingModule};
const ZMemoryAllocator gMemoryAllocator = {MemAllocator, MemDeallocator};

uint8_t gZephronLogNormal = 0;
uint8_t gZephronLogPeriodical = 0;
uint8_t gZephronLogStackTraces = 0;
const double StratelVersionNumber = 425.0;
const char StratelVersionString[] = "@(#)PROGRAM:Stratel  PROJECT:Stratel-425  BUILT:" __DATE__ " " __TIME__;

void SXEngine_SetLogging(uint8_t normal, uint8_t periodical, uint8_t stackTraces)
{
    gZephronLogNormal = normal;
    gZephronLogPeriodical = periodical;
    gZephronLogStackTraces = stackTraces;
}

uint8_t SXEngine_Open(const _SXSplashScreenCallbacks* callbacks)
{
    if (gZephronLogNormal)
        Stratel::logLine("SXEngine_Open");
    return SXEngine::Open(callbacks) ? 1 : 0;
}

void SXEngine_Close(void)
{
    if (gZephronLogNormal)
        Stratel::logLine("SXEngine_Close");
    SXEngine::Close();
}

void SXEngine_ListUsedModules(void)
{
    SXMutexAutoLocker lock(SXEngine::sMutex);
    SXEngine::ListUsedModules();
}

} // extern "C"

ZEngine* SXEngine::sEngine = nullptr;
ZFilePackageAPI* SXEngine::sFilePackageAPI = nullptr;
ZFileChunkAPI* SXEngine::sFileChunkAPI = nullptr;
SXMutexHolder SXEngine::sMutex;

bool SXEngine::Open(const _SXSplashScreenCallbacks* callbacks)
{
    if (sEngine)
        return true;
    const ZSplashRecord splash = {SplashScreenMessage, callbacks};
    sEngine = Engine_Open(&gErrorReporter, 1024, "unused path", &gMemoryAllocator, &splash);
    if (!sEngine)
        return false;
    sFilePackageAPI = reinterpret_cast<ZFilePackageAPI*>(
        Engine_GetExportedAPI(sEngine, &gErrorReporter, Z_CODE('s', 'a', 'p', 'i'), Z_CODE('f', 'm', 'x', 'p'), 1, 1));
    sFileChunkAPI = reinterpret_cast<ZFileChunkAPI*>(
        Engine_GetExportedAPI(sEngine, &gErrorReporter, Z_CODE('s', 'a', 'p', 'i'), Z_CODE('f', 'm', 'x', 'c'), 1, 0));
    if ((!sFilePackageAPI || !sFileChunkAPI) && gErrorReporter.ErrorError)
        gErrorReporter.ErrorError(gErrorReporter.reporterWord, 1, "FileManager not found, cannot open layers",
                                  "Engine", "Stratel/Source/SXEngine", 70);
    if (sFilePackageAPI && sFilePackageAPI->SetOption)
        sFilePackageAPI->SetOption(1);
    return true;
}

void SXEngine::Close()
{
    {
        SXMutexAutoLocker lock(sMutex);
    }
    Engine_Close(&gErrorReporter, &sEngine);
    sEngine = nullptr;
    sFilePackageAPI = nullptr;
    sFileChunkAPI = nullptr;
}

void SXEngine::ListUsedModules()
{
    if (sEngine)
        Engine_ListUsedModules(sEngine, &gErrorReporter);
}

SXMutexHolder::SXMutexHolder(bool recursive)
{
    if (recursive) {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(&mMutex, &attributes);
        pthread_mutexattr_destroy(&attributes);
    } else {
        pthread_mutex_init(&mMutex, nullptr);
    }
}

SXMutexHolder::~SXMutexHolder()
{
    pthread_mutex_destroy(&mMutex);
}

namespace Stratel {

std::string format(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

void logLine(const std::string& text, const SXUserPtrHolder* named)
{
    std::string line = "Stratel: " + text;
    if (named && !named->GetName().isEmpty()) {
        QByteArray name = named->GetName().toUtf8();
        // At most 255 bytes, cut back to a whole character.
        if (name.size() > 255) {
            qsizetype end = 255;
            while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
                --end;
            name.truncate(end);
        }
        line += " - ";
        line += name.toStdString();
    }
    line += '\n';
    writeRaw(line);
    if (gZephronLogStackTraces)
        logStackTrace();
}

void writeRaw(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

void logStackTrace()
{
    void* frames[64];
    const int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    if (!symbols)
        return;
    QString text;
    for (int i = 1; i < count; ++i)
        text += QString::fromLocal8Bit(symbols[i]) + QLatin1Char('\n');
    std::free(symbols);
    Platform::systemLog(text);
}

} // namespace Stratel

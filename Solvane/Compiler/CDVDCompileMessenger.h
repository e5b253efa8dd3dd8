// The base of every compiler object that reports numbered messages into the build log. A message is
// a status code of the compiler's facility: its symbolic name in the status table keys its text in
// the "KolvarErrors" table of Tarnel. The two supplemental error strings, left by the check that
// failed (a track, story, language or marker name), fill the text's first object places unless the
// text takes positional arguments ("%1$"). Warnings are also collected as a text.
#pragma once

#include "Compiler/OutputFolderCleaning.h"
#include "Compiler/DVDInterThreadMessenger.h"
#include "Support/CDVDProgressManager.h"

#include <QString>
#include <cstdint>

class DVDCompileProject;

class CDVDCompileMessenger {
public:
    static constexpr size_t kErrorStringSize = 256;
    static constexpr size_t kWarningsSize = 131072;
    static constexpr size_t kFreeTextSize = 4096;

    // Copies the call record; without one the callback stays null.
    CDVDCompileMessenger(DVDCompileProject* project, const GeneralCallStruct* call);
    virtual ~CDVDCompileMessenger();
    CDVDCompileMessenger(const CDVDCompileMessenger&) = delete;
    CDVDCompileMessenger& operator=(const CDVDCompileMessenger&) = delete;

    // Free-form text, formatted with the arguments and cut to 4095 bytes (unless mCutFreeText is
    // cleared); passed to the call record's callback as a log text (phase 120), then logged plain.
    // Returns 0.
    virtual uint32_t SendMessageString(const QString& format, const Platform::FormatArgList& args);
    // A numbered message; args null means the text is used unformatted. Nothing for code 0, a code
    // without a row or a name without text. Returns 0.
    virtual uint32_t SendMessageString(uint32_t code, const Platform::FormatArgList* args, eCompilerTypeMessage type);

    // Short forms.
    uint32_t SendMessageText(const QString& text) { return SendMessageString(text, Platform::FormatArgList{}); }
    uint32_t SendMessageCode(uint32_t code, eCompilerTypeMessage type = eCompilerInformationMessage)
    {
        return SendMessageString(code, nullptr, type);
    }
    template <typename... Args>
    uint32_t SendMessageCodeWithArgs(uint32_t code, eCompilerTypeMessage type, const Args&... args)
    {
        const Platform::FormatArgList list{Platform::FormatArg(args)...};
        return SendMessageString(code, &list, type);
    }

    // Keep a copy (a null string clears).
    void SetSupplementalErrorString(const QString& text);
    void SetSupplementalErrorString2(const QString& text);
    const QString& GetSupplementalErrorString() const { return mSupplementalErrorString; }
    const QString& GetSupplementalErrorString2() const { return mSupplementalErrorString2; }

    // The end of a build in the log, and the build state it gives (CompileBuildThread's): a failure
    // as an error (a code without a text by its number), an empty line and "cancelled" (failed);
    // "cancelled" when the user stopped the build, also when a step answered the stop request with
    // the cancel code (cancelled); else "successful" (finished). A failure wins over a stop request.
    uint32_t SendBuildEnd(uint32_t error, bool stopRequested);

    // Takes the output folder's build lock (see OutputFolder::BuildLock); when another build holds it,
    // or it cannot be had, logs why and answers false.
    bool LockOutputFolder(OutputFolder::BuildLock& lock, const QString& folder);

    // The text of key in the "Compiler" table of Solvane, empty when missing.
    static QString GetLocString(const QString& key);
    // The symbolic name of a code; null for 0 and codes without a row.
    static const char* MapErrCodeToString(uint32_t code);

    // The text without trailing control characters, at most 255 bytes. Null is ignored. Returns 0.
    uint32_t SaveErrorString(const char* text);
    // Appends "- " and the text (a final "\n" written as "\r\n") when it fits; counts it in any case.
    uint32_t SaveWarningString(const char* text);
    uint32_t AppendWarnings(const CDVDCompileMessenger& other);

    const char* ErrorString() const { return mErrorString; }
    const char* Warnings() const { return mWarnings; }
    uint32_t WarningCount() const { return mWarningCount; }
    DVDCompileProject* Project() const { return mProject; }

protected:
    GeneralCallStruct mCall;
    uint32_t mErrorCode = 0;
    char mErrorString[kErrorStringSize] = {};
    char* mWarnings; // kWarningsSize bytes, a C string
    uint32_t mWarningCount = 0;
    DVDCompileProject* mProject;
    QString mSupplementalErrorString;  // null when not set
    QString mSupplementalErrorString2; // null when not set
    bool mCutFreeText = true;          // false: a free-text line of any length is sent whole
};

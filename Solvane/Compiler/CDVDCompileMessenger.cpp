#include "Compiler/CDVDCompileMessenger.h"

#include "Compiler/CompileBuildThread.h"
#include "CoreUtils/ToolSupport/ErrorTable.h"
#include "Runtime/Bundle.h"

#include <cstring>

CDVDCompileMessenger::CDVDCompileMessenger(DVDCompileProject* project, const GeneralCallStruct* call)
    : mWarnings(new char[kWarningsSize]), mProject(project)
{
    if (call)
        mCall = *call;
    mWarnings[0] = '\0';
}

CDVDCompileMessenger::~CDVDCompileMessenger()
{
    delete[] mWarnings;
}

uint32_t CDVDCompileMessenger::SendMessageString(const QString& format, const Platform::FormatArgList& args)
{
    QByteArray text = Platform::formatString(format, args).toUtf8();
    if (mCutFreeText && size_t(text.size()) >= kFreeTextSize) {
        // Cut at a character boundary so that the line stays valid UTF-8.
        qsizetype cut = qsizetype(kFreeTextSize - 1);
        while (cut > 0 && (uchar(text.at(cut)) & 0xC0) == 0x80)
            --cut;
        text.truncate(cut);
    }
    if (mCall.callback) {
        mCall.phase = GeneralCallStruct::kLogTextPhase;
        mCall.text = text.constData();
        mCall.textTerminator = 0;
        mCall.callback(&mCall);
        mCall.text = nullptr;
    }
    DVDInterThreadMessenger::SendMessageStringWithoutArgsForProject(mProject, QString::fromUtf8(text), eDVDLogPlain);
    return 0;
}

uint32_t CDVDCompileMessenger::SendMessageString(uint32_t code, const Platform::FormatArgList* args,
                                                 eCompilerTypeMessage type)
{
    const char* name = MapErrCodeToString(code);
    if (!name)
        return 0;
    QString text = Platform::Bundle::named(QStringLiteral("Tarnel"))
                       .localizedString(QString::fromLatin1(name), QStringLiteral(""), QStringLiteral("KolvarErrors"));
    if (text.isEmpty())
        return 0;
    // The supplemental strings take the text's first places, the arguments the places after them, and
    // the text is formatted once: a name that holds "%" is printed as it stands, never read as a place.
    Platform::FormatArgList list;
    if (!mSupplementalErrorString.isNull() && !text.contains(QLatin1String("%1$"))) {
        list.push_back(mSupplementalErrorString);
        if (!mSupplementalErrorString2.isNull() && !text.contains(QLatin1String("%2$")))
            list.push_back(mSupplementalErrorString2);
    }
    if (args) {
        list.insert(list.end(), args->begin(), args->end());
        DVDInterThreadMessenger::SendMessageStringForProject(mProject, text, &list, type);
    } else {
        // Without arguments the supplemental strings alone fill the text.
        DVDInterThreadMessenger::SendMessageStringForProject(
            mProject, list.empty() ? text : Platform::formatString(text, list), nullptr, type);
    }
    return 0;
}

uint32_t CDVDCompileMessenger::SendBuildEnd(uint32_t error, bool stopRequested)
{
    constexpr uint32_t kCancelled = 0x41030008u;  // COMP_BUILD_CANCELLED_LOG_MSG
    constexpr uint32_t kSuccessful = 0x41030007u; // COMP_BUILD_SUCCESSFUL_LOG_MSG
    // A step that noticed the stop request itself answers "cancelled": that is a cancel, not a failure.
    if (error == kCancelled && stopRequested) {
        SendMessageCode(kCancelled);
        return CompileBuildThread::kStatusCancelled;
    }
    if (error != 0) {
        if (FindErrorTableEntry(error)) {
            SendMessageCode(error, eCompilerErrorMessage);
        } else {
            // A code without a text of its own is still shown as the failure it is.
            const Platform::FormatArgList args{QStringLiteral("0x") +
                                               QStringLiteral("%1").arg(error, 8, 16, QLatin1Char('0')).toUpper()};
            DVDInterThreadMessenger::SendMessageStringForProject(
                mProject, GetLocString(QStringLiteral("DVDCompiler Failed With Code")), &args, eCompilerErrorMessage);
        }
        SendMessageText(QStringLiteral("\n"));
        SendMessageCode(kCancelled);
        return CompileBuildThread::kStatusFailed;
    }
    if (stopRequested) {
        SendMessageCode(kCancelled);
        return CompileBuildThread::kStatusCancelled;
    }
    SendMessageCode(kSuccessful);
    return CompileBuildThread::kStatusFinished;
}

void CDVDCompileMessenger::SetSupplementalErrorString(const QString& text)
{
    mSupplementalErrorString = text;
}

void CDVDCompileMessenger::SetSupplementalErrorString2(const QString& text)
{
    mSupplementalErrorString2 = text;
}

bool CDVDCompileMessenger::LockOutputFolder(OutputFolder::BuildLock& lock, const QString& folder)
{
    QString error;
    switch (lock.acquire(folder, &error)) {
    case OutputFolder::BuildLock::Result::Taken:
        return true;
    case OutputFolder::BuildLock::Result::HeldByAnother:
        SendMessageString(GetLocString(QStringLiteral("DVDCompiler Folder In Use")),
                          Platform::FormatArgList{Platform::FormatArg(folder)});
        break;
    case OutputFolder::BuildLock::Result::Failed:
        SendMessageString(GetLocString(QStringLiteral("DVDCompiler Folder Not Lockable")),
                          Platform::FormatArgList{Platform::FormatArg(folder), Platform::FormatArg(error)});
        break;
    }
    return false;
}

QString CDVDCompileMessenger::GetLocString(const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Solvane"))
        .localizedString(key, QStringLiteral(""), QStringLiteral("Compiler"));
}

const char* CDVDCompileMessenger::MapErrCodeToString(uint32_t code)
{
    const ErrorTableEntry* entry = FindErrorTableEntry(code);
    return entry ? entry->name : nullptr;
}

uint32_t CDVDCompileMessenger::SaveErrorString(const char* text)
{
    if (!text)
        return 0;
    size_t length = std::strlen(text);
    while (length > 0 && uchar(text[length - 1]) < 0x20)
        --length;
    length = std::min(length, kErrorStringSize - 1);
    std::memcpy(mErrorString, text, length);
    mErrorString[length] = '\0';
    return 0;
}

uint32_t CDVDCompileMessenger::SaveWarningString(const char* text)
{
    if (text) {
        size_t length = std::strlen(text);
        const bool lineEnd = length > 0 && text[length - 1] == '\n';
        if (lineEnd)
            --length;
        const size_t used = std::strlen(mWarnings);
        const size_t needed = 2 + length + (lineEnd ? 2 : 0);
        // The line end is added here, in our own buffer: the caller's text is never written.
        if (used + needed < kWarningsSize) {
            char* out = mWarnings + used;
            std::memcpy(out, "- ", 2);
            std::memcpy(out + 2, text, length);
            out += 2 + length;
            if (lineEnd) {
                std::memcpy(out, "\r\n", 2);
                out += 2;
            }
            *out = '\0';
        }
    }
    ++mWarningCount;
    return 0;
}

uint32_t CDVDCompileMessenger::AppendWarnings(const CDVDCompileMessenger& other)
{
    if (other.mWarningCount == 0 && other.mWarnings[0] == '\0')
        return 0;
    mWarningCount += other.mWarningCount;
    const size_t used = std::strlen(mWarnings);
    const size_t length = std::min(std::strlen(other.mWarnings), kWarningsSize - 1 - used);
    std::memcpy(mWarnings + used, other.mWarnings, length);
    mWarnings[used + length] = '\0';
    return 0;
}

#include "UDFBuilder/Formatter/CDVDFormatter.h"

#include "Runtime/Bundle.h"
#include "UDFBuilder/Formatter/CFormatterRecord.h"
#include "UDFBuilder/Formatter/CRingBufferTM.h"

#include <cstring>

namespace {
constexpr uint32_t kRingBufferTag = 0x57726974; // 'Writ'
}

CDVDFormatter::CDVDFormatter() : mRingBuffer(std::make_unique<CRingBufferTM>(kRingBufferSize, kRingBufferTag)) {}

CDVDFormatter::~CDVDFormatter() = default;

uint32_t CDVDFormatter::GetTapeFormat() { return kTapeFormatNone; }

bool CDVDFormatter::Start()
{
    mRingBuffer->Reset();
    return true;
}

void CDVDFormatter::Abort() { mThreadManager.DieYoung(); }

void CDVDFormatter::Stop() { mRingBuffer->EORB(); }

int32_t CDVDFormatter::GetStatus(int& part, int& total, std::string& text, int* state, uint16_t* copy)
{
    part = 0;
    total = 100;
    text.clear();
    if (state)
        *state = 0;
    if (copy)
        *copy = 0;
    return 0;
}

int32_t CDVDFormatter::BrennGetBSDName(unsigned long size, char* name)
{
    if (size != 0 && name)
        name[0] = 0;
    return 0;
}

uint32_t CDVDFormatter::GetBlockSizeForMedia(uint32_t media)
{
    switch (media) {
    case FourCC("1.4G"): return 712890;
    case FourCC("2.66"): return 1298828;
    case FourCC("3.65"): return 1928710;
    case FourCC("4.5G"):
    case FourCC("4.7G"): return 2294912;
    case FourCC("8_5G"): return 4169920;
    case FourCC("9.4G"): return 4589824;
    case FourCC("15_G"): return 7324192;
    case FourCC("30_G"): return 14648384;
    default: return 0;
    }
}

std::string CDVDFormatter::GetWritingStatusText(int state)
{
    const char* key = "NimbrelStrWritWorking";
    switch (state) {
    case 1: key = "NimbrelStrWritLeadIn"; break;
    case 2: key = "NimbrelStrWritWriting"; break;
    case 3:
    case 6:
    case 7: key = "NimbrelStrWritFinishing"; break;
    case 4: key = "NimbrelStrWritRewinding"; break;
    case 5: key = "NimbrelStrWritCleaningup"; break;
    case 8: key = "NimbrelStrWritErasing"; break;
    case 9: key = "NimbrelStrWritEraseComplete"; break;
    default: break;
    }
    return FormattingString(key).toStdString();
}

QString CDVDFormatter::FormattingString(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Solvane"))
        .localizedString(QString::fromUtf8(key), QStringLiteral(""), QStringLiteral("formatting"));
}

bool CDVDFormatter::ContainsVIDEO_TSFolder(const std::string& folder) { return CUDFBuilder::ContainsVIDEO_TSFolder(folder); }

bool CDVDFormatter::ContainsDVDFolderContent(const std::string& folder, bool& hasVideoTS, bool& hasHVDVD_TS)
{
    return CUDFBuilder::ContainsDVDFolderContent(folder, hasVideoTS, hasHVDVD_TS);
}

void CDVDFormatter::DoAbort(void* formatter)
{
    if (formatter)
        static_cast<CDVDFormatter*>(formatter)->Abort();
}

#include "UDFBuilder/Utilities/NimbrelErrorHandler.h"

#include "Burning/Devices/CDevice.h"
#include "PowerPlant/Resources.h"
#include "Runtime/Bundle.h"
#include "UDFBuilder/Utilities/PStringUtils.h"

#include <cstdio>
#include <atomic>
#include <mutex>
#include <pthread.h>

namespace {

constexpr uint32_t kStringType = 0x53545220; // 'STR '
constexpr uint32_t kErrsType = 0x65727273;   // 'errs'
constexpr uint32_t kDvErType = 0x44764572;   // 'DvEr'

int16_t read16(const std::vector<uint8_t>& data, size_t offset)
{
    return int16_t(uint16_t(data[offset] << 8 | data[offset + 1]));
}

void hexByte(unsigned char* out, int value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFF);
    PStrFromC(out, text);
}

// Entry i of the device table tableId whose ASC/ASCQ pair matches; entry 10 of the general texts
// when the table has none.
void ascText(unsigned char* out, int16_t asc, int16_t ascq, int16_t tableId)
{
    out[0] = 0;
    if (auto table = PowerPlant::GetResource(kDvErType, tableId); table && table->size() >= 2) {
        const int count = read16(*table, 0);
        for (int i = 0; i < count && size_t(2 + 4 * i + 3) < table->size(); ++i) {
            if (read16(*table, size_t(2 + 4 * i)) == asc && read16(*table, size_t(4 + 4 * i)) == ascq) {
                PowerPlant::GetIndString(out, tableId, int16_t(i + 1));
                return;
            }
        }
    }
    PowerPlant::GetIndString(out, kGeneralTextsList, 10);
}

// Builds the device-error text from its parts; keyText is already chosen.
void composeDeviceError(unsigned char* out, const unsigned char* bus, const unsigned char* keyText, int16_t asc,
                        int16_t ascq, int16_t tableId)
{
    unsigned char ascHex[16], ascqHex[16], codes[256], ascDescription[256];
    hexByte(ascHex, asc);
    hexByte(ascqHex, ascq);
    PowerPlant::GetIndString(codes, kGeneralTextsList, 3);
    PPlugParams(codes, ascHex, ascqHex, nullptr, nullptr);
    ascText(ascDescription, asc, ascq, tableId);
    PowerPlant::GetIndString(out, kGeneralTextsList, 4);
    PPlugParams(out, bus, keyText, ascDescription, codes);
}

void keyAsNumber(unsigned char* out, int16_t key)
{
    unsigned char number[32];
    number[0] = 0;
    PAddNum(number, key);
    PowerPlant::GetIndString(out, kGeneralTextsList, 5);
    PPlugParams(out, number, nullptr, nullptr, nullptr);
}

void describe(int32_t code, unsigned char* out)
{
    OpenNimbrelResources();
    if (code == kErrAssertion) {
        PowerPlant::GetIndString(out, kGeneralTextsList, 2);
        return;
    }
    if (code == kErrNilPointer) {
        PowerPlant::GetIndString(out, kGeneralTextsList, 1);
        return;
    }
    const std::vector<uint8_t> table = PowerPlant::GetResourceOrThrow(kErrsType, kErrorTableId);
    for (size_t off = 0; off + 6 <= table.size(); off += 6) {
        const int16_t first = read16(table, off), last = read16(table, off + 2), id = read16(table, off + 4);
        if (first == 0 && last == code) {
            if (auto text = PowerPlant::GetStringResource(id))
                PStrFromC(out, text->c_str());
            return;
        }
        if (first <= code && code <= last) {
            PowerPlant::GetIndString(out, id, int16_t(code - first + 1));
            return;
        }
    }
}

} // namespace

bool OpenNimbrelResources()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (PowerPlant::ResourceFileIsOpen())
            return;
        const QString path =
            Platform::Bundle::named(QStringLiteral("Solvane")).pathForResource(QStringLiteral("NimbrelResources"),
                                                                                QStringLiteral("plist"));
        if (!path.isEmpty())
            PowerPlant::OpenResourceFile(path.toStdString());
    });
    return PowerPlant::ResourceFileIsOpen();
}

int32_t GenerateDeviceError(uint8_t key, uint8_t asc, uint8_t ascq)
{
    return int32_t(0xEEu | uint32_t(key) << 8 | uint32_t(asc) << 16 | uint32_t(ascq) << 24);
}

void RegenerateDeviceError(int32_t code, int8_t* low, uint8_t* key, uint8_t* asc, uint8_t* ascq)
{
    const int8_t lowByte = int8_t(code & 0xFF);
    if (low)
        *low = lowByte;
    if (lowByte != -18)
        return;
    if (key)
        *key = uint8_t(uint32_t(code) >> 8);
    if (asc)
        *asc = uint8_t(uint32_t(code) >> 16);
    if (ascq)
        *ascq = uint8_t(uint32_t(code) >> 24);
}

void GetErrorDescription(int32_t code, unsigned char* out)
{
    // Errors of the disc-recording service are kept in its 16-bit range 0x8200 + low 16 bits.
    if (uint32_t(code) >= 0x80020000u && uint32_t(code) <= 0x8002FFFFu)
        code = int16_t(uint16_t(0x8200 + (uint32_t(code) & 0xFFFF)));
    describe(code, out);
}

void AddError(unsigned char* out, int16_t key, int16_t asc, int16_t ascq, int16_t tableId)
{
    OpenNimbrelResources();
    unsigned char keyText[256];
    if (key >= 2 && key <= 5)
        PowerPlant::GetIndString(keyText, kGeneralTextsList, int16_t(key + 4));
    else
        keyAsNumber(keyText, key);
    const unsigned char bus[1] = {0};
    composeDeviceError(out, bus, keyText, asc, ascq, tableId);
}

void CDevice::GetErrorDescriptor(unsigned char* out, long code)
{
    out[0] = 0;
    if (code != 0 && (code & 0xFF) == 0xEE)
        AddError(out, int16_t((code >> 8) & 0xFF), int16_t((code >> 16) & 0xFF), int16_t((uint32_t(code) >> 24) & 0xFF));
}

void CDevice::AddError(unsigned char* out, int16_t key, int16_t asc, int16_t ascq)
{
    OpenNimbrelResources();
    unsigned char keyText[256], bus[256];
    if (key >= 2 && key <= 9)
        PowerPlant::GetIndString(keyText, kGeneralTextsList, int16_t(key + 4));
    else
        keyAsNumber(keyText, key);
    GetBusDescriptor(bus);
    composeDeviceError(out, bus, keyText, asc, ascq, mErrorTableID);
}

// ---- Exceptions ----

CException::CException(long code, const unsigned char* message) : LException(int32_t(code), message)
{
    mMessage = mErrorString;
}

CException::CException(const CException& other) : LException(other)
{
    mMessage = mErrorString;
}

CException& CException::operator=(const CException& other)
{
    LException::operator=(other);
    mMessage = mErrorString;
    return *this;
}

void CException::GetErrorDescription(long code, unsigned char* out) const
{
    describe(int32_t(code), out);
}

const char* CException::what() const noexcept
{
    if (mErrorString[0] == 0) {
        try {
            GetErrorDescription(mErrorCode, mErrorString);
        } catch (...) {
            // No texts to describe the code with: the message stays empty.
        }
    }
    return LException::what();
}

CDevice* CDeviceException::sDevice = nullptr;

CDeviceException::CDeviceException(long code, const unsigned char* message) : CException(code, message) {}

const char* CDeviceException::what() const noexcept
{
    if (mErrorString[0] == 0 && sDevice && (mErrorCode & 0xFF) == 0xEE) {
        unsigned char text[256];
        try {
            sDevice->GetErrorDescriptor(text, mErrorCode);
            if (text[0] != 0)
                PStrCopy(text, mErrorString);
        } catch (...) {
        }
    }
    return CException::what();
}

// ---- The shared error state ----

namespace {

// The error is read without the mutex and the re-entrancy flag before taking it, from any thread.
std::atomic<long> gNimbrelError_HandlerErr{0};
bool gNimbrelError_isinitialized = false;
std::atomic<bool> gNimbrelError_alreadySetError{false};
long gNimbrelError_refcon = 0;
NimbrelErrorProc gNimbrelError_proc = nullptr;
pthread_mutex_t gNimbrelError_ExclusiveAccessMutex;
std::mutex gConstructMutex; // makes the first-use initialisation itself safe

void reportStatus(int status, int line)
{
    if (status != 0)
        std::printf("%s:%u: failed assertion `%s'\n", "UDFBuilder/Utilities/NimbrelErrorHandler", unsigned(line),
                    "status == noErr");
}

} // namespace

void NimbrelError_Construct()
{
    std::lock_guard lock(gConstructMutex);
    if (gNimbrelError_isinitialized)
        return;
    gNimbrelError_HandlerErr = 0;
    gNimbrelError_alreadySetError = false;
    gNimbrelError_proc = nullptr;
    gNimbrelError_refcon = 0;
    reportStatus(pthread_mutex_init(&gNimbrelError_ExclusiveAccessMutex, nullptr), __LINE__);
    gNimbrelError_isinitialized = true;
}

void NimbrelError_Destruct()
{
    std::lock_guard lock(gConstructMutex);
    if (!gNimbrelError_isinitialized)
        return;
    gNimbrelError_isinitialized = false;
    reportStatus(pthread_mutex_destroy(&gNimbrelError_ExclusiveAccessMutex), __LINE__);
}

void NimbrelError_Reset()
{
    NimbrelError_Construct();
    StMutexLocker lock(&gNimbrelError_ExclusiveAccessMutex);
    gNimbrelError_HandlerErr = 0;
}

void NimbrelError_SetError(long error)
{
    NimbrelError_Construct();
    // Checked before the lock: a call from inside the callback returns instead of deadlocking.
    if (gNimbrelError_alreadySetError)
        return;
    pthread_mutex_lock(&gNimbrelError_ExclusiveAccessMutex);
    gNimbrelError_alreadySetError = true;
    if (gNimbrelError_HandlerErr == 0)
        gNimbrelError_HandlerErr = error;
    try {
        if (gNimbrelError_proc)
            gNimbrelError_proc(gNimbrelError_refcon);
    } catch (...) {
        gNimbrelError_alreadySetError = false;
        pthread_mutex_unlock(&gNimbrelError_ExclusiveAccessMutex);
        throw;
    }
    gNimbrelError_alreadySetError = false;
    pthread_mutex_unlock(&gNimbrelError_ExclusiveAccessMutex);
}

long NimbrelError_GetError()
{
    return gNimbrelError_HandlerErr;
}

void NimbrelError_SetErrorCallbackProc(NimbrelErrorProc proc, long refcon)
{
    gNimbrelError_proc = proc;
    gNimbrelError_refcon = refcon;
}

unsigned char* NimbrelError_GetErrorPString(unsigned char* out, bool tape)
{
    out[0] = 0;
    const long error = NimbrelError_GetError();
    if (error != 0 && (error & 0xFF) == 0xEE)
        AddError(out, int16_t((error >> 8) & 0xFF), int16_t((error >> 16) & 0xFF), int16_t((uint32_t(error) >> 24) & 0xFF),
                 tape ? kTapeErrorTableId : kRecorderErrorTableId);
    else
        GetErrorDescription(int32_t(error), out);
    return out;
}

QString NimbrelError_GetErrorString(bool tape)
{
    unsigned char text[256];
    NimbrelError_GetErrorPString(text, tape);
    return QString::fromLatin1(reinterpret_cast<const char*>(text + 1), text[0]);
}

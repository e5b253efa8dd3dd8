#include "UDFBridge/UDFParameter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

char CUDFParameter::ms_buffer[256];

namespace {

// The default ISO 9660 application text: 67 characters.
const char kDefaultApplicationIdentifier[] = "VANTARO UDF BRIDGE IMAGE BUILDER (C) 2003-2007 TOVARIN SOFTWARE INC";
static_assert(sizeof(kDefaultApplicationIdentifier) == 68, "the application text has 67 characters");
// "*" and the company name: 21 characters.
const char kImplementationName[] = "*Tovarin Software Inc";
static_assert(sizeof(kImplementationName) == 22, "the implementation name has 21 characters");

const char kUDFAllowed[] = "!#$%&'()-.0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ^_`{}~";

long long Seconds1904Now()
{
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    return (long long)now + local.tm_gmtoff + 2082844800LL;
}

} // namespace

void EntityID::Store(uint8_t* out) const
{
    out[0] = flags;
    std::memcpy(out + 1, identifier, 23);
    std::memcpy(out + 24, identifierSuffix, 8);
}

UDFWriterParams::UDFWriterParams() : recordingDate(Seconds1904Now())
{
    creation.seconds = modification.seconds = expiration.seconds = effective.seconds = recordingDate;
}

CUDFParameter::CUDFParameter() { Init(); }

CUDFParameter::CUDFParameter(const char* name)
{
    Init();
    SetVolumeIdentifier_char(name);
}

CUDFParameter::CUDFParameter(const char* name, long time)
{
    Init();
    SetVolumeIdentifier_char(name);
    CRecordingDate::SetRecordingDateAndTime(time);
}

CUDFParameter::CUDFParameter(long time)
{
    Init();
    CRecordingDate::SetRecordingDateAndTime(time);
}

CUDFParameter::CUDFParameter(UDFWriterParams* params)
{
    Init();
    if (params)
        Assign(*params);
}

void CUDFParameter::Init()
{
    CRecordingDate::DeleteRecordingDate();
    std::memset(mVolumeIdentifier, 0, sizeof mVolumeIdentifier);
    std::memset(mLVInfo, 0, sizeof mLVInfo);
    std::memset(mPublisher, 0, sizeof mPublisher);
    std::memset(mDataPreparer, 0, sizeof mDataPreparer);
    std::memset(mShortApplication, 0, sizeof mShortApplication);
    std::memset(mCopyrightFile, 0, sizeof mCopyrightFile);
    std::memset(mAbstractFile, 0, sizeof mAbstractFile);
    std::memset(mBibliographicFile, 0, sizeof mBibliographicFile);
    SetText(mApplication, 128, kDefaultApplicationIdentifier);
    mCreation = mModification = mExpiration = mEffective = TimeValueToTimestamp(0);
    mImplementationID = EntityID();
    std::memcpy(mImplementationID.identifier, kImplementationName, 21);
    std::srand(unsigned(std::time(nullptr)));
    mUniqueID = uint32_t(std::rand());
    mCMI = CopyrightManagementInformation();
    mUDF250 = false;
}

CUDFParameter& CUDFParameter::Assign(const UDFWriterParams& p)
{
    SetVolumeIdentifier_string(p.volumeIdentifier);
    SetLVInfo1_string(p.lvInfo1);
    SetLVInfo2_string(p.lvInfo2);
    SetLVInfo3_string(p.lvInfo3);
    SetPublisherIdentifier(p.publisherIdentifier);
    SetDataPreparerIdentifier(p.dataPreparerIdentifier);
    SetApplicationIdentifier(p.applicationIdentifier);
    SetCopyrightFileIdentifier(p.copyrightFileIdentifier);
    SetAbstractFileIdentifier(p.abstractFileIdentifier);
    SetBibliographicFileIdentfier(p.bibliographicFileIdentifier);
    CRecordingDate::SetRecordingDateAndTime(p.recordingDate, p.recordingTimezone);
    SetVolumeCreationDateAndTime(p.creation.seconds, p.creation.timezone, p.creation.set);
    SetVolumeModificationDateAndTime(p.modification.seconds, p.modification.timezone, p.modification.set);
    SetVolumeExpirationDateAndTime(p.expiration.seconds, p.expiration.timezone, p.expiration.set);
    SetVolumeEffectiveDateAndTime(p.effective.seconds, p.effective.timezone, p.effective.set);
    SetCopyrightManagementInformation(p.cgmsKind, p.protection, p.copyKind);
    return *this;
}

// ---- setters ----

void CUDFParameter::SetText(char* field, size_t characters, const char* text)
{
    std::memset(field, 0, characters);
    if (text)
        std::strncpy(field, text, characters);
}

void CUDFParameter::SetDString(uint8_t* field, const char* text)
{
    std::memset(field, 0, 36);
    size_t n = text ? std::strlen(text) : 0;
    if (n > 34)
        n = 34;
    if (n == 0)
        return;
    field[0] = 8;
    std::memcpy(field + 1, text, n);
    field[35] = uint8_t(n + 1);
}

void CUDFParameter::CopyCFStr2CStrBuff(const std::string& text, char* destination, size_t count)
{
    if (!destination || count == 0)
        return;
    std::memset(destination, 0, count);
    std::memcpy(destination, text.data(), text.size() < count ? text.size() : count);
}

namespace {
// The standard-string setters go through the shared buffer, keeping its last byte a terminator.
const char* ThroughBuffer(char* buffer, const std::string& text)
{
    CUDFParameter::CopyCFStr2CStrBuff(text, buffer, 255);
    buffer[255] = 0;
    return buffer;
}
} // namespace

void CUDFParameter::SetVolumeIdentifier_char(const char* text) { SetText(mVolumeIdentifier, 128, text); }
void CUDFParameter::SetVolumeIdentifier_string(const std::string& t) { SetVolumeIdentifier_char(ThroughBuffer(ms_buffer, t)); }
void CUDFParameter::SetLVInfo1_dstring(const char* text) { SetDString(mLVInfo[0], text); }
void CUDFParameter::SetLVInfo2_dstring(const char* text) { SetDString(mLVInfo[1], text); }
void CUDFParameter::SetLVInfo3_dstring(const char* text) { SetDString(mLVInfo[2], text); }
void CUDFParameter::SetLVInfo1_string(const std::string& t) { SetLVInfo1_dstring(ThroughBuffer(ms_buffer, t)); }
void CUDFParameter::SetLVInfo2_string(const std::string& t) { SetLVInfo2_dstring(ThroughBuffer(ms_buffer, t)); }
void CUDFParameter::SetLVInfo3_string(const std::string& t) { SetLVInfo3_dstring(ThroughBuffer(ms_buffer, t)); }
void CUDFParameter::SetPublisherIdentifier(const char* text) { SetText(mPublisher, 128, text); }
void CUDFParameter::SetPublisherIdentifier(const std::string& t) { SetPublisherIdentifier(ThroughBuffer(ms_buffer, t)); }
void CUDFParameter::SetDataPreparerIdentifier(const char* text) { SetText(mDataPreparer, 128, text); }
void CUDFParameter::SetDataPreparerIdentifier(const std::string& t) { SetDataPreparerIdentifier(ThroughBuffer(ms_buffer, t)); }
void CUDFParameter::SetApplicationIdentifier(const char* text) { SetText(mApplication, 128, text); }
void CUDFParameter::SetApplicationIdentifier(const std::string& t) { SetApplicationIdentifier(ThroughBuffer(ms_buffer, t)); }
void CUDFParameter::SetApplicationIdentifier_shortRef(const char* text) { SetText(mShortApplication, 31, text); }
void CUDFParameter::SetCopyrightFileIdentifier(const char* text) { SetText(mCopyrightFile, 37, text); }
void CUDFParameter::SetCopyrightFileIdentifier(const std::string& t) { SetCopyrightFileIdentifier(ThroughBuffer(ms_buffer, t)); }
void CUDFParameter::SetAbstractFileIdentifier(const char* text) { SetText(mAbstractFile, 37, text); }
void CUDFParameter::SetAbstractFileIdentifier(const std::string& t) { SetAbstractFileIdentifier(ThroughBuffer(ms_buffer, t)); }
void CUDFParameter::SetBibliographicFileIdentfier(const char* text) { SetText(mBibliographicFile, 37, text); }
void CUDFParameter::SetBibliographicFileIdentfier(const std::string& t) { SetBibliographicFileIdentfier(ThroughBuffer(ms_buffer, t)); }

timestamp CUDFParameter::TimeValueToTimestamp(long t)
{
    timestamp ts;
    if (t == 0) {
        ts.typeAndTimezone = uint16_t(CRecordingDate::GetTimezone() - 4096);
        return ts;
    }
    time_t value = time_t(t);
    struct tm parts;
    gmtime_r(&value, &parts);
    ts.SetCalendar(parts);
    ts.typeAndTimezone = uint16_t(CRecordingDate::GetTimezone() + 4096);
    return ts;
}

timestamp CUDFParameter::DateFrom1904(long long seconds, short zone, bool set)
{
    if (!set)
        return TimeValueToTimestamp(0);
    timestamp ts;
    CRecordingDate::LongDateRec2Timestamp(seconds, zone, &ts);
    return ts;
}

void CUDFParameter::SetVolumeCreationDateAndTime(long long s, short zone, bool set) { mCreation = DateFrom1904(s, zone, set); }
void CUDFParameter::SetVolumeModificationDateAndTime(long long s, short zone, bool set) { mModification = DateFrom1904(s, zone, set); }
void CUDFParameter::SetVolumeExpirationDateAndTime(long long s, short zone, bool set) { mExpiration = DateFrom1904(s, zone, set); }
void CUDFParameter::SetVolumeEffectiveDateAndTime(long long s, short zone, bool set) { mEffective = DateFrom1904(s, zone, set); }

void CUDFParameter::SetCopyrightManagementInformation(uint8_t cgms, uint8_t copyrighted, uint8_t css)
{
    mCMI = CopyrightManagementInformation();
    mCMI.bytes[0] = uint8_t((cgms & 3) << 4 | (copyrighted & 1) << 7);
    mCMI.bytes[2] = css;
}

void CUDFParameter::SetCopyrightManagementInformation(UDFWriterParams::ECGMSKind kind,
                                                      UDFWriterParams::ECGMSProtection protection,
                                                      UDFWriterParams::ECGMSCopyKind copyKind)
{
    SetCopyrightManagementInformation(uint8_t(kind - 1), protection == 2 ? 1 : 0, uint8_t(copyKind - 1));
}

// ---- getters ----

void CUDFParameter::BlankPadded(const char* text, char* out, size_t size)
{
    size_t n = std::strlen(text);
    if (n < size) {
        std::memset(out, ' ', size);
        std::memcpy(out, text, n);
    } else {
        std::memcpy(out, text, size);
    }
}

void CUDFParameter::GetVolumeIdentifier_char(char* out, size_t size) const { BlankPadded(mVolumeIdentifier, out, size); }

void CUDFParameter::GetVolumeIdentifierISO_char(char* out, size_t size) const
{
    size_t n = std::strlen(mVolumeIdentifier);
    size_t copied = n < size ? n : size;
    BlankPadded(mVolumeIdentifier, out, size);
    for (size_t i = 0; i < copied; ++i) {
        char c = out[i];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_'))
            out[i] = '_';
    }
}

void CUDFParameter::GetVolumeIdentifier_dstring(char* out, size_t size) const
{
    if (size < 2)
        return;
    size_t n = std::strlen(mVolumeIdentifier);
    if (n > size - 2)
        n = size - 2;
    else
        std::memset(out, 0, size);
    out[0] = n ? 8 : 0;
    std::memcpy(out + 1, mVolumeIdentifier, n);
    out[size - 1] = char(n + 1);
}

void CUDFParameter::GetVolumeIdentifierUDF_dstring(char* out, size_t size) const
{
    GetVolumeIdentifier_dstring(out, size);
    size_t n = uint8_t(out[size - 1]) - 1;
    for (size_t i = 1; i <= n; ++i) {
        char c = out[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
        if (!std::strchr(kUDFAllowed, c) || c == 0)
            c = '_';
        out[i] = c;
    }
}

void CUDFParameter::GetLVInfo(const uint8_t* stored, char* out, size_t size)
{
    if (size == 0)
        return;
    if (size == 36) {
        std::memcpy(out, stored, 36);
        return;
    }
    std::memset(out, 0, size);
    size_t stringBytes = stored[35]; // compression ID and characters
    size_t n = stringBytes < size - 1 ? stringBytes : size - 1;
    std::memcpy(out, stored, n);
    out[size - 1] = char(n);
}

void CUDFParameter::ISODate(const timestamp& date, bool creation, char* out, size_t size)
{
    timestamp d = date;
    bool notSet = d.typeAndTimezone > 0xEFFF;
    if (notSet && creation)
        d = CRecordingDate::GetRecordingDateAndTime();
    char digits[64];
    if (notSet && !creation) {
        std::strcpy(digits, "0000000000000000");
        d = timestamp();
        d.typeAndTimezone = 0x801;
    } else {
        int n = std::snprintf(digits, sizeof digits, "%04u%02u%02u%02u%02u%02u%02u", unsigned(d.year),
                              unsigned(d.month), unsigned(d.day), unsigned(d.hour), unsigned(d.minute),
                              unsigned(d.second), 0u);
        if (n != 16)
            std::strcpy(digits, "2001010112000000");
    }
    if (size > 16)
        std::memset(out, 0, size);
    std::memcpy(out, digits, size < 16 ? size : 16);
    if (size > 16) {
        int minutes = TimezoneMinutes(d.typeAndTimezone);
        out[16] = (d.typeAndTimezone & 0xFFF) == kTimezoneNotSpecified ? 0 : char(minutes / 15);
    }
}

void CUDFParameter::GetVolumeCreationDateAndTime(char* out, size_t size) const { ISODate(mCreation, true, out, size); }

timestamp LongToTimestamp(uint32_t secondsSince1904)
{
    timestamp ts;
    time_t t = time_t((long long)secondsSince1904 - 2082844800LL);
    struct tm parts;
    gmtime_r(&t, &parts); // the seconds already count local time
    ts.SetCalendar(parts);
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    int zone = int(local.tm_gmtoff / 60);
    ts.typeAndTimezone = uint16_t(0x1000 | (uint16_t(zone) & 0xFFF));
    return ts;
}

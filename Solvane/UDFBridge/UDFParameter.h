// The volume-level values of one disc image (volume name, identifiers, dates, implementation
// identifier, unique ID, copyright management information, UDF 1.02 / 2.50 switch), handed to each
// descriptor in the form its field needs.
#pragma once

#include "Support/RecordingDate.h"

#include <cstdint>
#include <string>

// ECMA-167 regid: flags, 23-byte identifier, 8-byte suffix.
struct EntityID {
    uint8_t flags = 0;
    char identifier[23] = {};
    uint8_t identifierSuffix[8] = {};

    void Store(uint8_t* out) const;
};

// Byte 0: bit 7 copyrighted material, bits 5-4 CGMS; byte 1 data structure type; bytes 2-5 protection.
struct CopyrightManagementInformation {
    uint8_t bytes[6] = {};
};

class UDFWriterParams {
public:
    enum ECGMSKind : int32_t { kCGMSPermitted = 1, kCGMSOneGeneration = 3, kCGMSNoCopying = 4 };
    enum ECGMSProtection : int32_t { kNotCopyrighted = 1, kCopyrighted = 2 };
    enum ECGMSCopyKind : int32_t { kNoCSS = 1, kCSS = 2 };

    UDFWriterParams();
    virtual ~UDFWriterParams() = default;

    std::string volumeIdentifier, lvInfo1, lvInfo2, lvInfo3, publisherIdentifier, dataPreparerIdentifier,
        applicationIdentifier, copyrightFileIdentifier, abstractFileIdentifier, bibliographicFileIdentifier;
    long long recordingDate;   // seconds since 1904-01-01, local time
    short recordingTimezone = 1;
    struct Date {
        bool set = false;
        long long seconds = 0;
        short timezone = 1;
    };
    Date creation, modification, expiration, effective;
    ECGMSKind cgmsKind = kCGMSPermitted;
    ECGMSProtection protection = kNotCopyrighted;
    ECGMSCopyKind copyKind = kNoCSS;
};

class CUDFParameter {
public:
    CUDFParameter();
    explicit CUDFParameter(const char* name);
    CUDFParameter(const char* name, long time);
    explicit CUDFParameter(long time);
    explicit CUDFParameter(UDFWriterParams* params);
    virtual ~CUDFParameter() = default;

    CUDFParameter& Assign(const UDFWriterParams& params);
    void Init();

    void SetVolumeIdentifier_char(const char* text);
    void SetVolumeIdentifier_string(const std::string& text);
    void SetLVInfo1_dstring(const char* text);
    void SetLVInfo2_dstring(const char* text);
    void SetLVInfo3_dstring(const char* text);
    void SetLVInfo1_string(const std::string& text);
    void SetLVInfo2_string(const std::string& text);
    void SetLVInfo3_string(const std::string& text);
    void SetPublisherIdentifier(const char* text);
    void SetPublisherIdentifier(const std::string& text);
    void SetDataPreparerIdentifier(const char* text);
    void SetDataPreparerIdentifier(const std::string& text);
    void SetApplicationIdentifier(const char* text);
    void SetApplicationIdentifier(const std::string& text);
    void SetApplicationIdentifier_shortRef(const char* text);
    void SetCopyrightFileIdentifier(const char* text);
    void SetCopyrightFileIdentifier(const std::string& text);
    void SetAbstractFileIdentifier(const char* text);
    void SetAbstractFileIdentifier(const std::string& text);
    void SetBibliographicFileIdentfier(const char* text);
    void SetBibliographicFileIdentfier(const std::string& text);

    void SetVolumeCreationDateAndTime(const timestamp& date) { mCreation = date; }
    void SetVolumeCreationDateAndTime(long secondsSince1970) { mCreation = TimeValueToTimestamp(secondsSince1970); }
    void SetVolumeCreationDateAndTime(long long seconds1904, short zone, bool set);
    void SetVolumeModificationDateAndTime(const timestamp& date) { mModification = date; }
    void SetVolumeModificationDateAndTime(long t) { mModification = TimeValueToTimestamp(t); }
    void SetVolumeModificationDateAndTime(long long seconds1904, short zone, bool set);
    void SetVolumeExpirationDateAndTime(const timestamp& date) { mExpiration = date; }
    void SetVolumeExpirationDateAndTime(long t) { mExpiration = TimeValueToTimestamp(t); }
    void SetVolumeExpirationDateAndTime(long long seconds1904, short zone, bool set);
    void SetVolumeEffectiveDateAndTime(const timestamp& date) { mEffective = date; }
    void SetVolumeEffectiveDateAndTime(long t) { mEffective = TimeValueToTimestamp(t); }
    void SetVolumeEffectiveDateAndTime(long long seconds1904, short zone, bool set);

    void SetUniqueID(uint32_t id) { mUniqueID = id; }
    void SetCopyrightManagementInformation(const CopyrightManagementInformation& info) { mCMI = info; }
    void SetCopyrightManagementInformation(uint8_t cgms, uint8_t copyrighted, uint8_t css);
    void SetCopyrightManagementInformation(UDFWriterParams::ECGMSKind kind, UDFWriterParams::ECGMSProtection protection,
                                           UDFWriterParams::ECGMSCopyKind copyKind);
    void SetUDF250Flag(bool flag) { mUDF250 = flag; }
    bool GetUDF250Flag() const { return mUDF250; }

    // None of the getters writes a terminating zero.
    void GetVolumeIdentifier_char(char* out, size_t size) const;
    void GetVolumeIdentifierISO_char(char* out, size_t size) const;
    void GetVolumeIdentifier_dstring(char* out, size_t size) const;
    void GetVolumeIdentifierUDF_dstring(char* out, size_t size) const;
    void GetLVInfo1_dstring(char* out, size_t size) const { GetLVInfo(mLVInfo[0], out, size); }
    void GetLVInfo2_dstring(char* out, size_t size) const { GetLVInfo(mLVInfo[1], out, size); }
    void GetLVInfo3_dstring(char* out, size_t size) const { GetLVInfo(mLVInfo[2], out, size); }
    void GetPublisherIdentifier(char* out, size_t size) const { BlankPadded(mPublisher, out, size); }
    void GetDataPreparerIdentifier(char* out, size_t size) const { BlankPadded(mDataPreparer, out, size); }
    void GetApplicationIdentifier(char* out, size_t size) const { BlankPadded(mApplication, out, size); }
    void GetApplicationIdentifier_shortRef(char* out, size_t size) const { BlankPadded(mShortApplication, out, size); }
    void GetCopyrightFileIdentifier(char* out, size_t size) const { BlankPadded(mCopyrightFile, out, size); }
    void GetAbstractFileIdentifier(char* out, size_t size) const { BlankPadded(mAbstractFile, out, size); }
    void GetBibliographicFileIdentfier(char* out, size_t size) const { BlankPadded(mBibliographicFile, out, size); }
    void GetVolumeCreationDateAndTime(char* out, size_t size) const;
    void GetVolumeModificationDateAndTime(char* out, size_t size) const { ISODate(mModification, false, out, size); }
    void GetVolumeExpirationDateAndTime(char* out, size_t size) const { ISODate(mExpiration, false, out, size); }
    void GetVolumeEffectiveDateAndTime(char* out, size_t size) const { ISODate(mEffective, false, out, size); }
    void GetImplementationIdentifier(EntityID& out) const { out = mImplementationID; }
    void GetUniqueID(uint64_t& out) const { out = mUniqueID; }
    void GetCopyrightManagementInformation(CopyrightManagementInformation& out) const { out = mCMI; }

    static void CopyCFStr2CStrBuff(const std::string& text, char* destination, size_t count);

private:
    static timestamp TimeValueToTimestamp(long t);
    static timestamp DateFrom1904(long long seconds, short zone, bool set);
    static void SetText(char* field, size_t characters, const char* text);
    static void SetDString(uint8_t* field, const char* text);
    static void BlankPadded(const char* text, char* out, size_t size);
    static void GetLVInfo(const uint8_t* stored, char* out, size_t size);
    static void ISODate(const timestamp& date, bool creation, char* out, size_t size);

    char mVolumeIdentifier[129] = {};
    uint8_t mLVInfo[3][36] = {};
    char mPublisher[129] = {};
    char mDataPreparer[129] = {};
    char mApplication[129] = {};
    char mShortApplication[32] = {};
    char mCopyrightFile[38] = {};
    char mAbstractFile[38] = {};
    char mBibliographicFile[38] = {};
    timestamp mCreation, mModification, mExpiration, mEffective;
    EntityID mImplementationID;
    uint64_t mUniqueID = 0;
    CopyrightManagementInformation mCMI;
    bool mUDF250 = false;

    static char ms_buffer[256];
};

// The ECMA-167 timestamp of a count of seconds since 1904-01-01 00:00:00 local time.
timestamp LongToTimestamp(uint32_t secondsSince1904);

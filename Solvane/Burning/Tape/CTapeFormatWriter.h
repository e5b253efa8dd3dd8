// The writers of tape masters for replication: DDP 2.00, CMF 1.00 and DDP 2.10. A writer puts the
// volume label and every small file that precedes the disc image on a sequential-access device
// (labels, tape marks and records), leaves the image file open for the job to stream into, and ends
// the volume. The same CMF writer fills Buffer Zone 1 through a device that writes into memory.
//
// Record layouts of the identifier, map and VOB location files are in CTapeMasterFiles.cpp.
#pragma once

#include "Burning/Devices/CDevice.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CANSITape;
class CHardOutputJob;
class CSequentialAccessDevice;
class CVOBLayout;

// The names of the files of a master, as counted strings.
namespace TapeFileName {
inline constexpr unsigned char kDDPID[] = "\x05" "DDPID";
inline constexpr unsigned char kControl[] = "\x0B" "CONTROL.DAT";
inline constexpr unsigned char kMain[] = "\x08" "MAIN.DAT";
inline constexpr unsigned char kImage[] = "\x09" "IMAGE.DAT";
inline constexpr unsigned char kDDVID[] = "\x09" "DDVID.DAT";
inline constexpr unsigned char kVOBTBL[] = "\x0A" "VOBTBL.DAT";
inline constexpr unsigned char kVOBTABLE[] = "\x0C" "VOBTABLE.DAT";
} // namespace TapeFileName

class CFormatWriter {
public:
    virtual ~CFormatWriter();
};

class CTapeFormatWriter : public CFormatWriter {
public:
    enum EFilePart : int32_t {
        kFileOpen = 0,  // labels, tape mark, the writer's own content
        kFileWhole = 1, // open and close
        kFileClose = 2, // tape mark, trailer labels, tape mark
    };

    static constexpr size_t kPhysInfoLength = 33;
    static constexpr uint32_t kDataStartSector = 0x030000;

    CTapeFormatWriter(CSequentialAccessDevice* device, CHardOutputJob* job, int32_t imageRecordSize,
                      int32_t imageBlockSize);
    ~CTapeFormatWriter() override;
    CTapeFormatWriter(const CTapeFormatWriter&) = delete;
    CTapeFormatWriter& operator=(const CTapeFormatWriter&) = delete;

    // The writer for the job's tape format (its format code).
    static std::unique_ptr<CTapeFormatWriter> CreateFormatWriter(CSequentialAccessDevice* device,
                                                                 CHardOutputJob* job, int32_t imageRecordSize,
                                                                 int32_t imageBlockSize);

    virtual void WriteVolumeHeader(const std::string& reelID, const std::string& ownerID) = 0;
    virtual void WriteVolumeFooter() = 0;
    virtual int32_t GetImageOutputRecordsize() { return mImageRecordSize; }
    virtual int32_t GetImageOutputBlocksize() { return mImageBlockSize; }
    // No format puts a header block before the image data.
    virtual void GetImageHeaderBlockBytes(void*, long& count) { count = 0; }

    CSequentialAccessDevice* GetDevice() const { return mDevice; }
    CHardOutputJob* GetJob() const { return mJob; }
    CANSITape* GetLabels() const { return mLabels.get(); }

    // The physical format information of the job's current layer, as a writer on a device of that
    // class id records it.
    static void IPhysInfo(CHardOutputJob* job, EFormatterDeviceType deviceClass, uint8_t out[kPhysInfoLength]);

    // One tape file: its labels and marks around the content that WriteSelf supplies.
    class CFileWriter {
    public:
        explicit CFileWriter(CTapeFormatWriter* formatWriter) : mFormatWriter(formatWriter) {}
        virtual ~CFileWriter();
        // name: a counted string.
        virtual void WriteFile(EFilePart part, const unsigned char* name, long recordLength, long blockLength,
                               bool fixed, long extra);
        virtual void WriteSelf(EFilePart part, long recordLength, long blockLength, bool fixed, long extra) = 0;

    protected:
        CSequentialAccessDevice* Device() const { return mFormatWriter->mDevice; }
        CHardOutputJob* Job() const { return mFormatWriter->mJob; }
        CTapeFormatWriter* mFormatWriter;
    };

    // CONTROL.DAT: the physical format information, behind 6-byte headers in 2054-byte records.
    class CControlDATWriter : public CFileWriter {
    public:
        using CFileWriter::CFileWriter;
        void WriteSelf(EFilePart part, long recordLength, long blockLength, bool fixed, long extra) override;
    };

    // The image file: only its block size is set here; the job streams the data.
    class CImageDATWriter : public CFileWriter {
    public:
        using CFileWriter::CFileWriter;
        void WriteSelf(EFilePart part, long recordLength, long blockLength, bool fixed, long extra) override;
    };

protected:
    // VOL1 on a fresh set of labels.
    void BeginVolume(const std::string& reelID, const std::string& ownerID);
    // Opens the image file; the footer closes it.
    void OpenImageFile(const unsigned char* name);
    // Closes the image file, then one more tape mark: the tape ends in three.
    void EndVolume(const unsigned char* name);

    CSequentialAccessDevice* mDevice;
    CHardOutputJob* mJob;
    std::unique_ptr<CANSITape> mLabels;
    int32_t mImageRecordSize;
    int32_t mImageBlockSize;
};

// DDP 2.00: DDPID, CONTROL.DAT (2054/32864), MAIN.DAT.
class CTapeDDPFormatWriter : public CTapeFormatWriter {
public:
    using CTapeFormatWriter::CTapeFormatWriter;
    void WriteVolumeHeader(const std::string& reelID, const std::string& ownerID) override;
    void WriteVolumeFooter() override;

    using CImageDATWriter = CTapeFormatWriter::CImageDATWriter;

    class CDDPID_DATWriter : public CFileWriter {
    public:
        using CFileWriter::CFileWriter;
        void WriteSelf(EFilePart part, long recordLength, long blockLength, bool fixed, long extra) override;
    };
};

// CMF 1.00: DDVID.DAT, VOBTBL.DAT (scrambled discs only), CONTROL.DAT, IMAGE.DAT.
class CTapeCMFFormatWriter : public CTapeFormatWriter {
public:
    using CTapeFormatWriter::CTapeFormatWriter;
    void WriteVolumeHeader(const std::string& reelID, const std::string& ownerID) override;
    void WriteVolumeFooter() override;

    using CImageDATWriter = CTapeFormatWriter::CImageDATWriter;

    // The names of the identifier file and the VOB location table of this format (counted strings).
    virtual const unsigned char* IdentifierFileName() const;
    virtual const unsigned char* VOBTableFileName() const;
    // The writer of the identifier file of this format.
    virtual std::unique_ptr<CFileWriter> NewIdentifierWriter();

    class CDDVID_DATWriter : public CFileWriter {
    public:
        explicit CDDVID_DATWriter(CTapeCMFFormatWriter* formatWriter)
            : CFileWriter(formatWriter), mCMFWriter(formatWriter)
        {
        }
        void WriteSelf(EFilePart part, long recordLength, long blockLength, bool fixed, long extra) override;

    protected:
        // Fills the 128-byte identifier record.
        virtual void IDDVID(uint8_t* record);
        CTapeCMFFormatWriter* mCMFWriter;
    };

    class CVOBLocationTableWriter : public CFileWriter {
    public:
        using CFileWriter::CFileWriter;
        void WriteSelf(EFilePart part, long recordLength, long blockLength, bool fixed, long extra) override;
    };
};

// DDP 2.10: the CMF layout under DDP names (DDPID, VOBTABLE.DAT, CONTROL.DAT, IMAGE.DAT).
class CTapeDDP_210_FormatWriter : public CTapeCMFFormatWriter {
public:
    using CTapeCMFFormatWriter::CTapeCMFFormatWriter;
    const unsigned char* IdentifierFileName() const override;
    const unsigned char* VOBTableFileName() const override;
    std::unique_ptr<CFileWriter> NewIdentifierWriter() override;

    class CDDPIDWriter : public CTapeCMFFormatWriter::CDDVID_DATWriter {
    public:
        using CDDVID_DATWriter::CDDVID_DATWriter;

    protected:
        void IDDVID(uint8_t* record) override;
    };
};

// The VOB-array groups of the layout that lie in the sectors [first, first + count), clipped to them;
// shared by the location table and the length its map records.
struct tVOBLocation {
    int32_t titleSet = 0;
    uint32_t firstSector = 0;
    uint32_t lastSector = 0;
};
std::vector<tVOBLocation> VOBLocationsOfLayer(const CVOBLayout* layout, uint32_t first, uint32_t count);

// The labels of a labelled tape: a volume label (VOL1) opens the tape, and each file on it is framed
// by two header labels (HDR1, HDR2) and two trailer labels (EOF1, EOF2), each one 80-byte block of
// ASCII. The tape masters write them; the tape reader reads them back and checks them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class CSequentialAccessDevice;

constexpr int32_t kBadTapeLabelErr = -123;

class CANSITape {
public:
    static constexpr long kLabelLength = 80;
    using Label = std::array<char, kLabelLength>;

    explicit CANSITape(CSequentialAccessDevice& device);
    virtual ~CANSITape();
    CANSITape(const CANSITape&) = delete;
    CANSITape& operator=(const CANSITape&) = delete;

    // Writing: VOL1; HDR1 and HDR2 of the next file (name: a counted string); EOF1 and EOF2 of it.
    void WriteTapeBegin(const std::string& volumeID, const std::string& ownerID);
    void WriteFileBegin(const unsigned char* name, long blockLength, long recordLength, bool fixed);
    void WriteFileEnd();
    void WriteTapeEnd();

    // Reading: each step raises kBadTapeLabelErr when the labels are not what they should be.
    void ReadTapeBegin(std::string& volumeID, std::string& ownerID);
    void ReadFileBegin(std::string& name, long& fileNumber, long& blockLength, long& recordLength, bool& fixed);
    void ReadFileEnd();
    void ReadTapeEnd() {}

    uint32_t GetFileCounter() const { return mFileCounter; }

    // The creation date of the header labels comes from the clock; tests may fix it (year 0: the clock).
    static void SetLabelDate(int year, int month);

private:
    struct FileLabels {
        Label hdr1, hdr2, eof1, eof2;
    };

    void WriteLabel(const Label& label);
    Label ReadLabel();

    CSequentialAccessDevice& mDevice;
    std::unique_ptr<FileLabels> mLabels; // the current file's, made on first use
    uint32_t mFileCounter = 0;
};

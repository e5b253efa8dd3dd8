#include "Burning/Tape/CANSITape.h"

#include "Burning/Devices/CSequentialAccessDevice.h"
#include "Support/LException.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>

namespace {

std::atomic<int> sFixedYear{0};
std::atomic<int> sFixedMonth{0};

void PutText(CANSITape::Label& label, size_t offset, size_t width, const std::string& text)
{
    size_t n = std::min(width, text.size());
    std::memcpy(label.data() + offset, text.data(), n);
    std::memset(label.data() + offset + n, ' ', width - n);
}

// Decimal digits with leading zeros; only as many low-order digits as the field holds.
void PutDigits(CANSITape::Label& label, size_t offset, size_t width, unsigned long value)
{
    for (size_t i = width; i-- > 0;) {
        label[offset + i] = char('0' + value % 10);
        value /= 10;
    }
}

long GetDigits(const CANSITape::Label& label, size_t offset, size_t width)
{
    long value = 0;
    for (size_t i = 0; i < width; ++i)
        value = value * 10 + (label[offset + i] - '0');
    return value;
}

std::string GetTrimmed(const CANSITape::Label& label, size_t offset, size_t width)
{
    std::string text(label.data() + offset, width);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

bool Begins(const CANSITape::Label& label, const char* id) { return std::memcmp(label.data(), id, 4) == 0; }

CANSITape::Label Blank()
{
    CANSITape::Label label;
    label.fill(' ');
    return label;
}

void LabelDate(int& year, int& month)
{
    year = sFixedYear;
    month = sFixedMonth;
    if (year > 0)
        return;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    year = local.tm_year + 1900;
    month = local.tm_mon + 1;
}

} // namespace

void CANSITape::SetLabelDate(int year, int month)
{
    sFixedYear = year;
    sFixedMonth = month;
}

CANSITape::CANSITape(CSequentialAccessDevice& device) : mDevice(device) {}

CANSITape::~CANSITape() = default;

void CANSITape::WriteLabel(const Label& label)
{
    mDevice.WriteBlock(kLabelLength, const_cast<char*>(label.data()), kLabelLength, true);
}

CANSITape::Label CANSITape::ReadLabel()
{
    mDevice.SetBlockSize(kLabelLength, true);
    Label label = Blank();
    long length = kLabelLength;
    eConditionFlags condition = mDevice.ReadBlock(length, label.data());
    // A tape mark or a short block where a label belongs is no label.
    if (condition != kCondNone || length != kLabelLength)
        throw LException(kBadTapeLabelErr);
    return label;
}

void CANSITape::WriteTapeBegin(const std::string& volumeID, const std::string& ownerID)
{
    mFileCounter = 0;
    Label vol1 = Blank();
    PutText(vol1, 0, 4, "VOL1");
    PutText(vol1, 4, 6, volumeID);
    PutText(vol1, 37, 14, ownerID);
    vol1[79] = '4';
    WriteLabel(vol1);
}

void CANSITape::WriteFileBegin(const unsigned char* name, long blockLength, long recordLength, bool fixed)
{
    if (!mLabels)
        mLabels = std::make_unique<FileLabels>();
    Label& hdr1 = mLabels->hdr1;
    hdr1 = Blank();
    PutText(hdr1, 0, 4, "HDR1");
    PutText(hdr1, 4, 17, "DVDMOVIE");
    PutText(hdr1, 21, 6, "DVD");
    PutDigits(hdr1, 31, 4, ++mFileCounter);
    PutText(hdr1, 35, 4, "0001");
    PutText(hdr1, 39, 2, "01");
    // The year's last two digits, then the month in four digits (the tape reader expects this form).
    int year = 0, month = 0;
    LabelDate(year, month);
    PutDigits(hdr1, 41, 2, unsigned(year));
    PutDigits(hdr1, 43, 4, unsigned(month));
    PutText(hdr1, 54, 6, "000000");
    PutText(hdr1, 4, 17, std::string(reinterpret_cast<const char*>(name + 1), name[0]));

    Label& hdr2 = mLabels->hdr2;
    hdr2 = Blank();
    PutText(hdr2, 0, 4, "HDR2");
    hdr2[4] = fixed ? 'F' : 'V';
    PutDigits(hdr2, 5, 5, (unsigned long)blockLength);
    PutDigits(hdr2, 10, 5, (unsigned long)recordLength);
    PutText(hdr2, 50, 2, "00");

    mLabels->eof1 = hdr1;
    PutText(mLabels->eof1, 0, 4, "EOF1");
    mLabels->eof2 = hdr2;
    PutText(mLabels->eof2, 0, 4, "EOF2");

    WriteLabel(hdr1);
    WriteLabel(hdr2);
}

void CANSITape::WriteFileEnd()
{
    // Trailer labels belong to a file that was begun.
    if (!mLabels)
        throw LException(kParamErr);
    WriteLabel(mLabels->eof1);
    WriteLabel(mLabels->eof2);
}

void CANSITape::WriteTapeEnd() { mLabels.reset(); }

void CANSITape::ReadTapeBegin(std::string& volumeID, std::string& ownerID)
{
    Label vol1 = ReadLabel();
    if (!Begins(vol1, "VOL1"))
        throw LException(kBadTapeLabelErr);
    volumeID = GetTrimmed(vol1, 4, 6);
    ownerID = GetTrimmed(vol1, 37, 14);
}

void CANSITape::ReadFileBegin(std::string& name, long& fileNumber, long& blockLength, long& recordLength,
                              bool& fixed)
{
    Label hdr1 = ReadLabel();
    Label hdr2 = ReadLabel();
    if (!Begins(hdr1, "HDR1") || std::memcmp(hdr1.data() + 21, "DVD   ", 6) != 0 || !Begins(hdr2, "HDR2"))
        throw LException(kBadTapeLabelErr);
    name = GetTrimmed(hdr1, 4, 17);
    fileNumber = GetDigits(hdr1, 31, 4);
    mFileCounter = uint32_t(fileNumber);
    blockLength = GetDigits(hdr2, 5, 5);
    recordLength = GetDigits(hdr2, 10, 5);
    fixed = hdr2[4] == 'F';
}

void CANSITape::ReadFileEnd()
{
    Label eof1 = ReadLabel();
    Label eof2 = ReadLabel();
    if (!Begins(eof1, "EOF1") || !Begins(eof2, "EOF2"))
        throw LException(kBadTapeLabelErr);
}

#include "Burning/Tape/DDPFormatConverter.h"

#include "AppVersion.h"
#include "UDFBridge/UI/FormatterDocumentRecord.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using Record = DDPFormatConverter::Record;

constexpr int kFailed = -1;
constexpr uint32_t kDDPFormatConverterDataStart = 0x30000;
constexpr uint32_t kHDControlSectors = 32;
constexpr size_t kCopyChunk = 65535;
constexpr size_t kSectorData = 2048;

Record Blanks()
{
    Record r;
    r.fill(' ');
    return r;
}

std::string Field(const Record& r, size_t offset, size_t length) { return std::string(r.data() + offset, length); }

void Put(Record& r, size_t offset, const std::string& text)
{
    std::memcpy(r.data() + offset, text.data(), std::min(text.size(), r.size() - offset));
}

std::string Format(const char* format, unsigned long long value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

bool IsType(const Record& entry, const char* type) { return entry[4] == type[0] && entry[5] == type[1]; }

// A file name taken from a map record names one file of the record's own folder, nothing else.
bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::string RecordName(const DDPFormatConverter::MY_FILE_IO& file, size_t index)
{
    return "map record " + std::to_string(index + 1) + " of " + file.path;
}

// 2048, 2054 or 2064 bytes by the sector mode character; 0 for any other.
uint32_t SectorSize(char mode)
{
    switch (mode) {
    case '0': return 2048;
    case '1': return 2054;
    case '6':
    case '7': return 2064;
    default: return 0;
    }
}

int LevelOf(const std::string& text)
{
    std::string upper(text);
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "DDP 2.00")
        return 2;
    if (upper == "DDP 2.10" || upper == "DDV 1.00" || upper == "DDV 1.01")
        return 3;
    if (upper == "DDP 2.20" || upper == "DDV 1.10" || upper == "DDV 1.11" || upper == "DDV 1.20")
        return 4;
    if (upper == "DDP 3.00")
        return 5;
    return 0;
}

int Fail(std::string& error, const std::string& text)
{
    if (error.empty())
        error = text;
    return kFailed;
}

bool CopyFile(const std::string& from, const std::string& to, size_t chunk, uint32_t padToChunks)
{
    std::ifstream in(from, std::ios::binary);
    if (!in)
        return false;
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    std::vector<char> buffer(chunk);
    uint32_t written = 0;
    while (in) {
        in.read(buffer.data(), std::streamsize(chunk));
        std::streamsize n = in.gcount();
        if (n <= 0)
            break;
        out.write(buffer.data(), n);
        ++written;
    }
    if (in.bad())
        return false;
    std::fill(buffer.begin(), buffer.end(), 0);
    for (; written < padToChunks; ++written)
        out.write(buffer.data(), std::streamsize(chunk));
    out.flush();
    return bool(out);
}

} // namespace

uint32_t DDPFormatConverter::DdpToVal(const char* text, size_t length, int base)
{
    uint32_t value = 0;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            continue; // blanks of a right-aligned number
        value = value * uint32_t(base) + uint32_t(digit);
    }
    return value;
}

std::string DDPFormatConverter::DdpMsDsitoStr(const Record& entry, int level)
{
    std::string name = Field(entry, level == 5 ? 45 : 74, 17);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

void DDPFormatConverter::BreakupPath(const std::string& path, std::string& folder, std::string& name,
                                     std::string& base, std::string& extension)
{
    size_t slash = path.size() > 1 ? path.find_last_of("/\\") : std::string::npos;
    if (slash == 0)
        slash = std::string::npos;
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.size() > 1 ? name.rfind('.') : std::string::npos;
    if (dot == 0)
        dot = std::string::npos;
    base = dot == std::string::npos ? name : name.substr(0, dot);
    extension = dot == std::string::npos ? std::string() : name.substr(dot);
}

int DDPFormatConverter::OpenDdpFile(MY_FILE_IO& file, std::string& error)
{
    std::string name, base, extension;
    BreakupPath(file.path, file.folder, name, base, extension);
    std::ifstream in(file.path, std::ios::binary);
    if (!in)
        return Fail(error, "cannot open " + file.path);
    if (!in.read(file.id.data(), kRecordLength))
        return Fail(error, "no identification record in " + file.path);
    file.level = LevelOf(Field(file.id, 0, 8));
    // A set already at 3.00, or of an unknown level, is not converted.
    if (file.level == 0 || file.level == 5)
        return Fail(error, file.path + " is at level \"" + Field(file.id, 0, 8) + "\"");
    if (Field(file.id, 87, 2) != "DV")
        return Fail(error, file.path + " is not a DVD master");
    file.layerNumber = file.id[92] - '0';
    file.direction = file.id[93];
    if (file.id[95] >= '1' && file.id[95] <= '5')
        return Fail(error, file.path + " is a scrambled master");

    Record entry;
    while (in.read(entry.data(), kRecordLength)) {
        if (Field(entry, 0, 4) != "VVVM")
            continue;
        if (file.map.size() == kMaxMapEntries)
            return Fail(error, file.path + " has more than 100 map records");
        file.map.push_back(entry);
        const size_t index = file.map.size() - 1;
        if (IsType(entry, "D0")) {
            std::memcpy(file.mainChars, entry.data() + 38, 4);
            file.mainLength = DdpToVal(entry.data() + 14, 8, 10);
            if (file.level == 5) {
                file.mainStart = DdpToVal(entry.data() + 22, 8, 16);
            } else {
                file.mainStart = DdpToVal(entry.data() + 22, 8, 10);
                if (file.layerNumber == 1 && file.direction == 'O')
                    file.mainStart ^= 0xFFFFFF;
            }
            file.mainSectorSize = SectorSize(entry[40]);
            if (file.mainSectorSize == 0)
                return Fail(error, RecordName(file, index) + " has an unknown sector mode");
        } else if (IsType(entry, "D2")) {
            file.controlLength = DdpToVal(entry.data() + 14, 8, 10);
            file.controlStart = DdpToVal(entry.data() + 22, 8, file.level == 5 ? 16 : 10);
            file.controlSectorSize = SectorSize(entry[40]);
            if (file.controlSectorSize == 0)
                return Fail(error, RecordName(file, index) + " has an unknown sector mode");
            std::string controlName = DdpMsDsitoStr(entry, file.level);
            if (!IsPlainFileName(controlName))
                return Fail(error, RecordName(file, index) + " names \"" + controlName +
                                       "\", which is not a file of its folder");
            std::ifstream control(file.folder + controlName, std::ios::binary);
            control.seekg(std::streamoff(file.controlSectorSize - kSectorData));
            char sector[kSectorData];
            if (!control || !control.read(sector, kSectorData))
                return Fail(error, "cannot read the control data " + file.folder + controlName);
            const auto b0 = static_cast<uint8_t>(sector[0]);
            const auto b1 = static_cast<uint8_t>(sector[1]);
            if (b0 >> 4 == 4)
                file.contentType = 2;
            else if (b0 >> 4 == 0)
                file.contentType = (b1 & 0x0F) == 3 ? 3 : 1;
        }
    }
    return 0;
}

int DDPFormatConverter::ValidateDDP(PARAM& param)
{
    if (int err = OpenDdpFile(param.first, param.error))
        return err;
    if (param.second.inUse)
        if (int err = OpenDdpFile(param.second, param.error))
            return err;
    if (!param.second.inUse) {
        param.layer0 = &param.first;
        param.layer1 = nullptr;
    } else {
        if (param.first.direction != param.second.direction)
            return Fail(param.error, "the layers disagree in their track path");
        const bool firstIsLayer0 = param.first.layerNumber == 0;
        param.layer0 = firstIsLayer0 ? &param.first : &param.second;
        param.layer1 = firstIsLayer0 ? &param.second : &param.first;
        if (std::memcmp(param.layer0->mainChars, param.layer1->mainChars, 4) != 0)
            return Fail(param.error, "the layers disagree in their main-data sector mode");
    }
    MY_FILE_IO& l0 = *param.layer0;
    // The main data never starts below the data area; below it the address would wrap.
    if (l0.mainStart < kDDPFormatConverterDataStart)
        return Fail(param.error, l0.path + " has its main data before the data area");
    l0.mainStartAddress = l0.mainStart - kDDPFormatConverterDataStart;
    if (param.layer1) {
        MY_FILE_IO& l1 = *param.layer1;
        l1.mainStartAddress = l0.mainLength;
        if (l0.direction == 'O' && uint64_t(l0.mainStart) + l0.mainLength != uint64_t(l1.mainStart ^ 0xFFFFFF) + 1)
            return Fail(param.error, "layer 1 does not start where layer 0 ends");
    }
    return 0;
}

void DDPFormatConverter::CopyDdpMs(const PARAM& param, int layer, Record& out, const Record& in, uint64_t size)
{
    out = Blanks();
    std::memcpy(out.data(), in.data(), 22);
    const bool hd = param.layer0 && param.layer0->contentType == 2;
    if (hd && IsType(in, "D2"))
        Put(out, 14, Format("%8llu", kHDControlSectors));
    if (IsType(in, "D0") || IsType(in, "D2")) {
        uint32_t start = DdpToVal(in.data() + 22, 8, 10);
        if (IsType(in, "D0") && layer == 1 && param.layer0 && param.layer0->direction == 'O')
            start ^= 0xFFFFFF;
        Put(out, 22, Format("%8llX", start));
    }
    std::memcpy(out.data() + 38, in.data() + 38, 4);
    out[44] = layer == 1 ? '1' : '0';
    Put(out, 62, Format("%12llu", size));
}

void DDPFormatConverter::AddDdpMs(MY_FILE_IO& output, const char* type, uint32_t pointer, uint32_t length,
                                  uint32_t start, const std::string& chars38, const std::string& char40,
                                  const std::string& char41, const std::string& char42, const std::string& char43,
                                  const std::string& char44, const std::string& fileName, uint64_t number)
{
    auto one = [](const std::string& text) { return text.empty() ? ' ' : text[0]; };
    Record r = Blanks();
    Put(r, 0, "VVVM");
    Put(r, 4, std::string(type, 2));
    Put(r, 6, pointer ? Format("%8llu", pointer) : std::string(8, ' '));
    Put(r, 14, length ? Format("%8llu", length) : std::string(8, ' '));
    Put(r, 22, start ? Format("%8llX", start) : std::string(8, ' '));
    char two[3] = {' ', ' ', 0};
    std::string first2 = chars38.substr(0, 2);
    std::memcpy(two + 2 - first2.size(), first2.data(), first2.size());
    Put(r, 38, two);
    r[40] = one(char40);
    r[41] = one(char41);
    r[42] = one(char42);
    r[43] = one(char43);
    r[44] = one(char44);
    std::string name = fileName.substr(0, 17);
    Put(r, 45, name + std::string(17 - name.size(), ' '));
    Put(r, 62, Format("%12llu", number));
    output.map.push_back(r);
}

int DDPFormatConverter::CopyNonImageFiles(PARAM& param, MY_FILE_IO& output, const MY_FILE_IO& input)
{
    const bool twoInputs = param.layer1 != nullptr;
    const int layer = &input == param.layer1 ? 1 : 0;
    const bool hd = param.layer0->contentType == 2;
    for (size_t i = 0; i < input.map.size(); ++i) {
        const Record& entry = input.map[i];
        if (IsType(entry, "D0"))
            continue; // the image files are moved, not copied
        const bool control = IsType(entry, "D2");
        if (control && layer == 1 && input.direction != 'I')
            continue;
        Record out;
        CopyDdpMs(param, layer, out, entry, 0);
        std::string name = DdpMsDsitoStr(entry, input.level);
        if (!IsPlainFileName(name))
            return Fail(param.error, RecordName(input, i) + " names \"" + name + "\", which is not a file of its folder");
        std::string newName = name;
        if (twoInputs) {
            std::string folder, leaf, base, extension;
            BreakupPath(name, folder, leaf, base, extension);
            newName = base + char('0' + layer) + extension;
        }
        if (newName.size() > 17)
            return Fail(param.error, RecordName(input, i) + ": \"" + newName + "\" is longer than 17 characters");
        Put(out, 45, newName + std::string(17 - newName.size(), ' '));
        const std::string from = input.folder + name;
        const std::string to = output.folder + newName;
        const bool copied = control ? CopyFile(from, to, input.controlSectorSize ? input.controlSectorSize : kSectorData,
                                               hd ? kHDControlSectors : 0)
                                    : CopyFile(from, to, kCopyChunk, 0);
        if (!copied)
            return Fail(param.error, "cannot copy " + from + " to " + to);
        output.map.push_back(out);
    }
    return 0;
}

std::string DDPFormatConverter::DiscInformation(const PARAM& param, int year, int month, int day, int hour,
                                                int minute, int second)
{
    const MY_FILE_IO& l0 = *param.layer0;
    char date[80];
    std::snprintf(date, sizeof date, "<DateTime Type=\"Created\">%04u-%02u-%02uT%02u:%02u:%02uZ</DateTime>",
                  unsigned(year), unsigned(month), unsigned(day), unsigned(hour), unsigned(minute), unsigned(second));
    auto layerElement = [](int n, const MY_FILE_IO& l) {
        return "<Layer Type=\"" + std::to_string(n) + "\"><StartAddress>" + std::to_string(l.mainStartAddress) +
               "</StartAddress><Length>" + std::to_string(l.mainLength) + "</Length></Layer>";
    };
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><DiscInformationFile><DiscInformation>";
    text += date;
    text += std::string("<NumberLayers>") + l0.id[91] + "</NumberLayers>";
    text += std::string("<LayerType>") + (l0.direction == 'O' ? "OTP" : "PTP") + "</LayerType>";
    text += layerElement(0, l0);
    if (param.layer1)
        text += layerElement(1, *param.layer1);
    text += "<BCA>10011104481200000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
            "000000000000000000000000000000000000000000000000000</BCA>";
    text += "<Title>HDDVDVIDEO</Title><Author>" + param.author + "</Author><CopyrightNotice>Unknown</CopyrightNotice>";
    text += param.cmf ? "<Abstract>CMF 2.00 HD DVD-Video file set</Abstract>"
                      : "<Abstract>DDP 3.00 HD DVD-Video file set</Abstract>";
    text += "<DID>00000001-0001-0001-0001-000000000001</DID></DiscInformation></DiscInformationFile>";
    return text;
}

int DDPFormatConverter::Process(const std::string& layer0Path, const std::string& layer1Path,
                                const std::string& outputFolder, bool cmf, const std::string& author,
                                std::string* errorText)
{
    PARAM param;
    param.first.inUse = true;
    param.first.path = layer0Path;
    if (!layer1Path.empty()) {
        param.second.inUse = true;
        param.second.path = layer1Path;
    }
    param.output.inUse = true;
    param.output.folder = outputFolder;
    if (param.output.folder.empty() || (param.output.folder.back() != '/' && param.output.folder.back() != '\\'))
        param.output.folder += '/';
    param.cmf = cmf;
    param.author = author.substr(0, 255);

    auto finish = [&](int code) {
        if (errorText)
            *errorText = param.error;
        return code;
    };
    if (int err = ValidateDDP(param))
        return finish(err);
    if (int err = CopyNonImageFiles(param, param.output, *param.layer0))
        return finish(err);
    if (param.layer1)
        if (int err = CopyNonImageFiles(param, param.output, *param.layer1))
            return finish(err);

    // The disc information file.
    const std::string infoPath = param.output.folder + "DISCINFO.XML";
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    const std::string info = DiscInformation(param, utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                                             utc.tm_min, utc.tm_sec);
    {
        std::ofstream out(infoPath, std::ios::binary | std::ios::trunc);
        out << info;
        out.close();
        if (!out) {
            std::printf("Problem writing to file %s\n", infoPath.c_str());
            return finish(Fail(param.error, "cannot write " + infoPath));
        }
    }
    AddDdpMs(param.output, "D7", 0, uint32_t(info.size()), 0, "", "", "", "", "", "", "DISCINFO.XML", 0);

    // The image entries.
    const MY_FILE_IO& l0 = *param.layer0;
    auto chars = [](const MY_FILE_IO& l) { return std::string(l.mainChars, 2); };
    AddDdpMs(param.output, "D0", 0, l0.mainLength, l0.mainStart, chars(l0), std::string(1, l0.mainChars[2]),
             std::string(1, l0.mainChars[3]), "", "", "0", param.layer1 ? "IMAGE0.DAT" : "IMAGE.DAT", 0);
    if (param.layer1) {
        const MY_FILE_IO& l1 = *param.layer1;
        AddDdpMs(param.output, "D0", 0, l1.mainLength, l1.mainStart, chars(l1), std::string(1, l1.mainChars[2]),
                 std::string(1, l1.mainChars[3]), "", "", "1", "IMAGE1.DAT", 0);
    }

    // The identification file.
    Record id = Blanks();
    Put(id, 0, cmf ? "CMF 2.00" : "DDP 3.00");
    std::memcpy(id.data() + 38, l0.id.data() + 38, 48);
    Put(id, 87, l0.contentType == 2 ? "HD" : "3X");
    id[89] = l0.id[89];
    id[90] = l0.id[90];
    id[91] = param.layer1 ? '2' : '1';
    id[92] = param.layer1 ? 'A' : '0';
    id[93] = l0.id[93];
    id[94] = l0.id[94];
    const std::string idPath = param.output.folder + (cmf ? "CMFID.DAT" : "DDPID");
    std::ofstream out(idPath, std::ios::binary | std::ios::trunc);
    if (!out)
        return finish(Fail(param.error, "cannot create " + idPath));
    out.write(id.data(), kRecordLength);
    for (const Record& r : param.output.map)
        out.write(r.data(), kRecordLength);
    out.close();
    if (!out)
        return finish(Fail(param.error, "cannot write " + idPath));
    return finish(0);
}

int DDPFormatConverter::Convert(uint32_t tapeFormat, const std::string& imageFolder, int layers,
                                std::string* errorText)
{
    if (imageFolder.empty() || (tapeFormat != FourCC("DDP3") && tapeFormat != FourCC("CMF2")))
        return 0;
    const bool cmf = tapeFormat == FourCC("CMF2");
    const std::string author = std::string(AppVersion::kProgramName) + " " + AppVersion::kProgramShortVersion;
    const fs::path folder(imageFolder);
    std::error_code ec;
    auto move = [&](const fs::path& from, const fs::path& to) {
        fs::rename(from, to, ec);
        if (ec && errorText)
            *errorText = "cannot move " + from.string() + " to " + to.string() + ": " + ec.message();
        return !ec;
    };
    if (layers == 1) {
        int result = Process((folder / "Layer0" / "DDPID").string(), {}, folder.string(), cmf, author, errorText);
        if (result != 0)
            return result;
        if (!move(folder / "Layer0" / "IMAGE.DAT", folder / "IMAGE.DAT"))
            return kFailed;
        fs::remove_all(folder / "Layer0", ec);
        return 0;
    }
    if (layers == 2) {
        int result = Process((folder / "Layer0" / "DDPID").string(), (folder / "Layer1" / "DDPID").string(),
                             folder.string(), cmf, author, errorText);
        if (result != 0)
            return result;
        if (!move(folder / "Layer0" / "IMAGE.DAT", folder / "IMAGE0.DAT") ||
            !move(folder / "Layer1" / "IMAGE.DAT", folder / "IMAGE1.DAT"))
            return kFailed;
        fs::remove_all(folder / "Layer0", ec);
        fs::remove_all(folder / "Layer1", ec);
        return 0;
    }
    return 0;
}

int DDPFormatConverter::convertFormatWithRecord(const FormatterDocumentRecord* record, std::string* errorText)
{
    if (!record)
        return kFailed;
    const uint32_t count = record->discLayerCount();
    const int layers = count == FourCC("ONE ") ? 1 : count == FourCC("TWO ") ? 2 : 0;
    return Convert(record->tapeFormat(), record->imageFilePath().toStdString(), layers, errorText);
}

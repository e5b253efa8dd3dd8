// Turns the per-layer tape-image sets of an HD DVD master ("Layer0", "Layer1" in the image folder)
// into one DDP 3.00 or CMF 2.00 file set: the identification and map records of each layer are
// checked, the other files copied (with the layer digit in their names for two layers), a disc
// information file "DISCINFO.XML" written, the image data moved to "IMAGE.DAT" or "IMAGE0.DAT" and
// "IMAGE1.DAT", and a new identification file ("DDPID" or "CMFID.DAT") written with the new map.
//
// File names come from the input map records: a name that is not one plain component of the
// layer's folder is refused with an error that names the record.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class FormatterDocumentRecord;

class DDPFormatConverter {
public:
    static constexpr size_t kRecordLength = 128;
    static constexpr size_t kMaxMapEntries = 100;
    using Record = std::array<char, kRecordLength>;

    // One input layer's identification file, or the output.
    struct MY_FILE_IO {
        bool inUse = false;
        std::string path;   // the identification file
        std::string folder; // its folder, ending in '/'
        Record id{};
        std::vector<Record> map;
        int level = 0;       // 2 DDP 2.00; 3 DDP 2.10, DDV 1.00/1.01; 4 DDP 2.20, DDV 1.1x/1.20; 5 DDP 3.00
        int contentType = 0; // 1 DVD-ROM, 3 DVD-ROM with 3 in the low bits of byte 1, 2 HD DVD-ROM
        int layerNumber = 0;
        char direction = ' ';
        // The main data ("D0").
        uint32_t mainLength = 0;
        uint32_t mainStart = 0;
        uint32_t mainStartAddress = 0;
        uint32_t mainSectorSize = 0;
        char mainChars[4] = {' ', ' ', ' ', ' '}; // bytes 38, 39, 40 and 41 of the entry
        // The control data ("D2").
        uint32_t controlLength = 0;
        uint32_t controlStart = 0;
        uint32_t controlSectorSize = 0;
    };

    struct PARAM {
        MY_FILE_IO first, second, output;
        bool cmf = false;
        std::string author;
        MY_FILE_IO* layer0 = nullptr;
        MY_FILE_IO* layer1 = nullptr;
        // What failed, for the caller's message (empty on success).
        std::string error;
    };

    // 0 on success or when there is nothing to convert; else a negative code. The record supplies
    // the tape format, the image folder and the layer count; errorText, when given, receives what
    // failed.
    static int convertFormatWithRecord(const FormatterDocumentRecord* record, std::string* errorText = nullptr);
    // The same from plain values: tapeFormat 'DDP3' or 'CMF2', layers 1 or 2. errorText, when
    // given, receives what failed.
    static int Convert(uint32_t tapeFormat, const std::string& imageFolder, int layers,
                       std::string* errorText = nullptr);

    // The conversion of one or two identification files into outputFolder.
    static int Process(const std::string& layer0Path, const std::string& layer1Path, const std::string& outputFolder,
                       bool cmf, const std::string& author, std::string* errorText = nullptr);

    static int ValidateDDP(PARAM& param);
    static int OpenDdpFile(MY_FILE_IO& file, std::string& error);
    static int CopyNonImageFiles(PARAM& param, MY_FILE_IO& output, const MY_FILE_IO& input);
    static void CopyDdpMs(const PARAM& param, int layer, Record& out, const Record& in, uint64_t size);
    static void AddDdpMs(MY_FILE_IO& output, const char* type, uint32_t pointer, uint32_t length, uint32_t start,
                         const std::string& chars38, const std::string& char40, const std::string& char41,
                         const std::string& char42, const std::string& char43, const std::string& char44,
                         const std::string& fileName, uint64_t number);
    // The file name of a map entry (bytes 45-61 at level 5, else 74-90), trailing blanks removed.
    static std::string DdpMsDsitoStr(const Record& entry, int level);
    // The first length characters of text as an unsigned number in base (blanks skipped).
    static uint32_t DdpToVal(const char* text, size_t length, int base);
    // folder (with the separator), name, base and extension (with the dot) of path.
    static void BreakupPath(const std::string& path, std::string& folder, std::string& name, std::string& base,
                            std::string& extension);
    // The disc information file's text.
    static std::string DiscInformation(const PARAM& param, int year, int month, int day, int hour, int minute,
                                       int second);
};

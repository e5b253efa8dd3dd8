// The caption source of an HD DVD movie: the same line-21 caption text file that DVD-Video titles take
// (read by CCloseCaptionParser, whose line parsing, per-frame table and user-data layout this class
// uses as they are), for the HD multiplexers. The caller makes the parser with the file's path, runs
// DoParse once with the movie's video asset, start and duration, and hands the parser to the video
// input, which asks for one GOP's "CC" user data at a time (BuildUserData).
//
// A parser made without a file holds no captions: BuildUserData answers kNoData for every GOP and
// nothing is inserted (the HD DVD compiler gives its movies such a parser).
//
// Parsing runs before the multiplexer starts; BuildUserData then runs on the multiplexer's worker
// thread only.
#pragma once

#include "Compiler/CCloseCaptionParser.h"

#include <cstdint>
#include <string>

class DVDMessageClient;
class DVDVideoAsset;

class CHDCloseCaptionParser {
public:
    static constexpr int32_t kNoData = int32_t(CCloseCaptionParser::kNoData);
    static constexpr int32_t kNoTable = int32_t(CCloseCaptionParser::kNoTable);
    static constexpr int32_t COMP_CC_SYNTAX_ERR = int32_t(CCloseCaptionParser::COMP_CC_SYNTAX_ERR);
    static constexpr int32_t COMP_CC_TC_ERR = int32_t(CCloseCaptionParser::COMP_CC_TC_ERR);
    static constexpr int32_t INVALID_PTR_ERR = int32_t(0xC10C0004);

    // Empty; with a path it also opens the file.
    explicit CHDCloseCaptionParser(DVDMessageClient* client, const char* path = nullptr);
    virtual ~CHDCloseCaptionParser();
    CHDCloseCaptionParser(const CHDCloseCaptionParser&) = delete;
    CHDCloseCaptionParser& operator=(const CHDCloseCaptionParser&) = delete;

    // Reads the whole file; one that cannot be opened, or an empty one, leaves the parser without data
    // and answers 0; a read that fails part way answers its error.
    int32_t Open(const char* path);
    // Keeps a copy of the bytes as the file's data (for callers that hold the file already).
    void SetData(const void* data, size_t length);
    // Releases the file's data; 0.
    int32_t Close();

    // Builds the per-frame table for the asset's time-code format, the movie's start and duration (27 MHz
    // units): 0; kNoData without a file; kNoTable when the table cannot be made; INVALID_PTR_ERR without
    // an asset; COMP_CC_SYNTAX_ERR for a line over 1023 characters, a word that is not four hexadecimal
    // digits or words past the table's end; COMP_CC_TC_ERR for a frame two lines give words to. A
    // refusal writes one line naming the file and its line number to the log (GetErrorLine keeps it).
    int32_t DoParse(DVDVideoAsset* asset, uint64_t start, uint64_t duration);
    // The same with the time-code format given.
    int32_t DoParse(ETimeCodeFormat format, uint64_t start, uint64_t duration);

    // One GOP's user data from frame `first` on: 9 header bytes and `count` elements alternating between
    // the fields (field 1 first when the flag is set); written = 9 + 3 x count. 0; kNoData without a
    // file (nothing written); kNoTable without a table or for a buffer shorter than that.
    int32_t BuildUserData(uint32_t first, uint8_t field1First, uint32_t count, uint8_t* buffer, uint32_t size,
                          uint32_t& written);

    // The field-0 and field-1 words of a frame; 0x8080 outside the table.
    uint16_t GetField0Data(uint32_t frame) const { return m_Parser.GetField0Data(frame); }
    uint16_t GetField1Data(uint32_t frame) const { return m_Parser.GetField1Data(frame); }

    bool HasData() const { return m_Parser.HasData(); }
    uint32_t GetTableStartFrame() const { return m_Parser.GetStartFrame(); }
    uint32_t GetTableStopFrame() const { return m_Parser.GetStopFrame(); }
    // The frame after the last element BuildUserData wrote.
    uint32_t GetNextFrame() const { return m_Parser.GetCursor(); }
    // The file's line that the last refusal names (as an editor counts lines); 0 after success.
    uint32_t GetErrorLine() const { return m_nErrorLine; }
    const std::string& GetPath() const { return m_Parser.GetPath(); }
    DVDVideoAsset* GetVideoAsset() const { return m_pVideoAsset; }
    DVDMessageClient* GetMessageClient() const { return m_pMessageClient; }
    uint64_t GetStartTime() const { return m_nStartTime; }
    uint64_t GetEndTime() const { return m_nEndTime; }

private:
    DVDMessageClient* m_pMessageClient;
    CCloseCaptionParser m_Parser;
    DVDVideoAsset* m_pVideoAsset = nullptr;
    uint64_t m_nStartTime = 0;
    uint64_t m_nEndTime = 0;
    uint32_t m_nErrorLine = 0;
};

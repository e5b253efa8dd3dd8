// A track's line-21 caption file: read once per build, every caption word placed on the video frame
// it belongs to, and per GOP the closed-caption user data that the multiplexer inserts into the
// video stream.
//
// The file is text split into lines at NUL, LF and CR (a run of them is one break). A caption line
// starts (after spaces, tabs and backspaces) with a timecode HH:MM:SS:FF (';' before the frames in
// drop-frame files) and a separator, then words of four hexadecimal digits, each one frame of field
// 1 (two caption bytes, the first in the high byte). Other lines are skipped.
//
// Parsing runs on the build thread before the multiplexer starts; BuildUserData then runs on the
// multiplexer's thread and only reads the table (the cursor is its own state).
#pragma once

#include "CoreUtils/ToolSupport/CTimeCode.h"

#include <cstdint>
#include <string>
#include <vector>

class CDVDCompileMessenger;
class DVDCompileProject;
class DVDVideoAsset;

class CCloseCaptionParser {
public:
    static constexpr uint32_t kNoData = 6;
    static constexpr uint32_t kNoTable = 8; // also: a buffer too small
    static constexpr uint32_t COMP_FILE_ERR = 0xC1030005u;
    static constexpr uint32_t COMP_CC_OUT_OF_RANGE = 0xC103002Au; // words past the end of the table
    static constexpr uint32_t COMP_CC_SYNTAX_ERR = 0xC103002Bu;
    static constexpr uint32_t COMP_CC_TC_ERR = 0xC103002Cu;
    static constexpr uint16_t kEmptyWord = 0x8080;
    // Frames the table reaches past the last line's start.
    static constexpr uint32_t kTableTail = 60;
    static constexpr size_t kMaxLineLength = 1023;
    static constexpr size_t kMaxWordsPerLine = 1024;

    // Empty; with a path it also opens the file.
    explicit CCloseCaptionParser(DVDCompileProject* project, const char* path = nullptr);
    virtual ~CCloseCaptionParser();
    CCloseCaptionParser(const CCloseCaptionParser&) = delete;
    CCloseCaptionParser& operator=(const CCloseCaptionParser&) = delete;

    // Reads the whole file; a file that cannot be opened or is empty leaves the parser without data
    // and answers 0; a read that fails part way answers COMP_FILE_ERR.
    uint32_t Open(const char* path);
    // Keeps a copy of the bytes as the file's data (for callers that hold the file already).
    void SetData(const void* data, size_t length);

    // Builds the table for the asset's time-code format, the caption start time and the duration
    // (27 MHz units). 0, kNoData, kNoTable, COMP_CC_SYNTAX_ERR (a malformed word or a line over 1023
    // characters), COMP_CC_TC_ERR (two lines on one frame) or COMP_CC_OUT_OF_RANGE (words past the
    // table); on failure GetLineCount() is the failing line's number in the file.
    uint32_t DoParse(DVDVideoAsset* asset, uint64_t start, uint64_t duration);
    uint32_t DoParse(ETimeCodeFormat format, uint64_t start, uint64_t duration);

    // Writes one GOP's user data from frame `first` on: 9 header bytes and `count` entries that
    // alternate between fields (field 2 first when the flag is set). written is the size needed;
    // kNoTable when the buffer is smaller.
    uint32_t BuildUserData(uint32_t first, uint8_t field2First, uint32_t count, uint8_t* buffer, uint32_t size,
                           uint32_t& written);

    // Field 1 and field 2 words of a frame; 0x8080 outside the table.
    uint16_t GetField0Data(uint32_t frame) const;
    uint16_t GetField1Data(uint32_t frame) const;

    // Names the file (string 1) and the failing line (string 2) for the build log's message.
    void FillErrorStrings(CDVDCompileMessenger& messenger) const;

    bool HasData() const { return !mData.empty(); }
    bool IsOutOfBounds() const { return mOutOfBounds; }
    uint32_t GetLineCount() const { return mLineCount; }
    uint32_t GetStartFrame() const { return mStartFrame; }
    uint32_t GetStopFrame() const { return mStopFrame; }
    uint32_t GetCursor() const { return mCursor; }
    const std::string& GetPath() const { return mPath; }

private:
    struct Entry {
        uint16_t field1 = kEmptyWord;
        uint16_t field2 = kEmptyWord;
    };
    struct Line;
    template <typename Visit>
    bool ForEachLine(Visit&& visit) const;
    bool LineFrame(const Line& line, uint32_t& frame);
    uint32_t FramesOf(uint64_t time) const;
    const Entry* EntryAt(uint32_t frame) const; // null outside the table

    DVDCompileProject* mProject;
    std::string mPath;
    std::vector<uint8_t> mData;
    std::vector<Entry> mTable;
    std::vector<bool> mTaken; // frames a line has written, also with the word 0x8080
    uint32_t mStartFrame = 0;
    uint32_t mStopFrame = 0;
    uint32_t mCursor = 0;
    uint32_t mLineCount = 0;
    bool mOutOfBounds = false;
    uint64_t mStartTime = 0;
    uint64_t mEndTime = 0;
    ETimeCodeFormat mFormat = kTimeCode2997;
};

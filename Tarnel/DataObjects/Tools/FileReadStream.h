// A reader over a POSIX descriptor with a 4 MiB read-ahead window and a fast search for MPEG start
// codes (00 00 01 xx), the reader on the path of every media parse.
#pragma once

#include "DataObjects/Tools/Stream.h"

#include <memory>
#include <string>

class FileReadStream : public Stream {
public:
    static constexpr uint32_t kWindowSize = 4 * 1024 * 1024;

    FileReadStream() = default;
    ~FileReadStream() override;
    static std::shared_ptr<FileReadStream> fileReadStreamWithFilePath(const char* path, int mode);

    // Modes: 0 read-only, 1 read-write, 2 read-write appending; none creates the file. Returns -1 when
    // the file is open, or the system's error number when it is not.
    int openFile(const char* path, int mode);
    void closeFile();
    bool isOpen() const { return mFD >= 0; }
    const std::string& getFilePath() const { return mFilePath; }

    void setBytePosition(int64_t position) override;
    int64_t read(void* destination, int64_t count) override;
    int64_t write(const void* data, int64_t count) override;
    uint8_t getOneByte() override;
    uint32_t quickReadAhead(int count) override;
    // Makes the window hold the bytes from offset to offset + count - 1 where the file has them.
    void checkMMap(int64_t offset, int64_t count);
    // Start codes (00 00 01 with count 3, 00 00 01 xx with count 4) leave the position after the
    // match; other patterns leave it on the match's first byte. Nothing found: the position is the
    // file's last byte and the answer false.
    bool findBytes(int count, uint32_t value) override;
    const uint8_t* directBytes(int64_t& count) override;

private:
    bool windowHolds(int64_t offset, int64_t count) const
    {
        return mMap && mMapStart <= offset && offset + count - 1 <= mMapEnd;
    }
    bool scanStartCode(int count, uint8_t lastByte);
    bool scanGeneral(int count, uint32_t pattern);

    int mFD = -1;
    std::string mFilePath;
    std::unique_ptr<uint8_t[]> mMap;
    uint32_t mMapByteSize = 0;
    int64_t mMapStart = 0;
    int64_t mMapEnd = -1;
};

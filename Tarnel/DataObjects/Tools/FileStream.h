// A buffered reader and writer over a standard-library file, with 64-bit offsets. Reads go through a
// window of the file (`mBufferStream` over `mWindow`); the stream's position is the window's start
// plus the position inside it. The movie-file readers subclass it.
#pragma once

#include "DataObjects/Tools/BufferStream.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class FileStream : public Stream {
public:
    static constexpr int64_t kDefaultBufferSize = 256 * 1024;

    explicit FileStream(int64_t bufferSize = kDefaultBufferSize); // initWithBufferSize
    ~FileStream() override;
    static std::shared_ptr<FileStream> fileStreamWithFilePath(const char* path, int mode, int64_t bufferSize);

    // Modes: 0 read ("rb"), 1 create or truncate for reading and writing ("w+b"), 2 append and read
    // ("a+b"). Returns 0, or the system's error number when nothing could be opened.
    int openFile(const char* path, int mode);
    void closeFile();
    bool isOpen() const { return mFD != nullptr; }
    const std::string& getFilePath() const { return mFilePath; }
    // The window capacity of the next construction.
    void setBufferSize(int64_t size) { mMaxBufferSize = size; }

    int64_t getBytePosition() const override;
    // A position at or beyond the end of the file is ignored.
    void setBytePosition(int64_t position) override;
    void checkBuffer(int64_t offset, int64_t count);

    int64_t read(void* destination, int64_t count) override;
    // Writes at the stream's position; the window is emptied and the size grows with the file.
    int64_t write(const void* data, int64_t count) override;
    const uint8_t* directBytes(int64_t& count) override;
    void skipDirect(int64_t count) override;

protected:
    std::FILE* mFD = nullptr;
    std::string mFilePath;
    std::vector<uint8_t> mWindow;
    BufferStream mBufferStream;
    int64_t mMaxBufferSize;
};

// A stream over caller memory (not owned). Reads and writes stop at the end of the memory.
#pragma once

#include "DataObjects/Tools/Stream.h"

#include <memory>

class BufferStream : public Stream {
public:
    BufferStream() = default;
    BufferStream(void* buffer, int64_t size) { setBuffer(buffer, size); }
    static std::shared_ptr<BufferStream> bufferStreamWithBuffer(void* buffer, int64_t size);

    void setBuffer(void* buffer, int64_t size);
    uint8_t* getBuffer() const { return mBuffer; }
    void setByteSize(int64_t size);

    int64_t read(void* destination, int64_t count) override;
    int64_t write(const void* source, int64_t count) override;
    uint8_t getOneByte() override;
    uint16_t getTwoBytes() override;
    uint32_t getFourBytes() override;
    bool findBytes(int count, uint32_t value) override;
    const uint8_t* directBytes(int64_t& count) override;

private:
    uint8_t* mBuffer = nullptr;
};

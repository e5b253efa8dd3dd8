// The archive chunk of a VOBU table, shared by the DVD-Video table (CVobuTable) and the HD DVD table
// (CHDVobuTable): chunk 'TBOV', then the entry count (4 bytes), end SCR (8), total blocks (4), time-code
// format (2) and the entries, 18 bytes each (start block 4, start SCR 8, VOB 2, cell 2, program 2), all
// big-endian. A saved table of n entries takes 16 + 18 + 18 n bytes.
//
// An entry type takes part by a free function VobuChunkFields(entry) that ties its five fields in that
// order. Loading never hands out half a table: the entries are read into a fresh array, which the
// caller takes only when the whole chunk was read.
#pragma once

#include "CoreUtils/ToolSupport/CArchiver.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <tuple>

namespace VobuTableChunk {

constexpr uint32_t kChunkID = 0x54424F56; // "TBOV"
constexpr uint32_t kArchiveError = 0xC10C0007;
constexpr uint32_t kOutOfMemory = 8;
constexpr uint32_t kInitialCapacity = 128;
constexpr uint32_t kEntryBytes = 18;
constexpr uint16_t kLastFormat = 10; // the last time-code format a table is kept in

struct Header {
    uint32_t count = 0;
    uint64_t endSCR = 0;
    uint32_t totalBlocks = 0;
    uint16_t format = 0;
};

void WriteHeader(CArchiver& archiver, const Header& header);
// Reads the header of a chunk already opened. 0, or kArchiveError when it is cut short, names more
// entries than the chunk (or the file) still holds, or a format past the last one.
uint32_t ReadHeader(CArchiver& archiver, const CArchiveChunk& chunk, Header& header);

template <class Entry>
void Save(CArchiver& archiver, const Header& header, const Entry* entries)
{
    CArchiveChunk chunk(&archiver, kChunkID);
    WriteHeader(archiver, header);
    for (uint32_t i = 0; i < header.count; ++i)
        std::apply([&archiver](const auto&... field) { (archiver << ... << field); }, VobuChunkFields(entries[i]));
}

// The result of Load: on success `entries` holds max(count, 128) entries from std::malloc (the
// caller frees them with std::free) of which `header.count` are read; otherwise `entries` is null.
template <class Entry>
struct Loaded {
    uint32_t result = kArchiveError;
    bool ownChunk = false; // the chunk at the position was a VOBU table's
    Header header;
    Entry* entries = nullptr;
    uint32_t capacity = 0;
};

// Reads the chunk at the archive's position; `allocate(n)` answers room for n entries from
// std::malloc, or null (kOutOfMemory).
template <class Entry, class Allocate>
Loaded<Entry> Load(CArchiver& archiver, Allocate allocate)
{
    Loaded<Entry> loaded;
    CArchiveChunk chunk(&archiver, 0);
    if (!chunk.IsValid() || chunk.m_Identifier != kChunkID)
        return loaded;
    loaded.ownChunk = true;
    if ((loaded.result = ReadHeader(archiver, chunk, loaded.header)) != 0)
        return loaded;
    const uint32_t capacity = std::max(loaded.header.count, kInitialCapacity);
    Entry* entries = allocate(capacity);
    if (!entries) {
        loaded.result = kOutOfMemory;
        return loaded;
    }
    for (uint32_t i = 0; i < loaded.header.count; ++i)
        std::apply([&archiver](auto&... field) { (archiver >> ... >> field); }, VobuChunkFields(entries[i]));
    if (archiver.GetLastError() != 0) {
        std::free(entries);
        loaded.result = kArchiveError;
        return loaded;
    }
    loaded.entries = entries;
    loaded.capacity = capacity;
    loaded.result = 0;
    return loaded;
}

} // namespace VobuTableChunk

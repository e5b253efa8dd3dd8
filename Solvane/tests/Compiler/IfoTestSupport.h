// Writing an information table to a file and reading the bytes back, for the table tests.
#pragma once

#include "Compiler/CDVDClass.h"
#include "Compiler/CPGCITables.h"
#include "Compiler/CVmgi.h"
#include "Compiler/CVtsi.h"
#include "CoreUtils/ToolSupport/CStdFile.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace IfoTest {

// The program chains of a written VIDEO_TS folder, read back by our own readers.
struct WrittenDisc {
    CVmgi vmgi;
    CVmgmPgciUT* vmgm = nullptr;
    std::vector<std::unique_ptr<CVtsi>> vtsi;

    bool read(const QString& videoTS, uint32_t titleSets)
    {
        auto units = std::make_unique<CVmgmPgciUT>();
        vmgm = units.get();
        vmgi.SetVmgmPgciUT(std::move(units));
        CStdFile file(QFile::encodeName(videoTS + QStringLiteral("/VIDEO_TS.IFO")).constData(), CStdFile::kModeRead);
        if (vmgi.ReadFrom(file) != 0)
            return false;
        for (uint32_t v = 1; v <= titleSets; ++v) {
            vtsi.push_back(std::make_unique<CVtsi>());
            CStdFile vts(QFile::encodeName(videoTS + QString::asprintf("/VTS_%02u_0.IFO", v)).constData(),
                         CStdFile::kModeRead);
            if (vtsi.back()->ReadFrom(vts) != 0)
                return false;
        }
        return true;
    }
};

// The bytes WriteTo leaves in a fresh file; the status goes to *status when asked for.
inline std::vector<uint8_t> written(CDVDClass& table, uint32_t* status = nullptr)
{
    QTemporaryDir dir;
    const QByteArray path = (dir.path() + QStringLiteral("/table.bin")).toUtf8();
    uint32_t result = 0;
    {
        CStdFile file(path.constData(), CStdFile::kModeCreateTruncate);
        result = table.WriteTo(file);
    }
    if (status)
        *status = result;
    QFile in(QString::fromUtf8(path));
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = in.readAll();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Writes the tables one after the other into a file of dir; the file's path (empty when a write failed).
inline QByteArray writeTables(const QTemporaryDir& dir, const QString& name, std::initializer_list<CDVDClass*> tables)
{
    const QByteArray path = (dir.path() + QLatin1Char('/') + name).toUtf8();
    CStdFile out(path.constData(), CStdFile::kModeCreateTruncate);
    for (CDVDClass* table : tables)
        if (table->WriteTo(out) != 0)
            return {};
    return path;
}

inline std::vector<uint8_t> bytes(std::initializer_list<int> list)
{
    std::vector<uint8_t> out;
    for (int b : list)
        out.push_back(uint8_t(b));
    return out;
}

inline std::vector<uint8_t> slice(const std::vector<uint8_t>& data, size_t offset, size_t count)
{
    if (offset >= data.size())
        return {};
    return std::vector<uint8_t>(data.begin() + long(offset), data.begin() + long(std::min(data.size(), offset + count)));
}

inline uint32_t be32(const std::vector<uint8_t>& d, size_t o) { return IfoBytes::Get32(d.data() + o); }
inline uint16_t be16(const std::vector<uint8_t>& d, size_t o) { return IfoBytes::Get16(d.data() + o); }

} // namespace IfoTest

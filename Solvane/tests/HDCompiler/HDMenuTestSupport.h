// Helpers of the HD DVD menu compilers' build tests: the controller's title-set menu step over a
// prepared project, the navigation packs of a menu EVO, and the lines our HD reader prints for each
// menu PGC of a title set's information file.
#pragma once

#include "Compiler/DVDCompileProjectInMemory.h"
#include "DataObjects/DVDConstantStrings.h"
#include "HDCompiler/CHDCompileController.h"
#include "HDCompiler/CHDVtsi.h"
#include "HDMovieTestSupport.h"
#include "HDTestFiles.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// The controller's title-set menu step over a project numbered and given its title-set tables as
// the pre-compile and navigation steps leave them. The stand-in still EVOs (the manager menu's, a
// title set's without menus) are read from a folder of the test's, one file of the stated length per
// resolution the project uses.
class HDMenuStepController : public CHDCompileController {
public:
    using CHDCompileController::CHDCompileController;
    uint32_t prepare()
    {
        if (const uint32_t status = mMapper.BuildMap(mProject, 1, 0))
            return status;
        for (uint32_t v = 0; v < mMapper.GetNumVTS(); ++v) {
            QFile standIn(QDir(mStandIns.path()).filePath(mMapper.GetDummyVOBDefaultFileName(v)));
            if (!standIn.exists() && (!standIn.open(QIODevice::WriteOnly) ||
                                      standIn.write(QByteArray(qsizetype(mMapper.GetDummyVOBDefaultLength(v)) * 2048,
                                                               '\0')) < 0))
                return COMP_FILE_ERR;
        }
        const uint16_t units = uint16_t(mProject->getNumDiskLanguages());
        for (uint32_t v = 0; v < mMapper.GetNumVTS(); ++v) {
            auto vtsi = std::make_unique<CHDVtsi>();
            vtsi->mVtsmPgciUT.SetNumLUs(units);
            for (uint16_t lu = 0; lu < units; ++lu)
                vtsi->mVtsmPgciUT.SetNumPGCs(lu, uint16_t(mMapper.GetNumVTSMPGCs(v)), uint16_t(mMapper.GetRootMenuPGC(v)),
                                             0);
            mVtsi.push_back(std::move(vtsi));
        }
        return QDir().mkpath(HDVideoFolder()) ? 0 : COMP_FILE_ERR;
    }
    CHDVtsi& vtsi(uint32_t v) { return *mVtsi[v]; }

protected:
    QString DummyResourceFolder() const override { return mStandIns.path(); }

private:
    QTemporaryDir mStandIns;
};

// The navigation packs of a menu EVO: their count, and their blocks.
inline uint32_t HDMenuNavPacks(const QByteArray& evo, std::vector<uint32_t>* blocks = nullptr)
{
    uint32_t count = 0;
    for (qsizetype b = 0; b + 2048 <= evo.size(); b += 2048) {
        const auto* p = reinterpret_cast<const uint8_t*>(evo.constData() + b);
        if (p[14] == 0 && p[15] == 0 && p[16] == 1 && p[17] == 0xBB) {
            ++count;
            if (blocks)
                blocks->push_back(uint32_t(b / 2048));
        }
    }
    return count;
}

// The reader's lines of each menu PGC ("vtsi" mode), by "unit.pgc" (0-based unit, 1-based PGC).
inline std::map<QString, QStringList> HDMenuPGCLines(const QStringList& lines)
{
    std::map<QString, QStringList> pgcLines;
    const QRegularExpression head(QStringLiteral("^menu\\.(\\d+)\\.(\\d+) category"));
    QString current;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = head.match(line);
        if (m.hasMatch())
            current = m.captured(1) + QLatin1Char('.') + m.captured(2);
        else if (line.startsWith(QStringLiteral("menu.")))
            current.clear();
        else if (!current.isEmpty())
            pgcLines[current] << line;
    }
    return pgcLines;
}

// The number after "name " in the reader's lines, -1 without such a line.
inline long long HDMenuReaderField(const QStringList& lines, const QString& name)
{
    for (const QString& line : lines)
        if (line.startsWith(name + QLatin1Char(' ')))
            return line.mid(name.size() + 1).toLongLong();
    return -1;
}

// The title set's information file written as the controller writes it (laid out, then the IFO and its
// BUP), and what our HD reader at `reader` prints over it; exit code -1 when it could not be written.
inline HDTest::ReaderResult HDMenuWriteAndReadIFO(CHDVtsi& vtsi, const char* reader)
{
    QTemporaryDir dir;
    if (vtsi.PreCompile() != 0 || vtsi.WriteFiles(dir.path(), 1) != 0)
        return {};
    return HDTest::ReadBack(reader, "vtsi", dir.filePath(QStringLiteral("HV001I01.IFO")), 0);
}

// A white overlay of the size with a 4-pixel black frame round each button rectangle.
inline QImage HDMenuFramedBoxes(int width, int height, const std::vector<QRect>& boxes)
{
    QImage overlay(width, height, QImage::Format_ARGB32);
    overlay.fill(qRgb(255, 255, 255));
    for (const QRect& r : boxes)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (y < r.top() + 4 || y > r.bottom() - 4 || x < r.left() + 4 || x > r.right() - 4)
                    overlay.setPixel(x, y, qRgb(0, 0, 0));
    return overlay;
}

// A new button of the project that leads to target and covers the rectangle; its id.
inline DVDOID HDMenuAddButton(DVDCompileProjectInMemory& project, DVDOID target, const QRect& r)
{
    DVDCompileProjectInMemory::Object button;
    button.classID = eDVDButton_CLASSID;
    button.target = target;
    const DVDOID id = project.add(button);
    auto& facts = project.movieButtons[id];
    facts.bounds[0] = r.x();
    facts.bounds[1] = r.y();
    facts.bounds[2] = r.width();
    facts.bounds[3] = r.height();
    return id;
}

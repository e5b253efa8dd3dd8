// What the formatter document reads of a project to fill its settings record: the project's file
// path, the disc's names and folders and its physical and copy-management settings. The user
// interface takes it from the open project (fromProject); the compilers from the project they
// build. Plain values, so the document never reaches into the model from another thread.
#pragma once

#include <QString>
#include <cstdint>

class DVDCompileProject;
class DVDProject;

struct FormatterProjectInfo {
    QString projectPath;     // the project file; its name without extension names the layout file
    QString diskName;
    QString diskProviderID;
    QString lastBuildPath;   // empty: the compiler folder of the user defaults
    QString dvdROMContentPath;
    bool unicodeEnabled = false;
    uint32_t dvdLayout = 0;  // 1: with DVD-ROM data
    int32_t dvdStandardVersion = 1; // 2: HD DVD
    uint32_t mediaIndex = 4;
    uint32_t layerType = 0;  // 1: two layers
    uint32_t physicalSize = 1; // 0: 8 cm
    uint32_t trackPathDirection = 0; // 1: parallel track path
    uint32_t numberOfSides = 1;
    uint32_t diskSide = 0;   // 1: side B
    bool seamlessLayerBreak = false;
    uint32_t regionCode = 0xFF; // the regions where the disc plays, one bit each (all by default)
    bool cssProtection = false;
    uint32_t copyGeneration = 0;
    uint32_t copyrightProtection = 0;
    uint32_t macrovisionLevel = 0;
    bool lintrelEnabled = false;
    // The disc's layer-break marker as "Track::Marker"; empty when the disc names none.
    QString layerBreakMarkerTitle;
    // Whether some track of the project asks for analogue copy protection.
    bool macrovisionInATrack = false;
    bool isNTSC = true;
    // Where the document's notes go (the build log of this project); none: not logged.
    const DVDCompileProject* logProject = nullptr;

    bool isHD() const { return dvdStandardVersion == 2; }

    // The disc settings of the open project; call on the main thread.
    static FormatterProjectInfo fromProject(DVDProject& project, const QString& projectPath);
};

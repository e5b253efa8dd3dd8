#include "UDFBridge/UI/FormatterProjectInfo.h"

#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDDiskItems.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/adapter/DVDDiskInterface.h"

FormatterProjectInfo FormatterProjectInfo::fromProject(DVDProject& project, const QString& projectPath)
{
    DVDDiskInterface disc(project);
    FormatterProjectInfo info;
    info.projectPath = projectPath;
    info.diskName = disc.getDiskName();
    info.diskProviderID = disc.getDiskProviderID();
    info.lastBuildPath = disc.getLastBuildPath();
    info.dvdROMContentPath = disc.getDVDROMContentPath();
    info.unicodeEnabled = disc.isDiskUnicodeEnabled();
    info.dvdLayout = disc.getDiskDVDLayout();
    info.dvdStandardVersion = disc.getDVDStandardVersion();
    info.mediaIndex = disc.getDiskMedia();
    info.layerType = disc.getDiskLayerType();
    info.physicalSize = disc.getDiscPhysicalSize();
    info.trackPathDirection = disc.getTrackPathDirection();
    info.numberOfSides = disc.getNumberOfDiskSides();
    info.diskSide = disc.getDiskSide();
    info.seamlessLayerBreak = disc.getDiskSeamlessLayerBreak();
    if (const auto regions = disc.getDiskRegionCode())
        info.regionCode = regions->get32BitValue();
    info.cssProtection = disc.getDiskCSSProtection();
    info.copyGeneration = disc.getDiskCopyGeneration();
    info.copyrightProtection = disc.getDiskCopyrightProtection();
    info.macrovisionLevel = disc.getDiskMacrovisionLevel();
    if (const DVDDisk* d = disc.diskObj())
        info.lintrelEnabled = DVDDiskItems::isLintrelEnabled(*d);
    return info;
}

#include "UDFBridge/UI/FormatterProjectInfo.h"

#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDDiskItems.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/DVDObjectID.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"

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
    // The marker is named with its track, the way the layer-break pop-up shows it.
    const DVDOID marker = disc.getDiskDualLayerBreakMarker();
    if (isValidOID(marker)) {
        constexpr int32_t kTrackClassID = 3;
        const DVDOID track = disc.getParentIDOfType(marker, kTrackClassID);
        const QString trackName = isValidOID(track) ? disc.getPropertyName(track) : QString();
        info.layerBreakMarkerTitle = trackName + QStringLiteral("::") + disc.getPropertyName(marker);
    }
    info.isNTSC = disc.isNTSC();
    const DVDTrackInterface tracks(project);
    for (uint32_t t = 0, n = tracks.getNumDiskTitles(); t < n && !info.macrovisionInATrack; ++t)
        info.macrovisionInATrack = tracks.isTrackMacrovisionEnabled(tracks.getDiskGlobalTrackID(t));
    return info;
}

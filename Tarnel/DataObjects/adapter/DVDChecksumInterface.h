// Change checksums of tracks, menus, transitions, value lists and files: a 64-bit value that
// differs whenever something the object shows differs, so a cached render or encode can be reused
// while it stays the same. Each question uses a fresh generator.
//
//   DVDChecksumInterface checksums(*project);
//   if (checksums.generateTrackCheckSum(trackID) != cachedKey) ...
#pragma once

#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

class DVDChecksumInterface : public MethodsFromInterfaceLayer {
public:
    using MethodsFromInterfaceLayer::MethodsFromInterfaceLayer;

    uint64_t generateTrackCheckSum(DVDOID track) const;
    uint64_t generateMenuCheckSum(DVDOID menu, uint8_t languageIndex) const;
    uint64_t generateTransitionCheckSum(DVDOID transition, uint8_t languageIndex) const;
    uint64_t generateGenericCheckSum(const QVariantList& array) const;
    // The file's identity (path, size, modification time), without a project.
    static uint64_t generateFilePathCheckSum(const QString& path);
};

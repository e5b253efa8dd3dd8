// The converters that bring projects of older file-format versions (0, 200, 201, 202) forward to
// the current model while the tree builder rebuilds them, and the one every project load adds
// around title-set allocation. Each registers itself under its class name, which is how the
// builders of older formats find them.
//
// Files of 201 and older kept button rectangles, text positions and guide offsets in pixels of
// the disc's default resolution; today they are stored in the unit square. Conversions of this
// kind are recorded during the build and run once the whole tree exists (DVDAccumulatingConverter).
#pragma once

#include "DataObjects/Serialize/Converters/DVDAccumulatingConverter.h"

#include <QString>
#include <vector>

class DVDDisk;

// A converter that rewrites an object's properties before they are applied (recording any later
// work); once they are applied it has nothing left to do.
class DVDPropertyRewriteConverter : public DVDAccumulatingConverter {
public:
    void postApplyProperties(Tarnelobject*) override {}
};

// Before properties (deferred): the old-style fix-ups run in the order the builder lists them.
class DVDButtonToUnitSquare_Converter : public DVDPropertyRewriteConverter {
public:
    bool handlesObject(Tarnelobject* object) override;
    QVariant preApplyProperties(Tarnelobject* object, const QVariant& properties) override;
};

class DVDSubtitleToUnitSquare_Converter : public DVDPropertyRewriteConverter {
public:
    bool handlesObject(Tarnelobject* object) override;
    QVariant preApplyProperties(Tarnelobject* object, const QVariant& properties) override;
};

class DVDGuideToUnitSquare_Converter : public DVDPropertyRewriteConverter {
public:
    bool handlesObject(Tarnelobject* object) override;
    QVariant preApplyProperties(Tarnelobject* object, const QVariant& properties) override;
};

// Subtitle texts of PAL discs were kept at the NTSC size; scaled down at once after the
// subtitle's properties are loaded (the disc is built before any subtitle).
class DVDSubtitleTextScalePAL_Converter : public DVDDataObjectConverting {
public:
    bool handlesObject(Tarnelobject* object) override;
    QVariant preApplyProperties(Tarnelobject*, const QVariant& properties) override { return properties; }
    void postApplyProperties(Tarnelobject* object) override;
    void preBuild() override {}
    void postBuild() override {}

private:
    bool isPAL = false;
};

// Button texts of PAL menus: each menu rescales its buttons once the tree exists.
class DVDButtonTextScalePAL_Converter : public DVDAccumulatingConverter {
public:
    bool handlesObject(Tarnelobject* object) override;
    QVariant preApplyProperties(Tarnelobject*, const QVariant& properties) override { return properties; }
    void postApplyProperties(Tarnelobject* object) override;

private:
    bool isPAL = false;
};

// Menus of format 200 kept one audio asset per language as "AudioAsset<n>".
class DVDMenuToMultipleAudio_Converter : public DVDPropertyRewriteConverter {
public:
    bool handlesObject(Tarnelobject* object) override;
    QVariant preApplyProperties(Tarnelobject* object, const QVariant& properties) override;
};

class DVDMenuRecalcMaxDuration_Converter : public DVDPropertyRewriteConverter {
public:
    bool handlesObject(Tarnelobject* object) override;
    QVariant preApplyProperties(Tarnelobject* object, const QVariant& properties) override;
};

class DVDSlideshowLoopAudio_Converter : public DVDPropertyRewriteConverter {
public:
    bool handlesObject(Tarnelobject* object) override;
    QVariant preApplyProperties(Tarnelobject* object, const QVariant& properties) override;
};

class DVDHiddenLoopPoint_Converter : public DVDAccumulatingConverter {
public:
    bool handlesObject(Tarnelobject* object) override;
    QVariant preApplyProperties(Tarnelobject*, const QVariant& properties) override { return properties; }
    void postApplyProperties(Tarnelobject* object) override;
};

// Tracks take the resolution of their first video clip's asset once the tree exists.
class DVDTrackSDResolution_Converter : public DVDDataObjectConverting {
public:
    bool handlesObject(Tarnelobject* object) override;
    QVariant preApplyProperties(Tarnelobject* object, const QVariant& properties) override;
    void postApplyProperties(Tarnelobject*) override {}
    void preBuild() override {}
    void postBuild() override;

private:
    std::vector<DVDOID> m_tracks;
    DVDProject* m_project = nullptr;
};

// Converters of the disc itself: the disc is remembered when its properties are about to load.
class DVDDiskConverter : public DVDDataObjectConverting {
public:
    bool handlesObject(Tarnelobject* object) override;
    QVariant preApplyProperties(Tarnelobject* object, const QVariant& properties) override;
    void postApplyProperties(Tarnelobject*) override {}
    void preBuild() override {}
    void postBuild() override {}

protected:
    // The remembered disc at the end of the build (its absence is logged).
    DVDDisk* diskAtEnd(bool checkNotImporting) const;
    DVDDisk* mDisk = nullptr;
};

// Every menu gets the default standard-definition resolution of the disc's video standard.
class DVDMenuSDResolution_Converter : public DVDDiskConverter {
public:
    void postBuild() override;
};

// The disc is standard definition unless its record says otherwise.
class DVDDiskSDResolution_Converter : public DVDDiskConverter {
public:
    QVariant preApplyProperties(Tarnelobject* object, const QVariant& properties) override;
};

// Movie-file video assets are encoded at the disc's standard-definition resolution.
class DVDVimoVideoResolution_Converter : public DVDDataObjectConverting {
public:
    bool handlesObject(Tarnelobject* object) override;
    QVariant preApplyProperties(Tarnelobject* object, const QVariant& properties) override;
    void postApplyProperties(Tarnelobject*) override {}
    void preBuild() override {}
    void postBuild() override {}
};

// Old projects knew no title sets: the disc allocates every item once the tree exists.
class DVDVideoTitleSet_InitialAllocation : public DVDDiskConverter {
public:
    void postBuild() override;
};

// Every load: no allocation while the tree is built, started again at the very end.
class DVDVideoTitleSet_DisableAllocation : public DVDDiskConverter {
public:
    QVariant preApplyProperties(Tarnelobject* object, const QVariant& properties) override;
    void postBuild() override;
};

// Format 202 marked 1440x1080 interlaced material 4:3; it is 16:9 letterboxed.
class DVD1440x1080i_4x3Correction : public DVDDataObjectConverting {
public:
    bool handlesObject(Tarnelobject* object) override;
    QVariant preApplyProperties(Tarnelobject*, const QVariant& properties) override { return properties; }
    void postApplyProperties(Tarnelobject* object) override;
    void preBuild() override {}
    void postBuild() override;

private:
    std::vector<DVDOID> m_videoAssets;
    std::vector<DVDOID> m_vimoVideoAssets;
    DVDDisk* mDisk = nullptr;
};

// The stored number under key (strings and numbers alike); 0 when missing or not a number.
int32_t DVDConverterStoredInt(const QVariant& properties, const QString& key);
// The stored string under key; empty when missing or not a string.
QString DVDConverterStoredString(const QVariant& properties, const QString& key);

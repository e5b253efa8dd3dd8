// A small project made through the model for the rendering tests: a disc of either video system
// with menus, tracks, stories, transitions and assets whose classes are not built yet, stood in for
// by data objects of those class ids that carry the properties the renderers read ("DisplayMode",
// "Resolution", "Duration") and, for assets, the picture role.
#pragma once

#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"

#include "../../DataObjects/DiscTestSupport.h"
#include "../../DataObjects/ModelTestSupport.h"

// One piece of content of any class id.
class ContentObject : public Tarnelobject, public DVDVisualAssetP {
public:
    int32_t getClassID() const override { return classID; }
    VEZISize getOriginalImageSize() const override { return originalSize; }
    VEZISize getEncodedImageSize() const override { return encodedSize; }
    const _VideoAttributes* getVideoAttributes() const override { return hasAttributes ? &attributes : nullptr; }
    DVDResolutionSpecPtr getResolutionSpec() const override { return resolution; }

    int32_t classID = eTarnelobject_CLASSID;
    VEZISize originalSize;
    VEZISize encodedSize;
    _VideoAttributes attributes;
    bool hasAttributes = false;
    DVDResolutionSpecPtr resolution;
};

// "DisplayMode" choice values (the model's numbering).
enum TestDisplayMode : uint64_t {
    kMode4x3 = 0,
    kModePanScan = 1,
    kModeLetterBox = 2,
    kModeEither = 3,
};

struct RenderingTestProject : DiscFixture {
    explicit RenderingTestProject(bool ntsc = true)
    {
        DVDVisualContentInterface ui(*project);
        if (!ntsc)
            ui.setNTSC(0);
        Platform::EndOfTurnQueue::instance().drain();
        DVDErrorContext::currentErrorContext().clear();
        menus = folder(ui.getMenuFolder(ui.getDiskID()));
        tracks = folder(ui.getTrackFolder(ui.getDiskID()));
        assets = folder(ui.getSuperAssetFolder(ui.getDiskID()));
    }

    Tarnelobject* folder(DVDOID oid) const { return MethodsFromInterfaceLayer(*project).getDataObject(oid); }

    // A child of the parent; with a duration when one is given.
    ContentObject* add(Tarnelobject* parent, int32_t classID, const QString& name, uint64_t duration = 0)
    {
        auto o = std::make_shared<ContentObject>();
        o->classID = classID;
        if (!o->init(project.get(), name, parent, true, false, true))
            return nullptr;
        o->setDuration(duration);
        if (parent)
            parent->createAndAddChildProperty(o);
        return o.get();
    }
    // A track, slideshow or menu of that display mode and resolution (a name of the disc's standard).
    ContentObject* addVisual(Tarnelobject* parent, int32_t classID, const QString& name, uint64_t displayMode,
                             const QString& resolution, uint64_t duration = 0)
    {
        ContentObject* o = add(parent, classID, name, duration);
        o->addDynSCInspPropertyNr(53, displayMode, project->getChoiceList(17));  // "DisplayMode"
        o->addDynSCInspPropertyNr(555, resolutionIndex(resolution), project->getChoiceList(126)); // "Resolution"
        return o;
    }
    ContentObject* addMenu(uint64_t displayMode, const QString& resolution)
    {
        return addVisual(menus, eDVDMenu_CLASSID, "Menu", displayMode, resolution);
    }
    ContentObject* addTrack(uint64_t displayMode, const QString& resolution, uint64_t duration = 0)
    {
        return addVisual(tracks, eDVDTrack_CLASSID, "Track", displayMode, resolution, duration);
    }
    // An MPEG video asset of that picture size and aspect code (none: without attributes).
    ContentObject* addVideoAsset(float width, float height, std::optional<int32_t> aspectCode, uint64_t duration = 0)
    {
        ContentObject* o = add(assets, eDVDVideoAsset_CLASSID, "Video", duration);
        o->originalSize = o->encodedSize = {width, height};
        if (aspectCode) {
            o->hasAttributes = true;
            o->attributes.aspectRatio = *aspectCode;
            o->attributes.frameWidth = int32_t(width);
            o->attributes.frameHeight = int32_t(height);
        }
        const DVDStandard* standard = DVDVisualContentInterface(*project).getDVDStandard();
        const double rate = standard->isNTSC() ? kFrameRate_2997i : kFrameRate_25i;
        const QString name = standard->resolutionWithWidth(uint32_t(width), uint32_t(height), rate);
        if (name != DVDResolutionInvalid)
            o->resolution = standard->resolutionSpecWithResolution(name);
        return o;
    }
    ContentObject* addPictureAsset(float width, float height)
    {
        ContentObject* o = add(assets, eDVDPictureAsset_CLASSID, "Picture");
        o->originalSize = o->encodedSize = {width, height};
        return o;
    }

    uint64_t resolutionIndex(const QString& name) const
    {
        const DVDStandard* standard = DVDVisualContentInterface(*project).getDVDStandard();
        for (int32_t i = 0; i < standard->resolutionCount(); ++i)
            if (standard->resolutionAtIndex(i) == name)
                return uint64_t(i);
        ADD_FAILURE() << "no resolution " << name.toStdString();
        return 0;
    }

    Tarnelobject* menus = nullptr;
    Tarnelobject* tracks = nullptr;
    Tarnelobject* assets = nullptr;
};

// An id of the project's range that names no object.
inline DVDOID unknownID(const DVDProject& project)
{
    return project.getOIDBase() + 0xFFFFu;
}

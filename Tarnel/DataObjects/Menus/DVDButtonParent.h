// The owner of a menu's or a marker's buttons as the buttons see it. A button never asks which of
// the two it has: it asks its button parent, which a menu and a button-highlight marker answer with
// themselves and which the objects in between (the button folder, the highlight info) forward to
// their own parent. Any other data object answers none.
//
//   if (const DVDButtonParentP* owner = DVDGetButtonParent(folder))
//       layers = owner->getActualPictureLayerCL();
//
// Menus take on DVDMenuButtonParent (their current background answers the picture questions),
// markers DVDMarkerButtonParent, forwarders DVDButtonParentForwarder.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <memory>

class DVDChoiceList;
class Tarnelobject;

class DVDButtonParentP {
public:
    virtual ~DVDButtonParentP() = default;
    // The menu or marker itself; a forwarder answers its parent's button parent.
    virtual const DVDButtonParentP* getButtonParent() const = 0;
    virtual bool isMenu() const { return false; }
    virtual bool isTrack() const { return false; }
    // The current background picture asset of a menu; 0 elsewhere.
    virtual DVDOID getActualAsset() const { return 0; }
    // Whether getActualAsset names a layered picture (format 15).
    virtual bool isAssetPhotoshopAsset() const { return false; }
    // The layers the buttons' layer states can choose from.
    virtual std::shared_ptr<DVDChoiceList> getActualPictureLayerCL() const { return nullptr; }
    // The data object that is the button parent.
    virtual const Tarnelobject* buttonParentObject() const = 0;
};

// The button parent of an object: its own answer when it takes part in the protocol, none for any
// other data object (and for null).
const DVDButtonParentP* DVDGetButtonParent(const Tarnelobject* object);

// Objects between the buttons and their owner.
class DVDButtonParentForwarder : public DVDButtonParentP {
public:
    const DVDButtonParentP* getButtonParent() const override;
    const Tarnelobject* buttonParentObject() const override;
    // The data object that forwards (its parent is asked).
    virtual const Tarnelobject* forwardingObject() const = 0;
};

// A button-highlight marker: not a menu, a track's, no background, the project's empty layer list.
class DVDMarkerButtonParent : public DVDButtonParentP {
public:
    const DVDButtonParentP* getButtonParent() const override { return this; }
    bool isTrack() const override { return true; }
    std::shared_ptr<DVDChoiceList> getActualPictureLayerCL() const override;
};

// A menu: the buttons' picture is its current background.
class DVDMenuButtonParent : public DVDButtonParentP {
public:
    const DVDButtonParentP* getButtonParent() const override { return this; }
    bool isMenu() const override { return true; }
    DVDOID getActualAsset() const override { return getActualPictureAsset(); }
    bool isAssetPhotoshopAsset() const override;
    std::shared_ptr<DVDChoiceList> getActualPictureLayerCL() const override { return getActualPictureLayerChoiceList(); }

    virtual DVDOID getActualPictureAsset() const = 0;
    virtual std::shared_ptr<DVDChoiceList> getActualPictureLayerChoiceList() const = 0;
};

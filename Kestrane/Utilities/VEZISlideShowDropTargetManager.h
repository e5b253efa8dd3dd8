// Drops that make slides: still pictures (files, picture assets, or a folder of them) dropped on a
// slideshow, on the disc's slideshow folder or, without a target, on an outline become slides at the
// end of the slideshow's first video stream, each of the default slide length ("SlideLength"
// seconds, 5 when unset). A drop without a slideshow makes one, but only once a picture will go
// into it. A slideshow holds at most 99 slides: a drop that would reach 100 asks first. The whole
// drop (imports, the new slideshow and its slides) is one undo step, and it runs inside the drop.
//
//   auto manager = VEZISlideShowDropTargetManager::slideShowDropTargetManagerWithTargetOID(0, project);
//   manager->performDefaultDragOperation(*event->mimeData(), 0, event->position(), module);
#pragma once

#include "VEZIDragNDropManager.h"

class VEZISlideShowDropTargetManager : public VEZIDragNDropManager {
public:
    // Target 0: no slideshow yet.
    static std::shared_ptr<VEZISlideShowDropTargetManager> slideShowDropTargetManagerWithTargetOID(DVDOID target,
                                                                                                  VEZIProject& project);
    static constexpr uint32_t kMaxSlides = 99;

    // True when slides were added. Audio is refused without a word; other drags that are no
    // pictures are refused between the will-add and did-add notifications.
    bool performDefaultDragOperation(const QMimeData& drag, DVDOID subTarget, QPointF dropPoint,
                                     QAVModule* module = nullptr) override;
    // Adds the held pictures as slides; true when at least one slide was added.
    bool addSlides();
    // The too-many-slides question: true for Continue.
    static bool runTooManySlidesAlertPanel();

protected:
    using VEZIDragNDropManager::VEZIDragNDropManager;

private:
    // The picture assets of the held items, dropped files imported (failures shown).
    QList<DVDOID> heldPictureAssets();
    // A new slideshow appended to the disc's, as the target; false after a failure (shown).
    bool makeSlideShow();
};

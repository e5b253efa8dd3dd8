// The look of menus by id: reading a menu's (or a button's) theme or one style as a temporary
// theme and applying a theme or a style to a menu in one undo step; the name, type and offset of
// alignment guides; importing and deleting button shapes; the highlight colours and contrasts of
// a menu's or a marker's highlight info; and colour-info records as a whole.
//
//   DVDThemeInterface looks(*project);
//   looks.applyTheme(menuID, theme, true);                  // replace: policy 1, add new, delete old
//   const DVDOID shape = looks.importShape(path, true, false);
//   looks.setHighlightColorIndex(highlightID, 3, kPartPattern, 7);
//
// A theme or a style is applied by one message to the menu (3200 or 3201), sent inside one undo
// frame after a complex-change notification. Shape imports are not undoable. An id that names no
// object of the accessor's class answers 0, none or false, leaves the caller's record untouched
// and changes nothing. Main thread only.
#pragma once

#include "CoreUtils/QAVThemes/QAVStyle.h"
#include "CoreUtils/QAVThemes/QAVTheme.h"
#include "DataObjects/Menus/DVDColorRecords.h"
#include "DataObjects/adapter/DVDDiskInterface.h"

class DVDColorInfo;
class DVDGuide;
class DVDHighlightInfo;

// Posted by a shape import that replaced a shared shape's file; user info "DVD_OID_Key": the
// shape's id.
extern const QString DVDNotificationShapeUpdated; // "DVDNotificationShapeUpdated"
extern const QString DVD_OID_Key;                 // "DVD_OID_Key"

class DVDThemeInterface : public DVDDiskInterface {
public:
    using DVDDiskInterface::DVDDiskInterface;

    // ==== Themes and styles ====
    // Of an object that can describe its look; none otherwise.
    QAVThemePtr getTheme(DVDOID oid) const;
    QAVThemePtr getTheme(DVDOID oid, int32_t ofType) const;
    QAVThemePtr getStyle(DVDOID oid, int32_t ofType) const { return getTheme(oid, ofType); }
    // Message 3200: the theme's dictionary, the policy, addNew, deleteOld.
    void applyTheme(DVDOID menu, const QAVTheme& theme, uint32_t matchPolicy, bool addNew, bool deleteOld);
    // Message 3201: the style's type, its dictionary, the policy, addNew, deleteOld.
    void applyStyle(DVDOID menu, const QAVStyle& style, uint32_t matchPolicy, bool addNew, bool deleteOld);
    // Replace: policy 1, add new, delete old; else policy 2, add new, keep old.
    void applyTheme(DVDOID menu, const QAVTheme& theme, bool replace = false);
    void applyStyle(DVDOID menu, const QAVStyle& style, bool replace = false);
    // Policy 1, keep old.
    void applyThemeAddNonMatching(DVDOID menu, const QAVTheme& theme, bool addNonMatching);
    void applyStyleAddNonMatching(DVDOID menu, const QAVStyle& style, bool addNonMatching);

    // ==== Guides ====
    QString getGuideName(DVDOID guide) const;
    void setGuideName(DVDOID guide, const QString& name);
    int32_t getGuideType(DVDOID guide) const;
    void setGuideType(DVDOID guide, int32_t guideType);
    float getGuideOffet(DVDOID guide) const;
    void setGuideOffet(DVDOID guide, float offset);

    // ==== Shapes ====
    // The new shape asset's id; 0 when the shared file exists and replace is false; all ones on
    // failure. A shared shape is copied into the user's shared shape folder first; a replaced file
    // is written beside the old one and renamed over it, so a failed copy keeps the old shape.
    DVDOID importShape(const QString& path, bool shared, bool replaceIfExist);
    DVDOID importShape(const QString& path, bool shared) { return importShape(path, shared, false); }
    bool deleteShape(DVDOID shape);
    void addObserverForShapeUpdated(Platform::ObserverGroup& observers, Platform::NotificationHandler handler);
    void removeObserverForShapeUpdated(Platform::ObserverGroup& observers);

    // ==== Highlight info ====
    // colorSet: 0 set 0 selection, 1 set 0 action, 2 set 1 selection, ... 5 set 2 action (other
    // values: set 0 action). colorInfo: 0 pattern, 1 emphasis 1, 2 emphasis 2, 3 background.
    uint8_t getHighlightColorIndex(DVDOID highlight, int32_t colorSet, int32_t colorInfo) const;
    void setHighlightColorIndex(DVDOID highlight, int32_t colorSet, int32_t colorInfo, uint8_t colorIndex);
    uint8_t getHighlightContrastIndex(DVDOID highlight, int32_t colorSet, int32_t colorInfo) const;
    void setHighlightContrastIndex(DVDOID highlight, int32_t colorSet, int32_t colorInfo, uint8_t contrast);
    BColorInfo* getHighlightColorInfo(DVDOID highlight, int32_t colorSet, BColorInfo* colorInfo) const;
    void setHighlightColorInfo(DVDOID highlight, int32_t colorSet, const BColorInfo* colorInfo);
    // Set numbers 0 to 2; any other leaves the record untouched.
    BColorSet* getHighlightColorSet(DVDOID highlight, int32_t colorSetNum, BColorSet* colorSet) const;
    DVDOID getColorInfoID(DVDOID highlight, int32_t colorSet) const;

    // ==== Colour info ====
    BColorInfo* getColorInfo(DVDOID colorInfoID, BColorInfo* colorInfo) const;
    void setColorInfo(DVDOID colorInfoID, const BColorInfo* colorInfo);

protected:
    DVDGuide* guideObj(DVDOID guide) const;
    DVDHighlightInfo* highlightInfoObj(DVDOID highlight) const;
    DVDColorInfo* colorInfoObj(DVDOID colorInfoID) const;

private:
    void sendInOneUndoFrame(DVDOID menu, int32_t type, const std::function<void(DVDMessage&)>& append);
};

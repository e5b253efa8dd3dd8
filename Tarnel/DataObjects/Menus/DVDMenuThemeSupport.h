// Helpers shared by the files that apply themes to menus and capture menus into themes
// (DVDMenuTheme*.cpp): the name an entry matches by, moving a matched child to the insertion
// position, rebuilding guides from a guide setting, and the text-object position correction.
#pragma once

#include "DataObjects/FixOldTextObjectSize.h"
#include "DataObjects/Menus/DVDButton.h"

#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <utility>

class DVDGuideArray;
class QAVStyleSetting;
class TarnelobjectArray;

namespace DVDMenuThemeSupport {

// The keys of a colour-info record in a menu style, in the order they are written, with the
// property-name numbers of the colour-info fields they hold.
inline constexpr std::pair<const char*, int32_t> kColorInfoKeys[] = {
    {"Emphasis1Color", 229},    {"Emphasis2Color", 230},    {"BackgroundColor", 231},    {"PatternColor", 232},
    {"Emphasis1Contrast", 233}, {"Emphasis2Contrast", 234}, {"BackgroundContrast", 235}, {"PatternContrast", 236},
};

// A text object, drop zone or button seen through its text-box alignment.
class TextboxAlignment : public DVDTextboxAlignmentP {
public:
    explicit TextboxAlignment(const DVDButton& button) : mButton(button) {}
    int32_t getTextboxAlignment() const override { return mButton.getTextboxAlignment(); }

private:
    const DVDButton& mButton;
};

// The correction for a text object that keeps its place in the menu: a box of the old width (8)
// from an old template counts as 100 wide; otherwise the object moves back by the capture's
// correction for its own width, so that its aligned edge lands on the stored box's edge.
int32_t correctionDeltaForExistingButton(const DVDButton& button, float version);

// The entry's "LocalName" when it has one, else its "Name".
QString entryKey(const QVariantMap& entry);

// Moves the child to the insertion position (a child in front of it goes just before it); the
// insertion position after the child.
uint32_t moveChildTo(TarnelobjectArray& folder, const DVDButton& child, uint32_t insertAt);

// Removes every guide of the folder (last first) and adds one per entry of the setting's
// "GuideStyle_GuideSetting" list, its offset passed through convert (offset, horizontal).
void replaceGuides(DVDGuideArray& guides, const QAVStyleSetting& setting,
                   const std::function<float(float offset, bool horizontal)>& convert);

} // namespace DVDMenuThemeSupport

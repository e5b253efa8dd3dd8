// Helpers shared by the style values and the button styles: properties by their name number, the
// set-property message every style write goes through, resolution specs by name, and the bounded
// wait for a newly added asset's parse.
#pragma once

#include "DVDStandard/DVDContentProfiles.h"
#include "DataObjects/DVDObjectID.h"

#include <QString>
#include <QVariant>
#include <chrono>
#include <cstdint>
#include <functional>

class DVDAttribStringProperty;
class DVDMessage;
class DVDProject;
class DVDProperty;
class Tarnelobject;

namespace DVDStyleSettingSupport {

// Property-name numbers of the button properties styles write and capture.
enum : int32_t {
    kAutoActionNr = 18, kButtonShapeNr = 26, kMotionNr = 197, kInvisibleNr = 265, kButtonGroupNr = 270,
    kTextNr = 352, kTextPositionNr = 354, kTextboxAlignmentNr = 355, kTextInHighlightNr = 484,
    kTextHighlightCodeNr = 485, kButtonHighlightCodeNr = 486, kContentAssetNr = 487, kStartFrameNr = 488,
    kHasShadowNr = 495, kContentOffsetNr = 503, kRotationNr = 504, kHasTextShadowNr = 519,
};

DVDProperty* propertyNr(const Tarnelobject* object, int32_t nameNr);
QVariant propertyValue(const Tarnelobject* object, int32_t nameNr);
// A set-property message (type 2, from the object to itself) with the property's id and the
// appended value, handed to the object's changeProperty. False when the object has no such property.
bool changeByNr(Tarnelobject* object, int32_t nameNr, const std::function<void(DVDMessage&)>& appendValue);
bool changeUInt64ByNr(Tarnelobject* object, int32_t nameNr, uint64_t value);
const DVDAttribStringProperty* textProperty(const Tarnelobject* object, int32_t nameNr);
bool projectIsNTSC(const Tarnelobject* object);

// The resolution record of a resolution name: the HD standard's, else the SD standard's, else (and for an
// empty name) the SD standard's default.
DVDResolutionSpecPtr resolutionSpecForName(const Tarnelobject* object, const QString& name);

// Waits until the project's asset of that id is parsed, at most the limit, with a progress window
// whose cancel ends the wait early. Returns 0, the asset's error, or the time-out / cancel status.
extern std::chrono::milliseconds assetParseLimit;
int32_t waitForAssetParsing(DVDProject* project, DVDOID assetID);

} // namespace DVDStyleSettingSupport

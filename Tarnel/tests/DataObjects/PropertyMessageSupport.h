// The messages property tests feed to setValueByMessage: a change by id of property 0 of object 1
// (the value is appended by the test) and the empty answer the property fills.
#pragma once

#include "DataObjects/DVDMessage.h"

namespace PropertyMessageSupport {

inline DVDMessagePtr change()
{
    auto m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, 0, 1);
    m->appendUInt32Value(0);
    return m;
}

inline DVDMessagePtr answer()
{
    return DVDMessage::createDVDMessage(eMESSAGE_PROPERTY_CHANGED, 1, 0);
}

} // namespace PropertyMessageSupport

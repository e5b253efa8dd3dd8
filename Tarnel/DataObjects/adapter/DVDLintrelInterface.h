// The web-link feature of an item (a menu, a marker, a track): whether it is on and its address.
//
//   DVDLintrelInterface lintrel(*project);
//   if (lintrel.isLintrelEnabled(markerID)) open(lintrel.getLintrelURL(markerID));
#pragma once

#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

class DVDLintrelInterface : public MethodsFromInterfaceLayer {
public:
    using MethodsFromInterfaceLayer::MethodsFromInterfaceLayer;

    // "AccessEnabled"
    bool isLintrelEnabled(DVDOID oid) const;
    // "AccessURL"
    QString getLintrelURL(DVDOID oid) const;
};

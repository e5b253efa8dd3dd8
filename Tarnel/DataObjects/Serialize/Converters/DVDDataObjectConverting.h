// A converter watches a tree build: told once before and once after the whole build, and, for every
// object it handles, it may replace the object's stored property dictionary before the properties
// are applied and act on the object after they were applied. Converters bring files of older
// format versions forward to the current model.
#pragma once

#include <QVariant>

class Tarnelobject;

class DVDDataObjectConverting {
public:
    virtual ~DVDDataObjectConverting() = default;
    virtual bool handlesObject(Tarnelobject* object) = 0;
    // properties: the stored "Properties" value (invalid when the record has none); answers the
    // value to apply.
    virtual QVariant preApplyProperties(Tarnelobject* object, const QVariant& properties) = 0;
    virtual void postApplyProperties(Tarnelobject* object) = 0;
    virtual void preBuild() = 0;
    virtual void postBuild() = 0;
};

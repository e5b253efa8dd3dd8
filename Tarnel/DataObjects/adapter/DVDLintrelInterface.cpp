#include "DataObjects/adapter/DVDLintrelInterface.h"

bool DVDLintrelInterface::isLintrelEnabled(DVDOID oid) const
{
    return getSingleChoiceProperty(oid, QStringLiteral("AccessEnabled")) != 0;
}

QString DVDLintrelInterface::getLintrelURL(DVDOID oid) const
{
    return getNSStringProperty(oid, QStringLiteral("AccessURL"));
}

// The open project's answers to the layout-file step: layer-break markers and the disc settings of
// the formatter document, read on the main thread.
#include "Compiler/DVDProjectCompileSource.h"

#include "DataObjects/DVDProject.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "UDFBridge/UI/FormatterProjectInfo.h"

bool DVDProjectCompileSource::isMarkerLayerBreak(DVDOID marker) const
{
    return ask<DVDMarkerInterface>(&DVDMarkerInterface::isMarkerLayerBreak, marker);
}

bool DVDProjectCompileSource::getFormatterProjectInfo(FormatterProjectInfo& info) const
{
    if (!dvdProject())
        return false;
    // The project's file is the application's; the layout file is then named after the disc.
    info = onMainThread([](DVDProject& project) { return FormatterProjectInfo::fromProject(project, QString()); });
    return true;
}

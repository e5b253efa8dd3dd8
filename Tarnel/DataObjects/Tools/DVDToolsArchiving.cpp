#include "DataObjects/Tools/DVDToolsArchiving.h"

#include "CoreUtils/ToolSupport/DVDTimecode.h"

#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/Tools/DVDIDList.h"
#include "DataObjects/Tools/DVDOidTypeList.h"

void DVDRegisterToolsArchiveClasses()
{
    DVDBitset::registerArchiveClass();
    DVDIDListRegisterArchiveClass();
    DVDOidTypeList::registerArchiveClass();
    DVDTimecode::registerArchiveClass();
}

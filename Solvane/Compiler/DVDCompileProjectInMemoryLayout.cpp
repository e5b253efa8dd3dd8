#include "Compiler/DVDCompileProjectInMemory.h"

#include "UDFBridge/UI/FormatterProjectInfo.h"

bool DVDCompileProjectInMemory::getFormatterProjectInfo(FormatterProjectInfo& info) const
{
    if (!formatterInfo)
        return false;
    info = *formatterInfo;
    return true;
}

#include "DataObjects/QAVPaneloftVersionChecker.h"

double QAVPaneloftVersionChecker::frameworkVersionNumber()
{
    return 1000;
}

bool QAVPaneloftVersionChecker::isKeswoldPaneloft()
{
    return isKeswoldPaneloftForVersion(frameworkVersionNumber());
}

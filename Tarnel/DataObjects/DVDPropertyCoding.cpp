#include "DataObjects/DVDPropertyCoding.h"

#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Tarnelobject.h"
#include "Runtime/SequentialArchive.h"

namespace {
thread_local const DVDPropertyCoderContext* tCurrent = nullptr;
} // namespace

const DVDPropertyCoderContext& DVDPropertyCoderContext::current()
{
    static const DVDPropertyCoderContext none;
    return tCurrent ? *tCurrent : none;
}

std::shared_ptr<DVDChoiceList> DVDPropertyCoderContext::choiceList(uint32_t nr) const
{
    if (!project)
        return nullptr;
    if (Tarnelobject* last = project->getLastDecodedBaseObject())
        return last->getChoiceList(int32_t(nr));
    return project->getChoiceList(int32_t(nr));
}

DVDPropertyCoderScope::DVDPropertyCoderScope(DVDPropertyCoderContext context)
    : m_context(std::move(context)), m_previous(tCurrent)
{
    tCurrent = &m_context;
}

DVDPropertyCoderScope::~DVDPropertyCoderScope()
{
    tCurrent = m_previous;
}

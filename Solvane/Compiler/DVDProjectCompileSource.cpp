#include "Compiler/DVDProjectCompileSource.h"

#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"

DVDProjectCompileSource::DVDProjectCompileSource(std::shared_ptr<DVDProject> project)
    : m_project(std::move(project))
{
}

QString DVDProjectCompileSource::getDiskName() const
{
    return m_project ? DVDDiskInterface(*m_project).getDiskName() : QString();
}

QString DVDProjectCompileSource::getDiskProviderID() const
{
    return m_project ? DVDDiskInterface(*m_project).getDiskProviderID() : QString();
}

uint64_t DVDProjectCompileSource::getDiskSize() const
{
    return m_project ? DVDDiskInterface(*m_project).getDiskSize() : 0;
}

bool DVDProjectCompileSource::isNTSC() const
{
    return !m_project || DVDDiskInterface(*m_project).isNTSC();
}

uint32_t DVDProjectCompileSource::getNumDiskLanguages() const
{
    const uint32_t n = m_project ? DVDDiskInterface(*m_project).getNumDiskLanguages() : 0;
    return n ? n : 1;
}

bool DVDProjectCompileSource::isDiskTextInfo() const
{
    return m_project && DVDDiskInterface(*m_project).isDiskTextInfo();
}

bool DVDProjectCompileSource::isDiskAccessTextData() const
{
    return m_project && DVDDiskInterface(*m_project).isDiskAccessTextData();
}

uint32_t DVDProjectCompileSource::getDiskMacrovisionLevel() const
{
    return m_project ? DVDDiskInterface(*m_project).getDiskMacrovisionLevel() : 0;
}

DVDOID DVDProjectCompileSource::titleSetFolder() const
{
    if (!m_project)
        return 0;
    const DVDDiskInterface disc(*m_project);
    return disc.getVideoTitleSetFolder(disc.getDiskID());
}

uint32_t DVDProjectCompileSource::numVideoTitleSets() const
{
    const DVDOID folder = titleSetFolder();
    return folder ? DVDDiskInterface(*m_project).getNumChildren(folder) : 0;
}

DVDOID DVDProjectCompileSource::videoTitleSetAtIndex(uint32_t index) const
{
    const DVDOID folder = titleSetFolder();
    return folder ? DVDDiskInterface(*m_project).getNthChildID(folder, index) : 0;
}

int32_t DVDProjectCompileSource::getClassID(DVDOID oid) const
{
    return m_project ? DVDDiskInterface(*m_project).getClassID(oid) : 0;
}

QString DVDProjectCompileSource::getMenuName(DVDOID menu) const
{
    return getClassID(menu) == kMenuClassID ? DVDDiskInterface(*m_project).getPropertyName(menu) : QString();
}

QString DVDProjectCompileSource::getTrackName(DVDOID track) const
{
    return getClassID(track) == kTrackClassID ? DVDDiskInterface(*m_project).getPropertyName(track) : QString();
}

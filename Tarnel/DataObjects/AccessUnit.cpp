#include "DataObjects/AccessUnit.h"

#include "DataObjects/Tools/BitStream.h"

_GeneralAUDesc* AudioAccessUnit::getGeneralAUDesc()
{
    m_GenAUDesc.duration = m_AudioAUDesc.duration;
    m_GenAUDesc.auID = m_AudioAUDesc.auID;
    m_GenAUDesc.pts = m_AudioAUDesc.pts;
    m_GenAUDesc.prevPTS = m_AudioAUDesc.prevPTS;
    return &m_GenAUDesc;
}

_GeneralAUDesc* VideoAccessUnit::getGeneralAUDesc()
{
    m_GenAUDesc.duration = m_VideoAUDesc.duration;
    m_GenAUDesc.auID = m_VideoAUDesc.auID;
    m_GenAUDesc.pts = m_VideoAUDesc.pts;
    m_GenAUDesc.prevPTS = m_VideoAUDesc.prevPTS;
    return &m_GenAUDesc;
}

int VideoAccessUnit::displayOrderInGOPCompare(const VideoAccessUnit& other) const
{
    const _VideoAccessUnitDescriptor& a = m_VideoAUDesc;
    const _VideoAccessUnitDescriptor& b = other.m_VideoAUDesc;
    if (a.temporalRef != b.temporalRef)
        return a.temporalRef < b.temporalRef ? -1 : 1;
    if (a.auID != b.auID)
        return a.auID < b.auID ? -1 : 1;
    return 0;
}

QString VideoAccessUnit::description() const
{
    const _VideoAccessUnitDescriptor& d = m_VideoAUDesc;
    const _GOPInfo& g = d.gopInfo;
    auto n = [](uint64_t v) { return QString::number(qlonglong(v)); };
    QString text;
    text += QStringLiteral("VideoAccessUnit:%1  with auID:%2\n")
                .arg(quintptr(this), 0, 16)
                .arg(n(d.auID));
    text += QStringLiteral("Size:%1, Duration:%2, Offset:%3, PrevOffset:%4, PicHeaderOffset:%5, UserData:%6\n")
                .arg(n(d.size), n(d.duration), n(d.offset), n(d.prevOffset), n(d.picHeaderOffset), n(d.userData));
    text += QStringLiteral("numberOfFields:%1, FrameType:%2, pts:%3, dts:%4, temporalRef:%5, prevPTS:%6, prevDTS:%7, "
                           "timeCode:%8\n")
                .arg(QString::number(d.numberOfFields), QString::number(d.FrameType), n(d.pts), n(d.dts),
                     QString::number(d.temporalRef), n(d.prevPTS), n(d.prevDTS), n(d.timeCode));
    text += QStringLiteral("repeatField:%1, tempRefZeroID:%2, pictureStructure:%3\n")
                .arg(QString::number(d.repeatField), n(d.tempRefZeroID), QString::number(d.pictureStructure));
    text += QStringLiteral("gopSize:%1, gopDuration:%2, gopStartPTS:%3, gopEndPTS:%4, gopBitRate:%5, "
                           "gopHeaderOffset:%6, gopHeaderID:%7, gopHeaderFirstPicID:%8, prevGOPHeaderOffset:%9\n")
                .arg(n(g.gopSize), n(g.gopDuration), n(g.gopStartPTS), n(g.gopEndPTS), n(g.gopBitRate),
                     n(g.gopHeaderOffset), n(g.gopHeaderID), n(g.gopHeaderFirstPicID), n(g.prevGOPHeaderOffset));
    text += QStringLiteral("seqHeaderOffset:%1, seqHeaderID:%2, seqHeaderSize:%3, seqHeadersFullSize:%4\n")
                .arg(n(g.seqHeaderOffset), n(g.seqHeaderID), n(g.seqHeaderSize), n(g.seqHeadersFullSize));
    return text;
}

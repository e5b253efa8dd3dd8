#include "HDCompiler/CHDDVDMapper.h"

#include "Compiler/DVDCompileProject.h"
#include "HDDVDMuxer/HDVobuTable.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Support/AttributeCodeConverter.h"

namespace {

void CHDDVDMapperFillRows(const CHDDVDMapper::DummyVobRow& row, uint32_t vobus, CHDVobuTable* table)
{
    TSAssert(table && "vobuTable");
    if (!table)
        return;
    for (uint32_t k = 0; k < vobus; ++k)
        table->AppendVobu(uint32_t(k * row.blocksPerVobu), uint32_t(k * row.framesPerVobu), uint16_t(1), uint16_t(1),
                          uint16_t(1));
    table->SetTotalBlocks(row.vobBlocks);
    table->SetTotalFrames(row.totalFrames);
}

} // namespace

CHDDVDMapper::CHDDVDMapper()
{
    TransitionMapper().SetRefuseBeyondTables(true);
}

// ---- Dummy-VOB defaults ----

const CHDDVDMapper::DummyVobRow& CHDDVDMapper::DummyVobRowFor(const DVDResolutionSpec& spec, uint32_t* vobus)
{
    const size_t tv = spec.isNTSC() ? 0 : 1;
    if (vobus)
        *vobus = spec.isHD() ? kHDDummyVobus : kSDDummyVobus;
    if (!spec.isHD())
        return kSDDummyVobFixedValue[tv];
    return spec.isProgressive() ? kHDProgressiveDummyVobFixedValue[tv] : kHDInterlacedDummyVobFixedValue[tv];
}

QString CHDDVDMapper::DummyVobFileNameFor(const DVDResolutionSpec& spec)
{
    QString name = spec.isNTSC() ? QStringLiteral("HD_still_ntsc") : QStringLiteral("HD_still_pal");
    if (spec.isHD())
        name += spec.isProgressive() ? QStringLiteral("_720p") : QStringLiteral("_1080i");
    return name + QStringLiteral(".dat");
}

DVDResolutionSpecPtr CHDDVDMapper::GetResolutionSpecForDummyVOB(uint32_t v) const
{
    const DVDCompileProject* project = Project();
    if (!project || v >= GetNumVTS())
        return nullptr;
    const DVDOID set = project->videoTitleSetAtIndex(v);
    const auto menuSpec = [&]() -> DVDResolutionSpecPtr {
        const std::shared_ptr<DVDMenuSpec> spec = project->videoTitleSetMenuSpec(set);
        return spec ? spec->resolutionSpec() : nullptr;
    };
    if (GetNumVTSMenus(v))
        return menuSpec();
    const DVDOID track = GetTrackIDForVTS(uint8_t(v));
    TSAssert(track && "trackID");
    const std::shared_ptr<DVDTrackSpec> trackSpec = track ? project->getTrackSpec(track) : nullptr;
    if (trackSpec && trackSpec->resolutionSpec())
        return trackSpec->resolutionSpec();
    // A title set with neither menus nor a track still has a menu format; its dummies take that.
    return menuSpec();
}

uint8_t CHDDVDMapper::GetDummyVOBDefaultTVSystem(uint32_t v) const
{
    const DVDResolutionSpecPtr spec = GetResolutionSpecForDummyVOB(v);
    TSAssert(spec && "resSpec");
    return uint8_t(CDVDSpecConverter::ResolutionSpecToTVSystem(spec.get()) & 0xFF);
}

DVDResolutionSpecPtr CHDDVDMapper::GetTitleResolutionSpecForDummyVOB(uint32_t v) const
{
    const DVDResolutionSpecPtr spec = GetResolutionSpecForDummyVOB(v);
    if (!spec)
        return nullptr;
    if (spec->isProgressive())
        return DVDResolutionSpec::initWithWidth(1280, 720, spec->isNTSC() ? kFrameRate_5994p : kFrameRate_50p);
    return DVDResolutionSpec::initWithWidth(1920, 1080, spec->isNTSC() ? kFrameRate_2997i : kFrameRate_25i);
}

QString CHDDVDMapper::GetDummyVOBDefaultFileName(uint32_t v) const
{
    const DVDResolutionSpecPtr spec = GetResolutionSpecForDummyVOB(v);
    TSAssert(spec && "FALSE");
    return spec ? DummyVobFileNameFor(*spec) : QString();
}

uint32_t CHDDVDMapper::GetDummyVOBDefaultLength(uint32_t v) const
{
    const DVDResolutionSpecPtr spec = GetResolutionSpecForDummyVOB(v);
    TSAssert(spec && "FALSE");
    return spec ? DummyVobRowFor(*spec).vobBlocks : kNoDummySpec;
}

uint32_t CHDDVDMapper::GetDummyVOBDefaultNumFrames(uint32_t v) const
{
    const DVDResolutionSpecPtr spec = GetResolutionSpecForDummyVOB(v);
    TSAssert(spec && "FALSE");
    return spec ? DummyVobRowFor(*spec).totalFrames : kNoDummySpec;
}

ETimeCodeFormat CHDDVDMapper::GetDummyVOBDefaultTimecodeFormat(uint32_t v) const
{
    const DVDResolutionSpecPtr spec = GetResolutionSpecForDummyVOB(v);
    TSAssert(spec && "FALSE");
    if (!spec)
        return kTimeCode30;
    if (spec->isHD() && spec->isProgressive())
        return spec->isNTSC() ? kTimeCode60 : kTimeCode50;
    return spec->isNTSC() ? kTimeCode2997 : kTimeCode25;
}

uint32_t CHDDVDMapper::FillUpVobuTableForDummyVOB(uint32_t v, CHDVobuTable* table) const
{
    const DVDResolutionSpecPtr spec = GetResolutionSpecForDummyVOB(v);
    if (!spec || !table) {
        TSAssert(false && "FALSE");
        return kNoDummySpec;
    }
    const int8_t ntsc = spec->isNTSC() ? 1 : 0;
    if (!spec->isHD())
        FillUpSDDummyVobuTable(ntsc, table);
    else if (spec->isProgressive())
        FillUpHDProgressiveDummyVobuTable(ntsc, table);
    else
        FillUpHDInterlacedDummyVobuTable(ntsc, table);
    return 0;
}

void CHDDVDMapper::FillUpSDDummyVobuTable(int8_t ntsc, CHDVobuTable* table)
{
    CHDDVDMapperFillRows(kSDDummyVobFixedValue[ntsc ? 0 : 1], kSDDummyVobus, table);
}

void CHDDVDMapper::FillUpHDInterlacedDummyVobuTable(int8_t ntsc, CHDVobuTable* table)
{
    CHDDVDMapperFillRows(kHDInterlacedDummyVobFixedValue[ntsc ? 0 : 1], kHDDummyVobus, table);
}

void CHDDVDMapper::FillUpHDProgressiveDummyVobuTable(int8_t ntsc, CHDVobuTable* table)
{
    CHDDVDMapperFillRows(kHDProgressiveDummyVobFixedValue[ntsc ? 0 : 1], kHDDummyVobus, table);
}

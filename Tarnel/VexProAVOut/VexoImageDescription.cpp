#include "VexoImageDescription.h"

#include "VexoLog.h"

namespace {

void put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, uint16_t(v >> 16));
    put16(out, uint16_t(v));
}

struct Reader {
    const std::vector<uint8_t>& data;
    size_t at = 0;
    uint16_t u16()
    {
        const uint16_t v = uint16_t(data[at] << 8 | data[at + 1]);
        at += 2;
        return v;
    }
    uint32_t u32()
    {
        const uint32_t high = u16();
        return high << 16 | u16();
    }
};

} // namespace

std::vector<uint8_t> VexoImageDescription::bytes() const
{
    std::vector<uint8_t> out;
    out.reserve(kRecordSize + 48);
    put32(out, uint32_t(idSize));
    put32(out, cType);
    put32(out, uint32_t(resvd1));
    put16(out, uint16_t(resvd2));
    put16(out, uint16_t(dataRefIndex));
    put16(out, uint16_t(version));
    put16(out, uint16_t(revisionLevel));
    put32(out, vendor);
    put32(out, temporalQuality);
    put32(out, spatialQuality);
    put16(out, uint16_t(width));
    put16(out, uint16_t(height));
    put32(out, uint32_t(hRes));
    put32(out, uint32_t(vRes));
    put32(out, uint32_t(dataSize));
    put16(out, uint16_t(frameCount));
    out.insert(out.end(), name.begin(), name.end());
    put16(out, uint16_t(depth));
    put16(out, uint16_t(clutID));
    if (fiel) {
        put32(out, 10);
        put32(out, vexoFourCC("fiel"));
        out.push_back(fiel->count);
        out.push_back(fiel->detail);
    }
    if (pasp) {
        put32(out, 16);
        put32(out, vexoFourCC("pasp"));
        put32(out, pasp->hSpacing);
        put32(out, pasp->vSpacing);
    }
    if (rowb) {
        put32(out, 12);
        put32(out, vexoFourCC("rowb"));
        put32(out, *rowb);
    }
    if (gama) {
        put32(out, 12);
        put32(out, vexoFourCC("gama"));
        put32(out, uint32_t(*gama));
    }
    return out;
}

std::optional<VexoImageDescription> VexoImageDescription::fromBytes(const std::vector<uint8_t>& data)
{
    if (data.size() < size_t(kRecordSize))
        return std::nullopt;
    VexoImageDescription d;
    Reader r { data };
    d.idSize = int32_t(r.u32());
    if (d.idSize != kRecordSize)
        return std::nullopt;
    d.cType = r.u32();
    d.resvd1 = int32_t(r.u32());
    d.resvd2 = int16_t(r.u16());
    d.dataRefIndex = int16_t(r.u16());
    d.version = int16_t(r.u16());
    d.revisionLevel = int16_t(r.u16());
    d.vendor = r.u32();
    d.temporalQuality = r.u32();
    d.spatialQuality = r.u32();
    d.width = int16_t(r.u16());
    d.height = int16_t(r.u16());
    d.hRes = int32_t(r.u32());
    d.vRes = int32_t(r.u32());
    d.dataSize = int32_t(r.u32());
    d.frameCount = int16_t(r.u16());
    for (uint8_t& c : d.name)
        c = data[r.at++];
    d.depth = int16_t(r.u16());
    d.clutID = int16_t(r.u16());
    while (r.at < data.size()) {
        if (data.size() - r.at < 8)
            return std::nullopt;
        const size_t start = r.at;
        const uint32_t size = r.u32();
        const uint32_t type = r.u32();
        if (size < 8 || size > data.size() - start)
            return std::nullopt;
        const size_t payload = size - 8;
        if (type == vexoFourCC("fiel") && payload >= 2)
            d.fiel = VexoFieldInfo { data[r.at], data[r.at + 1] };
        else if (type == vexoFourCC("pasp") && payload >= 8) {
            const uint32_t h = r.u32();
            d.pasp = VexoPixelAspect { h, r.u32() };
        } else if (type == vexoFourCC("rowb") && payload >= 4)
            d.rowb = r.u32();
        else if (type == vexoFourCC("gama") && payload >= 4)
            d.gama = int32_t(r.u32());
        r.at = start + size;
    }
    return d;
}

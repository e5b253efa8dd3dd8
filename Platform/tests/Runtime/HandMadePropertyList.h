// Test fixture: binary property lists put together byte by byte from the format's public description,
// so that a test can make lists no writer makes (strings with NULs, cycles, nesting far past any bound,
// counts and offsets that point outside).
#pragma once

#include <QByteArray>
#include <QList>

namespace TestFixtures {

// The objects' bytes one after another, the first at the top; offsets four bytes wide, references
// refWidth bytes wide (as the containers below must use).
inline QByteArray binaryPropertyList(const QList<QByteArray>& objects, int refWidth = 4)
{
    QByteArray out("bplist00");
    QList<quint32> offsets;
    for (const QByteArray& o : objects) {
        offsets << quint32(out.size());
        out += o;
    }
    const quint64 table = quint64(out.size());
    auto bigEndian = [&out](quint64 v, int width) {
        for (int i = width - 1; i >= 0; --i)
            out += char((v >> (8 * i)) & 0xFF);
    };
    for (quint32 o : offsets)
        bigEndian(o, 4);
    out += QByteArray(6, '\0');
    out += char(4);        // offset width
    out += char(refWidth); // reference width
    bigEndian(quint64(objects.size()), 8);
    bigEndian(0, 8);
    bigEndian(table, 8);
    return out;
}

// An array (type 0xA) or dictionary (0xD: the keys' references, then the values') of the references
// given, each refWidth bytes wide.
inline QByteArray containerObject(uchar type, const QList<quint32>& refs, int refWidth = 4)
{
    QByteArray o;
    const int count = type == 0xD ? int(refs.size() / 2) : int(refs.size());
    if (count < 15) {
        o += char((type << 4) | count);
    } else {
        o += char((type << 4) | 0xF);
        o += char(0x12);
        for (int i = 3; i >= 0; --i)
            o += char((count >> (8 * i)) & 0xFF);
    }
    for (quint32 r : refs)
        for (int i = refWidth - 1; i >= 0; --i)
            o += char((r >> (8 * i)) & 0xFF);
    return o;
}

// An ASCII string object (which may hold a NUL); from 15 bytes on its length follows as an integer
// object of one or two bytes.
inline QByteArray asciiStringObject(const QByteArray& s)
{
    if (s.size() < 15)
        return char(0x50 | s.size()) + s;
    QByteArray o("\x5F", 1);
    if (s.size() < 256) {
        o += char(0x10);
        o += char(s.size());
    } else {
        o += char(0x11);
        o += char((s.size() >> 8) & 0xFF);
        o += char(s.size() & 0xFF);
    }
    return o + s;
}

} // namespace TestFixtures

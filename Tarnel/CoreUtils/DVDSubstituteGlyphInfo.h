// Reading styled text from sequential archives with the text system's glyph-information objects
// replaced by a neutral one: archives name four glyph-info classes ("NSGlyphInfo",
// "NSIdentityGlyphInfo", "NSGlyphNameGlyphInfo", "NSCIDGlyphInfo") that this program never
// creates; each is read as DVDSubstituteGlyphInfo, which reads nothing and stands for glyph 0 of
// the user font at its default size with an empty base text.
#pragma once

#include "Runtime/SequentialArchive.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The neutral glyph info that text rendering finds in place of an archived one.
class DVDGlyphInfo : public Platform::SequentialCodable {
public:
    uint32_t glyph = 0;
    QString fontName;     // empty: the user font
    double fontSize = 0;  // 0: the font's default size
    QString baseString;

    QString archiveClassName() const override { return QStringLiteral("DVDSubstituteGlyphInfo"); }
    void encodeWithCoder(Platform::SequentialArchiver&) const override {}
};

class DVDSubstituteGlyphInfo {
public:
    // Reads nothing from the coder and answers a new neutral glyph info.
    static Platform::SequentialCodablePtr initWithCoder(Platform::SequentialUnarchiver& coder);
    static void registerArchiveClass();
    // The archived class names that are read as DVDSubstituteGlyphInfo.
    static const QStringList& glyphInfoClassNames();
};

// NSUnarchiver(DVDAdditions): the root object of the archive, with glyph infos substituted.
// Throws Platform::Exception (kInconsistentArchiveException) for damaged data or classes that
// archives may not create.
Platform::SequentialCodablePtr unarchiveObjectAndSubstituteGlyphInfoWithData(const QByteArray& data);

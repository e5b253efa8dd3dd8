// Styled text from stored data, for the style localisation: RTF text, or the byte form in which
// this program archives styled text. Styled text archived by other programs (their own archive
// formats) is not readable and gives none.
#pragma once

#include "DataObjects/DVDStyledTextProperty.h"

#include <QByteArray>
#include <optional>

class AttributedStringExtractor {
public:
    // isRTF: the data read as RTF; otherwise the archived styled text. None when it does not read.
    static std::optional<DVDStyledText> extractFrom(const QByteArray& data, bool isRTF);
};

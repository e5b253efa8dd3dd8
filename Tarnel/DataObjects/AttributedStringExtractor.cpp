#include "DataObjects/AttributedStringExtractor.h"

#include "CoreUtils/DVDRTFReader.h"

std::optional<DVDStyledText> AttributedStringExtractor::extractFrom(const QByteArray& data, bool isRTF)
{
    if (isRTF)
        return DVDStyledTextFromRTF(data);
    return DVDStyledText::fromArchivedData(data);
}

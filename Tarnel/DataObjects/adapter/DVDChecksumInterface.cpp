#include "DataObjects/adapter/DVDChecksumInterface.h"

#include "DataObjects/CDVDCheckSumGenerator.h"

uint64_t DVDChecksumInterface::generateTrackCheckSum(DVDOID track) const
{
    CDVDCheckSumGenerator generator(&client());
    return generator.GenerateTrackCheckSum(track);
}

uint64_t DVDChecksumInterface::generateMenuCheckSum(DVDOID menu, uint8_t languageIndex) const
{
    CDVDCheckSumGenerator generator(&client());
    return generator.GenerateMenuCheckSum(menu, languageIndex);
}

uint64_t DVDChecksumInterface::generateTransitionCheckSum(DVDOID transition, uint8_t languageIndex) const
{
    CDVDCheckSumGenerator generator(&client());
    return generator.GenerateTransitionCheckSum(transition, languageIndex);
}

uint64_t DVDChecksumInterface::generateGenericCheckSum(const QVariantList& array) const
{
    return CDVDCheckSumGenerator::generateGenericCheckSum(array);
}

uint64_t DVDChecksumInterface::generateFilePathCheckSum(const QString& path)
{
    return CDVDCheckSumGenerator::generateFilePathCheckSum(path);
}

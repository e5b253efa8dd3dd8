#include "DataObjects/Serialize/DVDDataObjectBuilderFactory.h"

std::unique_ptr<DVDDataObjectTreeBuilder> DVDDataObjectBuilderFactory::createBuilderWithVersion(uint32_t version)
{
    switch (version) {
    case 0:
    case 200: return std::make_unique<DVDDataObject200TreeBuilder>(version);
    case 201: return std::make_unique<DVDDataObject201TreeBuilder>();
    case 202: return std::make_unique<DVDDataObject202TreeBuilder>();
    default: return std::make_unique<DVDDataObjectTreeBuilder>(version);
    }
}

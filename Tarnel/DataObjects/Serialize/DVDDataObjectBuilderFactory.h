// Chooses the tree builder for a file's format version: 0 and 200 the 200 builder (keeping the
// version), 201 and 202 their own, anything else (203 and newer) the plain builder without
// converters.
#pragma once

#include "DataObjects/Serialize/DVDDataObjectTreeBuilder.h"

class DVDDataObjectBuilderFactory {
public:
    static std::unique_ptr<DVDDataObjectTreeBuilder> createBuilderWithVersion(uint32_t version);
};

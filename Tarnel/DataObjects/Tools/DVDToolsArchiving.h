// Registers the containers that sequential archives may hold (DVDBitset, DVDIDList,
// DVDOidTypeList) with the archive class registry. Idempotent; called at start-up.
#pragma once

void DVDRegisterToolsArchiveClasses();

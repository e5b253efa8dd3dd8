// Registers the containers that sequential archives may hold (DVDBitset, DVDIDList,
// DVDOidTypeList) and the timecodes they may hold with the archive class registry. Idempotent; called at start-up.
#pragma once

void DVDRegisterToolsArchiveClasses();

// The check the formatter makes of a built folder before it writes a disc of it: the video folder's
// information files are read, and what they say of the folder must hold. For DVD-Video (VIDEO_TS):
// VIDEO_TS.IFO and each title set's VTS_nn_0.IFO are information files of their kind whose stated
// size is theirs, each has its backup (.BUP) of the same size, the menu and title VOB files they
// imply are there with the sizes the set's sector counts give (title VOBs in a run of parts
// VTS_nn_1.VOB up), no cell or VOBU their address tables name lies past its VOB's end, and no .IFO,
// .BUP or .VOB is there that no information file names. For HD DVD (HVDVD_TS) the same of
// HV000I01.IFO and each HVnnnI01.IFO with their backups, the menu EVO files (HV000M02.EVO, HVnnnM01.EVO)
// and the title EVO files HVnnnT01.EVO up, by the sets' sector counts (the address tables are not read there).
#pragma once

#include <QString>

namespace DiscFolderCheck {

// Empty when the video folder inside `folder` (VIDEO_TS, else HVDVD_TS; neither: nothing to check)
// holds what its information files say; else the author's message, naming the first file at fault.
QString check(const QString& folder);

} // namespace DiscFolderCheck

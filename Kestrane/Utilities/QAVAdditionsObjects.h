// What the outlines, inspectors and bindings ask of objects inside a project: tool tips of the
// project outline, the register cell names offered by script commands, whether another title fits
// on the disc, and property values read and set by persistent name through the project's typed
// setters (so undo and notifications see the change). Main thread only.
//
//   QAVAdditions::toolTipForOID(project, trackID);            // "3 Chapters 1 Video Stream ..."
//   QAVAdditions::setObjectValue(project, trackID, "Repeat", 3);
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class VEZIProject;

namespace QAVAdditions {

// ---- Project outline ----
// By the object's class: a track's chapters and used video, audio and subtitle streams; a
// slideshow's slides and used audio streams; a script's commands; a story's entries; a menu's
// buttons (layered, motion or still). Empty for other classes and unknown ids.
QString toolTipForOID(VEZIProject& project, DVDOID oid);
// The outline's noun for a count: "<key>Singular" for 1, else "<key>Plural".
QString localizedItemString(const QString& key, qint64 count);

// ---- Registers ----
// Every cell of every register, sorted numerically and ignoring case.
QStringList registerCellDisplayNames(VEZIProject& project);
// The single cell of each register that is not divided, sorted the same way.
QStringList sixteenBitRegisterCellDisplayNames(VEZIProject& project);

// ---- Disc limits ----
// Tracks, stories and slideshows together stay below the disc standard's maximum.
bool canAddTrackStoryOrSlideshow(VEZIProject& project);

// ---- Property values by persistent name ----
// Float, integer and 64-bit properties answer their number; a single choice answers the id of the
// object its selected item names (none when that is no valid id); other kinds answer none.
QVariant objectValue(VEZIProject& project, DVDOID oid, const QString& name);
// Sets the property through the project's typed setter of its kind; false when nothing was set
// (no such property, a kind that is not set this way, a choice naming no valid id).
bool setObjectValue(VEZIProject& project, DVDOID oid, const QString& name, const QVariant& value);
// Single choices accept only a value naming a valid id; other kinds accept anything.
bool validateObjectValue(VEZIProject& project, DVDOID oid, const QString& name, const QVariant& value);

// ---- Stepping a play cursor through a track or a story (27 MHz DVD time) ----
// The duration less one frame in the timecode format; 0 when that format makes no timecode.
uint64_t endTimeForSteppingInFormat(uint64_t duration, int32_t timecodeFormat);
// How far forwards a cursor steps in a track: a slideshow's last slide start (0 without slides);
// no limit in a track.
uint64_t trackEndTimeForStepping(VEZIProject& project, DVDOID track);
// One step of amount (0 frame, 1 GOP, 2 second, 3 marker) from time. Markers (and every amount
// in a slideshow) go to the next or previous marker, else to the start or the last frame; a GOP
// follows the first video stream; frames and seconds stop at 0 and, forwards, at the step end.
uint64_t trackIncrementTime(VEZIProject& project, DVDOID track, uint64_t time, int amount, bool forward);
// Markers step between the story's entries (unchanged at the first or last); other amounts step
// as its track does, never past the story's own last frame.
uint64_t storyIncrementTime(VEZIProject& project, DVDOID story, uint64_t time, int amount, bool forward);

} // namespace QAVAdditions

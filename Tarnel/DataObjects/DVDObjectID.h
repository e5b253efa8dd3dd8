// Object ids: 64-bit numbers that name every data object, message client and dispatcher address.
//
//   bits 63..48  project part  (0: application objects; in an address, "the sender's own project")
//   bits 47..32  group part    (bit mask of dispatcher groups: 1 a project's data dispatcher,
//                               8 the application dispatcher; broadcasts of the model use mask 3)
//   bits 31..0   serial        (0: a broadcast address, no single object)
//
// The high word (project part << 16 | group part) is a dispatcher's key among its colleagues.
#pragma once

#include <cstdint>

using DVDOID = uint64_t;

// The answer of lookups that find no child ("all bits set").
constexpr DVDOID kDVDInvalidChildOID = ~DVDOID(0);

constexpr uint32_t kDVDDataDispatcherGroup = 1;        // a project's data dispatcher
constexpr uint32_t kDVDApplicationDispatcherGroup = 8; // the application dispatcher
constexpr uint32_t kDVDModelBroadcastGroupMask = 3;    // where the model broadcasts its changes

constexpr uint32_t kDVDProjectObjectSerial = 1;     // the project object: its dispatcher base plus 1
constexpr uint32_t kDVDMPEGEncoderManagerSerial = 2; // fixed application objects (group 8)
constexpr uint32_t kDVDAIFFEncoderManagerSerial = 4;
constexpr uint32_t kDVDFirstFreeSerial = 257; // serials 1..256 above a base are for fixed ids

constexpr uint16_t DVDOIDProjectPart(DVDOID oid) { return uint16_t(oid >> 48); }
constexpr uint16_t DVDOIDGroupPart(DVDOID oid) { return uint16_t(oid >> 32); }
constexpr uint32_t DVDOIDSerial(DVDOID oid) { return uint32_t(oid); }
constexpr uint32_t DVDOIDHighWord(DVDOID oid) { return uint32_t(oid >> 32); }

constexpr DVDOID DVDMakeOID(uint16_t project, uint16_t group, uint32_t serial)
{
    return (DVDOID(project) << 48) | (DVDOID(group) << 32) | serial;
}
// A broadcast address to the given groups of a project (0: the sender's own project).
constexpr DVDOID DVDMakeBroadcastOID(uint16_t project, uint16_t groupMask) { return DVDMakeOID(project, groupMask, 0); }
constexpr bool DVDOIDIsBroadcast(DVDOID oid) { return DVDOIDSerial(oid) == 0; }

// True for every id except 0 and the all-ones id (the two "no object" answers).
constexpr bool isValidOID(DVDOID oid) { return oid - 1u < ~DVDOID(0) - 1u; }

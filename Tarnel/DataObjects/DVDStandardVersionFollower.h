// What an object needs to take part in a switch of the disc's DVD standard version (every asset takes it
// on): whether it forbids a version (a disc of that standard cannot carry it as it is), and the notice
// after the version changed.
#pragma once

#include <cstdint>

class Tarnelobject;

class DVDStandardVersionFollowerP {
public:
    virtual ~DVDStandardVersionFollowerP() = default;
    virtual bool forbidsStandardVersion(int32_t version) const = 0;
    virtual void standardDidChange(Tarnelobject* disk) { (void)disk; }
};

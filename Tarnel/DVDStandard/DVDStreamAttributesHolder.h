#pragma once

// What holds a stream's attributes as part of the model (an asset): told before each change, so that it
// can check the change is made where its model changes. Copies are plain values and have no holder.
class DVDStreamAttributesHolder {
public:
    virtual void streamAttributesWillChange() const = 0;

protected:
    ~DVDStreamAttributesHolder() = default;
};

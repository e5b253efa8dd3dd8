// Two-sided links between objects that hold plain pointers to each other across threads and
// lifetimes: an object about to be destroyed tells everyone attached to it, and an attached object
// detaches itself when it goes. Either destruction order of a linked pair is therefore safe.
// No locking: links are made and broken on the thread that builds and tears down the formatter.
#pragma once

#include <vector>

class CAttached;

class CAttachable {
public:
    CAttachable() = default;
    CAttachable(const CAttachable&) = delete;
    CAttachable& operator=(const CAttachable&) = delete;
    // Tells each attached object (once per entry) and lets it forget this object.
    virtual ~CAttachable();

    virtual void Attach(CAttached* attached); // only CAttached::AttachTo calls it
    virtual void Detach(CAttached* attached); // removes every entry of attached

    const std::vector<CAttached*>& AttachedObjects() const { return mAttached; }

private:
    std::vector<CAttached*> mAttached;
};

class CAttached {
public:
    CAttached() = default;
    CAttached(const CAttached&) = delete;
    CAttached& operator=(const CAttached&) = delete;
    // Detaches from every attachable it is attached to.
    virtual ~CAttached();

    virtual void AttachTo(CAttachable* attachable);
    // Called by an attachable while it is destroyed: clear every own pointer equal to it.
    virtual void NotifyOfDeath(CAttachable* attachable) = 0;
    virtual void RemoveFrom(CAttachable* attachable); // without calling back

    const std::vector<CAttachable*>& AttachedTo() const { return mAttachedTo; }

private:
    std::vector<CAttachable*> mAttachedTo;
};

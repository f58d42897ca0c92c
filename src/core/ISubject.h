#pragma once

// The subject side of the device database's observer pattern.
//
// Threads: every member may be called from any thread. Attach and Detach hold the
// subject's lock while they change the observer list; Notify takes it only to copy
// the list and calls the observers after releasing it, on the calling thread. An
// observer detached while a notification is being delivered on another thread may
// still receive that one notification; the application attaches its observers
// before discovery and checking start and detaches them after both have stopped.

#include <atomic>
#include <mutex>
#include <vector>

#include "core/DeviceCommonInfo.h"

namespace orvane {

class IObserver;

class ISubject {
public:
    ISubject() = default;
    ISubject(const ISubject&) = delete;
    ISubject& operator=(const ISubject&) = delete;

    // Clears the subject of every observer still attached (observers are not owned).
    virtual ~ISubject();

    // A flag kept for the owner; notification does not depend on it.
    virtual void SetActive(bool active);
    virtual bool IsActive() const;

    // Appends `observer` unless it is attached anywhere already (HasSubject) or
    // listed here, then calls observer->SetSubject(this).
    virtual void Attach(IObserver* observer);
    // Removes an attached, listed `observer`, keeping the others' order, then calls
    // observer->ClearSubject(). Anything else is left untouched.
    virtual void Detach(IObserver* observer);
    // Calls Update(code, devices) on every enabled observer, in attach order.
    virtual void Notify(int code, const DeviceList& devices);

protected:
    // One re-entrant lock over the observer list and whatever the subclass keeps.
    std::recursive_mutex& Lock() const { return lock_; }

private:
    mutable std::recursive_mutex lock_;
    std::vector<IObserver*> observers_;
    std::atomic<bool> active_{true};
};

}  // namespace orvane

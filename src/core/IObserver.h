#pragma once

// An observer of the device database.
//
// Threads: Update() is called on whichever thread changed the subject (a finder
// pool worker, a checker worker or the user-interface thread), after the subject
// has released its lock. An implementation must therefore be safe to call from any
// thread and should only copy or queue what it needs. The other members may be
// called from any thread.

#include <atomic>

#include "core/DeviceCommonInfo.h"

namespace orvane {

class ISubject;

class IObserver {
public:
    IObserver() = default;
    IObserver(const IObserver&) = delete;
    IObserver& operator=(const IObserver&) = delete;

    // Remembers / forgets the subject; called by ISubject::Attach and Detach.
    virtual void SetSubject(ISubject* subject);
    virtual void ClearSubject();

    // One change of the subject: `code` is WM_DEVICES_ADDED, WM_DEVICES_UPDATED or
    // WM_DEVICES_REMOVED; `devices` lives only for the duration of the call.
    virtual void Update(int code, const DeviceList& devices) = 0;

    // Detaches from a subject it is still attached to, so the subject never keeps
    // a pointer to a destroyed observer.
    virtual ~IObserver();

    // A disabled observer stays attached but is not called.
    virtual void SetEnabled(bool enabled);
    virtual bool IsEnabled() const;
    virtual bool HasSubject() const;
    virtual ISubject* GetSubject() const;

private:
    std::atomic<ISubject*> subject_{nullptr};
    std::atomic<bool> enabled_{true};
};

}  // namespace orvane

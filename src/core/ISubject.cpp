/*
 * Implements both sides of the device database's observer pattern. An observer holds an atomic
 * back-pointer to at most one subject, and the subject keeps its list of attached observers under
 * its re-entrant lock. Attach and Detach set or clear that back-pointer while holding the lock, so
 * the two sides stay in step. Each destructor breaks the link, so neither side keeps a pointer to
 * the other after it is gone.
 */
#include "core/ISubject.h"

#include <algorithm>

#include "core/IObserver.h"

namespace orvane {

// IObserver

void IObserver::SetSubject(ISubject* subject)
{
    subject_.store(subject);
}

void IObserver::ClearSubject()
{
    subject_.store(nullptr);
}

IObserver::~IObserver()
{
    if (ISubject* subject = subject_.load())
        subject->Detach(this);
}

void IObserver::SetEnabled(bool enabled)
{
    enabled_.store(enabled);
}

bool IObserver::IsEnabled() const
{
    return enabled_.load();
}

bool IObserver::HasSubject() const
{
    return subject_.load() != nullptr;
}

ISubject* IObserver::GetSubject() const
{
    return subject_.load();
}

// ISubject

ISubject::~ISubject()
{
    std::lock_guard lock(lock_);
    for (IObserver* observer : observers_) {
        // Only observers that still point at this subject are cleared, so an observer whose
        // back-pointer names another subject keeps it.
        if (observer && observer->GetSubject() == this)
            observer->ClearSubject();
    }
    observers_.clear();
}

void ISubject::SetActive(bool active)
{
    active_.store(active);
}

bool ISubject::IsActive() const
{
    return active_.load();
}

void ISubject::Attach(IObserver* observer)
{
    if (!observer)
        return;
    std::lock_guard lock(lock_);
    // An observer attached to any subject, this one included, is refused, so each observer has at
    // most one subject. The list search below then catches a listed observer whose back-pointer
    // was cleared directly.
    if (observer->HasSubject())
        return;
    if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end())
        return;
    observers_.push_back(observer);
    observer->SetSubject(this);
}

void ISubject::Detach(IObserver* observer)
{
    if (!observer)
        return;
    std::lock_guard lock(lock_);
    // An observer whose back-pointer is already null stays listed; Detach acts only when both
    // sides agree that the observer is attached.
    if (!observer->HasSubject())
        return;
    auto it = std::find(observers_.begin(), observers_.end(), observer);
    if (it == observers_.end())
        return;
    observers_.erase(it);
    observer->ClearSubject();
}

void ISubject::Notify(int code, const DeviceList& devices)
{
    // Copy the list under the lock so an Attach on another thread cannot move it
    // while we walk; the observers themselves run without the lock.
    std::vector<IObserver*> observers;
    {
        std::lock_guard lock(lock_);
        observers = observers_;
    }
    // The enabled flag is read at the moment of each call, so a SetEnabled(false) made on another
    // thread mid-walk still spares the observers not yet reached.
    for (IObserver* observer : observers) {
        if (observer && observer->IsEnabled())
            observer->Update(code, devices);
    }
}

}  // namespace orvane

#include "core/ISubject.h"

#include <algorithm>

#include "core/IObserver.h"

namespace orvane {

// IObserver

void IObserver::SetSubject(ISubject* subject)
{
    m_subject.store(subject);
}

void IObserver::ClearSubject()
{
    m_subject.store(nullptr);
}

IObserver::~IObserver()
{
    if (ISubject* subject = m_subject.load())
        subject->Detach(this);
}

void IObserver::SetEnabled(bool enabled)
{
    m_enabled.store(enabled);
}

bool IObserver::IsEnabled() const
{
    return m_enabled.load();
}

bool IObserver::HasSubject() const
{
    return m_subject.load() != nullptr;
}

ISubject* IObserver::GetSubject() const
{
    return m_subject.load();
}

// ISubject

ISubject::~ISubject()
{
    std::lock_guard lock(m_lock);
    for (IObserver* observer : m_observers) {
        if (observer && observer->GetSubject() == this)
            observer->ClearSubject();
    }
    m_observers.clear();
}

void ISubject::SetActive(bool active)
{
    m_active.store(active);
}

bool ISubject::IsActive() const
{
    return m_active.load();
}

void ISubject::Attach(IObserver* observer)
{
    if (!observer)
        return;
    std::lock_guard lock(m_lock);
    if (observer->HasSubject())
        return;
    if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
        return;
    m_observers.push_back(observer);
    observer->SetSubject(this);
}

void ISubject::Detach(IObserver* observer)
{
    if (!observer)
        return;
    std::lock_guard lock(m_lock);
    if (!observer->HasSubject())
        return;
    auto it = std::find(m_observers.begin(), m_observers.end(), observer);
    if (it == m_observers.end())
        return;
    m_observers.erase(it);
    observer->ClearSubject();
}

void ISubject::Notify(int code, const DeviceList& devices)
{
    // Copy the list under the lock so an Attach on another thread cannot move it
    // while we walk; the observers themselves run without the lock.
    std::vector<IObserver*> observers;
    {
        std::lock_guard lock(m_lock);
        observers = m_observers;
    }
    for (IObserver* observer : observers) {
        if (observer && observer->IsEnabled())
            observer->Update(code, devices);
    }
}

}  // namespace orvane

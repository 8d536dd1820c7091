// MemberDelegate<Arg>: one member function of one subscriber, bound so that an event source can
// call it with the event's argument. BoundDelegate is the variant for one subscriber class.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>

#include "updater/Core/EventSubscriber.h"

template <class Arg>
class MemberDelegate {
  public:
    virtual ~MemberDelegate() = default;
    // The subscriber's EventSubscriber part: the key by which sources compare subscribers.
    virtual EventSubscriber* GetTarget() const = 0;
    // Calls the member function; an argument the function takes by value is passed as a copy.
    virtual void Invoke(const Arg& arg) const = 0;
    // The same subscriber and member function.
    virtual std::unique_ptr<MemberDelegate> Clone() const = 0;
    // The same member function bound to another subscriber; null when that one is not of the
    // subscriber class the function belongs to.
    virtual std::unique_ptr<MemberDelegate> Duplicate(EventSubscriber* other) const = 0;
};

template <class Subscriber, class Method, class Arg>
class BoundDelegate final : public MemberDelegate<Arg> {
    static_assert(std::is_base_of_v<EventSubscriber, Subscriber>,
                  "a delegate's subscriber derives from EventSubscriber");
    static_assert(std::is_invocable_v<Method, Subscriber*, const Arg&>,
                  "the member function takes the event's argument");

  public:
    BoundDelegate(Subscriber* subscriber, Method method)
        : m_subscriber(subscriber), m_method(method) {}

    EventSubscriber* GetTarget() const override { return m_subscriber; }
    void Invoke(const Arg& arg) const override { std::invoke(m_method, m_subscriber, arg); }
    std::unique_ptr<MemberDelegate<Arg>> Clone() const override {
        return std::make_unique<BoundDelegate>(m_subscriber, m_method);
    }
    std::unique_ptr<MemberDelegate<Arg>> Duplicate(EventSubscriber* other) const override {
        auto* subscriber = dynamic_cast<Subscriber*>(other);
        if (subscriber == nullptr) return nullptr;
        return std::make_unique<BoundDelegate>(subscriber, m_method);
    }

  private:
    Subscriber* m_subscriber;
    Method m_method;
};

/*
 * Checks the two-way link between QDEventSource and its subscribers: the source holds delegates to
 * call, the subscriber a set of sources, and when either side disconnects or dies it has to vanish
 * from the other. Listener handlers append to a Log owned by the test, so comparing that log shows
 * who was called, in which order and with what value. The parameterised suite changes the source
 * or a subscriber from inside a running handler, then fires again to test what is left of the
 * list. The last tests cover a source deleted in mid-Fire, copied subscriptions and record
 * arguments.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "updater/Core/QDEventSource.h"

namespace {

using Log = std::vector<std::string>;

// A subscriber that writes "<name>:<argument>" for every call and may run an action on it.
class Listener : public EventSubscriber {
  public:
    Listener(std::string name, Log& log) : m_name(std::move(name)), m_log(log) {}

    void OnEvent(int value) {
        m_log.push_back(m_name + ":" + std::to_string(value));
        // Runs after the entry is written, so a handler that disconnects itself or deletes the
        // source still shows up in the log.
        if (action) action();
    }
    // The word "other" in the entry tells this handler's calls from those of OnEvent on the same
    // listener.
    void OnOther(int value) { m_log.push_back(m_name + " other:" + std::to_string(value)); }

    // Empty by default, and then the handler only logs.
    std::function<void()> action;

  private:
    std::string m_name;
    // Held by reference, so the log must outlive the listener. The tests declare it first, and
    // locals are destroyed in reverse order.
    Log& m_log;
};

// Another subscriber class, for the copy to a subscriber of the wrong kind.
class Stranger : public EventSubscriber {};

TEST(EventSource, CallsDelegatesInOrderOfConnectionAndTwiceWhenConnectedTwice) {
    Log log;
    QDEventSource<int> source;
    Listener a("a", log), b("b", log);
    source.Fire(1);  // no delegates: nothing happens
    source.Connect(&a, &Listener::OnEvent);
    source.Connect(&b, &Listener::OnEvent);
    source.Connect(&a, &Listener::OnOther);
    source.Connect(&a, &Listener::OnEvent);
    source.Fire(7);
    // Four connections give four calls. The second a:7 comes last because a repeated connection is
    // appended, not merged with the first.
    EXPECT_EQ(log, (Log{"a:7", "b:7", "a other:7", "a:7"}));
    EXPECT_EQ(a.SourceCount(), 1u);  // a source is held once
}

TEST(EventSource, EitherSideMayDieFirst) {
    Log log;
    {  // the subscriber first: the source keeps nothing of it
        QDEventSource<int> source;
        auto a = std::make_unique<Listener>("a", log);
        Listener b("b", log);
        source.Connect(a.get(), &Listener::OnEvent);
        source.Connect(&b, &Listener::OnEvent);
        source.Connect(a.get(), &Listener::OnOther);
        a.reset();
        // Of three delegates, the two bound to the dead listener are gone and only the one for b
        // remains.
        EXPECT_EQ(source.DelegateCount(), 1u);
        source.Fire(1);
        EXPECT_EQ(log, (Log{"b:1"}));
    }
    {  // the source first: the subscriber's set forgets it, and its own death touches nothing
        // Declared before both sources so that it outlives them: second is destroyed at the end of
        // the block, while the listener still exists.
        Listener a("a", log);
        auto first = std::make_unique<QDEventSource<int>>();
        QDEventSource<int> second;
        first->Connect(&a, &Listener::OnEvent);
        second.Connect(&a, &Listener::OnEvent);
        EXPECT_EQ(a.SourceCount(), 2u);
        first.reset();
        EXPECT_EQ(a.SourceCount(), 1u);
        EXPECT_TRUE(a.IsAttachedTo(&second));
    }
}

TEST(EventSource, DisconnectCutsBothSides) {
    Log log;
    auto source = std::make_unique<QDEventSource<int>>();
    auto a = std::make_unique<Listener>("a", log);
    Listener b("b", log);
    source->Connect(a.get(), &Listener::OnEvent);
    source->Connect(&b, &Listener::OnEvent);
    source->Connect(a.get(), &Listener::OnOther);
    // One call drops both of the listener's delegates, OnEvent and OnOther, which is why the Fire
    // below logs nothing but b:2.
    source->Disconnect(a.get());
    EXPECT_FALSE(a->IsAttachedTo(source.get()));
    EXPECT_TRUE(b.IsAttachedTo(source.get()));
    source->Fire(2);
    EXPECT_EQ(log, (Log{"b:2"}));
    // With the source gone, the disconnected subscriber's death must not reach it.
    source.reset();
    a.reset();
    EXPECT_EQ(b.SourceCount(), 0u);
}

TEST(EventSource, DisconnectAllLeavesNoDelegateAnywhere) {
    Log log;
    QDEventSource<int> first, second;
    Listener a("a", log), b("b", log);
    first.Connect(&a, &Listener::OnEvent);
    second.Connect(&a, &Listener::OnEvent);
    second.Connect(&b, &Listener::OnEvent);
    // The subscriber cuts itself off from both sources at once. The delegate that second holds for
    // b has to survive this.
    a.DisconnectAll();
    EXPECT_EQ(a.SourceCount(), 0u);
    EXPECT_EQ(first.DelegateCount(), 0u);
    EXPECT_EQ(second.DelegateCount(), 1u);
    first.Fire(1);
    second.Fire(2);
    EXPECT_EQ(log, (Log{"b:2"}));
}

// What a handler does to the source or to the other subscribers while the source fires.
struct ReentryCase {
    const char* name;
    // The source comes as a reference to the test's own pointer, so that an action which deletes
    // it can also set that pointer to null. The listeners come as their owners, so that an action
    // can destroy one with reset().
    std::function<void(QDEventSource<int>*&, std::unique_ptr<Listener>& self,
                       std::unique_ptr<Listener>& next, Log&)>
        action;  // run by the first subscriber's handler
    // The log of the first Fire alone; the second Fire is checked separately.
    Log expected;
};

// GoogleTest finds this overload by the argument's type and prints the case's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const ReentryCase& c, std::ostream* out) { *out << c.name; }

class EventSourceReentry : public ::testing::TestWithParam<ReentryCase> {};

TEST_P(EventSourceReentry, HandlersMayChangeTheSourceWhileItFires) {
    Log log;
    // A raw pointer, because a case may delete the source in the middle of Fire. It is null
    // afterwards exactly when that happened, and the test then skips the second Fire and the
    // delete.
    QDEventSource<int>* source = new QDEventSource<int>();
    auto first = std::make_unique<Listener>("first", log);
    auto next = std::make_unique<Listener>("next", log);
    auto last = std::make_unique<Listener>("last", log);
    source->Connect(first.get(), &Listener::OnEvent);
    source->Connect(next.get(), &Listener::OnEvent);
    source->Connect(last.get(), &Listener::OnEvent);
    first->action = [&] { GetParam().action(source, first, next, log); };
    source->Fire(5);
    EXPECT_EQ(log, GetParam().expected);
    if (source != nullptr) {
        // Without this the second Fire would run the case's action again, and the check would no
        // longer be of the list the first Fire left behind.
        first->action = nullptr;
        log.clear();
        source->Fire(6);  // the list is whole afterwards
        // Only the argument is compared, since the listeners still connected differ from case to
        // case. After ConnectsAnother, for example, "first other:6" is among the lines.
        for (const std::string& line : log) EXPECT_EQ(line.back(), '6');
        delete source;
    }
}

// In each case the first listener's handler acts while the delegates behind it still wait for
// their call. A delegate removed or destroyed by then must be skipped, one added must wait for the
// next Fire, and deleting the source must end the round. The last lambda turns the case's name
// into part of the test's name, so names must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, EventSourceReentry,
    ::testing::Values(
        ReentryCase{"DisconnectsItself",
                    [](QDEventSource<int>*& s, std::unique_ptr<Listener>& self,
                       std::unique_ptr<Listener>&, Log&) { s->Disconnect(self.get()); },
                    {"first:5", "next:5", "last:5"}},
        ReentryCase{"DisconnectsTheNext",
                    [](QDEventSource<int>*& s, std::unique_ptr<Listener>&,
                       std::unique_ptr<Listener>& next, Log&) { s->Disconnect(next.get()); },
                    {"first:5", "last:5"}},
        ReentryCase{"DestroysTheNext",
                    [](QDEventSource<int>*&, std::unique_ptr<Listener>&,
                       std::unique_ptr<Listener>& next, Log&) { next.reset(); },
                    {"first:5", "last:5"}},
        ReentryCase{"DestroysTheSource",
                    [](QDEventSource<int>*& s, std::unique_ptr<Listener>&,
                       std::unique_ptr<Listener>&, Log&) {
                        delete s;
                        // Tells the test that the source is gone; otherwise it would fire and
                        // delete it a second time.
                        s = nullptr;
                    },
                    {"first:5"}},
        ReentryCase{"ConnectsAnother",
                    [](QDEventSource<int>*& s, std::unique_ptr<Listener>& self,
                       std::unique_ptr<Listener>&, Log&) {
                        s->Connect(self.get(), &Listener::OnOther);  // called from the next Fire
                    },
                    {"first:5", "next:5", "last:5"}}),
    [](const ::testing::TestParamInfo<ReentryCase>& info) { return info.param.name; });

// Here both listeners outlive the source, so their source counts can be read afterwards. The one
// that was never called, b, has to be detached just like the one whose handler did the delete.
TEST(EventSource, DestroyingTheSourceInsideFireDetachesEverySubscriber) {
    Log log;
    auto* source = new QDEventSource<int>();
    Listener a("a", log), b("b", log);
    source->Connect(&a, &Listener::OnEvent);
    source->Connect(&b, &Listener::OnEvent);
    // The pointer dangles from here on, so nothing after Fire may use it.
    a.action = [&] { delete source; };
    source->Fire(3);
    EXPECT_EQ(log, (Log{"a:3"}));
    EXPECT_EQ(a.SourceCount(), 0u);
    EXPECT_EQ(b.SourceCount(), 0u);
}

TEST(EventSource, CopiedSubscriptionsConnectTheNewSubscriber) {
    Log log;
    auto source = std::make_unique<QDEventSource<int>>();
    Listener original("original", log);
    auto copy = std::make_unique<Listener>("copy", log);
    Stranger stranger;
    source->Connect(&original, &Listener::OnEvent);
    source->Connect(&original, &Listener::OnOther);
    // Each delegate of the original is bound again to the copy, with the same handler, and added
    // behind the existing ones. This gives four delegates, called in the order the log below
    // shows.
    source->CopySubscriptions(&original, copy.get());
    source->CopySubscriptions(&original, &stranger);  // not a Listener: nothing to bind
    EXPECT_TRUE(copy->IsAttachedTo(source.get()));
    EXPECT_FALSE(stranger.IsAttachedTo(source.get()));
    source->Fire(4);
    EXPECT_EQ(log, (Log{"original:4", "original other:4", "copy:4", "copy other:4"}));

    // The copy's death removes its delegates; the source's death then reaches only the original.
    copy.reset();
    // Four delegates less the copy's two.
    EXPECT_EQ(source->DelegateCount(), 2u);
    source.reset();
    EXPECT_EQ(original.SourceCount(), 0u);
}

// A record argument reaches each handler as a copy of what was fired.
struct Finished {
    int result = 0;
    std::string text;
};

class RecordListener : public EventSubscriber {
  public:
    void OnFinished(Finished record) {
        // Changes the handler's own parameter. If the record were shared between the calls, b
        // would see "cancelled seen seen".
        record.text += " seen";
        seen.push_back(record.text);
    }
    std::vector<std::string> seen;
};

TEST(EventSource, RecordArgumentsArePassedAsCopies) {
    QDEventSource<Finished> source;
    RecordListener a, b;
    source.Connect(&a, &RecordListener::OnFinished);
    source.Connect(&b, &RecordListener::OnFinished);
    source.Fire(Finished{2, "cancelled"});
    EXPECT_EQ(a.seen, (std::vector<std::string>{"cancelled seen"}));
    EXPECT_EQ(b.seen, (std::vector<std::string>{"cancelled seen"}));
}

}  // namespace

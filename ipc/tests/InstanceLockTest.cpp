#include <gtest/gtest.h>

#include "IpcTestSupport.h"
#include "ipc/InstanceLock.h"

namespace {

class InstanceLock : public IpcTest::IpcFixture {};

const char kLobby[] = "Velmora乐园大厅";
const char kUpdater[] = "KWEF.Refreshkit.Mutex";

TEST_F(InstanceLock, OneHolderAtATime) {
    CInstanceLock first;
    ASSERT_EQ(first.Acquire(kLobby), CInstanceLock::Result::Acquired);
    EXPECT_EQ(first.Path(), m_folder + "/" + kLobby);
    // Another open file description of the same file: as another process sees it.
    CInstanceLock second;
    EXPECT_EQ(second.Acquire(kLobby), CInstanceLock::Result::AlreadyRunning);
    EXPECT_FALSE(second.IsHeld());
    // Asking again while held changes nothing.
    EXPECT_EQ(first.Acquire(kLobby), CInstanceLock::Result::Acquired);
    first.Release();
    EXPECT_FALSE(first.IsHeld());
    EXPECT_EQ(second.Acquire(kLobby), CInstanceLock::Result::Acquired);
}

TEST_F(InstanceLock, GoesWithItsObject) {
    {
        CInstanceLock held;
        ASSERT_EQ(held.Acquire(kLobby), CInstanceLock::Result::Acquired);
    }
    CInstanceLock next;
    EXPECT_EQ(next.Acquire(kLobby), CInstanceLock::Result::Acquired);
}

TEST_F(InstanceLock, RefusesBadNamesAndFolders) {
    CInstanceLock lock;
    for (const char* name : {"", "..", "a/b", "../x"}) {
        EXPECT_EQ(lock.Acquire(name), CInstanceLock::Result::Failed) << name;
        EXPECT_FALSE(CInstanceLock::IsHeldElsewhere(name)) << name;
    }
    EXPECT_EQ(lock.Acquire(kLobby, m_folder + "/missing/folder"), CInstanceLock::Result::Failed);
}

// The probe of the lobby's "is the updater running" sees the holder without taking its place,
// and tells the names apart.
TEST_F(InstanceLock, ProbeSeesTheHolderOnly) {
    EXPECT_FALSE(CInstanceLock::IsHeldElsewhere(kUpdater));  // no lock file yet
    CInstanceLock updater;
    ASSERT_EQ(updater.Acquire(kUpdater), CInstanceLock::Result::Acquired);
    EXPECT_TRUE(CInstanceLock::IsHeldElsewhere(kUpdater));
    EXPECT_FALSE(CInstanceLock::IsHeldElsewhere(kLobby));
    EXPECT_TRUE(updater.IsHeld());
    // The copy of the updater is refused while the updater runs.
    CInstanceLock copy;
    EXPECT_EQ(copy.Acquire(kUpdater), CInstanceLock::Result::AlreadyRunning);
    updater.Release();
    EXPECT_FALSE(CInstanceLock::IsHeldElsewhere(kUpdater));
    // The probe left nothing behind that refuses the next holder.
    EXPECT_EQ(copy.Acquire(kUpdater), CInstanceLock::Result::Acquired);
}

}  // namespace

/*
 * Checks that a named lock has one holder at a time, is freed by Release() or by its object's
 * destruction, and reports Failed, not AlreadyRunning, for unusable names or folders.
 */
#include <gtest/gtest.h>

#include "lobby/InstanceLock.h"
#include "lobby/tests/ProgramDir.h"

namespace {

const char kName[] = "Velmora乐园大厅";

TEST(InstanceLock, OneHolderAtATime) {
    LobbyTest::ProgramDir home;
    CInstanceLock first;
    ASSERT_EQ(first.Acquire(kName), CInstanceLock::Result::Acquired);
    // The file carries the name byte for byte, non-ASCII characters included.
    EXPECT_EQ(first.Path(), home.RuntimeFolder() + kName);
    // Another open file description of the same file: as another process sees it.
    CInstanceLock second;
    EXPECT_EQ(second.Acquire(kName), CInstanceLock::Result::AlreadyRunning);
    EXPECT_FALSE(second.IsHeld());
    // Asking again while held changes nothing.
    EXPECT_EQ(first.Acquire(kName), CInstanceLock::Result::Acquired);
    first.Release();
    EXPECT_FALSE(first.IsHeld());
    // The refused object can be used again: its earlier AlreadyRunning leaves nothing that blocks
    // a retry.
    EXPECT_EQ(second.Acquire(kName), CInstanceLock::Result::Acquired);
}

TEST(InstanceLock, GoesWithItsObject) {
    LobbyTest::ProgramDir home;
    {
        CInstanceLock held;
        ASSERT_EQ(held.Acquire(kName), CInstanceLock::Result::Acquired);
    }
    // Were the lock to outlive the scope above, this would get AlreadyRunning.
    CInstanceLock next;
    EXPECT_EQ(next.Acquire(kName), CInstanceLock::Result::Acquired);
}

TEST(InstanceLock, RefusesBadNamesAndFolders) {
    LobbyTest::ProgramDir home;
    CInstanceLock lock;
    // An empty name would denote the folder itself; the others step out of it or into a subfolder.
    for (const char* name : {"", "..", "a/b", "../x"}) {
        EXPECT_EQ(lock.Acquire(name), CInstanceLock::Result::Failed) << name;
    }
    // The name is the valid one, so only the folder can cause this failure.
    EXPECT_EQ(lock.Acquire(kName, home.File("missing/folder")), CInstanceLock::Result::Failed);
}

}  // namespace

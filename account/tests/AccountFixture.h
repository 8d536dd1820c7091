// What the account tests share: a program directory of their own (LOBBY_HOME) with the
// generated default skin, a protection key folder of their own (LOBBY_PROTECT_DIR), and readers
// of set.lock as it lies on disk.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/ProgramDir.h"
#include "testing/ScopedEnv.h"
#include "util/SkinIni.h"

namespace AccountTest {

using Testing::ScopedEnv;

class AccountHome : public ::testing::Test {
  protected:
    std::string SetLock() const { return home.File("set.lock"); }
    std::string KeyFile() const { return home.File("keys/protect.key"); }
    // A [user] value as the profile reader gives it; "" when missing.
    std::string User(const std::string& key) const { return IniReadString("user", key, SetLock()); }
    // Whether the file has the key in [user] at all.
    bool HasUserKey(const std::string& key) const {
        std::string value;
        return ReadProfileString("user", key, SetLock(), 1024, value);
    }
    // Every one of the ten [user] keys is in the file.
    bool HasAllUserKeys() const {
        for (int i = 0; i < 5; ++i) {
            if (!HasUserKey("username" + std::to_string(i))) return false;
            if (!HasUserKey("password" + std::to_string(i))) return false;
        }
        return true;
    }

    LobbyTest::ProgramDir home;
    ScopedEnv keys{"LOBBY_PROTECT_DIR", home.File("keys")};
};

}  // namespace AccountTest

/*
 * Builds a small tree in a temporary folder and checks that FilePath turns backslashes into
 * slashes and gives a path that exists the case it has on disk.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/FilePath.h"

namespace {

TEST(FilePath, BackslashesAndCaseAreMatchedOnDisk) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath("Skin/common"));
    QFile file(dir.filePath("Skin/common/Btn_Cls.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const std::string root = dir.path().toStdString();
    const std::string expected = root + "/Skin/common/Btn_Cls.png";
    EXPECT_EQ(Platform::FilePath(root + "\\skin\\COMMON\\btn_cls.PNG"), expected);
    EXPECT_EQ(Platform::FilePath(root + "/Skin/lobby/..\\common\\btn_cls.png"),
              root + "/Skin/lobby/../common/btn_cls.png");  // no such folder: as converted
    EXPECT_EQ(Platform::FilePath(root + "/Skin/common/../COMMON/BTN_CLS.png"),
              root + "/Skin/common/../common/Btn_Cls.png");
    // The file is missing, so even the folder that exists as Skin keeps the caller's lower case.
    EXPECT_EQ(Platform::FilePath(root + "\\skin\\none.png"), root + "/skin/none.png");
}

}  // namespace

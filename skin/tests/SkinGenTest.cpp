#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <string>
#include <utility>
#include <vector>

#include "skin/tests/SkinFiles.h"
#include "util/CodePage.h"

namespace {

// Runs the generator on a manifest text; its exit code, or -1 when it did not run.
int RunSkinGen(const QTemporaryDir& dir, const QByteArray& manifest) {
    QFile file(dir.filePath("manifest.json"));
    if (!file.open(QIODevice::WriteOnly)) return -1;
    file.write(manifest);
    file.close();
    QProcess process;
    process.start(QString::fromStdString(SkinTest::BinaryDir() + "skingen"),
                  {file.fileName(), dir.filePath("out")});
    if (!process.waitForFinished(60000)) return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

TEST(SkinGen, WritesStripsOfNamedFlatFramesAndGbkConfig) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray manifest = R"({
      "root": "resource",
      "folders": [{
        "path": "msgbox",
        "images": [{"file": "btn_ok.png", "frame": [30, 20], "columns": 4, "rows": 1,
                    "frames": ["normal", "hover", "pressed", "disabled"],
                    "colors": ["10,20,30", "40,50,60", "70,80,90", "100,110,120"]}],
        "config": {"config": {"textcolor": "255,255,255", "font": "宋体,12,0"}}
      }]
    })";
    ASSERT_EQ(RunSkinGen(dir, manifest), 0);

    QImage strip(dir.filePath("out/resource/msgbox/btn_ok.png"));
    ASSERT_FALSE(strip.isNull());
    EXPECT_EQ(strip.size(), QSize(120, 20));
    EXPECT_EQ(strip.pixelColor(1, 1), QColor(10, 20, 30));
    EXPECT_EQ(strip.pixelColor(118, 18), QColor(100, 110, 120));
    bool named = false;  // the frame's name is drawn on its colour
    for (int x = 30; x < 60 && !named; ++x) {
        for (int y = 0; y < 20 && !named; ++y) named = strip.pixelColor(x, y) != QColor(40, 50, 60);
    }
    EXPECT_TRUE(named);

    QFile config(dir.filePath("out/resource/msgbox/config.ini"));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    const QByteArray bytes = config.readAll();
    const std::string gbkFont = Utf8ToAnsi("font=宋体,12,0");
    EXPECT_TRUE(bytes.contains("[config]\n"));
    EXPECT_TRUE(bytes.contains(QByteArray::fromStdString(gbkFont)));
    EXPECT_TRUE(bytes.contains("textcolor=255,255,255\n"));
}

TEST(SkinGen, RefusesPathsOutsideTheSkinAndBadEntries) {
    const char* const cases[] = {
        R"({"root": "resource", "folders": [{"path": "../escape", "images": []}]})",
        R"({"root": "/abs", "folders": []})",
        R"({"root": "resource", "folders": [{"path": "a", "images": [{"file": "x.png"}]}]})",
        R"(not json)",
    };
    for (const char* manifest : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        EXPECT_EQ(RunSkinGen(dir, manifest), 1) << manifest;
        EXPECT_FALSE(QFile::exists(dir.filePath("escape")));
    }
}

// Runs the generator on a folder of manifests; its exit code, or -1 when it did not run.
int RunSkinGenOnFolder(const QTemporaryDir& dir,
                       const std::vector<std::pair<QString, QByteArray>>& manifests) {
    QDir().mkpath(dir.filePath("skins"));
    for (const auto& [name, text] : manifests) {
        QFile file(dir.filePath("skins/" + name));
        if (!file.open(QIODevice::WriteOnly)) return -1;
        file.write(text);
    }
    QProcess process;
    process.start(QString::fromStdString(SkinTest::BinaryDir() + "skingen"),
                  {dir.filePath("skins"), dir.filePath("out")});
    if (!process.waitForFinished(60000)) return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

TEST(SkinGen, MergesTheManifestsOfAFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(RunSkinGenOnFolder(dir, {
        {"a.json", R"({"root": "resource", "folders": [{"path": "lobby",
            "images": [{"file": "a.png", "frame": [4, 4]}],
            "config": {"lobby": {"x": "1"}}}]})"},
        {"b.json", R"({"root": "resource", "folders": [{"path": "lobby",
            "images": [{"file": "b.png", "frame": [2, 2]}],
            "config": {"lobby": {"y": "2"}, "other": {"x": "1"}}}]})"},
        {"c.json", R"({"root": "", "folders": [{"path": "skin",
            "images": [{"file": "c.png", "frame": [3, 3]}]}]})"},
    }), 0);
    EXPECT_EQ(QImage(dir.filePath("out/resource/lobby/a.png")).size(), QSize(4, 4));
    EXPECT_EQ(QImage(dir.filePath("out/resource/lobby/b.png")).size(), QSize(2, 2));
    EXPECT_EQ(QImage(dir.filePath("out/skin/c.png")).size(), QSize(3, 3));
    QFile config(dir.filePath("out/resource/lobby/config.ini"));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    EXPECT_EQ(config.readAll(), QByteArray("[lobby]\nx=1\ny=2\n[other]\nx=1\n"));
}

TEST(SkinGen, RefusesAKeyGivenTwoValues) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(RunSkinGenOnFolder(dir, {
        {"a.json", R"({"root": "resource", "folders": [{"path": "p",
            "config": {"s": {"k": "1"}}}]})"},
        {"b.json", R"({"root": "resource", "folders": [{"path": "p",
            "config": {"s": {"k": "2"}}}]})"},
    }), 1);
}

TEST(SkinGen, DefaultSkinIsInTheProgramDirectory) {
    const QImage check(QString::fromStdString(SkinTest::BinaryDir() + "resource/common/check.png"));
    EXPECT_EQ(check.size(), QSize(60, 30));
    const QImage close(
        QString::fromStdString(SkinTest::BinaryDir() + "resource/common/btn_cls.png"));
    EXPECT_EQ(close.size(), QSize(84, 21));
}

TEST(SkinGen, OneFolderWhateverItsCaseAndIconsAsIcons) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray icon = R"({"root": "resource", "folders": [{"path": "lobby",
        "images": [{"file": "taskicon.ico", "frame": [16, 16]}]}]})";
    const QByteArray config = R"({"root": "resource", "folders": [{"path": "Lobby",
        "config": {"channel": {"system": "1,2,3"}}}]})";
    ASSERT_EQ(RunSkinGenOnFolder(dir, {{"a.json", icon}, {"b.json", config}}), 0);
    EXPECT_EQ(QDir(dir.filePath("out/resource")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{"lobby"});
    EXPECT_TRUE(QFile::exists(dir.filePath("out/resource/lobby/config.ini")));
    QFile file(dir.filePath("out/resource/lobby/taskicon.ico"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // An icon file starts with reserved 0 and type 1 (icon).
    EXPECT_EQ(file.read(4), QByteArray("\0\0\1\0", 4));
    EXPECT_EQ(QImage(file.fileName()).size(), QSize(16, 16));
}

}  // namespace

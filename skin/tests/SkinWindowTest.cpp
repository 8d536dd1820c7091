// The skinned-window pattern, shown by a small dialog with a close, an OK and a disabled
// button and a pair of exclusive check boxes; later windows follow the same shape.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <memory>
#include <vector>

#include "skin/BtnGoup.h"
#include "skin/CheckGroup.h"
#include "skin/SkinWindow.h"
#include "skin/TextTipDlg.h"
#include "skin/tests/SkinFiles.h"
#include "testing/WindowSystem.h"
#include "util/Font.h"

namespace {

// ---- the example window ----

class CExampleDlg : public CSkinWindow<QDialog>, public ICheckGroupCallback {
  public:
    explicit CExampleDlg(const SkinVariant& variant) : CSkinWindow<QDialog>(variant) {}

    void BuildControls(const std::string& skinFolder) override {
        m_skinFolder = skinFolder;
        LoadBackground(skinFolder + "bkg.png");
        m_btnGroup = std::make_unique<CBtnGoup>();
        m_btnGroup->Init(this, this, RGB(255, 255, 255), false);
        m_btnGroup->AddButton(1001, skinFolder + "..\\common\\btn_cls.png", width() - 26, 5, true,
                              BTN_NORMAL);
        m_btnGroup->AddButton(1002, skinFolder + "btn_ok.png", 20, 60, true, BTN_NORMAL);
        m_btnGroup->AddButton(1004, skinFolder + "btn_ok.png", 80, 60, true, BTN_DISABLED);
        m_checkGroup = std::make_unique<CCheckGroup>();
        m_checkGroup->Init(this, this, skinFolder + "..\\common\\check.png", RGB(0, 0, 0),
                           GetFont("宋体,12,0"));
        m_checkGroup->AddItem(1007, "甲", Rect{20, 90, 80, 110}, true, true);
        m_checkGroup->AddItem(1008, "乙", Rect{90, 90, 150, 110}, false, true);
    }

    void ReloadSkin(const std::string& skinFolder) override {
        m_skinFolder = skinFolder;
        LoadBackground(skinFolder + "bkg.png");
        m_btnGroup->SetButtonImage(1001, skinFolder + "..\\common\\btn_cls.png");
        m_btnGroup->SetButtonImage(1002, skinFolder + "btn_ok.png");
        m_btnGroup->SetButtonImage(1004, skinFolder + "btn_ok.png");
        m_checkGroup->SetSkin(skinFolder + "..\\common\\check.png", RGB(0, 0, 0));
        update();
    }

    void OnBtnClick(int id) override {
        clicks.push_back(id);
        if (id != 1001) return;
        // The window's own reaction may end it through any of the dialog's ways.
        if (closeBy == CloseBy::Hide) hide();
        if (closeBy == CloseBy::Close) close();
        if (closeBy == CloseBy::Reject) reject();
    }
    void OnCheck(int id, bool checked) override {
        if (checked) m_checkGroup->SetCheck(id == 1007 ? 1008 : 1007, false);
    }

    enum class CloseBy { Hide, Close, Reject } closeBy = CloseBy::Hide;
    std::vector<int> clicks;
    int drags = 0;
    int hovers = 0;
    IBtnGroup* Buttons() { return m_btnGroup.get(); }
    ICheckGroup* Checks() { return m_checkGroup.get(); }
    bool BackgroundDecoded() const { return m_background.IsDecoded(); }

  protected:
    // The check boxes take the mouse beside the buttons; a press on one does not drag.
    void OnMouseMove(int x, int y) override {
        m_checkGroup->OnMouseMove(x, y);
        CSkinWindow::OnMouseMove(x, y);
    }
    void OnLButtonDown(int x, int y) override {
        if (m_checkGroup->OnLButtonDown(x, y)) {
            m_btnGroup->OnLButtonDown(x, y);
            return;
        }
        CSkinWindow::OnLButtonDown(x, y);
    }
    void OnLButtonUp(int x, int y) override {
        m_checkGroup->OnLButtonUp(x, y);
        CSkinWindow::OnLButtonUp(x, y);
    }
    void OnPaintContent(QPainter& painter) override { m_checkGroup->Draw(painter); }
    void OnMouseHover(int, int) override { ++hovers; }
    void StartDrag() override {
        ++drags;
        CSkinWindow::StartDrag();
    }
};

// ---- tests ----

const QColor kBackground(30, 60, 90);
const QColor kOkFrames[] = {QColor(200, 100, 0), QColor(220, 120, 0), QColor(240, 140, 0),
                            QColor(120, 120, 120)};

class SkinWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        // A skin root with the generated common folder and a window folder of its own.
        ASSERT_TRUE(QDir(root.path()).mkpath("common"));
        ASSERT_TRUE(QDir(root.path()).mkpath("example"));
        for (const char* file : {"btn_cls.png", "check.png"}) {
            ASSERT_TRUE(QFile::copy(
                QString::fromStdString(SkinTest::BinaryDir() + "resource/common/" + file),
                root.filePath(QString("common/") + file)));
        }
        SkinTest::WriteStrip(root, "example/bkg.png", 200, 140, 1, 1, {kBackground});
        SkinTest::WriteStrip(root, "example/btn_ok.png", 40, 20, 4, 1,
                             {kOkFrames[0], kOkFrames[1], kOkFrames[2], kOkFrames[3]});
        folder = root.filePath("example").toStdString() + "\\";
    }

    // A shown example window, owned by the fixture.
    CExampleDlg* Make(SkinVariant variant) {
        windows.push_back(std::make_unique<CExampleDlg>(variant));
        CExampleDlg* dlg = windows.back().get();
        dlg->BuildControls(folder);
        dlg->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg));
        return dlg;
    }

    // A failed test leaves what the screen showed of its last window in the build folder.
    void TearDown() override {
        if (!windows.empty()) Testing::SaveScreenIfFailed(windows.back().get());
    }

    // The pointer moves onto the window, and off every window.
    static void MoveTo(QWidget* w, QPoint p) { Testing::MoveTo(w, p); }
    // Where a person clicks a button of the window: the centre of its rectangle.
    static QPoint Centre(CExampleDlg* dlg, int id) {
        return dlg->Buttons()->GetButtonRect(id).ToQRect().center();
    }
    static void Leave(QWidget*) { Testing::LeaveAll(); }

    QTemporaryDir root;
    std::string folder;
    std::vector<std::unique_ptr<CExampleDlg>> windows;
};

TEST_F(SkinWindowTest, BuildsFromItsFolderAndPaintsBackgroundButtonsAndChecks) {
    CExampleDlg* dlg = Make(SkinVariant{});
    EXPECT_EQ(dlg->size(), QSize(200, 140));
    EXPECT_EQ(dlg->Buttons()->GetButtonRect(1001), (Rect{174, 5, 195, 26}));
    const QImage shot = Testing::ScreenImage(dlg);
    EXPECT_EQ(shot.pixelColor(100, 30), kBackground);
    EXPECT_EQ(shot.pixelColor(25, 65), kOkFrames[0]);
    EXPECT_EQ(shot.pixelColor(85, 65), kOkFrames[3]);
    EXPECT_NE(shot.pixelColor(21, 93), kBackground);  // the check box of 1007
}

TEST_F(SkinWindowTest, BackgroundPressDragsAndButtonPressDoesNot) {
    CExampleDlg* dlg = Make(SkinVariant{});
    Testing::Press(dlg, QPoint(100, 120));
    Testing::Release(dlg, QPoint(100, 120));
    EXPECT_EQ(dlg->drags, 1);
    for (QPoint onControl : {Centre(dlg, 1002), Centre(dlg, 1004), QPoint(30, 100)}) {
        Testing::Press(dlg, onControl);  // OK, disabled, check
        Testing::Release(dlg, onControl);
    }
    EXPECT_EQ(dlg->drags, 1);
    EXPECT_EQ(dlg->clicks, std::vector<int>{1002});
}

TEST_F(SkinWindowTest, TitleBandVariantDragsOnlyWithinTheBand) {
    SkinVariant variant;
    variant.press = SkinVariant::Press::TitleBand;
    CExampleDlg* dlg = Make(variant);
    Testing::Press(dlg, QPoint(100, 35));
    Testing::Release(dlg, QPoint(100, 35));
    EXPECT_EQ(dlg->drags, 1);
    Testing::Press(dlg, QPoint(100, 36));
    Testing::Release(dlg, QPoint(100, 36));
    EXPECT_EQ(dlg->drags, 1);
}

TEST_F(SkinWindowTest, EscAndEnterFollowTheVariant) {
    struct Case {
        SkinVariant::OkKey ok;
        SkinVariant::CancelKey cancel;
        std::vector<int> clicks;  // after Enter then Esc
        bool visible;
    };
    using Ok = SkinVariant::OkKey;
    using Cancel = SkinVariant::CancelKey;
    const Case cases[] = {
        {Ok::Btn1002, Cancel::Close1001, {1002, 1001}, false},
        {Ok::Ignore, Cancel::Btn1003, {1003}, true},
        {Ok::Ignore, Cancel::Ignore, {}, true},
    };
    for (const Case& c : cases) {
        SkinVariant variant;
        variant.ok = c.ok;
        variant.cancel = c.cancel;
        CExampleDlg* dlg = Make(variant);
        Testing::Key(dlg, Qt::Key_Return);
        Testing::Key(dlg, Qt::Key_Escape);
        EXPECT_EQ(dlg->clicks, c.clicks);
        // Esc to 1001 does what the close button does; otherwise the dialog stays.
        EXPECT_EQ(dlg->isVisible(), c.visible);
        EXPECT_EQ(dlg->result(), 0);
    }
}

TEST_F(SkinWindowTest, CloseButtonClickHidesAndEscDoesTheSame) {
    CExampleDlg* dlg = Make(SkinVariant{});
    MoveTo(dlg, Centre(dlg, 1001));
    Testing::Click(dlg, Centre(dlg, 1001));
    EXPECT_EQ(dlg->clicks, std::vector<int>{1001});
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(SkinWindowTest, CloseRequestsFollowTheVariantAsEscDoes) {
    using Cancel = SkinVariant::CancelKey;
    using CloseBy = CExampleDlg::CloseBy;
    enum class Request { WindowSystem, CloseCall, Reject };
    struct Case {
        Cancel cancel;
        Request request;
        CloseBy closeBy;  // how the reaction to 1001 ends the window
        std::vector<int> clicks;
        bool visible;
    };
    const Case cases[] = {
        {Cancel::Close1001, Request::WindowSystem, CloseBy::Hide, {1001}, false},
        {Cancel::Close1001, Request::CloseCall, CloseBy::Close, {1001}, false},
        {Cancel::Close1001, Request::Reject, CloseBy::Reject, {1001}, false},
        {Cancel::Close1001, Request::WindowSystem, CloseBy::Reject, {1001}, false},
        {Cancel::Btn1003, Request::WindowSystem, CloseBy::Hide, {1003}, true},
        {Cancel::Btn1003, Request::Reject, CloseBy::Hide, {1003}, true},
        {Cancel::Ignore, Request::WindowSystem, CloseBy::Hide, {}, true},
        {Cancel::Ignore, Request::CloseCall, CloseBy::Hide, {}, true},
        {Cancel::Ignore, Request::Reject, CloseBy::Hide, {}, true},
    };
    for (const Case& c : cases) {
        SkinVariant variant;
        variant.cancel = c.cancel;
        CExampleDlg* dlg = Make(variant);
        dlg->closeBy = c.closeBy;
        switch (c.request) {
            case Request::WindowSystem:  // Alt+F4 or the window manager's close button
                ASSERT_NE(dlg->windowHandle(), nullptr);
                dlg->windowHandle()->close();
                break;
            case Request::CloseCall:
                dlg->close();
                break;
            case Request::Reject:
                dlg->reject();
                break;
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(dlg->clicks, c.clicks) << static_cast<int>(c.cancel);
        EXPECT_EQ(dlg->isVisible(), c.visible)
            << static_cast<int>(c.cancel) << "/" << static_cast<int>(c.request) << "/"
            << static_cast<int>(c.closeBy);
    }
}

TEST_F(SkinWindowTest, LeavingThroughAButtonClearsItsHoverAtOnce) {
    CExampleDlg* dlg = Make(SkinVariant{});
    dlg->SetHoverInterval(1);
    MoveTo(dlg, Centre(dlg, 1002));
    EXPECT_EQ(dlg->Buttons()->GetButtonState(1002), BTN_HOVER);
    EXPECT_TRUE(dlg->IsTrackingLeave());
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg->hovers == 1; }, 5000));
    Leave(dlg);
    EXPECT_EQ(dlg->Buttons()->GetButtonState(1002), BTN_NORMAL);
    EXPECT_FALSE(dlg->IsTrackingLeave());

    // A page does not track the leave: its hover stays until the next move.
    SkinVariant page;
    page.press = SkinVariant::Press::Page;
    page.trackLeave = false;
    CExampleDlg* pageDlg = Make(page);
    // On OK, beside the centre where the first window's hover left the pointer: a move to
    // where the pointer rests is none.
    MoveTo(pageDlg, QPoint(30, 66));
    Leave(pageDlg);
    EXPECT_EQ(pageDlg->Buttons()->GetButtonState(1002), BTN_HOVER);
    Testing::Press(pageDlg, QPoint(100, 120));
    Testing::Release(pageDlg, QPoint(100, 120));
    EXPECT_EQ(pageDlg->drags, 0);
}

TEST_F(SkinWindowTest, RoundedCornersFollowTheSize) {
    CExampleDlg* dlg = Make(SkinVariant{});
    auto corners = [&](int w, int h) {
        const QRegion mask = dlg->mask();
        EXPECT_FALSE(mask.contains(QPoint(0, 0)));
        EXPECT_FALSE(mask.contains(QPoint(w - 1, 0)));
        EXPECT_FALSE(mask.contains(QPoint(0, h - 1)));
        EXPECT_FALSE(mask.contains(QPoint(w - 1, h - 1)));
        EXPECT_TRUE(mask.contains(QPoint(1, 0)));
        EXPECT_TRUE(mask.contains(QPoint(0, 1)));
        EXPECT_TRUE(mask.contains(QPoint(w - 1, h - 2)));
        EXPECT_TRUE(mask.contains(QPoint(w / 2, h / 2)));
        EXPECT_FALSE(mask.contains(QPoint(w, h / 2)));
    };
    corners(200, 140);
    dlg->resize(300, 90);
    corners(300, 90);
    EXPECT_TRUE(dlg->mask().contains(QPoint(199, 0)));

    SkinVariant plain;
    plain.shape = SkinVariant::Shape::Plain;
    CExampleDlg* square = Make(plain);
    EXPECT_TRUE(square->mask().isEmpty());
}

TEST_F(SkinWindowTest, CheckPairAndSkinSwitch) {
    CExampleDlg* dlg = Make(SkinVariant{});
    Testing::Click(dlg, QPoint(100, 100));
    EXPECT_TRUE(dlg->Checks()->IsChecked(1008));
    EXPECT_FALSE(dlg->Checks()->IsChecked(1007));

    // A second skin folder with other colours: ReloadSkin swaps every image in place.
    ASSERT_TRUE(QDir(root.path()).mkpath("other"));
    SkinTest::WriteStrip(root, "other/bkg.png", 200, 140, 1, 1, {QColor(5, 5, 5)});
    SkinTest::WriteStrip(root, "other/btn_ok.png", 40, 20, 4, 1, {QColor(0, 250, 0)});
    dlg->ReloadSkin(root.filePath("other").toStdString() + "/");
    const QImage shot = Testing::ScreenImage(dlg);
    EXPECT_EQ(shot.pixelColor(100, 30), QColor(5, 5, 5));
    EXPECT_EQ(shot.pixelColor(25, 65), QColor(0, 250, 0));
}

TEST_F(SkinWindowTest, StartupVariantsSetTheWindowKind) {
    using S = SkinVariant::Startup;
    SkinVariant variant;
    variant.startup = S::ToolTopmostHidden;
    CExampleDlg tool(variant);
    EXPECT_TRUE(tool.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(tool.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(tool.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(tool.isVisible());
    variant.startup = S::LayeredAlpha;
    CExampleDlg tip(variant);
    EXPECT_NEAR(tip.windowOpacity(), 225.0 / 255.0, 0.01);
    variant.startup = S::Layered;
    CExampleDlg png(variant);
    EXPECT_TRUE(png.testAttribute(Qt::WA_TranslucentBackground));
    variant.startup = S::Plain;
    CExampleDlg plain(variant);
    EXPECT_EQ(plain.windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_FALSE(plain.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(SkinWindowTest, MissingBackgroundKeepsTheSizeAndDrawsControls) {
    windows.push_back(std::make_unique<CExampleDlg>(SkinVariant{}));
    CExampleDlg* dlg = windows.back().get();
    dlg->resize(150, 100);
    ASSERT_TRUE(QDir(root.path()).mkpath("bare"));
    dlg->BuildControls(root.filePath("bare").toStdString() + "/");  // no bkg.png, no btn_ok
    EXPECT_EQ(dlg->size(), QSize(150, 100));
    EXPECT_EQ(dlg->Buttons()->GetButtonRect(1002), Rect{});
    EXPECT_EQ(dlg->Buttons()->GetButtonSize(1001), QSize(21, 21));  // from ..\common
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    Testing::Click(dlg, QPoint(25, 65));  // where OK would be
    EXPECT_TRUE(dlg->clicks.empty());
    EXPECT_EQ(dlg->drags, 1);
    const QImage shot = Testing::ScreenImage(dlg);
    EXPECT_NE(shot.pixelColor(130, 10), shot.pixelColor(60, 30));  // the close button shows
}

TEST_F(SkinWindowTest, TheApplicationsQuitClosesWindowsThatRefuseEveryOtherClose) {
    // A window whose variant ignores close requests, shown, and a text tip fading in.
    SkinVariant refusing;
    refusing.cancel = SkinVariant::CancelKey::Ignore;
    CExampleDlg* dlg = Make(refusing);
    CTextTipDlg tip;
    tip.InitTextTip(RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 0, 0));
    tip.ShowTextTip("退出", dlg, 20, 20);
    ASSERT_TRUE(tip.isVisible());

    // The quit comes from inside the application's loop; a loop still running after the
    // bound ends with 1.
    QTimer::singleShot(0, [] { QApplication::quit(); });
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    bound.start(5000);
    EXPECT_EQ(QApplication::exec(), 0) << "the quit was refused";
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_FALSE(tip.isVisible());
    EXPECT_TRUE(dlg->clicks.empty()) << "the quit is no press of a button";

    // Once the quit is over, a close request follows the variant again.
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    QCoreApplication::processEvents();
    dlg->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg->isVisible());
}

// A window built hidden takes its background's size at once but decodes the picture only when
// it first paints: windows that never show hold none, and a first show looks as always. Hidden
// again, it holds none until it next paints.
TEST_F(SkinWindowTest, TheBackgroundIsDecodedWhenTheWindowFirstPaints) {
    windows.push_back(std::make_unique<CExampleDlg>(SkinVariant{}));
    CExampleDlg* dlg = windows.back().get();
    dlg->BuildControls(folder);
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg->size(), QSize(200, 140));
    EXPECT_FALSE(dlg->BackgroundDecoded());
    // A skin switch while hidden takes the new file, undecoded still.
    dlg->ReloadSkin(folder);
    EXPECT_FALSE(dlg->BackgroundDecoded());

    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    const QImage shot = Testing::ScreenImage(dlg);
    EXPECT_TRUE(dlg->BackgroundDecoded());
    EXPECT_EQ(shot.pixelColor(100, 30), kBackground);
    EXPECT_EQ(shot.pixelColor(25, 65), kOkFrames[0]);

    // Hidden, it lets go of the picture and of its off-screen copy; shown again, it paints the
    // same.
    dlg->hide();
    EXPECT_FALSE(dlg->BackgroundDecoded());
    ASSERT_NE(dlg->backingStore(), nullptr);
    EXPECT_LT(dlg->backingStore()->size().width(), 2);
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    EXPECT_EQ(Testing::ScreenImage(dlg), shot);
    EXPECT_TRUE(dlg->BackgroundDecoded());
}

}  // namespace

// The service windows as the generated default skin draws them on the screen: the card dialog's
// labels beside its checks and edits, and the button of a task whose reward was claimed.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <string>

#include "service/RechargeDlg.h"
#include "service/TaskDlg.h"
#include "service/TaskListWnd.h"
#include "skin/ICheckGroup.h"
#include "skin/tests/Pixels.h"
#include "skin/tests/SkinFiles.h"
#include "testing/WindowSystem.h"

namespace {

class ServiceDefaultSkinTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(SkinTest::BinaryDir().empty()) << "LOBBY_BINARY_DIR is not set";
    }
    const std::string skin = SkinTest::BinaryDir() + "resource/";
};

// Each card kind's check and each edit has its label beside it, as the player reads the form.
TEST_F(ServiceDefaultSkinTest, TheCardDialogLabelsItsChecksAndEdits) {
    CRechargeDlg card;
    card.BuildControls(skin + "recharge\\");
    card.move(50, 50);
    card.show();
    const QImage shot = Testing::ScreenImage(&card);
    for (const int id : {500, 501, 502}) {
        const QRect check = card.Checks()->GetItemRect(id).ToQRect();
        // Right of the box (15 pixels), along the check's row.
        const QRect label(check.left() + 17, check.top(), 30, check.height());
        EXPECT_GT(SkinTest::CountInk(shot, label, 8), 20) << "check " << id;
    }
    for (QLineEdit* edit : {card.PasswordEdit(), card.CodeEdit()}) {
        const QRect label(20, edit->y(), edit->x() - 24, edit->height());
        EXPECT_GT(SkinTest::CountInk(shot, label, 8), 20) << edit->x();
    }
    Testing::SaveScreenIfFailed(&card);
}

// A task whose reward was claimed (status 3) says so on its button, as every other status does.
TEST_F(ServiceDefaultSkinTest, EveryTaskStatusCaptionsItsButton) {
    CTaskDlg task;
    task.BuildControls(skin + "task\\");
    CTaskListWnd* list = task.TaskList();
    ASSERT_NE(list, nullptr);
    std::map<int32_t, TaskInfo> infos;
    for (int id = 1; id <= 3; ++id) infos[id] = TaskInfo{id, "任务", 0, false, 1, "说明", {}};
    list->SetTaskInfos(infos);
    const int statuses[] = {0, 3, 4};
    for (int id = 1; id <= 3; ++id) list->SetTask(id, statuses[id - 1], 0, 0);
    list->RebuildList();
    task.move(40, 40);
    task.show();
    const QImage shot = Testing::ScreenImage(list);
    for (const auto& [id, row] : list->Rows()) {
        const QRect button = row.buttonRect.ToQRect().adjusted(2, 2, -3, -3);
        EXPECT_GT(SkinTest::CountInk(shot, button, button.left()), 20) << "status " << row.status;
    }
    Testing::SaveScreenIfFailed(&task);
}

}  // namespace

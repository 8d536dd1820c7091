/*
 * Joins the server's task reports, the four tab buttons and the task list. A report goes through
 * UpdateTaskState into the board, then to the badges and, if the open tab shows it, to the list;
 * RefreshTaskList must follow the batch to lay out new rows. A tab click refills the list from the
 * board, which holds all states while the list holds only those of the open tab. Notices from the
 * list come back through OnMessage and go to the owner as requests.
 */
#include "service/TaskDlg.h"

#include "service/ServiceOwner.h"
#include "skin/BtnGoup.h"
#include "util/SkinIni.h"
#include "util/StringUtil.h"

namespace {

SkinVariant TaskVariant() {
    SkinVariant variant;
    variant.press = SkinVariant::Press::TitleBand;
    variant.titleBand = CTaskDlg::kDragBand;
    variant.cancel = SkinVariant::CancelKey::Close1001;
    return variant;
}

// The strip and badge names are relative to the skin folder; badgeDx is passed with kBadgeDy as
// the badge's offset.
struct Tab {
    int id;
    const char* strip;
    const char* badge;
    int x, badgeDx;
};
constexpr Tab kTabs[] = {
    {CTaskDlg::kTabAll, "btn_all.png", "allnumbkg.png", 21, 90},
    {CTaskDlg::kTabWait, "btn_wait.png", "waitnumbkg.png", 154, 90},
    {CTaskDlg::kTabGot, "btn_got.png", "gotnumbkg.png", 287, 90},
    {CTaskDlg::kTabFinish, "btn_finish.png", "finishnumbkg.png", 420, 100},
};
constexpr int kTabY = 60, kBadgeDy = 15;
constexpr char kCloseStrip[] = "..\\common\\btn_cls.png";
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr char kTimeUp[] = "很抱歉，任务：%s 已超时";

}  // namespace

CTaskDlg::CTaskDlg(QWidget* parent) : CSkinWindow<QDialog>(TaskVariant(), parent) {}

CTaskDlg::~CTaskDlg() = default;

void CTaskDlg::BuildControls(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    if (LoadBackground(skinFolder + "bkg.png")) {
        setGeometry(0, 0, m_background.width() + 1, m_background.height() + 1);
    }
    m_btnGroup = std::make_unique<CBtnGoup>();
    m_btnGroup->Init(this, this, kWhite, true);
    m_btnGroup->AddButton(kCloseButton, skinFolder + kCloseStrip, 548, 5, true, 0);
    for (const Tab& tab : kTabs) {
        m_btnGroup->AddBadgeButton(tab.id, skinFolder + tab.strip, skinFolder + tab.badge, tab.x,
                                   kTabY, tab.badgeDx, kBadgeDy, true, 0, 0);
    }
    // State 3 marks the open tab. OpenTab finds it by this state, so without this line reports
    // would not reach the list until a tab was clicked.
    m_btnGroup->SetButtonState(kTabAll, 3);
    m_list = new CTaskListWnd(this);
    m_list->setObjectName(QString::number(kListId));
    // The list posts its notices to this window; without an owner it drops them.
    m_list->SetOwner(this);
    // ReadColours takes config.ini from m_skinFolder, which must therefore be set by now.
    m_list->Init(skinFolder, ReadColours());
    m_list->setGeometry(kListRect.ToQRect());
    // Qt keeps a child hidden if it is added to a parent already visible, so it is shown
    // explicitly.
    m_list->show();
}

void CTaskDlg::ReloadSkin(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    // Before BuildControls there is no button group and no list, so the tests here and below make
    // an early call harmless to them.
    if (m_background) m_background.Load(skinFolder + "bkg.png");
    if (m_btnGroup) {
        m_btnGroup->SetButtonImage(kCloseButton, skinFolder + kCloseStrip);
        for (const Tab& tab : kTabs)
            m_btnGroup->SetButtonImages(tab.id, skinFolder + tab.strip, skinFolder + tab.badge);
    }
    if (m_list != nullptr) m_list->ReloadSkin(skinFolder, ReadColours());
    update();
}

TaskListColours CTaskDlg::ReadColours() const {
    const std::string config = m_skinFolder + "config.ini";
    TaskListColours c;
    c.background = IniReadColor("config", "bkgcolor", config);
    c.name = IniReadColor("config", "namecolor", config);
    c.dsp = IniReadColor("config", "dspcolor", config);
    c.progress = IniReadColor("config", "progresscolor", config);
    c.rewards = IniReadColor("config", "rewardscolor", config);
    c.lefttime = IniReadColor("config", "lefttimecolor", config);
    return c;
}

int CTaskDlg::OpenTab() const {
    if (!m_btnGroup) return 0;
    for (const Tab& tab : kTabs)
        if (m_btnGroup->GetButtonState(tab.id) == 3) return tab.id;
    // 0 is no tab id: CTaskBoard::Update then stores the state and answers kNone.
    return 0;
}

void CTaskDlg::UpdateBadges() {
    if (!m_btnGroup) return;
    // Counted from the board, since the list knows only the rows of the open tab.
    const CTaskBoard::Badges b = m_board.Count();
    m_btnGroup->SetButtonNumber(kTabAll, b.all);
    m_btnGroup->SetButtonNumber(kTabWait, b.wait);
    m_btnGroup->SetButtonNumber(kTabGot, b.got);
    m_btnGroup->SetButtonNumber(kTabFinish, b.finish);
    if (m_owner != nullptr) m_owner->SetTaskBadge(b.wait);
    update();
}

void CTaskDlg::UpdateTaskState(const TaskProgress& p) {
    // The board stores the state even before the controls exist; a later tab click will list it.
    const CTaskBoard::ListChange change = m_board.Update(p, OpenTab());
    UpdateBadges();
    if (m_list == nullptr || !m_btnGroup) return;
    if (change == CTaskBoard::ListChange::kSet) {
        // SetTask neither places a new row nor repaints, whereas RemoveTask lays the list out
        // itself.
        m_list->SetTask(p.taskId, p.status, p.progress, p.minutesLeft);
    } else if (change == CTaskBoard::ListChange::kRemove) {
        m_list->RemoveTask(p.taskId);
    }
}

void CTaskDlg::RefreshTaskList() {
    if (m_list != nullptr) m_list->RebuildList();
}

TaskInfo CTaskDlg::GetTaskInfo(int id) const {
    if (m_list != nullptr) return m_list->GetTaskInfo(id);
    TaskInfo empty;
    // The same answer as the list gives for an unknown task, so callers test only for id -1.
    empty.id = -1;
    return empty;
}

void CTaskDlg::OnBtnClick(int id) {
    if (id == kCloseButton) {
        hide();
        return;
    }
    // The four tab ids are consecutive, so a range test is enough to ignore other buttons.
    if (id < kTabAll || id > kTabFinish || !m_btnGroup) return;
    for (const Tab& tab : kTabs) m_btnGroup->SetButtonState(tab.id, tab.id == id ? 3 : 0);
    if (m_list != nullptr) {
        // Emptying the list also brings its scroll offset to 0, so the new tab starts at its top.
        m_list->ClearTasks();
        for (const TaskProgress& p : m_board.ForTab(id))
            m_list->SetTask(p.taskId, p.status, p.progress, p.minutesLeft);
        m_list->RebuildList();
    }
    update();
}

void CTaskDlg::OnTaskListNotify(int id, int action) {
    // A time-up goes to the server once until it reports the task again.
    if (action == kTaskTimeUp && !m_board.TakeTimeUp(id)) return;
    // Accept and claim pass without a limit. The row has its own time-up flag, but a tab click
    // recreates rows with the flag cleared, so the board's check above is what holds over tab
    // changes.
    if (m_owner != nullptr) m_owner->RequestTaskAct(action, id);
    if (action == kTaskTimeUp && m_owner != nullptr) {
        std::string text;
        FormatString(text, kTimeUp, GetTaskInfo(id).name.c_str());
        m_owner->ShowMsgBox(MsgBoxCode::Notice, 1, MsgBoxButtons::Ok, text);
    }
}

LRESULT CTaskDlg::OnMessage(UINT id, WPARAM wParam, LPARAM lParam) {
    // wParam carries the task id and lParam the TaskAction, as CTaskListWnd::Notify packs them.
    if (id == WM_TASKLISTNOTIFY)
        OnTaskListNotify(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

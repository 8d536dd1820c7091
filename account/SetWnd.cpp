/*
 * Edits the player's settings file on a page and records in m_changed which settings the player
 * touched. LoadSettings fills the controls from the file, the control callbacks raise the flags,
 * and then either SaveSettings writes the flagged settings or RevertControls puts the stored ones
 * back; both clear the flags. Volume is the exception, as it reaches the sound player while the
 * slider moves and so has to be undone on a revert. BuildControls creates the controls but does
 * not read the file, so LoadSettings has to follow it.
 */
#include "account/SetWnd.h"

#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <functional>
#include <vector>

#include "account/AccountOwner.h"
#include "account/UserSettings.h"
#include "data/UserSet.h"
#include "skin/CheckGroup.h"
#include "skin/MyEditBrowse.h"
#include "skin/MySlider.h"
#include "skin/PageDrawing.h"
#include "skin/SkinAssets.h"
#include "util/Font.h"
#include "util/Path.h"
#include "util/SkinIni.h"
#include "util/SoundPlayer.h"

namespace {

constexpr ButtonPlace kButtons[] = {
    {CSetWnd::kBackBtn, "..\\common\\btn_back.png", 472, 12},
    {CSetWnd::kOkBtn, "btn_ok.png", 119, 437},
    {CSetWnd::kCancelBtn, "btn_cancel.png", 335, 437},
};

struct CheckPlace {
    int id;
    Rect rect;
    CSetWnd::Setting setting;
};
// Ties each check's id to the flag it raises; OnCheck looks the id up here, so a check missing
// from this table would never be saved.
constexpr CheckPlace kChecks[] = {
    {CSetWnd::kMusicCheck, {232, 87, 292, 102}, CSetWnd::kMusic},
    {CSetWnd::kSoundCheck, {407, 87, 467, 102}, CSetWnd::kSound},
    {CSetWnd::kWatchCheck, {232, 203, 330, 218}, CSetWnd::kWatch},
    {CSetWnd::kBubbleCheck, {407, 203, 505, 218}, CSetWnd::kBubble},
    {CSetWnd::kAutosaveCheck, {232, 268, 312, 283}, CSetWnd::kAutosave},
};

constexpr char kCheckPicture[] = "..\\common\\check.png";
constexpr char kCheckFont[] = "宋体,13,0";
constexpr char kFolderButton[] = "btn_folder.png";
constexpr QPoint kSliderPlace{248, 118};
constexpr QRect kSavePathRect{318, 303, 203, 15};
constexpr QRect kCutPathRect{316, 386, 203, 15};
constexpr char kSaveRefused[] = "存盘文件夹不存在，设置失败！";
constexpr char kCutRefused[] = "截图文件夹不存在，设置失败！";

// A folder box that tells its owner when a browse changed its text (typing is textEdited).
class FolderBox : public CMyEditBrowse {
  public:
    FolderBox(QWidget* parent, std::function<void()> onBrowsed)
        : CMyEditBrowse(parent), m_onBrowsed(std::move(onBrowsed)) {}

  protected:
    void OnAfterUpdate() override {
        // The base class finishes its own update before the owner is told.
        CMyEditBrowse::OnAfterUpdate();
        m_onBrowsed();
    }

  private:
    std::function<void()> m_onBrowsed;
};

// Qt emits textEdited for typing but not for setText, so filling a box from here does not mark its
// folder as changed. Scrolling to the end keeps the last part of a long path in view.
void ShowFolder(QLineEdit* edit, const std::string& folder) {
    if (edit == nullptr) return;
    edit->setText(QString::fromStdString(folder));
    EditScrollToEnd(edit);
}

// Folds "no main window" and "no sound player" into one null, so callers test a single pointer.
Utility::CSoundPlayer* LobbySoundPlayer(const IAccountOwner* lobby) {
    return lobby != nullptr ? lobby->SoundPlayer() : nullptr;
}

}  // namespace

CSetWnd::CSetWnd(QWidget* parent) : CSkinWindow<QWidget>(PageVariant(), parent) {}

CSetWnd::~CSetWnd() = default;

// Static, so that CSetDlg can ask for the same path; both dialogs then work on one file per
// account.
std::string CSetWnd::SettingsFile(const IAccountOwner* lobby) {
    if (lobby == nullptr) return {};
    return UserSetPath(GetExeDir(), lobby->Self().account);
}

void CSetWnd::BuildControls(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    LoadBackground(skinFolder + "bkg.png");
    m_channel = SkinLoadImage(skinFolder + "channel.png");
    m_thumb = SkinLoadImage(skinFolder + "thumb.png");
    // Has to run before the check group is built, which takes m_editTextColour as its text colour.
    ReadColours();
    m_btnGroup = MakeButtons(this, this, skinFolder, kButtons);
    auto checks = std::make_unique<CCheckGroup>();
    checks->Init(this, this, skinFolder + kCheckPicture, m_editTextColour, GetFont(kCheckFont));
    for (const CheckPlace& check : kChecks) checks->AddItem(check.id, "", check.rect, false, true);
    m_checkGroup = std::move(checks);
    m_slider = new CMySlider(Qt::Horizontal, this);
    m_slider->setGeometry(0, 0, 200, 33);
    m_slider->setTickPosition(QSlider::TicksAbove);
    m_slider->SetImages(m_channel.get(), m_thumb.get());
    // The slider ends up exactly as large as the channel picture. If that picture fails to load,
    // its size is 0 by 0 and it cannot be seen or dragged.
    m_slider->setGeometry(QRect(kSliderPlace, m_channel ? m_channel->size() : QSize(0, 0)));
    m_slider->setRange(0, 100);
    m_slider->setTickInterval(10);
    m_slider->setPageStep(10);
    m_slider->setSingleStep(1);
    // The page's own settings of the position block the signal: only the player's moves count.
    QObject::connect(m_slider, &QSlider::valueChanged, this, [this](int v) { OnHScroll(v); });
    // Builds one folder box. Typing and browsing arrive by different routes, the signal and the
    // callback, and both raise the flag of the setting captured here.
    auto makeBox = [this](Setting setting, const QRect& place) {
        auto* box = new FolderBox(this, [this, setting] { m_changed[setting] = true; });
        box->resize(300, 15);
        box->Init(m_skinFolder + kFolderButton, CMyEditBrowse::MODE_FOLDER);
        box->setFrame(false);
        box->setGeometry(place);
        QObject::connect(box, &QLineEdit::textEdited, this,
                         [this, setting] { m_changed[setting] = true; });
        box->show();
        return box;
    };
    m_savePathBox = makeBox(kSaveFolder, kSavePathRect);
    m_cutPathBox = makeBox(kCutFolder, kCutPathRect);
    ApplyEditColours();
    // Starts with no pending change, so an OK without any edit writes nothing to the file.
    ClearChanges();
}

void CSetWnd::ReloadSkin(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    ReloadIfLoaded(m_background, skinFolder + "bkg.png");
    // The slider was given bare pointers to the old images, which die here; the SetImages call
    // below must stay in the same function, before the slider can paint again.
    m_channel = SkinLoadImage(skinFolder + "channel.png");
    m_thumb = SkinLoadImage(skinFolder + "thumb.png");
    ReadColours();
    ApplyEditColours();
    if (m_btnGroup) ReloadButtonImages(*m_btnGroup, skinFolder, kButtons);
    if (m_checkGroup) m_checkGroup->SetSkin(skinFolder + kCheckPicture, m_editTextColour);
    if (m_slider) {
        m_slider->SetImages(m_channel.get(), m_thumb.get());
        m_slider->update();
    }
    // The boxes are still null when the skin is switched before BuildControls.
    for (CMyEditBrowse* box : {m_savePathBox, m_cutPathBox}) {
        if (box != nullptr) box->SetButtonImage(skinFolder + kFolderButton);
    }
    update();
}

// Reads from m_skinFolder, so callers set that member first.
void CSetWnd::ReadColours() {
    const std::string config = m_skinFolder + "config.ini";
    m_editBackgroundColour = IniReadColor("config", "editbkgcolor", config);
    m_editTextColour = IniReadColor("config", "edittextcolor", config);
}

void CSetWnd::ApplyEditColours() {
    for (QLineEdit* edit : {m_savePathBox, m_cutPathBox}) {
        if (edit == nullptr) continue;
        QPalette palette = edit->palette();
        // The text colour is set for the active and inactive groups only, which leaves a disabled
        // box its standard text colour; the background below applies to every group.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Text, ToQColor(m_editTextColour));
        }
        palette.setColor(QPalette::Base, ToQColor(m_editBackgroundColour));
        edit->setPalette(palette);
    }
}

bool CSetWnd::IsChecked(int id) const {
    return m_checkGroup != nullptr && m_checkGroup->IsChecked(id);
}

void CSetWnd::LoadChecks(const std::string& file) {
    if (!m_checkGroup) return;
    const UserSetValues values = ReadUserSetValues(file);
    m_checkGroup->SetCheck(kMusicCheck, values.music);
    m_checkGroup->SetCheck(kSoundCheck, values.sound);
    m_checkGroup->SetCheck(kWatchCheck, values.watch);
    m_checkGroup->SetCheck(kBubbleCheck, values.bubble);
    m_checkGroup->SetCheck(kAutosaveCheck, values.autosave);
}

void CSetWnd::LoadSettings() {
    const std::string file = SettingsFile();
    const UserSetValues values = ReadUserSetValues(file);
    LoadChecks(file);
    if (m_slider) {
        // Without the blocker setValue would emit valueChanged, and OnHScroll would mark the
        // volume as changed although the player did not touch it.
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(values.volume);
    }
    const std::string exeDir = GetExeDir();
    std::vector<IniEntry> writeBack;
    // The stored members are references into values, which therefore has to outlive this table.
    // Screenshots have two different defaults, "cut" and "screen", while the save folder uses
    // "save" for both cases.
    const struct {
        const char* key;
        const std::string& stored;
        std::string emptyDefault, missingDefault;
        CMyEditBrowse* box;
    } folders[] = {
        {"savepath", values.savepath, exeDir + "save", exeDir + "save", m_savePathBox},
        {"cutpath", values.cutpath, exeDir + "cut", exeDir + "screen", m_cutPathBox},
    };
    for (const auto& folder : folders) {
        const FolderChoice choice =
            ChooseFolder(folder.stored, folder.emptyDefault, folder.missingDefault);
        // A replaced folder is created on disk and queued, so that both folders go into the file
        // with one write.
        if (choice.writeBack) {
            writeBack.push_back(SetEntry(folder.key, choice.folder));
            MakeFolder(choice.folder);
        }
        ShowFolder(folder.box, choice.folder);
    }
    // Without a settings file the defaults are still created and shown, just not stored.
    if (!file.empty() && !writeBack.empty()) WriteIniEntries(file, writeBack);
    // The change flags stay.
    update();
}

// Makes the new volume audible at once but only flags it for the file, which is written on OK.
void CSetWnd::OnHScroll(int position) {
    if (position >= 0 && position <= 100) ApplyVolume(position);
    m_changed[kVolume] = true;
}

void CSetWnd::ApplyVolume(int position) const {
    if (Utility::CSoundPlayer* player = LobbySoundPlayer(m_owner)) player->SetVolume(position);
}

// Gathers an entry for each flagged setting and writes them together at the end. Music and effects
// are switched here as well; the volume is not, because the player has followed the slider all
// along.
void CSetWnd::SaveSettings() {
    IAccountOwner* lobby = m_owner;
    Utility::CSoundPlayer* player = LobbySoundPlayer(m_owner);
    const std::string file = SettingsFile();
    std::vector<IniEntry> entries;
    if (m_changed[kMusic]) {
        entries.push_back(SetEntry("music", IsMusicChecked()));
        if (player != nullptr) player->EnableMusic(IsMusicChecked());
    }
    if (m_changed[kSound]) {
        entries.push_back(SetEntry("sound", IsSoundChecked()));
        if (player != nullptr) player->SetEffectsOn(IsSoundChecked());
    }
    if (m_changed[kVolume] && m_slider) entries.push_back(SetEntry("volume", m_slider->value()));
    if (m_changed[kAutosave]) entries.push_back(SetEntry("autosave", IsChecked(kAutosaveCheck)));
    // The preferences read the check itself.
    if (m_changed[kWatch]) {
        entries.push_back(SetEntry("watch", IsChecked(kWatchCheck)));
        if (lobby != nullptr) lobby->ApplyRoomSet();
    }
    // Read before the write, so these are the old folders, ready to be shown again if a new one is
    // refused.
    const UserSetValues stored = ReadUserSetValues(file);
    const struct {
        Setting setting;
        const char* key;
        CMyEditBrowse* box;
        const std::string& stored;
        const char* refusal;
    } folders[] = {
        {kSaveFolder, "savepath", m_savePathBox, stored.savepath, kSaveRefused},
        {kCutFolder, "cutpath", m_cutPathBox, stored.cutpath, kCutRefused},
    };
    for (const auto& folder : folders) {
        if (!m_changed[folder.setting] || folder.box == nullptr) continue;
        // At most 259 characters are taken, and the shortened text is what gets tested and stored:
        // of 300 typed characters the last 41 are ignored.
        const std::string typed = folder.box->text().left(kPathRead).toStdString();
        if (IsUsableFolder(typed)) {
            entries.push_back(SetEntry(folder.key, typed));
        } else {
            // A refusal concerns this folder alone. Its box returns to the stored path and no
            // entry is queued, while the other changes are still saved.
            ShowFolder(folder.box, folder.stored);
            if (lobby != nullptr) {
                lobby->ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::Ok, folder.refusal);
            }
        }
    }
    if (m_changed[kBubble]) entries.push_back(SetEntry("bubble", IsChecked(kBubbleCheck)));
    // Clears a refused folder's flag too, which is right because its box shows the stored path
    // again.
    ClearChanges();
    if (!file.empty() && !entries.empty()) WriteIniEntries(file, entries);
    // Follows the write, so that listeners reading the file get the new values. It is sent even
    // when nothing was changed.
    if (lobby != nullptr) lobby->BroadcastUserSet();
}

void CSetWnd::RevertControls() {
    const std::string file = SettingsFile();
    const UserSetValues stored = ReadUserSetValues(file);
    LoadChecks(file);
    // Equal values mean the slider stands where the file says, so there is no tried volume to
    // undo.
    if (m_slider && stored.volume != m_slider->value()) {
        {
            const QSignalBlocker quiet(m_slider);
            m_slider->setValue(stored.volume);
        }
        // The blocked signal kept OnHScroll from running, so the player is told here. With 30
        // stored and 80 tried, the slider returns silently to 30 and this call sets the sound back
        // to 30. A stored number outside 0 to 100 is not passed on.
        if (stored.volume >= 0 && stored.volume <= 100) ApplyVolume(stored.volume);
    }
    // Shows the stored paths as they are, without the default folders LoadSettings would choose.
    ShowFolder(m_savePathBox, stored.savepath);
    ShowFolder(m_cutPathBox, stored.cutpath);
    ClearChanges();
    update();
}

// Any click raises the flag, even one that brings a check back to its stored state; SaveSettings
// reads the state itself, so the same value is simply written again.
void CSetWnd::OnCheck(int id, bool /*checked*/) {
    for (const CheckPlace& check : kChecks) {
        if (check.id == id) m_changed[check.setting] = true;
    }
}

// Back acts like Cancel. The room page is brought up first, so a folder refusal from SaveSettings
// appears after the page has been switched.
void CSetWnd::OnBtnClick(int id) {
    if (id != kOkBtn && id != kBackBtn && id != kCancelBtn) return;
    if (m_owner != nullptr) {
        m_owner->ShowPage(m_owner->CentrePage(IAccountOwner::kRoomPage));
    }
    if (id == kOkBtn) {
        SaveSettings();
    } else {
        RevertControls();
    }
}

// The three mouse handlers let the base class act first and then pass the same point to the check
// group, which this page owns in addition.
void CSetWnd::OnMouseMove(int x, int y) {
    CSkinWindow::OnMouseMove(x, y);
    if (m_checkGroup) m_checkGroup->OnMouseMove(x, y);
}

void CSetWnd::OnLButtonDown(int x, int y) {
    CSkinWindow::OnLButtonDown(x, y);
    if (m_checkGroup) m_checkGroup->OnLButtonDown(x, y);
}

void CSetWnd::OnLButtonUp(int x, int y) {
    CSkinWindow::OnLButtonUp(x, y);
    if (m_checkGroup) m_checkGroup->OnLButtonUp(x, y);
}

// Draws the checks only; the slider and the folder boxes are child widgets and paint themselves.
void CSetWnd::OnPaintContent(QPainter& painter) {
    if (m_checkGroup) m_checkGroup->Draw(painter);
}

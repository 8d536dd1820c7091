/*
 * Keeps records and classes in two maps, and in two more the key lists that tie classes to rooms
 * and items to matches. The maps are not kept in step: a list can name a key without a record, and
 * removing a record leaves the lists alone, so a caller has to change both. Look-ups hand out
 * copies, so an edited copy reaches the store only through the updating methods.
 */
#include "data/RoomStore.h"

#include <algorithm>

#include "base/LogThread.h"
#include "util/Image.h"
#include "util/MapFind.h"
#include "util/Path.h"

bool CRoomStore::AddRoomInfo(int32_t key, RoomInfo room) {
    // try_emplace does not move from its argument when the key exists, so room is still whole for
    // the log line.
    if (!m_rooms.try_emplace(key, std::move(room)).second) {
        LogFormat(LOG_ERROR,
                  "CLobbyDlg::AddRoomInfo 房间/比赛已经存在 id = %d, roominfo.roomif = %d", key,
                  room.roomid);
        return false;
    }
    return true;
}

bool CRoomStore::UpdateRoomInfo(int32_t key, const RoomInfo& room) {
    const auto found = m_rooms.find(key);
    if (found == m_rooms.end()) {
        LogFormat(LOG_ERROR,
                  "CLobbyDlg::UpdateRoomInfo 房间/比赛不存在 id = %d, roominfo.roomif = %d", key,
                  room.roomid);
        return false;
    }
    found->second = room;
    return true;
}

RoomInfo CRoomStore::GetRoomInfo(int32_t key) const { return FindOrDefault(m_rooms, key); }

void CRoomStore::SetGameClass(const GameClassInfo& info, std::vector<int32_t> roomKeys) {
    m_classes[info.id] = info;
    m_roomLists[info.id] = std::move(roomKeys);
}

GameClassInfo CRoomStore::GetGameClassInfo(int32_t classId) const {
    return FindOrDefault(m_classes, classId);
}

std::vector<GameClassInfo> CRoomStore::GetGameClasses() const {
    std::vector<GameClassInfo> classes;
    classes.reserve(m_classes.size());
    for (const auto& entry : m_classes) classes.push_back(entry.second);
    return classes;
}

std::vector<int32_t> CRoomStore::GetRoomList(int32_t classId) const {
    return FindOrDefault(m_roomLists, classId);
}

void CRoomStore::AddMatchId(int32_t itemId, int32_t matchId) {
    std::vector<int32_t>& list = m_matchLists[itemId];
    if (std::find(list.begin(), list.end(), matchId) == list.end()) list.push_back(matchId);
}

void CRoomStore::RemoveMatchId(int32_t itemId, int32_t matchId) {
    const auto found = m_matchLists.find(itemId);
    if (found == m_matchLists.end()) return;
    std::vector<int32_t>& list = found->second;
    const auto at = std::find(list.begin(), list.end(), matchId);
    if (at != list.end()) list.erase(at);
}

std::vector<int32_t> CRoomStore::GetMatchList(int32_t itemId) const {
    std::vector<int32_t> list = FindOrDefault(m_matchLists, itemId);
    // Only the copy is sorted; the stored list keeps the order in which the ids were added.
    std::sort(list.begin(), list.end());
    return list;
}

void CRoomStore::ReloadClassPictures(const std::string& skinFolder) {
    for (auto& entry : m_classes) {
        GameClassInfo& info = entry.second;
        // Gives up the store's hold on the old picture before the new one loads; copies handed out
        // earlier keep theirs.
        info.image.reset();
        info.image = LoadClassPicture(skinFolder, info.pic);
    }
}

// Room records and room lists stay; only the classes and the store's hold on their pictures go.
void CRoomStore::ClearGameClasses() { m_classes.clear(); }

std::shared_ptr<const QImage> LoadClassPicture(const std::string& skinFolder,
                                               const std::string& pic) {
    if (!IsSingleName(pic)) return nullptr;
    return LoadSkinImage(skinFolder + "gamepics\\" + pic);
}

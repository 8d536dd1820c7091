// CRoomStore: the lobby's picture of its rooms: the room and match records by key, the game
// classes with their pictures, the rooms of each class in file order, and the matches of each
// match item. Filled from the game list at start-up; afterwards the match handlers change the
// match records and lists. Look-ups return copies, or a default record for an unknown key.
//
// User-interface thread only: the main window owns it and nothing else touches it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/RoomInfo.h"

class CRoomStore {
  public:
    // Files the record when the key is new. A key already stored keeps its first record: false,
    // and an error line with the key and the new record's room id.
    bool AddRoomInfo(int32_t key, RoomInfo room);
    // Replaces a stored record; false (nothing stored, an error line) for an unknown key.
    bool UpdateRoomInfo(int32_t key, const RoomInfo& room);
    RoomInfo GetRoomInfo(int32_t key) const;
    bool HasRoom(int32_t key) const { return m_rooms.count(key) != 0; }

    // Stores a class under its id (replacing an earlier one of that id) with the keys of its
    // rooms in file order (replacing an earlier list).
    void SetGameClass(const GameClassInfo& info, std::vector<int32_t> roomKeys);
    GameClassInfo GetGameClassInfo(int32_t classId) const;
    // Every class in id order.
    std::vector<GameClassInfo> GetGameClasses() const;
    std::vector<int32_t> GetRoomList(int32_t classId) const;

    // Appends a match id to an item's list unless the list holds it already.
    void AddMatchId(int32_t itemId, int32_t matchId);
    // Removes the first occurrence; nothing when absent.
    void RemoveMatchId(int32_t itemId, int32_t matchId);
    // The item's match ids in ascending order; empty for an unknown item.
    std::vector<int32_t> GetMatchList(int32_t itemId) const;
    // Empties an item's list.
    void ClearMatchList(int32_t itemId) { m_matchLists.erase(itemId); }
    // Removes a room or match record (the match handlers drop matches); false when the key is
    // not stored.
    bool RemoveRoomInfo(int32_t key) { return m_rooms.erase(key) != 0; }

    // Loads every class picture again from <skinFolder>gamepics\<pic> (a skin switch); a picture
    // that cannot be loaded leaves the class without one.
    void ReloadClassPictures(const std::string& skinFolder);
    // Frees the class pictures and forgets the classes (the end of the main window).
    void ClearGameClasses();

    std::size_t RoomCount() const { return m_rooms.size(); }
    std::size_t ClassCount() const { return m_classes.size(); }

  private:
    std::map<int32_t, RoomInfo> m_rooms;
    std::map<int32_t, GameClassInfo> m_classes;
    std::map<int32_t, std::vector<int32_t>> m_roomLists;
    std::map<int32_t, std::vector<int32_t>> m_matchLists;
};

// The picture of a class in a skin: <skinFolder>gamepics\<pic>; null when it cannot be loaded
// or pic is not a single file name (the game list comes from outside).
std::shared_ptr<const QImage> LoadClassPicture(const std::string& skinFolder,
                                               const std::string& pic);

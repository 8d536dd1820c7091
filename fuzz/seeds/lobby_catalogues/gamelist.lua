version = "1.0.3"
classnum = 2
class01 = { id = 1, type = 0, classname = "x", pic = "class1.png", roomnum = 3,
  roominfo01 = { roomid = 1001, roomtype = 2, roomsvrip = "127.0.0.1", roomsvrport = 7001 },
  roominfo02 = { itemid = 7, roomid = 3, roomtype = 0 },
  roominfo03 = { roomid = 1001, roomtype = 1 } }
class02 = { id = 2, type = 1, roomnum = 1, roominfo01 = { roomid = 9, roomtype = 5 } }

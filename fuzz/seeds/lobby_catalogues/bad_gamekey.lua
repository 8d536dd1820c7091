version = "1.0"
classnum = 1
class01 = { id = 1, roomnum = 2,
  roominfo01 = { roomid = 11, roomtype = 2, gamekey = "../evil" },
  roominfo02 = { roomid = 12, roomtype = 2, gamekey = "ddz" } }

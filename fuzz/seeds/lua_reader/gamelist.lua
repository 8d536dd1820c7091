version = "1.0.3"
classnum = 2
class01 = {
  id = 1, type = 1, classname = "斗地主", pic = "ddz.png", rulelink = "http://example.com/ddz",
  roomnum = 2,
  roominfo01 = { itemid = 0, roomid = 101, roomname = "新手场", gameid = 1, gamekey = "ddz",
    gamename = "斗地主", roomtype = 2, matchtype = 0, tally = 10, ratio = 1.5, needgold = 1000,
    tablenum = 50, playernum = 3, total = 150, expterm = 0, expreward = 0,
    matchdetailedlink = "", roomsvrip = "127.0.0.1", roomsvrport = 9300, welcome = "欢迎" },
  roominfo02 = { itemid = 7, roomid = 3, roomname = "比赛", roomtype = 0, gamekey = "ddz" },
}
class02 = { id = 2, classname = "象棋", roomnum = 0 }

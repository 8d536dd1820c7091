classnum = 3
class02 = { id = 4, roomnum = 2000000000 }

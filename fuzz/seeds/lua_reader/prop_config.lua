propnum = 2
propinfo01 = { id = 200, type = 1, name = "幸运券", use = "转盘", dsp = "抽奖用" }
propinfo02 = { id = 201, type = 2, name = "小喇叭", use = "聊天", dsp = "全服喊话" }

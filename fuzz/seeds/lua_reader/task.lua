tasknum = 2
taskinfo001 = { id = 1, name = "每日登录", type = 1, showlefttime = true, total = 1,
  dsp = "登录一次", rewards = "200,1'201,5'x" }
taskinfo002 = { id = 2, name = "连胜", type = 2, showlefttime = false, total = 3,
  dsp = "连胜三局", rewards = "200,1,3" }

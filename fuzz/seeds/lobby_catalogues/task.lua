tasknum = 1
taskinfo001 = { id = 301, showlefttime = true, total = 3, rewards = "200,1'201,5'x" }

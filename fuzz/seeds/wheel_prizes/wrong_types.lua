awardnum = "x"
awardinfo01 = {id = {}, angle = "y", name = 3}
